/*
 * Lets the user choose a report profile for a study status. OnInitDialog fills the list with the
 * profile names and preselects the current one; OK or a double click stores the chosen position in
 * m_selection and closes the dialog.
 */
#include "reports/settings/dlgselectprofile.h"

#include "reports/reportsres.h"
#include "reports/settings/reportsettingprofile.h"
#include "widgetry/msgstr.h"

namespace {

// A double click on an item of the list (CBN_DBLCLK).
constexpr int kComboDoubleClick = 2;

} // namespace

CDlgSelectProfile::CDlgSelectProfile(CWnd* parent, const RGQ<CReportSettingProfile>& profiles, const CString& current,
                                     const CString& status)
    : CUIDialogEx(NReportsRes::kTemplateSelectProfile, parent),
      m_profiles(profiles),
      m_current(current),
      m_status(status) {}

CDlgSelectProfile::~CDlgSelectProfile() = default;

void CDlgSelectProfile::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, NReportsRes::kCtrlSelectProfileText, m_text);
    DDX_Control(dx, NReportsRes::kCtrlSelectProfileList, m_list);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, NReportsRes::kCtrlHelp, m_help);
}

BOOL CDlgSelectProfile::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the controls used below.
    CUIDialogEx::OnInitDialog();
    m_list.InitSizing(0, 0, 100, 0);
    m_text.InitSizing(0, 0, 0, 0);
    m_ok.InitSizing(0, 0, 0, 0);
    m_cancel.InitSizing(0, 0, 0, 0);
    m_help.InitSizing(0, 0, 0, 0);
    const CString text = CUIMsgStr(NReportsRes::kStrSelectProfileFor, 1) << m_status;
    m_text.SetWindowText(text);
    // Stays -1 when no profile has the current name, and the list then opens without a selection.
    int selected = -1;
    for (int i = 0; i < m_profiles.GetSize(); ++i) {
        const CString& name = m_profiles[i]->GetProfileName();
        m_list.AddString(name);
        // Of several profiles of that name the last one is chosen.
        if (name == m_current) selected = i;
    }
    // A profile index is used as a list position here, so the list must keep the order in which
    // the names were added.
    m_list.SetCurSel(selected);
    return TRUE;
}

void CDlgSelectProfile::OnOK() {
    const int selected = m_list.GetCurSel();
    // Without a selection the dialog stays open and m_selection is left as it was.
    if (selected < 0) return;
    m_selection = selected;
    CUIDialogEx::OnOK();
}

void CDlgSelectProfile::OnDblClkList() { OnOK(); }

BEGIN_MESSAGE_MAP(CDlgSelectProfile, CUIDialogEx)
ON_CONTROL(kComboDoubleClick, NReportsRes::kCtrlSelectProfileList, OnDblClkList)
END_MESSAGE_MAP()
