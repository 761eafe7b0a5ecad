// NUIWndUtils: geometry around windows in the coordinates they are placed
// in, the scaling of a window and its controls to the rescale factor and
// font of the monitor group that shows it, and the colours and pictures of
// an optional skin (none is offered: the platform's colours are used).
#pragma once

#include "platform/ui/uitypes.h"

class CCtlMonitorGroup;
class CDC;
class CWnd;

namespace NUIWndUtils {

// The window's outer size, without moving, activating or changing the z-order.
void SizeWindow(CWnd* wnd, CSize size);
// The outer rectangle: in the parent's client coordinates for a child
// window, in screen coordinates otherwise.
CRect GetCoords(CWnd* wnd);
// The system's tracking limits, then WM_GETMINMAXINFO lets the window adjust them.
void GetMinMaxInfo(CWnd* wnd, MINMAXINFO* limits);
// Scales the window once to its monitor group (coordinates rounded, halves
// up) and gives it the group's font; with recurse, its descendants too.
void InitScaleAndFont(CWnd* wnd, bool recurse);
// Rescales to the monitor group (coordinates truncated): the window itself
// and/or its descendants; with centre, centres the window over its owner.
void PerformRescale(CWnd* wnd, bool centre, bool thisWindow, bool children);

// The monitor group the window stands on; null when no monitor is found.
CCtlMonitorGroup* GetMonitorGroup(const CWnd* wnd);

bool HasSkin();
void DrawSkinnedItem(const CRect& rect, CDC* dc, short part, short state);
unsigned long GetSkinSysColor(int index);

} // namespace NUIWndUtils
