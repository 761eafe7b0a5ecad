/*
 * Edits one toolbar name, with OK enabled only while the field holds text. The name given to the
 * constructor is kept twice: m_strName is exchanged with the edit field, while m_strInitial stays
 * as it was and tells a rename from a new toolbar.
 */
#include "toolsuite/prefs/dlgsecnewtoolbar.h"

#include "widgetry/msgstr.h"

CDlgSecNewToolBar::CDlgSecNewToolBar(CWnd* parent, const CString& name)
    : CUIDialogEx(kTemplateId, parent), m_strName(name), m_strInitial(name) {}

CDlgSecNewToolBar::~CDlgSecNewToolBar() = default;

void CDlgSecNewToolBar::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_LABEL), m_label);
    DDX_Control(dx, static_cast<int>(IDC_NAME), m_name);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, static_cast<int>(IDC_HELP), m_help);
    DDX_Text(dx, static_cast<int>(IDC_NAME), m_strName);
}

BOOL CDlgSecNewToolBar::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIWndMove* control : {static_cast<CUIWndMove*>(&m_label), static_cast<CUIWndMove*>(&m_name),
                                static_cast<CUIWndMove*>(&m_ok), static_cast<CUIWndMove*>(&m_cancel),
                                static_cast<CUIWndMove*>(&m_help)})
        control->InitSizing(0, 0, 100, 100);
    if (!m_strInitial.IsEmpty()) {
        m_name.SetWindowText(m_strInitial);
        SetWindowText(CUIMsgStr(kRenameCaption, 0).ToString());
    }
    // Sets the button's first state from the name; after this OnChangeName keeps it up to date.
    m_ok.EnableWindow(m_strName.IsEmpty() ? FALSE : TRUE);
    return TRUE;
}

void CDlgSecNewToolBar::OnChangeName() {
    CString text;
    m_name.GetWindowText(text);
    if (text.GetLength() > kMaxName) {
        text = text.Left(kMaxName);
        // Setting the text can raise the change notification again. The nested call sees exactly
        // 128 characters, does not cut again, and so the recursion ends.
        m_name.SetWindowText(text);
    }
    m_ok.EnableWindow(text.IsEmpty() ? FALSE : TRUE);
}

BEGIN_MESSAGE_MAP(CDlgSecNewToolBar, CUIDialogEx)
ON_EN_CHANGE(CDlgSecNewToolBar::IDC_NAME, OnChangeName)
END_MESSAGE_MAP()
