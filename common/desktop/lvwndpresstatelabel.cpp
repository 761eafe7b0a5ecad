// The presentation-state label window: the content label through the
// translation tables of (0070,0080), typed labels checked as they are typed.
#include "common/desktop/lvwndpresstatelabel.h"

#include "basecraft/rg.h"
#include "common/desktop/lvpresstatelabelchanged.h"
#include "platform/ui/dialog.h"
#include "tagstream/tag.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"

namespace {

const NDcm::CTag kPresstateContentLabel(0x0070, 0x0080);

// Trimmed and upper-cased as typed, then digits, upper-case letters,
// underscore and space: what a content label may hold.
constexpr const wchar_t* kPresstateLabelTemplate = L"TUA0-9A-Z_ ";

} // namespace

CLVWndPresstateLabel::CLVWndPresstateLabel(ILVPresstateLabelChanged* callback)
    : CUIChildWndEx(kTemplate, nullptr), m_pCallback(callback) {}

// OnInitDialog runs within this call, so the controls exist once it has succeeded. Init works on
// them and must come later.
BOOL CLVWndPresstateLabel::Create(CWnd* parent) { return CDialog::Create(kTemplate, parent); }

void CLVWndPresstateLabel::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    DDX_Control(dx, kLabelCaption, m_labelCaption);
    DDX_Control(dx, kLabelCombo, m_label);
    DDX_Control(dx, kDescriptionCaption, m_descriptionCaption);
    DDX_Control(dx, kDescriptionEdit, m_description);
    DDX_CBStringExact(dx, kLabelCombo, m_sLabelForDisplay);
    DDX_Text(dx, kDescriptionEdit, m_sDescription);
}

BOOL CLVWndPresstateLabel::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_labelCaption.InitSizing(0, 0, 0, 0);
    m_descriptionCaption.InitSizing(0, 0, 0, 0);
    m_label.InitSizing(0, 0, 100, 0);
    m_description.InitSizing(0, 0, 100, 0);
    // The limit holds for typing only. Entries added to the list may be longer, such as a display
    // text that stands for a short DICOM label.
    m_label.SendMessage(CB_LIMITTEXT, kMaxLabel);
    m_label.SetTemplate(kPresstateLabelTemplate);
    m_description.SendMessage(EM_LIMITTEXT, kMaxDescription);
    return TRUE;
}

// The list is filled before UpdateData because DDX_CBStringExact selects only an entry that
// matches in full. This is why a label outside the predefined ones is added as an entry of its
// own.
void CLVWndPresstateLabel::Init(const CString& label, const CString& description) {
    m_label.ResetContent();
    RG<CString> texts;
    NVevavAzo::GetDisplayStrings(&texts, kPresstateContentLabel);
    for (int i = 0; i < texts.GetSize(); ++i) m_label.AddString(texts[i]);

    m_sLabelForDisplay = NVevavAzo::GetDisplayString(kPresstateContentLabel, label);
    m_sDescription = description;
    if (!m_sLabelForDisplay.IsEmpty() && m_label.FindStringExact(-1, m_sLabelForDisplay) < 0)
        m_label.AddString(m_sLabelForDisplay);
    // Selecting from code sends no CBN_SELCHANGE, so the flag is set here by hand, and the owner
    // is not notified.
    m_bValid = !label.IsEmpty();
    UpdateData(FALSE);
}

CString CLVWndPresstateLabel::GetLabel() const {
    return NVevavAzo::GetDicomString(kPresstateContentLabel, m_sLabelForDisplay);
}

void CLVWndPresstateLabel::SetEnableWindow(bool enable) {
    // A call that changes nothing returns here and does not pull the focus to the label. The label
    // stands for both fields, as they are switched together.
    if ((m_label.IsWindowEnabled() != FALSE) == enable) return;
    m_label.EnableWindow(enable);
    m_description.EnableWindow(enable);
    if (enable) m_label.SetFocus();
}

// The text comes as an argument because m_sLabelForDisplay still holds the previous value. An
// owner that wants GetLabel() to return the new label from OnLabelChanged has to call UpdateData
// first.
void CLVWndPresstateLabel::LabelChangedTo(const CString& text) {
    m_bValid = !NVevavAzo::GetDicomString(kPresstateContentLabel, text).IsEmpty();
    if (m_pCallback) m_pCallback->OnLabelChanged();
}

void CLVWndPresstateLabel::OnEditLabel() {
    CString text;
    m_label.GetWindowText(text);
    LabelChangedTo(text);
}

// At CBN_SELCHANGE the edit field still shows the old text, so the new one is read from the list.
// Without a selection the text stays empty.
void CLVWndPresstateLabel::OnChangeLabel() {
    CString text;
    const int index = m_label.GetCurSel();
    if (index >= 0) m_label.GetLBText(index, text);
    LabelChangedTo(text);
}

// Commands this dialog does not handle go on to the parent, so the owner can handle them. Without
// a parent the result is FALSE.
BOOL CLVWndPresstateLabel::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    if (CUIChildWndEx::OnCmdMsg(id, code, extra, info)) return TRUE;
    CWnd* parent = GetParent();
    return parent && parent->OnCmdMsg(id, code, extra, info);
}

BEGIN_MESSAGE_MAP(CLVWndPresstateLabel, CUIChildWndEx)
ON_CBN_EDITCHANGE(kLabelCombo, OnEditLabel)
ON_CBN_SELCHANGE(kLabelCombo, OnChangeLabel)
END_MESSAGE_MAP()
