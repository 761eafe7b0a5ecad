// CGThrobWorker: a ready-made worker thread that runs one calculation on
// request, can be asked to cancel it, and tells whether it is busy.
#pragma once

#include "basecraft/throb.h"
#include "platform/syncobjects.h"

// The work of a CGThrobWorker. A long calculation polls
// CGThrobWorker::IsSignaledCancel() to stop early.
class ICalculate {
public:
    virtual void Calculate() = 0;

protected:
    ~ICalculate() = default;
};

class CGThrobWorker : public CGThrob {
public:
    // The calculation is not owned and must outlive the worker.
    CGThrobWorker(const CString& name, const CString& prefix, ICalculate* calculation);

    // Starts a calculation when the worker is idle (waiting up to 1 s for
    // that); logs whether it started.
    void StartCalculation();
    // True at once when idle; otherwise asks the calculation to stop and
    // gives it 100 ms; true when the worker became idle.
    bool CancelCalculation();
    // Waits for the calculation to end; false when the caller's terminate event came first.
    bool WaitForCompletion() const;
    bool IsCalculating() const;
    bool IsSignaledCancel() const;

    // Cancels the calculation, then stops the thread.
    void TerminateThread(COstrelTick timeout) override;

protected:
    // Waits for each start and runs the calculation, until the terminate event.
    int Main() override;

private:
    mutable CEvent m_start{false, true};
    mutable CEvent m_cancel{false, true};
    mutable CEvent m_started{false, true};
    mutable CEvent m_idle{false, true};
    ICalculate* m_pCalculation;
};
