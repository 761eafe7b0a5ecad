/*
 * Finds, judges and switches the control bars with one id across the desktop's windows, if wanted
 * only on one monitor group. The queries and RestoreControlBars walk the bars with an iterator and
 * compare what is on screen with each bar's cached visibility. ShowControlBar goes window by
 * window and calls UpdateCache on the bars it meets.
 */
#include "paneforge/framework/desktop.h"

#include "paneforge/framework/bariterator.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/uicontrolbar.h"
#include "widgetry/monitorsystem.h"

namespace {

bool DeskBarsOnGroup(const CFrameWnd* frame, const CCtlMonitorGroup* group) {
    if (!group) return true;
    return CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(frame) == group;
}

// A bar without a window counts as hidden. IsWindowVisible also looks at the parents, so a bar in
// a hidden frame counts as hidden too.
bool DeskBarsVisible(const CControlBar* bar) { return bar->GetSafeHwnd() && bar->IsWindowVisible(); }

} // namespace

CUIControlBar* CUIDeskTop::GetAnyVisibleControlBar(UINT id, const CCtlMonitorGroup* group) const {
    for (TUIBarIterator<CUIControlBar> it(this); it; ++it)
        if (it->GetDlgCtrlID() == static_cast<int>(id) && DeskBarsOnGroup(it.GetFrameWnd(), group) &&
            DeskBarsVisible(it))
            return it;
    return nullptr;
}

// Searches for a counterexample, so the answer is also true when no bar has this id on the group.
bool CUIDeskTop::IsAllVisibleControlBars(UINT id, const CCtlMonitorGroup* group) const {
    for (TUIBarIterator<CUIControlBar> it(this); it; ++it)
        if (it->GetDlgCtrlID() == static_cast<int>(id) && DeskBarsOnGroup(it.GetFrameWnd(), group) &&
            !DeskBarsVisible(it))
            return false;
    return true;
}

bool CUIDeskTop::IsRestorePossible(UINT id, const CCtlMonitorGroup* group) const {
    for (TUIBarIterator<CUIControlBar> it(this); it; ++it)
        if (it->GetDlgCtrlID() == static_cast<int>(id) && DeskBarsOnGroup(it.GetFrameWnd(), group) &&
            DeskBarsVisible(it) != (it->IsVisibleCached() != FALSE))
            return true;
    return false;
}

void CUIDeskTop::RestoreControlBars(UINT id, bool delay, const CCtlMonitorGroup* group) {
    for (TUIBarIterator<CUIControlBar> it(this); it; ++it) {
        CUIControlBar* bar = it;
        if (bar->GetDlgCtrlID() != static_cast<int>(id) || !DeskBarsOnGroup(it.GetFrameWnd(), group)) continue;
        const bool cached = bar->IsVisibleCached() != FALSE;
        // Bars already in their cached state are left alone. The iterator hands out a const frame,
        // hence the cast.
        if (DeskBarsVisible(bar) != cached)
            const_cast<SECFrameWnd*>(it.GetFrameWnd())->ShowControlBar(bar, cached, delay);
    }
}

void CUIDeskTop::ShowControlBar(CUIDeskTopWnd* wnd, UINT id, bool show, bool delay, const CCtlMonitorGroup* group) {
    // With a window given, only its bar is switched, whatever the group; the loop below then
    // merely updates caches.
    if (wnd)
        if (CControlBar* bar = wnd->GetControlBar(id)) wnd->ShowControlBar(bar, show, delay);
    for (int i = 0; i < GetDeskTopWndCount(); ++i) {
        CUIDeskTopWnd* each = GetDeskTopWnd(i);
        CControlBar* bar = each ? each->GetControlBar(id) : nullptr;
        if (!bar) continue;
        // Runs for the bars of all windows, even those outside the group. Without wnd it comes
        // before the bar is switched.
        if (auto* uiBar = dynamic_cast<CUIControlBar*>(bar)) uiBar->UpdateCache();
        if (!wnd && DeskBarsVisible(bar) != show && DeskBarsOnGroup(each, group))
            each->ShowControlBar(bar, show, delay);
    }
}
