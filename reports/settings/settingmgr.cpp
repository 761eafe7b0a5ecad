/*
 * Holds the reporting configuration in one process-wide object and carries it between memory and
 * the module key. Initialize binds the key and brings the values in through ReadValues, which
 * takes the plain options first, then the profiles, and last turns the stored mapping text into
 * status entries. WriteValues goes the other way, turning the entries back into text and storing
 * values and profiles in one transaction. Status entries point into the profile list by position,
 * so the lookups and both directions depend on the order of that list.
 */
#include "reports/settings/settingmgr.h"

#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::atomic<CSettingMgr*> s_instance{nullptr};
// Guards making and clearing the instance; the first load in Instance goes without it.
std::mutex s_instanceMutex;

const wchar_t* const kDefaultTabIdentification = L"@00100010@";

} // namespace

const wchar_t* const CSettingMgr::kProfilesKey = L"Profiles";
const wchar_t* const CSettingMgr::kDefaultProfile = L"Default";

CSettingMgr* CSettingMgr::Instance() {
    if (CSettingMgr* existing = s_instance.load()) return existing;
    const std::lock_guard<std::mutex> lock(s_instanceMutex);
    // Asked again under the lock, because another thread may have made the object since the first
    // load; a second one would replace and leak it.
    if (!s_instance.load()) s_instance.store(new CSettingMgr());
    return s_instance.load();
}

CSettingMgr::CSettingMgr()
    : m_tabIdentification(kDefaultTabIdentification),
      m_reportingInSelector(eSelectorEnabled),
      m_reportingInViewing(eViewingEnabled),
      m_reportingLocal(true) {
    CGTerminateMgr::Register(this);
}

CSettingMgr::~CSettingMgr() = default;

void CSettingMgr::Terminate() {
    {
        // The pointer is cleared before the object goes, so Instance cannot hand out a deleted
        // one. Pointers fetched earlier become invalid. The object must come from new, as it does
        // in Instance.
        const std::lock_guard<std::mutex> lock(s_instanceMutex);
        if (s_instance.load() == this) s_instance.store(nullptr);
    }
    delete this;
}

bool CSettingMgr::Initialize(const CGKey& moduleKey) {
    // Settings without their key would be defaults that no write could keep.
    if (!moduleKey.IsReadable() || !CGSettings::Init(moduleKey)) return false;
    Write(false);
    return true;
}

void CSettingMgr::SetTabIdentification(const CString& value, bool notify) {
    SetMember(&m_tabIdentification, value, notify, false);
}
void CSettingMgr::SetReportingInSelector(int value, bool notify) { SetMember(&m_reportingInSelector, value, notify); }
void CSettingMgr::SetReportingInViewing(int value, bool notify) { SetMember(&m_reportingInViewing, value, notify); }
void CSettingMgr::SetReportingLocal(bool value, bool notify) { SetMember(&m_reportingLocal, value, notify); }
void CSettingMgr::SetPageScriptTimeout(int seconds, bool notify) { SetMember(&m_pageScriptTimeout, seconds, notify); }

void CSettingMgr::ReadValues() {
    // Read once per process as a rule; a second reading starts afresh.
    m_profiles.RemoveAll();
    m_statusProfiles.RemoveAll();

    ReadValue(&m_tabIdentification, L"TabIdentification", CString(kDefaultTabIdentification), true);
    CString text;
    ReadValue(&text, L"ReportingInSelector", CString(), true);
    m_reportingInSelector = EInSelector__FromString(text);
    // A negative result means the text named no known option, and the enabled state stands in for
    // it.
    if (m_reportingInSelector < 0) m_reportingInSelector = eSelectorEnabled;
    ReadValue(&text, L"ReportingInViewing", CString(), true);
    m_reportingInViewing = EInViewing__FromString(text);
    if (m_reportingInViewing < 0) m_reportingInViewing = eViewingEnabled;
    ReadValue(&m_reportingLocal, L"ReportingLocal", true);
    ReadValue(&m_pageScriptTimeout, L"PageScriptTimeout", 5, 1, 600);
    ReadValue(&m_statusMapping, L"StatusMapping", CString());

    ReadProfiles();

    // Needs the profiles already read, since names are resolved to positions here. Only the first
    // blank splits a line: "V Chest CT" gives status "V" and profile name "Chest CT". A name that
    // matches no profile leaves index 0, the default profile.
    for (const CString& line : m_statusMapping) {
        const int blank = line.Find(L' ');
        int index = 0;
        if (blank >= 0) {
            const CString name = line.Mid(blank + 1);
            for (int i = 0; i < m_profiles.GetSize(); ++i) {
                if (m_profiles[i]->GetProfileName() == name) {
                    index = i;
                    break;
                }
            }
        }
        m_statusProfiles.Add(std::make_unique<CStatusProfileEntry>(blank >= 0 ? line.Left(blank) : CString(), index));
    }
}

void CSettingMgr::ReadProfiles() {
    CGKey profiles;
    RG<CString> names;
    if (profiles.Open(GetKey(), kProfilesKey, true) && profiles.EnumSubKeys(&names)) {
        // Key names ignore letter case: a sub-key "default" is the default profile's.
        for (int i = names.GetSize() - 1; i >= 0; --i)
            if (names[i].CompareNoCase(kDefaultProfile) == 0) names.RemoveAt(i);
    } else {
        names.RemoveAll();
    }
    // The default goes in front whether or not it was stored, so the list is never empty: "A",
    // "default", "B" becomes "Default", "A", "B".
    names.InsertAt(0, CString(kDefaultProfile));
    for (const CString& name : names) {
        CGKey key;
        key.Open(profiles, name, true);
        auto profile = std::make_unique<CReportSettingProfile>();
        profile->Init(key);
        // A profile is stored under its name: one without a name keeps its
        // key's, so that the next write does not put it into "Profiles" itself.
        if (profile->GetProfileName().IsEmpty()) profile->SetProfileName(name, false);
        m_profiles.Add(std::move(profile));
    }
    // Overrides whatever name the default profile's key holds, because WriteProfiles uses the
    // profile name as the name of the sub-key.
    m_profiles[0]->SetProfileName(kDefaultProfile, false);
}

void CSettingMgr::WriteValues() {
    // The mapping follows the entries; it is stored in the same step, so it
    // does not mark the settings changed again.
    RG<CString> mapping;
    for (int i = 0; i < m_statusProfiles.GetSize(); ++i) {
        const CStatusProfileEntry& entry = *m_statusProfiles[i];
        // Entries for the default profile or outside the list are left out of the text.
        // GetProfileForStatus gives the default for them anyway, so dropping them changes no
        // lookup.
        if (entry.m_profileIndex > 0 && entry.m_profileIndex < m_profiles.GetSize())
            mapping.Add(entry.m_status + L" " + m_profiles[entry.m_profileIndex]->GetProfileName());
    }
    m_statusMapping = mapping;

    CGKey moduleKey(GetKey());
    CGKeyTransaction txn(moduleKey);
    bool ok = txn.IsActive();
    if (ok) {
        WriteValue(L"TabIdentification", m_tabIdentification);
        WriteValue(L"ReportingInSelector", EInSelector__ToString(m_reportingInSelector));
        WriteValue(L"ReportingInViewing", EInSelector__ToString(m_reportingInViewing));
        WriteValue(L"ReportingLocal", m_reportingLocal);
        WriteValue(L"PageScriptTimeout", m_pageScriptTimeout);
        WriteValue(L"StatusMapping", m_statusMapping);
        // A value that could not be written has marked the settings.
        ok = !IsChanged() && WriteProfiles(moduleKey);
    }
    if (!txn.End(ok)) MarkChanged();
}

// Rebuilds the whole "Profiles" key instead of updating it, so that removed or renamed profiles
// leave no sub-key behind. It relies on the transaction of WriteValues: a false result after the
// deletion makes that transaction end as failed.
bool CSettingMgr::WriteProfiles(const CGKey& moduleKey) {
    CGKey parent(moduleKey);
    CGKey probe;
    if (probe.OpenIfExists(parent, kProfilesKey)) {
        probe.Close();
        parent.DeleteSubKey(kProfilesKey, true);
    }
    CGKey profiles;
    if (!profiles.Open(parent, kProfilesKey, true)) return false;
    for (int i = 0; i < m_profiles.GetSize(); ++i) {
        // Each profile is bound to its newly made key before it writes, since the key it was read
        // from may just have been deleted.
        CReportSettingProfile* profile = m_profiles[i];
        CGKey key;
        if (!key.Open(profiles, profile->GetProfileName(), true) || !profile->AttachKey(key) || !profile->Write(true))
            return false;
    }
    return true;
}

// The first matching entry wins when a status occurs twice. Only the argument is trimmed, not the
// entries. The profile stays owned by the list, so the pointer ends with the next SetProfiles or
// ReadValues.
CReportSettingProfile* CSettingMgr::GetProfileForStatus(const CString& status) const {
    if (m_profiles.IsEmpty()) return nullptr;
    CString trimmed = status;
    trimmed.TrimRight();
    int index = 0;
    for (int i = 0; i < m_statusProfiles.GetSize(); ++i) {
        if (m_statusProfiles[i]->m_status == trimmed) {
            index = m_statusProfiles[i]->m_profileIndex;
            break;
        }
    }
    // An entry can outlive its profile when a shorter list is set: index 3 with three profiles
    // falls back to 0.
    if (index < 0 || index >= m_profiles.GetSize()) index = 0;
    return m_profiles[index];
}

// The default profile is asked first because it serves every status without an entry. Other
// profiles count only when a status entry points to them.
bool CSettingMgr::UsesRisInterface() const {
    if (m_reportingLocal || m_profiles.IsEmpty()) return false;
    if (m_profiles[0]->GetRemoteType() == eRemoteHisRis) return true;
    for (int i = 0; i < m_statusProfiles.GetSize(); ++i) {
        const int index = m_statusProfiles[i]->m_profileIndex;
        if (index > 0 && index < m_profiles.GetSize() && m_profiles[index]->GetRemoteType() == eRemoteHisRis)
            return true;
    }
    return false;
}

void CSettingMgr::CopyProfiles(RGQ<CReportSettingProfile>& copies) const {
    copies.RemoveAll();
    for (int i = 0; i < m_profiles.GetSize(); ++i)
        copies.Add(std::make_unique<CReportSettingProfile>(*m_profiles[i]));
}

// The first profile must be the default one, as the lookups take position 0 for it. When the order
// or number of profiles changes, the status entries need matching indices through
// SetStatusProfiles.
void CSettingMgr::SetProfiles(RGQ<CReportSettingProfile>& profiles) {
    m_profiles = std::move(profiles);
    profiles.RemoveAll();
}

void CSettingMgr::SetStatusProfiles(RGQ<CStatusProfileEntry>& entries) {
    m_statusProfiles = std::move(entries);
    entries.RemoveAll();
}
