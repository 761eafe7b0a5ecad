// The tip a window shows while the pointer rests over it: a toolbar's
// button or a tool of a tip control. The toolkit asks when the pointer has
// rested and shows the text until the pointer leaves the area.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

class CWnd;

namespace NUi {

// The tip at a screen point over the window: its text and the screen
// rectangle it stays in; false when the point is over no tool.
bool FindHoverTip(CWnd* wnd, CPoint screen, CString* text, CRect* area);

} // namespace NUi
