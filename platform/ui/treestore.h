// The items of a tree control and the index of its visible rows: the rows
// that expanded, shown ancestors make visible, in display order, so that
// finding the item of a row, the row of an item and the rows of a page
// never walk the tree. The index is rebuilt once after the tree changed.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace NUi {

struct CTreeNode {
    CTreeNode* parent = nullptr; // null for a root item
    std::vector<std::unique_ptr<CTreeNode>> children;
    std::vector<CString> texts; // [0] the item's text, then the sub-items' texts
    UINT state = 0; // TVIS_ bits, the state image in the 0xF000 bits
    int image = 0;
    int selectedImage = 0;
    LPARAM param = 0;
    int childrenFlag = 0; // the record's children count: 0xFFFF before the children are known
    bool expanded = false;
    bool hidden = false;
    bool selected = false;
    int level = 0;
    int row = -1; // in the visible-row index; -1 when not visible
};

class CTreeStore {
public:
    CTreeStore();
    ~CTreeStore();
    CTreeStore(const CTreeStore&) = delete;
    CTreeStore& operator=(const CTreeStore&) = delete;

    // The invisible root whose children are the root items.
    CTreeNode* Root() { return &m_root; }
    bool IsRoot(const CTreeNode* node) const { return node == &m_root; }

    // Places a new node among the parent's children before position (clamped).
    CTreeNode* Insert(CTreeNode* parent, std::size_t position);
    // The position after which a node ordered by less goes (upper bound: equal ones keep their order).
    static std::size_t SortedPosition(const CTreeNode* parent, const std::function<int(const CTreeNode*)>& compare);
    std::size_t IndexInParent(const CTreeNode* node) const;
    // Removes the node and its descendants; before, each (children first) is
    // handed to the listener while still whole.
    void Remove(CTreeNode* node, const std::function<void(CTreeNode*)>& beforeDelete);
    void RemoveChildren(CTreeNode* node, const std::function<void(CTreeNode*)>& beforeDelete);

    void SetExpanded(CTreeNode* node, bool expanded);
    void SetHidden(CTreeNode* node, bool hidden);
    // Something that changes which rows are visible happened outside the store.
    void Changed() { m_dirty = true; }
    // Whether the index waits to be rebuilt.
    bool IsDirty() const { return m_dirty; }

    // The visible rows (rebuilt when the tree changed).
    const std::vector<CTreeNode*>& Rows();
    int RowCount() { return static_cast<int>(Rows().size()); }
    CTreeNode* NodeAt(int row);
    // The node's row, -1 when not visible.
    int RowOf(CTreeNode* node);
    // Whether every ancestor is expanded and neither it nor one of them is hidden.
    static bool IsShown(const CTreeNode* node);

    // Selection: the selected nodes in the order they were selected.
    void SetSelected(CTreeNode* node, bool selected);
    void ClearSelection();
    const std::vector<CTreeNode*>& Selection() const { return m_selection; }

    std::size_t Size() const { return m_size; }

private:
    void Rebuild();
    void ForgetRows();
    void Detach(CTreeNode* node, const std::function<void(CTreeNode*)>& beforeDelete);

    CTreeNode m_root;
    std::vector<CTreeNode*> m_rows;
    bool m_dirty = false;
    std::size_t m_size = 0;
    std::vector<CTreeNode*> m_selection; // in the order selected
};

} // namespace NUi
