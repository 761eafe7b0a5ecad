// Test support: closes a module desktop on a real display, answering the
// question whether the program is to end with OK.
#pragma once

#include "paneforge/framework/desktop.h"
#include "platform/ui/controls.h"
#include "qt_dialog_fixture.h"

#include <QTimer>

namespace NTest {

inline bool CloseDeskTopAnsweringOk(CUIDeskTop* desk) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&timer] {
        CDialog* box = ShownDialog();
        if (!box) return;
        timer.stop();
        CWnd* ok = box->GetDlgItem(IDOK);
        box->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDOK), BN_CLICKED),
                         reinterpret_cast<LPARAM>(ok ? ok->m_hWnd : nullptr));
    });
    timer.start(10);
    const bool closed = desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
    timer.stop();
    return closed;
}

} // namespace NTest
