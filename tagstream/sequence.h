// NDcm::CSequence: the value of an SQ element: its items, each a data set
// owned by the sequence, and a link to the data set that holds it.
#pragma once

#include <memory>
#include <vector>

namespace NDcm {

class CDump;
class CSet;

class CSequence {
public:
    CSequence();
    ~CSequence();
    CSequence(const CSequence&) = delete;
    CSequence& operator=(const CSequence&) = delete;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    // The index must be below GetSize(): std::out_of_range otherwise.
    CSet& GetAt(int index);
    const CSet& GetAt(int index) const;

    // Takes the item and inserts it at index (0 to the item count); the
    // item's parent becomes this sequence. A null item or a bad index is refused.
    bool InsertSet(int index, std::unique_ptr<CSet> item);
    // Appends copies of the other's items.
    void Copy(const CSequence& other);
    // Hands the item at index to the caller, detached; it keeps the
    // character sets it inherited. Null for a bad index.
    std::unique_ptr<CSet> RemoveSet(int index);

    const CSet* GetParent() const { return m_parent; }
    void SetParent(const CSet* parent) { m_parent = parent; }

    void Dump(CDump* dump) const;
    // Dumps to the standard error stream of the process's console.
    void Dump() const;

private:
    const CSet* m_parent = nullptr;
    std::vector<std::unique_ptr<CSet>> m_items;
};

} // namespace NDcm
