#include "codec/codeclibpegasus.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/versioninfo.h"
#include "platform/module.h"

std::unique_ptr<CCodecLibPegasus> CCodecLibPegasus::s_qtype;
std::atomic<CCodecLibPegasus*> CCodecLibPegasus::s_instance{nullptr};
std::mutex CCodecLibPegasus::s_sect;

namespace {

// Any code of this library names its file.
void PegasusAnchor() {}

void LogError(int id, const wchar_t* text, const CString& arg = CString()) {
    if (!NGEventLog::IsBeingLogged(NGEventLog::Error)) return;
    NGEventLog::CMessage message(text);
    if (!arg.IsEmpty()) message << arg;
    NGEventLog::Log(NGEventLog::Error, id, message);
}

} // namespace

CCodecLibPegasus* CCodecLibPegasus::Instance() {
    if (CCodecLibPegasus* lib = s_instance.load(std::memory_order_acquire)) return lib;
    std::lock_guard lock(s_sect);
    if (!s_qtype) {
        s_qtype.reset(new CCodecLibPegasus);
        s_instance.store(s_qtype.get(), std::memory_order_release);
    }
    return s_qtype.get();
}

CCodecLibPegasus::CCodecLibPegasus() {
    const CString self = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&PegasusAnchor));
    const CString path = NGFileUtils::GetParent(self) + L"/" + NImaging::kModuleFileName;
    // Loading runs the layer's code: only from a file and folder that nobody
    // but their owner (root or this user) can change.
    if (NGFileUtils::IsFile(path) && !NPlat::IsSafeToLoad(path)) {
        LogError(10001, L"%1: imaging library refused: others than its owner may change it or its folder", path);
        return;
    }
    HINSTANCE module = NPlat::LoadLibrary(path);
    if (!module) {
        LogError(10001, L"%1: failed to load Pegasus compression library", path);
        return;
    }
    CGVersionInfo version(path);
    if (version.Load()) m_strVersion = version.GetFixedFileVersion();
    m_pfnPegasus = reinterpret_cast<PFNPegasus>(NPlat::GetProcAddress(module, "Pegasus"));
    m_pfnQuery = reinterpret_cast<PFNPegasusQuery>(NPlat::GetProcAddress(module, "PegasusQuery"));
    m_pfnLoad = reinterpret_cast<PFNPegasusLoad>(NPlat::GetProcAddress(module, "PegasusLoad"));
    if (!m_pfnPegasus || !m_pfnQuery || !m_pfnLoad) {
        LogError(10002, L"%1: function Pegasus/PegasusQuery cannot be loaded", path);
        m_pfnPegasus = nullptr;
        m_pfnQuery = nullptr;
        m_pfnLoad = nullptr;
        NPlat::FreeLibrary(module);
        return;
    }
    m_module = module;
}

CCodecLibPegasus::~CCodecLibPegasus() {
    if (m_module) NPlat::FreeLibrary(m_module);
}

long CCodecLibPegasus::Pegasus(NImaging::PIC_PARM_TAG* block, long request) {
    if (m_pfnPegasus) return m_pfnPegasus(block, request);
    LogError(10004, L"Pegasus: cannot call function as library is not loaded");
    return NImaging::RES_ERR;
}

bool CCodecLibPegasus::PegasusQuery(NImaging::PIC_PARM_TAG* block) {
    if (m_pfnQuery) return m_pfnQuery(block) != 0;
    LogError(10003, L"PegasusQuery: cannot call function as library is not loaded");
    return false;
}

long CCodecLibPegasus::PegasusLoad(long operation, long version, char* data) {
    if (m_pfnLoad) return m_pfnLoad(operation, version, data);
    LogError(13312, L"Pegasus: cannot call function as library is not loaded");
    return -2000;
}
