/*
 * Keeps one set of hanging protocols and the report-list rows that show it in step while the user
 * edits, copies, toggles, deletes and moves them. Row i shows m_all[i], and a protocol's priority
 * follows that index, so the operations change rows, pointers and priorities together. m_all only
 * points: m_new owns the added protocols, m_changed the working copies, and untouched ones stay
 * the manager's. An operation first collects the selected rows, then works through them in an
 * order that keeps the remaining indexes usable. ExchangeSet swaps whole sets without touching the
 * rows, so Refill has to follow a load.
 */
#include "layoutrules/editor/manager/hpmgrlist.h"

#include "basecraft/eventlog.h"
#include "layoutrules/editor/manager/hpmgrids.h"
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "platform/ui/commctrl.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The target's protocols go, the source's take their place, the source is left empty.
template <class List>
void MoveOver(List* from, List* to) {
    // The target is emptied before the swap, otherwise its old contents would end up in the
    // source. For an owning list this destroys its protocols; for a list of plain pointers only
    // the pointers go. The two lists must be different objects.
    to->RemoveAll();
    std::swap(*from, *to);
}

} // namespace

CUIDlgHPMgrList::CUIDlgHPMgrList(CListCtrl* listControl, CWnd* dialog, CString context, const CUIHPMgrInfo* manager,
                                 const CVHPsDICOMInfo* dicomInfo)
    : m_manager(manager), m_listControl(listControl), m_dialog(dialog), m_context(std::move(context)),
      m_monitorConfig(manager->m_config), m_dicomInfo(dicomInfo) {
    // The wizard key stays open until the destructor writes the choice back through it; the dialog
    // key serves the question that DeleteProtocols asks.
    m_wizardsKey.Open(manager->m_key, L"Wizards", true);
    m_useWizard = m_wizardsKey.GetTagBool(L"UseWizard", false);
    m_wizardIndex = static_cast<int>(m_wizardsKey.GetTagDWORD(L"WizardIndex", 0));
    m_dialogKey.Open(manager->m_key, L"Dialog", true);
}

CUIDlgHPMgrList::~CUIDlgHPMgrList() {
    m_wizardsKey.SetTagBool(L"UseWizard", m_useWizard, false);
    m_wizardsKey.SetTagDWORD(L"WizardIndex", static_cast<DWORD>(m_wizardIndex), false);
    m_wizardsKey.Close();
    m_dialogKey.Close();
}

// The four lists belong together, because the pointers in "all" and "removed" may lead to
// protocols that "added" and "changed" own. The swap passes on ownership without moving the
// protocols themselves, so those pointers stay valid. Edits still held here are lost by a load
// unless they were stored first.
void CUIDlgHPMgrList::ExchangeSet(RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed,
                                  RG<CVHangingProtocol*>* removed, RG<CVHangingProtocol*>* all, bool load) {
    if (load) {
        MoveOver(added, &m_new);
        MoveOver(changed, &m_changed);
        MoveOver(removed, &m_deleted);
        MoveOver(all, &m_all);
    } else {
        MoveOver(&m_new, added);
        MoveOver(&m_changed, changed);
        MoveOver(&m_deleted, removed);
        MoveOver(&m_all, all);
    }
}

// Hands out pointers, not ownership: they are good only until a protocol is deleted here or the
// set is exchanged.
void CUIDlgHPMgrList::GetHangingProtocols(RG<CVHangingProtocol*>* protocols) const { protocols->Copy(m_all); }

// ---------------------------------------------------------------------------
// Rows

bool CUIDlgHPMgrList::InitColumns() {
    CRect rect;
    m_listControl->GetWindowRect(&rect);
    // The name column gets what the fixed state column leaves of the control's width: with a
    // control 400 wide, 300 and 100.
    m_listControl->InsertColumn(0, CString(CUIMsgStr(19723, 0)), LVCFMT_LEFT, rect.Width() - kStateColumnWidth);
    m_listControl->InsertColumn(1, CString(CUIMsgStr(19724, 0)), LVCFMT_LEFT, kStateColumnWidth);
    int position = 0;
    // Starting from position 0 selects the first row, if the set has one.
    Refill(&position);
    m_listControl->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_listControl->SetFocus();
    return true;
}

// An empty text means enabled. IsFirstSelectedEnabled and ToggleEnabled read the state back from
// this column, so the two meanings must not be changed on one side only.
CString CUIDlgHPMgrList::StateText(bool enabled) { return enabled ? CString() : CString(CUIMsgStr(19727, 0)); }

// The list control may forget its rows' states when their texts change:
// every change of the rows keeps them explicitly.
std::vector<UINT> CUIDlgHPMgrList::RowStates() const {
    std::vector<UINT> states;
    for (int i = 0; i < m_listControl->GetItemCount(); ++i)
        states.push_back(m_listControl->GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED));
    return states;
}

// Writes only the rows whose state differs. The second bound covers a state vector shorter than
// the list; rows beyond it keep what they have.
void CUIDlgHPMgrList::RestoreRowStates(const std::vector<UINT>& states) {
    const UINT mask = LVIS_SELECTED | LVIS_FOCUSED;
    for (int i = 0; i < m_listControl->GetItemCount() && i < static_cast<int>(states.size()); ++i)
        if (m_listControl->GetItemState(i, mask) != states[static_cast<std::size_t>(i)])
            m_listControl->SetItemState(i, states[static_cast<std::size_t>(i)], mask);
}

void CUIDlgHPMgrList::InsertRow(int row, const CString& name, const CString& state) {
    std::vector<UINT> states = RowStates();
    const int at = m_listControl->InsertItem(row, name);
    m_listControl->SetItemText(at, 1, state);
    // The saved states get a gap where the new row went, so the rows below it find their own state
    // one place further down. The new row itself starts unselected.
    if (at >= 0 && at <= static_cast<int>(states.size())) states.insert(states.begin() + at, 0u);
    RestoreRowStates(states);
}

void CUIDlgHPMgrList::SetCellText(int row, int column, const CString& text) {
    const std::vector<UINT> states = RowStates();
    m_listControl->SetItemText(row, column, text);
    RestoreRowStates(states);
}

// Rebuilds the whole list from saved texts and states instead of removing a single item. The row
// must exist, since it is used unchecked to erase from the three vectors.
void CUIDlgHPMgrList::DeleteRow(int row) {
    std::vector<CString> names, texts;
    std::vector<UINT> states = RowStates();
    for (int i = 0; i < m_listControl->GetItemCount(); ++i) {
        names.push_back(m_listControl->GetItemText(i, 0));
        texts.push_back(m_listControl->GetItemText(i, 1));
    }
    const auto at = static_cast<std::size_t>(row);
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(at));
    texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(at));
    states.erase(states.begin() + static_cast<std::ptrdiff_t>(at));
    m_listControl->DeleteAllItems();
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_listControl->InsertItem(static_cast<int>(i), names[i]);
        m_listControl->SetItemText(static_cast<int>(i), 1, texts[i]);
    }
    RestoreRowStates(states);
}

void CUIDlgHPMgrList::AddRow(int row, const CVHangingProtocol& protocol) {
    InsertRow(row, protocol.GetName(false), StateText(protocol.IsEnabled()));
}

void CUIDlgHPMgrList::SelectRow(int row) {
    m_listControl->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CUIDlgHPMgrList::Refill(int* position) {
    // Read before *position is overwritten below: the old value says which row to select now, the
    // new one which row to come back to later.
    const int remembered = std::max(*position, 0);
    if (!m_all.IsEmpty()) {
        // The control still shows the previous rows here, so their selection has to be read before
        // they are deleted.
        const int selected = m_listControl->GetNextItem(-1, LVNI_SELECTED);
        if (selected >= 0) *position = selected;
    }
    m_listControl->DeleteAllItems();
    for (int i = 0; i < m_all.GetSize(); ++i) AddRow(i, *m_all[i]);
    // A remembered row beyond the end of this set leaves nothing selected.
    if (remembered < m_all.GetSize()) SelectRow(remembered);
}

bool CUIDlgHPMgrList::GetPreviewProtocol(CVHangingProtocol** protocol) const {
    int row = -1;
    if (!GetFirstSelected(&row)) return false;
    *protocol = m_all[row];
    return true;
}

bool CUIDlgHPMgrList::GetFirstSelected(int* row) const {
    if (!m_listControl || m_all.IsEmpty()) return false;
    *row = m_listControl->GetNextItem(-1, LVNI_SELECTED);
    // The row is checked against m_all as well, because after ExchangeSet the control can show
    // more rows than the set has until Refill runs.
    return *row >= 0 && *row < m_all.GetSize();
}

bool CUIDlgHPMgrList::IsFirstSelectedEnabled() const {
    int row = -1;
    return GetFirstSelected(&row) && m_listControl->GetItemText(row, 1).IsEmpty();
}

int CUIDlgHPMgrList::GetSelectedCount() const {
    int count = 0;
    if (!m_listControl) return 0;
    for (int row = m_listControl->GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_listControl->GetNextItem(row, LVNI_SELECTED))
        ++count;
    return count;
}

void CUIDlgHPMgrList::EnsureVisible(int row) {
    if (row < 0) row = m_listControl->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    m_listControl->EnsureVisible(row, FALSE);
    m_listControl->SetFocus();
}

// ---------------------------------------------------------------------------
// Selection rules

bool CUIDlgHPMgrList::GetSelection(RG<int>* rows, unsigned captionId) const { return Select(rows, captionId, false); }

bool CUIDlgHPMgrList::GetSingleSelection(int* row, unsigned captionId) const {
    RG<int> rows;
    if (!Select(&rows, captionId, true)) return false;
    *row = rows[0];
    return true;
}

// The search continues after the row last found, which yields ascending order; the operations rely
// on it when they take the last entry as the lowest selected row. The rows are filled in even when
// the result is false, for instance with two rows where a single one was wanted.
bool CUIDlgHPMgrList::Select(RG<int>* rows, unsigned captionId, bool single) const {
    rows->RemoveAll();
    for (int row = m_listControl->GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_listControl->GetNextItem(row, LVNI_SELECTED))
        rows->Add(row);
    unsigned text = 0;
    if (m_all.IsEmpty())
        text = 19737;
    else if (rows->IsEmpty())
        text = single ? 19738 : 19739;
    else if (single && rows->GetSize() > 1)
        text = 19738;
    if (text == 0) return true;
    if (captionId != kSilent)
        NUIWndUtils::MessageBoxW(text, captionId, NHPMgrIds::kMbIconExclamation, m_listControl, false);
    return false;
}

int CUIDlgHPMgrList::InsertPosition() {
    int position = 0;
    if (m_all.IsEmpty()) return position;
    const int first = m_listControl->GetNextItem(-1, LVNI_SELECTED);
    if (first < 0) return position;
    position = first;
    // Clearing a row does not disturb the search, which goes on behind that row. Afterwards the
    // caller can select what it inserts without the old selection remaining beside it.
    for (int row = first; row >= 0; row = m_listControl->GetNextItem(row, LVNI_SELECTED))
        m_listControl->SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    return position;
}

// ---------------------------------------------------------------------------
// The lists behind the rows

CVHangingProtocol* CUIDlgHPMgrList::GetModifiable(int index) {
    // HasChanged tells whether the protocol may be altered in place. If not, a clone owned by
    // m_changed takes its place in m_all, so pointers read from m_all earlier may no longer be the
    // ones in the list.
    CVHangingProtocol* protocol = m_all[index];
    if (protocol->HasChanged()) return protocol;
    std::unique_ptr<CVHangingProtocol> copy = protocol->Clone();
    CVHangingProtocol* working = copy.get();
    m_changed.Add(std::move(copy));
    m_all[index] = working;
    return working;
}

// Both ends are included and may come in either order. Each protocol in the range goes through
// GetModifiable, so inserting at 0 in a set of five makes all five count as changed.
void CUIDlgHPMgrList::ShiftPriorities(bool up, int from, int to) {
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) GetModifiable(i)->IncreasePriority(up ? 1 : -1);
}

void CUIDlgHPMgrList::InsertAt(int* position, std::unique_ptr<CVHangingProtocol> protocol) {
    // A position outside the list means the end, and the caller gets the corrected value back.
    // Inserting at 1 in a set of three moves the priorities 1 and 2 to 2 and 3, and the newcomer
    // gets 1.
    if (*position < 0 || *position > m_all.GetSize()) *position = m_all.GetSize();
    if (*position < m_all.GetSize()) ShiftPriorities(true, *position, m_all.GetSize() - 1);
    protocol->SetPriority(*position);
    // The plain pointer is taken before ownership passes to m_new.
    m_all.InsertAt(*position, protocol.get());
    m_new.Add(std::move(protocol));
}

void CUIDlgHPMgrList::DeleteAt(int index) {
    CVHangingProtocol* protocol = m_all[index];
    m_all.RemoveAt(index);
    auto& added = m_new.Items();
    const auto found =
        std::find_if(added.begin(), added.end(), [protocol](const auto& p) { return p.get() == protocol; });
    // A protocol added in this dialog is destroyed at once and leaves no trace for the manager;
    // others are noted in m_deleted, which does not own them. Callers must not use the old pointer
    // afterwards.
    if (found != added.end())
        added.erase(found);
    else
        m_deleted.Add(protocol);
    // The followers have already moved up one index, so the shift starts at index itself and
    // closes the gap in the priorities.
    if (index < m_all.GetSize()) ShiftPriorities(false, index, m_all.GetSize() - 1);
}

// ---------------------------------------------------------------------------
// Edit, copy, enable, delete, move

bool CUIDlgHPMgrList::EditProtocol(bool defaultSet, bool* changed) {
    int row = -1;
    if (!GetSingleSelection(&row, 19725)) return false;
    const CVHangingProtocol* protocol = m_all[row];
    // Kept as a copy, because the protocol may be replaced or destroyed before the names are
    // compared.
    const CString oldName = protocol->GetName(true);
    CUIDlgHPEditor editor(m_dialog, m_context, m_manager, this, &m_monitorConfig, m_dicomInfo, defaultSet,
                          protocol->GetLayoutDefinition(CString(), false), protocol->GetFunctionSCBody(), row);
    // Cancelling is no selection error: the result is true and changed stays as it was.
    if (editor.DoModal() != IDOK) return true;
    if (ApplyEdit(row, defaultSet, editor.GetLayoutDefinition(CString(), false), editor.GetSelectionCriteria(),
                  oldName)) {
        // Reads m_all again, since ApplyEdit may have put another object at this row.
        SetCellText(row, 0, m_all[row]->GetName(false));
        *changed = true;
    }
    return true;
}

bool CUIDlgHPMgrList::ApplyEdit(int index, bool defaultSet, const CString& definition, const CString& criteria,
                                const CString& oldName) {
    // The edited texts are tried on a temporary protocol first, so a refused edit leaves the list
    // untouched.
    CVHangingProtocol candidate(definition, criteria, m_monitorConfig, defaultSet, true);
    CString error;
    if (!candidate.Check(m_all, index, &error)) {
        NGEventLog::LogIf(NGEventLog::Error, 10693, NGEventLog::CMessage(L"Hanging protocol is not modified"));
        return false;
    }
    if (candidate.GetName(true) != oldName) {
        // A new name is a new protocol to the store; it keeps the place and the state of the one it replaces.
        const bool enabled = m_all[index]->IsEnabled();
        // The enabled state is read before this call, which can destroy the protocol. The
        // followers' priorities drop by one here and rise by one again in InsertAt, so they end
        // where they were.
        DeleteAt(index);
        int position = index;
        InsertAt(&position,
                 std::make_unique<CVHangingProtocol>(definition, criteria, m_monitorConfig, defaultSet, enabled));
        return true;
    }
    CVHangingProtocol* working = GetModifiable(index);
    if (!working->ModifyLayoutDefinition(definition)) return false;
    if (!defaultSet) working->ModifySelectionCriteria(criteria);
    return true;
}

bool CUIDlgHPMgrList::CopyProtocols(bool* changed) {
    RG<int> rows;
    if (!GetSelection(&rows, 19726)) return false;
    // The copies go behind the last selected row, so the row numbers collected above stay valid
    // throughout. With rows 1 and 3 selected, the copies land at 4 and 5, in the order of their
    // originals.
    int position = rows[rows.GetUpperBound()] + 1;
    for (int row : rows) {
        const CVHangingProtocol* original = m_all[row];
        std::unique_ptr<CVHangingProtocol> copy = original->Clone();
        (void)copy->IsValid();
        CString name;
        // Counts up until the name is accepted against m_all, which by then includes the copies
        // made earlier in this loop.
        for (int n = 1;; ++n) {
            name = CUIMsgStr(19743, 2) << n << original->GetName(false);
            if (CVHangingProtocol::CheckName(m_all, name, -1, nullptr)) break;
        }
        copy->ModifyName(name);
        // The reference outlives the move: only ownership goes to m_new, the object stays where it
        // is.
        const CVHangingProtocol& added = *copy;
        InsertAt(&position, std::move(copy));
        AddRow(position, added);
        ++position;
    }
    *changed = true;
    return true;
}

bool CUIDlgHPMgrList::ToggleEnabled(bool* changed) {
    RG<int> rows;
    if (!GetSelection(&rows, 19728)) return false;
    // The first selected row decides for all: if it is disabled, the whole selection becomes
    // enabled, otherwise disabled, whatever the other rows were.
    const bool enable = !m_listControl->GetItemText(rows[0], 1).IsEmpty();
    for (int row : rows) {
        SetCellText(row, 1, StateText(enable));
        GetModifiable(row)->ModifyStatus(enable);
    }
    *changed = true;
    return true;
}

bool CUIDlgHPMgrList::DeleteProtocols(bool* changed) {
    RG<int> rows;
    if (!GetSelection(&rows, 19729)) return false;
    if (NUIWndUtils::MessageBoxShift(&m_dialogKey, L"Delete", 19730, 19729,
                                     NHPMgrIds::kMbYesNo | NHPMgrIds::kMbIconQuestion, m_dialog, false) == IDNO)
        return true;
    // Going from the bottom up keeps the smaller row numbers valid while rows disappear.
    for (int i = rows.GetUpperBound(); i >= 0; --i) {
        DeleteRow(rows[i]);
        DeleteAt(rows[i]);
    }
    if (!m_all.IsEmpty()) {
        // Selects the row that followed the last deleted one. Deleting 1 and 3 of five gives 3 - 2
        // + 1 = 2, which is where the former row 4 now stands. If nothing followed, the result
        // equals the new size and the first row is taken.
        int row = rows[rows.GetUpperBound()] - rows.GetSize() + 1;
        if (row < 0 || row >= m_all.GetSize()) row = 0;
        SelectRow(row);
    }
    *changed = true;
    return true;
}

void CUIDlgHPMgrList::Swap(int a, int b) {
    // Both working copies are fetched before m_all is rewritten, so two swapped protocols count as
    // changed even if only one was selected.
    CVHangingProtocol* first = GetModifiable(a);
    CVHangingProtocol* second = GetModifiable(b);
    first->SetPriority(b);
    second->SetPriority(a);
    m_all[a] = second;
    m_all[b] = first;
    std::vector<UINT> states = RowStates();
    for (int column = 0; column < 2; ++column) {
        const CString textA = m_listControl->GetItemText(a, column);
        m_listControl->SetItemText(a, column, m_listControl->GetItemText(b, column));
        m_listControl->SetItemText(b, column, textA);
    }
    // The states travel with the texts, so the selection stays on the moved protocol and a
    // repeated move acts on the same one.
    std::swap(states[static_cast<std::size_t>(a)], states[static_cast<std::size_t>(b)]);
    RestoreRowStates(states);
}

// Moves an end row to the other end and shifts the rest by one place. For A, B, C with the first
// going to the end, the priorities 0, 1, 2 become -1, 0, 1, and then A is set to 2.
void CUIDlgHPMgrList::Wrap(bool firstToEnd) {
    const int last = m_all.GetUpperBound();
    const int source = firstToEnd ? 0 : last;
    const int target = firstToEnd ? last : 0;
    const CString name = m_listControl->GetItemText(source, 0);
    const CString state = m_listControl->GetItemText(source, 1);
    DeleteRow(source);
    InsertRow(target, name, state);
    // InsertRow brings the row back unselected, so the moved protocol has to be selected again.
    SelectRow(target);
    for (int i = 0; i <= last; ++i) GetModifiable(i)->IncreasePriority(firstToEnd ? -1 : 1);
    CVHangingProtocol* moved = GetModifiable(source);
    moved->SetPriority(target);
    // Only the pointer leaves m_all; the protocol itself lives on and is put back at the other
    // end.
    m_all.RemoveAt(source);
    if (firstToEnd)
        m_all.Add(moved);
    else
        m_all.InsertAt(0, moved);
}

bool CUIDlgHPMgrList::MoveUp(bool* changed) {
    // A single protocol has nowhere to go, so nothing is marked as changed. An empty set goes on
    // to GetSelection, which tells the user.
    if (m_all.GetSize() == 1) return true;
    RG<int> rows;
    if (!GetSelection(&rows, 19735)) return false;
    int wrapped = 0;
    for (int row : rows) {
        // After a wrap the remaining rows stand one place higher than when they were collected.
        // With rows 0 and 2 of A, B, C, D, the wrap gives B, C, D, A; row 2 is now at 1, and the
        // swap gives C, B, D, A.
        const int d = row - wrapped;
        if (d < 1) {
            Wrap(true);
            ++wrapped;
        } else {
            Swap(d, d - 1);
        }
    }
    *changed = true;
    return true;
}

bool CUIDlgHPMgrList::MoveDown(bool* changed) {
    if (m_all.GetSize() == 1) return true;
    RG<int> rows;
    if (!GetSelection(&rows, 19736)) return false;
    int wrapped = 0;
    // Works from the bottom up, so that in a block of adjacent rows the lower one makes room
    // before the one above it moves.
    for (int i = rows.GetUpperBound(); i >= 0; --i) {
        // A wrap to the front pushes the remaining rows one place down, hence the addition. With
        // rows 1 and 3 of A, B, C, D, the wrap gives D, A, B, C; row 1 is now at 2, and the swap
        // gives D, A, C, B.
        const int p = rows[i] + wrapped;
        if (p < m_all.GetSize() - 1) {
            Swap(p, p + 1);
        } else {
            Wrap(false);
            ++wrapped;
        }
    }
    *changed = true;
    return true;
}
