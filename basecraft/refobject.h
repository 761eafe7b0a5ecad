// CRefObject: intrusive reference counting with interlocked counters. An
// object starts with no reference and destroys itself (Destroy) when its
// last reference is released; ref_ptr<T> holds one reference.
#pragma once

#include <atomic>
#include <utility>

class CRefObject {
public:
    long AddRef() const { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    long Release() const {
        const long left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) const_cast<CRefObject*>(this)->Destroy();
        return left;
    }
    // Adds a reference only while the object has one: false when its last
    // reference is gone and it is being destroyed (or was never counted).
    bool TryAddRef() const {
        long refs = m_refs.load(std::memory_order_relaxed);
        while (refs > 0)
            if (m_refs.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed)) return true;
        return false;
    }
    long GetRefCount() const { return m_refs.load(std::memory_order_relaxed); }

protected:
    CRefObject() = default;
    // A copy is a new object with references of its own.
    CRefObject(const CRefObject&) {}
    CRefObject& operator=(const CRefObject&) { return *this; }
    virtual ~CRefObject() = default;
    // GCC 12, guessing the object's type where it inlines Release, takes this
    // base's own deleting destructor for the object's and warns of a delete
    // inside an object whose base lies further in: the virtual call deletes
    // the whole object.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif
    virtual void Destroy() { delete this; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

private:
    mutable std::atomic<long> m_refs{0};
};

template <class T>
class ref_ptr {
public:
    ref_ptr() = default;
    ref_ptr(T* object) : m_p(object) {
        if (m_p) m_p->AddRef();
    }
    ref_ptr(const ref_ptr& other) : ref_ptr(other.m_p) {}
    ref_ptr(ref_ptr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ref_ptr() {
        if (m_p) m_p->Release();
    }
    ref_ptr& operator=(ref_ptr other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const ref_ptr& a, const ref_ptr& b) { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};
