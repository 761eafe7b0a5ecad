// CCanTerminate: the owner of a thread's terminate event. Worker threads and
// the application object derive from it; once the event is signalled, every
// wait and sleep of that thread through lockswait.h ends at once.
#pragma once

#include "platform/sync.h"

class CCanTerminate {
public:
    CCanTerminate();
    CCanTerminate(const CCanTerminate&) = delete;
    CCanTerminate& operator=(const CCanTerminate&) = delete;
    virtual ~CCanTerminate();

    // Signals the event; it is never reset.
    void SetTerminateEvent();
    bool IsTerminateEventSignaled() const;
    // A manual-reset event owned by this object.
    HANDLE GetTerminateEvent() const { return m_hTerminate; }

private:
    HANDLE m_hTerminate;
};

// The terminate event of the calling thread: that of its framework thread
// object when that is a CCanTerminate, else null (plain threads, threads of
// other libraries).
HANDLE GetCurrentTerminateEvent();
