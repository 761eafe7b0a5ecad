/*
 * Puts the calling thread's terminate event behind the handles to be waited for and reports its
 * signal as a time-out. The public waits build that array and pass it to NVestralWait::Wait, which
 * interprets the result and asks the lock list for a dump when time runs out. Sleeping and testing
 * use the event alone.
 */
#include "basecraft/lockswait.h"

#include "basecraft/canterminate.h"
#include "basecraft/eventlog.h"
#include "basecraft/lockslist.h"

#include <vector>

namespace NVestralWait {

DWORD Wait(unsigned count, const HANDLE* handles, bool withTerminate, COstrelTick timeout, const wchar_t* caller,
           bool logOnTimeout) {
    // A poll needs no terminate event: a busy object gives a time-out either way.
    const unsigned waited = (withTerminate && timeout == COstrelTick(0)) ? count - 1 : count;
    DWORD result = NPlat::WaitForMultipleObjects(waited, handles, timeout.ToWaitTime());

    if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + waited) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
            NGEventLog::Log(NGEventLog::Warning, 10631, NGEventLog::CMessage(L"claiming abandoned mutex"));
        // An abandoned mutex now belongs to this thread, so the result becomes a normal index:
        // WAIT_ABANDONED_0 + 1 becomes WAIT_OBJECT_0 + 1.
        result -= WAIT_ABANDONED_0;
    }
    if (caller && timeout != COstrelTick(0) && result == WAIT_TIMEOUT && logOnTimeout)
        GetLockList().DumpLocks(waited, handles, caller);
    // Comes after the dump, so that a terminate event does not cause one. With two objects and the
    // event, count is 3: index 2 becomes WAIT_TIMEOUT, while 0 and 1 are returned as they are.
    if (withTerminate && waited == count && result == WAIT_OBJECT_0 + count - 1) result = WAIT_TIMEOUT;
    return result;
}

} // namespace NVestralWait

namespace {

DWORD WaitWithTerminate(unsigned count, const HANDLE handles[], COstrelTick timeout, const wchar_t* caller,
                        bool logOnTimeout) {
    std::vector<HANDLE> all(handles, handles + count);
    const HANDLE terminate = GetCurrentTerminateEvent();
    if (terminate) all.push_back(terminate);
    return NVestralWait::Wait(static_cast<unsigned>(all.size()), all.data(), terminate != nullptr, timeout, caller,
                              logOnTimeout);
}

} // namespace

DWORD VestralWaitForSingleObject(HANDLE handle, COstrelTick timeout, bool logOnTimeout) {
    // The null caller name is what suppresses the dump, whatever logOnTimeout says.
    return WaitWithTerminate(1, &handle, timeout, nullptr, logOnTimeout);
}

DWORD VestralWaitForMultipleObjects(unsigned count, const HANDLE handles[], COstrelTick timeout, bool logOnTimeout) {
    return WaitWithTerminate(count, handles, timeout, L"VestralWaitForMultipleObjects", logOnTimeout);
}

bool VestralSleep(COstrelTick timeout) {
    const HANDLE terminate = GetCurrentTerminateEvent();
    if (!terminate) {
        NPlat::Sleep(timeout.ToWaitTime());
        return true;
    }
    // Anything but the event's signal counts as having slept, a failed wait included.
    return NPlat::WaitForSingleObject(terminate, timeout.ToWaitTime()) != WAIT_OBJECT_0;
}

bool VestralIsTerminateEventSignaled() {
    const HANDLE terminate = GetCurrentTerminateEvent();
    return terminate && NPlat::WaitForSingleObject(terminate, 0) == WAIT_OBJECT_0;
}
