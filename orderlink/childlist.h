// TRRisChildren: a parent's counted list of children whose plain link back
// to the parent the parent clears before a child leaves the list, so that
// no child points to a parent it no longer belongs to. The filled flag
// tells a list that was never filled (size -1) from an empty one.
#pragma once

#include "basecraft/refobject.h"

#include <vector>

template <class Child, class Parent, bool (Child::*Unlink)(ref_ptr<Parent>)>
class TRRisChildren {
public:
    TRRisChildren() = default;
    TRRisChildren(const TRRisChildren&) = delete;
    TRRisChildren& operator=(const TRRisChildren&) = delete;
    ~TRRisChildren() { UnlinkAll(); }

    // Index of the new child. The child's link is the caller's to set.
    int Add(ref_ptr<Child> child) {
        m_filled = true;
        m_children.push_back(std::move(child));
        return Count() - 1;
    }
    int Count() const { return static_cast<int>(m_children.size()); }
    // The count once filled, else -1: the caller has still to ask for the children.
    int FilledSize() const { return m_filled ? Count() : -1; }
    bool IsIndex(int index) const { return index >= 0 && index < Count(); }
    // Throws std::out_of_range for an index outside the list.
    ref_ptr<Child> GetAt(int index) const { return m_children.at(static_cast<std::size_t>(index)); }
    void RemoveAt(int index) {
        const ref_ptr<Child> child = GetAt(index);
        Clear(child);
        m_children.erase(m_children.begin() + index);
        m_filled = !m_children.empty();
    }
    void RemoveAll() {
        UnlinkAll();
        m_children.clear();
        m_filled = false;
    }

private:
    static void Clear(const ref_ptr<Child>& child) {
        if (child) (child.get()->*Unlink)(ref_ptr<Parent>());
    }
    void UnlinkAll() {
        for (const ref_ptr<Child>& child : m_children) Clear(child);
    }

    std::vector<ref_ptr<Child>> m_children;
    bool m_filled = false;
};

// A child's plain link to its parent: no count is held, and the getter hands
// out a new counted reference.
template <class Parent>
class TRRisLink {
public:
    bool Set(const ref_ptr<Parent>& parent) {
        m_parent = parent.get();
        return true;
    }
    ref_ptr<Parent> Get() const { return ref_ptr<Parent>(m_parent); }

private:
    Parent* m_parent = nullptr;
};
