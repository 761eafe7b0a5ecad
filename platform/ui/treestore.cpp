/*
 * Owns the tree's nodes through each parent's child list and keeps a flat list of the visible ones
 * for lookups between row and node. Changes only mark that list dirty, and the next Rows, NodeAt
 * or RowOf rebuilds it. The row list and the selection hold plain pointers, so a removal runs the
 * listener and unselects first, then empties the row list, and only then frees the nodes.
 */
#include "platform/ui/treestore.h"

#include <algorithm>

namespace NUi {

// The level of -1 gives the root items level 0 in Insert.
CTreeStore::CTreeStore() {
    m_root.expanded = true;
    m_root.level = -1;
}

CTreeStore::~CTreeStore() = default;

CTreeNode* CTreeStore::Insert(CTreeNode* parent, std::size_t position) {
    auto node = std::make_unique<CTreeNode>();
    node->parent = parent;
    node->level = parent->level + 1;
    CTreeNode* raw = node.get();
    position = std::min(position, parent->children.size());
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), std::move(node));
    ++m_size;
    // Under a collapsed or hidden branch the new node keeps its row of -1 and the index stays
    // valid.
    if (IsShown(parent) && parent->expanded) m_dirty = true;
    return raw;
}

std::size_t CTreeStore::SortedPosition(const CTreeNode* parent, const std::function<int(const CTreeNode*)>& compare) {
    // compare(existing) > 0 when the new node goes before the existing one.
    std::size_t low = 0, high = parent->children.size();
    // Zero or a positive result puts the new node after the existing one. With children 10, 20,
    // 20, 30, a new 20 and a comparison of new minus existing, the search tests the second 20 (low
    // becomes 3), then 30 (high becomes 3) and returns 3.
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (compare(parent->children[mid].get()) >= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

std::size_t CTreeStore::IndexInParent(const CTreeNode* node) const {
    const auto& siblings = node->parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node) return i;
    return siblings.size();
}

// Frees nothing, so the listener still finds the node in its parent's list. It must not add or
// remove children meanwhile, as the loop walks the live list.
void CTreeStore::Detach(CTreeNode* node, const std::function<void(CTreeNode*)>& beforeDelete) {
    for (auto& child : node->children) Detach(child.get(), beforeDelete);
    if (beforeDelete) beforeDelete(node);
    if (node->selected) SetSelected(node, false);
    --m_size;
}

void CTreeStore::ForgetRows() {
    // Before nodes go: the index must not keep their addresses.
    for (CTreeNode* node : m_rows) node->row = -1;
    m_rows.clear();
    m_dirty = true;
}

void CTreeStore::Remove(CTreeNode* node, const std::function<void(CTreeNode*)>& beforeDelete) {
    if (!node || IsRoot(node)) return;
    Detach(node, beforeDelete);
    ForgetRows(); // after the listeners, which may have asked for rows
    auto& siblings = node->parent->children;
    const auto at = std::find_if(siblings.begin(), siblings.end(), [node](const auto& c) { return c.get() == node; });
    if (at != siblings.end()) siblings.erase(at);
    m_dirty = true;
}

void CTreeStore::RemoveChildren(CTreeNode* node, const std::function<void(CTreeNode*)>& beforeDelete) {
    if (node->children.empty()) return;
    for (auto& child : node->children) Detach(child.get(), beforeDelete);
    ForgetRows();
    node->children.clear();
}

void CTreeStore::SetExpanded(CTreeNode* node, bool expanded) {
    if (node->expanded == expanded) return;
    node->expanded = expanded;
    if (!node->children.empty() && IsShown(node)) m_dirty = true;
}

void CTreeStore::SetHidden(CTreeNode* node, bool hidden) {
    if (node->hidden == hidden) return;
    const bool shownBefore = IsShown(node);
    node->hidden = hidden;
    if (shownBefore || IsShown(node)) m_dirty = true;
}

bool CTreeStore::IsShown(const CTreeNode* node) {
    if (node->hidden) return false;
    for (const CTreeNode* p = node->parent; p && p->parent; p = p->parent)
        if (!p->expanded || p->hidden) return false;
    return true;
}

const std::vector<CTreeNode*>& CTreeStore::Rows() {
    if (m_dirty) Rebuild();
    return m_rows;
}

CTreeNode* CTreeStore::NodeAt(int row) {
    const auto& rows = Rows();
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

int CTreeStore::RowOf(CTreeNode* node) {
    if (!node || IsRoot(node)) return -1;
    Rows();
    return node->row;
}

void CTreeStore::Rebuild() {
    // Old rows are cleared first, because the walk below does not reach nodes under a collapsed or
    // hidden one.
    for (CTreeNode* node : m_rows) node->row = -1;
    m_rows.clear();
    m_rows.reserve(m_size);
    // Depth first without recursion: deep trees do not grow the stack.
    struct CStep {
        CTreeNode* parent;
        std::size_t next;
    };
    std::vector<CStep> stack{{&m_root, 0}};
    while (!stack.empty()) {
        CStep& top = stack.back();
        if (top.next >= top.parent->children.size()) {
            stack.pop_back();
            continue;
        }
        // next advances before the push below, which may move the stack's storage and leave top
        // dangling.
        CTreeNode* node = top.parent->children[top.next++].get();
        node->row = -1;
        // Drops the whole subtree: an expanded A with B and a hidden C, followed by D, gives A 0,
        // B 1, D 2.
        if (node->hidden) continue;
        node->row = static_cast<int>(m_rows.size());
        m_rows.push_back(node);
        if (node->expanded && !node->children.empty()) stack.push_back({node, 0});
    }
    m_dirty = false;
}

void CTreeStore::SetSelected(CTreeNode* node, bool selected) {
    // Returning on an unchanged flag keeps a node from entering the selection twice.
    if (!node || IsRoot(node) || node->selected == selected) return;
    node->selected = selected;
    if (selected) {
        m_selection.push_back(node);
    } else {
        const auto at = std::find(m_selection.begin(), m_selection.end(), node);
        if (at != m_selection.end()) m_selection.erase(at);
    }
}

void CTreeStore::ClearSelection() {
    // Flags are reset directly, as SetSelected would erase from the list being walked.
    for (CTreeNode* node : m_selection) node->selected = false;
    m_selection.clear();
}

} // namespace NUi
