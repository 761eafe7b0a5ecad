// CReportsCfgPropSheet: the reporting configuration ("Reports
// Configuration"): the global settings, the profiles and the study-status
// mapping, edited on copies that reach the settings manager only through
// ApplySettings after OK; Cancel drops every change, profiles included.
#pragma once

#include "basecraft/rgq.h"
#include "reports/config/cfgprofileevent.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "widgetry/propsheetex.h"

#include <memory>

class CReportsCfgPropPageGeneral;
class CReportsCfgPropPageProfiles;
class CReportsCfgPropPageStatuses;

class CReportsCfgPropSheet : public CUIPropertySheetEx, public TIObserver<CMsgCfgProfileEvent> {
public:
    // The settings are not owned and must outlive the sheet.
    CReportsCfgPropSheet(CWnd* parent, CSettingMgr* settings);
    ~CReportsCfgPropSheet() override;

    // After IDOK: the pages' values into the settings manager, which is
    // then written whole; false, writing nothing, when a page refuses.
    bool ApplySettings();
    // Follows deletions while the status page has not taken over.
    void OnNotify(const CMsgCfgProfileEvent& message) override;

    CSettingMgr* GetSettings() const { return m_settings; }
    RGQ<CReportSettingProfile>& GetProfiles() { return m_profiles; }
    RGQ<CStatusProfileEntry>& GetStatusProfiles() { return m_statusProfiles; }
    bool IsLocalStorage() const { return m_local; }
    void SetLocalStorage(bool local) { m_local = local; }
    // The status page follows the profile events from its first showing on.
    void DetachProfileObserver();

    // One entry per state, in order: the profile index of the first stored
    // entry of exactly that status, else 0 (entries of other statuses drop).
    static void BuildStatusProfiles(const RG<CString>& states, const RGQ<CStatusProfileEntry>& stored,
                                    RGQ<CStatusProfileEntry>* entries);
    // The profile indexes after profile index was deleted: its entries go
    // to the default profile, later ones move down by one.
    static void RemapDeleted(RGQ<CStatusProfileEntry>* entries, int index);

private:
    CSettingMgr* m_settings;
    RGQ<CReportSettingProfile> m_profiles;
    RGQ<CStatusProfileEntry> m_statusProfiles;
    bool m_local = true;
    bool m_observing = false;
    std::unique_ptr<CReportsCfgPropPageGeneral> m_general;
    std::unique_ptr<CReportsCfgPropPageProfiles> m_profilesPage;
    std::unique_ptr<CReportsCfgPropPageStatuses> m_statuses;

    DECLARE_MESSAGE_MAP()
};
