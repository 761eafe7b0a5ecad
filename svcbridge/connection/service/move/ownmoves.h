// NCnMove::COwnMoves: the service's running imports by C-MOVE to its own AE
// title, as its storage SCP meets the associations of their sub-operations.
// The objects such an association brings are the service's to fetch again
// from the node, so they are synced behind while the next ones arrive and
// waited for when the association ends instead of one by one before each
// answer; the import is reported complete
// only once every association it was given has been synced.
#pragma once

#include "platform/cstring.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace NCnMove {

class COwnMoves {
public:
    // A running move: the node it moves from (AE title and host) and its
    // move destination.
    struct SMove {
        CString nodeAeTitle;
        CString host;
        CString destination;
    };
    // A move, or an association that moves took; zero: none.
    using Ticket = std::uint64_t;

    // A move about to be asked of the node; it takes associations until End.
    Ticket Begin(SMove move);
    // The association's ticket, taken by every running move that it may
    // come from (matches true for it: two moves from one node cannot tell
    // their associations apart); zero when none takes it.
    Ticket Claim(const std::function<bool(const SMove&)>& matches);
    // A taken association ended; synced: its objects are on the device.
    void Released(Ticket association, bool synced);
    // The move ended: it takes no more associations. Waits until every
    // association it took was released, for at most timeoutMs; true when
    // all were and each was synced.
    bool End(Ticket ticket, unsigned timeoutMs);

private:
    struct SRunning {
        SMove move;
        std::set<Ticket> open;
        bool failed = false;
    };
    std::mutex m_lock;
    std::condition_variable m_released;
    std::map<Ticket, SRunning> m_running;
    Ticket m_last = 0;
};

} // namespace NCnMove
