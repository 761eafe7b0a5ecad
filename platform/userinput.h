// Whether the user is working: GetQueueStatus answers, in the shape of the
// Win32 call, whether keyboard, mouse or paint events reached the
// application in the last 100 ms. The window backend stamps each such event.
#pragma once

#include "platform/types.h"

constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_HOTKEY = 0x0080;
// Keyboard and mouse input.
constexpr UINT QS_INPUT = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON;

// The asked flags that saw an event lately, in the high word and the low word.
DWORD GetQueueStatus(UINT flags);

namespace NPlat {

// Stamps an event of the kind (QS_KEY, QS_MOUSEMOVE, ...) at the current tick.
void NoteUserInput(UINT kind);
// The tick of the last key or mouse input that reached any window of the
// process; before the first one, the tick at which the process started.
DWORD GetLastInputTick();

} // namespace NPlat
