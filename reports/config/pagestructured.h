// CReportsCfgPropPageStructured: reports kept locally as DICOM structured
// reports: the editor of the report text, old versions, where the
// additional information stands, the page that shows structured reports
// read-only and the identification of a structured report.
#pragma once

#include "reports/config/wizardpage.h"

class CReportsCfgPropPageStructured : public CReportsCfgWizardPage {
public:
    static constexpr UINT kTemplate = 26420;
    static constexpr int kControlType = 1043, kSaveOld = 1142, kSplit = 1042, kHtmlFile = 1135, kBrowse = 1141,
                         kReportId = 1137;

    CReportsCfgPropPageStructured(CReportsCfgPropSheetProfile* sheet, bool isDefault);
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    void OnSelChangeControlType();
    void OnBrowseInfoHtmlFile();

private:
    void PostButtonsFor(int controlType);

    bool m_default;
    int m_controlType;
    int m_saveOld;
    int m_split;
    CString m_htmlFile;
    CString m_reportId;

    DECLARE_MESSAGE_MAP()
};
