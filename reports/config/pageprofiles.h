// CReportsCfgPropPageProfiles: the list of report setting profiles, one
// entry per profile copy of the sheet in the same order: New, Copy and
// Modify run the profile wizard, Delete removes any but the default one.
#pragma once

#include "reports/config/cfgpage.h"

class CReportSettingProfile;
class CReportsCfgPropSheet;

class CReportsCfgPropPageProfiles : public CReportsCfgPage {
public:
    static constexpr UINT kTemplate = 26412;
    static constexpr int kList = 1083, kDescription = 1084, kNew = 1080, kModify = 1086, kCopy = 1088, kDelete = 1082;

    explicit CReportsCfgPropPageProfiles(CReportsCfgPropSheet* sheet);
    // Hands the sheet's profile copies to the settings manager; true.
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnNew();
    void OnCopy();
    void OnModify();
    void OnDelete();
    void OnSelChangeProfiles();
    void UpdateControls();
    // Runs the wizard on the profile; true after Finish (its values stored).
    bool EditProfile(CReportSettingProfile* profile, int index);

private:
    // New and Copy: the profile joins the list after Finish, else it goes.
    void AddEdited(std::unique_ptr<CReportSettingProfile> profile);

    CReportsCfgPropSheet* m_sheet;
    CListBox* m_list = nullptr;
    CString m_description;

    DECLARE_MESSAGE_MAP()
};
