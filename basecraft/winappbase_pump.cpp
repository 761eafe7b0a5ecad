#include "basecraft/winappbase_pump.h"

#include "basecraft/messages.h"
#include "basecraft/winappbase.h"
#include "platform/sync.h"

namespace {

bool IsSignalled(HANDLE event) { return event && NPlat::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

} // namespace

// The channel's event stands for the hidden window: unique while the channel lives.
HWND GetMessageWindowHandle() { return static_cast<HWND>(NMessageImpl::GetMessageEvent()); }

bool CGThreadMessagePump::PeekMessage(CGWinAppBase& app) {
    MSG msg;
    return app.PeekMessage(&msg, false) || IsSignalled(NMessageImpl::GetMessageEvent());
}

bool CGThreadMessagePump::PumpMessage(CGWinAppBase& app, MSG* msg) {
    for (;;) {
        if (app.PeekMessage(msg, true)) {
            if (msg->message == WM_QUIT) return false;
            if (msg->message == WM_USER)
                app.OnPostedThreadMessage(msg->wParam, msg->lParam);
            else if (msg->message != WM_KICKIDLE)
                NPlat::DisposeUndelivered(*msg); // no handler: what it carries is freed
            return true;
        }
        const HANDLE channel = NMessageImpl::GetMessageEvent();
        if (IsSignalled(channel)) {
            *msg = MSG();
            msg->hwnd = static_cast<HWND>(channel);
            msg->message = WM_USER;
            NMessageImpl::DispatchMessages();
            return true;
        }
        const HANDLE handles[2] = {app.GetMessageEvent(), channel};
        NPlat::WaitForMultipleObjects(channel ? 2 : 1, handles, INFINITE);
    }
}
