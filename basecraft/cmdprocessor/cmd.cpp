#include "basecraft/cmdprocessor/cmd.h"

#include "platform/sync.h"

#include <utility>

namespace {

std::atomic<long> g_lastId{0};

} // namespace

CGCmd::CGCmd(std::unique_ptr<CGCmdState> state) : m_nId(++g_lastId), m_pState(std::move(state)) {}

void CGCmd::SetState(std::unique_ptr<CGCmdState> state) {
    std::unique_ptr<CGCmdState> old;
    std::lock_guard lock(m_stateLock);
    old = std::exchange(m_pState, std::move(state));
}

std::unique_ptr<CGCmdState> CGCmd::CloneState() const {
    std::lock_guard lock(m_stateLock);
    return m_pState ? m_pState->Clone() : nullptr;
}

void CGCmd::ResetEvents() {
    m_bCanceled = false;
    m_finished.ResetEvent();
    m_canceled.ResetEvent();
}

void CGCmd::CancelExecution() {
    // Asked once is enough. An observer that cancels on every update it hears
    // would otherwise answer each of its own cancellations with another.
    if (m_bCanceled.exchange(true)) return;
    {
        std::lock_guard lock(m_stateLock);
        if (m_pState) m_pState->SetCanceling();
    }
    TellTarget();
}

void CGCmd::Execute(ICmdUpdateTarget* target) {
    m_pTarget = target;
    SignalStart();
    const bool success = DoExecute();
    if (IsCanceled())
        SignalCanceled();
    else
        SignalFinish(success);
}

void CGCmd::SignalStart() {
    {
        std::lock_guard lock(m_stateLock);
        if (m_pState) m_pState->SetStarted(COstrelTick::GetCurrent());
    }
    TellTarget();
}

void CGCmd::SignalUpdate(double completed, COstrelTick estimate) {
    {
        std::lock_guard lock(m_stateLock);
        if (m_pState) m_pState->SetProgress(completed, estimate);
    }
    TellTarget();
}

void CGCmd::SignalFinish(bool success) {
    {
        std::lock_guard lock(m_stateLock);
        if (m_pState) m_pState->SetFinished(success);
    }
    m_finished.SetEvent();
    TellTarget();
}

void CGCmd::SignalCanceled() {
    if (NPlat::WaitForSingleObject(m_canceled.m_hObject, 0) == WAIT_OBJECT_0) return;
    {
        std::lock_guard lock(m_stateLock);
        if (m_pState) m_pState->SetCanceled();
    }
    m_finished.SetEvent();
    TellTarget();
    m_canceled.SetEvent();
}

void CGCmd::OnRemove() {}

void CGCmd::TellTarget() {
    if (ICmdUpdateTarget* target = m_pTarget.load()) target->SendUpdate(this);
}
