/*
 * Carries the caller's answers-to-be into a dialog and back out again. The setters only fill
 * members, OnInitDialog brings these to the controls, and ReadBack fetches them again when Yes or
 * No is pressed. SetChangeFlags has to run before SetPresentationStatesChanged and SetNewKeyNotes,
 * because it overwrites the ticks those two may add. On Yes, the change mask is rewritten from the
 * boxes and the chosen status. The advanced area starts open as in the template and is folded by
 * shrinking the window; its state is kept in the registry.
 */
#include "viewing/ui/dlgsavedata.h"

#include "basecraft/gkey.h"
#include "basecraft/rgq.h"
#include "common/desktop/lvwndpresstatelabel.h"
#include "pixelvane/psgroup.h"
#include "viewing/core/keynotelabels.h"
#include "viewing/core/viewchanges.h"
#include "viewing/core/viewmoduleinfo.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

namespace {

constexpr const wchar_t* kSdKey = L"SaveData";
constexpr const wchar_t* kSdDialogKey = L"Dialog";
constexpr const wchar_t* kSdAdvanced = L"Advanced";

CString SdText(UINT id) { return CUIMsgStr(id, 0).ToString(); }

int SdTick(bool on) { return on ? BST_CHECKED : BST_UNCHECKED; }

} // namespace

CDlgSaveData::CDlgSaveData(CWnd* parent, bool readOnly) : CUIDialogEx(kTemplate, parent), m_readOnly(readOnly) {
    // Only the object is made here, its window follows in OnInitDialog. The label getters use it
    // without a check, so it has to exist from the start.
    m_labelWnd = std::make_unique<CLVWndPresstateLabel>(this);
    const RGQ<CDCodedItem>& labels = NKeyNoteLabels::Get();
    // Gives GetKeyNoteLabel an answer even if the dialog is never shown; without any known labels
    // it stays default-constructed.
    if (labels.GetSize() > 0) m_keyNoteLabel = *labels[0];
    InitDialog(CViewModuleInfo::Instance()->GetKeyUser(), CGKey::StrKeyConcat(kSdKey, kSdDialogKey), true);
}

// Defined here because deleting the unique_ptr's object needs the full type, which the header only
// declares.
CDlgSaveData::~CDlgSaveData() = default;

// Read-only wins over both arguments and leaves one fixed text, as does an empty list of statuses.
// With a single entry equal to m_status, OnSave finds no new status in these two cases.
void CDlgSaveData::SetLabels(const CString& currentStatus, const RG<CString>& possibleStatuses) {
    m_statuses.RemoveAll();
    if (m_readOnly) {
        m_status = SdText(kReadOnlyStatus);
        m_statuses.Add(m_status);
    } else if (possibleStatuses.IsEmpty()) {
        m_status = SdText(kNoStatus);
        m_statuses.Add(m_status);
    } else {
        m_status = currentStatus;
        m_statuses.Copy(possibleStatuses);
    }
    // The value OnSave compares the final choice with.
    m_offeredStatus = m_status;
}

// The whole mask is kept, so bits that have no box come back to the caller as they were, apart
// from VC_NEW_STATUS, which OnSave decides anew.
void CDlgSaveData::SetChangeFlags(DWORD mask) {
    m_changes = mask;
    m_images = SdTick(mask & VC_NEW_OBJECTS);
    m_presentationStates = SdTick(mask & VC_PRESENTATION_STATES);
    m_reports = SdTick(mask & VC_REPORTS);
    m_keyNote = SdTick(mask & VC_KEY_NOTE);
}

// Only ever adds a tick: false leaves the box as the mask set it.
void CDlgSaveData::SetPresentationStatesChanged(bool changed) {
    m_presentationStatesChanged = changed;
    if (changed) m_presentationStates = BST_CHECKED;
}

void CDlgSaveData::SetNewKeyNotes(bool newKeyNotes) {
    m_newKeyNotes = newKeyNotes;
    if (newKeyNotes) m_keyNote = BST_CHECKED;
}

// Judged by the ticks, so one pending kind of change is enough to show the dialog for read-only
// studies too.
bool CDlgSaveData::CanSkip() const {
    return m_readOnly && !m_presentationStates && !m_reports && !m_images && !m_keyNote;
}

CString CDlgSaveData::GetPresentationLabel() const { return m_labelWnd->GetLabel(); }

CString CDlgSaveData::GetPresentationDescription() const { return m_labelWnd->GetDescription(); }

void CDlgSaveData::ReadFromRegistry() {
    CUIDialogEx::ReadFromRegistry();
    // Kept apart from m_advancedShown, which must go on describing the real window until
    // OnInitDialog folds the area. A missing value means closed.
    if (IsKeyOpen()) m_advancedStored = m_key.GetTagBool(kSdAdvanced, false);
}

void CDlgSaveData::WriteToRegistry() {
    CUIDialogEx::WriteToRegistry();
    if (IsKeyOpen()) m_key.SetTagBool(kSdAdvanced, m_advancedShown);
}

void CDlgSaveData::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kStatusCaption, m_statusCaption);
    DDX_Control(dx, kStatus, m_statusCombo);
    DDX_Control(dx, kAdvancedTop, m_advancedTop);
    DDX_Control(dx, kCaption1054, m_caption1054);
    DDX_Control(dx, kCaption1047, m_caption1047);
    DDX_Control(dx, kCaption1052, m_caption1052);
    DDX_Control(dx, kCaption1058, m_caption1058);
    DDX_Control(dx, kPresentationStates, m_presentationStatesBox);
    DDX_Control(dx, kReports, m_reportsBox);
    DDX_Control(dx, kImages, m_imagesBox);
    DDX_Control(dx, kKeyNote, m_keyNoteBox);
    DDX_Control(dx, kKeyNoteLabel, m_keyNoteLabelCombo);
    DDX_Control(dx, kKeyNoteText, m_keyNoteTextEdit);
    DDX_Control(dx, kAdvancedBottom, m_advancedBottom);
    DDX_Control(dx, IDYES, m_save);
    DDX_Control(dx, IDNO, m_doNotSave);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelp, m_help);
    DDX_Control(dx, static_cast<int>(IDC_UI_SKIP_DIALOG), m_skip);
    DDX_Control(dx, kAdvanced, m_advancedButton);
    // The label place is not exchanged once the label window stands in it.
    if (!m_labelPlace.GetSafeHwnd()) DDX_Control(dx, kLabelPlace, m_labelPlace);
    DDX_Check(dx, kPresentationStates, m_presentationStates);
    DDX_Check(dx, kReports, m_reports);
    DDX_Check(dx, kImages, m_images);
    DDX_Check(dx, kKeyNote, m_keyNote);
    DDX_Text(dx, kKeyNoteText, m_keyNoteText);
    // Statuses may differ in letter case only: taken by position, not by text.
    if (dx->m_bSaveAndValidate) {
        // Relies on the combo box keeping the order of m_statuses, so it must not sort. Without a
        // selection the index is -1 and m_status stays as SetLabels left it.
        const int index = m_statusCombo.GetCurSel();
        if (index >= 0 && index < m_statuses.GetSize()) m_status = m_statuses[index];
    }
}

BOOL CDlgSaveData::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    // Remembered now, because later exchanges overwrite m_keyNote with the state of the box.
    m_keyNoteAtStart = m_keyNote != 0;

    m_caption1054.InitSizing(0, 0, 100, 0);
    m_caption1047.InitSizing(0, 0, 100, 0);
    for (CUIControl<CButton>* button : {&m_save, &m_doNotSave, &m_cancel, &m_help, &m_advancedButton})
        button->InitSizing(100, 0, 100, 0);
    for (CUIControl<CButton>* box : {&m_presentationStatesBox, &m_reportsBox, &m_imagesBox, &m_keyNoteBox, &m_skip})
        box->InitSizing(0, 0, 0, 0);

    // A kind of change that is not pending cannot be chosen.
    m_presentationStatesBox.EnableWindow(m_presentationStates != 0);
    m_reportsBox.EnableWindow(m_reports != 0);
    m_imagesBox.EnableWindow(m_images != 0);
    m_keyNoteBox.EnableWindow(m_keyNote != 0);

    for (int i = 0; i < m_statuses.GetSize(); ++i) m_statusCombo.AddString(m_statuses[i]);
    // With fewer than two statuses there is nothing to choose, so the single entry is shown
    // disabled.
    if (m_statuses.GetSize() < 2) {
        m_statusCaption.EnableWindow(FALSE);
        m_statusCombo.EnableWindow(FALSE);
        m_statusCombo.SetCurSel(0);
    } else {
        // If the current status is not among the offered ones, nothing is selected and m_status
        // survives the exchange unchanged.
        for (int i = 0; i < m_statuses.GetSize(); ++i) {
            if (m_statuses[i] != m_status) continue;
            m_statusCombo.SetCurSel(i);
            break;
        }
    }

    m_labelWnd->Create(this);
    m_labelPlace.InitSizing(0, 0, 100, 0);
    m_labelWnd->ReplaceControl(&m_labelPlace);
    if (m_presentationStatesChanged) m_labelWnd->Init(CVPresentationStateGroup::CreateAutoLabel(), CString());

    NKeyNoteLabels::FillComboBox(&m_keyNoteLabelCombo);
    // SetCurSel sends no CBN_SELCHANGE, so the handler is called by hand. The result is 0 only if
    // the box has an entry.
    if (m_keyNoteLabelCombo.SetCurSel(0) == 0) OnSelchangeKeyNoteLabel();

    if (!m_caption.IsEmpty()) SetWindowText(m_caption);

    // An area stored as open keeps the button usable even with nothing pending, so that it can
    // still be closed.
    m_advancedButton.EnableWindow(m_presentationStates || m_reports || m_images || m_keyNote || m_advancedStored);

    // Has to precede the two rules, which read the check boxes and not the members.
    UpdateData(FALSE);
    ApplyPresentationStateRule();
    ApplyKeyNoteRule();

    m_advancedHeight = NUIWndUtils::GetCoords(&m_advancedBottom).bottom - NUIWndUtils::GetCoords(&m_advancedTop).top;
    m_advancedButton.SetWindowText(SdText(kAdvancedOpen));
    // m_advancedShown starts as true, matching the template, so only the closed state needs work.
    if (!m_advancedStored) ShowAdvanced(false);
    return TRUE;
}

// A label is wanted only for changed presentation states whose box is ticked. Save then waits for
// a valid label; in the other cases it is enabled whatever the label window holds.
void CDlgSaveData::ApplyPresentationStateRule() {
    const bool labelWanted = m_presentationStatesChanged && m_presentationStatesBox.GetCheck() == BST_CHECKED;
    m_labelWnd->EnableWindow(labelWanted);
    m_labelWnd->SetEnableWindow(labelWanted);
    m_save.EnableWindow(!labelWanted || m_labelWnd->IsValid());
}

// A key note that is pending but not new leaves label and text disabled, even while its box is
// ticked.
void CDlgSaveData::ApplyKeyNoteRule() {
    const bool enable = m_keyNoteAtStart && m_keyNoteBox.GetCheck() == BST_CHECKED && m_newKeyNotes;
    m_keyNoteLabelCombo.EnableWindow(enable);
    m_keyNoteTextEdit.EnableWindow(enable);
}

void CDlgSaveData::OnLabelChanged() {
    // The handle test lets a notice that arrives before the Save button is attached pass without
    // effect.
    if (m_save.GetSafeHwnd()) m_save.EnableWindow(m_labelWnd->IsValid());
}

void CDlgSaveData::OnClickPresentationStates() { ApplyPresentationStateRule(); }

void CDlgSaveData::OnClickKeyNote() { ApplyKeyNoteRule(); }

void CDlgSaveData::OnSelchangeKeyNoteLabel() {
    const int index = m_keyNoteLabelCombo.GetCurSel();
    if (index < 0) return;
    // The item data is read as a pointer to a CDCodedItem, so whatever fills the box must store
    // one or zero. The label is copied into the member and so outlives the box.
    if (const auto* label = reinterpret_cast<const CDCodedItem*>(m_keyNoteLabelCombo.GetItemData(index)))
        m_keyNoteLabel = *label;
}

void CDlgSaveData::OnClickAdvanced() { ShowAdvanced(!m_advancedShown); }

void CDlgSaveData::ShowAdvanced(bool show) {
    // Without this return a repeated call would add or subtract the height a second time.
    if (show == m_advancedShown) return;
    // Measured while the area is open: the controls keep their places when hidden.
    if (m_advancedShown)
        m_advancedHeight =
            NUIWndUtils::GetCoords(&m_advancedBottom).bottom - NUIWndUtils::GetCoords(&m_advancedTop).top;
    m_advancedShown = show;
    const int mode = show ? SW_SHOW : SW_HIDE;
    for (CWnd* wnd : std::initializer_list<CWnd*>{&m_advancedTop, &m_caption1054, m_labelWnd.get(), &m_advancedBottom,
                                                  &m_caption1058, &m_keyNoteLabelCombo, &m_caption1052,
                                                  &m_keyNoteTextEdit, &m_caption1047, &m_presentationStatesBox,
                                                  &m_reportsBox, &m_imagesBox, &m_keyNoteBox})
        wnd->ShowWindow(mode);
    CRect outer;
    GetWindowRect(&outer);
    // With the area's top at 200 and its bottom at 380 the height is 180: a window 500 high closes
    // to 320 and opens to 500 again.
    const int height = outer.Height() + (show ? m_advancedHeight : -m_advancedHeight);
    SetWindowPos(nullptr, 0, 0, outer.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_advancedButton.SetWindowText(SdText(show ? kAdvancedOpen : kAdvancedClosed));
}

// The label window keeps data of its own, which the dialog's exchange does not cover, so it is
// updated separately.
void CDlgSaveData::ReadBack() {
    UpdateData(TRUE);
    m_labelWnd->UpdateData(TRUE);
}

void CDlgSaveData::OnSave() {
    ReadBack();
    // Sets or clears one bit and leaves the rest: m_changes 0x50 with bit 0x10 and an unticked box
    // becomes 0x40.
    const auto follow = [this](DWORD bit, int box) { m_changes = box ? (m_changes | bit) : (m_changes & ~bit); };
    follow(VC_NEW_OBJECTS, m_images);
    follow(VC_PRESENTATION_STATES, m_presentationStates);
    follow(VC_REPORTS, m_reports);
    follow(VC_KEY_NOTE, m_keyNote);
    // Also clears a status bit the caller passed in when the status was not changed here.
    follow(VC_NEW_STATUS, m_status != m_offeredStatus);
    EndDialog(IDYES);
}

// Reads the controls as OnSave does but leaves m_changes at the caller's mask; the end code tells
// the two apart.
void CDlgSaveData::OnDoNotSave() {
    ReadBack();
    EndDialog(IDNO);
}

BEGIN_MESSAGE_MAP(CDlgSaveData, CUIDialogEx)
ON_BN_CLICKED(CDlgSaveData::kPresentationStates, OnClickPresentationStates)
ON_BN_CLICKED(CDlgSaveData::kKeyNote, OnClickKeyNote)
ON_CBN_SELCHANGE(CDlgSaveData::kKeyNoteLabel, OnSelchangeKeyNoteLabel)
ON_BN_CLICKED(CDlgSaveData::kAdvanced, OnClickAdvanced)
ON_BN_CLICKED(IDYES, OnSave)
ON_BN_CLICKED(IDNO, OnDoNotSave)
END_MESSAGE_MAP()
