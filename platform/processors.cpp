#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

void RunInParts(std::size_t n, std::size_t perPart, unsigned maxParts,
                const std::function<void(std::size_t, std::size_t)>& part) {
    if (n == 0) return;
    const std::size_t most = std::min<std::size_t>(UsableProcessorCount(), std::max(maxParts, 1u));
    const std::size_t parts = std::clamp<std::size_t>(n / std::max<std::size_t>(perPart, 1), 1, most);
    std::exception_ptr failed;
    std::vector<std::future<void>> others;
    others.reserve(parts - 1);
    for (std::size_t p = 1; p < parts; ++p) {
        const std::size_t begin = n * p / parts, end = n * (p + 1) / parts;
        try {
            others.push_back(std::async(std::launch::async, part, begin, end));
        } catch (const std::system_error&) {
            try {
                part(begin, end); // no thread to be had: this one does the part
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
    }
    try {
        part(0, n / parts);
    } catch (...) {
        if (!failed) failed = std::current_exception();
    }
    for (std::future<void>& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

} // namespace NPlat
