// Loading the worklist tree's children from the RIS layer when an item
// expands, the expansion operations, and the tree order of series and images.
#include "basecraft/locks.h"
#include "orderlink/listctrl/lockorder.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "orderlink/risresult.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"
#include "tagstream/set.h"
#include "widgetry/waitcursor.h"

#include <algorithm>
#include <optional>

namespace {

// What a loader answers when it has no list, no view or cannot lock the list.
constexpr RISRESULT kCannotLoad = RisCode(0x8004000Au);

constexpr NDcm::CTag kSeriesUid(0x0020, 0x000E);
constexpr NDcm::CTag kSopInstanceUid(0x0008, 0x0018);

// How many loaders of this thread hold a list's mutex, and whether one of
// them met a RIS layer that wants the list queried again: the controller's
// lock may not be taken under a list's mutex, so the outermost expansion
// asks for the new query once its loader is done.
thread_local int t_loading = 0;
thread_local bool t_requery = false;

// The list's mutex, after the tree's lock, for as long as a loader runs.
class CListLock {
public:
    explicit CListLock(IRisList& list) {
        NRLockOrder::CheckTake(ERLockRank::List);
        m_lock.emplace(&list.GetMutex(), false);
        m_locked = m_lock->Lock(COstrelTick(3000), true);
        if (!m_locked) return;
        NRLockOrder::Taken(ERLockRank::List);
        ++t_loading;
    }
    ~CListLock() {
        if (!m_locked) return;
        --t_loading;
        m_lock.reset();
        NRLockOrder::Released(ERLockRank::List);
    }
    CListLock(const CListLock&) = delete;
    CListLock& operator=(const CListLock&) = delete;
    explicit operator bool() const { return m_locked; }

private:
    std::optional<CGVestralSingleLock> m_lock;
    bool m_locked = false;
};

// The view's query fields of a level.
RG<unsigned long> TagsOf(IUIWLView& view, ERisItem kind) {
    RG<unsigned long> tags;
    view.GetTagItemType(&tags, kind);
    return tags;
}

IRisAccess* Access() { return NRRisFacade::Access(); }

// The controller queries the list again (at once, or when the outermost loader is done).
void Requery(IRisListCtrl& ctrl, const ref_ptr<IRisList>& list) {
    if (t_loading > 0) {
        t_requery = true;
        return;
    }
    t_requery = false;
    if (!list) return;
    NDcm::CSet query;
    query.Copy(list->GetQueryDefinition());
    ctrl.DoQuery(query, true);
}

} // namespace

// ---- platform notifications ----

BOOL CUIWLTreeCtrl::NotifyItemExpanding(HTREEITEM item, UINT action) {
    WLTREE_LOCK(TRUE);
    if (action != TVE_EXPAND) return FALSE;
    IRisListCtrl* ctrl = OwnerListCtrl();
    if (!ctrl || !ctrl->IsValid()) {
        ClearAll();
        if (const ref_ptr<IRisList> list = OwnerList()) {
            CListLock listLock(*list);
            if (listLock) {
                NDcm::CSet query;
                query.Copy(list->GetQueryDefinition());
                list->DoQuery(query, nullptr);
            }
        }
        SaveSelectionState(nullptr, 0);
        return TRUE;
    }
    const ref_ptr<IRisBase> ris = GetItemRef(item);
    if (!ris) {
        SetItemChildren(item, 0);
        if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        SaveSelectionState(nullptr, 0);
        return TRUE;
    }
    if (GetChildItem(item)) return FALSE;

    CUIWaitCursor wait;
    long result = 0;
    switch (ris->GetItemType()) {
    case RIS_ITEM_WORKLISTITEM: result = QueryWorklistItemChildren(item, ris); break;
    case RIS_ITEM_PATIENT: result = QueryPatientChildren(item, ris); break;
    case RIS_ITEM_STUDY: result = QueryStudyChildren(item, ris); break;
    case RIS_ITEM_SERIES: result = QuerySeriesChildren(item, ris); break;
    case RIS_ITEM_RESULT: result = QueryResultChildren(item, ris); break;
    default: return FALSE;
    }
    if (result == RIS_E_NOT_CONNECTED) ClearAll();
    // The list must be queried again (here, or in a child's expansion during
    // the load that restored it expanded): nothing shown so far is valid,
    // and the item itself is gone, so its expansion is refused.
    if (GetCount() == 0) {
        if (result == RIS_E_NOT_CONNECTED || t_requery) Requery(*ctrl, OwnerList());
        return TRUE;
    }
    if (result < 0) {
        SetItemChildren(item, 0);
        RestoreSelectionState(true);
        if (GetCount() == 0) return TRUE;
    }
    return FALSE;
}

void CUIWLTreeCtrl::NotifyItemExpanded(HTREEITEM item, UINT action) {
    WLTREE_LOCK();
    UpdateItemIcon(item);
    CUITreeCtrlEx::NotifyItemExpanded(item, action);
    InvalidateItem(item);
    SaveSelectionState(item, action);
    if (action == TVE_COLLAPSE) RestoreSelectionState(true);
}

// ---- operations of the control ----
// An expansion (or the shared state re-applied after a collapse) may empty
// the tree when the list must be queried again; no handle outlives that.

bool CUIWLTreeCtrl::Open() {
    WLTREE_LOCK(false);
    std::vector<HTREEITEM> selected;
    for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) selected.push_back(item);
    for (const HTREEITEM item : selected) {
        ExpandItem(item);
        if (GetCount() == 0) break;
    }
    return true;
}

bool CUIWLTreeCtrl::OpenAll() {
    WLTREE_LOCK(false);
    HTREEITEM root = GetRootItem();
    if (root && IsHidden(root)) root = GetNextVisibleSibling(root);
    for (; root; root = GetNextVisibleSibling(root)) {
        ExpandItem(root);
        if (GetCount() == 0) break;
    }
    return true;
}

bool CUIWLTreeCtrl::Close() {
    WLTREE_LOCK(false);
    std::vector<HTREEITEM> selected;
    for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) selected.push_back(item);
    for (const HTREEITEM item : selected) {
        if (IsExpanded(item)) Expand(item, TVE_COLLAPSE);
        if (GetCount() == 0) break;
    }
    return true;
}

bool CUIWLTreeCtrl::CloseAll() {
    WLTREE_LOCK(false);
    HTREEITEM root = GetRootItem();
    if (root && IsHidden(root)) root = GetNextVisibleSibling(root);
    for (; root; root = GetNextVisibleSibling(root)) {
        if (IsExpanded(root)) Expand(root, TVE_COLLAPSE);
        if (GetCount() == 0) break;
    }
    if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return true;
}

bool CUIWLTreeCtrl::OpenItem(IRisBase* ris, bool open) {
    WLTREE_LOCK(false);
    const HTREEITEM item = ris ? FindItemByIdentifier(GetItemIdentifier(ris), TVI_ROOT) : nullptr;
    if (!item) return false;
    if (open)
        ExpandItem(item);
    else if (IsExpanded(item))
        Expand(item, TVE_COLLAPSE);
    return true;
}

void CUIWLTreeCtrl::GetOrderedSeries(RG<CGUID>* uids, const CGUID& studyKey) {
    const HTREEITEM study = FindStudyItem(studyKey);
    if (!study || !uids) return;
    if (!GetChildItem(study))
        if (const ref_ptr<IRisBase> ris = GetItemRef(study)) InsertStudyChildren(ris.get(), study);
    for (HTREEITEM child = GetChildItem(study); child; child = GetNextSiblingItem(child))
        if (const ref_ptr<IRisBase> ris = GetItemRef(child))
            if (ris->GetDcmSet().FindTag(kSeriesUid) != ris->GetDcmSet().end()) uids->Add(ris->GetDcmSet().GetUID(kSeriesUid));
}

void CUIWLTreeCtrl::GetOrderedImages(RG<CGUID>* uids, const CGUID& studyKey, const CGUID& seriesUid) {
    const HTREEITEM study = FindStudyItem(studyKey);
    const HTREEITEM series = study ? FindChildByUID(study, seriesUid) : nullptr;
    if (!series || !uids) return;
    if (!GetChildItem(series))
        if (const ref_ptr<IRisBase> ris = GetItemRef(series)) InsertSeriesImages(ris.get(), series);
    for (HTREEITEM child = GetChildItem(series); child; child = GetNextSiblingItem(child))
        if (const ref_ptr<IRisBase> ris = GetItemRef(child)) uids->Add(ris->GetDcmSet().GetUID(kSopInstanceUid));
}

// ---- loaders ----

long CUIWLTreeCtrl::QueryWorklistItemChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris) {
    const ref_ptr<IRisList> list = OwnerList();
    if (!list) return kCannotLoad;
    CListLock listLock(*list);
    if (!listLock) return kCannotLoad;
    const ref_ptr<IUIWLView> view = GetView();
    auto* entry = dynamic_cast<IRisWorkListItem*>(ris.get());
    if (!view || !entry || !Access()) return kCannotLoad;
    if (entry->PatientGetSize() == -1) {
        const RISRESULT result = Access()->QueryPatient(ris, TagsOf(*view, RIS_ITEM_PATIENT));
        if (RIS_FAILED(result)) return result;
    }
    if (entry->StudyGetSize() == -1) {
        const RISRESULT result = Access()->QueryStudy(ris, TagsOf(*view, RIS_ITEM_STUDY));
        if (RIS_FAILED(result)) return result;
    }
    int inserted = 0;
    for (int i = 0, n = entry->StudyGetSize(); i < n && GetCount() > 0; ++i)
        if (InsertRisItem(item, ref_ptr<IRisBase>(entry->StudyGetAt(i).get()))) ++inserted;
    if (GetCount() == 0) return RIS_S_FOUND;
    SetItemChildren(item, inserted);
    return RIS_S_FOUND;
}

long CUIWLTreeCtrl::QueryPatientChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris) {
    const ref_ptr<IRisList> list = OwnerList();
    if (!list) return kCannotLoad;
    CListLock listLock(*list);
    if (!listLock) return kCannotLoad;
    const ref_ptr<IUIWLView> view = GetView();
    auto* patient = dynamic_cast<IRisPatient*>(ris.get());
    if (!view || !patient || !Access()) return kCannotLoad;
    if (patient->StudyGetSize() == -1) {
        const RISRESULT result = Access()->QueryStudy(ris, TagsOf(*view, RIS_ITEM_STUDY));
        if (RIS_FAILED(result)) return result;
    }
    const int count = patient->StudyGetSize();
    for (int i = 0; i < count && GetCount() > 0; ++i)
        InsertRisItem(item, ref_ptr<IRisBase>(patient->StudyGetAt(i).get()));
    if (GetCount() == 0) return RIS_S_FOUND;
    SetItemChildren(item, std::max(count, 0));
    return RIS_S_FOUND;
}

long CUIWLTreeCtrl::QueryStudyChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris) {
    const ref_ptr<IRisList> list = OwnerList();
    if (!list) return kCannotLoad;
    CListLock listLock(*list);
    if (!listLock) return kCannotLoad;
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<IRisStudy> study(dynamic_cast<IRisStudy*>(ris.get()));
    if (!view || !study || !Access()) return kCannotLoad;
    std::optional<RISRESULT> seriesResult, resultResult;
    if (study->SeriesGetSize() == -1) seriesResult = Access()->QuerySeries(study, TagsOf(*view, RIS_ITEM_SERIES));
    if (study->ResultGetSize() == -1) resultResult = Access()->QueryResult(study, TagsOf(*view, RIS_ITEM_RESULT));
    // One level that could be loaded is shown; only when both fail is the expansion a failure.
    if (seriesResult && resultResult && RIS_FAILED(*seriesResult) && RIS_FAILED(*resultResult)) {
        // Where either asks for the list to be queried again, that decides.
        if (*resultResult == RIS_E_NOT_CONNECTED) return *resultResult;
        return *seriesResult;
    }
    InsertStudyChildren(study.get(), item);
    if (GetCount() == 0) return RIS_S_FOUND;
    SetItemChildren(item, std::max(study->SeriesGetSize(), 0) + std::max(study->ResultGetSize(), 0));
    return RIS_S_FOUND;
}

long CUIWLTreeCtrl::QuerySeriesChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris) {
    const ref_ptr<IRisList> list = OwnerList();
    if (!list) return kCannotLoad;
    CListLock listLock(*list);
    if (!listLock) return kCannotLoad;
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<IRisSeries> series(dynamic_cast<IRisSeries*>(ris.get()));
    if (!view || !series || !Access()) return kCannotLoad;
    // A series whose images cannot be had keeps its button: the images may come later.
    if (series->ImageGetSize() == -1 && RIS_FAILED(Access()->QueryImage(series, TagsOf(*view, RIS_ITEM_IMAGE))))
        return 0;
    InsertSeriesImages(series.get(), item);
    return RIS_S_FOUND;
}

long CUIWLTreeCtrl::QueryResultChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris) {
    const ref_ptr<IRisList> list = OwnerList();
    if (!list) return kCannotLoad;
    CListLock listLock(*list);
    if (!listLock) return kCannotLoad;
    const ref_ptr<IUIWLView> view = GetView();
    const ref_ptr<IRisResult> result(dynamic_cast<IRisResult*>(ris.get()));
    if (!view || !result || !Access()) return kCannotLoad;
    if (result->InterpretationGetSize() == -1 &&
        RIS_FAILED(Access()->QueryInterpretation(result, TagsOf(*view, RIS_ITEM_INTERPRETATION))))
        return 0;
    const int count = result->InterpretationGetSize();
    for (int i = 0; i < count && GetCount() > 0; ++i)
        InsertRisItem(item, ref_ptr<IRisBase>(result->InterpretationGetAt(i).get()));
    if (GetCount() == 0) return RIS_S_FOUND;
    SetItemChildren(item, std::max(count, 0));
    return RIS_S_FOUND;
}

// ---- inserting what the RIS items hold ----

void CUIWLTreeCtrl::InsertStudyChildren(IRisBase* ris, HTREEITEM item) {
    auto* study = dynamic_cast<IRisStudy*>(ris);
    if (!study) return;
    const int series = study->SeriesGetSize(), results = study->ResultGetSize();
    // A child expanded from the shared state may empty the whole tree (the
    // list must be queried again); then the item is gone and nothing more goes in.
    for (int i = 0; i < series && GetCount() > 0; ++i)
        InsertRisItem(item, ref_ptr<IRisBase>(study->SeriesGetAt(i).get()));
    for (int i = 0; i < results && GetCount() > 0; ++i)
        InsertRisItem(item, ref_ptr<IRisBase>(study->ResultGetAt(i).get()));
    if (GetCount() == 0) return;
    // A study that holds neither level yet keeps its button, so that it can still be expanded and queried.
    if (series >= 0 || results >= 0) SetItemChildren(item, std::max(series, 0) + std::max(results, 0));
}

void CUIWLTreeCtrl::InsertSeriesImages(IRisBase* ris, HTREEITEM item) {
    auto* series = dynamic_cast<IRisSeries*>(ris);
    if (!series || series->ImageGetSize() <= 0) return;
    std::vector<TVITEMW> records;
    for (int i = 0, n = series->ImageGetSize(); i < n; ++i)
        records.push_back(MakeItemRecord(ref_ptr<IRisBase>(series->ImageGetAt(i).get())));
    SortItemRecords(records);
    if (!InsertItemBatch(item, records))
        for (TVITEMW& record : records) ReleaseItemRecord(record);
}
