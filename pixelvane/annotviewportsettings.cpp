// The configuration of the viewport texts: the "ViewportAnnotations" key,
// the templates per modality and annotation level read from it once and
// cached for the process, and the caliper switches.
#include "pixelvane/annotviewport.h"
#include "pixelvane/annotviewportseed.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "basecraft/terminatemgr.h"
#include "basecraft/userinfo.h"
#include "platform/regreadscope.h"

#include <map>
#include <mutex>

namespace {

// The opened "ViewportAnnotations" key, let go when the process ends.
class CKeyMgr : public CGTerminateable {
public:
    static CKeyMgr& Instance() {
        static CKeyMgr* s_instance = [] {
            auto* made = new CKeyMgr;
            CGTerminateMgr::Register(made);
            return made;
        }();
        return *s_instance;
    }
    void Terminate() override {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_key.Close();
    }
    // A copy of the key, so that no caller reads it while another replaces it.
    CGKey Get() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_key;
    }
    void Set(const CGKey& key) {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_key = key;
    }

private:
    mutable std::mutex m_lock;
    CGKey m_key;
};

std::mutex& TemplateLock() {
    static std::mutex lock;
    return lock;
}
std::map<CString, CVAnnotViewport::CTemplateSet>& Templates() {
    static std::map<CString, CVAnnotViewport::CTemplateSet> cache;
    return cache;
}
std::mutex& CaliperLock() {
    static std::mutex lock;
    return lock;
}
std::map<CString, bool>& Calipers() {
    static std::map<CString, bool> cache;
    return cache;
}

CString LevelSuffix(bool full) { return full ? L"_full" : L"_basic"; }

// The templates of a modality's sub-key at one level: false when the
// settings or that sub-key cannot be opened.
bool ReadTemplates(const CString& name, bool full, CVAnnotViewport::CTemplateSet* set) {
    const CGKey settings = CKeyMgr::Instance().Get();
    if (!settings.IsReadable()) return false;
    CGKey level;
    if (!level.Open(settings, name + (full ? L"\\full" : L"\\basic"), false)) return false;
    for (int id = 0; id < CVAnnotViewport::kPlaceCount; ++id) {
        RG<CString> lines;
        CString text;
        if (level.GetTagRGCString(&lines, CVAnnotViewport::GetPlaces()[static_cast<std::size_t>(id)].valueName))
            for (int i = 0; i < lines.GetSize(); ++i) text += (i ? L"\n" : L"") + lines[i];
        (*set)[static_cast<std::size_t>(id)] = text;
    }
    return true;
}

void LogDefaultMissing(int id) {
    NGEventLog::LogIf(NGEventLog::Error, id,
                      NGEventLog::CMessage(L"failed to read viewport annotations from registry for modality type: %1")
                          << L"Default");
}

// The templates of a modality read again (the "Default" ones when it has
// none) and cached, also when nothing could be read.
void ReadFromRegistry(const CString& modality, bool full) {
    CVAnnotViewport::CTemplateSet set;
    if (!ReadTemplates(modality, full, &set)) {
        NGEventLog::LogIf(
            NGEventLog::Information, 13274,
            NGEventLog::CMessage(L"No specific viewport annotations defined for modality type: %1, Reverting to default")
                << modality);
        if (!ReadTemplates(L"Default", full, &set)) LogDefaultMissing(13275);
    }
    const std::lock_guard<std::mutex> lock(TemplateLock());
    Templates()[modality + LevelSuffix(full)] = set;
}

void RestoreFromRegistry() {
    // Every modality's templates, value by value: in one read transaction of
    // each layer, each read is a look-up and not a transaction of its own.
    NPlat::CRegReadScope userLayer(HKEY_CURRENT_USER), machineLayer(HKEY_LOCAL_MACHINE);
    const CGKey settings = CKeyMgr::Instance().Get();
    RG<CString> names;
    if (!settings.EnumSubKeys(&names)) return;
    for (int i = 0; i < names.GetSize(); ++i) {
        ReadFromRegistry(names[i], true);
        ReadFromRegistry(names[i], false);
    }
}

} // namespace

void CVAnnotViewport::InitSettings(const CGKey& appKey) {
    if (CKeyMgr::Instance().Get().IsReadable()) return;
    CGKey key;
    if (!key.OpenIfExists(appKey, L"ViewportAnnotations")) {
        // A new installation: the seed templates come first. What fails is
        // logged by the import, and the settings stay missing.
        NVAnnotViewportSeed::Import(appKey, NGUserInfo::GetApplicationDataURL() + L"/" + NVAnnotViewportSeed::kFileName);
    }
    if (!key.Open(appKey, L"ViewportAnnotations", false)) {
        NGEventLog::LogIf(NGEventLog::Error, 13273,
                          NGEventLog::CMessage(L"Failed to read viewport annotations settings from registry, could not "
                                               L"initialize viewport annotation settings: %1")
                              << appKey.GetName());
        return;
    }
    CKeyMgr::Instance().Set(key);
    RestoreFromRegistry();
}

CVAnnotViewport::CTemplateSet CVAnnotViewport::GetTemplateSet(const CString& modality, bool full) {
    const std::lock_guard<std::mutex> lock(TemplateLock());
    auto& cache = Templates();
    if (const auto found = cache.find(modality + LevelSuffix(full)); found != cache.end()) return found->second;
    if (const auto found = cache.find(L"Default" + LevelSuffix(full)); found != cache.end()) return found->second;
    CTemplateSet set;
    if (!ReadTemplates(L"Default", full, &set)) LogDefaultMissing(12966);
    cache[modality + LevelSuffix(full)] = set;
    return set;
}

void CVAnnotViewport::SetAnnotFormat(const CString& modality, const CString& format, bool full) {
    std::map<CString, CString> pairs;
    int start = 0;
    for (;;) {
        const int end = format.Find(L"##", start);
        const CString piece = end < 0 ? format.Mid(start) : format.Mid(start, end - start);
        RG<CString> parts;
        int from = 0;
        for (;;) {
            const int equals = piece.Find(L'=', from);
            parts.Add(equals < 0 ? piece.Mid(from) : piece.Mid(from, equals - from));
            if (equals < 0) break;
            from = equals + 1;
        }
        if (parts.GetSize() == 2) pairs[CString(parts[0]).Trim()] = CString(parts[1]).Trim();
        if (end < 0) break;
        start = end + 2;
    }
    CTemplateSet set;
    for (int id = 0; id < kPlaceCount; ++id)
        if (const auto found = pairs.find(GetPlaces()[static_cast<std::size_t>(id)].valueName); found != pairs.end())
            set[static_cast<std::size_t>(id)] = found->second;
    const std::lock_guard<std::mutex> lock(TemplateLock());
    Templates()[modality + LevelSuffix(full)] = set;
}

bool CVAnnotViewport::GetViewportAnnotSettings(CGKey* key) {
    const CGKey settings = CKeyMgr::Instance().Get();
    if (!settings.IsReadable()) return false;
    *key = settings;
    return true;
}

bool CVAnnotViewport::IsCaliperEnabled(const CString& modality, bool full) {
    const std::lock_guard<std::mutex> lock(CaliperLock());
    const CString word = full ? L"Full" : L"Basic";
    const CString path = CGKey::StrKeyConcat(modality, word);
    auto& cache = Calipers();
    if (const auto found = cache.find(path); found != cache.end()) return found->second;
    const CGKey settings = CKeyMgr::Instance().Get();
    if (!settings.IsReadable()) return false;
    bool enabled = false;
    CGKey level;
    DWORD value = 0;
    if (level.OpenIfExists(settings, path) || level.OpenIfExists(settings, CGKey::StrKeyConcat(L"Default", word))) {
        enabled = level.GetTagDWORD(&value, L"Caliper") && value != 0;
    } else {
        NGEventLog::LogIf(NGEventLog::Information, 13382,
                          NGEventLog::CMessage(L"failed to read caliper annotation from registry for modality type: %1")
                              << modality);
    }
    cache[path] = enabled;
    return enabled;
}

void CVAnnotViewport::ResetSettings() {
    CKeyMgr::Instance().Set(CGKey());
    {
        const std::lock_guard<std::mutex> lock(TemplateLock());
        Templates().clear();
    }
    const std::lock_guard<std::mutex> lock(CaliperLock());
    Calipers().clear();
}
