// A mouse button's release that went with the native window it was meant for.
//
// Qt's X connection keeps the window a button was pressed on until that
// button's release comes, and walks from it to its parents each time a
// window is hidden. A native window can be destroyed and made anew while
// the button is held: the first web view in a top-level window makes Qt
// recreate that window's X window with a surface that the view can draw
// on, and a double-click that opens a study makes the report area's view
// inside the click. X then ends the button's grab with the window and
// hands the release to the dead window; Qt, which no longer knows that
// window, drops it. Qt thinks the button is still held and keeps the dead
// window as the one pressed, and the next hide of any window (the exit's
// splash, when no later click of ours replaced it) reads freed memory.
//
// So when a native window goes while it shows and Qt counts a button
// held, the layer asks the X server, once the events read by then are
// handled, which buttons are still down, and gives Qt the release of each
// one that is up (an event sent to our own top-level window, as clients
// send them): Qt then forgets the dead window as it would at any release.
#include "platform/ui/qt/qtinternal.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace NUi {

namespace {

bool s_checkQueued = false;

struct SFree {
    void operator()(void* p) const { std::free(p); }
};

// A shown top-level window of ours with its X window, 0 when none shows.
xcb_window_t ShownTopLevel() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->isTopLevel()) return static_cast<xcb_window_t>(window->winId());
    return 0;
}

void GiveBackLostReleases() {
    s_checkQueued = false;
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    if (held == Qt::NoButton) return;
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) return;
    const xcb_window_t window = ShownTopLevel();
    if (!window) return;
    const std::unique_ptr<xcb_query_pointer_reply_t, SFree> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr));
    if (!pointer) return;
    struct SButton {
        Qt::MouseButton qt;
        xcb_button_t detail;
        std::uint16_t mask;
    };
    static constexpr SButton kButtons[] = {{Qt::LeftButton, 1, XCB_BUTTON_MASK_1},
                                           {Qt::MiddleButton, 2, XCB_BUTTON_MASK_2},
                                           {Qt::RightButton, 3, XCB_BUTTON_MASK_3}};
    std::uint16_t state = pointer->mask;
    for (const SButton& button : kButtons) {
        if (!(held & button.qt) || (pointer->mask & button.mask)) continue;
        // The release of a button that Qt counts held and the server has up.
        xcb_button_release_event_t release{};
        release.response_type = XCB_BUTTON_RELEASE;
        release.detail = button.detail;
        release.time = XCB_CURRENT_TIME;
        release.root = pointer->root;
        release.event = window;
        release.child = XCB_NONE;
        release.root_x = pointer->root_x;
        release.root_y = pointer->root_y;
        release.event_x = pointer->win_x;
        release.event_y = pointer->win_y;
        // A release's state holds the button itself, as it was just before.
        release.state = static_cast<std::uint16_t>(state | button.mask);
        release.same_screen = 1;
        // No event mask: the event goes to the client that made the window, us.
        xcb_send_event(connection, 0, window, 0, reinterpret_cast<const char*>(&release));
    }
    xcb_flush(connection);
}

} // namespace

void NoteWindowSurfaceEvent(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::PlatformSurface || !watched || !watched->isWindowType()) return;
    if (static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        return;
    // A window hidden first has made Qt forget it as the one pressed; one
    // destroyed while it shows (made anew) has not.
    if (!static_cast<QWindow*>(watched)->isVisible()) return;
    if (s_checkQueued || QGuiApplication::mouseButtons() == Qt::NoButton) return;
    s_checkQueued = true;
    // After the events read by now: a release meant for the window, already
    // read, has been dropped by then.
    QTimer::singleShot(0, qGuiApp, GiveBackLostReleases);
}

} // namespace NUi
