// The locks of a list controller and the order they are taken in: a view's
// own lock (the worklist tree's) before a list's mutex, except inside the
// controller's event delivery; the controller lock before a list's mutex;
// the update queue's mutex never together with any of them. CRLock takes one of them through the controller's
// clock; debug builds check the order on every acquisition and report a
// breach to the installed handler (the default aborts).
#pragma once

#include "basecraft/ostreltick.h"
#include "orderlink/listctrl/listctrlapi.h"

#include <functional>

class CSyncObject;
class IRisClock;

enum class ERLockRank { Controller, List, Queue, View };

namespace NRLockOrder {

// Whether the calling thread may take a lock of the rank now.
LV_LISTCTRL_API bool MayTake(ERLockRank rank);
// The breach handler of debug builds; null restores the default, which
// aborts. Returns the handler it replaced.
using Handler = std::function<void(ERLockRank taken, const char* what)>;
LV_LISTCTRL_API Handler SetHandler(Handler handler);
// Whether the build checks the order.
LV_LISTCTRL_API bool IsChecking();
// For locks taken without CRLock: checks the order (debug builds) before
// the lock of the rank is taken, and counts it as held once it is.
LV_LISTCTRL_API void CheckTake(ERLockRank rank);
LV_LISTCTRL_API void Taken(ERLockRank rank);
LV_LISTCTRL_API void Released(ERLockRank rank);

} // namespace NRLockOrder

class LV_LISTCTRL_API CRLock {
public:
    CRLock(CSyncObject& object, ERLockRank rank, IRisClock& clock);
    ~CRLock();
    CRLock(const CRLock&) = delete;
    CRLock& operator=(const CRLock&) = delete;

    // True when held; a lock held already stays held.
    bool Lock(COstrelTick timeout);
    void Unlock();
    bool IsLocked() const { return m_locked; }

private:
    CSyncObject& m_object;
    const ERLockRank m_rank;
    IRisClock& m_clock;
    bool m_locked = false;
};
