// The column header control: items with text, format, a right-hand bitmap
// or sort mark and an order, dividers the user drags or double-clicks,
// items the user drags to another place (the owner may cancel the
// reorder), and with HDS_FILTERBAR a row of filter fields edited in place.
// What the user does reaches the parent as WM_NOTIFY (offered first to the
// control's own OnChildNotify).
#pragma once

#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"

#include <memory>
#include <vector>

class CBitmap;

constexpr const wchar_t* WC_HEADER = L"SysHeader32";

// Styles.
constexpr DWORD HDS_BUTTONS = 0x0002;
constexpr DWORD HDS_HOTTRACK = 0x0004;
constexpr DWORD HDS_HIDDEN = 0x0008;
constexpr DWORD HDS_DRAGDROP = 0x0040;
constexpr DWORD HDS_FULLDRAG = 0x0080;
constexpr DWORD HDS_FILTERBAR = 0x0100;
// Item members (HDITEMW::mask).
constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_BITMAP = 0x0010;
constexpr UINT HDI_ORDER = 0x0080;
constexpr UINT HDI_FILTER = 0x0100;
// Item formats.
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_SORTDOWN = 0x0200;
constexpr int HDF_SORTUP = 0x0400;
constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
constexpr int HDF_BITMAP = 0x2000;
constexpr int HDF_STRING = 0x4000;
// Filter types (HDITEMW::type).
constexpr UINT HDFT_ISSTRING = 0x0000;
constexpr UINT HDFT_ISNUMBER = 0x0001;
constexpr UINT HDFT_HASNOVALUE = 0x8000;
// Messages.
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
constexpr UINT HDM_INSERTITEMW = HDM_FIRST + 10;
constexpr UINT HDM_GETITEMW = HDM_FIRST + 11;
constexpr UINT HDM_SETITEMW = HDM_FIRST + 12;
constexpr UINT HDM_GETORDERARRAY = HDM_FIRST + 17;
constexpr UINT HDM_SETORDERARRAY = HDM_FIRST + 18;
constexpr UINT HDM_SETFILTERCHANGETIMEOUT = HDM_FIRST + 22;
// wParam the item, lParam TRUE to drop the text being edited.
constexpr UINT HDM_EDITFILTER = HDM_FIRST + 23;
// wParam the item, -1 for all.
constexpr UINT HDM_CLEARFILTER = HDM_FIRST + 24;
// Notifications (NMHEADERW).
constexpr UINT HDN_BEGINDRAG = static_cast<UINT>(-310);
constexpr UINT HDN_ENDDRAG = static_cast<UINT>(-311);
constexpr UINT HDN_FILTERCHANGE = static_cast<UINT>(-312);
constexpr UINT HDN_ITEMCHANGINGW = static_cast<UINT>(-320);
constexpr UINT HDN_ITEMCHANGEDW = static_cast<UINT>(-321);
constexpr UINT HDN_ITEMCLICKW = static_cast<UINT>(-322);
constexpr UINT HDN_ITEMDBLCLICKW = static_cast<UINT>(-323);
constexpr UINT HDN_DIVIDERDBLCLICKW = static_cast<UINT>(-325);
constexpr UINT HDN_BEGINTRACKW = static_cast<UINT>(-326);
constexpr UINT HDN_ENDTRACKW = static_cast<UINT>(-327);
constexpr UINT HDN_TRACKW = static_cast<UINT>(-328);

struct HD_TEXTFILTERW {
    wchar_t* pszText = nullptr;
    int cchTextMax = 0;
};

struct HDITEMW {
    UINT mask = 0;
    int cxy = 0;
    wchar_t* pszText = nullptr;
    CBitmap* hbm = nullptr; // not owned
    int cchTextMax = 0;
    int fmt = 0;
    LPARAM lParam = 0;
    int iImage = 0;
    int iOrder = 0;
    UINT type = HDFT_ISSTRING;
    void* pvFilter = nullptr; // HD_TEXTFILTERW* for a text filter
};
using HDITEM = HDITEMW;

struct NMHEADERW {
    NMHDR hdr;
    int iItem = -1;
    int iButton = 0;
    HDITEMW* pitem = nullptr;
};

class CHeaderCtrl : public CWnd {
public:
    CHeaderCtrl();
    ~CHeaderCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // The new item's index, -1 on failure.
    int InsertItem(int index, const HDITEMW* item);
    BOOL DeleteItem(int index);
    BOOL GetItem(int index, HDITEMW* item) const;
    BOOL SetItem(int index, const HDITEMW* item);
    BOOL GetItemRect(int index, RECT* rect) const;
    // The items' indexes left to right.
    BOOL GetOrderArray(int* order, int count) const;
    BOOL SetOrderArray(int count, const int* order);
    int OrderToIndex(int order) const;
    // The filter field of the item, or -1 for none.
    int GetEditingFilter() const { return m_editing; }
    // Starts editing the item's filter field; an edit going on ends first
    // (its text dropped with discard).
    BOOL EditFilter(int index, BOOL discardChanges);
    BOOL ClearFilter(int index);
    BOOL ClearAllFilters() { return ClearFilter(-1); }
    // Milliseconds between the last change of a filter field and HDN_FILTERCHANGE (0: at once).
    int SetFilterChangeTimeout(int timeout);
    // The height of the title row (the filter row below it is as high).
    int GetTitleHeight() const;
    // The item text's filter (empty when it has none).
    CString GetFilterText(int index) const;

    BOOL PreTranslateMessage(MSG* msg) override;

    DECLARE_MESSAGE_MAP()

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);

private:
    struct CItem {
        int width = 0;
        CString text;
        int format = HDF_STRING;
        LPARAM param = 0;
        CBitmap* bitmap = nullptr;
        UINT filterType = HDFT_ISSTRING;
        CString filter;
        int filterMax = 64;
    };
    // Where a point lies: the item, whether on its right divider, whether in the filter row.
    struct CHit {
        int item = -1;
        bool divider = false;
        bool filter = false;
    };
    CHit HitAt(CPoint point) const;
    LRESULT Notify(UINT code, int item, HDITEMW* data);
    // Ends the filter edit: the text kept (and announced) or dropped.
    void EndFilterEdit(bool keep);
    void FilterTyped();
    void SetEditText(const CString& text);
    void SendFilterChange();
    void DrawItem(CDC& dc, int index, const CRect& rect);

    std::vector<CItem> m_items;
    std::vector<int> m_order;
    int m_filterTimeout = 1000;
    int m_editing = -1;
    CString m_editStart; // the text when the edit began
    std::unique_ptr<CEdit> m_edit;
    bool m_filterPending = false;
    bool m_settingEditText = false;
    // A divider being dragged, or an item pressed or being dragged.
    int m_tracking = -1;
    int m_trackStart = 0; // x at the press
    int m_trackWidth = 0; // the width at the press
    int m_pressed = -1;
    bool m_dragging = false;
    CPoint m_pressPoint;
};
