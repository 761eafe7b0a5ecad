// The worklist tree follows its list: rebuilding the root level, applying
// single and batched changes, and showing running RIS commands.
#include "queuegrid/tree/wltreectrl.h"

#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "orderlink/listctrl/lockorder.h"
#include "orderlink/listctrl/riscmd.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "orderlink/rislutils.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/control/wlwaitdlg.h"
#include "queuegrid/dialogs/dlgresult.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/tree/wltreecompare.h"
#include "queuegrid/tree/wltreelock.h"
#include "tagstream/comparer.h"
#include "tagstream/set.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <optional>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// Compares by object identity, not by content: two separate objects with equal data do not match.
// Returns the first index, or -1 when the object is not in the list. The signed result lets
// callers test for "not found" and add it straight to an iterator for erasing.
template <class T>
std::ptrdiff_t IndexOfItem(const std::vector<ref_ptr<T>>& list, const T* item) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// Whether the two items hold equal values in every sort key of their level.
bool SameSortValues(IUIWLView* view, const IRisBase& a, const IRisBase& b) {
    // Without a view or a header for this level there are no keys to compare, so the items count
    // as equal and the callers replace the item in its row instead of moving it.
    if (!view) return true;
    const ref_ptr<CUIWLHeaderData> header = view->GetHeader(a.GetItemType());
    if (!header) return true;
    NDcm::CComparer comparer;
    for (const CWLSortInfo& key : header->GetSortKeys()) {
        const NDcm::CTag tag(static_cast<unsigned int>(key.tag));
        // The keys come from the header of a's type and are looked up in both items. A value
        // missing in both counts as equal; a value present in just one counts as different. With
        // keys name and date, equal names and a date on one side only give false.
        const NDcm::CValue* x = a.GetDcmSet().FindValue(tag);
        const NDcm::CValue* y = b.GetDcmSet().FindValue(tag);
        if (!x && !y) continue;
        if (!x || !y || !comparer.IsEqualValue(*x, *y)) return false;
    }
    return true;
}

} // namespace

// Switches drawing off and marks the tree as updating while the tree
// changes; afterwards the shared selection state is applied again.
class CUIWLTreeCtrl::CRedrawGuard {
public:
    // Remembers the earlier updating flag, so a guard opened while the tree is already updating
    // does not end that outer state when it closes.
    explicit CRedrawGuard(CUIWLTreeCtrl& tree) : m_tree(tree), m_wasUpdating(tree.m_bUpdating) {
        m_tree.m_bUpdating = true;
        if (m_tree.GetSafeHwnd()) m_tree.SendMessage(WM_SETREDRAW, FALSE, 0);
    }
    ~CRedrawGuard() { Close(); }
    CRedrawGuard(const CRedrawGuard&) = delete;
    CRedrawGuard& operator=(const CRedrawGuard&) = delete;

    // Runs once, whether called early or from the destructor. Drawing and the updating flag are
    // restored before the selection is applied, so RestoreSelectionState runs with the tree back
    // in the state it had before the guard.
    void Close() {
        if (m_closed) return;
        m_closed = true;
        if (m_tree.GetSafeHwnd()) m_tree.SendMessage(WM_SETREDRAW, TRUE, 0);
        m_tree.m_bUpdating = m_wasUpdating;
        m_tree.RestoreSelectionState(true);
    }

private:
    CUIWLTreeCtrl& m_tree;
    bool m_wasUpdating;
    bool m_closed = false;
};

// ---- rebuilding ----

void CUIWLTreeCtrl::Rebuild(bool updateFilters) {
    // Locks the list, empties the root level, collects the items that pass the filters as records,
    // sorts them and inserts them in one batch. If the list lock cannot be had in time, the tree
    // keeps its present rows; if the list control, view or list is missing, it ends up empty.
    NGUtil::TimerEvent(L"RL_QUEUEGRID_UPDATE");
    WLTREE_LOCK();
    // Read before the rows are deleted, because the end of the rebuild picks a first selection
    // only for a tree that had none. Read later, it would be true on every rebuild and replace the
    // user's selection.
    const bool wasEmpty = GetCount() == 0;
    const ref_ptr<IRisList> list = OwnerList();
    std::optional<CGVestralSingleLock> listLock;
    bool listLocked = false;
    if (GetSafeHwnd() && list) {
        // The rank is checked before waiting and recorded as taken only once the lock is held. On
        // a timeout the method returns before listLocked is set and before any row is touched.
        NRLockOrder::CheckTake(ERLockRank::List);
        listLock.emplace(&list->GetMutex(), false);
        if (!listLock->Lock(COstrelTick(3000), true)) return;
        NRLockOrder::Taken(ERLockRank::List);
        listLocked = true;
    }
    // Declared after listLock and so destroyed before it: the rank is reported as released just
    // ahead of the real unlock, on every way out. Without a lock taken, the flag stays false and
    // nothing is reported.
    struct CListRelease {
        bool& locked;
        ~CListRelease() {
            if (locked) NRLockOrder::Released(ERLockRank::List);
        }
    } release{listLocked};

    // Created after the list lock, so it closes first: drawing and selection are restored while
    // the list is still locked against changes.
    CRedrawGuard guard(*this);
    // The anchor is a handle to a row that is about to be deleted, so it must be dropped first.
    m_hAnchor = nullptr;
    DeleteAllItems();
    IRisListCtrl* ctrl = OwnerListCtrl();
    const ref_ptr<IUIWLView> view = GetView();
    if (!ctrl || !ctrl->IsValid() || !view || !list) return;

    RGR<CUIWLFilter> filters = view->GetAllFilters();
    std::vector<TVITEMW> records;
    // Refills the root sort keys from the header of the given kind. They are cleared first, so a
    // view without such a header leaves them empty instead of keeping those of the previous list
    // kind.
    const auto takeKeys = [&](ERisItem kind) {
        m_rootSortKeys.clear();
        if (const ref_ptr<CUIWLHeaderData> header = view->GetHeader(kind))
            for (const CWLSortInfo& key : header->GetSortKeys()) m_rootSortKeys.push_back(key);
    };
    // Null items and items the filters reject get no record, so callers can pass on whatever the
    // list returns.
    const auto offer = [&](const ref_ptr<IRisBase>& ris) {
        if (ris && PassesFilters(view.get(), filters, ris, updateFilters)) records.push_back(MakeItemRecord(ris));
    };
    if (IRisWorkList* work = NRLUtils::AsWorkList(list.get())) {
        takeKeys(RIS_ITEM_WORKLISTITEM);
        for (int i = 0; i < work->GetSize(); ++i) offer(ref_ptr<IRisBase>(work->GetAt(i).get()));
    } else {
        // A study or patient list: each entry's object, queried first when the
        // entry has none yet; an entry whose query fails is left out.
        const auto offerEntries = [&](auto* entries, ERisItem kind, auto object, auto query) {
            takeKeys(kind);
            RG<unsigned long> tags;
            view->GetTagItemType(&tags, kind);
            IRisAccess* access = NRRisFacade::Access();
            for (int i = 0; i < entries->GetSize(); ++i) {
                const auto entry = entries->GetAt(i);
                if (!entry) continue;
                // A negative query result means failure. Without RIS access, entries that already
                // have their object are still shown and the others are skipped.
                if (!object(*entry) && (!access || (access->*query)(ref_ptr<IRisBase>(entry.get()), tags) < 0)) continue;
                offer(ref_ptr<IRisBase>(object(*entry).get()));
            }
        };
        if (IRisStudyList* studies = NRLUtils::AsStudyList(list.get()))
            offerEntries(studies, RIS_ITEM_STUDY, [](const IRisStudyListItem& e) { return e.GetStudy(); },
                         &IRisAccess::QueryStudy);
        else if (IRisPatientList* patients = NRLUtils::AsPatientList(list.get()))
            offerEntries(patients, RIS_ITEM_PATIENT, [](const IRisPatientListItem& e) { return e.GetPatient(); },
                         &IRisAccess::QueryPatient);
    }
    SortItemRecords(records);
    InsertItemBatch(TVI_ROOT, records);
    // Notes which query the rows now shown belong to.
    m_nShownQueryNumber = ctrl->GetQueryNumber();
    RecalcScrollBars();
    if (GetSafeHwnd()) Invalidate();
    if (wasEmpty && GetCount() > 0) {
        SelectFirstVisible();
        SendOwnerEvent(CUIWLEvent::selectionChanged);
    }
    NGUtil::TimerEvent(L"RL_QUEUEGRID_UPDATE_DONE");
}

// ---- change records ----

CUIWLChanges CUIWLTreeCtrl::SplitChanges(const CRRisListEvent& event) {
    CUIWLChanges out;
    const auto& kinds = event.GetBatchKinds();
    const auto& items = event.GetBatchItems();
    const auto& previous = event.GetBatchPrevious();
    for (int i = 0; i < kinds.GetSize(); ++i) {
        const ref_ptr<IRisBase> item(items[i]);
        switch (kinds[i]) {
        case RLE_ITEM_ADDED: out.added.push_back(item); break;
        case RLE_ITEM_REMOVED: {
            const auto a = IndexOfItem(out.added, item.get());
            if (a >= 0) {
                // Added and removed within one batch: the tree has never shown the item, so both
                // entries cancel out.
                out.added.erase(out.added.begin() + a);
                break;
            }
            const auto c = IndexOfItem(out.newChanged, item.get());
            if (c >= 0) {
                // The tree still holds the object from before the change. For "A changed to B, B
                // removed", A is queued for removal and the pair is dropped, because a search for
                // B would find no row.
                out.removed.push_back(out.oldChanged[static_cast<std::size_t>(c)]);
                out.oldChanged.erase(out.oldChanged.begin() + c);
                out.newChanged.erase(out.newChanged.begin() + c);
                break;
            }
            out.removed.push_back(item);
            break;
        }
        case RLE_ITEM_CHANGED: {
            const ref_ptr<IRisBase> old(previous[i]);
            const auto a = IndexOfItem(out.added, old.get());
            if (a >= 0) {
                // The old object was itself added in this batch and has no row yet, so the
                // addition simply takes the newer object.
                out.added[static_cast<std::size_t>(a)] = item;
                break;
            }
            out.oldChanged.push_back(old);
            out.newChanged.push_back(item);
            break;
        }
        default: break;
        }
    }
    return out;
}

// ---- applying changes ----

bool CUIWLTreeCtrl::ProcessItems(const CRRisListEvent& event) {
    WLTREE_UPDATE_LOCK(11447, false);
    try {
        CUIWLChanges changes = SplitChanges(event);
        const int oldCaret = GetFocusRow();
        int caret = oldCaret;
        // Deletes a root row and keeps the caret on the same item. The row number is read first,
        // since the handle is gone afterwards. With the caret at 5, deleting row 2 moves it to 4;
        // deleting row 5 or 7 leaves it at 5.
        const auto deleteRoot = [&](HTREEITEM item) {
            const int row = GetItemIndex(item);
            DeleteItemKeepSelection(item);
            if (row >= 0 && row < caret) --caret;
        };
        if (!changes.removed.empty()) {
            for (HTREEITEM item = GetRootItem(); item && !changes.removed.empty();) {
                // Taken before the deletion, because a deleted handle can no longer lead to its
                // sibling.
                const HTREEITEM next = GetNextSiblingItem(item);
                const auto k = IndexOfItem(changes.removed, GetItemRef(item).get());
                if (k >= 0) {
                    deleteRoot(item);
                    changes.removed.erase(changes.removed.begin() + k);
                }
                item = next;
            }
            // Whatever was not a root is looked for below each remaining root. RemoveRisItem
            // returns false here when nothing is found, as the parent is a real row and not
            // TVI_ROOT; the entry then stays for the next root. k advances only when nothing was
            // erased.
            for (HTREEITEM root = GetRootItem(); root && !changes.removed.empty(); root = GetNextSiblingItem(root))
                for (std::size_t k = 0; k < changes.removed.size();) {
                    if (RemoveRisItem(changes.removed[k], root, false))
                        changes.removed.erase(changes.removed.begin() + static_cast<std::ptrdiff_t>(k));
                    else
                        ++k;
                }
        }
        bool changed = false;
        if (!changes.newChanged.empty()) {
            // The last root row known to stay in place. It is the restart point after a change,
            // since the changed row's own handle may have been deleted.
            HTREEITEM lastUnchanged = nullptr;
            for (HTREEITEM item = GetRootItem(); item && !changes.oldChanged.empty();) {
                const auto k = IndexOfItem(changes.oldChanged, GetItemRef(item).get());
                if (k < 0) {
                    lastUnchanged = item;
                    item = GetNextSiblingItem(item);
                    continue;
                }
                const std::size_t index = static_cast<std::size_t>(k);
                if (ChangeRisItem(item, changes.newChanged[index], &changed)) {
                    changes.oldChanged.erase(changes.oldChanged.begin() + k);
                    changes.newChanged.erase(changes.newChanged.begin() + k);
                    // A re-sorted item may have moved: go on after the last root left as it was.
                    item = lastUnchanged ? GetNextSiblingItem(lastUnchanged) : GetRootItem();
                } else {
                    lastUnchanged = item;
                    item = GetNextSiblingItem(item);
                }
            }
            // Changes whose old object was not found among the roots are inserted as new items.
            for (const ref_ptr<IRisBase>& left : changes.newChanged) changes.added.push_back(left);
        }
        const bool added = !changes.added.empty();
        if (added) {
            const ref_ptr<IRisList> list = OwnerList();
            const ERisItem listKind = list ? NRLUtils::GetItemType(list->GetListType()) : RIS_ITEM_STUDY;
            // In patient lists and worklists an added object may already have a root row. That row
            // is deleted before the insertion, so the object does not appear twice.
            if (listKind == RIS_ITEM_PATIENT || listKind == RIS_ITEM_WORKLISTITEM)
                for (HTREEITEM item = GetRootItem(); item;) {
                    const HTREEITEM next = GetNextSiblingItem(item);
                    if (IndexOfItem(changes.added, GetItemRef(item).get()) >= 0) deleteRoot(item);
                    item = next;
                }
            for (const ref_ptr<IRisBase>& ris : changes.added) {
                const HTREEITEM item = InsertRisItem(TVI_ROOT, ris);
                const int row = item ? GetItemIndex(item) : -1;
                // A row inserted at or above the caret pushes it down: with the caret at 4, a new
                // row 4 makes it 5. A failed insertion gives row -1 and a missing caret is
                // negative; both leave it alone.
                if (row >= 0 && row <= caret && caret >= 0) ++caret;
            }
        }
        if (changed) RestoreSelectionState(false);
        if (caret != oldCaret) {
            if (oldCaret >= 0) InvalidateRow(oldCaret);
            if (caret >= 0 && caret < GetRowCount()) {
                InvalidateRow(caret);
                SetFocusItem(caret);
            }
        }
        if (added && GetSafeHwnd()) Invalidate();
        RecalcScrollBars();
        SendSelectionChanged(true);
        return true;
    } catch (...) {
        // The changes may be half applied at this point, so the tree is cleared instead of showing
        // a mix of old and new rows.
        NGException::DumpCatchAll(L"Worklist control - Process Items", L".\\wltreectrl", __LINE__);
        ClearAll();
        return false;
    }
}

// Replaces the object of a root row. If a sort value differs, the row is deleted and inserted
// again, so the caller must not use root afterwards; otherwise it is updated in place and
// collapsed. The flag behind changed is only ever set, never cleared, so one flag can collect the
// result of many calls.
bool CUIWLTreeCtrl::ChangeRisItem(HTREEITEM root, const ref_ptr<IRisBase>& newItem, bool* changed) {
    WLTREE_LOCK(false);
    const bool expanded = IsExpanded(root) != FALSE;
    const ref_ptr<IUIWLView> view = GetView();
    const bool filtered = view && !PassesFilters(view.get(), view->GetAllFilters(), newItem, true);
    const ref_ptr<IRisBase> oldItem = GetItemRef(root);
    if (!filtered && oldItem && newItem && !SameSortValues(view.get(), *newItem, *oldItem)) {
        // Read before the deletion, so the newly inserted row can take over the selection.
        const bool selected = IsSelected(root);
        DeleteItemKeepSelection(root);
        const HTREEITEM item = InsertRisItem(TVI_ROOT, newItem);
        if (item && selected) SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
        if (changed) *changed = true;
        return true;
    }
    m_bUpdating = true;
    CollapseAndClear(root);
    m_bUpdating = false;
    if (!SetItemRef(root, newItem)) return false;
    // An item that no longer passes the filters keeps its row, hidden, with the new object in it.
    // A later change or removal can still find it by that object.
    if (filtered) HideItem(root);
    InvalidateItem(root);
    // Collapsing an expanded row discards its child rows, so ProcessItems is told to apply the
    // selection again.
    if (expanded && changed) *changed = true;
    return true;
}

bool CUIWLTreeCtrl::ChangeChildItem(const ref_ptr<IRisBase>& oldItem, const ref_ptr<IRisBase>& newItem,
                                    HTREEITEM parent) {
    WLTREE_UPDATE_LOCK(11451, false);
    if (!parent) parent = TVI_ROOT;
    const HTREEITEM item = FindChildHolding(parent, oldItem.get(), false);
    // An old object without a row under this parent is no error: the new one is inserted, and the
    // result tells whether that worked.
    if (!item) return InsertRisItem(parent, newItem) != nullptr;
    const bool expanded = IsExpanded(item) != FALSE;
    const ref_ptr<IUIWLView> view = GetView();
    const bool filtered = view && !PassesFilters(view.get(), view->GetAllFilters(), newItem, true);
    bool readded = false;
    if (!filtered && oldItem && newItem && !SameSortValues(view.get(), *newItem, *oldItem)) {
        DeleteItemKeepSelection(item);
        AddRisItem(newItem, TVI_ROOT, nullptr);
        readded = true;
    }
    m_bUpdating = true;
    if (!readded) {
        CollapseAndClear(item);
        if (!SetItemRef(item, newItem)) {
            m_bUpdating = false;
            return false;
        }
        // Sets the hidden state both ways, so a row whose new object passes the filters becomes
        // visible again.
        HideItem(item, filtered ? TRUE : FALSE);
        InvalidateItem(item);
        if (expanded) {
            ExpandItem(item);
            m_bUpdating = false;
            RestoreSelectionState(false);
        }
    }
    m_bUpdating = false;
    RecalcScrollBars();
    return true;
}

bool CUIWLTreeCtrl::AddRisItem(const ref_ptr<IRisBase>& ris, HTREEITEM parent, HTREEITEM* out) {
    WLTREE_UPDATE_LOCK(11449, false);
    if (!ris) return false;
    if (!parent) parent = TVI_ROOT;
    // In a worklist the object's existing row goes first, so that adding it again moves it instead
    // of doubling it. No notification is asked for, as the selection event and scroll bars follow
    // below.
    if (NRLUtils::AsWorkList(OwnerList().get())) RemoveRisItem(ris, parent, false);
    const HTREEITEM item = InsertRisItem(parent, ris);
    if (!item) return false;
    if (out) *out = item;
    InvalidateItem(item);
    RecalcScrollBars();
    SendSelectionChanged(true);
    if (GetSafeHwnd()) Invalidate();
    return true;
}

bool CUIWLTreeCtrl::RemoveRisItem(const ref_ptr<IRisBase>& ris, HTREEITEM parent, bool notify) {
    WLTREE_UPDATE_LOCK(11450, false);
    if (!parent) parent = TVI_ROOT;
    if (const HTREEITEM item = FindChildHolding(parent, ris.get(), true)) {
        DeleteItemKeepSelection(item);
        if (notify) {
            RecalcScrollBars();
            SendSelectionChanged(true);
        }
        return true;
    }
    // Not finding the item at root level counts as success, since it is gone either way. Under a
    // given parent row the result is false, which lets ProcessItems go on searching under the next
    // root.
    return parent == TVI_ROOT;
}

void CUIWLTreeCtrl::InvalidateItem(HTREEITEM item) {
    const int row = item ? GetItemIndex(item) : -1;
    if (row >= 0) InvalidateRow(row);
}

// ---- commands ----

namespace {

unsigned long DisplayFlags(const CGCmdState* state) {
    // Keeps the two lowest property bits: properties 6 give 2, properties 4 give 0. A null state
    // or one of another type also gives 0, which the command methods take as "show no dialog".
    const auto* ris = dynamic_cast<const CRCmdState*>(state);
    return ris ? ris->GetProperties() & 3u : 0u;
}

} // namespace

bool CUIWLTreeCtrl::IsProcessingCommand() {
    WLTREE_LOCK(false);
    return m_bProcessingCommand;
}

// Blocks tree and header while the dialog is up. Every call needs a later
// EnableTreeAndHeader(true), which CommandUpdate and CommandEnd provide. A dialog still open is
// replaced.
void CUIWLTreeCtrl::ShowWaitDlg(long id, const CGCmdState* state) {
    EnableTreeAndHeader(false);
    DestroyWaitDlg();
    m_pWaitDlg = std::make_unique<CUIWLWaitDlg>(OwnerListCtrl(), static_cast<int>(id));
    m_pWaitDlg->Create(m_pOwner, state);
}

void CUIWLTreeCtrl::DestroyWaitDlg() {
    if (!m_pWaitDlg) return;
    // The window is destroyed before the object that wraps it. Calling this without a dialog does
    // nothing.
    if (m_pWaitDlg->GetSafeHwnd()) m_pWaitDlg->DestroyWindow();
    m_pWaitDlg.reset();
}

void CUIWLTreeCtrl::EnableTreeAndHeader(bool enable) {
    if (GetSafeHwnd()) EnableWindow(enable ? TRUE : FALSE);
    if (m_pHeader && m_pHeader->GetSafeHwnd()) m_pHeader->EnableWindow(enable ? TRUE : FALSE);
}

void CUIWLTreeCtrl::RedrawAll() {
    if (GetSafeHwnd()) RedrawWindow();
    if (m_pOwner && m_pOwner->GetSafeHwnd()) m_pOwner->RedrawWindow();
    if (m_pHeader && m_pHeader->GetSafeHwnd()) m_pHeader->RedrawWindow();
}

void CUIWLTreeCtrl::CommandStart(long id, const CGCmdState* state) {
    WLTREE_LOCK();
    // Set before the flags are looked at, so a command that starts without a dialog still has its
    // updates accepted and can open one later.
    m_bProcessingCommand = true;
    if (DisplayFlags(state) == 0) return;
    ShowWaitDlg(id, state);
    RedrawAll();
}

void CUIWLTreeCtrl::CommandUpdate(long id, const CGCmdState* state) {
    WLTREE_LOCK();
    if (!m_bProcessingCommand) {
        LogIf(NGEventLog::Warning, 11445,
              [] { return CMessage(L"CommandUpdate received while not processing a command"); });
        return;
    }
    const unsigned long flags = DisplayFlags(state);
    const bool show = flags != 0;
    // A dialog is built for one set of flags. When they go from 1 to 2 it is closed here and a new
    // one opened below; when they go to 0 it is closed and the controls stay enabled.
    if (m_pWaitDlg && (m_pWaitDlg->GetFlags() != flags || !show)) {
        DestroyWaitDlg();
        EnableTreeAndHeader(true);
    }
    if (!m_pWaitDlg && show) ShowWaitDlg(id, state);
    if (m_pWaitDlg) {
        if (m_pWaitDlg->GetSafeHwnd()) m_pWaitDlg->BringWindowToTop();
        // Progress from the state is passed to the dialog only when the lowest flag bit is set.
        if ((flags & 1u) && state) m_pWaitDlg->SetFromState(state, true);
        RedrawAll();
    }
}

// Ends the command: closes the dialog, refreshes the list, reports a failure and only then enables
// the controls, so tree and header stay blocked while a modal error is open. Successful and
// cancelled commands, and a null state, report nothing.
void CUIWLTreeCtrl::CommandEnd(const CGCmdState* state) {
    WLTREE_LOCK();
    m_bProcessingCommand = false;
    DestroyWaitDlg();
    if (IRisListCtrl* ctrl = OwnerListCtrl()) {
        // Holds a reference so the control cannot be destroyed in the middle of its own update.
        const ref_ptr<IRisListCtrl> hold(ctrl);
        hold->ForceUpdate();
    }
    if (state && !state->GetSuccess() && state->GetState() != CMD_CANCELED) {
        CString error = state->GetError();
        // A failure without a text of its own gets a general message, so the box is not empty.
        if (error.IsEmpty()) error = CUIMsgStr(10217, 0);
        const auto* ris = dynamic_cast<const CRCmdState*>(state);
        const ref_ptr<CRCmdStateItems> items = ris ? ris->GetItems() : ref_ptr<CRCmdStateItems>();
        if (!items || !items->IsUIHandled()) {
            // Items that failed are listed one by one; otherwise the error alone says it all.
            if (items && items->GetSize() > 0 && !items->IsSuccessful()) {
                CUIDlgResult dialog(this, error, state->GetName(), false);
                dialog.SetItems(items.get());
                dialog.DoModal();
            } else {
                NUIWndUtils::MessageBoxI18N(error, state->GetName(), 0x30, this);
            }
            // Other controls of the controller receive the same items: they are told once.
            if (items) items->SetUIHandled();
        }
    }
    EnableTreeAndHeader(true);
    RedrawAll();
}
