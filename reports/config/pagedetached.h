// CReportsCfgPropPageDetached: reports through the HIS/RIS interface: the
// editor of the report text, amendments, where the additional information
// stands and its three text templates.
#pragma once

#include "reports/config/wizardpage.h"

class CReportsCfgPropPageDetached : public CReportsCfgWizardPage {
public:
    static constexpr UINT kTemplate = 26409;
    static constexpr int kControlType = 1043, kAmendment = 1044, kSplit = 1042, kPatientStudy = 1063, kResults = 1048,
                         kInterpretation = 1049, kSkipEmpty = 1047;

    explicit CReportsCfgPropPageDetached(CReportsCfgPropSheetProfile* sheet);
    bool ApplySettings() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    void OnSelChangeControlType();

private:
    void PostButtonsFor(int controlType);

    int m_controlType;
    int m_amendment;
    int m_split;
    CString m_patientStudy;
    CString m_results;
    CString m_interpretation;
    int m_skipEmpty;

    DECLARE_MESSAGE_MAP()
};
