// RGQ<T>: an owning list of pointers: the list deletes the objects it holds
// when they are truncated away or when it is destroyed.
#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

template <class T>
class RGQ {
public:
    RGQ() = default;
    RGQ(const RGQ&) = delete;
    RGQ& operator=(const RGQ&) = delete;
    RGQ(RGQ&&) noexcept = default;
    RGQ& operator=(RGQ&&) noexcept = default;
    ~RGQ() = default;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    T* GetAt(int i) const { return m_items.at(Index(i)).get(); }
    T* operator[](int i) const { return GetAt(i); }

    // Takes ownership; an object that cannot be appended is deleted. The index of the new element.
    int Add(std::unique_ptr<T> item) {
        m_items.push_back(std::move(item));
        return GetSize() - 1;
    }
    // Deletes the elements from index on and shortens the list to index.
    void Truncate(int index) {
        if (index < 0) throw std::out_of_range("RGQ::Truncate");
        if (static_cast<std::size_t>(index) < m_items.size()) m_items.resize(static_cast<std::size_t>(index));
    }
    void RemoveAll() { Truncate(0); }
    // The owning pointers themselves, for removing, replacing and sorting in place.
    std::vector<std::unique_ptr<T>>& Items() { return m_items; }
    const std::vector<std::unique_ptr<T>>& Items() const { return m_items; }
    void Reserve(int count) {
        if (count > 0) m_items.reserve(static_cast<std::size_t>(count));
    }

private:
    static std::size_t Index(int i) {
        if (i < 0) throw std::out_of_range("RGQ index");
        return static_cast<std::size_t>(i);
    }
    std::vector<std::unique_ptr<T>> m_items;
};
