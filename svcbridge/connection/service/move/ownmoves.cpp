/*
 * Tracks running moves under one lock: Claim puts an association's ticket in the open set of each
 * matching move, Released takes it out, and End waits for its move's set to empty.
 */
#include "svcbridge/connection/service/move/ownmoves.h"

#include <chrono>

namespace NCnMove {

COwnMoves::Ticket COwnMoves::Begin(SMove move) {
    std::lock_guard guard(m_lock);
    m_running[++m_last].move = std::move(move);
    return m_last;
}

COwnMoves::Ticket COwnMoves::Claim(const std::function<bool(const SMove&)>& matches) {
    std::lock_guard guard(m_lock);
    const Ticket association = ++m_last;
    bool taken = false;
    for (auto& [ticket, running] : m_running) {
        // Runs under the lock, so the predicate must not call back into this object.
        if (!matches(running.move)) continue;
        running.open.insert(association);
        taken = true;
    }
    return taken ? association : 0;
}

void COwnMoves::Released(Ticket association, bool synced) {
    {
        std::lock_guard guard(m_lock);
        // A move that has already ended is no longer here, so a late release passes it by.
        for (auto& [ticket, running] : m_running)
            if (running.open.erase(association) != 0 && !synced) running.failed = true;
    }
    m_released.notify_all();
}

bool COwnMoves::End(Ticket ticket, unsigned timeoutMs) {
    std::unique_lock guard(m_lock);
    // The iterator outlasts the unlocked wait, since a map keeps it valid while other entries come
    // and go.
    const auto it = m_running.find(ticket);
    if (it == m_running.end()) return false;
    const bool released = m_released.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                               [&] { return it->second.open.empty(); });
    const bool synced = released && !it->second.failed;
    m_running.erase(it);
    return synced;
}

} // namespace NCnMove
