// The worklist tree's message map and its mouse input: clicks, drag
// selection, double clicks, the popup menu, the wheel and the cursor.
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"

#include "platform/ui/menu.h"

BEGIN_MESSAGE_MAP(CUIWLTreeCtrl, SECTreeCtrl)
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_SETFOCUS()
ON_WM_ACTIVATE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_SETCURSOR()
ON_WM_CANCELMODE()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_INITMENUPOPUP()
ON_WM_CONTEXTMENU()
ON_MESSAGE(CUIWLTreeCtrl::kSelectedValueMessage, OnSelectedValueMessage)
END_MESSAGE_MAP()

bool CUIWLTreeCtrl::IsBusy() { return IsProcessingCommand() || !IsUpToDate(); }

void CUIWLTreeCtrl::OnLButtonDown(UINT flags, CPoint point) { SECTreeCtrl::OnLButtonDown(flags, point); }
void CUIWLTreeCtrl::OnLButtonUp(UINT flags, CPoint point) { SECTreeCtrl::OnLButtonUp(flags, point); }
void CUIWLTreeCtrl::OnMouseMove(UINT flags, CPoint point) { SECTreeCtrl::OnMouseMove(flags, point); }
BOOL CUIWLTreeCtrl::OnMouseWheel(UINT flags, short delta, CPoint point) {
    return SECTreeCtrl::OnMouseWheel(flags, delta, point);
}
void CUIWLTreeCtrl::OnLButtonDblClk(UINT flags, CPoint point) { SECTreeCtrl::OnLButtonDblClk(flags, point); }
void CUIWLTreeCtrl::OnRButtonDown(UINT flags, CPoint point) { SECTreeCtrl::OnRButtonDown(flags, point); }
BOOL CUIWLTreeCtrl::OnSetCursor(CWnd*, UINT, UINT) { return FALSE; }
void CUIWLTreeCtrl::OnCancelMode() {}
void CUIWLTreeCtrl::OnInitMenuPopup(CMenu*, UINT, BOOL) {}
void CUIWLTreeCtrl::OnContextMenu(CWnd*, CPoint) {}
void CUIWLTreeCtrl::DragSelect(CPoint) {}
void CUIWLTreeCtrl::OnTimer(UINT_PTR) {}
