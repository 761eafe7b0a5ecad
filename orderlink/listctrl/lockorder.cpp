#include "orderlink/listctrl/lockorder.h"

#include "orderlink/listctrl/risclock.h"
#include "platform/syncobjects.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Locks of each rank the thread holds (re-entries counted).
struct CHeld {
    int counts[4] = {0, 0, 0, 0};
};
thread_local CHeld t_held;

std::mutex g_handlerLock;
NRLockOrder::Handler g_handler;

int Index(ERLockRank rank) { return static_cast<int>(rank); }

const char* Breach(ERLockRank rank) {
    const CHeld& h = t_held;
    switch (rank) {
    case ERLockRank::Controller:
        // Re-entering a controller lock is fine; taking it under a list's mutex is not.
        if (h.counts[Index(ERLockRank::List)] > 0 && h.counts[Index(ERLockRank::Controller)] == 0)
            return "controller lock taken while a list mutex is held";
        if (h.counts[Index(ERLockRank::Queue)] > 0) return "controller lock taken while the queue mutex is held";
        return nullptr;
    case ERLockRank::List:
        if (h.counts[Index(ERLockRank::Queue)] > 0) return "list mutex taken while the queue mutex is held";
        return nullptr;
    case ERLockRank::Queue:
        if (h.counts[Index(ERLockRank::Controller)] > 0) return "queue mutex taken while the controller lock is held";
        if (h.counts[Index(ERLockRank::List)] > 0) return "queue mutex taken while a list mutex is held";
        return nullptr;
    case ERLockRank::View:
        // Re-entering a view's lock is fine. The controller delivers its list
        // events holding its lock and the list's mutex, and its observers take
        // their lock there; a list mutex held without the controller lock
        // means the view's lock comes after it, the inverted order.
        if (h.counts[Index(ERLockRank::View)] > 0) return nullptr;
        if (h.counts[Index(ERLockRank::Queue)] > 0) return "view lock taken while the queue mutex is held";
        if (h.counts[Index(ERLockRank::List)] > 0 && h.counts[Index(ERLockRank::Controller)] == 0)
            return "view lock taken while a list mutex is held";
        return nullptr;
    }
    return nullptr;
}

void Report(ERLockRank rank, const char* what) {
    NRLockOrder::Handler handler;
    {
        const std::lock_guard guard(g_handlerLock);
        handler = g_handler;
    }
    if (handler) {
        handler(rank, what);
        return;
    }
    std::fprintf(stderr, "list controller: lock order broken: %s\n", what);
    std::abort();
}

} // namespace

namespace NRLockOrder {

bool MayTake(ERLockRank rank) { return Breach(rank) == nullptr; }

Handler SetHandler(Handler handler) {
    const std::lock_guard guard(g_handlerLock);
    return std::exchange(g_handler, std::move(handler));
}

bool IsChecking() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

void CheckTake(ERLockRank rank) {
    if (IsChecking())
        if (const char* what = Breach(rank)) Report(rank, what);
}

void Taken(ERLockRank rank) { ++t_held.counts[Index(rank)]; }

void Released(ERLockRank rank) { --t_held.counts[Index(rank)]; }

} // namespace NRLockOrder

CRLock::CRLock(CSyncObject& object, ERLockRank rank, IRisClock& clock) : m_object(object), m_rank(rank), m_clock(clock) {}

CRLock::~CRLock() { Unlock(); }

bool CRLock::Lock(COstrelTick timeout) {
    if (m_locked) return true;
    if (NRLockOrder::IsChecking())
        if (const char* what = Breach(m_rank)) Report(m_rank, what);
    if (!m_clock.Lock(m_object, timeout)) return false;
    m_locked = true;
    ++t_held.counts[Index(m_rank)];
    return true;
}

void CRLock::Unlock() {
    if (!m_locked) return;
    m_object.Unlock();
    m_locked = false;
    --t_held.counts[Index(m_rank)];
}
