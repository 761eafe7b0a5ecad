#include "macrohost/timeoutguard.h"

#include "basecraft/lockswait.h"
#include "macrohost/script.h"

namespace {
constexpr int kChecks = 16; // per time-out

COstrelTick CheckInterval(std::int32_t timeout) { return COstrelTick(timeout / kChecks > 0 ? timeout / kChecks : 1); }
} // namespace

void CScrTimeoutWatch::Begin(COstrelTick timeout) {
    if (m_depth.fetch_add(1) == 0) {
        m_timeout.store(timeout.GetValue(), std::memory_order_relaxed);
        m_calls.fetch_add(1);
    }
    if (!m_armed.load()) ArmIfIdle();
}

// The checks keep to their schedule however late the processor runs one,
// so that lateness does not add up over a time-out.
void CScrTimeoutWatch::ArmIfIdle() {
    if (m_armed.exchange(true)) return;
    const COstrelTick interval = CheckInterval(m_timeout.load(std::memory_order_relaxed));
    const COstrelTick now = COstrelTick::GetCurrent();
    COstrelTick after;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_next += interval;
        after = m_next - now;
        if (after.GetValue() <= 0 || interval < after) {
            m_next = now + interval;
            after = interval;
        }
    }
    const long id = CGCmdProcTimeout::Instance()->AddTimeout(ref_ptr<IInterruptable>(this), after);
    if (id == -1) {
        m_armed.store(false);
        return;
    }
    std::lock_guard<std::mutex> g(m_lock);
    m_id = id;
}

void CScrTimeoutWatch::Detach() {
    long id;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_host = nullptr;
        id = m_id;
        m_id = -1;
    }
    if (id != -1) CGCmdProcTimeout::Instance()->CancelTimeout(id);
}

bool CScrTimeoutWatch::Interrupt() {
    ref_ptr<IInterruptable> host;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_id = -1;
        if (!m_host) return false; // stays armed: nothing is timed any more
        const std::uint64_t call = m_calls.load();
        if (m_depth.load() > 0 && call == m_seen) {
            ++m_checks;
        } else {
            m_seen = call;
            m_checks = 1;
        }
        // A call found running at k + 1 checks in a row has run through k intervals.
        if (m_depth.load() > 0 && m_checks > kChecks) {
            m_checks = 0;
            // A host on its way out is not stopped any more.
            if (m_host->TryAddRef()) {
                host = ref_ptr<IInterruptable>(m_host);
                m_host->Release();
            }
        }
    }
    // Disarmed first, then a call that began meanwhile is looked for, as
    // its Begin looks for an armed check after counting itself: one of
    // the two arms the next check.
    m_armed.store(false);
    if (m_depth.load() > 0) ArmIfIdle();
    // The host's last reference may go here: its destructor detaches from
    // this watch, so the lock is not held.
    return host && host->Interrupt();
}

// Nothing is timed while the thread is asked to end: the work must not be
// interrupted as it winds down.
CScrTimeoutGuard::CScrTimeoutGuard(COstrelScript* host) {
    if (VestralIsTerminateEventSignaled()) return;
    m_watch = host->m_watch.get();
    m_watch->Begin(host->GetTimeout());
}

CScrTimeoutGuard::~CScrTimeoutGuard() {
    if (m_watch) m_watch->End();
}
