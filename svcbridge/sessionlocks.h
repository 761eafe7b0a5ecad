// The locks of a session, taken in one order: the send lock, then the
// session lock, then the status lock. A build with assertions checks the
// order on every lock and stops the program at the first inversion; the
// session lock may be held on two sessions at once (a hand-over).
#pragma once

#include "basecraft/ostreltick.h"

#include <chrono>

namespace NSvcBridge {

enum ELockRank { rankSend = 1, rankSession = 2, rankStatus = 3 };

// How long a session's work waits for its session lock, in every source
// that takes it.
constexpr COstrelTick kSessionLockTimeout{2000};

#ifndef NDEBUG
void LockOrderEnter(ELockRank rank, const void* lock);
void LockOrderLeave(ELockRank rank, const void* lock);
#else
inline void LockOrderEnter(ELockRank, const void*) {}
inline void LockOrderLeave(ELockRank, const void*) {}
#endif

// Holds a timed mutex of a rank for a scope, and may let go of it and
// take it again inside.
template <class TMutex>
class CRankedLock {
public:
    CRankedLock(TMutex& mutex, ELockRank rank, COstrelTick timeout) : m_mutex(mutex), m_rank(rank) { Lock(timeout); }
    CRankedLock(const CRankedLock&) = delete;
    CRankedLock& operator=(const CRankedLock&) = delete;
    ~CRankedLock() { Unlock(); }

    bool Lock(COstrelTick timeout) {
        if (m_held) return true;
        LockOrderEnter(m_rank, &m_mutex);
        m_held = timeout.IsInfinite()
                     ? (m_mutex.lock(), true)
                     : m_mutex.try_lock_for(std::chrono::milliseconds(timeout.GetValue() < 0 ? 0 : timeout.GetValue()));
        if (!m_held) LockOrderLeave(m_rank, &m_mutex);
        return m_held;
    }
    void Unlock() {
        if (!m_held) return;
        m_held = false;
        m_mutex.unlock();
        LockOrderLeave(m_rank, &m_mutex);
    }
    explicit operator bool() const { return m_held; }

private:
    TMutex& m_mutex;
    ELockRank m_rank;
    bool m_held = false;
};

} // namespace NSvcBridge
