// RGR<T>: a growable array of reference-counted objects; the array holds
// one reference to each object it lists.
#pragma once

#include "basecraft/refobject.h"

#include <stdexcept>
#include <vector>

template <class T>
class RGR {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    T* GetAt(int i) const { return m_items.at(Index(i)).get(); }
    T* operator[](int i) const { return GetAt(i); }

    // Index of the new element.
    int Add(T* item) {
        m_items.emplace_back(item);
        return GetSize() - 1;
    }
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    static std::size_t Index(int i) {
        if (i < 0) throw std::out_of_range("RGR index");
        return static_cast<std::size_t>(i);
    }
    std::vector<ref_ptr<T>> m_items;
};
