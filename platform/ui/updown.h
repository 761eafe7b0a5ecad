// CSpinButtonCtrl: the up-down control, two arrow buttons that step a
// position inside a range. Before each step it asks its parent with
// UDN_DELTAPOS (a non-zero answer refuses the step); a buddy window, the
// previous sibling with UDS_AUTOBUDDY, may show the position as its text.
#pragma once

#include "platform/ui/commctrl.h"

constexpr const wchar_t* UPDOWN_CLASS = L"msctls_updown32";

constexpr DWORD UDS_WRAP = 0x0001;
// The buddy's text shows the position.
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
// Placed inside the right edge of its buddy, which gives up the width.
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
// The previous sibling becomes the buddy when the control is made.
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
// The Up and Down keys in the buddy step the position.
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
// The position in the low word; the high word is non-zero when the buddy's text is no number in the range.
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
// wParam the number of UDACCEL entries, lParam the entries.
constexpr UINT UDM_SETACCEL = WM_USER + 107;
// wParam the room, lParam the entries to fill; the number of entries the control has.
constexpr UINT UDM_GETACCEL = WM_USER + 108;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
// lParam: a BOOL* told whether the buddy's text was no number in the range.
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

// After nSec seconds of holding an arrow each step is nInc.
struct UDACCEL {
    UINT nSec = 0;
    UINT nInc = 1;
};

struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0; // the position before the step
    int iDelta = 0; // the step asked for; the parent may change it
};

class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    // The previous position.
    int SetPos(int pos);
    int SetPos32(int pos);
    // The position (from the buddy's text with UDS_SETBUDDYINT); the high word flags a text that is no number.
    int GetPos() const;
    int GetPos32(BOOL* error = nullptr) const;
    // The previous buddy.
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    BOOL SetAccel(int count, const UDACCEL* accel);
    // The number of entries the control has; at most count are copied.
    UINT GetAccel(int count, UDACCEL* accel) const;
};

namespace NUi {
void RegisterUpDownClass();
} // namespace NUi
