#include "platform/scriptstack.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace NScriptEngine {
namespace {

// The lowest address a script engine may reach on this thread; null when
// the thread's stack is unknown.
struct CStackFloor {
    const char* floor = nullptr;
    CStackFloor() {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0 && low && size != 0) {
            // An eighth of the stack, at least 128 KiB, at most half of it.
            const std::size_t reserve = std::min(std::max<std::size_t>(size / 8, 128u << 10), size / 2);
            floor = static_cast<const char*>(low) + reserve;
        }
        pthread_attr_destroy(&attr);
    }
};

} // namespace

bool IsStackLow() {
    thread_local const CStackFloor stack;
    return stack.floor && static_cast<const char*>(__builtin_frame_address(0)) < stack.floor;
}

} // namespace NScriptEngine
