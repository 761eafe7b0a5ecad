/*
 * Start packs a range read into a shared SState and queues it. One of two pool threads takes it,
 * fills the buffer, runs the optional callback and marks the state done, which wakes Wait or
 * Cancel. Handle and pool share the state, so whichever lets go last frees the buffer and closes
 * the duplicated descriptor. The pool's mutex guards the queue and the stop flag, each state's
 * mutex its progress flags, and the two are not held together.
 */
#include "tagstream/readahead.h"

#include "platform/fileread.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace NDcm {

// The worker reads fd, offset and then without the mutex, as they are set before queueing and not
// changed afterwards. It fills bytes unlocked too: Wait touches them only once done is set.
struct CReadAhead::SState {
    int fd = -1;
    ULONGLONG offset = 0;
    CFileStore bytes;
    std::function<void(const CFileStore&)> then;
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool started = false;
    bool done = false;
    int error = 0;
    bool complete = false; // every byte arrived

    void Finish(bool all, int code) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            complete = all;
            error = code;
            done = true;
        }
        doneSignal.notify_all();
    }
    ~SState() {
        if (fd >= 0) NPlat::CloseDescriptor(fd);
    }
};

namespace {

// The worker threads of the read-ahead, started on first use and stopped
// at exit; reads still queued then are finished as failed, so that nobody
// waits for them for ever.
class CReadAheadPool {
public:
    static CReadAheadPool& Instance() {
        static CReadAheadPool pool;
        return pool;
    }

    void Queue(std::shared_ptr<CReadAhead::SState> job) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_stopping) {
                m_jobs.push_back(std::move(job));
                m_signal.notify_one();
                return;
            }
        }
        // During exit the job is failed at once instead of queued, so Start still returns a handle
        // and Wait reports ECANCELED.
        job->Finish(false, ECANCELED);
    }

    ~CReadAheadPool() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_signal.notify_all();
        for (std::thread& t : m_threads) t.join();
        for (auto& job : m_jobs) job->Finish(false, ECANCELED);
    }

private:
    static constexpr int kThreads = 2;

    CReadAheadPool() {
        for (int i = 0; i < kThreads; ++i) m_threads.emplace_back([this] { Run(); });
    }

    void Run() {
        for (;;) {
            std::shared_ptr<CReadAhead::SState> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_signal.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            {
                // Testing done and setting started under one lock means that either Cancel drops
                // the job or the worker owns it, not both.
                std::lock_guard<std::mutex> lock(job->mutex);
                if (job->done) continue; // cancelled while queued
                job->started = true;
            }
            Read(*job);
        }
    }

    static void Read(CReadAhead::SState& job) {
        BYTE* target = job.bytes.GetData();
        const UINT length = job.bytes.GetLength();
        UINT total = 0;
        // ReadAt may deliver less than asked: for 10 bytes, 6 and then 4 end the loop with total
        // 10. If the file ends after 6, the next call gives 0 and the job finishes incomplete with
        // error 0.
        while (total < length) {
            int error = 0;
            const long n = NPlat::ReadAt(job.fd, target + total, length - total, job.offset + total, &error);
            if (n < 0) {
                job.Finish(false, error);
                return;
            }
            if (n == 0) break;
            total += static_cast<UINT>(n);
        }
        if (total == length && job.then) {
            try {
                job.then(job.bytes);
            } catch (...) {
                // The step after the read is the caller's extra: the bytes stand without it.
            }
        }
        job.Finish(total == length, 0);
    }

    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::deque<std::shared_ptr<CReadAhead::SState>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

} // namespace

std::shared_ptr<CReadAhead> CReadAhead::Start(int fd, ULONGLONG offset, unsigned int length,
                                              std::function<void(const CFileStore&)> then) {
    auto state = std::make_shared<SState>();
    state->offset = offset;
    state->then = std::move(then);
    try {
        state->bytes = CFileStore::CreateMemoryForOverwrite(length);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
    state->fd = NPlat::DuplicateDescriptor(fd);
    if (state->fd < 0) return nullptr;
    CReadAheadPool::Instance().Queue(state);
    return std::shared_ptr<CReadAhead>(new CReadAhead(std::move(state)));
}

CReadAhead::~CReadAhead() { Cancel(); }

// The bytes leave the state here, so a second call after a complete read returns an empty store
// with error 0.
CFileStore CReadAhead::Wait(int* error) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->doneSignal.wait(lock, [this] { return m_state->done; });
    *error = m_state->error;
    if (!m_state->complete) return CFileStore();
    CFileStore bytes = m_state->bytes;
    m_state->bytes = CFileStore();
    return bytes;
}

void CReadAhead::Cancel() {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // A started read is not broken off but waited for, so the callback has returned by the time
    // the destructor ends. A dropped job stays in the queue, with its buffer and descriptor, until
    // a worker discards it.
    if (!m_state->started && !m_state->done) {
        m_state->done = true;
        m_state->error = ECANCELED;
        return;
    }
    m_state->doneSignal.wait(lock, [this] { return m_state->done; });
}

} // namespace NDcm
