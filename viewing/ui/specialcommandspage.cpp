/*
 * Lets the user create, change and delete special commands and bind keys to them. The page's list
 * items carry pointers to entries owned by the shared CLVOskeMgr, and EditCommand copies an
 * entry's values into the dialog's public fields, runs it, and writes them back on acceptance.
 * Refresh then rebuilds the commands in the customisation's command list and the keys shown for
 * the selection. Edits reach the manager at once, so OnOK has it save them and OnReset has it load
 * again.
 */
#include "viewing/ui/specialcommandspage.h"

#include "basecraft/eventlog.h"
#include "common/desktop/lvcustomizeshortcuts.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "modelcore/studystate.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/shortcuttable.h"
#include "platform/ui/assignkey.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/shortcuts.h"
#include "tagstream/tags.h"
#include "tagwidgets/displayconv.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/lvoskemgr.h"
#include "viewing/ui/oskeentry.h"
#include "widgetry/checklistboxex.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <memory>

namespace {

constexpr int kLogNoSelection = 31357, kLogNoEntry = 31358;
constexpr UINT kTextNameTaken = 30690, kCaptionEdit = 30691, kTextNoShortcut = 30692, kTextNoName = 30693;
// The command ids set aside for special commands, both ends included: 100 ids. Refresh clears this
// whole range before it adds the current ones.
constexpr UINT kFirstSpecial = 30543, kLastSpecial = 30642;

CString PageText(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

// Null when the control is missing or of another class, so callers test the result.
CListBox* ListOf(CWnd* parent, int id) { return dynamic_cast<CListBox*>(parent->GetDlgItem(id)); }
CComboBox* ComboOf(CWnd* parent, int id) { return dynamic_cast<CComboBox*>(parent->GetDlgItem(id)); }

void EnableItem(CWnd* parent, int id, bool enable) {
    if (CWnd* item = parent->GetDlgItem(id)) item->EnableWindow(enable);
}

} // namespace

// ---- the edit dialog ----

BEGIN_MESSAGE_MAP(CLVSpecialCommandsEdit, CUIDialogEx)
ON_BN_CLICKED(CLVSpecialCommandsEdit::kAssign, OnAssign)
ON_BN_CLICKED(CLVSpecialCommandsEdit::kPrevious, OnNextItem)
ON_BN_CLICKED(CLVSpecialCommandsEdit::kNext, OnNextItem)
ON_BN_CLICKED(CLVSpecialCommandsEdit::kClose, OnNextItem)
ON_BN_CLICKED(CLVSpecialCommandsEdit::kSave, OnSaveClicked)
ON_EN_CHANGE(CLVSpecialCommandsEdit::kName, OnNameChanged)
ON_CBN_SELCHANGE(CLVSpecialCommandsEdit::kNewStatus, OnNewStatusChanged)
END_MESSAGE_MAP()

CLVSpecialCommandsEdit::CLVSpecialCommandsEdit(CWnd* parent, CUICommandList* commands, CUIShortcutTable* shortcuts)
    : CUIDialogEx(kTemplate, parent), newStatus(PageText(kKeepStatus)), m_commands(commands),
      m_shortcuts(shortcuts) {}

// Fills the controls from the public fields, which the page sets beforehand. The status lists must
// be filled before ticks and selection can be looked up in them.
BOOL CLVSpecialCommandsEdit::OnInitDialog() {
    const BOOL result = CUIDialogEx::OnInitDialog();
    RG<CString> states;
    CDStudyStateProvider(-1).GetAllStates(&states);
    CListBox* statuses = ListOf(this, kStatuses);
    CComboBox* combo = ComboOf(this, kNewStatus);
    for (const CString& state : states) {
        // The controls hold display texts, and the ticks and the new status are read back from
        // them, so currentStatuses and newStatus hold display texts as well, not the raw states.
        const CString text = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, state);
        if (statuses) statuses->AddString(text);
        if (combo) combo->AddString(text);
    }
    // Inserted after the loop at a fixed place: the entry that keeps the status has to be item 0,
    // which the fallbacks below rely on.
    if (combo) combo->InsertString(0, PageText(kKeepStatus));
    // The constructor presets newStatus with the keep text, so this is for a caller that handed
    // over an empty one. It then also gets the first listed status as a current status.
    if (newStatus.IsEmpty() && combo && combo->GetCount() > 0) {
        combo->GetLBText(0, newStatus);
        CString first;
        if (statuses && statuses->GetCount() > 0) statuses->GetText(0, first);
        if (!first.IsEmpty()) currentStatuses.Add(first);
    }
    if (auto* checks = dynamic_cast<CCheckListBox*>(statuses))
        for (int i = 0; i < checks->GetCount(); ++i) {
            CString text;
            checks->GetText(i, text);
            bool ticked = false;
            // Exact comparison: a status that is no longer among the listed texts gets no tick.
            for (const CString& status : currentStatuses) ticked = ticked || status == text;
            checks->SetCheck(i, ticked ? BST_CHECKED : BST_UNCHECKED);
        }
    SetDlgItemText(kName, name);
    if (combo) {
        int at = combo->FindStringExact(-1, newStatus);
        // An unknown status falls back to item 0, and newStatus is changed along with it, so that
        // OK stores what the box shows.
        if (at < 0) {
            at = 0;
            if (combo->GetCount() > 0) combo->GetLBText(0, newStatus);
        }
        combo->SetCurSel(at);
    }
    // nextItem is 0 for previous, 1 for next and 2 for close; OnNextItem maps the buttons back the
    // same way.
    CheckDlgButton(kPrevious, nextItem == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kNext, nextItem == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kClose, nextItem == 2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kSave, save ? BST_CHECKED : BST_UNCHECKED);
    EnableNewStatus();
    return result;
}

// The new status can be chosen only while the command saves, so this follows both the first fill
// and each click on the save box.
void CLVSpecialCommandsEdit::EnableNewStatus() {
    EnableItem(this, kNewStatus, save);
    EnableItem(this, kNewStatusLabel, save);
}

void CLVSpecialCommandsEdit::OnNextItem() {
    // One handler serves all three buttons and reads their state instead of being told which was
    // clicked. When neither of the first two is checked, the answer is 2.
    nextItem = IsDlgButtonChecked(kPrevious) ? 0 : IsDlgButtonChecked(kNext) ? 1 : 2;
}

void CLVSpecialCommandsEdit::OnSaveClicked() {
    save = IsDlgButtonChecked(kSave) != 0;
    EnableNewStatus();
}

void CLVSpecialCommandsEdit::OnNameChanged() { GetDlgItemText(kName, name); }

void CLVSpecialCommandsEdit::OnNewStatusChanged() {
    CComboBox* combo = ComboOf(this, kNewStatus);
    // Without a selection GetCurSel is negative and the former status stays.
    if (combo && combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), newStatus);
}

// Picks a key without binding it: the choice waits in shortcut until EditCommand assigns it after
// this dialog was accepted.
void CLVSpecialCommandsEdit::OnAssign() {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    CUIDeskTop* desktop = system ? system->GetActiveDeskTop() : nullptr;
    auto* frame = dynamic_cast<CLVDeskTopWnd*>(desktop ? desktop->GetWindow() : nullptr);
    if (!frame || !frame->GetDesktopMenu() || !m_commands || !m_shortcuts) return;
    SECCommandList commands = m_commands->GetSECComandList();
    // The key dialog works on a copy: the sheet's table gets only the key
    // the user settled on, bound to this command once this dialog's OK takes
    // it. (A new command is not in the dialog's list yet, so the key would be
    // bound to whatever command was selected there, and kept so when this
    // dialog is cancelled.) A key pressed in the field without Assign counts.
    SECShortcutTable working = *m_shortcuts;
    SECAssignKeyDlg dialog(commands, working, this);
    // Looked up by the former name, since the manager does not know a name just typed here. A new
    // command has no former name, so nothing is preselected.
    if (const COskeEntry* edited = formerName.IsEmpty() ? nullptr : CLVOskeMgr::Instance()->FindByName(formerName))
        dialog.SetInitialCommand(edited->GetCommandId());
    if (dialog.DoModal() != IDOK) return;
    // A pick of 0 means no key, and an earlier choice made in this dialog is kept.
    if (const DWORD picked = dialog.GetPickedHotKey()) shortcut = picked;
}

// Checks the input and closes only when it passes; each return before the base call leaves the
// dialog open with the user's input.
void CLVSpecialCommandsEdit::OnOK() {
    GetDlgItemText(kName, name);
    const COskeEntry* other = CLVOskeMgr::Instance()->FindByName(name);
    // An entry may keep its own name or change only its case: former "Next" and new "NEXT" are
    // equal in upper case, so the entry found is taken to be itself. A new command has an empty
    // former name, so a match on a non-empty name counts as taken.
    const bool taken = other && CString(formerName).MakeUpper() != CString(name).MakeUpper();
    if (taken || name.IsEmpty()) {
        NUIWndUtils::MessageBoxW(taken ? kTextNameTaken : kTextNoName, kCaptionEdit, NViewRes::kMbIconWarning, this);
        if (CWnd* edit = GetDlgItem(kName)) {
            edit->SetFocus();
            // Selects the whole name, so that typing replaces it.
            edit->SendMessage(EM_SETSEL, 0, -1);
        }
        return;
    }
    if (auto* checks = dynamic_cast<CCheckListBox*>(ListOf(this, kStatuses))) {
        RG<CString> ticked;
        for (int i = 0; i < checks->GetCount(); ++i)
            if (checks->GetCheck(i) == BST_CHECKED) {
                CString text;
                checks->GetText(i, text);
                ticked.Add(text);
            }
        // Nothing ticked keeps the statuses the command had.
        if (!ticked.IsEmpty()) currentStatuses = ticked;
    }
    // Only a new command must have a key; for an existing one 0 means that its present keys are
    // left alone.
    if (newCommand && shortcut == 0) {
        NUIWndUtils::MessageBoxW(kTextNoShortcut, kCaptionEdit, NViewRes::kMbIconWarning, this);
        return;
    }
    CUIDialogEx::OnOK();
}

// ---- the page ----

BEGIN_MESSAGE_MAP(CLVSpecialCommandsPage, CPropertyPage)
ON_BN_CLICKED(CLVSpecialCommandsPage::kNew, OnNew)
ON_BN_CLICKED(CLVSpecialCommandsPage::kModify, OnModify)
ON_BN_CLICKED(CLVSpecialCommandsPage::kDelete, OnDelete)
ON_LBN_DBLCLK(CLVSpecialCommandsPage::kList, OnModify)
ON_LBN_SELCHANGE(CLVSpecialCommandsPage::kList, Refresh)
END_MESSAGE_MAP()

CLVSpecialCommandsPage::CLVSpecialCommandsPage(CLVDeskTopWnd* frame, const CGKey& userKey,
                                               CCustomizeShortcuts* customize)
    : CPropertyPage(kTemplate), m_frame(frame), m_userKey(userKey), m_customize(customize),
      m_commands(customize ? customize->GetCommandList() : nullptr),
      m_shortcuts(customize ? customize->GetShortcutTable() : nullptr) {}

BOOL CLVSpecialCommandsPage::OnInitDialog() {
    const BOOL result = CPropertyPage::OnInitDialog();
    if (CListBox* list = ListOf(this, kList)) {
        CLVOskeMgr* manager = CLVOskeMgr::Instance();
        for (int i = 0; i < manager->GetSize(); ++i) {
            const int at = list->AddString(manager->GetAt(i)->GetName());
            // AddString returns the place where the text landed, which a sorting list box may
            // choose itself, so the entry is attached there and not at i.
            if (at >= 0) list->SetItemData(at, reinterpret_cast<DWORD_PTR>(manager->GetAt(i)));
        }
    }
    // The list of keys is for display only; keys are changed through the edit dialog.
    EnableItem(this, kShortcuts, false);
    Refresh();
    return result;
}

BOOL CLVSpecialCommandsPage::OnSetActive() {
    const BOOL result = CPropertyPage::OnSetActive();
    Refresh();
    return result;
}

// Brings the shared command list and shortcut table in line with the manager, then redraws the
// buttons and the keys. It also runs on a mere change of selection, so it has to be repeatable
// without piling up commands.
void CLVSpecialCommandsPage::Refresh() {
    CUICommandList fresh;
    AddSpecialCommands(fresh);
    if (m_shortcuts) m_shortcuts->MaintenanceDynamicCommands(&fresh, kFirstSpecial, kLastSpecial);
    if (m_commands) {
        // Removing the range first keeps commands from being listed twice and drops those that
        // were deleted.
        m_commands->RemoveCmdRange(kFirstSpecial, kLastSpecial);
        m_commands->Append(fresh);
    }
    CListBox* list = ListOf(this, kList);
    const int selected = list ? list->GetCurSel() : -1;
    EnableItem(this, kModify, selected >= 0);
    EnableItem(this, kDelete, selected >= 0);
    CListBox* keys = ListOf(this, kShortcuts);
    if (!keys) return;
    // Emptied before the returns below, so that no keys of an earlier selection stay on view.
    keys->ResetContent();
    if (selected < 0 || !m_shortcuts) return;
    const auto* entry = reinterpret_cast<const COskeEntry*>(list->GetItemData(selected));
    if (!entry) return;
    for (int i = 0; i < m_shortcuts->GetSize(); ++i) {
        const ACCEL accel = m_shortcuts->GetAt(i);
        // A command can have several keys; every accelerator with its id gets a line.
        if (accel.cmd != entry->GetCommandId()) continue;
        const int at = keys->AddString(SECShortcutUtils::GetHotKeyDescription(SECShortcutUtils::AccelToHotKey(accel)));
        if (at < 0) break;
        keys->SetItemData(at, static_cast<DWORD_PTR>(i));
    }
}

// Runs the dialog for a new command or the selected one and carries the result to the manager, the
// list, the commands and the shortcuts. Until the dialog is accepted nothing outside it is
// changed.
void CLVSpecialCommandsPage::EditCommand(bool modify) {
    CLVSpecialCommandsEdit dialog(this, m_commands, m_shortcuts);
    CListBox* list = ListOf(this, kList);
    if (!list) return;
    int at = list->GetCurSel();
    COskeEntry* entry = nullptr;
    if (modify) {
        if (at < 0) {
            NGEventLog::LogIf(NGEventLog::Error, kLogNoSelection, [] {
                return NGEventLog::CMessage(L"Modify special commands: No valid command selected");
            });
            return;
        }
        entry = reinterpret_cast<COskeEntry*>(list->GetItemData(at));
        if (!entry) {
            NGEventLog::LogIf(NGEventLog::Error, kLogNoEntry,
                              [] { return NGEventLog::CMessage(L"Internal OSKE storage error"); });
            return;
        }
        // The former name tells the dialog which entry is being edited, so that its own name does
        // not count as taken.
        dialog.name = dialog.formerName = entry->GetName();
        entry->GetCurrentStatuses(&dialog.currentStatuses);
        dialog.newStatus = entry->GetNewStatus();
        dialog.nextItem = entry->GetNextItem();
        dialog.save = entry->GetSaveData();
    }
    dialog.newCommand = !modify;
    // A set editor stands in for the modal dialog and answers true for accepted.
    const bool accepted = m_editor ? m_editor(dialog) : dialog.DoModal() == IDOK;
    if (!accepted) return;
    if (!modify) {
        entry = CLVOskeMgr::Instance()->Add(dialog.nextItem, dialog.currentStatuses, dialog.newStatus, dialog.name,
                                            dialog.save);
        // Without an entry there is nothing to list or to bind.
        if (!entry) return;
        at = list->AddString(dialog.name);
    } else {
        // The entry is changed in place, so the pointer held as item data remains right.
        entry->SetCurrentStatuses(dialog.currentStatuses);
        entry->SetNewStatus(dialog.newStatus);
        entry->SetName(dialog.name);
        entry->SetNextItem(dialog.nextItem);
        entry->SetSaveData(dialog.save);
        // A list box cannot rename an item, so it is deleted and inserted again at its old place.
        // The item data goes with it and is set again below.
        list->DeleteString(static_cast<UINT>(at));
        at = list->InsertString(at, dialog.name);
    }
    if (at >= 0 && list->SetItemData(at, reinterpret_cast<DWORD_PTR>(entry)) >= 0) list->SetCurSel(at);
    // Read back from the manager by name, which gives the command id for new and changed entries
    // alike.
    if (const COskeEntry* named = CLVOskeMgr::Instance()->FindByName(dialog.name)) {
        const CString commandName = (CUIMsgStr(CLVOskeMgr::kCommandName, 1) << dialog.name).ToString();
        if (m_commands)
            m_commands->Add(CUICommand(named->GetCommandId(), commandName,
                                       L"Go to Next or Previous study, change the Study Status, and save the data",
                                       false));
        // Bound under the id that the manager gave the entry. 0 means that no key was picked.
        if (dialog.shortcut != 0 && m_shortcuts) m_shortcuts->AssignAccel(dialog.shortcut, named->GetCommandId(), commandName);
    }
    if (m_customize) m_customize->MarkChanged();
    Refresh();
}

void CLVSpecialCommandsPage::OnDelete() {
    CListBox* list = ListOf(this, kList);
    const int at = list ? list->GetCurSel() : -1;
    if (at < 0) return;
    const auto* entry = reinterpret_cast<const COskeEntry*>(list->GetItemData(at));
    // The manager goes first: when it refuses, the line stays. The entry is not touched after this
    // call.
    if (!entry || !CLVOskeMgr::Instance()->Remove(entry)) return;
    list->DeleteString(static_cast<UINT>(at));
    // The entries behind moved up an id: each item keeps its own entry.
    if (m_customize) m_customize->MarkChanged();
    // Needed after a delete because ids have shifted: the command list is filled again from the
    // manager's current entries.
    Refresh();
}

void CLVSpecialCommandsPage::OnOK() {
    // Stored before the frame is told to update its commands.
    CLVOskeMgr::Instance()->Save();
    if (m_frame) m_frame->UpdateExtraCommands();
    CPropertyPage::OnOK();
}

void CLVSpecialCommandsPage::OnReset() {
    // New, Modify and Delete have already changed the shared manager, so cancelling has to load it
    // again.
    CLVOskeMgr::Instance()->Load();
    CPropertyPage::OnReset();
}
