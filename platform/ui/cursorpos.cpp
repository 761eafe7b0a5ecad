/*
 * Answers where the pointer is through one replaceable function, held in an atomic so that threads
 * can swap and call it.
 */
#include "platform/ui/cursorpos.h"

#include <atomic>

namespace {
std::atomic<NUi::CursorPosQuery> g_query{nullptr};
} // namespace

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    point->x = 0;
    point->y = 0;
    const NUi::CursorPosQuery query = g_query.load();
    return query && query(point) ? TRUE : FALSE;
}

void NUi::SetCursorPosQuery(CursorPosQuery query) { g_query.store(query); }
