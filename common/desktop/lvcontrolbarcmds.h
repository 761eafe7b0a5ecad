// The layout menu's commands that show, hide or toggle a control bar of a
// desktop frame window. Each is a dynamic command: the frame's manager gives
// it its id, and shortcuts bind to it by its name.
#pragma once

#include "common/services/dyncommands.h"

class CLVDeskTopWnd;

// Shows (or hides) the bar on every window of the window's monitor group of
// the active desktop; when that would change nothing the bars go back to
// their earlier arrangement.
class CDynCommandShowControlBar : public CLVDynCommand {
public:
    CDynCommandShowControlBar(CLVDeskTopWnd* window, UINT barId, const CString& name, bool show);
    ~CDynCommandShowControlBar() override;

    void Execute() override;
    void UpdateUI(CCmdUI* ui) override;

private:
    CLVDeskTopWnd* m_window;
    UINT m_barId;
    bool m_show;
};

// Switches the bar of one window (or of all windows of the desktop) between
// shown and hidden, in the window's monitor group or in all of them.
class CDynCommandShowControlBarSingle : public CLVDynCommand {
public:
    CDynCommandShowControlBarSingle(CLVDeskTopWnd* window, UINT barId, const CString& name, bool allWindows,
                                    bool allGroups);
    ~CDynCommandShowControlBarSingle() override;

    void Execute() override;
    void UpdateUI(CCmdUI* ui) override;

private:
    CLVDeskTopWnd* m_window;
    UINT m_barId;
    bool m_allWindows;
    bool m_allGroups;
};

// Toggles the window's own bar.
class CDynCommandShowOrHideControlBar : public CLVDynCommand {
public:
    CDynCommandShowOrHideControlBar(CLVDeskTopWnd* window, UINT barId, const CString& name);
    ~CDynCommandShowOrHideControlBar() override;

    void Execute() override;
    void UpdateUI(CCmdUI* ui) override;

private:
    CLVDeskTopWnd* m_window;
    UINT m_barId;
};
