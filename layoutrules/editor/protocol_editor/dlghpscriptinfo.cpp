#include "layoutrules/editor/protocol_editor/dlghpscriptinfo.h"

CDlgHpScriptInfo::CDlgHpScriptInfo(CWnd* parent) : CUIDialogEx(kTemplate, parent) {}

// Only the text: the base's stored geometry and skip option do not apply.
void CDlgHpScriptInfo::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kText, m_edit);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Text(dx, kText, m_text);
}

BOOL CDlgHpScriptInfo::OnInitDialog() {
    CDialog::OnInitDialog();
    m_edit.InitSizing(0, 0, 100, 100);
    m_ok.InitSizing(100, 100, 100, 100);
    return TRUE;
}
