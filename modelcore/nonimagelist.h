// CDNonImageList: one of a study's owned lists of non-image objects, in the
// order the study keeps them, with the rules every such list follows: an
// object added under an instance UID the list holds replaces the old one,
// and the study link of an object is set while the list holds it.
#pragma once

#include "basecraft/guid.h"

#include <memory>
#include <vector>

class CDStudy;

template <class T>
class CDNonImageList {
public:
    using Items = std::vector<std::unique_ptr<T>>;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // The index is not checked.
    T* Get(int index) const { return m_items[static_cast<std::size_t>(index)].get(); }
    typename Items::const_iterator begin() const { return m_items.begin(); }
    typename Items::const_iterator end() const { return m_items.end(); }

    int FindIndex(const CGUID& uid) const {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->GetInstanceUID() == uid) return static_cast<int>(i);
        return -1;
    }
    T* Find(const CGUID& uid) const {
        const int index = FindIndex(uid);
        return index < 0 ? nullptr : Get(index);
    }

    // A replaced object is destroyed and its successor marked changed; the
    // old UID is not recorded as removed, since the UID stays in the study.
    void AddOrReplace(std::unique_ptr<T> object, CDStudy* study) {
        object->SetStudy(study);
        const int index = FindIndex(object->GetInstanceUID());
        if (index < 0) {
            m_items.push_back(std::move(object));
            return;
        }
        object->MarkChanged(true);
        m_items[static_cast<std::size_t>(index)] = std::move(object);
    }
    // Null for an index out of range.
    std::unique_ptr<T> RemoveAt(int index) {
        if (index < 0 || index >= GetCount()) return nullptr;
        std::unique_ptr<T> object = std::move(m_items[static_cast<std::size_t>(index)]);
        m_items.erase(m_items.begin() + index);
        object->SetStudy(nullptr);
        return object;
    }
    // Destroys every object for which drop says so; their instance UIDs are
    // appended to removed.
    template <class Predicate>
    void RemoveIf(Predicate drop, RG<CGUID>* removed) {
        for (std::size_t i = 0; i < m_items.size();) {
            if (drop(*m_items[i])) {
                removed->Add(m_items[i]->GetInstanceUID());
                m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    void Clear() { m_items.clear(); }

private:
    Items m_items;
};
