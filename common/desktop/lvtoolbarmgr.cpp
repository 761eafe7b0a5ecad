/*
 * Offers each bar description to a CLVDeskTopWnd frame first, then to the base manager when that
 * frame returns null or has another type.
 */
#include "common/desktop/lvtoolbarmgr.h"

#include "common/desktop/lvdesktopwnd.h"

CLVToolBarMgr::CLVToolBarMgr(CFrameWnd* frame) : CUIToolBarMgr(frame) {}

CLVToolBarMgr::~CLVToolBarMgr() = default;

CControlBar* CLVToolBarMgr::DynCreateControlBar(SECControlBarInfo* info) {
    if (auto* wnd = dynamic_cast<CLVDeskTopWnd*>(GetFrameWnd()))
        if (CControlBar* bar = wnd->DynCreateControlBar(info)) return bar;
    return CUIToolBarMgr::DynCreateControlBar(info);
}
