#include "basecraft/timeoutprocessor.h"

#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/lockslist.h"

#include <atomic>

std::unique_ptr<CGCmdProcTimeout> CGCmdProcTimeout::s_qtype;
CCriticalSection CGCmdProcTimeout::s_sect;

namespace {

// The processor once it is complete, for the lock-free first check.
std::atomic<CGCmdProcTimeout*> g_instance{nullptr};

} // namespace

CGCmdInterrupt::CGCmdInterrupt(ref_ptr<IInterruptable> target, COstrelTick expiry)
    : CGCmd(std::make_unique<CGCmdState>(1, expiry, CString(L"Timeout"), 0)), m_pTarget(std::move(target)) {
    SetExecutionTime(expiry);
}

bool CGCmdInterrupt::DoExecute() { return m_pTarget && m_pTarget->Interrupt(); }

CGCmdProcTimeout::CGCmdProcTimeout()
    : CGCmdProcessor(L"TimeoutProcessor", L"TO", COINIT_MULTITHREADED, nullptr, false) {
    CGMsgPreExit::AttachObserver(this);
    CGTerminateMgr::Register(this);
}

CGCmdProcTimeout::~CGCmdProcTimeout() {
    g_instance.store(nullptr, std::memory_order_release);
    CGMsgPreExit::DetachObserver(this);
    TerminateThrob();
}

// Ends the processor at exit before the objects it uses on its way out
// (subjects, the lock list, the log): those were made before this object,
// so they are destroyed after it. The holder itself, being constant-
// initialised, would go after all of them.
struct CGCmdProcTimeout::CInstanceEnd {
    ~CInstanceEnd() {
        CCritSecLock lock(s_sect);
        s_qtype.reset();
    }
};

CGCmdProcTimeout* CGCmdProcTimeout::Instance() {
    if (CGCmdProcTimeout* instance = g_instance.load(std::memory_order_acquire)) return instance;
    CCritSecLock lock(s_sect);
    if (!s_qtype) {
        GetLockList();
        s_qtype.reset(new CGCmdProcTimeout);
        static CInstanceEnd s_end;
        g_instance.store(s_qtype.get(), std::memory_order_release);
    }
    return s_qtype.get();
}

long CGCmdProcTimeout::AddTimeout(ref_ptr<IInterruptable> target, COstrelTick timeout) {
    COstrelTick expiry = COstrelTick::GetCurrent() + timeout;
    // That value would read as "not set", which the queue makes due at once.
    if (expiry.IsInfinite()) expiry += 1;
    return AddCommand(ref_ptr<CGCmd>(new CGCmdInterrupt(std::move(target), expiry)));
}

bool CGCmdProcTimeout::CancelTimeout(long id) { return CancelCommand(id); }

void CGCmdProcTimeout::OnNotify(const CGMsgPreExit&) { TerminateThrob(); }

void CGCmdProcTimeout::Terminate() { TerminateThrob(); }
