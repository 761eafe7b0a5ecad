// CReportsCfgPropPageWord: the word-processor document of a profile: its
// template, report fields, read-only fields and macros.
#pragma once

#include "reports/config/wizardpage.h"

// Holds working copies of the profile's values, so the profile stays unchanged until ApplySettings
// runs.
class CReportsCfgPropPageWord : public CReportsCfgWizardPage {
public:
    static constexpr UINT kTemplate = 26407;
    static constexpr int kTemplateFile = 1061, kBrowse = 1068, kReportFields = 1059, kReadOnlyFields = 1060,
                         kStartup = 1069, kFinish = 1070;

    // local tells whether the wizard edits a profile for locally kept reports; it decides where
    // Back leads.
    CReportsCfgPropPageWord(CReportsCfgPropSheetProfile* sheet, bool local);
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    void OnBrowseTemplateFile();

private:
    bool m_local;
    CString m_templateFile;
    // One field per line, joined from the profile's list and split again on applying.
    CString m_reportFields;
    CString m_readOnlyFields;
    CString m_startup;
    CString m_finish;

    DECLARE_MESSAGE_MAP()
};
