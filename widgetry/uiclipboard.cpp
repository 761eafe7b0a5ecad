#include "widgetry/uiclipboard.h"

namespace NUIClipboard {

NGClipboard::IBackend* SystemClipboard() { return NGClipboard::DesktopClipboard(); }

} // namespace NUIClipboard
