// The multi-column tree control: items with records and handles, sorted
// and batch insertion, hidden items, expand buttons before the children are
// known, state images, multiple selection with caret, anchor and focus row,
// the platform's keys and clicks, and hooks (Notify*) a derived class
// overrides. Items live in a store with an index of visible rows.
#pragma once

#include "platform/ui/listbase.h"
#include "platform/ui/treestore.h"

#include <memory>

struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

// Item record members (TVITEMW::mask).
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
// Item states.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
// A children count that shows the expand button before the children are known.
constexpr int I_CHILDRENUNKNOWN = 0xFFFF;
// Expansion actions.
constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_TOGGLE = 0x3;
// GetNextItem relations.
constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_FIRSTVISIBLE = 0x5;
constexpr UINT TVGN_NEXTVISIBLE = 0x6;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x7;
constexpr UINT TVGN_CARET = 0x9;
// Image lists.
constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;
// Hit-test flags.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// What caused a selection change.
constexpr UINT TVC_UNKNOWN = 0x0;
constexpr UINT TVC_BYMOUSE = 0x1;
constexpr UINT TVC_BYKEYBOARD = 0x2;
// Tree styles (GetTreeCtrlStyle; the window's style bits of the same names).
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
// State images in front of the items.
constexpr DWORD TVS_STATEIMAGES = 0x100000;
// One column as wide as the owner's header (no built-in heading row).
constexpr DWORD TVS_HEADERWIDTH = 0x200000;
// Extended tree styles.
constexpr DWORD TVXS_MULTISEL = 0x100000;
constexpr DWORD TVXS_COLUMNHEADER = 0x800000;
// Notifications to the parent (WM_NOTIFY with NMTREEVIEWW), sent by the default hooks.
constexpr UINT TVN_SELCHANGINGW = static_cast<UINT>(-450);
constexpr UINT TVN_SELCHANGEDW = static_cast<UINT>(-451);
constexpr UINT TVN_ITEMEXPANDINGW = static_cast<UINT>(-454);
constexpr UINT TVN_ITEMEXPANDEDW = static_cast<UINT>(-455);
constexpr UINT TVN_DELETEITEMW = static_cast<UINT>(-458);

struct TVITEMW {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    wchar_t* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
using TV_ITEM = TVITEMW;

struct TVINSERTSTRUCTW {
    HTREEITEM hParent = TVI_ROOT;
    HTREEITEM hInsertAfter = TVI_LAST;
    TVITEMW item;
};

struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action = 0;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag{};
};

class SECTreeBaseC : public SECListBaseC {
public:
    SECTreeBaseC();
    ~SECTreeBaseC() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes the place, style and id of the parent's child window of that id
    // (a placeholder of a dialog template), which goes.
    BOOL SubclassTreeCtrlId(UINT id, CWnd* parent);
    DWORD GetTreeCtrlStyle() const { return m_treeStyle; }
    DWORD GetTreeCtrlStyleEx() const { return m_treeStyleEx; }
    void ModifyTreeCtrlStyles(DWORD removeStyle, DWORD addStyle, DWORD removeExStyle, DWORD addExStyle,
                              BOOL redraw = TRUE);

    // Items.
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert);
    HTREEITEM InsertItem(const wchar_t* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // Many records under one parent after the item (TVI_FIRST, TVI_LAST or a
    // child), in their order, in one step; false for a bad parent.
    BOOL InsertBatch(HTREEITEM parent, HTREEITEM after, const TVITEMW* records, int count);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    BOOL GetItem(TVITEMW* item);
    BOOL SetItem(const TVITEMW* item);
    CString GetItemText(HTREEITEM item, int subItem = 0);
    BOOL SetItemText(HTREEITEM item, const wchar_t* text);
    // The text of a column (sub-item) of the item.
    BOOL SetItemString(HTREEITEM item, int subItem, const wchar_t* text);
    DWORD_PTR GetItemData(HTREEITEM item);
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    UINT GetItemState(HTREEITEM item, UINT mask);
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL ItemHasChildren(HTREEITEM item);
    // Orders the item's children (TVI_ROOT: the root items) by CompareItem, stably.
    BOOL SortChildren(HTREEITEM parent);
    UINT GetCount() const;
    int GetItemLevel(HTREEITEM item);

    // Navigation.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code);
    HTREEITEM GetRootItem() { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetFirstVisibleItem() { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }

    // Expansion and hiding.
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL IsExpanded(HTREEITEM item);
    BOOL HideItem(HTREEITEM item, BOOL hide = TRUE);
    BOOL IsHidden(HTREEITEM item);

    // Rows: the visible items in display order.
    int GetRowCount() override;
    int GetItemCount() { return GetRowCount(); }
    HTREEITEM GetItemAt(int row);
    // The item's row, -1 when it is not visible.
    int GetItemIndex(HTREEITEM item);
    BOOL EnsureVisible(HTREEITEM item);
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly);
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr);

    // Selection. The caret item is the focus row; the anchor is where Shift ranges start.
    BOOL Select(HTREEITEM item, UINT code);
    // The item becomes the caret and the only selected item.
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    HTREEITEM GetCaretItem() { return ToHandle(m_caret); }
    HTREEITEM GetSelectedItem() { return GetCaretItem(); }
    HTREEITEM GetAnchorItem() { return ToHandle(m_anchor); }
    void SetAnchorItem(HTREEITEM item);
    BOOL IsSelected(HTREEITEM item);
    // The selected items in the order they were selected.
    HTREEITEM GetFirstSelectedItem();
    HTREEITEM GetNextSelectedItem(HTREEITEM item);
    UINT GetSelectedCount() const { return static_cast<UINT>(m_store.Selection().size()); }
    // Selects the visible rows from one item to the other (either order);
    // with clear the other items are unselected first.
    BOOL SelectRange(HTREEITEM from, HTREEITEM to, BOOL clear = TRUE);
    void ClearSelection();
    int GetFocusRow() override;
    int GetFocusIndex() { return GetFocusRow(); }
    // The row becomes the caret (selection unchanged).
    BOOL SetFocusItem(int row);
    // The row becomes the caret and is selected (others stay).
    BOOL SelectFocusItem(int row);

    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;
    int GetIndent() const { return m_indent; }
    void SetIndent(int indent);
    // The type-ahead text being searched for.
    CString GetTypeAheadText() const { return m_typeAhead; }

    // Hooks. Expanding (action TVE_EXPAND or TVE_COLLAPSE): TRUE refuses.
    virtual BOOL NotifyItemExpanding(HTREEITEM item, UINT action);
    virtual void NotifyItemExpanded(HTREEITEM item, UINT action);
    // The caret is about to move to another item (TVN_SELCHANGING to the parent): TRUE refuses.
    virtual BOOL NotifySelChanging(HTREEITEM oldItem, HTREEITEM newItem, UINT action);
    virtual void NotifySelChanged(HTREEITEM oldItem, HTREEITEM newItem, UINT action);
    // An item is about to go (its children went first).
    virtual void NotifyParent_DeleteItem(HTREEITEM item, LPARAM param);
    // The order of two siblings for sorted insertion and SortChildren: negative puts a first.
    virtual int CompareItem(HTREEITEM a, HTREEITEM b);
    virtual void OnReturnKeyPressed();
    // Draws the first cell's tree part: lines, expand button, state image.
    virtual void DrawHierarchy(SECListPaintContext& ctx);

    UINT GetRowState(int row) override;
    CString GetRowText(int row, int subItem) override;
    void PrepareRow(SECListPaintContext& ctx) override;
    void DrawSubItem(SECListPaintContext& ctx) override;

    DECLARE_MESSAGE_MAP()

public:
    // Handlers a derived class calls to let the platform handle its input.
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    LRESULT OnGetDlgCode(WPARAM key, LPARAM msg);

protected:
    static HTREEITEM ToHandle(NUi::CTreeNode* node) { return reinterpret_cast<HTREEITEM>(node); }
    NUi::CTreeNode* ToNode(HTREEITEM item);
    // The node of a parent handle (TVI_ROOT or null: the invisible root).
    NUi::CTreeNode* ToParent(HTREEITEM item);
    bool IsMultiSelect() const { return (m_treeStyleEx & TVXS_MULTISEL) != 0; }
    bool HasButton(const NUi::CTreeNode* node) const;
    // The pixels of the tree part of a row at the level.
    int TreePartWidth(const NUi::CTreeNode* node) const;
    // Moves the caret to a row by the keys' rules (Shift ranges from the anchor, Ctrl only moves).
    void MoveCaretTo(int row, bool shift, bool ctrl, UINT action);
    void SetCaret(NUi::CTreeNode* node, UINT action);
    void Changed();
    void InvalidateNode(NUi::CTreeNode* node);
    void OnScrolled() override;
    LRESULT SendNotify(UINT code, UINT action, NUi::CTreeNode* oldNode, NUi::CTreeNode* newNode);

    NUi::CTreeStore m_store;
    NUi::CTreeNode* m_caret = nullptr;
    NUi::CTreeNode* m_anchor = nullptr;
    DWORD m_treeStyle = TVS_HASBUTTONS | TVS_LINESATROOT;
    DWORD m_treeStyleEx = 0;
    CImageList* m_stateImages = nullptr;
    CImageList* m_normalImages = nullptr;
    int m_indent = 19;
    CString m_typeAhead;
    unsigned long long m_typeAheadTick = 0;
    int m_wheelRemainder = 0;
    bool m_deleting = false;
};

// The tree control that windows derive from.
class SECTreeCtrl : public SECTreeBaseC {
public:
    SECTreeCtrl();
    ~SECTreeCtrl() override;
};
