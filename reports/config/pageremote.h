// CReportsCfgPropPageRemote: which way remote reports go: through the
// HIS/RIS interface or through a browser page.
#pragma once

#include "reports/config/wizardpage.h"

class CReportsCfgPropPageRemote : public CReportsCfgWizardPage {
public:
    static constexpr UINT kTemplate = 26411;
    static constexpr int kType = 1090;

    CReportsCfgPropPageRemote(CReportsCfgPropSheetProfile* sheet, bool isDefault);
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

private:
    bool m_default;
    int m_type;
};
