// Test support: a desktop of the given module whose viewing area makes
// application viewports (always allowed a cine, without a real popup menu)
// in frame windows without menu, tool tabs or bars.
#pragma once

#include "viewarea_fixture.h"

#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvviewport.h"

#include <memory>

namespace NTest {

// The frame windows of the test's desktop: no menu, tool tabs or bars.
class CViewportDeskWnd : public CLVDeskTopWnd {
public:
    bool FinalizeCreate() override { return true; }

protected:
    CMenu* CreateDesktopMenu() override { return nullptr; }
    CControlBar* CreateTooltabs() override { return nullptr; }
    void CreateControlBars() override {}
};

// An application viewport that may always run a cine and opens no real popup.
class CTestLVViewport : public CLVViewport {
public:
    bool IsCineAllowed() const override { return true; }
    using CLVViewport::PostPopupMenu;

protected:
    void DisplayPopupMenu(CPoint) override {}
};

class CViewportArea : public CUIViewingArea {
public:
    std::unique_ptr<CUIViewingAreaWnd> CreateViewingAreaWnd(CWnd*, CUIViewingArea*) override {
        return std::make_unique<CLVViewingAreaWnd>();
    }
    std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString) override { return std::make_unique<CUISeriesArea>(); }
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CTestLVViewport>();
    }
};

class CViewportDesk : public CLVDeskTop {
public:
    explicit CViewportDesk(EModuleOrigin origin = MODULE_ORIGIN_VIEWER) : CLVDeskTop(origin) {}
    CViewportArea* area = nullptr;

    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CViewportDeskWnd;
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        return wnd;
    }

protected:
    void CreateViewingArea() override {
        area = new CViewportArea;
        if (!area->Create(this, NTest::ParentsOf(this))) area = nullptr;
    }
};

} // namespace NTest
