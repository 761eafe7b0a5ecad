/*
 * Keeps one list of codec types, filled from the libcodec*.so modules beside this library, and
 * answers a transfer syntax by asking the types in list order. The first Instance() call does the
 * loading, and StartLoading only requests that call ahead of need. Entries from modules carry a
 * handle that the destructor releases.
 */
#include "codec/codecfactory.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "codec/codec.h"
#include "codec/codecnil.h"
#include "codec/codectype.h"
#include "platform/module.h"
#include "platform/processors.h"

std::unique_ptr<CCodecFactory> CCodecFactory::s_qtype;
std::atomic<CCodecFactory*> CCodecFactory::s_instance{nullptr};
std::mutex CCodecFactory::s_sect;

namespace {

// Any code of this library names its file.
void Anchor() {}

void LogNotOpened(const CString& path) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 11637, NGEventLog::CMessage(L"%1: failed to open as codec module") << path);
}

} // namespace

CCodecFactory* CCodecFactory::Instance() {
    if (CCodecFactory* factory = s_instance.load(std::memory_order_acquire)) return factory;
    std::lock_guard lock(s_sect);
    // Checked again under the lock, since another thread may have built the factory while this one
    // waited.
    if (!s_qtype) {
        s_qtype.reset(new CCodecFactory);
        // Stored only after the constructor has returned, so the lock-free read above cannot meet
        // a half-filled list.
        s_instance.store(s_qtype.get(), std::memory_order_release);
    }
    return s_qtype.get();
}

void CCodecFactory::StartLoading() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { NPlat::RunEarly([] { Instance(); }); });
}

CCodecFactory::CCodecFactory() {
    const CString self = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&Anchor));
    RG<CString> files;
    NGFileUtils::GetFileList(&files, NGFileUtils::GetParent(self) + L"/libcodec*.so", true, false);
    for (const CString& path : files) LoadModule(path, self);
}

// Releases modules in reverse order of loading. Codecs run their module's code, so none may be
// used after this.
CCodecFactory::~CCodecFactory() {
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
        if (entry->module) NPlat::FreeLibrary(entry->module);
}

void CCodecFactory::LoadModule(const CString& path, const CString& self) {
    // Loading runs the module's code. The codec library itself is running
    // already, wherever it lies.
    if (path != self && !NPlat::IsSafeToLoad(path)) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 11638,
                            NGEventLog::CMessage(L"%1: codec module refused: others than its owner may change it or "
                                                 L"its folder")
                                << path);
        return;
    }
    HINSTANCE module = NPlat::LoadLibrary(path);
    auto entry = module ? reinterpret_cast<PFNGetCodecType>(NPlat::GetProcAddress(module, "GetCodecType")) : nullptr;
    // The lookup also searches the module's dependencies, this library among
    // them: only the module's own entry counts.
    if (entry &&
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(entry)) != NPlat::GetModuleFileName(module))
        entry = nullptr;
    const CCodecType* type = nullptr;
    try {
        if (entry) type = entry();
    } catch (...) {
        // A broken module is skipped like a missing one.
        type = nullptr;
    }
    // One exit for every failure: module not loaded, no entry of its own, entry threw or returned
    // null. Only a loaded module has a handle to free.
    if (!type) {
        if (module) NPlat::FreeLibrary(module);
        LogNotOpened(path);
        return;
    }
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 11636,
                        NGEventLog::CMessage(L"%1: codec module opened: %2") << path << type->GetName());
    m_entries.push_back({module, type});
}

std::unique_ptr<CCodec> CCodecFactory::CreateInstance(CGUID transferSyntax) const {
    // The first type that returns a codec wins, so a type added later is not reached for a syntax
    // that an earlier one serves.
    for (const SEntry& entry : m_entries)
        if (std::unique_ptr<CCodec> codec = entry.type->CreateInstance(transferSyntax)) return codec;
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 13522,
                        NGEventLog::CMessage(L"%1: codec for transfer syntax not found") << transferSyntax.ToString());
    return std::make_unique<CCodecNil>(transferSyntax);
}

// Keeps only the address, so the type must outlive its use here. The null handle makes the
// destructor pass over the entry.
void CCodecFactory::Add(const CCodecType& type) { m_entries.push_back({nullptr, &type}); }
