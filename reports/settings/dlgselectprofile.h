// CDlgSelectProfile: the choice of the report setting profile that one
// study status uses, from the profiles of the configuration. It ends with
// OK only while a profile is chosen.
#pragma once

#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CReportSettingProfile;

class CDlgSelectProfile : public CUIDialogEx {
public:
    // The profiles are not owned and must outlive the dialog; current names
    // the profile the status uses now (none selected when no profile has
    // that name).
    CDlgSelectProfile(CWnd* parent, const RGQ<CReportSettingProfile>& profiles, const CString& current,
                      const CString& status);
    ~CDlgSelectProfile() override;

    // After IDOK: the index of the chosen profile in the list; -1 before.
    int GetSelection() const { return m_selection; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnDblClkList();

private:
    const RGQ<CReportSettingProfile>& m_profiles;
    CString m_current;
    CString m_status;
    int m_selection = -1;
    CUIControl<CStatic> m_text;
    CUIControl<CComboBox> m_list;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;

    DECLARE_MESSAGE_MAP()
};
