// The report list of owner data (LVS_OWNERDATA: the parent gives each
// shown cell through LVN_GETDISPINFO, the list keeps only the count and the
// selection) or of owner-drawn rows (LVS_OWNERDRAWFIXED: DrawItem and
// MeasureItem of the list, else its parent, draw each shown row). It lays
// a column header over a window of rows; only the rows on screen are asked for.
#pragma once

#include "platform/ui/headerctrl.h"
#include "platform/ui/listbase.h"

#include <memory>
#include <vector>

class CListCtrl;

namespace NUi {

class COwnerListRows;

class COwnerList {
public:
    explicit COwnerList(CListCtrl* list);
    ~COwnerList();
    COwnerList(const COwnerList&) = delete;
    COwnerList& operator=(const COwnerList&) = delete;

    // The list's messages while it has an owner style; false for one it does not take.
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    CHeaderCtrl* Header() { return &m_header; }
    // For tests and the benchmark: the rows' window.
    CWnd* Rows();
    // The rows asked of the parent or drawn by the last paint.
    int GetLastPaintedRowCount() const;

private:
    friend class COwnerListRows;
    void Layout();
    // The row height from the list's MeasureItem.
    void Measure();
    int Count() const;
    CString CellText(int row, int subItem);
    LPARAM ItemParam(int row) const;
    void SetSelected(int row, bool selected);
    void ClearSelection();
    void NotifyChanged(int row);

    CListCtrl* m_list;
    CHeaderCtrl m_header;
    std::unique_ptr<COwnerListRows> m_rows;
    int m_virtualCount = 0; // owner data
    std::vector<std::vector<CString>> m_texts; // owner-drawn rows that keep their texts
    std::vector<LPARAM> m_params;
    std::vector<char> m_selected;
    int m_focus = -1;
    int m_anchor = -1;
};

} // namespace NUi
