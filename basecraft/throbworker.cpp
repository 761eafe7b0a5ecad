#include "basecraft/throbworker.h"

#include "basecraft/crashhandler_guard.h"
#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

bool IsSet(CEvent& event) { return NPlat::WaitForSingleObject(event.m_hObject, 0) == WAIT_OBJECT_0; }

} // namespace

CGThrobWorker::CGThrobWorker(const CString& name, const CString& prefix, ICalculate* calculation)
    : CGThrob(name, prefix, COINIT_MULTITHREADED), m_pCalculation(calculation) {
    SetTerminateTimeout(100);
}

int CGThrobWorker::Main() {
    m_idle.SetEvent();
    for (;;) {
        if (VestralWaitForSingleObject(m_start.m_hObject, INFINITE_TICK, true) != WAIT_OBJECT_0) return 1;
        m_start.ResetEvent();
        m_idle.ResetEvent();
        m_started.SetEvent();
        LogIf(NGEventLog::Information, 10648, CMessage(L"Computation started"));
        NGCrashHandler::RunGuarded([this] {
            if (m_pCalculation) m_pCalculation->Calculate();
        });
        m_idle.SetEvent();
    }
}

void CGThrobWorker::StartCalculation() {
    if (VestralWaitForSingleObject(m_idle.m_hObject, 1000, true) != WAIT_OBJECT_0) {
        LogIf(NGEventLog::Error, 10643, [&] { return CMessage(L"Thread %1 not idling") << GetPrefix(); });
        return;
    }
    m_start.SetEvent();
    if (VestralWaitForSingleObject(m_started.m_hObject, 1000, true) == WAIT_OBJECT_0)
        LogIf(NGEventLog::Information, 10644, [&] { return CMessage(L"Start ok for %1") << GetPrefix(); });
    else
        LogIf(NGEventLog::Error, 10645, [&] { return CMessage(L"Start failed %1") << GetPrefix(); });
    m_started.ResetEvent();
}

bool CGThrobWorker::CancelCalculation() {
    if (IsSet(m_idle)) return true;
    m_cancel.SetEvent();
    const bool idle = VestralWaitForSingleObject(m_idle.m_hObject, 100, true) == WAIT_OBJECT_0;
    if (idle)
        LogIf(NGEventLog::Information, 10646, [&] { return CMessage(L"Cancel ok for %1") << GetPrefix(); });
    else
        LogIf(NGEventLog::Error, 10647, [&] { return CMessage(L"Failed to cancel%1") << GetPrefix(); });
    m_cancel.ResetEvent();
    return idle;
}

bool CGThrobWorker::WaitForCompletion() const {
    return VestralWaitForSingleObject(m_idle.m_hObject, INFINITE_TICK, true) == WAIT_OBJECT_0;
}

bool CGThrobWorker::IsCalculating() const { return !IsSet(m_idle); }

bool CGThrobWorker::IsSignaledCancel() const { return IsSet(m_cancel); }

void CGThrobWorker::TerminateThread(COstrelTick timeout) {
    CancelCalculation();
    CGThrob::TerminateThread(timeout);
    m_idle.SetEvent();
}
