// Loading the worklist tree's children from the RIS layer when an item
// expands, the expansion operations, and the tree order of series and images.
#include "orderlink/listctrl/rislistctrlif.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"

BOOL CUIWLTreeCtrl::NotifyItemExpanding(HTREEITEM item, UINT action) {
    WLTREE_LOCK(TRUE);
    if (action != TVE_EXPAND) return FALSE;
    IRisListCtrl* ctrl = OwnerListCtrl();
    if (!ctrl || !ctrl->IsValid()) {
        ClearAll();
        SaveSelectionState(nullptr, 0);
        return TRUE;
    }
    if (!GetItemRef(item)) {
        SetItemChildren(item, 0);
        if (GetSafeHwnd()) RedrawWindow();
        SaveSelectionState(nullptr, 0);
        return TRUE;
    }
    return FALSE;
}

void CUIWLTreeCtrl::NotifyItemExpanded(HTREEITEM item, UINT action) {
    WLTREE_LOCK();
    UpdateItemIcon(item);
    SaveSelectionState(item, action);
}

bool CUIWLTreeCtrl::Open() { return false; }
bool CUIWLTreeCtrl::OpenAll() { return false; }
bool CUIWLTreeCtrl::Close() { return false; }
bool CUIWLTreeCtrl::CloseAll() { return false; }
bool CUIWLTreeCtrl::OpenItem(IRisBase*, bool) { return false; }
void CUIWLTreeCtrl::GetOrderedSeries(RG<CGUID>*, const CGUID&) {}
void CUIWLTreeCtrl::GetOrderedImages(RG<CGUID>*, const CGUID&, const CGUID&) {}
long CUIWLTreeCtrl::QueryWorklistItemChildren(HTREEITEM, const ref_ptr<IRisBase>&) { return 0; }
long CUIWLTreeCtrl::QueryPatientChildren(HTREEITEM, const ref_ptr<IRisBase>&) { return 0; }
long CUIWLTreeCtrl::QueryStudyChildren(HTREEITEM, const ref_ptr<IRisBase>&) { return 0; }
long CUIWLTreeCtrl::QuerySeriesChildren(HTREEITEM, const ref_ptr<IRisBase>&) { return 0; }
long CUIWLTreeCtrl::QueryResultChildren(HTREEITEM, const ref_ptr<IRisBase>&) { return 0; }
void CUIWLTreeCtrl::InsertStudyChildren(IRisBase*, HTREEITEM) {}
void CUIWLTreeCtrl::InsertSeriesImages(IRisBase*, HTREEITEM) {}
