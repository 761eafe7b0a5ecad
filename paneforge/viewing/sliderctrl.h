// CUISliderCtrl: the frame slider beside a viewport's image. Each position
// carries a mark (the viewport marks its cine range); dragging the thumb
// snaps to the nearest marked position, a press beside the thumb moves
// the selection's start or end, and the parent hears of both through
// WM_VSCROLL (code 100: the selection changed).
#pragma once

#include "platform/ui/trackbar.h"

#include <vector>

class CUISliderCtrl : public CSliderCtrl {
public:
    // WM_VSCROLL code: the selection changed.
    static constexpr int SB_SELECTIONCHANGED = 100;
    enum EDragMode { dragNone = 0, dragSelStart = 1, dragThumb = 2, dragSelEnd = 3 };

    CUISliderCtrl();

    // Positions outside the range are ignored.
    void SetMark(int position, bool marked);
    bool IsMarked(int position) const;
    int GetMarkCount() const { return static_cast<int>(m_marks.size()); }
    EDragMode GetDragMode() const { return m_dragMode; }

    // The position under a client point: exact, or snapped to a marked
    // position (false: no marked position at all).
    int PositionAt(CPoint point) const;
    bool SnappedPositionAt(CPoint point, int* position) const;

    DECLARE_MESSAGE_MAP()

protected:
    LRESULT OnSetRange(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetRangeMin(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetRangeMax(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

private:
    void FollowRange(int min, int max);
    double ExactValueAt(CPoint point) const;
    void MoveThumb(CPoint point);
    void MoveSelection(CPoint point);
    void NotifyParent(int code, int position);

    std::vector<bool> m_marks;
    EDragMode m_dragMode = dragNone;
};
