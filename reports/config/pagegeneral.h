// CReportsCfgPropPageGeneral: the global reporting settings: the report
// tab's title, reports in the viewer and the worklist, and whether reports
// are kept in the local database (which decides the profile wizard's kind
// while the sheet is open).
#pragma once

#include "reports/config/cfgpage.h"
#include "widgetry/helplevel.h"

class CReportsCfgPropSheet;

class CReportsCfgPropPageGeneral : public CReportsCfgPage {
public:
    static constexpr UINT kTemplate = 26404;
    static constexpr int kTabIdentification = 1045, kInViewing = 1040, kInSelector = 1044, kLocal = 1078;

    explicit CReportsCfgPropPageGeneral(CReportsCfgPropSheet* sheet);
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnLocalStorageClicked();

private:
    CReportsCfgPropSheet* m_sheet;
    // Administrators' help while the configuration lives.
    CUIAutoHelpAdmin m_helpAdmin{true};
    CString m_tabIdentification;
    int m_inViewing;
    int m_inSelector;
    int m_local;

    DECLARE_MESSAGE_MAP()
};
