/*
 * Lets a callback draw a window into an off-screen bitmap, then copies the finished picture to the
 * screen in one step.
 */
#include "toolsuite/controls/bufferedpaint.h"

#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"

namespace NToolSuitePaint {

void PaintBuffered(CWnd* wnd, const std::function<void(CDC* dc, const CRect& client)>& draw) {
    // Made before the early returns: CPaintDC validates the update region, and without that
    // WM_PAINT would keep coming.
    CPaintDC dc(wnd);
    CRect client;
    wnd->GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0) return;
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateBitmap(client.Width(), client.Height())) return;
    CBitmap* old = memory.SelectObject(&bitmap);
    draw(&memory, client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first.
    memory.SelectObject(old);
}

} // namespace NToolSuitePaint
