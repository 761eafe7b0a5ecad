// The worklist tree's lock: its mutex taken with a time-out, counted in the
// list controller's lock order, and the log line when it cannot be had.
#pragma once

#include "basecraft/locks.h"
#include "queuegrid/tree/wltreectrl.h"

class CUIWLTreeCtrl::CLock {
public:
    // Takes the tree's mutex within the time-out; on failure logs error
    // 10756 with the line, or, with an event id, information "failed to
    // obtain lock" with that id.
    CLock(CUIWLTreeCtrl& tree, COstrelTick timeout, int line, int updateEventId = 0);
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    explicit operator bool() const { return m_locked; }

private:
    CGVestralSingleLock m_lock;
    bool m_locked = false;
};

// User operations: the tree's time-out; item updates: the long one.
#define WLTREE_LOCK(fail)                                                                                              \
    CLock treeLock(*this, m_timeout, __LINE__);                                                                        \
    if (!treeLock) return fail
#define WLTREE_UPDATE_LOCK(id, fail)                                                                                   \
    CLock treeLock(*this, m_updateTimeout, __LINE__, id);                                                              \
    if (!treeLock) return fail
