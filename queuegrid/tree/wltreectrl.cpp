// The worklist tree's item model: what a tree item holds, how a RIS item
// becomes one (record, state icon, identifier), finding, inserting and
// clearing items, the view's filter check, the lock, and the tree's life.
#include "queuegrid/tree/wltreectrl.h"

#include "basecraft/eventlog.h"
#include "orderlink/listctrl/lockorder.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/rislist.h"
#include "orderlink/rislutils.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/control/wlwaitdlg.h"
#include "queuegrid/header/wlfilter.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/header/wltooltip.h"
#include "queuegrid/tree/wltreelock.h"
#include "tagstream/set.h"
#include "widgetry/bitmapfile.h"

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// A tree item's data holds a raw pointer to its RIS item together with one counted reference, and
// the code here keeps that count right. A record takes the reference, a successful insertion hands
// it to the tree, and the deletion notice gives it back; a failed insertion must release it by
// hand. Identifiers built from the data sets restore the shared expansion and selection on
// insertion and find items again later. The selection anchor is a bare handle, so deletions have
// to clear or move it. The owner supplies the list, the view and its filters, and may be absent.
constexpr NDcm::CTag kPatientId(0x0010, 0x0020);
constexpr NDcm::CTag kPatientName(0x0010, 0x0010);
constexpr NDcm::CTag kSeriesUid(0x0020, 0x000E);
constexpr NDcm::CTag kResultsId(0x4008, 0x0040);
constexpr NDcm::CTag kSopInstanceUid(0x0008, 0x0018);
constexpr NDcm::CTag kInterpretationId(0x4008, 0x0200);

// The state icon bitmap of the language resources and its image size.
constexpr UINT kStateIconsId = 10008;
constexpr int kStateIconSize = 20;
// A COLORREF keeps blue in its high byte, so this is red 0, green 128, blue 128: the teal that
// becomes transparent in the icons.
constexpr COLORREF kStateIconMask = 0x808000;

} // namespace

// ---- the lock ----

CUIWLTreeCtrl::CLock::CLock(CUIWLTreeCtrl& tree, COstrelTick timeout, int line, int updateEventId)
    : m_lock(&tree.m_mutex, false) {
    // The rank is checked before the wait, so a wrong order is noticed even if the wait would
    // block. Taken is called only once the lock is held, which keeps it paired with Released in
    // the destructor. After a timeout the object still exists with m_locked false.
    NRLockOrder::CheckTake(ERLockRank::View);
    m_locked = m_lock.Lock(timeout, true);
    if (m_locked) {
        NRLockOrder::Taken(ERLockRank::View);
        return;
    }
    // An update that gets no lock is logged as information under the caller's event id; any other
    // failure is an error that names the source line.
    if (updateEventId != 0) {
        LogIf(NGEventLog::Information, updateEventId, [] { return CMessage(L"failed to obtain lock"); });
        return;
    }
    LogIf(NGEventLog::Error, 10756,
          [line] { return CMessage(L"failed to obtain lock in %1(%2)") << CString(L".\\wltreectrl") << line; });
}

CUIWLTreeCtrl::CLock::~CLock() {
    // This body runs before m_lock is destroyed, so the order record is given up first. A lock
    // that was never obtained has nothing to report.
    if (m_locked) NRLockOrder::Released(ERLockRank::View);
}

void CUIWLTreeCtrl::SetLockWaitForTest(COstrelTick wait, COstrelTick updateWait) {
    m_timeout = wait;
    m_updateTimeout = updateWait;
}

// ---- life ----

CUIWLTreeCtrl::CUIWLTreeCtrl()
    : CSynchronizable(COstrelTick(5000)), m_pSearchTip(std::make_unique<CUIWLToolTip>()),
      m_stateImages(std::make_unique<CImageList>()) {
    CUIWLMsgActivate::AttachObserver(this);
    GetIdentityKeys();
}

CUIWLTreeCtrl::~CUIWLTreeCtrl() {
    // Nobody may reach the tree any more before it waits for whoever is
    // still inside: first the activation subject and the owner's events,
    // then the lock, without limit, so nothing is destroyed under a holder.
    CUIWLMsgActivate::DetachObserver(this);
    // The tree observes two subjects, and the cast picks the observer base that belongs to the
    // owner's events.
    if (m_pOwner && m_bAttachedToOwner) m_pOwner->DetachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
    m_bAttachedToOwner = false;
    if (GetActiveTree() == this) ForgetActiveTree();
    // As a local of the destructor body, the lock is given up before the tree's members and bases
    // are destroyed.
    CLock lock(*this, INFINITE_TICK, __LINE__);
    DestroyWaitDlg();
    m_pSearchTip.reset();
    m_pItemFont.reset();
    m_stateImages.reset();
    if (GetSafeHwnd()) DestroyWindow();
    // Items that outlive the window (a tree never shown) give their references back.
    DeleteAllItems();
}

void CUIWLTreeCtrl::Attach(CUIQueueGrid* owner, CUIWLHeaderCtrl* header) {
    WLTREE_LOCK();
    m_pOwner = owner;
    m_pHeader = header;
    // The flag keeps the tree from being registered twice with its owner and tells the destructor
    // whether there is anything to detach.
    if (owner && !m_bAttachedToOwner) {
        owner->AttachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
        m_bAttachedToOwner = true;
    }
    if (owner && owner->GetSafeHwnd()) SubclassTreeCtrlId(CUIQueueGrid::kTreeId, owner);
    ModifyTreeCtrlStyles(0, 0x300000, 0x800000, 0x100000, TRUE);
    ModifyListCtrlStyleEx(0, LVXS_FULLROWSELECT, TRUE);
    InsertColumn(0, L"", 0, -1);
    // The image list outlives a single call, so the icons are loaded only while it is empty. If
    // the bitmap cannot be loaded, the list stays without images.
    if (m_stateImages->GetImageCount() == 0) {
        m_stateImages->Create(kStateIconSize, kStateIconSize, 9, 0, 1);
        CBitmapFromFile bitmap;
        if (bitmap.LoadResource(kStateIconsId)) m_stateImages->Add(&bitmap, kStateIconMask);
    }
    SetImageList(m_stateImages.get(), TVSIL_STATE);
    if (GetSafeHwnd()) InitAccelTable(this);
    // Comes last, as filling the tree relies on the owner, the column and the state images set
    // above.
    Rebuild(true);
}

// ---- item references ----

ref_ptr<IRisBase> CUIWLTreeCtrl::GetItemRef(HTREEITEM item) {
    // TVI_ROOT is a marker and not an item, so it has no data to read.
    if (!item || item == TVI_ROOT) return {};
    return ref_ptr<IRisBase>(reinterpret_cast<IRisBase*>(GetItemData(item)));
}

// Replaces the item's RIS item. The new reference is taken before the old one is released, so
// setting the same object again cannot drop its count to zero in between. If the data cannot be
// stored, the new reference is given back and the old one stays in place.
bool CUIWLTreeCtrl::SetItemRef(HTREEITEM item, const ref_ptr<IRisBase>& ris) {
    if (!item || item == TVI_ROOT) return false;
    IRisBase* old = reinterpret_cast<IRisBase*>(GetItemData(item));
    if (ris) ris->AddRef();
    if (!SetItemData(item, reinterpret_cast<DWORD_PTR>(ris.get()))) {
        if (ris) ris->Release();
        return false;
    }
    if (old) old->Release();
    return true;
}

// Gives back the reference that MakeItemRecord or SetItemRef took for the item. The anchor and the
// pressed item are forgotten here too, since their handles would otherwise point to a deleted
// item.
void CUIWLTreeCtrl::NotifyParent_DeleteItem(HTREEITEM item, LPARAM param) {
    if (item == m_hAnchor) m_hAnchor = nullptr;
    if (item == m_hPressed) m_hPressed = nullptr;
    if (auto* ris = reinterpret_cast<IRisBase*>(param)) ris->Release();
    // The platform must not read the released reference again.
    SetItemData(item, 0);
}

ERisItem CUIWLTreeCtrl::GetRootKind() {
    const ref_ptr<IRisList> list = OwnerList();
    // The first type that fits decides. A list that none of the three helpers recognises is
    // treated as a study list.
    if (NRLUtils::AsStudyList(list.get())) return RIS_ITEM_STUDY;
    if (NRLUtils::AsWorkList(list.get())) return RIS_ITEM_WORKLISTITEM;
    if (NRLUtils::AsPatientList(list.get())) return RIS_ITEM_PATIENT;
    return RIS_ITEM_STUDY;
}

// ---- records, icons, identifiers ----

TVITEMW CUIWLTreeCtrl::MakeItemRecord(const ref_ptr<IRisBase>& ris) {
    TVITEMW record;
    const ERisItem kind = ris ? ris->GetItemType() : ERisItem(0);
    record.mask = TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
    // Images and interpretations are leaves. For the other kinds the tree is told that the
    // children are not known yet, so they can be fetched when the item is expanded.
    if (kind != RIS_ITEM_IMAGE && kind != RIS_ITEM_INTERPRETATION) {
        record.mask |= TVIF_CHILDREN;
        record.cChildren = I_CHILDRENUNKNOWN;
    }
    // The state image number sits in bits 12 to 15: a closed study has icon 3, which gives 0x3000.
    // There is room for numbers up to 15, and GetStateIcon goes up to 13.
    record.state = static_cast<UINT>(GetStateIcon(kind, false)) << 12;
    record.stateMask = TVIS_STATEIMAGEMASK;
    record.pszText = const_cast<wchar_t*>(L"");
    // This reference belongs to the record. It must end up in a tree item or be given back through
    // ReleaseItemRecord.
    if (ris) ris->AddRef();
    record.lParam = reinterpret_cast<LPARAM>(ris.get());
    return record;
}

void CUIWLTreeCtrl::ReleaseItemRecord(TVITEMW& record) {
    if (auto* ris = reinterpret_cast<IRisBase*>(record.lParam)) ris->Release();
    // Cleared so that a second call for the same record releases nothing.
    record.lParam = 0;
}

// State images count from 1, as 0 means no image. The open icon has the even number and the closed
// one follows it, such as 4 and 5 for a series; patients and unknown kinds have 1 in both states.
int CUIWLTreeCtrl::GetStateIcon(ERisItem kind, bool expanded) {
    switch (kind) {
    case RIS_ITEM_STUDY: return expanded ? 2 : 3;
    case RIS_ITEM_SERIES: return expanded ? 4 : 5;
    case RIS_ITEM_IMAGE: return expanded ? 6 : 7;
    case RIS_ITEM_RESULT: return expanded ? 8 : 9;
    case RIS_ITEM_INTERPRETATION: return expanded ? 10 : 11;
    case RIS_ITEM_WORKLISTITEM: return expanded ? 12 : 13;
    default: return 1;
    }
}

void CUIWLTreeCtrl::UpdateItemIcon(HTREEITEM item) {
    const ref_ptr<IRisBase> ris = GetItemRef(item);
    if (!ris) return;
    const int icon = GetStateIcon(ris->GetItemType(), IsExpanded(item) != FALSE);
    SetItemState(item, static_cast<UINT>(icon) << 12, TVIS_STATEIMAGEMASK);
}

// The text by which an item is recognised again after the tree was rebuilt, made from other fields
// for each kind. A patient's joins ID and name without a separator: "12" and "Doe^J" give
// "12Doe^J". A null item or an unknown kind gives an empty text.
CString CUIWLTreeCtrl::GetItemIdentifier(const IRisBase* ris) {
    if (!ris) return {};
    const NDcm::CSet& set = ris->GetDcmSet();
    switch (ris->GetItemType()) {
    case RIS_ITEM_WORKLISTITEM: return NRLUtils::GetWorklistIdentifier(set);
    case RIS_ITEM_PATIENT: return set.GetString(kPatientId) + set.GetString(kPatientName);
    case RIS_ITEM_STUDY: return NRLUtils::GetIdentifier(set);
    case RIS_ITEM_SERIES: return set.GetString(kSeriesUid);
    case RIS_ITEM_RESULT: return set.GetString(kResultsId);
    case RIS_ITEM_IMAGE: return set.GetString(kSopInstanceUid);
    case RIS_ITEM_INTERPRETATION: return set.GetString(kInterpretationId);
    default: return {};
    }
}

CString CUIWLTreeCtrl::GetItemIdentifier(HTREEITEM item) {
    WLTREE_LOCK(CString());
    return GetItemIdentifier(GetItemRef(item).get());
}

// ---- inserting and deleting ----

HTREEITEM CUIWLTreeCtrl::InsertRisItem(HTREEITEM parent, const ref_ptr<IRisBase>& ris) {
    WLTREE_LOCK(nullptr);
    if (!ris) return nullptr;
    TVINSERTSTRUCTW insert;
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = TVI_SORT;
    // From here the record holds a reference. InsertItem passes it to the tree, or the failure
    // branch below gives it back.
    insert.item = MakeItemRecord(ris);
    const HTREEITEM item = InsertItem(&insert);
    if (!item) {
        ReleaseItemRecord(insert.item);
        return nullptr;
    }
    UpdateItemIcon(item);
    // The list control's shared selection holds the identifiers of expanded items in first and of
    // selected ones in second. A new item that matches takes on that state again.
    if (IRisListCtrl* ctrl = OwnerListCtrl())
        if (const CRRisSelection* shared = ctrl->GetSelection()) {
            const CString identifier = GetItemIdentifier(ris.get());
            for (const CString& expanded : shared->first)
                if (expanded == identifier) {
                    ExpandItem(item);
                    // A RIS layer that wants the list queried again has the expansion empty the tree, item included.
                    if (GetCount() == 0) return nullptr;
                    // An expanded item starts out unselected, so that the loop below alone decides
                    // whether it is selected.
                    SetItemState(item, 0, TVIS_SELECTED);
                }
            for (const CString& selected : shared->second)
                if (selected == identifier) {
                    SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
                    break;
                }
        }
    const ref_ptr<IUIWLView> view = GetView();
    // Only top-level items are filtered; children show whenever their parent does. An item that
    // fails is hidden, not removed, and its handle is still returned.
    if (GetParentItem(item) == nullptr && view) {
        if (PassesFilters(view.get(), view->GetAllFilters(), ris, true))
            InvalidateItem(item);
        else
            HideItem(item);
    } else {
        InvalidateItem(item);
    }
    return item;
}

bool CUIWLTreeCtrl::InsertItemBatch(HTREEITEM parent, std::vector<TVITEMW>& records) {
    WLTREE_LOCK(false);
    if (records.empty()) return true;
    // TVI_LAST keeps the records in the order given, unlike the sorted insertion of InsertRisItem,
    // so sorting has to be done beforehand. The new items take over the records' references; when
    // the batch is refused, each record gives its own back.
    if (!InsertBatch(parent ? parent : TVI_ROOT, TVI_LAST, records.data(), static_cast<int>(records.size())))
        for (TVITEMW& record : records) ReleaseItemRecord(record);
    return true;
}

void CUIWLTreeCtrl::DeleteItemKeepSelection(HTREEITEM item) {
    if (!item) return;
    const HTREEITEM next = GetNextSiblingItem(item);
    const bool nextSelected = next && IsSelected(next);
    // Walks up from the anchor to see whether it is the deleted item or lies below it. The next
    // loop walks up from the item and also drops an anchor that is one of its ancestors: deleting
    // a series clears an anchor on its study.
    for (HTREEITEM a = m_hAnchor; a; a = GetParentItem(a))
        if (a == item) m_hAnchor = nullptr;
    for (HTREEITEM a = item; a && m_hAnchor; a = GetParentItem(a))
        if (a == m_hAnchor) m_hAnchor = nullptr;
    DeleteItem(item);
    // The deletion can move the selection to the next sibling. It is taken off again unless that
    // sibling was selected before.
    if (next && !nextSelected && IsSelected(next)) SetItemState(next, 0, TVIS_SELECTED);
}

bool CUIWLTreeCtrl::SetItemChildren(HTREEITEM item, int count) {
    TVITEMW record;
    record.mask = TVIF_HANDLE | TVIF_CHILDREN;
    record.hItem = item;
    record.cChildren = count;
    const bool ok = SetItem(&record) != FALSE;
    // Hiding and showing makes the tree lay the item out anew once it has no children. A hidden
    // item is left alone, as the second call would bring it into view.
    if (ok && count == 0 && !IsHidden(item)) {
        HideItem(item, TRUE);
        HideItem(item, FALSE);
    }
    return ok;
}

// Brings an item back to the state before its children were fetched: collapsed, empty and with its
// children unknown, so that the next expansion asks for them again.
void CUIWLTreeCtrl::CollapseAndClear(HTREEITEM item) {
    if (!item) return;
    if (IsExpanded(item)) Expand(item, TVE_COLLAPSE);
    SetItemChildren(item, I_CHILDRENUNKNOWN);
    while (const HTREEITEM child = GetChildItem(item)) {
        // Must be found out before the deletion, which clears the anchor and takes away the parent
        // chain walked here. An anchor inside the removed branch moves up to the item that stays.
        bool anchorInside = false;
        for (HTREEITEM a = m_hAnchor; a; a = GetParentItem(a))
            if (a == child) anchorInside = true;
        DeleteItem(child);
        if (anchorInside) m_hAnchor = item;
    }
}

void CUIWLTreeCtrl::ClearAll() {
    DeleteAllItems();
    m_hAnchor = nullptr;
}

// ---- finding ----

HTREEITEM CUIWLTreeCtrl::GetNextVisibleSibling(HTREEITEM item) {
    WLTREE_LOCK(nullptr);
    // Items hidden by a filter are passed over, and a null item gives null.
    for (HTREEITEM next = item ? GetNextSiblingItem(item) : nullptr; next; next = GetNextSiblingItem(next))
        if (!IsHidden(next)) return next;
    return nullptr;
}

HTREEITEM CUIWLTreeCtrl::GetPrevVisibleSibling(HTREEITEM item) {
    WLTREE_LOCK(nullptr);
    for (HTREEITEM prev = item ? GetPrevSiblingItem(item) : nullptr; prev; prev = GetPrevSiblingItem(prev))
        if (!IsHidden(prev)) return prev;
    return nullptr;
}

// Searches depth first: a child is tested before its own children, and those before its next
// sibling. Hidden items are found as well, and a null parent means the whole tree.
HTREEITEM CUIWLTreeCtrl::FindItemByIdentifier(const CString& identifier, HTREEITEM parent) {
    for (HTREEITEM child = GetChildItem(parent ? parent : TVI_ROOT); child; child = GetNextSiblingItem(child)) {
        const ref_ptr<IRisBase> ris = GetItemRef(child);
        if (ris && GetItemIdentifier(ris.get()) == identifier) return child;
        if (const HTREEITEM found = FindItemByIdentifier(identifier, child)) return found;
    }
    return nullptr;
}

HTREEITEM CUIWLTreeCtrl::FindStudyItem(const CGUID& studyKey) {
    const auto matches = [&](HTREEITEM item) {
        const ref_ptr<IRisBase> ris = GetItemRef(item);
        if (!ris) return false;
        CGUID key;
        NRLUtils::GetStudyPrimaryKey(&ris->GetDcmSet(), &key);
        return key == studyKey;
    };
    // The kind of list tells where studies are: at the top of a study list, one level down in a
    // patient list or worklist. Deeper levels are not searched.
    const ERisItem root = GetRootKind();
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item)) {
        if (root == RIS_ITEM_STUDY && matches(item)) return item;
        if (root == RIS_ITEM_PATIENT || root == RIS_ITEM_WORKLISTITEM)
            for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
                if (matches(child)) return child;
    }
    return nullptr;
}

namespace {

// Looks at direct children only and takes the first match. A child hidden by a filter counts as
// absent, unlike in FindItemByIdentifier.
HTREEITEM FindChildByTag(CUIWLTreeCtrl& tree, HTREEITEM parent, const CGUID& uid, NDcm::CTag tag) {
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child)) {
        if (tree.IsHidden(child)) continue;
        const ref_ptr<IRisBase> ris = tree.GetItemRef(child);
        if (ris && ris->GetDcmSet().GetUID(tag) == uid) return child;
    }
    return nullptr;
}

} // namespace

// The UID compared is the series UID, so the parent has to be a study for this to find anything.
HTREEITEM CUIWLTreeCtrl::FindChildByUID(HTREEITEM parent, const CGUID& uid) {
    return FindChildByTag(*this, parent, uid, kSeriesUid);
}

HTREEITEM CUIWLTreeCtrl::FindImageByUID(HTREEITEM parent, const CGUID& uid) {
    return FindChildByTag(*this, parent, uid, kSopInstanceUid);
}

// Compares the object itself and not its identifier, so another object with the same data does not
// match. All direct children are tried before the search goes deeper.
HTREEITEM CUIWLTreeCtrl::FindChildHolding(HTREEITEM parent, const IRisBase* ris, bool deep) {
    for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child))
        if (GetItemRef(child).get() == ris) return child;
    if (deep)
        for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child))
            if (const HTREEITEM found = FindChildHolding(child, ris, true)) return found;
    return nullptr;
}

// ---- filters and freshness ----

bool CUIWLTreeCtrl::PassesFilters(IUIWLView* view, const RGR<CUIWLFilter>& filters, const ref_ptr<IRisBase>& ris,
                                  bool update) {
    if (!ris) return true;
    // Comes before the data set is read, so the filters judge the item as the view has updated it.
    if (update && view) view->FilterUpdateItem(ris);
    const NDcm::CSet& set = ris->GetDcmSet();
    // An item has to meet all the filters: the first one that refuses it decides. Null entries are
    // skipped, and an empty list lets the item pass.
    for (int i = 0; i < filters.GetSize(); ++i) {
        const CUIWLFilter* filter = filters[i];
        if (filter && !filter->IsSet(set.FindValue(NDcm::CTag(static_cast<unsigned int>(filter->GetTag())))))
            return false;
    }
    return true;
}

bool CUIWLTreeCtrl::IsUpToDate() {
    IRisListCtrl* ctrl = OwnerListCtrl();
    // The tree is current only while the number of the query it shows equals the list control's.
    // Without a valid list control it counts as outdated.
    return ctrl && ctrl->IsValid() && ctrl->GetQueryNumber() == m_nShownQueryNumber;
}

// ---- the owner ----

ref_ptr<IRisList> CUIWLTreeCtrl::OwnerList() { return m_pOwner ? m_pOwner->GetList() : ref_ptr<IRisList>(); }

IRisListCtrl* CUIWLTreeCtrl::OwnerListCtrl() { return m_pOwner ? m_pOwner->GetListCtrl() : nullptr; }

// Without an owner there is no view, and InsertRisItem then shows top-level items unfiltered.
ref_ptr<IUIWLView> CUIWLTreeCtrl::GetView() { return m_pOwner ? m_pOwner->GetView() : ref_ptr<IUIWLView>(); }

void CUIWLTreeCtrl::SendOwnerEvent(int kind) {
    // A tree without an owner has nobody to tell, so the event is dropped.
    if (m_pOwner) m_pOwner->SendEvent(kind);
}

void CUIWLTreeCtrl::SendSelectionChanged(bool rebuild) {
    if (m_pOwner) m_pOwner->SendEventSelectionChanged(rebuild);
}
