// How many processors the process may run on, and work shared out among
// threads: a task is split into no more parts than that.
#pragma once

#include <cstddef>
#include <functional>

namespace NPlat {

// The processors of the process's affinity mask (which taskset and
// container limits narrow), at least 1.
unsigned UsableProcessorCount();

// Calls part(begin, end) for consecutive ranges that cover [0, n), at once
// on threads kept for it: as many parts as there are usable processors, at
// most maxParts, each of at least perPart items (one part when n is smaller).
// The first part runs on the calling thread, which returns when all have
// ended; the first exception a part threw is thrown then. A part that no
// thread has taken when the caller's own ends is run by the caller, so
// that parts may themselves run in parts.
void RunInParts(std::size_t n, std::size_t perPart, unsigned maxParts,
                const std::function<void(std::size_t, std::size_t)>& part);

// Runs work on a thread of its own that nobody waits for: what a program
// starts early so that its first user finds it done. The caller does not
// wait for the thread to be made either. False when no thread could be had;
// work does not run then, and its first user does it.
bool RunDetached(std::function<void()> work);

// As RunDetached, for the work a program starts early that uses what the
// process's end destroys (its statics, the modules it loads):
// AwaitEarlyWork waits for it.
bool RunEarly(std::function<void()> work);
// Returns once all work given to RunEarly has ended. A program calls it
// before it ends, which it may do before that work is through (a second
// start that hands over to the first, a failed start).
void AwaitEarlyWork();

} // namespace NPlat
