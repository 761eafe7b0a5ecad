// The process-wide object of a class, made once by the first caller on any
// thread and kept until the library is unloaded; later callers read it
// without the lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

template <class T, class Make>
T* OnceInstance(Make make) {
    static std::mutex sect;
    static std::unique_ptr<T> instance;
    static std::atomic<T*> published{nullptr};
    if (T* object = published.load(std::memory_order_acquire)) return object;
    const std::lock_guard<std::mutex> lock(sect);
    if (!instance) {
        instance.reset(make());
        published.store(instance.get(), std::memory_order_release);
    }
    return instance.get();
}
