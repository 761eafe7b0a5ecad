// Where the mouse pointer is, as the display's toolkit tells it.
#pragma once

#include "platform/ui/uitypes.h"

// The pointer's place in screen coordinates; FALSE (and 0, 0) without a display.
BOOL GetCursorPos(POINT* point);

namespace NUi {
// Installed by a backend that can tell the pointer's place; null removes it.
using CursorPosQuery = bool (*)(POINT* point);
void SetCursorPosQuery(CursorPosQuery query);
} // namespace NUi
