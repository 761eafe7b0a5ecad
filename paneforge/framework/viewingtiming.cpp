/*
 * Times each viewing from its start message to the first viewport update and reports it on one
 * process-wide counter. A start message creates a CUICounterScope and attaches the observer to
 * viewport updates; the first update marks the scope as succeeded, drops it and detaches. An end
 * message, or another start, drops a scope still open, and its destructor reports the failure. The
 * observer therefore listens to updates only while a viewing is being timed.
 */
#include "paneforge/framework/viewingtiming.h"

#include "basecraft/mdlogger.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/cinecontext.h"
#include "svcbridge/protocolutils.h"

namespace {

// The process's "EnterViewing" counter, made at the first viewing
// notification; it leaves the logger before it goes at program end.
class CEnterViewingCounter {
public:
    CEnterViewingCounter() : m_counter(L"EnterViewing", true, true) {}
    ~CEnterViewingCounter() { CGMDLogger::Instance()->Unregister(&m_counter); }
    CGCounter* Get() { return &m_counter; }

private:
    CGCounter m_counter;
};

CGCounter* EnterViewingCounter() {
    static CEnterViewingCounter s_counter;
    return s_counter.Get();
}

// The workstation runs no availability agent and keeps no crash record.
class CAvailableDummy : public CAvailable {
public:
    bool IsAgentActive() override { return false; }
    bool HasCrashed() override { return false; }
};

} // namespace

// ---- CUICounterScope ----------------------------------------------------------------

CUICounterScope::CUICounterScope(CGCounter* counter) : m_counter(counter) {}

CUICounterScope::~CUICounterScope() {
    // With a null counter the scope reports neither success nor failure.
    if (!m_succeeded && m_counter) m_counter->Failed();
}

void CUICounterScope::Succeeded() {
    if (m_succeeded) return;
    if (m_counter) m_counter->Succeeded(m_timer.GetTiming());
    m_succeeded = true;
}

// ---- CUIPerformanceObserver ------------------------------------------------------------

CUIPerformanceObserver::CUIPerformanceObserver() {
    CVMsgCineContext::AttachObserver(this);
    CMsgNotifyViewingTiming::AttachObserver(this);
}

CUIPerformanceObserver::~CUIPerformanceObserver() {
    // The class has three TIObserver bases; the cast picks the one for this message type.
    CVMsgCineContext::DetachObserver(static_cast<TIObserver<CVMsgCineContext>*>(this));
    CMsgNotifyViewingTiming::DetachObserver(static_cast<TIObserver<CMsgNotifyViewingTiming>*>(this));
    DetachUpdates();
    m_scope.reset();
}

void CUIPerformanceObserver::OnNotify(const CVMsgCineContext&) {}

void CUIPerformanceObserver::OnNotify(const CMsgNotifyViewingTiming& message) {
    CGCounter* counter = EnterViewingCounter();
    if (message.IsEnterViewing()) {
        // A viewing that never showed an image counts as failed when the next one starts.
        m_scope = std::make_unique<CUICounterScope>(counter);
        // Has no effect when the previous viewing was still being timed, since the observer is
        // then already attached.
        AttachUpdates();
    } else {
        DetachUpdates();
        // After a first image the scope is already gone, so ending the viewing reports nothing
        // more.
        m_scope.reset();
    }
}

void CUIPerformanceObserver::OnNotify(const CUIMsgViewportUpdated&) {
    if (!m_scope) return;
    // Must come before the reset, because a scope destroyed without it counts as a failure.
    m_scope->Succeeded();
    DetachUpdates();
    m_scope.reset();
}

void CUIPerformanceObserver::AttachUpdates() {
    // The flag keeps attaching and detaching in pairs, so callers may call either one twice.
    if (m_updatesAttached) return;
    CUIMsgViewportUpdated::AttachObserver(this);
    m_updatesAttached = true;
}

void CUIPerformanceObserver::DetachUpdates() {
    if (!m_updatesAttached) return;
    CUIMsgViewportUpdated::DetachObserver(this);
    m_updatesAttached = false;
}

// ---- NAmdRegistration ---------------------------------------------------------------------

void NAmdRegistration::Init() {
    NSProtocolUtils::InitMdLogger(L"Workstation");
    // Static, so the address given to the logger stays valid after Init returns.
    static CAvailableDummy s_available;
    CGMDLogger::Instance()->SetAvailable(&s_available);
    // Started last, once the module name and the availability object are set.
    CGMDLogger::Instance()->Go();
}
