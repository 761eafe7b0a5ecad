#include "macrohost/timeoutguard.h"

#include "basecraft/lockswait.h"
#include "macrohost/script.h"

// Nothing is armed while the thread is asked to end: the work must not be
// interrupted as it winds down.
CScrTimeoutGuard::CScrTimeoutGuard(COstrelScript* host) {
    if (VestralIsTerminateEventSignaled()) return;
    m_id = CGCmdProcTimeout::Instance()->AddTimeout(ref_ptr<IInterruptable>(host), host->GetTimeout());
}

CScrTimeoutGuard::~CScrTimeoutGuard() {
    if (m_id != -1) CGCmdProcTimeout::Instance()->CancelTimeout(m_id);
}
