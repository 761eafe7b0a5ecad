// The base of the multi-column tree: a window of rows of equal height under
// columns, drawn row by row and cell by cell through overridable steps on
// a paint context, scrolled by rows vertically and by pixels horizontally.
// Only the rows in the painted area are drawn.
#pragma once

#include "platform/ui/commctrl.h"
#include "platform/ui/wnd.h"

#include <vector>

// Styles of the list part (GetListCtrlStyle / ModifyListCtrlStyleEx).
// A cell's text stays on one line and ends with an ellipsis.
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
// The selection and the focus rectangle span the whole row.
constexpr DWORD LVXS_FULLROWSELECT = 0x2000000;
// State bits of a row in the paint context.
constexpr UINT LVIS_SELECTED_ROW = 0x2;
constexpr UINT LVIS_FOCUSED_ROW = 0x1;
// The row's tree part (first cell) is filled with the text background.
constexpr UINT kTreePaintFilled = 0x2;

// A column of the list: its heading, width in pixels and text format (LVCFMT_).
struct SECListColumn {
    CString heading;
    int width = 100;
    int format = LVCFMT_LEFT;
};

// What one row's drawing steps share: the row, its rectangles, its cell,
// text, colours, font and state.
struct SECListPaintContext {
    CDC* pdc = nullptr;
    int iItem = -1; // the row
    void* pItem = nullptr; // the tree item of the row (HTREEITEM), null for a plain list
    int iSubItem = 0; // the column being drawn
    UINT state = 0; // LVIS_SELECTED_ROW, LVIS_FOCUSED_ROW
    UINT treePaintState = 0; // kTreePaintFilled
    CRect rect; // the row
    CRect cellRect; // the cell being drawn
    CRect labelRect; // the first cell's text area right of the tree part
    int indent = 0; // pixels of the tree part in front of the first cell's text
    CString text;
    COLORREF rgbText = 0;
    COLORREF rgbTextBkgnd = 0;
    COLORREF rgbItemBkgnd = 0;
    COLORREF rgbIconBkgnd = 0;
    CFont* pFont = nullptr;
};

class SECListBaseC : public CWnd {
public:
    SECListBaseC();
    ~SECListBaseC() override;

    // Columns.
    int InsertColumn(int index, const wchar_t* heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int index);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetColumnWidth(int index) const;
    BOOL SetColumnWidth(int index, int width);
    const SECListColumn* GetColumn(int index) const;
    // The columns' total width: the content's width.
    int GetContentWidth() const;

    DWORD GetListCtrlStyle() const { return m_listStyle; }
    DWORD GetListCtrlStyleEx() const { return m_listStyleEx; }
    void ModifyListCtrlStyle(DWORD remove, DWORD add, BOOL redraw = TRUE);
    void ModifyListCtrlStyleEx(DWORD remove, DWORD add, BOOL redraw = TRUE);

    // Rows and scrolling.
    virtual int GetRowCount() = 0;
    int GetRowHeight();
    void SetRowHeight(int height);
    // The rows that fit the client area fully (at least 1).
    int GetCountPerPage();
    int GetFirstVisibleIndex() const { return m_top; }
    // Scrolls the row to the top (kept within the rows).
    BOOL SetFirstVisible(int row);
    int GetHorzOffset() const { return m_hOffset; }
    void SetHorzOffset(int offset);
    // Scrolls just enough to show the whole row.
    BOOL EnsureRowVisible(int row);
    // The row's rectangle in client coordinates (above or below the client
    // area when scrolled away); false for no row.
    BOOL GetRowRect(int row, RECT* rect);
    // The row under the client point, -1 for none.
    int RowFromPoint(CPoint point);
    void InvalidateRow(int row);
    void RecalcScrollBars();
    BOOL IsRedrawOn() const { return m_redraw; }

    // Drawing steps.
    virtual COLORREF GetBkColor();
    virtual void DrawInvalidItems(SECListPaintContext& ctx);
    virtual void DrawItem(SECListPaintContext& ctx);
    virtual void DrawSubItem(SECListPaintContext& ctx);
    virtual void DrawSubItemText(SECListPaintContext& ctx);
    virtual void MeasureItem(SECListPaintContext& ctx);
    virtual void MeasureSubItem(SECListPaintContext& ctx, int& height);
    virtual void LoadPaintContext(SECListPaintContext& ctx);
    virtual void PickItemBkgnd(SECListPaintContext& ctx);
    virtual void PickIconBkgnd(SECListPaintContext& ctx);
    virtual void PickTextColors(SECListPaintContext& ctx);
    virtual void PickTextFont(SECListPaintContext& ctx);
    // The row's state (LVIS_SELECTED_ROW, LVIS_FOCUSED_ROW), its text of a column.
    virtual UINT GetRowState(int row) = 0;
    virtual CString GetRowText(int row, int subItem) = 0;
    // The row's focus row: -1 for none.
    virtual int GetFocusRow() = 0;
    // Fills the context for a row (tree part, indentation).
    virtual void PrepareRow(SECListPaintContext& ctx);

    // The cell an editor window covers while the user edits it in place
    // (its text is not drawn); -1, -1 for none.
    void SetEditCell(int row, int subItem) {
        m_editRow = row;
        m_editSubItem = subItem;
    }
    bool IsEditCell(int row, int subItem) const { return row >= 0 && row == m_editRow && subItem == m_editSubItem; }

    // The number of rows painted by the last paint (each paint draws only the rows in its area).
    int GetLastPaintedRowCount() const { return m_lastPainted; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnVScrollMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnHScrollMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetRedraw(WPARAM wParam, LPARAM lParam);
    // The vertical and horizontal scroll handlers (SB_ codes).
    void OnVScroll(UINT code, UINT position, CWnd* bar);
    void OnHScroll(UINT code, UINT position, CWnd* bar);
    // Where the rows start (below a header the derived class keeps in the window).
    virtual int GetRowsTop() { return 0; }
    // After the first visible row or the horizontal offset changed.
    virtual void OnScrolled() {}

    std::vector<SECListColumn> m_columns;
    DWORD m_listStyle = 0;
    DWORD m_listStyleEx = 0;
    int m_top = 0;
    int m_hOffset = 0;
    int m_rowHeight = 0; // 0: from the font
    bool m_redraw = true;
    bool m_scrollPending = false; // the rows changed since the scroll bars were set
    int m_lastPainted = 0;
    int m_editRow = -1;
    int m_editSubItem = -1;
};
