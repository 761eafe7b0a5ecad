// Display changes (screens added, removed or resized) and the screens'
// device capabilities.
#include "platform/printing_gdi.h"
#include "platform/ui/backend.h"
#include "platform/ui/wndstate.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace NUi {

namespace {

struct CListeners {
    // Guards all. OnDisplayChange holds it just long enough to copy the list.
    std::mutex lock;
    std::vector<std::function<void()>> all;
};

CListeners& Listeners() {
    // Allocated once and never deleted, so code that runs while static objects are being destroyed
    // can still reach the list.
    static auto* listeners = new CListeners;
    return *listeners;
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two adjoining
// screens belongs to one of them.
bool OnAnyScreen(const std::vector<CScreenMode>& screens, CPoint point) {
    return std::any_of(screens.begin(), screens.end(), [&](const CScreenMode& s) { return s.rect.PtInRect(point); });
}

// The rectangle moved into the screen as far as it must, no further.
CRect Inside(const CRect& rect, const CRect& screen) {
    const int w = rect.Width(), h = rect.Height();
    // The outer max wins when the window is wider than the screen, which keeps its left edge
    // visible. On a screen from 0 to 1920, a window 800 wide at 2500 moves to 1120, and one 2000
    // wide gets min -80 and then max 0.
    const int x = std::max<int>(screen.left, std::min<int>(rect.left, screen.right - w));
    const int y = std::max<int>(screen.top, std::min<int>(rect.top, screen.bottom - h));
    return CRect(x, y, x + w, y + h);
}

} // namespace

void AddDisplayChangeListener(std::function<void()> listener) {
    CListeners& listeners = Listeners();
    std::lock_guard guard(listeners.lock);
    listeners.all.push_back(std::move(listener));
}

// Listeners run first, then windows are moved, then WM_DISPLAYCHANGE goes out, so handlers of the
// message find the windows already in place. Without any screen the listeners still run, but
// nothing is moved or sent.
void OnDisplayChange() {
    std::vector<std::function<void()>> listeners;
    {
        CListeners& all = Listeners();
        std::lock_guard guard(all.lock);
        // Calling the copy without the lock lets a listener add another one without deadlock. The
        // new one is first called at the next change.
        listeners = all.all;
    }
    for (const auto& listener : listeners) listener();
    IUiBackend* backend = GetBackend();
    const std::vector<CScreenMode> screens = backend ? backend->GetScreenModes() : std::vector<CScreenMode>();
    if (screens.empty()) return;
    const CScreenMode& primary = screens.front();
    for (CWnd* wnd : GetTopLevelWindows()) {
        CWndState* s = FindState(wnd->m_hWnd);
        if (!s) continue;
        if (s->displaced && OnAnyScreen(screens, s->displacedFrom.CenterPoint())) {
            // The rectangle is copied and the flag cleared before the move, so nothing is read
            // through s once MoveWindow has run handlers.
            const CRect home = s->displacedFrom;
            s->displaced = false;
            wnd->MoveWindow(&home);
        } else if (!OnAnyScreen(screens, s->rect.CenterPoint())) {
            // A window displaced twice keeps its first place as home, not the stopgap position of
            // the earlier move.
            const CRect from = s->displaced ? s->displacedFrom : s->rect;
            const CRect to = Inside(s->rect, primary.workArea.IsRectEmpty() ? primary.rect : primary.workArea);
            wnd->MoveWindow(&to);
            // Looked up again because handlers run by the move may have ended the window's state.
            if (CWndState* again = FindState(wnd->m_hWnd)) {
                again->displaced = true;
                again->displacedFrom = from;
            }
        }
    }
    const WPARAM bits = static_cast<WPARAM>(primary.bitsPerPixel);
    const LPARAM size = MAKELPARAM(static_cast<WORD>(primary.rect.Width()), static_cast<WORD>(primary.rect.Height()));
    for (CWnd* wnd : GetTopLevelWindows()) {
        // Read before the send, since a handler may destroy the window; its descendants are then
        // skipped.
        const HWND hwnd = wnd->m_hWnd;
        wnd->SendMessage(WM_DISPLAYCHANGE, bits, size);
        if (IsWindow(hwnd)) wnd->SendMessageToDescendants(WM_DISPLAYCHANGE, bits, size);
    }
}

int ScreenDeviceCaps(int index, const CWnd* wnd) {
    IUiBackend* backend = GetBackend();
    const std::vector<CScreenMode> screens = backend ? backend->GetScreenModes() : std::vector<CScreenMode>();
    CScreenMode screen;
    screen.rect = CRect(0, 0, 1024, 768);
    // The primary screen stands in for a missing window and for one whose centre lies on no
    // screen; 1024 by 768 serves when there are no screens.
    if (!screens.empty()) screen = screens.front();
    if (wnd && wnd->m_hWnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        for (const CScreenMode& s : screens)
            if (s.rect.PtInRect(r.CenterPoint())) {
                screen = s;
                break;
            }
    }
    return ScreenModeCaps(index, screen);
}

int ScreenModeCaps(int index, const CScreenMode& screen) {
    const auto perInch = [](int pixels, int mm) {
        // 1920 pixels over 508 mm give 96 per inch. An unknown size also gives 96, and HORZSIZE
        // and VERTSIZE assume the same density, so 1920 pixels then report 508 mm.
        return mm > 0 ? static_cast<int>(std::lround(pixels * 25.4 / mm)) : 96;
    };
    switch (index) {
    case LOGPIXELSX: return perInch(screen.rect.Width(), screen.physicalMm.cx);
    case LOGPIXELSY: return perInch(screen.rect.Height(), screen.physicalMm.cy);
    case HORZSIZE:
        return screen.physicalMm.cx > 0 ? screen.physicalMm.cx
                                         : static_cast<int>(std::lround(screen.rect.Width() * 25.4 / 96));
    case VERTSIZE:
        return screen.physicalMm.cy > 0 ? screen.physicalMm.cy
                                         : static_cast<int>(std::lround(screen.rect.Height() * 25.4 / 96));
    case HORZRES: return screen.rect.Width();
    case VERTRES: return screen.rect.Height();
    case BITSPIXEL: return screen.bitsPerPixel;
    case VREFRESH: return screen.refreshHz;
    case PLANES: return 1;
    // 8 bits give 256 colours, while deeper screens report -1 here and a palette size of 0 below.
    case NUMCOLORS: return screen.bitsPerPixel <= 8 ? 1 << screen.bitsPerPixel : -1;
    case SIZEPALETTE: return screen.bitsPerPixel <= 8 ? 1 << screen.bitsPerPixel : 0;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | (screen.bitsPerPixel <= 8 ? RC_PALETTE : 0);
    default: return 0;
    }
}

} // namespace NUi
