// CUICineCommandHandler: the cine commands of one desktop (play, pause, stop,
// direction, frame steps, series paging, pause all, the cine over one or
// all stacks, the cine link) and their update rules. It works on the
// desktop's active viewport and, for some commands, on every viewport of
// its viewing area. The desktop owns it as one of its command targets.
#pragma once

#include "platform/ui/cmdtarget.h"

class CCmdUI;
class CUIDeskTop;
class CUIViewport;

class CUICineCommandHandler : public CCmdTarget {
public:
    explicit CUICineCommandHandler(CUIDeskTop* desktop) : m_desktop(desktop) {}
    CUIDeskTop* GetDeskTop() const { return m_desktop; }

    // Links the cines of the area's viewports by the series sort method;
    // true when the link is there.
    bool LinkCines(int method);

protected:
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnDirection(UINT id);
    void OnPrevFrame();
    void OnNextFrame();
    void OnNothing() {}
    void OnPlayBackward();
    void OnPlayForward();
    void OnPageSeries(UINT id);
    void OnTogglePause();
    void OnReverse();
    void OnScrollUp();
    void OnScrollDown();
    void OnPauseAll();
    void OnStackCineMode();
    void OnEndLink();
    void OnLink(UINT id);
    void OnLinkOrEnd();

    void OnUpdatePlay(CCmdUI* cmdUI);
    void OnUpdatePause(CCmdUI* cmdUI);
    void OnUpdateStop(CCmdUI* cmdUI);
    void OnUpdateDirection(CCmdUI* cmdUI);
    void OnUpdateFrame(CCmdUI* cmdUI);
    void OnUpdateUsable(CCmdUI* cmdUI);
    void OnUpdatePlayBackward(CCmdUI* cmdUI);
    void OnUpdatePlayForward(CCmdUI* cmdUI);
    void OnUpdatePageSeries(CCmdUI* cmdUI);
    void OnUpdateTogglePause(CCmdUI* cmdUI);
    void OnUpdateReverse(CCmdUI* cmdUI);
    void OnUpdatePauseAll(CCmdUI* cmdUI);
    void OnUpdateStackCineMode(CCmdUI* cmdUI);
    void OnUpdateLink(CCmdUI* cmdUI);

    DECLARE_MESSAGE_MAP()

private:
    CUIViewport* GetActiveViewport() const;
    void SetCineOnSelection(bool pause, int direction);
    void PlayOrPause(int direction);

    CUIDeskTop* m_desktop;
};
