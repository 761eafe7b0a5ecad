// The reading screen of the benchmarks that hang series under X: a desktop
// of plain desktop windows (no viewport commands) and a viewing area of
// plain windows, series areas and viewports.
#pragma once

#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"

#include <memory>

namespace NBench {

class CBenchDeskTop : public CUIDeskTop {
public:
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CUIDeskTopWnd;
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        return wnd;
    }
    BOOL OnViewportCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return FALSE; }
};

class CBenchViewingArea : public CUIViewingArea {
public:
    std::unique_ptr<CUIViewingAreaWnd> CreateViewingAreaWnd(CWnd*, CUIViewingArea*) override {
        return std::make_unique<CUIViewingAreaWnd>();
    }
    std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString) override { return std::make_unique<CUISeriesArea>(); }
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override { return std::make_unique<CUIViewport>(); }
};

} // namespace NBench
