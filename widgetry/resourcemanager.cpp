#include "widgetry/resourcemanager.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/guserinfo.h"
#include "basecraft/rg.h"
#include "basecraft/userinfo.h"
#include "basecraft/versioninfo.h"
#include "platform/module.h"
#include "platform/ui/resources.h"

#include <atomic>
#include <regex>
#include <set>

namespace {

const wchar_t kFallback[] = L"en-us";
const wchar_t kExtension[] = L".lvlang";

CUIResourceManager::ModuleFileQuery g_moduleFile = &NGUserInfo::GetModuleFileNameW;

using NGEventLog::LogIf;

// The name of a deliverable as its file gives it: no folder, no "lib", no
// extension.
CString DeliverableName(const CString& file) {
    CString leaf = NGFileUtils::GetLeaf(file);
    if (leaf.Left(3) == L"lib") leaf = leaf.Mid(3);
    const int dot = leaf.Find(L'.');
    return dot < 0 ? leaf : leaf.Left(dot);
}

// The deliverables that have a bundle of the language in the folder,
// lower-cased.
std::set<CString> DeliverablesWithBundle(const CString& folder, const CString& language) {
    RG<CString> files;
    NGFileUtils::GetFileList(&files, folder + L"/*_" + language + kExtension, false, false);
    std::set<CString> names;
    for (int i = 0; i < files.GetSize(); ++i) {
        CString leaf = NGFileUtils::GetLeaf(files[i]);
        const int us = leaf.ReverseFind(L'_');
        if (us > 0) names.insert(leaf.Left(us).MakeLower());
    }
    return names;
}

} // namespace

struct CUIResourceManager::CRecord {
    explicit CRecord(HINSTANCE m) : module(m) {}
    ~CRecord() { NUi::RemoveResourceBundle(bundle.get()); }
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    HINSTANCE module;
    std::shared_ptr<const NUi::CResourceBundle> bundle;
};

CUIResourceManager* CUIResourceManager::Instance() {
    // Made on first use, which is the library's own entry: so it is destroyed
    // after the entry has unregistered, whatever the order of the files.
    static std::atomic<CUIResourceManager*> s_instance{nullptr};
    static std::mutex s_sect;
    CUIResourceManager* manager = s_instance.load(std::memory_order_acquire);
    if (!manager) {
        std::lock_guard lock(s_sect);
        static std::unique_ptr<CUIResourceManager> s_qtype;
        if (!s_qtype) {
            s_qtype.reset(new CUIResourceManager(CGUserInfo::Instance()));
            s_instance.store(s_qtype.get(), std::memory_order_release);
        }
        manager = s_qtype.get();
    }
    return manager;
}

CUIResourceManager::CUIResourceManager(CGUserInfo* userInfo) : m_userInfo(userInfo) {
    m_userInfo->AttachObserver(this);
}

CUIResourceManager::~CUIResourceManager() {
    m_userInfo->DetachObserver(this);
    m_registrations.clear();
}

CUIResourceManager::ModuleFileQuery CUIResourceManager::SetModuleFileQuery(ModuleFileQuery query) {
    const ModuleFileQuery old = g_moduleFile;
    g_moduleFile = query ? query : &NGUserInfo::GetModuleFileNameW;
    return old;
}

bool CUIResourceManager::IsLanguageCode(const CString& language) {
    static const std::wregex form(L"[a-z]{2,3}(-[a-z]{2,4})?");
    return std::regex_match(language.Str(), form);
}

CString CUIResourceManager::BundlePath(const CString& moduleFile, const CString& language) {
    return NGFileUtils::GetParent(moduleFile) + L"/" + DeliverableName(moduleFile) + L"_" + language + kExtension;
}

void CUIResourceManager::Register(HINSTANCE module) {
    auto record = std::make_unique<CRecord>(module);
    CString language = m_userInfo->GetLanguage();
    if (!language.IsEmpty()) {
        // A language no path may be built from has no bundles.
        if (!IsLanguageCode(language)) language = kFallback;
        LoadBundle(*record, language); // a throw drops the record
    }
    m_registrations.insert(m_registrations.begin(), std::move(record));
}

void CUIResourceManager::Unregister(HINSTANCE module) {
    const int i = FindHModule(module);
    if (i >= 0) m_registrations.erase(m_registrations.begin() + i);
}

int CUIResourceManager::FindHModule(HINSTANCE module) const {
    for (std::size_t i = 0; i < m_registrations.size(); ++i)
        if (m_registrations[i]->module == module) return static_cast<int>(i);
    return -1;
}

void CUIResourceManager::LoadBundle(CRecord& record, const CString& language) {
    if (record.bundle) return;
    const CString moduleFile = g_moduleFile(record.module);
    const CString path = BundlePath(moduleFile, language);

    CString moduleVersion;
    CGVersionInfo moduleInfo(moduleFile);
    if (!moduleInfo.Load()) {
        LogIf(NGEventLog::Error, 11630,
              [&] { return NGEventLog::CMessage(L"%1: could not load version information") << moduleFile; });
    } else {
        moduleVersion = moduleInfo.QueryValue(L"LanguageVersion");
        if (moduleVersion.IsEmpty())
            LogIf(NGEventLog::Error, 11631,
                  [&] { return NGEventLog::CMessage(L"%1: no language version found") << moduleFile; });
    }

    CString error;
    const bool exists = NGFileUtils::IsFile(path);
    std::shared_ptr<const NUi::CResourceBundle> bundle = exists ? NUi::CResourceBundle::Load(path, &error) : nullptr;
    if (exists && !bundle) {
        LogIf(NGEventLog::Error, 10016,
              [&] { return NGEventLog::CMessage(L"%1: cannot load resource DLL: %2") << path << error; });
        throw CUIBundleNotFoundException(path);
    }
    CString bundleVersion;
    if (!bundle) {
        LogIf(NGEventLog::Error, 11630,
              [&] { return NGEventLog::CMessage(L"%1: could not load version information") << path; });
    } else {
        bundleVersion = bundle->GetLanguageVersion();
        if (bundleVersion.IsEmpty())
            LogIf(NGEventLog::Error, 11631,
                  [&] { return NGEventLog::CMessage(L"%1: no language version found") << path; });
    }
    if (moduleVersion.IsEmpty() || bundleVersion != moduleVersion) {
        LogIf(NGEventLog::Error, 11632, [&] {
            return NGEventLog::CMessage(L"%1: wrong version of resource DLL (version: %2) but should be version: %3")
                   << path << bundleVersion << moduleVersion;
        });
        throw CUIBundleNotFoundException(path);
    }
    LogIf(NGEventLog::Information, 10017, [&] { return NGEventLog::CMessage(L"%1: resource DLL loaded") << path; });
    NUi::AddResourceBundle(bundle);
    record.bundle = std::move(bundle);
}

void CUIResourceManager::OnNotify(const CGUserInfo& info) {
    const CString requested = info.GetLanguage();
    CString language = requested;
    bool complete = language == kFallback;
    if (!complete && IsLanguageCode(language)) {
        const CString folder = NGUserInfo::GetApplicationDataURL();
        const std::set<CString> fallback = DeliverablesWithBundle(folder, kFallback);
        const std::set<CString> present = DeliverablesWithBundle(folder, language);
        complete = true;
        for (const CString& name : fallback) {
            if (present.count(name)) continue;
            LogIf(NGEventLog::Error, 11633, [&] {
                return NGEventLog::CMessage(L"Language DLL for language %1 not found: %2") << language << name;
            });
            complete = false;
        }
    }
    if (!complete) {
        language = kFallback;
        LogIf(NGEventLog::Error, 11634, [&] {
            return NGEventLog::CMessage(L"Requested language '%1' not found. Falling back to '%2'.")
                   << requested << language;
        });
    }
    LogIf(NGEventLog::Information, 11635,
          [&] { return NGEventLog::CMessage(L"%1%2") << L"Using language: " << language; });
    for (auto& record : m_registrations) LoadBundle(*record, language);
}

CUIModuleBundles::CUIModuleBundles() : m_module(NPlat::GetModuleHandleOfAddress(this)) {
    try {
        CUIResourceManager::Instance()->Register(m_module);
    } catch (const CGException&) {}
}

CUIModuleBundles::~CUIModuleBundles() { CUIResourceManager::Instance()->Unregister(m_module); }
