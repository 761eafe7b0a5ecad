// TRInstanceHolder: the holder of a process-wide object made on first use.
// The first callers, on any threads, make it once under a mutex; later
// callers read the atomic pointer without the lock. Reset deletes the
// object, and the next call makes a new one.
#pragma once

#include <atomic>
#include <mutex>

template <class T>
class TRInstanceHolder {
public:
    TRInstanceHolder() = default;
    TRInstanceHolder(const TRInstanceHolder&) = delete;
    TRInstanceHolder& operator=(const TRInstanceHolder&) = delete;
    ~TRInstanceHolder() { Reset(); }

    // The object, made by make() when there is none; a null from make()
    // leaves the holder empty for the next caller to try again.
    template <class Make>
    T* Get(Make make) {
        if (T* object = m_object.load(std::memory_order_acquire)) return object;
        const std::lock_guard<std::mutex> lock(m_mutex);
        T* object = m_object.load(std::memory_order_relaxed);
        if (!object) {
            object = make();
            m_object.store(object, std::memory_order_release);
        }
        return object;
    }
    // The object without making one.
    T* Peek() const { return m_object.load(std::memory_order_acquire); }
    void Reset() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        delete m_object.exchange(nullptr, std::memory_order_acq_rel);
    }

private:
    std::mutex m_mutex;
    std::atomic<T*> m_object{nullptr};
};
