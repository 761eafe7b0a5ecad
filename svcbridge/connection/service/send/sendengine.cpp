/*
 * Runs worker threads that take due jobs from the queue, hand them to the sender and write the
 * outcome back. While a job is being sent, a CRun links the three: the sender reports to it, it
 * records results in the queue, and it keeps a copy of the progress in m_running for other threads
 * to read. m_lock guards that map and the two flags, and is released before the progress callback
 * runs. Workers sleep until the next job is due, and are woken early by a submission, a stop or
 * the end of the engine.
 */
#include "svcbridge/connection/service/send/sendengine.h"

#include "basecraft/eventlog.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace NCnSend {

namespace {

// The longest a worker sleeps without looking at the queue.
constexpr std::int64_t kMaxSleepSeconds = 60;

} // namespace

// One try of one job: records each status in the queue, keeps the job's
// progress and answers the sender's stop question.
class CSendEngine::CRun : public IStoreObserver {
public:
    // Keeps a reference to job, which must outlive the run; RunJob's own parameter does.
    CRun(CSendEngine* engine, const SJob& job) : m_engine(engine), m_job(job) {
        m_info.SetJobUID(job.m_uid);
        m_info.SetName(job.m_name);
        m_info.SetStartTime(job.m_started);
        m_info.SetPatientName(job.m_patientName);
        m_info.SetPatientID(job.m_patientId);
        m_info.SetStudyID(job.m_studyId);
        m_info.SetStudyDescription(job.m_studyDescription);
        m_info.SetEstimatedCompletion(-1);
        // A retried job starts with the objects earlier tries got through, so its progress does
        // not fall back to zero.
        m_done = job.CountObjects(objectDone);
        Publish(CSCNTransmitEventInfo::Started, CNSvc_AJ_Starting);
    }
    // Covers the way out of RunJob by an exception, where End is not reached; erasing the entry a
    // second time does no harm.
    ~CRun() override { Forget(); }

    void OnStage(CNSvc_ActiveJobStatus stage) override { Publish(CSCNTransmitEventInfo::Progress, stage); }
    void OnObject(int index, int status) override {
        m_engine->m_queue->RecordObject(m_job.m_uid, index, status);
        if (IsSentStatus(status)) ++m_done;
        Publish(CSCNTransmitEventInfo::Progress, m_info.GetStatus());
    }
    // Gives the sender one answer for two causes, a stop of this job and the end of the engine;
    // RunJob tells them apart afterwards.
    bool IsStopAsked() override { return m_engine->m_queue->IsStopAsked(m_job.m_uid) || m_engine->IsEnding(); }
    // The entry goes first, so a listener that asks GetProgress on the Ended event no longer finds
    // the job.
    void End() {
        Forget();
        m_info.SetMode(CSCNTransmitEventInfo::Ended);
        m_engine->Report(m_info);
    }

private:
    void Forget() {
        std::lock_guard guard(m_engine->m_lock);
        m_engine->m_running.erase(m_job.m_uid.ToString());
    }
    void Publish(CSCNTransmitEventInfo::EMode mode, CNSvc_ActiveJobStatus stage) {
        const std::size_t total = m_job.m_objects.size();
        m_info.SetMode(mode);
        m_info.SetStatus(stage);
        // Rounds down: 2 of 3 objects give 66, and 100 appears only when the last one is through.
        // A job without objects counts as complete.
        m_info.SetCompletion(total ? static_cast<int>(100 * static_cast<std::size_t>(m_done) / total) : 100);
        {
            std::lock_guard guard(m_engine->m_lock);
            m_engine->m_running[m_job.m_uid.ToString()] = m_info;
        }
        // Called after the lock is released, as the callback may itself call GetProgress, which
        // takes m_lock.
        m_engine->Report(m_info);
    }

    CSendEngine* m_engine;
    const SJob& m_job;
    CSCNTransmitEventInfo m_info;
    int m_done = 0;
};

CSendEngine::CSendEngine(CSendQueue* queue, CString workFolder, FProgress progress, FClock clock)
    : m_queue(queue), m_sender(std::move(workFolder)), m_progress(std::move(progress)), m_clock(std::move(clock)) {}

CSendEngine::~CSendEngine() {
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

void CSendEngine::Start(int workers) {
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { Work(); });
}

void CSendEngine::Wake() {
    {
        std::lock_guard guard(m_lock);
        // The flag keeps a wake that comes between a worker's look at the queue and its sleep from
        // being lost.
        m_woken = true;
    }
    m_wake.notify_all();
}

bool CSendEngine::Stop(const CGUID& job) {
    const bool stopped = m_queue->Stop(job);
    Wake();
    return stopped;
}

bool CSendEngine::GetProgress(const CGUID& job, CSCNTransmitEventInfo* info) const {
    std::lock_guard guard(m_lock);
    const auto found = m_running.find(job.ToString());
    if (found == m_running.end()) return false;
    *info = found->second;
    return true;
}

std::vector<CGUID> CSendEngine::GetRunning() const {
    std::lock_guard guard(m_lock);
    std::vector<CGUID> jobs;
    for (const auto& [uid, info] : m_running) jobs.push_back(info.GetJobUID());
    return jobs;
}

bool CSendEngine::IsEnding() const {
    std::lock_guard guard(m_lock);
    return m_ending;
}

std::int64_t CSendEngine::Now() const { return m_clock ? m_clock() : static_cast<std::int64_t>(std::time(nullptr)); }

void CSendEngine::Report(const CSCNTransmitEventInfo& info) const {
    if (m_progress) m_progress(info);
}

void CSendEngine::Work() {
    while (!IsEnding()) {
        SJob job;
        std::int64_t due = 0;
        std::int64_t wait = kMaxSleepSeconds;
        try {
            if (m_queue->TakeNext(Now(), &job)) {
                RunJob(std::move(job));
                continue;
            }
            // Due in 5 seconds gives 5, due in 300 gives 60, and an overdue job gives 0. After an
            // exception wait is still 60, so a failing queue does not make the worker spin.
            if (m_queue->NextDue(&due)) wait = std::max<std::int64_t>(0, std::min(wait, due - Now()));
        } catch (const std::exception& e) {
            // A job whose try could not be ended stays running in the file
            // and is queued again at the next start.
            NGEventLog::LogIf(NGEventLog::Error, 14605, [&] {
                return NGEventLog::CMessage(L"The transmission queue cannot be used: %1") << e.what();
            });
        } catch (...) {
            NGEventLog::LogIf(NGEventLog::Error, 14605,
                              NGEventLog::CMessage(L"The transmission queue cannot be used: %1") << L"unknown error");
        }
        std::unique_lock guard(m_lock);
        // A job due within the second is looked for again after a short
        // while: the clock has no finer grain.
        m_wake.wait_for(guard, wait == 0 ? std::chrono::milliseconds(200) : std::chrono::seconds(wait),
                        [this] { return m_ending || m_woken; });
        m_woken = false;
    }
}

void CSendEngine::RunJob(SJob job) {
    // Made before the send, so the Started event comes first and the job is listed as running
    // throughout.
    CRun run(this, job);
    SSendOutcome outcome;
    try {
        outcome = m_sender.Send(job, &run);
    } catch (const std::exception& e) {
        outcome.m_error = CString::FromUtf8(e.what());
    } catch (...) {
        outcome.m_error = L"the sender failed";
    }
    // The queue is asked again because a stop of the job itself must still reach EndTry and be
    // recorded, even while the engine ends. Otherwise the row stays in the running state, which
    // CSendQueue::Open turns back into queued.
    if (IsEnding() && outcome.m_stopped && !m_queue->IsStopAsked(job.m_uid)) {
        // Ended with the service: the job goes on with its next start.
        run.End();
        return;
    }
    // Comes before run.End, so the result is already in the queue when the Ended event goes out.
    // An exception from the sender gets here too and counts as a failed try.
    const EJobState state = m_queue->EndTry(job.m_uid, Now(), outcome.m_error);
    if (state == jobWaiting || state == jobFailed)
        NGEventLog::LogIf(state == jobFailed ? NGEventLog::Error : NGEventLog::Warning, 14606, [&] {
            return NGEventLog::CMessage(L"Transmission %1 to %2 %3: %4")
                   << job.m_uid.ToString() << job.m_destination.m_calledAe
                   << (state == jobFailed ? L"failed" : L"waits for its next try")
                   << (outcome.m_error.IsEmpty() ? CString(L"objects were refused") : outcome.m_error);
        });
    run.End();
}

} // namespace NCnSend
