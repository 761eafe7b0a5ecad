#include "platform/userinput.h"

#include "platform/tick.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr UINT kKinds[] = {QS_KEY, QS_MOUSEMOVE, QS_MOUSEBUTTON, QS_TIMER, QS_PAINT, QS_HOTKEY};
constexpr int kCount = sizeof(kKinds) / sizeof(kKinds[0]);
constexpr std::uint32_t kRecent = 100;

// The tick of the last event of each kind; 0: none yet.
std::atomic<std::uint32_t> g_stamps[kCount];
std::atomic<bool> g_any[kCount];
// The last key or mouse input; until one comes, the process's start.
std::atomic<std::uint32_t> g_lastInput{NPlat::GetTickCount()};

} // namespace

DWORD GetQueueStatus(UINT flags) {
    const std::uint32_t now = NPlat::GetTickCount();
    DWORD recent = 0;
    for (int i = 0; i < kCount; ++i) {
        if (!(flags & kKinds[i]) || !g_any[i].load(std::memory_order_acquire)) continue;
        if (now - g_stamps[i].load(std::memory_order_relaxed) < kRecent) recent |= kKinds[i];
    }
    return recent << 16 | recent;
}

namespace NPlat {

void NoteUserInput(UINT kind) {
    for (int i = 0; i < kCount; ++i)
        if (kind & kKinds[i]) {
            g_stamps[i].store(NPlat::GetTickCount(), std::memory_order_relaxed);
            g_any[i].store(true, std::memory_order_release);
        }
    if (kind & QS_INPUT) g_lastInput.store(NPlat::GetTickCount(), std::memory_order_relaxed);
}

DWORD GetLastInputTick() { return g_lastInput.load(std::memory_order_relaxed); }

} // namespace NPlat
