// Painting a control through a memory bitmap of its client size, shown
// whole once drawn, so that a repaint never shows half a picture.
#pragma once

#include <functional>

class CDC;
class CRect;
class CWnd;

namespace NToolSuitePaint {

// Inside WM_PAINT of wnd: draw receives the memory context and the client rectangle.
void PaintBuffered(CWnd* wnd, const std::function<void(CDC* dc, const CRect& client)>& draw);

} // namespace NToolSuitePaint
