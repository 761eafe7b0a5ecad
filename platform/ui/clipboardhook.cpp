// The window layer serves the desktop's clipboard to the core services
// through its backend, from the moment it loads.
#include "platform/desktopclipboard.h"
#include "platform/ui/backend.h"

namespace {
bool BackendRuns() { return NUi::GetBackend() != nullptr; }

bool BackendSetData(UINT format, const void* data, std::size_t size) {
    NUi::IUiBackend* backend = NUi::GetBackend();
    return backend && backend->SetClipboardData(format, data, size);
}

constexpr NPlat::SDesktopClipboard kBackendClipboard{&BackendRuns, &BackendSetData};

const bool g_installed = [] {
    NPlat::SetDesktopClipboard(&kBackendClipboard);
    return true;
}();
} // namespace
