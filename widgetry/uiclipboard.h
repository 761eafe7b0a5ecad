// The desktop's clipboard as the foundation's clipboard backend: what a
// program puts on the clipboard through CGClipboard reaches other programs
// (a device-independent bitmap as an image, text as text). CGClipboard
// uses it by itself while a window toolkit is installed.
#pragma once

#include "basecraft/memfile_clipboard.h"

namespace NUIClipboard {

// The one backend of the process. Opening fails without a window toolkit.
NGClipboard::IBackend* SystemClipboard();

} // namespace NUIClipboard
