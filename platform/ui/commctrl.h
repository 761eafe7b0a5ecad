// The common controls: tab controls, image lists, progress bars, animation
// controls and report-mode list controls, the notifications they send
// (WM_NOTIFY with an NMHDR, WM_DRAWITEM for owner-drawn tabs), the scroll
// bars of any window and the drawing of 3-D edges. As with the standard
// controls, each class keeps its contents; the objects only send messages.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

#include <memory>
#include <vector>

constexpr const wchar_t* WC_TABCONTROL = L"SysTabControl32";
constexpr const wchar_t* WC_PROGRESS = L"msctls_progress32";
constexpr const wchar_t* WC_ANIMATE = L"SysAnimate32";
constexpr const wchar_t* WC_LISTVIEW = L"SysListView32";

struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// A tooltip asks its window for the text of a tool (WM_NOTIFY): the text
// goes into szText (80 characters with the terminator) or lpszText points
// at it. With TTF_IDISHWND in uFlags idFrom is the tool's window.
constexpr UINT TTN_NEEDTEXTA = 0u - 520u;
constexpr UINT TTN_NEEDTEXTW = 0u - 530u;
constexpr UINT TTF_IDISHWND = 0x0001;
struct TOOLTIPTEXTW {
    NMHDR hdr;
    wchar_t* lpszText = nullptr;
    wchar_t szText[80] = {};
    UINT uFlags = 0;
    LPARAM lParam = 0;
};

constexpr UINT ODT_TAB = 101;

// Image lists: images of one size kept as pixels, drawn with a mask colour left out.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr UINT ILD_NORMAL = 0x0;
constexpr UINT ILD_TRANSPARENT = 0x1;
// The image's mask: black where the image is drawn, white where it is left out.
constexpr UINT ILD_MASK = 0x10;

class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() = default;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    // The image's pixels; with ILC_MASK the mask colour's pixels are left out when drawn. -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask);
    int GetImageCount() const { return m_pImpl ? static_cast<int>(m_pImpl->images.size()) : 0; }
    BOOL GetImageSize(int* cx, int* cy) const;
    COLORREF SetBkColor(COLORREF color);
    BOOL Draw(CDC* dc, int image, POINT at, UINT style) const;
    HIMAGELIST GetSafeHandle() const { return m_pImpl ? reinterpret_cast<HIMAGELIST>(m_pImpl.get()) : nullptr; }
    // The object of a handle that a control hands out (one made by Create).
    static CImageList* FromHandle(HIMAGELIST handle);

    struct CImpl {
        CImageList* owner = nullptr;
        CSize size;
        bool masked = false;
        COLORREF background = CLR_NONE;
        struct CImage {
            NUi::CPixels pixels;
            COLORREF mask = CLR_NONE;
        };
        std::vector<CImage> images;
    };

private:
    std::unique_ptr<CImpl> m_pImpl;
};

// Tab controls.
constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;
// Tabs down a side (the right one with TCS_RIGHT) instead of along the top.
constexpr DWORD TCS_RIGHT = 0x0002;
constexpr DWORD TCS_VERTICAL = 0x0080;
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;
constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

struct TCITEMW {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    wchar_t* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};
using TCITEM = TCITEMW;

class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetItemCount() const;
    LONG InsertItem(int index, const TCITEMW* item);
    LONG InsertItem(int index, const wchar_t* text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL GetItem(int index, TCITEMW* item) const;
    BOOL SetItem(int index, TCITEMW* item);
    BOOL GetItemRect(int index, RECT* rect) const;
    int GetCurSel() const;
    // The previous selection, or -1.
    int SetCurSel(int index);
    // larger false: a window rectangle becomes the display area; true: the reverse.
    void AdjustRect(BOOL larger, RECT* rect);
    CImageList* SetImageList(CImageList* list);
    CImageList* GetImageList() const;
    // Draws an owner-drawn tab; called through the parent's WM_DRAWITEM.
    virtual void DrawItem(DRAWITEMSTRUCT* item) { (void)item; }

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Progress bars.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
// A bar that fills smoothly rather than in blocks.
constexpr DWORD PBS_SMOOTH = 0x01;

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // The previous position.
    int SetPos(int pos);
    int GetPos() const;
};

// Animation controls: play a bundle's animation (GIF or animated PNG).
constexpr DWORD ACS_CENTER = 0x1;
constexpr DWORD ACS_TRANSPARENT = 0x2;
constexpr DWORD ACS_AUTOPLAY = 0x4;
constexpr UINT ACM_OPENW = WM_USER + 103;
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;

class CAnimateCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The animation of the id, found along the resource chain; false when none has it.
    BOOL Open(UINT id);
    BOOL Close();
    BOOL Play(UINT from = 0, UINT to = static_cast<UINT>(-1), UINT repeat = static_cast<UINT>(-1));
    BOOL Stop();
    BOOL IsPlaying() const;
    // For peers: the bytes of the open animation, null when none is open.
    static std::shared_ptr<const std::vector<unsigned char>> GetAnimation(const CWnd* wnd);
};

// Report-mode list controls.
constexpr DWORD LVS_REPORT = 0x0001;
// Rows drawn by DrawItem (or the parent's WM_DRAWITEM), measured by MeasureItem.
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
// The parent keeps the rows: the list asks for shown cells with LVN_GETDISPINFO.
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr UINT ODT_LISTVIEW = 102;
constexpr UINT LVCF_FMT = 0x1;
constexpr UINT LVCF_WIDTH = 0x2;
constexpr UINT LVCF_TEXT = 0x4;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_SETCOLUMNORDERARRAY = LVM_FIRST + 58;
constexpr UINT LVM_GETCOLUMNORDERARRAY = LVM_FIRST + 59;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
// A check box before each row: its state image 1 is unchecked, 2 and up checked.
constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) { return index << 12; }
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_FOCUSED = 0x1;
constexpr UINT LVNI_SELECTED = 0x2;
// Column widths that follow the contents (and, for the second, the header;
// the last column shown then fills the rest of the list).
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
// Notifications: a double click in the list, a click on a column header (NMLISTVIEW::iSubItem).
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_GETDISPINFOW = static_cast<UINT>(-177);
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction{};
    LPARAM lParam = 0;
};
// Sort callbacks: the item data of two rows and the caller's word; negative keeps the first before the second.
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

struct LVCOLUMNW {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    wchar_t* pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};
struct LVITEMW {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    wchar_t* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};
constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVIF_PARAM = 0x4;
constexpr UINT LVIF_STATE = 0x8;
// What LVN_GETDISPINFO asks of the parent: item.mask says which members to fill
// (the text into item.pszText, at most item.cchTextMax characters with the end).
struct NMLVDISPINFOW {
    NMHDR hdr;
    LVITEMW item;
};

class CHeaderCtrl;
namespace NUi {
class COwnerList;
}

class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The column's index, or -1.
    int InsertColumn(int index, const wchar_t* heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int index);
    // 0 for a column that does not exist (so a loop over the columns ends there).
    int GetColumnWidth(int index) const;
    BOOL SetColumnWidth(int index, int width);
    BOOL GetColumn(int index, LVCOLUMNW* column) const;
    int InsertItem(int index, const wchar_t* text);
    BOOL SetItemText(int item, int subItem, const wchar_t* text);
    CString GetItemText(int item, int subItem) const;
    int GetItemCount() const;
    BOOL DeleteAllItems();
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    UINT GetItemState(int item, UINT mask) const;
    // Each row whose state changes is announced to the parent (LVN_ITEMCHANGED).
    BOOL SetItemState(int item, UINT state, UINT mask);
    // The row's check box (LVS_EX_CHECKBOXES): checked while its state image is 2 or more.
    BOOL GetCheck(int item) const;
    BOOL SetCheck(int item, BOOL check = TRUE);
    // The next row after start (-1: from the first) with the LVNI_ flags' states; -1 when none.
    int GetNextItem(int start, UINT flags) const;
    // Orders the rows by the callback, given each row's item data and the word.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR word);
    // The columns in the order shown, left to right.
    BOOL SetColumnOrderArray(int count, const int* order);
    BOOL GetColumnOrderArray(int* order, int count) const;
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD style);
    // Owner data: the number of rows the parent keeps.
    BOOL SetItemCountEx(int count, DWORD flags = 0);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL EnsureVisible(int item, BOOL partialOk);
    // The header of an owner-data or owner-drawn list; null for another.
    CHeaderCtrl* GetHeaderCtrl();
    // An owner-drawn row, reached through the parent's WM_DRAWITEM (reflected here).
    virtual void DrawItem(DRAWITEMSTRUCT* item) { (void)item; }
    // The rows' height (reflected WM_MEASUREITEM); left as it is, the font's.
    virtual void MeasureItem(MEASUREITEMSTRUCT* item) { (void)item; }
    // For tests and benchmarks: the rows the last paint drew (owner styles only).
    int GetLastPaintedRowCount() const;
    CListCtrl();
    ~CListCtrl() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    std::unique_ptr<NUi::COwnerList> m_pOwner;
};

namespace NUi {
// What a list's peer reports of the user's doing: a double click
// (wParam the row, -1 for none), a header click (wParam the column),
// the selection (lParam a const std::vector<int>* of the selected rows,
// wParam the focused row or -1) and a check box.
constexpr UINT kListPeerDoubleClick = 0x7F30;
constexpr UINT kListPeerColumnClick = 0x7F31;
constexpr UINT kListPeerSelection = 0x7F32;
// The user ticked (lParam 1) or cleared (0) the check box of row wParam.
constexpr UINT kListPeerCheck = 0x7F33;
} // namespace NUi

// Scroll bars of a window (WS_HSCROLL, WS_VSCROLL).
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_BOTH = 3;
constexpr UINT SIF_RANGE = 0x1;
constexpr UINT SIF_PAGE = 0x2;
constexpr UINT SIF_POS = 0x4;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

namespace NUi {
// The window's scroll bar: range, page and position (the position kept
// within min .. max - page + 1). The bars show with WS_HSCROLL and
// WS_VSCROLL; the client area gives way to them.
int SetScrollInfo(CWnd* wnd, int bar, const SCROLLINFO& info, bool redraw);
bool GetScrollInfo(const CWnd* wnd, int bar, SCROLLINFO* info);
// Shows or hides the bars (SB_HORZ, SB_VERT, SB_BOTH) by the styles.
void ShowScrollBar(CWnd* wnd, int bar, bool show);
// The thickness of a scroll bar and the least length of its thumb, in pixels.
constexpr int kScrollBarSize = 17;
constexpr int kScrollThumbMin = 8;
// The common control classes; registered by the layer itself.
void RegisterCommonControlClasses();
// The pixel height of a tab control's row of tabs.
int TabRowHeight(const CWnd* tab);
// A control's text into a caller's buffer of size characters, cut to fit and ended (nothing for no buffer).
void CopyTextOut(const CString& text, wchar_t* buffer, int size);
} // namespace NUi

