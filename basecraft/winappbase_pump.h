// IGMessagePump: the wait-and-dispatch step of the application's main
// loop. The loop itself (idle phases, the exit) stays in CGWinAppBase; the
// pump decides where messages come from. The default pump serves the main
// thread's message queue and the user-interface message channel; a window
// toolkit plugs in its own pump, which runs the toolkit's event processing
// once per step and reports what it handled, and drains the same two
// sources (NMessageImpl::SetWakeHandler tells it when the channel fills).
#pragma once

#include "platform/msgqueue.h"

class CGWinAppBase;

class IGMessagePump {
public:
    virtual ~IGMessagePump() = default;
    // True when a message waits; takes nothing.
    virtual bool PeekMessage(CGWinAppBase& app) = 0;
    // Waits for the next message and dispatches it: posted thread messages
    // through app.OnPostedThreadMessage, the channel's messages through
    // NMessageImpl::DispatchMessages. msg tells what was handled, so that
    // the loop can decide whether it starts a new idle phase. False for
    // WM_QUIT, whose wParam is the exit code.
    virtual bool PumpMessage(CGWinAppBase& app, MSG* msg) = 0;
};

// The handle that messages of the user-interface message channel carry in
// a MSG: null while the channel does not exist.
HWND GetMessageWindowHandle();

// The pump of a loop without a window toolkit: waits on the main thread's
// queue and on the channel.
class CGThreadMessagePump : public IGMessagePump {
public:
    bool PeekMessage(CGWinAppBase& app) override;
    bool PumpMessage(CGWinAppBase& app, MSG* msg) override;
};
