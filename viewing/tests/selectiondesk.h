// A data-selection desktop for tests and benchmarks: frames without menu,
// tool tabs or bars, that the viewer opens over.
#pragma once

#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "paneforge/framework/permissiondb.h"

namespace NTest {

class CSelectionWnd : public CLVDeskTopWnd {
protected:
    CMenu* CreateDesktopMenu() override { return nullptr; }
    CControlBar* CreateTooltabs() override { return nullptr; }
    void CreateControlBars() override {}
};

class CSelectionDesk : public CLVDeskTop {
public:
    CSelectionDesk() : CLVDeskTop(MODULE_ORIGIN_DATASELECTOR) {}
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CSelectionWnd;
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        return wnd;
    }

protected:
    void CreateViewingArea() override {}
};

} // namespace NTest
