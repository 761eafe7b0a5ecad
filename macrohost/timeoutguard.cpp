#include "macrohost/timeoutguard.h"

#include "basecraft/lockswait.h"
#include "macrohost/script.h"

void CScrTimeoutWatch::Begin(COstrelTick timeout) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_depth++ == 0) {
            m_start = COstrelTick::GetCurrent();
            m_timeout = timeout;
        }
        if (m_armed) return;
        m_armed = true;
    }
    Arm(timeout);
}

void CScrTimeoutWatch::End() {
    std::lock_guard<std::mutex> g(m_lock);
    --m_depth;
}

// Outside the lock: the processor's own lock comes first on its thread.
void CScrTimeoutWatch::Arm(COstrelTick after) {
    const long id = CGCmdProcTimeout::Instance()->AddTimeout(ref_ptr<IInterruptable>(this), after);
    std::lock_guard<std::mutex> g(m_lock);
    m_id = id;
    if (id == -1) m_armed = false;
}

void CScrTimeoutWatch::Detach() {
    long id;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_host = nullptr;
        id = m_id;
    }
    if (id != -1) CGCmdProcTimeout::Instance()->CancelTimeout(id);
}

bool CScrTimeoutWatch::Interrupt() {
    ref_ptr<IInterruptable> host;
    COstrelTick left;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_id = -1;
        if (!m_host || m_depth == 0) {
            m_armed = false;
            return false;
        }
        left = m_timeout - m_start.Elapsed();
        if (left.GetValue() <= 0) {
            m_armed = false;
            // A host on its way out is not stopped any more.
            if (!m_host->TryAddRef()) return false;
            host = ref_ptr<IInterruptable>(m_host);
            m_host->Release();
        }
    }
    // The host's last reference may go here: its destructor detaches from
    // this watch, so the lock is not held.
    if (host) return host->Interrupt();
    Arm(left);
    return false;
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
