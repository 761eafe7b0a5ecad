/*
 * Implements a tree control on top of a row-based list control: CTreeNode items live in m_store,
 * which flattens the expanded, unhidden ones into numbered rows that the list base scrolls and
 * paints. Handles given to callers are node addresses; ToNode and ToParent turn them back. Input
 * handlers find a row or node, then go through Expand or MoveCaretTo, which ask the parent window
 * by WM_NOTIFY, change the store and report the result. The caret (m_caret), the anchor for range
 * selection (m_anchor) and the selected set are separate, so one can move without the others.
 * Structural changes call Changed, which postpones scroll bar work to the next paint.
 */
#include "platform/ui/treectrl.h"

#include "platform/ui/dc.h"
#include "platform/ui/input.h"

#include <algorithm>
#include <chrono>
#include <cwctype>

using NUi::CTreeNode;

namespace {

// Side of the square expand button in pixels. It is odd, so the plus and minus signs have a true
// middle line: offset 4 leaves 4 pixels on either side.
constexpr int kButtonSize = 9;
// Typed characters further apart than this start a new search.
constexpr long long kTypeAheadPauseMs = 1000;

// These handles are marker constants, not node addresses. They must be filtered out before a
// handle is cast to a pointer.
bool IsSpecial(HTREEITEM item) {
    return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
}

// The steady clock never runs backwards, so a change of the system time cannot stretch or cut the
// type-ahead pause.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The high bit of GetKeyState means "down". The state belongs to the message being handled, not to
// the moment of the call, so Shift and Ctrl match the key press that is processed.
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Copies the fields named in record.mask and leaves the others of the node alone, so one routine
// serves both new and existing items. A null text becomes an empty one.
void ApplyRecord(CTreeNode* node, const TVITEMW& record) {
    if (record.mask & TVIF_TEXT) {
        if (node->texts.empty()) node->texts.resize(1);
        node->texts[0] = record.pszText ? record.pszText : L"";
    }
    if (record.mask & TVIF_STATE) {
        // The selection and expansion bits are the control's to keep.
        const UINT mask = record.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
        // Bits outside the mask survive. With node state 0x1001, stateMask 0xF000 and record state
        // 0x2000 the result is 0x2001.
        node->state = (node->state & ~mask) | (record.state & mask);
    }
    if (record.mask & TVIF_IMAGE) node->image = record.iImage;
    if (record.mask & TVIF_SELECTEDIMAGE) node->selectedImage = record.iSelectedImage;
    if (record.mask & TVIF_CHILDREN) node->childrenFlag = record.cChildren;
    if (record.mask & TVIF_PARAM) node->param = record.lParam;
}

} // namespace

SECTreeBaseC::SECTreeBaseC() = default;

SECTreeBaseC::~SECTreeBaseC() {
    // The items go before the window's object does: their hooks still reach this class.
    m_deleting = true;
    // No callback is passed here, unlike in DeleteAllItems, so the parent gets no TVN_DELETEITEM
    // for items that go with the control.
    m_store.RemoveChildren(m_store.Root(), nullptr);
}

// Splits the style word: the low 16 bits are tree styles and stay in m_treeStyle, the high 16 bits
// are window styles and go to the window. For 0x50010007 the window gets 0x50010000 and the tree
// keeps 0x0007. Later tests of TVS_ bits must therefore read m_treeStyle, not the window's own
// style.
BOOL SECTreeBaseC::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_treeStyle = (m_treeStyle & ~0xFFFFu) | (style & 0xFFFFu);
    if (!CWnd::Create(WC_WND, nullptr, (style & 0xFFFF0000u) | WS_CHILD, rect, parent, id)) return FALSE;
    RecalcScrollBars();
    return TRUE;
}

// Replaces a dialog placeholder with a new tree window of the same id, style and position.
// Rectangle, style and predecessor are read first because they are lost once the placeholder is
// destroyed. If Create then fails, the placeholder is already gone.
BOOL SECTreeBaseC::SubclassTreeCtrlId(UINT id, CWnd* parent) {
    CWnd* placeholder = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    if (!placeholder) return FALSE;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    const DWORD style = placeholder->GetStyle();
    CWnd* after = placeholder->GetWindow(GW_HWNDPREV);
    placeholder->DestroyWindow();
    if (!Create(style, rect, parent, id)) return FALSE;
    // Keeps the placeholder's place in the tab order.
    if (after) SetWindowPos(after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

// Removal comes before addition, so a bit named in both arguments ends up set.
void SECTreeBaseC::ModifyTreeCtrlStyles(DWORD removeStyle, DWORD addStyle, DWORD removeExStyle, DWORD addExStyle,
                                        BOOL redraw) {
    m_treeStyle = (m_treeStyle & ~removeStyle) | addStyle;
    m_treeStyleEx = (m_treeStyleEx & ~removeExStyle) | addExStyle;
    // Leaving multiple selection must not leave several items selected, so all but the caret are
    // deselected. The loop walks a copy because SetSelected may alter the store's own list.
    if (!IsMultiSelect() && GetSelectedCount() > 1) {
        for (CTreeNode* node : std::vector<CTreeNode*>(m_store.Selection()))
            if (node != m_caret) m_store.SetSelected(node, false);
    }
    if (redraw && m_hWnd && m_redraw) Invalidate();
}

// Turns a handle into its node without looking it up, so a handle must belong to an item that
// still exists. Null and the marker handles give null, which callers treat as "no such item".
CTreeNode* SECTreeBaseC::ToNode(HTREEITEM item) {
    if (!item || IsSpecial(item)) return nullptr;
    return reinterpret_cast<CTreeNode*>(item);
}

// Differs from ToNode in that null and TVI_ROOT mean the invisible root, so top-level items can be
// inserted or sorted by the same code. The other markers are no valid parent and give null.
CTreeNode* SECTreeBaseC::ToParent(HTREEITEM item) {
    if (!item || item == TVI_ROOT) return m_store.Root();
    return IsSpecial(item) ? nullptr : reinterpret_cast<CTreeNode*>(item);
}

void SECTreeBaseC::InvalidateNode(CTreeNode* node) {
    if (!node || !m_hWnd || !m_redraw) return;
    // While the index waits to be rebuilt the whole window is invalid already.
    if (m_store.IsDirty()) return;
    InvalidateRow(node->row);
}

void SECTreeBaseC::Changed() {
    // The scroll bars follow at the next paint: inserting many items costs one recalculation.
    m_scrollPending = true;
    if (m_hWnd && m_redraw) Invalidate(FALSE);
}

// Builds the item in a local probe, finds its position, then lets the store create the real node
// and moves the content over. The position defaults to the end, which is also where the item goes
// when hInsertAfter is not a child of this parent.
HTREEITEM SECTreeBaseC::InsertItem(const TVINSERTSTRUCTW* insert) {
    if (!insert) return nullptr;
    CTreeNode* parent = ToParent(insert->hParent);
    if (!parent) return nullptr;
    // The new node is complete before its place is sought: CompareItem sees it whole.
    CTreeNode probe;
    probe.parent = parent;
    probe.level = parent->level + 1;
    probe.texts.resize(1);
    ApplyRecord(&probe, insert->item);
    std::size_t position = parent->children.size();
    if (insert->hInsertAfter == TVI_FIRST) {
        position = 0;
    } else if (insert->hInsertAfter == TVI_SORT) {
        // The comparison receives the address of the local probe as a handle. It is valid during
        // this call only, so CompareItem must not keep it.
        position = NUi::CTreeStore::SortedPosition(
            parent, [&](const CTreeNode* existing) { return CompareItem(ToHandle(&probe), ToHandle(const_cast<CTreeNode*>(existing))); });
    } else if (insert->hInsertAfter != TVI_LAST) {
        CTreeNode* after = ToNode(insert->hInsertAfter);
        if (after && after->parent == parent) position = m_store.IndexInParent(after) + 1;
    }
    // The store makes its own node at the position; only content is taken from the probe. A field
    // added to ApplyRecord must be carried over here too, or it is lost on insertion.
    CTreeNode* node = m_store.Insert(parent, position);
    node->texts = std::move(probe.texts);
    node->state = probe.state;
    node->image = probe.image;
    node->selectedImage = probe.selectedImage;
    node->childrenFlag = probe.childrenFlag;
    node->param = probe.param;
    // Rows change only if the parent is open and itself shown. Otherwise repainting the parent's
    // row is enough.
    if (parent->expanded && NUi::CTreeStore::IsShown(parent)) Changed();
    else if (!m_store.IsRoot(parent)) InvalidateNode(parent); // its button may appear
    return ToHandle(node);
}

HTREEITEM SECTreeBaseC::InsertItem(const wchar_t* text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // ApplyRecord reads just the fields named in the mask, so the other members of the record may
    // stay unset.
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<wchar_t*>(text);
    return InsertItem(&insert);
}

// Inserts the records in the given order as consecutive siblings and repaints once at the end.
// With children A, B and after = A, the records X, Y give A, X, Y, B. TVI_SORT is not compared
// here: such a batch is appended like TVI_LAST.
BOOL SECTreeBaseC::InsertBatch(HTREEITEM parent, HTREEITEM after, const TVITEMW* records, int count) {
    CTreeNode* node = ToParent(parent);
    if (!node || count < 0 || (count > 0 && !records)) return FALSE;
    std::size_t position = node->children.size();
    if (after == TVI_FIRST) {
        position = 0;
    } else if (after != TVI_LAST && after != TVI_SORT) {
        CTreeNode* sibling = ToNode(after);
        if (sibling && sibling->parent == node) position = m_store.IndexInParent(sibling) + 1;
    }
    for (int i = 0; i < count; ++i) {
        CTreeNode* child = m_store.Insert(node, position++);
        child->texts.resize(1);
        ApplyRecord(child, records[i]);
    }
    Changed();
    return TRUE;
}

// Removes an item with its whole subtree. The new caret is chosen while the siblings can still be
// reached, but set only after the removal, so the selection notification goes out when the tree is
// consistent again.
BOOL SECTreeBaseC::DeleteItem(HTREEITEM item) {
    if (item == TVI_ROOT) return DeleteAllItems();
    CTreeNode* node = ToNode(item);
    if (!node) return FALSE;
    // The caret and the anchor must not outlive their items.
    auto inside = [node](const CTreeNode* n) {
        for (; n; n = n->parent)
            if (n == node) return true;
        return false;
    };
    CTreeNode* nextCaret = nullptr;
    const bool caretGoes = inside(m_caret);
    if (caretGoes) {
        const int row = m_store.RowOf(node);
        const auto& siblings = node->parent->children;
        const std::size_t at = m_store.IndexInParent(node);
        // Prefers the next unhidden sibling, then the nearest earlier one, then the parent. Of A,
        // B, C, deleting B moves the caret to C, deleting C moves it to B, and deleting an only
        // child moves it to the parent. An only item at top level leaves no caret.
        for (std::size_t i = at + 1; i < siblings.size() && !nextCaret; ++i)
            if (!siblings[i]->hidden) nextCaret = siblings[i].get();
        for (std::size_t i = at; i-- > 0 && !nextCaret;)
            if (!siblings[i]->hidden) nextCaret = siblings[i].get();
        if (!nextCaret && !m_store.IsRoot(node->parent)) nextCaret = node->parent;
        (void)row;
        m_caret = nullptr;
    }
    if (inside(m_anchor)) m_anchor = nullptr;
    m_store.Remove(node, [this](CTreeNode* gone) {
        // Checked again for the item being removed, because the parent window may have moved the
        // caret or the anchor while it handled an earlier notification.
        if (m_caret == gone) m_caret = nullptr;
        if (m_anchor == gone) m_anchor = nullptr;
        NotifyParent_DeleteItem(ToHandle(gone), gone->param);
    });
    if (caretGoes && nextCaret && !m_deleting) SetCaret(nextCaret, TVC_UNKNOWN);
    // The row count may have shrunk, so the top row is set again rather than left as it was.
    SetFirstVisible(m_top);
    Changed();
    return TRUE;
}

// Caret and anchor are cleared before the first item goes, so code that runs from a delete
// notification does not find them on a dying item. No selection change is reported.
BOOL SECTreeBaseC::DeleteAllItems() {
    m_caret = nullptr;
    m_anchor = nullptr;
    m_store.RemoveChildren(m_store.Root(), [this](CTreeNode* gone) { NotifyParent_DeleteItem(ToHandle(gone), gone->param); });
    m_top = 0;
    Changed();
    return TRUE;
}

// Fills in the fields that item->mask asks for. The text is copied into the caller's buffer,
// within cchTextMax. State goes through GetItemState because selection and expansion are not kept
// in node->state.
BOOL SECTreeBaseC::GetItem(TVITEMW* item) {
    CTreeNode* node = item ? ToNode(item->hItem) : nullptr;
    if (!node) return FALSE;
    if (item->mask & TVIF_TEXT) NUi::CopyTextOut(node->texts.empty() ? CString() : node->texts[0], item->pszText, item->cchTextMax);
    if (item->mask & TVIF_STATE) item->state = GetItemState(item->hItem, item->stateMask);
    if (item->mask & TVIF_IMAGE) item->iImage = node->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = node->selectedImage;
    // Real children win over the flag: an item with three children reports 3 whatever childrenFlag
    // says, and one without children reports the flag.
    if (item->mask & TVIF_CHILDREN)
        item->cChildren = node->children.empty() ? node->childrenFlag : static_cast<int>(node->children.size());
    if (item->mask & TVIF_PARAM) item->lParam = node->param;
    return TRUE;
}

BOOL SECTreeBaseC::SetItem(const TVITEMW* item) {
    CTreeNode* node = item ? ToNode(item->hItem) : nullptr;
    if (!node) return FALSE;
    ApplyRecord(node, *item);
    // ApplyRecord leaves these two bits out, so they are passed on separately and reach the store,
    // which keeps the selected set and the row index in step.
    if ((item->mask & TVIF_STATE) && (item->stateMask & (TVIS_SELECTED | TVIS_EXPANDED)))
        SetItemState(item->hItem, item->state, item->stateMask & (TVIS_SELECTED | TVIS_EXPANDED));
    InvalidateNode(node);
    return TRUE;
}

CString SECTreeBaseC::GetItemText(HTREEITEM item, int subItem) {
    CTreeNode* node = ToNode(item);
    if (!node || subItem < 0 || static_cast<std::size_t>(subItem) >= node->texts.size()) return CString();
    return node->texts[static_cast<std::size_t>(subItem)];
}

BOOL SECTreeBaseC::SetItemText(HTREEITEM item, const wchar_t* text) { return SetItemString(item, 0, text); }

BOOL SECTreeBaseC::SetItemString(HTREEITEM item, int subItem, const wchar_t* text) {
    CTreeNode* node = ToNode(item);
    if (!node || subItem < 0) return FALSE;
    // Texts grow on demand: writing column 3 of an item with one text makes four entries, with
    // columns 1 and 2 empty.
    if (static_cast<std::size_t>(subItem) >= node->texts.size()) node->texts.resize(static_cast<std::size_t>(subItem) + 1);
    node->texts[static_cast<std::size_t>(subItem)] = text ? text : L"";
    InvalidateNode(node);
    return TRUE;
}

DWORD_PTR SECTreeBaseC::GetItemData(HTREEITEM item) {
    CTreeNode* node = ToNode(item);
    return node ? static_cast<DWORD_PTR>(node->param) : 0;
}

BOOL SECTreeBaseC::SetItemData(HTREEITEM item, DWORD_PTR data) {
    CTreeNode* node = ToNode(item);
    if (!node) return FALSE;
    node->param = static_cast<LPARAM>(data);
    return TRUE;
}

// Puts the state word together from three places: the stored bits and the selected and expanded
// flags. The caller's mask is applied last.
UINT SECTreeBaseC::GetItemState(HTREEITEM item, UINT mask) {
    CTreeNode* node = ToNode(item);
    if (!node) return 0;
    UINT state = node->state & ~(TVIS_SELECTED | TVIS_EXPANDED);
    if (node->selected) state |= TVIS_SELECTED;
    if (node->expanded) state |= TVIS_EXPANDED;
    return state & mask;
}

// Sets state directly, without asking or telling the parent window and without moving the caret.
// That is the difference from Expand and Select, which notify.
BOOL SECTreeBaseC::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    CTreeNode* node = ToNode(item);
    if (!node) return FALSE;
    const UINT plain = mask & ~(TVIS_SELECTED | TVIS_EXPANDED);
    node->state = (node->state & ~plain) | (state & plain);
    if (mask & TVIS_SELECTED) {
        const bool select = (state & TVIS_SELECTED) != 0;
        // In single selection the old item must go before the new one is added, or two would be
        // selected.
        if (select && !IsMultiSelect()) m_store.ClearSelection();
        m_store.SetSelected(node, select);
    }
    if (mask & TVIS_EXPANDED) {
        m_store.SetExpanded(node, (state & TVIS_EXPANDED) != 0);
        Changed();
    }
    InvalidateNode(node);
    return TRUE;
}

BOOL SECTreeBaseC::ItemHasChildren(HTREEITEM item) {
    CTreeNode* node = ToNode(item);
    return node && (!node->children.empty() || node->childrenFlag != 0);
}

// Sorts the direct children only; deeper levels keep their order. The sort is stable, so items
// that compare equal stay as they were. CompareItem must give a consistent order, as
// std::stable_sort requires.
BOOL SECTreeBaseC::SortChildren(HTREEITEM parent) {
    CTreeNode* node = ToParent(parent);
    if (!node) return FALSE;
    std::stable_sort(node->children.begin(), node->children.end(), [this](const auto& a, const auto& b) {
        return CompareItem(ToHandle(a.get()), ToHandle(b.get())) < 0;
    });
    // The vector was reordered without the store's help, so the store must be told that its row
    // numbers are out of date.
    m_store.Changed();
    Changed();
    return TRUE;
}

UINT SECTreeBaseC::GetCount() const { return static_cast<UINT>(m_store.Size()); }

int SECTreeBaseC::GetItemLevel(HTREEITEM item) {
    CTreeNode* node = ToNode(item);
    return node ? node->level : -1;
}

// Runs in two stages. The first switch answers codes that need no valid item, so TVGN_CHILD with
// null or TVI_ROOT gives the first top-level item. The second works from a given item and returns
// null without one.
HTREEITEM SECTreeBaseC::GetNextItem(HTREEITEM item, UINT code) {
    CTreeNode* node = ToNode(item);
    switch (code) {
    case TVGN_ROOT: return m_store.Root()->children.empty() ? nullptr : ToHandle(m_store.Root()->children[0].get());
    case TVGN_CARET: return ToHandle(m_caret);
    case TVGN_FIRSTVISIBLE: return ToHandle(m_store.NodeAt(m_top));
    case TVGN_CHILD: {
        CTreeNode* parent = ToParent(item);
        return parent && !parent->children.empty() ? ToHandle(parent->children[0].get()) : nullptr;
    }
    default: break;
    }
    if (!node) return nullptr;
    switch (code) {
    case TVGN_PARENT: return m_store.IsRoot(node->parent) ? nullptr : ToHandle(node->parent);
    // Siblings are taken from the child list, hidden ones included. The VISIBLE codes below step
    // through rows instead, so they cross levels and pass over items that have no row.
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        const auto& siblings = node->parent->children;
        const std::size_t at = m_store.IndexInParent(node);
        if (code == TVGN_NEXT) return at + 1 < siblings.size() ? ToHandle(siblings[at + 1].get()) : nullptr;
        return at > 0 ? ToHandle(siblings[at - 1].get()) : nullptr;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        const int row = m_store.RowOf(node);
        if (row < 0) return nullptr;
        return ToHandle(m_store.NodeAt(code == TVGN_NEXTVISIBLE ? row + 1 : row - 1));
    }
    default: return nullptr;
    }
}

// Opens or closes an item. An item already in the wanted state returns TRUE without any
// notification, and a nonzero answer to TVN_ITEMEXPANDING stops the change with FALSE.
BOOL SECTreeBaseC::Expand(HTREEITEM item, UINT code) {
    CTreeNode* node = ToNode(item);
    if (!node) return FALSE;
    // TVE_TOGGLE is the union of the collapse and expand bits, so it also serves as the mask that
    // strips modifier flags.
    UINT action = code & TVE_TOGGLE;
    if (action == TVE_TOGGLE) action = node->expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE) return FALSE;
    const bool expand = action == TVE_EXPAND;
    if (node->expanded == expand) return TRUE;
    // A nonzero childrenFlag lets an item without children go on to the notification, where the
    // parent window can insert them before the item opens.
    if (expand && node->children.empty() && node->childrenFlag == 0) return FALSE;
    if (NotifyItemExpanding(item, action)) return FALSE;
    // The hook may have deleted or changed the item's children; the node itself stays.
    m_store.SetExpanded(node, expand);
    if (!expand && m_caret && m_caret != node) {
        // A caret inside the collapsed item moves onto it.
        for (CTreeNode* p = m_caret->parent; p; p = p->parent)
            if (p == node) {
                SetCaret(node, TVC_UNKNOWN);
                break;
            }
    }
    SetFirstVisible(m_top);
    Changed();
    NotifyItemExpanded(item, action);
    return TRUE;
}

BOOL SECTreeBaseC::IsExpanded(HTREEITEM item) {
    CTreeNode* node = ToNode(item);
    return node && node->expanded;
}

BOOL SECTreeBaseC::HideItem(HTREEITEM item, BOOL hide) {
    CTreeNode* node = ToNode(item);
    if (!node) return FALSE;
    m_store.SetHidden(node, hide != FALSE);
    SetFirstVisible(m_top);
    Changed();
    return TRUE;
}

BOOL SECTreeBaseC::IsHidden(HTREEITEM item) {
    CTreeNode* node = ToNode(item);
    return node && node->hidden;
}

int SECTreeBaseC::GetRowCount() { return m_store.RowCount(); }

HTREEITEM SECTreeBaseC::GetItemAt(int row) { return ToHandle(m_store.NodeAt(row)); }

int SECTreeBaseC::GetItemIndex(HTREEITEM item) { return m_store.RowOf(ToNode(item)); }

// Opens the ancestors from the inside out through Expand, so the parent window is notified and may
// refuse. The row is looked up afterwards, since each opening shifts the rows.
BOOL SECTreeBaseC::EnsureVisible(HTREEITEM item) {
    CTreeNode* node = ToNode(item);
    if (!node) return FALSE;
    // Hidden items are never shown; collapsed ancestors open.
    for (CTreeNode* p = node->parent; p && !m_store.IsRoot(p); p = p->parent)
        if (!p->expanded) Expand(ToHandle(p), TVE_EXPAND);
    return EnsureRowVisible(m_store.RowOf(node));
}

BOOL SECTreeBaseC::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) {
    CTreeNode* node = ToNode(item);
    if (!node || !rect || !GetRowRect(m_store.RowOf(node), rect)) return FALSE;
    if (textOnly) rect->left += TreePartWidth(node);
    return TRUE;
}

// Width of everything left of the label: indentation plus state image. With an indent of 19, level
// 2 and TVS_LINESATROOT this is 19 * 3 = 57, and a 16 pixel state image adds 18 for 75. Painting,
// GetItemRect and HitTest share it, so clicks land on what is drawn.
int SECTreeBaseC::TreePartWidth(const CTreeNode* node) const {
    int width = m_indent * (node->level + ((m_treeStyle & TVS_LINESATROOT) ? 1 : 0));
    if (m_stateImages && (m_treeStyle & TVS_STATEIMAGES) && (node->state & TVIS_STATEIMAGEMASK)) {
        int cx = 0, cy = 0;
        m_stateImages->GetImageSize(&cx, &cy);
        width += cx + 2;
    }
    return width;
}

// The childrenFlag counts as children, so a button shows before any are inserted. Level 0 items
// get one only with TVS_LINESATROOT, as there is no indentation to hold it otherwise.
bool SECTreeBaseC::HasButton(const CTreeNode* node) const {
    return (m_treeStyle & TVS_HASBUTTONS) && (!node->children.empty() || node->childrenFlag != 0) &&
           (node->level > 0 || (m_treeStyle & TVS_LINESATROOT));
}

HTREEITEM SECTreeBaseC::HitTest(CPoint point, UINT* flags) {
    UINT hit = TVHT_NOWHERE;
    CTreeNode* node = m_store.NodeAt(RowFromPoint(point));
    if (node) {
        // Adds the horizontal scroll offset, so the comparisons below work in content coordinates.
        // With an indent of 19, level 1 and TVS_LINESATROOT, the button column covers x from 19 to
        // 37 and the state image or label begins at 38.
        const int x = point.x + m_hOffset;
        const int levelLeft = m_indent * (node->level + ((m_treeStyle & TVS_LINESATROOT) ? 1 : 0));
        const int buttonLeft = levelLeft - m_indent;
        const int part = TreePartWidth(node);
        if (x >= buttonLeft && x < levelLeft && HasButton(node))
            hit = TVHT_ONITEMBUTTON;
        else if (x < levelLeft)
            hit = TVHT_ONITEMINDENT;
        else if (x < part)
            hit = TVHT_ONITEMSTATEICON;
        else if (x < GetContentWidth())
            hit = TVHT_ONITEMLABEL;
        else
            hit = TVHT_ONITEMRIGHT;
    }
    if (flags) *flags = hit;
    return ToHandle(node);
}

// Makes one item the caret, the anchor and the whole selection. A null item with TVGN_CARET clears
// the caret and the selection. The parent can refuse before anything changes, and TVN_SELCHANGED
// goes out last, when the new state is complete.
BOOL SECTreeBaseC::Select(HTREEITEM item, UINT code) {
    if (code == TVGN_FIRSTVISIBLE) return SetFirstVisible(GetItemIndex(item));
    if (code != TVGN_CARET) return FALSE;
    CTreeNode* node = ToNode(item);
    CTreeNode* old = m_caret;
    if (node != old && NotifySelChanging(ToHandle(old), item, TVC_UNKNOWN)) return FALSE;
    // The old rows must be marked for repaint before ClearSelection empties the list that names
    // them.
    for (CTreeNode* s : m_store.Selection()) InvalidateRow(s->row);
    m_store.ClearSelection();
    if (node) {
        m_store.SetSelected(node, true);
        m_anchor = node;
    }
    m_caret = node;
    InvalidateNode(old);
    if (node) EnsureVisible(item);
    InvalidateNode(node);
    NotifySelChanged(ToHandle(old), item, TVC_UNKNOWN);
    return TRUE;
}

void SECTreeBaseC::SetAnchorItem(HTREEITEM item) { m_anchor = ToNode(item); }

BOOL SECTreeBaseC::IsSelected(HTREEITEM item) {
    CTreeNode* node = ToNode(item);
    return node && node->selected;
}

HTREEITEM SECTreeBaseC::GetFirstSelectedItem() {
    const auto& selection = m_store.Selection();
    return selection.empty() ? nullptr : ToHandle(selection.front());
}

// Steps through the store's selection list, not through the rows. The walk ends with null when the
// item is last or is not selected.
HTREEITEM SECTreeBaseC::GetNextSelectedItem(HTREEITEM item) {
    const auto& selection = m_store.Selection();
    const auto at = std::find(selection.begin(), selection.end(), ToNode(item));
    return at == selection.end() || at + 1 == selection.end() ? nullptr : ToHandle(*(at + 1));
}

// Both ends must have a row, so an item inside a collapsed branch makes this fail with nothing
// changed. In single selection only the "to" item is selected.
BOOL SECTreeBaseC::SelectRange(HTREEITEM from, HTREEITEM to, BOOL clear) {
    const int a = GetItemIndex(from), b = GetItemIndex(to);
    if (a < 0 || b < 0) return FALSE;
    if (clear) ClearSelection();
    const auto& rows = m_store.Rows();
    if (!IsMultiSelect()) {
        m_store.ClearSelection();
        m_store.SetSelected(rows[static_cast<std::size_t>(b)], true);
    } else {
        // Walks from the first item towards the second in either direction, both ends included:
        // rows 5 to 3 select 5, 4, 3.
        const int step = a <= b ? 1 : -1;
        for (int row = a;; row += step) {
            m_store.SetSelected(rows[static_cast<std::size_t>(row)], true);
            if (row == b) break;
        }
    }
    if (m_hWnd && m_redraw) Invalidate(FALSE);
    return TRUE;
}

void SECTreeBaseC::ClearSelection() {
    if (m_hWnd && m_redraw && GetSelectedCount() > 0) Invalidate(FALSE);
    m_store.ClearSelection();
}

int SECTreeBaseC::GetFocusRow() { return m_store.RowOf(m_caret); }

// Moves the caret alone: the selection stays and the parent window is not notified.
BOOL SECTreeBaseC::SetFocusItem(int row) {
    CTreeNode* node = m_store.NodeAt(row);
    if (!node) return FALSE;
    InvalidateNode(m_caret);
    m_caret = node;
    InvalidateRow(row);
    return TRUE;
}

BOOL SECTreeBaseC::SelectFocusItem(int row) {
    CTreeNode* node = m_store.NodeAt(row);
    if (!node) return FALSE;
    if (!IsMultiSelect()) m_store.ClearSelection();
    m_store.SetSelected(node, true);
    return SetFocusItem(row);
}

// Stores the pointer and returns the previous one without freeing it, so a list must live as long
// as it is set here. Setting a state list also turns on TVS_STATEIMAGES; clearing it leaves the
// style, and the drawing code tests both.
CImageList* SECTreeBaseC::SetImageList(CImageList* list, int kind) {
    CImageList*& slot = kind == TVSIL_STATE ? m_stateImages : m_normalImages;
    CImageList* old = slot;
    slot = list;
    if (kind == TVSIL_STATE && list) m_treeStyle |= TVS_STATEIMAGES;
    if (m_hWnd && m_redraw) Invalidate();
    return old;
}

CImageList* SECTreeBaseC::GetImageList(int kind) const { return kind == TVSIL_STATE ? m_stateImages : m_normalImages; }

void SECTreeBaseC::SetIndent(int indent) {
    // The smallest indent is 9 + 4 = 13, which leaves the button 2 pixels on each side.
    m_indent = std::max(kButtonSize + 4, indent);
    if (m_hWnd && m_redraw) Invalidate();
}

// Sends the tree notification and returns the parent's answer. The send is synchronous, so the
// handler may call back into this control before it returns. Without a window or a parent the
// answer is 0, which the "changing" and "expanding" hooks read as consent.
LRESULT SECTreeBaseC::SendNotify(UINT code, UINT action, CTreeNode* oldNode, CTreeNode* newNode) {
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent) return 0;
    NMTREEVIEWW nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = code;
    nm.action = action;
    nm.itemOld.hItem = ToHandle(oldNode);
    nm.itemOld.lParam = oldNode ? oldNode->param : 0;
    nm.itemNew.hItem = ToHandle(newNode);
    nm.itemNew.lParam = newNode ? newNode->param : 0;
    nm.itemNew.iImage = newNode ? newNode->image : 0;
    nm.itemOld.iImage = oldNode ? oldNode->image : 0;
    nm.itemNew.state = newNode ? GetItemState(ToHandle(newNode), ~0u) : 0;
    return parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

BOOL SECTreeBaseC::NotifyItemExpanding(HTREEITEM item, UINT action) {
    return SendNotify(TVN_ITEMEXPANDINGW, action, nullptr, ToNode(item)) != 0;
}

void SECTreeBaseC::NotifyItemExpanded(HTREEITEM item, UINT action) {
    SendNotify(TVN_ITEMEXPANDEDW, action, nullptr, ToNode(item));
}

BOOL SECTreeBaseC::NotifySelChanging(HTREEITEM oldItem, HTREEITEM newItem, UINT action) {
    return SendNotify(TVN_SELCHANGINGW, action, ToNode(oldItem), ToNode(newItem)) != 0;
}

void SECTreeBaseC::NotifySelChanged(HTREEITEM oldItem, HTREEITEM newItem, UINT action) {
    SendNotify(TVN_SELCHANGEDW, action, ToNode(oldItem), ToNode(newItem));
}

void SECTreeBaseC::NotifyParent_DeleteItem(HTREEITEM item, LPARAM param) {
    (void)param;
    // Silent once the destructor has set m_deleting.
    if (!m_deleting) SendNotify(TVN_DELETEITEMW, 0, ToNode(item), nullptr);
}

// Default order for sorting and TVI_SORT: first column, compared by character code, so case
// matters and "B" comes before "a".
int SECTreeBaseC::CompareItem(HTREEITEM a, HTREEITEM b) {
    return GetItemText(a).Str().compare(GetItemText(b).Str());
}

void SECTreeBaseC::OnReturnKeyPressed() {}

LRESULT SECTreeBaseC::OnGetDlgCode(WPARAM key, LPARAM) {
    // Return belongs to the tree (OnReturnKeyPressed), not to its dialog's default button.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (key == VK_RETURN ? DLGC_WANTMESSAGE : 0);
}

// Changes the caret but not the selection. Callers that want the item selected do that first, so
// the handler of TVN_SELCHANGED sees the finished state.
void SECTreeBaseC::SetCaret(CTreeNode* node, UINT action) {
    CTreeNode* old = m_caret;
    InvalidateNode(old);
    m_caret = node;
    InvalidateNode(node);
    NotifySelChanged(ToHandle(old), ToHandle(node), action);
}

// Common path for keyboard, type-ahead and most clicks. A plain move selects the target alone and
// resets the anchor, Shift selects from the anchor to the target, Ctrl alone moves just the caret,
// and both together add the range to the selection. A refusal by the parent leaves all of it
// untouched.
void SECTreeBaseC::MoveCaretTo(int row, bool shift, bool ctrl, UINT action) {
    const int count = GetRowCount();
    if (count == 0) return;
    // Callers may pass a row just outside the range: Up on row 0 asks for -1 and stays on 0.
    row = std::clamp(row, 0, count - 1);
    CTreeNode* target = m_store.NodeAt(row);
    if (target != m_caret && NotifySelChanging(ToHandle(m_caret), ToHandle(target), action)) return;
    if (!IsMultiSelect()) shift = ctrl = false;
    if (shift) {
        // An anchor without a row, as in a collapsed branch, cannot start a range, so the caret or
        // else the target takes over. The anchor then stays put: from anchor 2, Shift to row 5
        // selects 2 to 5, and Shift back to row 3 leaves 2 to 3.
        CTreeNode* anchor = m_anchor && m_store.RowOf(m_anchor) >= 0 ? m_anchor : (m_caret ? m_caret : target);
        m_anchor = anchor;
        SelectRange(ToHandle(anchor), ToHandle(target), !ctrl);
    } else if (!ctrl) {
        ClearSelection();
        m_store.SetSelected(target, true);
        m_anchor = target;
    }
    EnsureRowVisible(row);
    if (m_hWnd && m_redraw) Invalidate(FALSE);
    SetCaret(target, action);
}

void SECTreeBaseC::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    (void)repeat;
    (void)flags;
    const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL);
    const int count = GetRowCount();
    const int caret = GetFocusRow();
    const int page = GetCountPerPage();
    CTreeNode* node = m_caret;
    switch (key) {
    case VK_UP: MoveCaretTo(caret < 0 ? 0 : caret - 1, shift, ctrl, TVC_BYKEYBOARD); break;
    case VK_DOWN: MoveCaretTo(caret < 0 ? 0 : caret + 1, shift, ctrl, TVC_BYKEYBOARD); break;
    case VK_HOME: MoveCaretTo(0, shift, ctrl, TVC_BYKEYBOARD); break;
    case VK_END: MoveCaretTo(count - 1, shift, ctrl, TVC_BYKEYBOARD); break;
    case VK_PRIOR: {
        // First to the top of the page, then a page up.
        const int target = caret > m_top ? m_top : caret - page + 1;
        MoveCaretTo(std::max(0, target), shift, ctrl, TVC_BYKEYBOARD);
        break;
    }
    case VK_NEXT: {
        const int bottom = m_top + page - 1;
        // Mirrors page up: with top row 10 and five rows a page, the caret goes from 12 to 14,
        // then to 18. MoveCaretTo limits the value to the last row.
        const int target = caret >= 0 && caret < bottom ? bottom : caret + page - 1;
        MoveCaretTo(std::max(0, target), shift, ctrl, TVC_BYKEYBOARD);
        break;
    }
    case VK_SPACE:
        // Toggles the caret item while the rest of the selection stays. This is how items reached
        // by Ctrl and the arrow keys are picked.
        if (ctrl && node && IsMultiSelect()) {
            m_store.SetSelected(node, !node->selected);
            m_anchor = node;
            InvalidateRow(caret);
            NotifySelChanged(ToHandle(node), ToHandle(node), TVC_BYKEYBOARD);
        }
        break;
    case VK_ADD:
    case VK_OEM_PLUS:
        if (node) Expand(ToHandle(node), TVE_EXPAND);
        break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        if (node) Expand(ToHandle(node), TVE_COLLAPSE);
        break;
    case VK_LEFT:
        if (!node) break;
        // The first press closes an open item; on a closed one, or one without a button, the caret
        // goes to the parent instead.
        if (node->expanded && HasButton(node))
            Expand(ToHandle(node), TVE_COLLAPSE);
        else if (!m_store.IsRoot(node->parent))
            MoveCaretTo(m_store.RowOf(node->parent), false, false, TVC_BYKEYBOARD);
        break;
    case VK_RIGHT:
        if (!node) break;
        if (!node->expanded && HasButton(node))
            Expand(ToHandle(node), TVE_EXPAND);
        else if (node->expanded && caret + 1 < count && m_store.NodeAt(caret + 1)->parent == node)
            MoveCaretTo(caret + 1, false, false, TVC_BYKEYBOARD);
        break;
    case VK_RETURN: OnReturnKeyPressed(); break;
    default: break;
    }
}

// Type-ahead search over the first column, ignoring case. Characters typed within the pause build
// up a prefix, and the search wraps round from the last row to the first.
void SECTreeBaseC::OnChar(UINT ch, UINT repeat, UINT flags) {
    (void)repeat;
    (void)flags;
    if (ch < 0x20 || ch == 0x7F || KeyHeld(VK_CONTROL)) return;
    const long long now = NowMs();
    if (now - static_cast<long long>(m_typeAheadTick) > kTypeAheadPauseMs) m_typeAhead.Empty();
    m_typeAheadTick = static_cast<unsigned long long>(now);
    const std::wstring before = m_typeAhead.Str();
    std::wstring prefix = before + static_cast<wchar_t>(ch);
    // The same letter again steps through the rows that start with it.
    const bool repeatLetter = !before.empty() && std::all_of(before.begin(), before.end(), [&](wchar_t c) {
        return std::towlower(c) == std::towlower(static_cast<wchar_t>(ch));
    });
    m_typeAhead = prefix.c_str();
    const int count = GetRowCount();
    if (count == 0) return;
    auto matches = [&](int row, const std::wstring& p) {
        const CTreeNode* node = m_store.NodeAt(row);
        const std::wstring& text = node->texts.empty() ? std::wstring() : node->texts[0].Str();
        if (text.size() < p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (std::towlower(text[i]) != std::towlower(p[i])) return false;
        return true;
    };
    const int caret = std::max(0, GetFocusRow());
    auto search = [&](const std::wstring& p, int start) {
        for (int i = 0; i < count; ++i) {
            const int row = (start + i) % count;
            if (matches(row, p)) return row;
        }
        return -1;
    };
    // Starts on the caret row itself, so typing more letters keeps the current item while it still
    // matches.
    int found = search(prefix, caret);
    if ((found < 0 || repeatLetter) && repeatLetter) {
        // Starts one row later, so that the caret moves on. With rows "Bear", "Bird", "Cat" and
        // the caret on "Bear", typing b twice leads to "Bird", and a third b wraps back to "Bear".
        const int next = search(std::wstring(1, static_cast<wchar_t>(ch)), caret + 1);
        if (next >= 0) found = next;
    }
    if (found >= 0) MoveCaretTo(found, false, false, TVC_BYKEYBOARD);
}

void SECTreeBaseC::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    UINT hit = 0;
    CTreeNode* node = ToNode(HitTest(point, &hit));
    if (!node) return;
    // A click on the button opens or closes the item without selecting it.
    if (hit & TVHT_ONITEMBUTTON) {
        Expand(ToHandle(node), TVE_TOGGLE);
        return;
    }
    const bool shift = (flags & MK_SHIFT) != 0, ctrl = (flags & MK_CONTROL) != 0;
    const int row = m_store.RowOf(node);
    // Handled apart from MoveCaretTo, where Ctrl alone would move the caret without touching the
    // selection. Here the clicked item is toggled and becomes the anchor for a later Shift click.
    if (ctrl && !shift && IsMultiSelect()) {
        m_store.SetSelected(node, !node->selected);
        m_anchor = node;
        EnsureRowVisible(row);
        if (m_hWnd && m_redraw) Invalidate(FALSE);
        SetCaret(node, TVC_BYMOUSE);
        return;
    }
    MoveCaretTo(row, shift, ctrl, TVC_BYMOUSE);
}

void SECTreeBaseC::OnLButtonUp(UINT flags, CPoint point) {
    (void)flags;
    (void)point;
    if (GetCapture() == this) ReleaseCapture();
}

void SECTreeBaseC::OnLButtonDblClk(UINT flags, CPoint point) {
    (void)flags;
    UINT hit = 0;
    CTreeNode* node = ToNode(HitTest(point, &hit));
    if (!node) return;
    // Clicks on the indentation or the button do not toggle here, but NM_DBLCLK below is sent for
    // a hit on any part of a row.
    if ((hit & (TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON | TVHT_ONITEMRIGHT)) && HasButton(node))
        Expand(ToHandle(node), TVE_TOGGLE);
    if (CWnd* parent = GetParent()) {
        NMHDR nm;
        nm.hwndFrom = m_hWnd;
        nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nm.code = NM_DBLCLK;
        parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
}

void SECTreeBaseC::OnRButtonDown(UINT flags, CPoint point) {
    (void)flags;
    SetFocus();
    CTreeNode* node = ToNode(HitTest(point));
    // A right click on an unselected row selects it alone; on a selected one keeps the selection.
    if (node && !node->selected) MoveCaretTo(m_store.RowOf(node), false, false, TVC_BYMOUSE);
}

void SECTreeBaseC::OnMouseMove(UINT flags, CPoint point) {
    (void)flags;
    (void)point;
}

BOOL SECTreeBaseC::OnMouseWheel(UINT flags, short delta, CPoint point) {
    (void)flags;
    (void)point;
    // Fine-grained wheels send less than one notch at a time, so the rest is carried over. Three
    // deltas of 50 add up to 150: one step of 120, with 30 kept. A positive step scrolls up three
    // rows.
    m_wheelRemainder += delta;
    const int steps = m_wheelRemainder / WHEEL_DELTA;
    m_wheelRemainder %= WHEEL_DELTA;
    if (steps != 0) SetFirstVisible(m_top - steps * 3);
    return TRUE;
}

void SECTreeBaseC::OnSetFocus(CWnd* oldWnd) {
    (void)oldWnd;
    if (m_hWnd && m_redraw) Invalidate(FALSE);
}

void SECTreeBaseC::OnKillFocus(CWnd* newWnd) {
    (void)newWnd;
    if (m_hWnd && m_redraw) Invalidate(FALSE);
}

void SECTreeBaseC::OnScrolled() {}

UINT SECTreeBaseC::GetRowState(int row) {
    CTreeNode* node = m_store.NodeAt(row);
    if (!node) return 0;
    return (node->selected ? LVIS_SELECTED_ROW : 0) | (node == m_caret ? LVIS_FOCUSED_ROW : 0);
}

CString SECTreeBaseC::GetRowText(int row, int subItem) {
    CTreeNode* node = m_store.NodeAt(row);
    if (!node || subItem < 0 || static_cast<std::size_t>(subItem) >= node->texts.size()) return CString();
    return node->texts[static_cast<std::size_t>(subItem)];
}

// Must run before DrawSubItem for the same row: DrawHierarchy takes its node from ctx.pItem. The
// indent uses the same width as HitTest.
void SECTreeBaseC::PrepareRow(SECListPaintContext& ctx) {
    CTreeNode* node = m_store.NodeAt(ctx.iItem);
    ctx.pItem = node;
    ctx.indent = node ? TreePartWidth(node) : 0;
    ctx.treePaintState = node && node->selected ? kTreePaintFilled : 0;
}

void SECTreeBaseC::DrawSubItem(SECListPaintContext& ctx) {
    // The button and state image belong to the first column; other columns show text alone.
    if (ctx.iSubItem == 0) DrawHierarchy(ctx);
    DrawSubItemText(ctx);
}

void SECTreeBaseC::DrawHierarchy(SECListPaintContext& ctx) {
    const auto* node = static_cast<const CTreeNode*>(ctx.pItem);
    if (!node) return;
    CDC* dc = ctx.pdc;
    const CRect& row = ctx.rect;
    const int levelLeft = ctx.cellRect.left + m_indent * (node->level + ((m_treeStyle & TVS_LINESATROOT) ? 1 : 0));
    const int midY = (row.top + row.bottom) / 2;
    if (HasButton(node)) {
        // Centers the button in the last indentation step before the label. With an indent of 19
        // the 9 pixel square starts 5 pixels into that step.
        const int bx = levelLeft - m_indent + (m_indent - kButtonSize) / 2;
        const int by = midY - kButtonSize / 2;
        const COLORREF frame = ::GetSysColor(COLOR_BTNSHADOW);
        const COLORREF sign = ::GetSysColor(COLOR_WINDOWTEXT);
        dc->FillSolidRect(bx, by, kButtonSize, kButtonSize, ctx.rgbIconBkgnd);
        dc->FillSolidRect(bx, by, kButtonSize, 1, frame);
        dc->FillSolidRect(bx, by + kButtonSize - 1, kButtonSize, 1, frame);
        dc->FillSolidRect(bx, by, 1, kButtonSize, frame);
        dc->FillSolidRect(bx + kButtonSize - 1, by, 1, kButtonSize, frame);
        dc->FillSolidRect(bx + 2, midY, kButtonSize - 4, 1, sign);
        // The minus sign is drawn for both states; this upright bar turns it into a plus on a
        // closed item.
        if (!node->expanded) dc->FillSolidRect(bx + kButtonSize / 2, by + 2, 1, kButtonSize - 4, sign);
    }
    // The state image index sits in bits 12 to 15 of the state, so 0x2000 means image 2. Index 0
    // means no image.
    const UINT stateImage = (node->state & TVIS_STATEIMAGEMASK) >> 12;
    if (m_stateImages && (m_treeStyle & TVS_STATEIMAGES) && stateImage > 0) {
        int cx = 0, cy = 0;
        m_stateImages->GetImageSize(&cx, &cy);
        m_stateImages->Draw(dc, static_cast<int>(stateImage), CPoint(levelLeft + 1, midY - cy / 2), ILD_TRANSPARENT);
    }
}

SECTreeCtrl::SECTreeCtrl() = default;
SECTreeCtrl::~SECTreeCtrl() = default;

// Messages not listed here pass on to the map of SECListBaseC.
BEGIN_MESSAGE_MAP(SECTreeBaseC, SECListBaseC)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()
