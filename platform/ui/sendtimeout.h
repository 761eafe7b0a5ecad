// SendMessageTimeout: a SendMessage by window handle for worker threads that
// must not wait for ever on a window's thread that is busy or ending.
#pragma once

#include "platform/ui/uitypes.h"

constexpr UINT SMTO_NORMAL = 0;
// A send to another thread's window that its thread has not taken up within
// timeoutMs milliseconds is withdrawn unhandled, and 0 returned; once taken
// up it is waited for. Non-zero, with the handler's answer in *result, when
// it was handled. The flags are not used.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result);
