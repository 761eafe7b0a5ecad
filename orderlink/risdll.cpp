#include "orderlink/risdll.h"

#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "orderlink/risaccess.h"
#include "platform/folders.h"
#include "platform/module.h"

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace {

constexpr const wchar_t* kFileNameTag = L"FileName";

// The factory of a loaded library, or null.
PFNewIRisImplementation FactoryOf(HINSTANCE module) {
    return reinterpret_cast<PFNewIRisImplementation>(NPlat::GetProcAddress(module, kNewIRisImplementationName));
}

} // namespace

CRRisDll::CRRisDll() = default;

CRRisDll::~CRRisDll() {
    Close();
    m_key.Close();
}

bool CRRisDll::Init(const CGKey& key, IRisEventSink* sink) {
    m_sink = sink;
    if (key.IsReadable() && m_key.Open(key, CString(), false)) return true;
    LogIf(NGEventLog::Error, 10773, [] { return CMessage(L"Could not read registry key"); });
    return false;
}

bool CRRisDll::Install(const CGKey& key, IRisEventSink* sink) { return Init(key, sink); }

CString CRRisDll::ResolveFileName(const CString& fileName) {
    if (fileName.IsEmpty() || fileName.Find(L'/') >= 0) return fileName;
    return NPlat::ProgramDir() + L"/" + fileName;
}

bool CRRisDll::Open() {
    Close();
    // Only the machine-wide copy of the key names the library: a per-user
    // value must not make the workstation run code of the user's choosing.
    CGKey machine;
    CString fileName;
    if (!m_key.IsReadable() || !machine.OpenTBR(m_key.GetName(false)) ||
        !machine.GetTagCString(&fileName, kFileNameTag, true)) {
        LogIf(NGEventLog::Error, 10781, [] { return CMessage(L"Could not read registry key : %1") << kFileNameTag; });
        return false;
    }
    m_fileName = ResolveFileName(fileName);
    try {
        LogIf(NGEventLog::Information, 10782, [&] { return CMessage(L"\tDLL Filename %1") << m_fileName; });
        DWORD error = 0;
        m_module = NPlat::LoadLibrary(m_fileName, &error);
        if (!m_module) {
            LogIf(NGEventLog::Error, 10783,
                  [&] { return CMessage(L"\tCould not open module %1; last error %2") << m_fileName << error; });
            return false;
        }
        LogIf(NGEventLog::Information, 10784,
              [] { return CMessage(L"\tGet procedure address: QueryRISImplementation"); });
        const PFNewIRisImplementation factory = FactoryOf(m_module);
        if (!factory) {
            LogIf(NGEventLog::Error, 10785, [] { return CMessage(L"\tCould not get address of function"); });
            return false;
        }
        m_implementation.reset(factory(m_key.GetName(false), m_sink));
        if (!m_implementation) {
            LogIf(NGEventLog::Error, 10786, [] { return CMessage(L"\tCould not create Module Implementation"); });
            Close();
            return false;
        }
        return true;
    } catch (const wchar_t* text) {
        LogIf(NGEventLog::Error, 10788, [&] {
            return CMessage(L"\tException while creating module Implementation: %1") << CString(text ? text : L"");
        });
    } catch (...) {
        NGException::DumpCatchAll((L"creating module Implementation: " + m_fileName).GetString(), L"risdll", __LINE__);
    }
    Close();
    return false;
}

bool CRRisDll::Close() {
    // The library stays mapped: objects it made may still be referred to.
    m_module = nullptr;
    m_implementation.reset();
    return true;
}

bool CRRisDll::Remove(const CGKey& parent) {
    const bool removed = RemoveKey(parent);
    Close();
    return removed;
}

bool CRRisDll::RemoveKey(const CGKey& parent) {
    const CString parentPath = parent.GetName(false);
    CString ownPath = m_key.GetName(false);
    m_key.Close();
    ownPath = ownPath.Mid(parentPath.GetLength() + 1);
    CGKey copy(parent);
    return copy.DeleteSubKey(ownPath, true);
}

CString CRRisDll::GetShortName() const {
    if (!m_implementation) return CString();
    try {
        return m_implementation->GetShortName();
    } catch (...) {
        NGException::DumpCatchAll((L"Implementation::GetShortName(): " + m_fileName).GetString(), L"risdll", __LINE__);
    }
    return CString();
}

CString CRRisDll::GetDescription() const {
    if (!m_implementation) return CString();
    try {
        return m_implementation->GetDescription();
    } catch (...) {
        NGException::DumpCatchAll((L"Implementation::GetDescription(): " + m_fileName).GetString(), L"risdll",
                                  __LINE__);
    }
    return CString();
}

bool CRRisDll::GetDescriptionEx(CString fileName, CString* description, CString* shortName) {
    fileName = ResolveFileName(fileName);
    HINSTANCE module = nullptr;
    std::unique_ptr<IRisImplementation> implementation;
    try {
        LogIf(NGEventLog::Information, 10774, [&] { return CMessage(L"\tDLL Filename %1") << fileName; });
        module = NPlat::LoadLibrary(fileName, nullptr);
        if (!module) {
            LogIf(NGEventLog::Error, 10775, [&] { return CMessage(L"\tCould not open module %1") << fileName; });
            return false;
        }
        LogIf(NGEventLog::Information, 10776,
              [] { return CMessage(L"\tGet procedure address: QueryRISImplementation"); });
        const PFNewIRisImplementation factory = FactoryOf(module);
        if (!factory) {
            LogIf(NGEventLog::Error, 10777, [] { return CMessage(L"\tCould not get address of function"); });
            NPlat::FreeLibrary(module);
            return false;
        }
        implementation.reset(factory(CString(), nullptr));
        if (!implementation) {
            LogIf(NGEventLog::Error, 10778, [] { return CMessage(L"\tCould not create Module Implementation"); });
            NPlat::FreeLibrary(module);
            return false;
        }
        if (description) *description = implementation->GetDescription();
        if (shortName) *shortName = implementation->GetShortName();
        implementation.reset();
        NPlat::FreeLibrary(module);
        return true;
    } catch (const wchar_t* text) {
        LogIf(NGEventLog::Error, 10780, [&] {
            return CMessage(L"\tException while creating module Implementation: %1") << CString(text ? text : L"");
        });
    } catch (...) {
        NGException::DumpCatchAll((L"creating module Implementation: " + fileName).GetString(), L"risdll", __LINE__);
    }
    implementation.reset();
    if (module) NPlat::FreeLibrary(module);
    return false;
}
