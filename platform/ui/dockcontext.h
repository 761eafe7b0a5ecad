// The drag of a docked bar by its gripper: the bar takes the mouse, an
// outline shows where the bar would go (the nearest dock bar of the frame
// under the cursor, on any monitor), and the release docks it there, also
// in another frame. Escape, a right click or a lost capture cancel. The
// drag runs in the application's own loop: the bar hands its context the
// mouse and key messages while the drag lasts.
#pragma once

#include "platform/ui/uitypes.h"

#include <array>
#include <memory>

class CControlBar;
class CWnd;
class SECFrameWnd;

class SECDockContext {
public:
    explicit SECDockContext(CControlBar* bar);
    SECDockContext(const SECDockContext&) = delete;
    SECDockContext& operator=(const SECDockContext&) = delete;
    virtual ~SECDockContext();

    // Starts a drag at the screen point (the bar must be docked in a kit frame).
    virtual void StartDrag(CPoint pt);
    // The cursor is at the screen point: the target and the outline follow.
    virtual void Move(CPoint pt);
    // Docks the bar where the outline shows, or floats it there outside
    // every frame (once the message being handled is done).
    virtual void EndDrag();
    // Ends the drag and leaves everything as it was.
    virtual void CancelDrag();
    // A drag is under way, or its drop waits for the message loop.
    BOOL IsTracking() const { return m_bDragging || m_pDropTarget; }

    // A message the bar got while the drag lasts: true when the drag took it.
    BOOL OnTrackMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The kit frame whose window holds the screen point, or null.
    virtual SECFrameWnd* FrameUnderPoint(CPoint pt) const;
    // The frame's dock bar (of the sides the bar may dock on) whose edge
    // lies nearest the screen point, or 0.
    UINT NearestDockBar(SECFrameWnd* frame, CPoint pt) const;

    CControlBar* m_pBar;
    CPoint m_ptStart;
    CPoint m_ptLast;
    CRect m_rectDragStart; // the bar's window when the drag began
    CRect m_rectLast; // the outline now (screen)
    SECFrameWnd* m_pTarget = nullptr; // the frame the bar would dock in
    UINT m_nTargetDockBar = 0; // and its dock bar there (0: none)
    BOOL m_bDragging = FALSE;

protected:
    // Shows the outline (four thin windows, so that it hides nothing), or
    // takes it away.
    void ShowOutline(const CRect& rect, bool show);
    void EndLoop();
    // Docks the bar where the drag ended.
    void Drop();
    // The message that docks the bar in another frame after its input.
    static constexpr UINT WM_LV_DOCKDROP = 0x037C;

private:
    SECFrameWnd* m_pDropTarget = nullptr;
    HWND m_hDropTarget = nullptr; // its window, to see whether it went meanwhile
    UINT m_nDropDockBar = 0;
    CPoint m_ptDropFloat;
    UINT m_nMRUDockBar = 0; // the side the bar lay on when the drag began
    std::array<std::unique_ptr<CWnd>, 4> m_outline;
    HWND m_hWndFocus = nullptr;
};
