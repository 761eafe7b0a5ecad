#include "paneforge/framework/dlginputtext.h"

#include "tagstream/charsetinfo.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"
#include "widgetry/messageboxes.h"

namespace {

constexpr UINT kInputTextTemplate = 10367;
constexpr int kInputTextEdit = 10368, kInputTextStatic = 10371;
constexpr UINT kNotStorable = 14046, kNotStorableCaption = 14046;
constexpr UINT kInputTextExclamation = 0x30;
// Unformatted Text Value, where a graphic annotation keeps its text.
constexpr unsigned short kUnformattedTextGroup = 0x0070, kUnformattedTextElement = 0x0006;

} // namespace

CUIDlgInputText::CUIDlgInputText(const CString& text, const CString& title, CWnd* parent)
    : CUIDialogEx(kInputTextTemplate, parent), m_text(text), m_title(title) {}

void CUIDlgInputText::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kInputTextEdit, m_edit);
    DDX_Control(dx, kInputTextStatic, m_static);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL CUIDlgInputText::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_edit.InitSizing(0, 0, 100, 100);
    m_static.InitSizing(0, 100, 100, 100);
    m_ok.InitSizing(100, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    SetWindowText(m_title);
    m_edit.SetWindowText(m_text);
    return TRUE;
}

bool CUIDlgInputText::IsStorable(const CString& text) {
    if (text.IsEmpty()) return true;
    NDcm::CSet set;
    if (!set.InsertValue(NDcm::CTag(kUnformattedTextGroup, kUnformattedTextElement), text)) return false;
    NDcm::CCharsetInfo info;
    return NDcmValidator::ValidateCharsetInfo(&info, set);
}

void CUIDlgInputText::OnOK() {
    CString text;
    m_edit.GetWindowText(text);
    m_text = text;
    if (IsStorable(text)) {
        EndDialog(IDOK);
        return;
    }
    NUIWndUtils::MessageBoxW(kNotStorable, kNotStorableCaption, kInputTextExclamation, this);
    m_edit.SetFocus();
    m_edit.SetSel(0, -1);
}
