// CSettingMgr: the reporting module's configuration, one object per
// process: the global reporting options, the report setting profiles
// (profile 0 is always "Default") and which profile each study status uses.
// It lives in the module key and its sub-key "Profiles"; it is read once at
// module start and written back by the configuration. Used on the
// user-interface thread only.
#pragma once

#include "basecraft/gkeysettings.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"

class CGKey;
class CReportSettingProfile;

// A study status that uses a profile other than the default one.
class CStatusProfileEntry {
public:
    CStatusProfileEntry(const CString& status, int profileIndex) : m_status(status), m_profileIndex(profileIndex) {}

    CString m_status;
    // Into the profile list; 0 is the default profile.
    int m_profileIndex;
};

class CSettingMgr : public CGSettings, public CGTerminateable {
public:
    // Made on first use, from any thread.
    static CSettingMgr* Instance();
    ~CSettingMgr() override;
    CSettingMgr(const CSettingMgr&) = delete;
    CSettingMgr& operator=(const CSettingMgr&) = delete;

    // Binds the settings to the module key, reads them and stores what was
    // missing at once; false, writing nothing, when the key is not open.
    bool Initialize(const CGKey& moduleKey);
    // Deletes the object; the next Instance makes a fresh one.
    void Terminate() override;

    const CString& GetTabIdentification() const { return m_tabIdentification; }
    void SetTabIdentification(const CString& value, bool notify);
    int GetReportingInSelector() const { return m_reportingInSelector; }
    void SetReportingInSelector(int value, bool notify);
    int GetReportingInViewing() const { return m_reportingInViewing; }
    void SetReportingInViewing(int value, bool notify);
    bool GetReportingLocal() const { return m_reportingLocal; }
    void SetReportingLocal(bool value, bool notify);
    const RG<CString>& GetStatusMapping() const { return m_statusMapping; }
    // How long the program waits for a report page's script to answer
    // before it gives the call up, in seconds (1 to 600).
    int GetPageScriptTimeout() const { return m_pageScriptTimeout; }
    void SetPageScriptTimeout(int seconds, bool notify);

    // The profile of a study status (trailing blanks ignored, letter case
    // counts); the default profile for a status without an entry. Null only
    // before the settings were read.
    CReportSettingProfile* GetProfileForStatus(const CString& status) const;
    // Reports of some status come through the HIS/RIS interface.
    bool UsesRisInterface() const;

    const RGQ<CReportSettingProfile>& GetProfiles() const { return m_profiles; }
    // Replaces the list's contents by copies of every profile, in order.
    void CopyProfiles(RGQ<CReportSettingProfile>& copies) const;
    // Takes over every profile of the list, which is left empty.
    void SetProfiles(RGQ<CReportSettingProfile>& profiles);
    const RGQ<CStatusProfileEntry>& GetStatusProfiles() const { return m_statusProfiles; }
    // Takes over every entry of the list, which is left empty.
    void SetStatusProfiles(RGQ<CStatusProfileEntry>& entries);

    static const wchar_t* const kProfilesKey;
    static const wchar_t* const kDefaultProfile;

protected:
    void ReadValues() override;
    // The whole configuration is stored in one step: a failure leaves the
    // stored one as it was and the settings marked for the next write.
    void WriteValues() override;

private:
    CSettingMgr();

    void ReadProfiles();
    bool WriteProfiles(const CGKey& moduleKey);

    CString m_tabIdentification;
    int m_reportingInSelector;
    int m_reportingInViewing;
    bool m_reportingLocal;
    int m_pageScriptTimeout = 5;
    RG<CString> m_statusMapping;
    RGQ<CReportSettingProfile> m_profiles;
    RGQ<CStatusProfileEntry> m_statusProfiles;
};
