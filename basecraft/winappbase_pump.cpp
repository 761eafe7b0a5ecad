#include "basecraft/winappbase_pump.h"

#include "basecraft/messages.h"

// The channel's event stands for the hidden window: unique while the channel lives.
HWND GetMessageWindowHandle() { return static_cast<HWND>(NMessageImpl::GetMessageEvent()); }
