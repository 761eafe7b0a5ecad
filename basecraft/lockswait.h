// The waits of the system: each one has a time-out and ends early, with the
// result of a time-out, when the calling thread's terminate event is
// signalled. A free object is still acquired then, since the objects stand
// before the terminate event in the wait.
#pragma once

#include "basecraft/ostreltick.h"
#include "platform/sync.h"

// WAIT_OBJECT_0 when the handle was acquired; WAIT_TIMEOUT when the time ran
// out or the terminate event was signalled; WAIT_FAILED for a bad handle.
// Never dumps the lock list.
DWORD VestralWaitForSingleObject(HANDLE handle, COstrelTick timeout, bool logOnTimeout);
// WAIT_OBJECT_0 + the index of the first handle acquired, WAIT_TIMEOUT or
// WAIT_FAILED. A real time-out with logOnTimeout dumps the lock list.
DWORD VestralWaitForMultipleObjects(unsigned count, const HANDLE handles[], COstrelTick timeout, bool logOnTimeout);
// True when the whole time passed; false when the terminate event came first.
bool VestralSleep(COstrelTick timeout);
// Tested without waiting; false for a thread without a terminate event.
bool VestralIsTerminateEventSignaled();

namespace NVestralWait {

// The wait that every wait and lock goes through. handles holds count
// handles; with withTerminate the last of them is the thread's terminate
// event. A time-out of 0 polls without it. An abandoned mutex is taken with
// a warning. A real time-out dumps the lock list under the caller's name
// when a name is given, the time-out was not 0 and logOnTimeout is set.
DWORD Wait(unsigned count, const HANDLE* handles, bool withTerminate, COstrelTick timeout, const wchar_t* caller,
           bool logOnTimeout);

} // namespace NVestralWait
