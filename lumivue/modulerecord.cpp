#include "lumivue/modulerecord.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/sysutil.h"
#include "basecraft/userinfo.h"
#include "lumivue/workfolder.h"
#include "platform/module.h"

namespace {

constexpr DWORD kStaticPriority = 10000;
constexpr DWORD kDynamicPriority = 0;
constexpr DWORD kMaxPriority = 10000;

// The library file a module's key names. A name without a folder is one
// beside the program, as the program's own libraries are: the loader would
// otherwise search its own path for a file other than the one checked.
CString LibraryPath(CString file) {
    file = NGFileUtils::GetNormalizedPath(file);
    if (file.Left(1) == L"/") return file;
    CString folder = NGUserInfo::GetModuleDirectory(nullptr);
    if (folder.Right(1) != L"/") folder += L'/';
    return folder + file;
}

} // namespace

CModuleRecord::CModuleRecord(const CString& name, PFN_InitLVModule entry, const CString& appWorkDirectory)
    : m_name(name), m_entry(entry) {
    NGEventLog::LogIf(NGEventLog::Information, entry ? 31193 : 31192, [&] {
        return NGEventLog::CMessage(entry ? L"Creating static module from %1" : L"Creating dynamic module from %1")
               << name;
    });
    const CString path = L"Modules\\" + name;
    // A static module may have no key of its own: its settings take their defaults.
    m_keyModu.OpenApp(path, false, !entry);
    m_keyUser.OpenUser(path, false);
    // Without the application's folder there is none for the module either
    // (not one at the root).
    if (!appWorkDirectory.IsEmpty()) m_workDirectory = NGFileUtils::GetNormalizedPath(appWorkDirectory + L"\\" + name);
    m_priority = static_cast<int>(
        m_keyModu.GetTagDWORD(L"Priority", entry ? kStaticPriority : kDynamicPriority, 0, kMaxPriority));
}

PFN_InitLVModule CModuleRecord::Load() {
    CString file;
    if (!m_keyModu.GetString(L"Filename", &file, nullptr, 1)) return nullptr;
    file = LibraryPath(file);
    // A library that someone else could have replaced is never run.
    if (NPlat::IsSafeToLoad(file)) m_library = NGUtil::CheckedLoadLibrary(file, 0);
    if (!m_library) {
        NGEventLog::LogIf(NGEventLog::Error, 31194,
                          [&] { return NGEventLog::CMessage(L"%1: could not load module") << file; });
        return nullptr;
    }
    auto entry = reinterpret_cast<PFN_InitLVModule>(NPlat::GetProcAddress(m_library, "InitLVModule"));
    if (!entry) {
        NGEventLog::LogIf(NGEventLog::Error, 31195, [&] {
            return NGEventLog::CMessage(L"%1: could not get address of function InitLVModule") << file;
        });
        return nullptr;
    }
    NGEventLog::LogIf(NGEventLog::Always, 31196,
                      [&] { return NGEventLog::CMessage(L"%1: module successfully loaded") << file; });
    return entry;
}

bool CModuleRecord::Init(int moduleId, IGUnknown* host) {
    NGEventLog::LogIf(NGEventLog::Always, 31197,
                      [&] { return NGEventLog::CMessage(L"about to load/init module: %1") << m_name; });
    CString detail;
    try {
        const PFN_InitLVModule entry = m_entry ? m_entry : Load();
        // The host never asks a module to move older settings.
        const int result = entry ? entry(moduleId, host, nullptr) : 0;
        if (result == 0) {
            NGEventLog::LogIf(NGEventLog::Information, 31198,
                              [&] { return NGEventLog::CMessage(L"%1: module could not be initialized") << m_name; });
            return false;
        }
        NGEventLog::LogIf(NGEventLog::Always, 31200,
                          [&] { return NGEventLog::CMessage(L"\t%1: module successfully initialized") << m_name; });
        return true;
    } catch (const wchar_t* text) {
        detail = L": " + CString(text ? text : L"");
    } catch (...) {
        // Of any other exception nothing can be told.
    }
    NGEventLog::LogIf(NGEventLog::Error, 31201, [&] {
        return NGEventLog::CMessage(L"\t%1: unknown exception while initializing module interface%2")
               << m_name << detail;
    });
    return false;
}

CString CModuleRecord::GetDirWork(const CString& appWorkDirectory) {
    if (NLVWorkFolder::Make(m_workDirectory)) return m_workDirectory;
    NGEventLog::LogIf(NGEventLog::Error, 31203,
                      [&] { return NGEventLog::CMessage(L"Cannot create work directory %1") << m_workDirectory; });
    return appWorkDirectory;
}
