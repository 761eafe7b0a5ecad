// CReportsCfgPropPageXml: the structured-report editor of a profile: its
// page, the prototype of a new report, the leave script and its language.
#pragma once

#include "reports/config/wizardpage.h"

class CReportsCfgPropPageXml : public CReportsCfgWizardPage {
public:
    static constexpr UINT kTemplate = 26416;
    static constexpr int kScriptFile = 1127, kBrowseScript = 1128, kPrototype = 1129, kBrowsePrototype = 1130,
                         kPrepareToLeave = 1131, kLanguage = 1133;

    explicit CReportsCfgPropPageXml(CReportsCfgPropSheetProfile* sheet);
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    void OnBrowseScriptFile();
    void OnBrowsePrototypeFile();

private:
    CString m_scriptFile;
    CString m_prototype;
    CString m_prepareToLeave;
    int m_language;

    DECLARE_MESSAGE_MAP()
};
