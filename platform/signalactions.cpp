// Handlers of signals that carry their details, the actions they replace,
// and ending the process by a signal's default action.
#include "platform/signals.h"

#include <csignal>
#include <pthread.h>

namespace NPlat {

// SSignalAction keeps the system's structure as raw bytes; Record casts to it, which needs enough
// room and a fitting alignment.
static_assert(sizeof(struct sigaction) <= sizeof(SSignalAction::record) &&
              alignof(struct sigaction) <= alignof(SSignalAction));

namespace {

struct sigaction* Record(SSignalAction* action) { return reinterpret_cast<struct sigaction*>(action->record); }
const struct sigaction* Record(const SSignalAction& action) {
    return reinterpret_cast<const struct sigaction*>(action.record);
}

} // namespace

bool SetSignalInfoHandler(int sig, SignalInfoHandler handler, SSignalAction* previous) {
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    // SA_ONSTACK lets the handler run even when the thread's own stack is used up. With SA_NODEFER
    // a second fault inside the handler is delivered again instead of being blocked.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    return ::sigaction(sig, &sa, previous ? Record(previous) : nullptr) == 0;
}

void RestoreSignalAction(int sig, const SSignalAction& action) { ::sigaction(sig, Record(action), nullptr); }

void UnblockSignal(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void EndBySignal(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    UnblockSignal(sig);
    ::raise(sig);
    // Reached only if the signal did not end the process; the code is the one shells report, such
    // as 134 for SIGABRT (6).
    ExitAtOnce(128 + sig);
}

} // namespace NPlat
