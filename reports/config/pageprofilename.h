// CReportsCfgPropPageProfileName: the profile's name, refused when empty
// or already given to another profile (letter case ignored, as the
// profiles' keys ignore it).
#pragma once

#include "reports/config/wizardpage.h"

class CListBox;

class CReportsCfgPropPageProfileName : public CReportsCfgWizardPage {
public:
    static constexpr UINT kTemplate = 26415;
    static constexpr int kName = 1089;
    static constexpr int kMaxName = 16;

    CReportsCfgPropPageProfileName(CReportsCfgPropSheetProfile* sheet, CListBox* profileList, int index, bool local);
    bool ApplySettings() override;
    // Where a trimmed name is refused: 0 accepted, else the message's id.
    static UINT CheckName(const CString& trimmed, const CListBox* profileList, int index);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

private:
    CListBox* m_profileList;
    int m_index;
    bool m_local;
    CString m_name;
};
