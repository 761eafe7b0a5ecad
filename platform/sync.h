// Waitable objects behind handles, as the system's code waits on them:
// events (manual and auto reset), mutexes with an owning thread and
// abandonment, semaphores and thread handles, and the waits for one or for
// the first of several of them with a time-out in milliseconds.
#pragma once

#include "platform/types.h"

// A handle is a small number that names an object in the process's handle
// table; a closed or unknown handle makes a wait fail instead of crashing.
using HANDLE = void*;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 259;

namespace NPlat {

// Each Create returns a new handle, or null with the last error set.
HANDLE CreateEvent(bool manualReset, bool initialState);
HANDLE CreateMutex(bool initialOwner);
HANDLE CreateSemaphore(LONG initialCount, LONG maximumCount);
// A thread handle: not signalled until SetThreadEnded.
HANDLE CreateThreadHandle();

// A second handle on the same object; the object lives until its last handle is closed.
HANDLE DuplicateHandle(HANDLE handle);
bool CloseHandle(HANDLE handle);

bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);
// A descriptor of a manual-reset event that polls readable exactly while
// the event is signalled, so that a wait on sockets can end with it; it
// belongs to the event and lives as long as the event. -1 for other objects.
int GetEventDescriptor(HANDLE event);
// Only the owning thread releases; a mutex taken n times is released n times.
bool ReleaseMutex(HANDLE mutex);
// Fails, changing nothing, when count is not positive or would pass the maximum.
bool ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previousCount);

void SetThreadEnded(HANDLE thread, DWORD exitCode);
// STILL_ACTIVE while the thread has not ended.
bool GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// The calling thread ends: the mutexes it still owns become abandoned, and
// the next thread to wait for one gets WAIT_ABANDONED_0 + index and owns it.
// Runs by itself when a thread ends; thread layers call it earlier so that
// the abandonment is visible before the thread's handle is signalled.
void AbandonOwnedMutexes();

// WAIT_OBJECT_0 (or WAIT_ABANDONED_0) when the object was acquired,
// WAIT_TIMEOUT, or WAIT_FAILED for an unknown handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Waits until any one of the objects can be acquired and acquires only that
// one: the first in the array wins when several can. At most
// MAXIMUM_WAIT_OBJECTS handles; the same object may appear more than once.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, DWORD milliseconds);

// INFINITE sleeps for good.
void Sleep(DWORD milliseconds);

} // namespace NPlat
