// CReportsCfgWizardPage: a page of the profile wizard: it edits the profile
// the wizard was given.
#pragma once

#include "reports/config/cfgpage.h"
#include "reports/config/reportscfgprofilesheet.h"

class CReportsCfgWizardPage : public CReportsCfgPage {
public:
    CReportsCfgWizardPage(UINT templateId, CReportsCfgPropSheetProfile* sheet)
        : CReportsCfgPage(templateId), m_wizard(sheet), m_profile(sheet->GetProfile()) {}

protected:
    CReportsCfgPropSheetProfile* m_wizard;
    CReportSettingProfile* m_profile;
};
