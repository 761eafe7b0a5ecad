/*
 * Holds one atomic pointer, not owned, so the installed struct must stay alive while anyone may
 * use it.
 */
#include "platform/desktopclipboard.h"

#include <atomic>

namespace NPlat {
namespace {
std::atomic<const SDesktopClipboard*> g_clipboard{nullptr};
} // namespace

void SetDesktopClipboard(const SDesktopClipboard* clipboard) { g_clipboard.store(clipboard); }

const SDesktopClipboard* GetDesktopClipboard() { return g_clipboard.load(); }

} // namespace NPlat
