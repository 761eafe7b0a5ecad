// CScrollBar: a scroll-bar control, a child window of its own (unlike the
// bars of WS_HSCROLL and WS_VSCROLL). It keeps range, page, position and
// the position the user is dragging the thumb to, all as 32-bit values,
// and tells its parent of the user's doing with WM_HSCROLL or WM_VSCROLL
// (the code in the low word of wParam, lParam the bar's handle).
#pragma once

#include "platform/ui/commctrl.h"

constexpr const wchar_t* WC_SCROLLBAR = L"ScrollBar";
constexpr DWORD SBS_HORZ = 0x0;
constexpr DWORD SBS_VERT = 0x1;
constexpr int SB_CTL = 2;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

namespace NUi {
// What the bar's peer reports while the user drags the thumb: wParam the
// position under the thumb (the whole int), before the parent hears of it.
constexpr UINT kScrollPeerTrack = 0x7F38;
// Registers the class with the layer's other controls.
void RegisterScrollBarClass();
} // namespace NUi

class CScrollBar : public CWnd {
public:
    // SBS_VERT for an upright bar, else a lying one.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The fields named by info.fMask; the position is kept within
    // min .. max - page + 1. The position after the change.
    int SetScrollInfo(const SCROLLINFO& info, BOOL redraw = TRUE);
    // The fields named by info->fMask; SIF_TRACKPOS gives where the thumb is
    // being dragged (the position while it is not).
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL);
    // The thumb dragged to pos, as the bar's peer reports it.
    void SetTrackPos(int pos);
};
