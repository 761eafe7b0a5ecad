// The mouse cursor: the standard shapes by id, shown by the backend.
#include "platform/ui/input.h"

#include "platform/ui/backend.h"

#include <atomic>

namespace {

std::atomic<HCURSOR> g_cursor{nullptr};

bool IsStandardCursor(UINT id) {
    return (id >= IDC_ARROW && id <= IDC_UPARROW) || (id >= IDC_SIZENWSE && id <= IDC_SIZEALL) ||
           (id >= IDC_NO && id <= IDC_HELP);
}

} // namespace

HCURSOR LoadCursor(HINSTANCE instance, UINT id) {
    if (instance || !IsStandardCursor(id)) return nullptr;
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(id));
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR old = g_cursor.exchange(cursor);
    if (NUi::IUiBackend* backend = NUi::GetBackend()) backend->SetCursor(NUi::StandardCursorId(cursor));
    return old;
}

HCURSOR GetCursor() { return g_cursor.load(); }

namespace NUi {

UINT StandardCursorId(HCURSOR cursor) {
    const auto id = reinterpret_cast<std::uintptr_t>(cursor);
    return id <= 0xFFFF && IsStandardCursor(static_cast<UINT>(id)) ? static_cast<UINT>(id) : 0;
}

} // namespace NUi
