/*
 * Edits a note's title and description on copies: the constructor reads both from the note, the
 * controls work on the copies, and the caller fetches the result after OK, as nothing here writes
 * to the note. Combo entries carry pointers to labels as item data, through which OnOK turns the
 * selection back into a label.
 */
#include "viewing/core/keynoteprops.h"

#include "modelcore/keynote.h"
#include "platform/ui/resources.h"
#include "viewing/core/keynotelabels.h"

namespace {

CString DialogTitle(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

} // namespace

CViewKeyNotePropertiesDlg::CViewKeyNotePropertiesDlg(CWnd* parent, CDKeyNote* note)
    : CUIDialogEx(kTemplate, parent), m_note(note) {
    if (m_note) {
        m_description = m_note->GetDescription();
        m_label = m_note->GetLabel();
        m_ownLabel = m_label;
    }
}

CViewKeyNotePropertiesDlg::~CViewKeyNotePropertiesDlg() = default;

void CViewKeyNotePropertiesDlg::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kComboLabel, m_combo);
    DDX_Control(dx, kEditDescription, m_edit);
    DDX_Control(dx, kStaticLabel, m_labelText);
    DDX_Control(dx, kStaticDescription, m_descriptionText);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelp, m_help);
    DDX_Text(dx, kEditDescription, m_description);
}

BOOL CViewKeyNotePropertiesDlg::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_ok.InitSizing(0, 0, 0, 0);
    m_cancel.InitSizing(0, 0, 0, 0);
    m_help.InitSizing(100, 0, 100, 0);
    m_edit.InitSizing(0, 0, 100, 0);
    m_combo.InitSizing(0, 0, 100, 0);
    m_labelText.InitSizing(0, 0, 0, 0);
    m_descriptionText.InitSizing(0, 0, 0, 0);
    // The base call above has attached m_combo through DoDataExchange. The list must be filled
    // before the selection, because the index from Find serves as the entry's index.
    NKeyNoteLabels::FillComboBox(&m_combo);
    SetWindowText(DialogTitle(kTitleEdit));
    const int found = m_note ? NKeyNoteLabels::Find(*m_note) : -1;
    if (found >= 0) {
        m_combo.SetCurSel(found);
    } else if (m_ownLabel.m_codeValue.IsEmpty()) {
        SetWindowText(DialogTitle(kTitleName));
        m_combo.SetCurSel(0);
    } else {
        // A title the list does not offer is kept: it stands as an entry of its own.
        const int index = m_combo.AddString(m_ownLabel.m_codeMeaning, 0);
        if (index >= 0) {
            // The entry points at this member, so m_ownLabel must not change while the dialog is
            // open; m_label would not do, as OnOK overwrites it.
            m_combo.SetItemData(index, reinterpret_cast<DWORD_PTR>(&m_ownLabel));
            m_combo.SetCurSel(index);
        }
    }
    return TRUE;
}

void CViewKeyNotePropertiesDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    const int selected = m_combo.GetCurSel();
    const auto* label =
        selected >= 0 ? reinterpret_cast<const CDCodedItem*>(m_combo.GetItemData(selected)) : nullptr;
    // Without a selection m_label keeps the note's own label from the constructor.
    if (label) m_label = *label;
    CUIDialogEx::OnOK();
}
