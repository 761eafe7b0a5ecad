// CSliderCtrl: the trackbar, a thumb that moves along a channel over a
// range of positions, with tick marks and an optional selected stretch.
// The layer paints it through CDC and drags its thumb; the parent hears of
// every move with WM_VSCROLL (vertical) or WM_HSCROLL.
#pragma once

#include "platform/ui/commctrl.h"

constexpr const wchar_t* TRACKBAR_CLASS = L"msctls_trackbar32";

constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
// The channel is drawn wide enough to show the selected stretch.
constexpr DWORD TBS_ENABLESELRANGE = 0x0020;

// The notification codes of WM_HSCROLL and WM_VSCROLL (the scroll codes' numbers).
constexpr UINT TB_LINEUP = 0;
constexpr UINT TB_LINEDOWN = 1;
constexpr UINT TB_PAGEUP = 2;
constexpr UINT TB_PAGEDOWN = 3;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_TOP = 6;
constexpr UINT TB_BOTTOM = 7;
constexpr UINT TB_ENDTRACK = 8;

constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
// wParam redraw, lParam the position.
constexpr UINT TBM_SETPOS = WM_USER + 5;
// wParam redraw, lParam the minimum in the low word and the maximum in the high word.
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
// wParam redraw, lParam the start in the low word and the end in the high word.
constexpr UINT TBM_SETSEL = WM_USER + 10;
constexpr UINT TBM_SETSELSTART = WM_USER + 11;
constexpr UINT TBM_SETSELEND = WM_USER + 12;
// wParam the index of a tick between the first and the last position; the
// answer is its coordinate along the slider in client pixels, -1 for no tick.
constexpr UINT TBM_GETTICPOS = WM_USER + 15;
constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
constexpr UINT TBM_GETSELSTART = WM_USER + 17;
constexpr UINT TBM_GETSELEND = WM_USER + 18;
constexpr UINT TBM_CLEARSEL = WM_USER + 19;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
// lParam a RECT*: the thumb in client coordinates.
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
// lParam a RECT*: the channel, always as if the slider were horizontal
// (left and right along the slider, top and bottom across it).
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;

class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetRangeMin() const;
    int GetRangeMax() const;
    void GetRange(int& min, int& max) const;
    void SetRange(int min, int max, BOOL redraw = FALSE);
    void SetRangeMin(int min, BOOL redraw = FALSE);
    void SetRangeMax(int max, BOOL redraw = FALSE);
    int GetPos() const;
    void SetPos(int pos);
    void GetSelection(int& start, int& end) const;
    void SetSelection(int start, int end);
    void ClearSel(BOOL redraw = FALSE);
    void GetChannelRect(RECT* rect) const;
    void GetThumbRect(RECT* rect) const;
    int GetTicPos(int index) const;
    UINT GetNumTics() const;
    int SetPageSize(int size);
    int SetLineSize(int size);
};

namespace NUi {
void RegisterTrackbarClass();
} // namespace NUi
