#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace NPlat {

unsigned UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

namespace {

// The threads of RunDetached are made by a thread of their own. Making a
// thread waits while another thread loads a module (the new thread's
// thread-local storage is set up under the loader's lock), and the work a
// program starts early loads modules: the caller, the program's main thread,
// does not wait with it. Made once and never ended: a thread may be made as
// long as the process runs.
class CSpawner {
public:
    static CSpawner* Instance() {
        static CSpawner* const s_spawner = [] {
            auto* spawner = new CSpawner;
            try {
                std::thread([spawner] { spawner->Loop(); }).detach();
                return spawner;
            } catch (const std::system_error&) {
                delete spawner;
                return static_cast<CSpawner*>(nullptr);
            }
        }();
        return s_spawner;
    }

    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(m_lock);
            m_work.push_back(std::move(work));
        }
        m_posted.notify_one();
    }

private:
    void Loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(m_lock);
                m_posted.wait(lock, [this] { return !m_work.empty(); });
                work = std::move(m_work.front());
                m_work.pop_front();
            }
            try {
                std::thread(work).detach(); // a copy: a thread that fails to start destroys what it was given
            } catch (const std::system_error&) {
                work(); // no new thread: this one does it
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_work;
};

} // namespace

bool RunDetached(std::function<void()> work) {
    CSpawner* spawner = CSpawner::Instance();
    if (!spawner) return false;
    spawner->Post(std::move(work));
    return true;
}

namespace {

struct SEarlyWork {
    std::mutex lock;
    std::condition_variable ended;
    std::size_t running = 0; // under lock
};

SEarlyWork& EarlyWork() {
    static SEarlyWork* const s_work = new SEarlyWork; // never deleted: the work may end after main
    return *s_work;
}

void EndEarlyWork() {
    SEarlyWork& early = EarlyWork();
    std::lock_guard lock(early.lock);
    if (--early.running == 0) early.ended.notify_all();
}

} // namespace

bool RunEarly(std::function<void()> work) {
    SEarlyWork& early = EarlyWork();
    {
        std::lock_guard lock(early.lock);
        ++early.running;
    }
    // Ended when the last copy of the work goes: after it ran, or when no
    // thread could be had for it.
    struct SEnd {
        ~SEnd() { EndEarlyWork(); }
    };
    return RunDetached([work = std::move(work), end = std::make_shared<SEnd>()] { work(); });
}

void AwaitEarlyWork() {
    SEarlyWork& early = EarlyWork();
    std::unique_lock lock(early.lock);
    early.ended.wait(lock, [&] { return early.running == 0; });
}

namespace {

// The threads that run the parts of RunInParts: made once, on first use,
// and kept, so that a call does not wait for threads to be made (which
// waits on the loader's lock while a module loads) and each keeps its
// heap. A caller runs its own parts that no thread has taken yet while it
// waits, so that parts that themselves run in parts, or a pool whose
// threads are not made yet (or after a fork), still end.
class CPartPool {
public:
    using CPart = std::function<void(std::size_t, std::size_t)>;

    static CPartPool& Instance() {
        static CPartPool* const s_pool = new CPartPool; // never deleted: its threads run until the process ends
        return *s_pool;
    }

    void Run(std::size_t n, std::size_t parts, const CPart& part) {
        SGroup group;
        {
            std::lock_guard lock(m_lock);
            for (std::size_t p = 1; p < parts; ++p)
                m_tasks.push_back({&part, n * p / parts, n * (p + 1) / parts, &group});
            group.pending = parts - 1;
        }
        m_posted.notify_all();
        RunTask({&part, 0, n / parts, &group}, false);
        std::unique_lock lock(m_lock);
        while (group.pending > 0) {
            const auto own =
                std::find_if(m_tasks.begin(), m_tasks.end(), [&](const STask& t) { return t.group == &group; });
            if (own == m_tasks.end()) {
                group.ended.wait(lock);
                continue;
            }
            const STask task = *own;
            m_tasks.erase(own);
            lock.unlock();
            RunTask(task, true);
            lock.lock();
        }
        if (group.failed) std::rethrow_exception(group.failed);
    }

private:
    struct SGroup {
        std::size_t pending = 0; // parts not ended, under m_lock
        std::exception_ptr failed; // the first part's exception, under m_lock
        std::condition_variable ended;
    };
    struct STask {
        const CPart* part;
        std::size_t begin, end;
        SGroup* group;
    };

    CPartPool() {
        const unsigned others = std::min(UsableProcessorCount(), kMostThreads) - 1;
        for (unsigned i = 0; i < others; ++i)
            if (!RunDetached([this] { Work(); })) break;
    }

    void Work() {
        for (;;) {
            STask task{};
            {
                std::unique_lock lock(m_lock);
                m_posted.wait(lock, [this] { return !m_tasks.empty(); });
                task = m_tasks.front();
                m_tasks.pop_front();
            }
            RunTask(task, true);
        }
    }

    // The part run, its exception kept; counted as ended when counts.
    void RunTask(const STask& task, bool counts) {
        std::exception_ptr failed;
        try {
            (*task.part)(task.begin, task.end);
        } catch (...) {
            failed = std::current_exception();
        }
        std::lock_guard lock(m_lock);
        if (failed && !task.group->failed) task.group->failed = failed;
        if (counts && --task.group->pending == 0) task.group->ended.notify_all();
    }

    static constexpr unsigned kMostThreads = 8;
    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<STask> m_tasks;
};

} // namespace

void RunInParts(std::size_t n, std::size_t perPart, unsigned maxParts,
                const std::function<void(std::size_t, std::size_t)>& part) {
    if (n == 0) return;
    const std::size_t most = std::min<std::size_t>(UsableProcessorCount(), std::max(maxParts, 1u));
    const std::size_t parts = std::clamp<std::size_t>(n / std::max<std::size_t>(perPart, 1), 1, most);
    if (parts == 1) return part(0, n);
    CPartPool::Instance().Run(n, parts, part);
}

} // namespace NPlat
