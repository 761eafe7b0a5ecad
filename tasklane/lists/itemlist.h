// TItemList: the keyed child list of TaskLane's items and lists. Entries
// stand in case-insensitive collation order of their keys; an item whose
// key is already held goes to the merge rule of its type, which keeps one
// of them (the lower rank's data wins) or refuses, leaving both side by side.
#pragma once

#include "basecraft/eventlog.h"
#include "basecraft/refobject.h"
#include "platform/collator.h"
#include "platform/cstring.h"

#include <cstddef>
#include <utility>
#include <vector>

template <class T, class Parent, bool (T::*Unlink)(ref_ptr<Parent>)>
class TItemList {
public:
    using KeyFn = CString (*)(T* item);
    // True when the existing item absorbed the new one (which is then dropped).
    using MergeFn = bool (*)(const ref_ptr<T>& existing, const ref_ptr<T>& added, int rank);

    TItemList(std::size_t capacity, KeyFn key, MergeFn merge) : m_key(key), m_merge(merge) {
        m_entries.reserve(capacity);
    }
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;
    // Children that outlive their parent hold no dangling link.
    ~TItemList() {
        for (SEntry& e : m_entries)
            if (e.item) (e.item.get()->*Unlink)(ref_ptr<Parent>());
    }

    int GetSize() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    bool IsIndex(int i) const { return i >= 0 && i < GetSize(); }
    const ref_ptr<T>& GetAt(int i) const { return m_entries.at(static_cast<std::size_t>(i)).item; }
    const CString& GetKeyAt(int i) const { return m_entries.at(static_cast<std::size_t>(i)).key; }
    int GetRankAt(int i) const { return m_entries.at(static_cast<std::size_t>(i)).rank; }
    // Neither removal clears the removed children's links.
    // An index out of range throws, as GetAt does, rather than erase
    // outside the list.
    void RemoveAt(int i) {
        m_entries.at(static_cast<std::size_t>(i));
        m_entries.erase(m_entries.begin() + i);
    }
    void RemoveAll() { m_entries.clear(); }

    // The item that stands for the key afterwards: the new one, or the
    // existing one that absorbed it.
    ref_ptr<T> Add(const ref_ptr<T>& item, int rank) {
        CString key = m_key(item.get());
        const std::size_t at = LowerBound(key);
        if (at < m_entries.size() && NPlat::CollateIgnoringCase(m_entries[at].key, key) == 0) {
            if (m_merge(m_entries[at].item, item, rank)) return m_entries[at].item;
            NGEventLog::LogIf(NGEventLog::Information, 12747,
                              [&] { return NGEventLog::CMessage(L"Item key not unique: %1") << key; });
            m_entries.push_back({std::move(key), item, rank});
            return item;
        }
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at), SEntry{std::move(key), item, rank});
        return item;
    }
    // The position of the entry with that key, or -1; an ordered lookup.
    int Find(const CString& key) const {
        const std::size_t at = LowerBound(key);
        if (at < m_entries.size() && NPlat::CollateIgnoringCase(m_entries[at].key, key) == 0)
            return static_cast<int>(at);
        return -1;
    }

private:
    struct SEntry {
        CString key;
        ref_ptr<T> item;
        int rank;
    };
    std::size_t LowerBound(const CString& key) const {
        std::size_t low = 0, high = m_entries.size();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (NPlat::CollateIgnoringCase(m_entries[mid].key, key) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    KeyFn m_key;
    MergeFn m_merge;
    std::vector<SEntry> m_entries;
};
