// NCnSend::CSendEngine: the workers that take due jobs from the send queue
// one after the other, send each through a storage association, record
// every object's status in the queue as it arrives, retry or end the job
// as its destination's settings say, and report progress of running jobs.
#pragma once

#include "svcbridge/connection/cneventinfo.h"
#include "svcbridge/connection/service/send/sendqueue.h"
#include "svcbridge/connection/service/send/storesender.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace NCnSend {

class CSendEngine {
public:
    // Called on a worker thread for each start, progress and end of a job.
    using FProgress = std::function<void(const CSCNTransmitEventInfo&)>;
    // Seconds since 1970, UTC; the system clock unless a test gives one.
    using FClock = std::function<std::int64_t()>;

    CSendEngine(CSendQueue* queue, CString workFolder, FProgress progress = {}, FClock clock = {});
    // Ends the workers; a job being sent stops after its current object and
    // stays pending.
    ~CSendEngine();
    CSendEngine(const CSendEngine&) = delete;
    CSendEngine& operator=(const CSendEngine&) = delete;

    // Starts the workers: each sends one job at a time.
    void Start(int workers = 1);
    // Looks for due jobs now (after a submission).
    void Wake();
    // Stops a pending job; one being sent ends after its current object.
    bool Stop(const CGUID& job);
    // The progress of a job being sent; false for another one.
    bool GetProgress(const CGUID& job, CSCNTransmitEventInfo* info) const;
    std::vector<CGUID> GetRunning() const;

private:
    class CRun;

    void Work();
    void RunJob(SJob job);
    std::int64_t Now() const;
    bool IsEnding() const;
    void Report(const CSCNTransmitEventInfo& info) const;

    CSendQueue* m_queue;
    CStoreSender m_sender;
    FProgress m_progress;
    FClock m_clock;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_ending = false; // under m_lock
    bool m_woken = false; // under m_lock
    std::map<CString, CSCNTransmitEventInfo> m_running; // under m_lock, by job UID
    std::vector<std::thread> m_workers;
};

} // namespace NCnSend
