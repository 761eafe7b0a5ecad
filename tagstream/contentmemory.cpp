// The memory of value contents, recycled per thread.
#include "tagstream/valuecontent.h"

#include <new>
#include <utility>

namespace NDcm {

namespace {

// Sizes up to 128 bytes in steps of 16; larger contents, and every content
// under a sanitizer (which must see each use of freed memory), go to the
// allocator.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LV_CONTENTS_UNKEPT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(LV_CONTENTS_UNKEPT)
constexpr std::size_t kClasses = 0;
#else
constexpr std::size_t kClasses = 8;
#endif
constexpr std::size_t kStep = 16;
// Enough for the elements of a few large data sets; more goes back.
constexpr unsigned int kKept = 1024;

struct SBlock {
    SBlock* next;
};

// The kept blocks of the thread, constant-initialised so that reaching them
// costs no initialisation check, and at a fixed place in the thread's
// storage (the library is loaded with the program, not opened later).
struct SKept {
    SBlock* heads[kClasses > 0 ? kClasses : 1];
    unsigned int counts[kClasses > 0 ? kClasses : 1];
    // 1 once the thread keeps blocks (their release at its end is
    // arranged), 2 when that release ran: later frees go to the allocator.
    unsigned char state;
};
thread_local constinit SKept t_kept __attribute__((tls_model("initial-exec"))) = {};

// Releases the thread's kept blocks at its end.
struct SRelease {
    ~SRelease() {
        t_kept.state = 2;
        for (SBlock*& head : t_kept.heads)
            while (head) ::operator delete(std::exchange(head, head->next));
    }
};

[[maybe_unused]] void* Take(std::size_t index) {
    SBlock* block = t_kept.heads[index];
    if (!block) return nullptr;
    t_kept.heads[index] = block->next;
    --t_kept.counts[index];
    return block;
}

[[maybe_unused]] bool Keep(void* memory, std::size_t index) {
    if (t_kept.state != 1) {
        if (t_kept.state == 2) return false;
        thread_local SRelease release;
        t_kept.state = 1;
    }
    if (t_kept.counts[index] >= kKept) return false;
    auto* block = static_cast<SBlock*>(memory);
    block->next = t_kept.heads[index];
    t_kept.heads[index] = block;
    ++t_kept.counts[index];
    return true;
}

// The class of a size; kClasses or more when it has none.
std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

} // namespace

void* CValue::CContent::operator new(std::size_t size) {
    const std::size_t index = ClassOf(size);
    if (index < kClasses)
        if (void* memory = Take(index)) return memory;
    // A kept block must fit any content of its class.
    return ::operator new(index < kClasses ? (index + 1) * kStep : size);
}

void CValue::CContent::operator delete(void* memory, std::size_t size) {
    if (!memory) return;
    const std::size_t index = ClassOf(size);
    if (index < kClasses && Keep(memory, index)) return;
    ::operator delete(memory);
}

} // namespace NDcm
