// The worklist tree's keyboard: keys, the type-ahead search and its tip,
// scrolling, command routing and the selected-value message.
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"

void CUIWLTreeCtrl::OnHScroll(UINT code, UINT position, CWnd* bar) { SECTreeCtrl::OnHScroll(code, position, bar); }
void CUIWLTreeCtrl::OnVScroll(UINT code, UINT position, CWnd* bar) { SECTreeCtrl::OnVScroll(code, position, bar); }
void CUIWLTreeCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) { SECTreeCtrl::OnKeyDown(key, repeat, flags); }
void CUIWLTreeCtrl::OnChar(UINT ch, UINT repeat, UINT flags) { SECTreeCtrl::OnChar(ch, repeat, flags); }
void CUIWLTreeCtrl::OnReturnKeyPressed() {}
BOOL CUIWLTreeCtrl::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    return SECTreeCtrl::OnCmdMsg(id, code, extra, handlerInfo);
}
BOOL CUIWLTreeCtrl::PreTranslateMessage(MSG* msg) { return SECTreeCtrl::PreTranslateMessage(msg); }
void CUIWLTreeCtrl::ShowSearchTip(const CString&, HTREEITEM, unsigned long) {}
LRESULT CUIWLTreeCtrl::OnSelectedValueMessage(WPARAM, LPARAM) { return -1; }
