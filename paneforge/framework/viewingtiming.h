// Viewing timing: how long it takes from entering the viewing of a study
// until the first viewport shows its image, reported to the
// measurement-data logger on the counter "EnterViewing". The viewer
// announces the start and end of viewing with CMsgNotifyViewingTiming; the
// main program keeps one CUIPerformanceObserver that times each viewing.
#pragma once

#include "basecraft/logperfcounter.h"
#include "basecraft/messages.h"

#include <memory>

class CGCounter;
class CUIMsgViewportUpdated;
class CVMsgCineContext;

// Viewing starts (true) or ends (false). The viewer derives its own message from it.
class CMsgNotifyViewingTiming : public TMsg<CMsgNotifyViewingTiming> {
public:
    explicit CMsgNotifyViewingTiming(bool enter) : m_enter(enter) {}
    bool IsEnterViewing() const { return m_enter; }

private:
    bool m_enter;
};

// Times one operation on a counter: a success with its duration once
// Succeeded is called, else a failure when the scope ends.
class CUICounterScope {
public:
    explicit CUICounterScope(CGCounter* counter);
    ~CUICounterScope();
    CUICounterScope(const CUICounterScope&) = delete;
    CUICounterScope& operator=(const CUICounterScope&) = delete;

    // Reports the milliseconds since construction; only the first call counts.
    void Succeeded();

private:
    CGCounter* m_counter; // not owned
    bool m_succeeded = false;
    CLogPerfCounter3 m_timer;
};

class CUIPerformanceObserver : public TIObserver<CVMsgCineContext>,
                               public TIObserver<CMsgNotifyViewingTiming>,
                               public TIObserver<CUIMsgViewportUpdated> {
public:
    CUIPerformanceObserver();
    // A viewing still being timed counts as failed.
    virtual ~CUIPerformanceObserver();
    CUIPerformanceObserver(const CUIPerformanceObserver&) = delete;
    CUIPerformanceObserver& operator=(const CUIPerformanceObserver&) = delete;

    bool IsTiming() const { return m_scope != nullptr; }

protected:
    void OnNotify(const CVMsgCineContext& message) override;
    void OnNotify(const CMsgNotifyViewingTiming& message) override;
    void OnNotify(const CUIMsgViewportUpdated& message) override;

private:
    void AttachUpdates();
    void DetachUpdates();

    std::unique_ptr<CUICounterScope> m_scope;
    bool m_updatesAttached = false;
};

namespace NAmdRegistration {

// Starts the workstation's measurement-data logger: configured for the
// module "Workstation", with no availability agent, and running.
void Init();

} // namespace NAmdRegistration
