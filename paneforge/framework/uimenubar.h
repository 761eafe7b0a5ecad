// CUIMenuBar: the menu bar of a desktop window; when its buttons change or
// it docks, the bars of the desktop's other windows are brought in step.
#pragma once

#include "platform/ui/menubar.h"

class CUIMenuBar : public SECMenuBar {
public:
    CUIMenuBar() = default;
    ~CUIMenuBar() override;

    void OnBarEndDock() override;
    BOOL RemoveButton(int index, BOOL noRelayout = FALSE) override;
    BOOL AddButton(int index, UINT id, BOOL noRelayout = FALSE) override;

    // The desktop keeps its menu bars in step through SyncDeskTops: nothing to do here.
    static void SyncDockState(CUIMenuBar* to, CUIMenuBar* from);

private:
    void SyncDeskTops();
};
