// The query field editors' common part, the factory that picks an editor for
// a tag, and the sex, text, code-list and person-name editors.
#include "queuegrid/header/wlqueryctrl.h"

#include "queuegrid/header/wlqueryctrlkinds.h"

#include "tagstream/dictionary.h"
#include "tagstream/element.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"

#include "platform/ui/dc.h"

#include <algorithm>

namespace {

constexpr NDcm::CTag kPatientSex(0x00100040);
// Values of the translation tables that stand for no choice: never offered as codes.
constexpr const wchar_t* kNoChoiceValues[] = {L"All", L"None", L"Unknown"};
// The label stretches with the editor; inputs keep their distance to its right edge.
constexpr int kLabelAnchor[4] = {0, 0, 100, 0};
constexpr int kInputAnchor[4] = {100, 0, 100, 0};
// Space kept between the caption and the inputs when the editor widens for it.
constexpr int kCaptionGap = 10;

// A null control, a control of another class or one without a window is skipped, so callers can
// pass whatever they hold.
void AnchorControl(CWnd* control, const int (&anchor)[4]) {
    if (auto* move = dynamic_cast<CUIWndMove*>(control); move && control->GetSafeHwnd())
        move->InitSizing(anchor[0], anchor[1], anchor[2], anchor[3]);
}

} // namespace

BEGIN_MESSAGE_MAP(CUIWLQueryCtrl, CUIChildWndEx)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CUIWLQueryCtrl::CUIWLQueryCtrl(UINT templateId, CWnd* dialog, NDcm::CTag tag, const CString& caption)
    : CUIChildWndEx(templateId, dialog), m_templateId(templateId), m_dialog(dialog), m_tag(tag), m_caption(caption) {}

// A null dialog or a failed Create leaves extent as it was and still returns TRUE. The result
// therefore does not tell whether the window exists, which is why the editors test GetSafeHwnd
// before they exchange data.
BOOL CUIWLQueryCtrl::Place(CSize* extent) {
    if (!Create(m_templateId, m_dialog) || !m_dialog) return TRUE;
    CRect place;
    GetWindowRect(&place);
    m_dialog->ScreenToClient(&place);
    // The caption stands at two thirds of the editor; a long one widens the editor.
    CRect text(place.left, place.top, place.left, place.top);
    {
        // Measured in the dialog's font, since the extent of the caption depends on the font
        // selected. DT_CALCRECT draws nothing and just sizes the rectangle; the old font goes back
        // before the inner scope releases the DC.
        CClientDC dc(m_dialog);
        CFont* old = dc.SelectObject(m_dialog->GetFont());
        dc.DrawText(m_caption, &text, DT_CALCRECT | DT_SINGLELINE);
        if (old) dc.SelectObject(old);
    }
    // With an editor 300 wide at left 0, the caption starts at 200 + 10 = 210. A caption of 120
    // ends at 330 and the union widens the editor to 330; one of 80 ends at 290 and changes
    // nothing.
    text.OffsetRect(place.Width() * 2 / 3 + kCaptionGap, 0);
    place.UnionRect(place, text);
    // The height so far is the offset of this editor, so it must be read before the height is
    // added below. After two editors of 30 the third moves down by 60.
    if (extent) place.OffsetRect(0, extent->cy);
    MoveWindow(&place);
    if (extent) {
        // Editors stack vertically: the width is the widest one's, the height is the sum.
        extent->cx = std::max(static_cast<int>(extent->cx), place.Width());
        extent->cy += place.Height();
    }
    return TRUE;
}

// m_value is set first because UpdateControls derives what is shown from it. A null value counts
// as an empty one.
void CUIWLQueryCtrl::SetValueText(const NDcm::CValue* value) {
    m_value = value ? value->GetString() : CString();
    UpdateControls();
}

// UpdateData runs the derived DoDataExchange, which refreshes m_value from the controls. Without a
// window, the value last set is used.
NDcm::CElement* CUIWLQueryCtrl::MakeElement() {
    // A rejected entry has been reported; the element carries the value as it was.
    if (GetSafeHwnd()) UpdateData(TRUE);
    auto* element = new NDcm::CElement(m_tag, NDcm::GetVR(m_tag, true, nullptr));
    element->SetValue(m_value);
    return element;
}

// Call it once the controls are bound to their windows: a label or input without one is passed
// over and gets neither text nor anchor.
void CUIWLQueryCtrl::SetupLabel(CWnd* label, CWnd* const* inputs, int inputCount) {
    if (label && label->GetSafeHwnd()) {
        label->SetWindowText(m_caption + L":");
        AnchorControl(label, kLabelAnchor);
    }
    for (int i = 0; i < inputCount; ++i) AnchorControl(inputs[i], kInputAnchor);
}

// The editor window passes the focus on to its first input. Without a usable input it keeps the
// focus, and OnInputFocused is not called.
void CUIWLQueryCtrl::OnSetFocus(CWnd* oldWnd) {
    (void)oldWnd;
    CWnd* input = GetFirstInput();
    if (!input || !input->GetSafeHwnd()) return;
    input->SetFocus();
    OnInputFocused();
}

CUIWLQueryCtrl* CreateQueryCtrl(CWnd* dialog, CSize* extent, NDcm::CTag tag, const CString& caption) {
    CUIWLQueryCtrl* editor = nullptr;
    // The dictionary VR decides first; tags of other VRs go on to the sex test, then to the
    // translation tables.
    switch (NDcm::GetVR(tag, true, nullptr)) {
    case NDcm::EVR_DA: editor = new CUIWLQueryCtrlDate(dialog, tag, caption); break;
    case NDcm::EVR_TM: editor = new CUIWLQueryCtrlTime(dialog, tag, caption); break;
    case NDcm::EVR_PN: editor = new CUIWLQueryCtrlPN(dialog, tag, caption); break;
    default: break;
    }
    // Tested before the tables are asked, so Patient's Sex gets its radio buttons even if they
    // hold texts for it.
    if (!editor && tag == kPatientSex) editor = new CUIWLQueryCtrlSex(dialog, tag, caption);
    if (!editor) {
        RG<CString> values;
        RG<CString> texts;
        if (NVevavAzo::GetDicomStrings(&values, tag)) {
            for (int i = 0; i < values.GetSize(); ++i) {
                const CString& value = values[i];
                if (std::any_of(std::begin(kNoChoiceValues), std::end(kNoChoiceValues),
                                [&](const wchar_t* none) { return value == none; }))
                    continue;
                const CString text = NVevavAzo::GetDisplayString(tag, value);
                // A code without a display text is not offered. If no text remains, the plain text
                // editor is used instead of an empty list.
                if (!text.IsEmpty()) texts.Add(text);
            }
        }
        if (texts.GetSize() == 0)
            editor = new CUIWLQueryCtrlStr(dialog, tag, caption);
        else
            editor = new CUIWLQueryCtrlCS(dialog, tag, caption, texts);
    }
    // Placed after construction, not in the constructor, so that creating the window reaches the
    // derived class's overrides.
    editor->Place(extent);
    return editor;
}

// ---- sex --------------------------------------------------------------------

namespace {
constexpr int kSexLabelId = 1102;
// In the order of m_index: 0 no choice, 1 "M", 2 "F". DDX_Radio counts from the first button of
// the group, so this order must match the dialog template.
constexpr int kSexRadioIds[3] = {1077, 1078, 1079};
} // namespace

CUIWLQueryCtrlSex::CUIWLQueryCtrlSex(CWnd* dialog, NDcm::CTag tag, const CString& caption)
    : CUIWLQueryCtrl(kTemplateId, dialog, tag, caption) {}

// Resets the choice alone; m_value follows when the controls are next read.
void CUIWLQueryCtrlSex::Clear() {
    m_index = 0;
    if (GetSafeHwnd()) UpdateData(FALSE);
}

// Case is ignored, so "m" selects index 1 and reads back as "M". Other text selects index 0, which
// reads back as an empty value.
void CUIWLQueryCtrlSex::UpdateControls() {
    if (m_value.CompareNoCase(L"M") == 0)
        m_index = 1;
    else if (m_value.CompareNoCase(L"F") == 0)
        m_index = 2;
    else
        m_index = 0;
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CUIWLQueryCtrlSex::SetValue(const NDcm::CValue* value) { SetValueText(value); }

NDcm::CElement* CUIWLQueryCtrlSex::GetElement() { return MakeElement(); }

void CUIWLQueryCtrlSex::DoDataExchange(CDataExchange* dx) {
    CUIWLQueryCtrl::DoDataExchange(dx);
    DDX_Control(dx, kSexLabelId, m_label);
    for (int i = 0; i < 3; ++i) DDX_Control(dx, kSexRadioIds[i], m_buttons[i]);
    DDX_Radio(dx, kSexRadioIds[0], m_index);
    // An empty value is a query key that matches every patient. After a failed exchange m_value
    // stays as it was.
    if (dx->m_bSaveAndValidate && !dx->m_bFailed) m_value = m_index == 1 ? L"M" : m_index == 2 ? L"F" : L"";
}

BOOL CUIWLQueryCtrlSex::OnInitDialog() {
    const BOOL result = CUIWLQueryCtrl::OnInitDialog();
    CWnd* inputs[3] = {&m_buttons[0], &m_buttons[1], &m_buttons[2]};
    SetupLabel(&m_label, inputs, 3);
    return result;
}

// ---- text and code list -----------------------------------------------------

namespace {
constexpr int kStrLabelId = 1100;
// The text and code-list templates both use this id for their input, so one DDX_Text call serves
// the edit and the combo box.
constexpr int kStrInputId = 1099;
} // namespace

CUIWLQueryCtrlStr::CUIWLQueryCtrlStr(CWnd* dialog, NDcm::CTag tag, const CString& caption, UINT templateId)
    : CUIWLQueryCtrl(templateId, dialog, tag, caption) {}

void CUIWLQueryCtrlStr::Clear() {
    m_shown.Empty();
    if (GetSafeHwnd()) UpdateData(FALSE);
}

// m_value holds the DICOM form and m_shown the display text; DoDataExchange converts back on
// saving. An empty value is not looked up.
void CUIWLQueryCtrlStr::UpdateControls() {
    m_shown = m_value.IsEmpty() ? CString() : NVevavAzo::GetDisplayString(m_tag, m_value);
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CUIWLQueryCtrlStr::SetValue(const NDcm::CValue* value) { SetValueText(value); }

NDcm::CElement* CUIWLQueryCtrlStr::GetElement() { return MakeElement(); }

// A separate step so that the code-list editor can bind its combo box to the same id instead of
// m_edit.
void CUIWLQueryCtrlStr::BindInput(CDataExchange* dx) { DDX_Control(dx, kStrInputId, m_edit); }

void CUIWLQueryCtrlStr::DoDataExchange(CDataExchange* dx) {
    CUIWLQueryCtrl::DoDataExchange(dx);
    DDX_Control(dx, kStrLabelId, m_label);
    BindInput(dx);
    DDX_Text(dx, kStrInputId, m_shown);
    if (dx->m_bSaveAndValidate && !dx->m_bFailed) m_value = NVevavAzo::GetDicomString(m_tag, m_shown);
}

BOOL CUIWLQueryCtrlStr::OnInitDialog() {
    const BOOL result = CUIWLQueryCtrl::OnInitDialog();
    CWnd* inputs[1] = {m_input};
    SetupLabel(&m_label, inputs, 1);
    return result;
}

CUIWLQueryCtrlCS::CUIWLQueryCtrlCS(CWnd* dialog, NDcm::CTag tag, const CString& caption, const RG<CString>& texts)
    : CUIWLQueryCtrlStr(dialog, tag, caption, kTemplateId), m_texts(texts) {
    // Focus and anchoring go through m_input, so they now reach the combo box rather than the
    // unbound edit.
    m_input = &m_combo;
}

void CUIWLQueryCtrlCS::BindInput(CDataExchange* dx) { DDX_Control(dx, kStrInputId, m_combo); }

BOOL CUIWLQueryCtrlCS::OnInitDialog() {
    // The controls are read once before the list fills, as the box starts empty.
    const BOOL result = CUIWLQueryCtrlStr::OnInitDialog();
    UpdateData(TRUE);
    for (int i = 0; i < m_texts.GetSize(); ++i)
        if (!NVevavAzo::GetDicomString(m_tag, m_texts[i]).IsEmpty()) m_combo.AddString(m_texts[i], 0);
    return result;
}

// ---- person name ------------------------------------------------------------

namespace {
constexpr int kPnLabelId = 1109;
constexpr int kPnEditId = 1110;
} // namespace

CUIWLQueryCtrlPN::CUIWLQueryCtrlPN(CWnd* dialog, NDcm::CTag tag, const CString& caption)
    : CUIWLQueryCtrl(kTemplateId, dialog, tag, caption) {}

// Here the edit is bound to m_value itself, so clearing must empty the value and not a separate
// display text.
void CUIWLQueryCtrlPN::Clear() {
    m_value.Empty();
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CUIWLQueryCtrlPN::UpdateControls() {
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CUIWLQueryCtrlPN::SetValue(const NDcm::CValue* value) { SetValueText(value); }

NDcm::CElement* CUIWLQueryCtrlPN::GetElement() { return MakeElement(); }

void CUIWLQueryCtrlPN::DoDataExchange(CDataExchange* dx) {
    CUIWLQueryCtrl::DoDataExchange(dx);
    DDX_Control(dx, kPnLabelId, m_label);
    DDX_Control(dx, kPnEditId, m_edit);
    // The name is stored as typed, with no conversion either way and no wildcard added here.
    DDX_Text(dx, kPnEditId, m_value);
}

BOOL CUIWLQueryCtrlPN::OnInitDialog() {
    const BOOL result = CUIWLQueryCtrl::OnInitDialog();
    CWnd* inputs[1] = {&m_edit};
    SetupLabel(&m_label, inputs, 1);
    return result;
}

// Selects the whole name when the editor gets the focus, so that typing replaces it.
void CUIWLQueryCtrlPN::OnInputFocused() { m_edit.SetSel(0, 65535); }
