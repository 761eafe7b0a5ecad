/*
 * Keeps one icon maker per process in an atomic, readable during a change.
 */
#include "caseshelf/iconmaker.h"

#include <atomic>

namespace NCaseShelf {
namespace {
std::atomic<IconMaker> g_iconMaker{nullptr};
} // namespace

void SetIconMaker(IconMaker maker) { g_iconMaker.store(maker); }

IconMaker GetIconMaker() { return g_iconMaker.load(); }

} // namespace NCaseShelf
