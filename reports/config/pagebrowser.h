// CReportsCfgPropPageBrowser: reports through a browser page: the page to
// open and the script calls that drive it.
#pragma once

#include "reports/config/wizardpage.h"

class CReportsCfgPropPageBrowser : public CReportsCfgWizardPage {
public:
    static constexpr UINT kTemplate = 26408;
    static constexpr int kUrl = 1046, kLanguage = 1055, kSave = 1057, kSetTags = 1058, kSetReadOnly = 1060,
                         kIsReady = 1059, kHasChanged = 1061;

    explicit CReportsCfgPropPageBrowser(CReportsCfgPropSheetProfile* sheet);
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;

private:
    CString m_url;
    int m_language;
    CString m_save;
    CString m_setTags;
    CString m_setReadOnly;
    CString m_isReady;
    CString m_hasChanged;
};
