// The user-interface message channel as the application's message loop
// sees it: the handle that its messages carry in a MSG, so that the idle
// rule can tell them apart. The pump interface itself is the window
// layer's (IGMessagePump in platform/ui/winapp.h).
#pragma once

#include "platform/msgqueue.h"
#include "platform/ui/winapp.h"

// Null while the channel does not exist.
HWND GetMessageWindowHandle();
