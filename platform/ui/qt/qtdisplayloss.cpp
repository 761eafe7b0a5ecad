// The end of the process when its X display goes away.
#include "platform/ui/qt/qtinternal.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace NUi {

namespace {

// Qt's X connection calls exit(1) from inside the event loop once the
// server is gone. The static destructors that exit then runs would meet
// live windows, loaded modules and running threads, and crash. The process
// ends at once instead, as a killed one does: every store commits what it
// takes before it answers, so a kill loses nothing.
void EndAtOnceWhenTheDisplayIsGone() {
    const auto* app = qGuiApp;
    const auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !xcb_connection_has_error(connection)) return;
    std::fputs("The display is gone: the program ends without closing its windows.\n", stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

// Armed by the first pass of the application's loop: its handler then runs
// before the destructors of every static object made before the loop (the
// loaded modules' among them).
void ArmDisplayLossExit() {
    static std::once_flag armed;
    std::call_once(armed, [] { std::atexit(EndAtOnceWhenTheDisplayIsGone); });
}

} // namespace NUi
