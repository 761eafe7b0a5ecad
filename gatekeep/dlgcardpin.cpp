/*
 * Carries the PIN from the edit control into m_pin on OK and from there to the caller, wiping the
 * member when it is taken or the dialog is destroyed.
 */
#include "gatekeep/dlgcardpin.h"

#include "gatekeep/gatekeepbundle.h"
#include "platform/cruntime.h"
#include "platform/ui/controls.h"

CDlgCardPin::CDlgCardPin(CWnd* parent) : CUIDialogEx(kTemplate, parent) { NGateKeepBundle::Install(); }

CDlgCardPin::~CDlgCardPin() { NPlat::WipeMemory(m_pin.data(), m_pin.size()); }

std::string CDlgCardPin::TakePin() {
    std::string pin = m_pin;
    // Wiping must precede clear(), which sets the size to 0 and need not overwrite the characters.
    NPlat::WipeMemory(m_pin.data(), m_pin.size());
    m_pin.clear();
    return pin;
}

BOOL CDlgCardPin::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    CEdit* edit = static_cast<CEdit*>(GetDlgItem(kPinEdit));
    edit->SetLimitText(kMaxChars);
    GotoDlgCtrl(edit);
    // FALSE keeps the focus just set on the edit.
    return FALSE;
}

void CDlgCardPin::OnOK() {
    CWnd* edit = GetDlgItem(kPinEdit);
    CString typed;
    edit->GetWindowText(typed);
    m_pin = typed.ToUtf8();
    // The edit and the text read from it let the PIN go at once.
    typed.Empty();
    edit->SetWindowText(CString());
    CUIDialogEx::OnOK();
}
