// CToolTipCtrl: the tip window of the common controls. Tools are windows
// (TTF_IDISHWND) or areas of one; a tool whose text is LPSTR_TEXTCALLBACKW
// asks its notification window with WM_NOTIFY TTN_NEEDTEXTW each time the
// tip is updated. The class keeps the text it shows now.
#pragma once

#include "platform/ui/commctrl.h"

constexpr const wchar_t* WC_TOOLTIPS = L"tooltips_class32";

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTM_ACTIVATE = 0x0401;
constexpr UINT TTM_RELAYEVENT = 0x0407;
constexpr UINT TTM_SETMAXTIPWIDTH = 0x0418;
constexpr UINT TTM_UPDATE = 0x041D;
constexpr UINT TTM_ADDTOOLW = 0x0432;
constexpr UINT TTM_GETTEXTW = 0x0438;
wchar_t* const LPSTR_TEXTCALLBACKW = reinterpret_cast<wchar_t*>(static_cast<std::intptr_t>(-1));

struct TOOLINFOW {
    UINT cbSize = sizeof(TOOLINFOW);
    UINT uFlags = 0;
    HWND hwnd = nullptr; // the notification window
    UINT_PTR uId = 0; // with TTF_IDISHWND the tool's window
    RECT rect{};
    wchar_t* lpszText = nullptr;
    LPARAM lParam = 0;
};

// TTN_NEEDTEXTW: the answer is a pointer in lpszText or a copy in szText.
using NMTTDISPINFOW = TOOLTIPTEXTW;

class CToolTipCtrl : public CWnd {
public:
    // A hidden tip window owned by parent.
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(const TOOLINFOW& info);
    void Activate(BOOL active);
    void RelayEvent(MSG* msg);
    void Update();
    int SetMaxTipWidth(int width);
    // The text of the last update; empty while inactive.
    CString GetShownText() const;
};

namespace NUi {
// The tip of a tool of an active tip control at a screen point over the
// window (the tool's window itself, or an area of it): its text and the
// screen rectangle it stays in while the pointer moves; false when the
// point is over no such tool.
bool FindToolTip(CWnd* wnd, CPoint screen, CString* text, CRect* area);
} // namespace NUi
