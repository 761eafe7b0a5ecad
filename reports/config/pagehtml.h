// CReportsCfgPropPageHtml: the HTML report page of a profile: its file,
// script language and the script calls that fill and read it.
#pragma once

#include "reports/config/wizardpage.h"

class CReportsCfgPropPageHtml : public CReportsCfgWizardPage {
public:
    static constexpr UINT kTemplate = 26406;
    static constexpr int kScriptFile = 1050, kBrowse = 1067, kLanguage = 1062, kSetText = 1054, kGetText = 1053,
                         kSetTags = 1056, kSetReadOnly = 1073, kIsReady = 1072;

    CReportsCfgPropPageHtml(CReportsCfgPropSheetProfile* sheet, bool local);
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    void OnBrowseScriptFile();

private:
    bool m_local;
    CString m_scriptFile;
    int m_language;
    CString m_setText;
    CString m_getText;
    CString m_setTags;
    CString m_setReadOnly;
    CString m_isReady;

    DECLARE_MESSAGE_MAP()
};
