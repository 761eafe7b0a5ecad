#include "platform/filemap.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace NPlat {

namespace {

// The file systems of fixed local disks and of memory, whose pages stay
// while the file is open.
bool IsLocalDisk(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4 share it
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The mapped ranges, for the bus-error handler: a page of a file that
// another program cut short while it was mapped reads as zeros rather than
// ending the process. Slots are claimed and freed without a lock, so that
// the handler may read them at any moment.
constexpr std::size_t kSlots = 16384;
struct CSlot {
    std::atomic<std::uintptr_t> begin{0}, end{0};
};
CSlot g_slots[kSlots];
std::atomic<unsigned long> g_cutPages{0};
struct sigaction g_previous {};

bool IsMapped(std::uintptr_t at) {
    for (const CSlot& slot : g_slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin != 0 && at >= begin && at < slot.end.load(std::memory_order_acquire)) return true;
    }
    return false;
}

void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (IsMapped(at)) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        void* start = reinterpret_cast<void*>(at - at % page);
        if (::mmap(start, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g_cutPages.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    // Not ours: whoever handled it before, or the default.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(sig, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN && g_previous.sa_handler) {
        g_previous.sa_handler(sig);
        return;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

void WatchBusErrors() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = OnBusError;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &g_previous);
    });
}

CSlot* Claim(std::uintptr_t begin, std::uintptr_t end) {
    for (CSlot& slot : g_slots) {
        std::uintptr_t free = 0;
        if (slot.begin.load(std::memory_order_relaxed) == 0 &&
            slot.begin.compare_exchange_strong(free, begin, std::memory_order_acq_rel)) {
            slot.end.store(end, std::memory_order_release);
            return &slot;
        }
    }
    return nullptr;
}

} // namespace

std::unique_ptr<CFileMapping> CFileMapping::Map(int fd, unsigned long long offset, std::size_t length) {
    if (fd < 0 || length == 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || offset + length < offset ||
        offset + length > static_cast<unsigned long long>(st.st_size))
        return nullptr;
    if (!IsLocalDisk(fd)) return nullptr;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) return nullptr;
    WatchBusErrors();
    const unsigned long long start = offset - offset % static_cast<unsigned long long>(page);
    const std::size_t lead = static_cast<std::size_t>(offset - start), mapped = lead + length;
    // Writable, a page copied only when written; the pages come in as they
    // are first read, many at a time (setting them all up at once cost more
    // than copying them).
    void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (base == MAP_FAILED) return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(base);
    CSlot* slot = Claim(begin, begin + mapped);
    if (!slot) {
        // Too many at once to guard: read instead.
        ::munmap(base, mapped);
        return nullptr;
    }
    return std::unique_ptr<CFileMapping>(
        new CFileMapping(base, mapped, static_cast<unsigned char*>(base) + lead, length, slot));
}

CFileMapping::~CFileMapping() {
    // The range stops being ours before its addresses can be given out again.
    auto* slot = static_cast<CSlot*>(m_slot);
    slot->end.store(0, std::memory_order_release);
    slot->begin.store(0, std::memory_order_release);
    ::munmap(m_base, m_mapped);
}

unsigned long CFileMapping::CutPages() { return g_cutPages.load(std::memory_order_relaxed); }

} // namespace NPlat
