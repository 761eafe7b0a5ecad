// The desktop's clipboard as the core services reach it: the window layer
// installs it when it loads, so that a program without windows links none.
#pragma once

#include "platform/types.h"

#include <cstddef>

namespace NPlat {

struct SDesktopClipboard {
    // Whether a window toolkit runs that serves the desktop's clipboard.
    bool (*available)();
    // Gives the toolkit its copy of the data of one format; false when none
    // runs or it refuses them.
    bool (*setData)(UINT format, const void* data, std::size_t size);
};

void SetDesktopClipboard(const SDesktopClipboard* clipboard);
// The installed clipboard; null in a program without the window layer.
const SDesktopClipboard* GetDesktopClipboard();

} // namespace NPlat
