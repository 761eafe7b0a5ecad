// CWnd: a window. The layer keeps its state (handle, class, parent and
// children, control id, styles, place, visibility, enabling, text, font,
// properties, timers); a backend's peer shows it. Messages go through
// WindowProc: the class's message map first, then the window class's own
// procedure (DefWindowProc). SendMessage calls at once; PostMessage queues
// on the window's thread. Windows live on the thread that made them.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/uitypes.h"

#include <functional>

class CDC;
class CFont;
class CFrameWnd;
class CMenu;
class CRgn;

namespace NUi {
class IWndPeer;
struct CWndState;
} // namespace NUi

struct CREATESTRUCTW {
    void* lpCreateParams = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    DWORD style = 0;
    const wchar_t* lpszName = nullptr;
    const wchar_t* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using CREATESTRUCT = CREATESTRUCTW;

// Window class names of the layer.
constexpr const wchar_t* WC_BUTTON = L"Button";
constexpr const wchar_t* WC_STATIC = L"Static";
constexpr const wchar_t* WC_EDIT = L"Edit";
constexpr const wchar_t* WC_COMBOBOX = L"ComboBox";
constexpr const wchar_t* WC_LISTBOX = L"ListBox";
constexpr const wchar_t* WC_DIALOG = L"#32770";
constexpr const wchar_t* WC_WND = L"AfxWnd"; // a window that paints itself
constexpr const wchar_t* WC_FRAME = L"AfxFrameOrView";

class CWnd : public CCmdTarget {
public:
    CWnd();
    // Destroys the window when it still exists.
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object of a window: null for a handle that names no window.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd) { return FromHandle(hwnd); }

    virtual BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    // A top-level window has no parent (a popup or frame); its rectangle is in screen coordinates.
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id);
    // WM_DESTROY to the window and then its children, the windows go, WM_NCDESTROY.
    virtual BOOL DestroyWindow();
    // This object takes over the window (its messages come here from now
    // on); the object that had it is released (deleted when the layer made it).
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Gives the window back to a plain object of the layer.
    HWND UnsubclassWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // To the children; with deep to all descendants, depth first.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                  BOOL onlyPermanent = FALSE);
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The message that the handler running now was called with, to the window class's procedure.
    LRESULT Default();

    // Tree.
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    // Stacks the widgets of the window's descendants, at each level the
    // first child on top, as they stand once the window got another parent
    // (which makes them anew), without making them again.
    void StackDescendantsAsReparented();
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CWnd* GetWindow(UINT relation) const;
    CWnd* GetNextWindow(UINT relation = GW_HWNDNEXT) const { return GetWindow(relation); }
    CWnd* GetTopLevelParent() const;
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    BOOL IsChild(const CWnd* wnd) const;
    CWnd* GetDlgItem(int id) const;
    // The command-UI update of each child control through target (the
    // controls enable, check and name themselves as their commands say).
    void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    // The window class's name ("Button", "#32770" ...).
    CString GetClassName() const;

    // State.
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const { return (GetStyle() & WS_MINIMIZE) != 0; }
    BOOL IsZoomed() const { return (GetStyle() & WS_MAXIMIZE) != 0; }
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);
    void SetWindowText(const wchar_t* text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    BOOL SetProp(const wchar_t* name, void* data);
    void* GetProp(const wchar_t* name) const;
    void* RemoveProp(const wchar_t* name);
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar();

    // Geometry: the window rectangle in screen coordinates, the client
    // rectangle at (0, 0).
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    // In the parent's client coordinates (screen ones for a top-level window).
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    // insertAfter: the sibling this window goes behind, or &wndBottom for behind all of them.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    static const CWnd wndBottom;
    // The show state (SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL) and
    // the rectangle the window has when neither minimised nor maximised.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    // To the top of its siblings' z-order.
    void BringWindowToTop();
    // Over the owner (the parent for a child), or over the screen without one.
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    // Invalidates (RDW_INVALIDATE) the client rectangle or the given part
    // of it, and with RDW_FRAME the non-client area too; RDW_UPDATENOW
    // paints what is invalid at once; RDW_ALLCHILDREN does the same to the
    // children's whole client areas. The region is not used.
    BOOL RedrawWindow(const RECT* update = nullptr, CRgn* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);

    // For backends and the layer: the peer, and the window's pixels while it paints.
    NUi::IWndPeer* GetPeer() const;

    DECLARE_MESSAGE_MAP()

public:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The map's handling; false when no entry took the message.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The window class's procedure.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: routed through OnCmdMsg; false when nobody took it.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A notification (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM) of this control, offered by
    // its parent first; true when the control answered it (the result).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        (void)message, (void)wParam, (void)lParam, (void)result;
        return FALSE;
    }

protected:
    // Called last, when the window is gone: objects the layer made delete themselves here.
    virtual void PostNcDestroy();
    static void RemakePeer(CWnd* wnd);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    // Handlers of the ON_WM_ entries: each passes to the window class's procedure.
    int OnCreate(CREATESTRUCT* cs);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnPaint();
    // A window that answers WM_NCCALCSIZE by shrinking rgrc[0] has a
    // non-client area between its outer and client rectangles, which it
    // paints at WM_NCPAINT through a CWindowDC. By default the client area
    // is the whole window and there is nothing to paint.
    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    void OnNcPaint();
    // The device context comes in wParam; TRUE when the background was erased.
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point);
    void OnMButtonDown(UINT flags, CPoint point);
    void OnMButtonUp(UINT flags, CPoint point);
    void OnMButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    // The point is in screen coordinates; unhandled, the wheel goes to the parent.
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    void OnSysKeyUp(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnSysChar(UINT ch, UINT repeat, UINT flags);
    // TRUE when the window set the cursor; by default the parent may, else the arrow.
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);

private:
    friend struct NUi::CWndState;
    // Binds the object to a window state (null unbinds).
    void Attach(NUi::CWndState* state);
    NUi::CWndState* m_pState = nullptr;
};

BOOL IsWindow(HWND hwnd);
// The focus to a window, or away from every window (null); the window that had it.
HWND SetFocus(HWND hwnd);
BOOL ReleaseCapture();
int GetClassName(HWND hwnd, wchar_t* buffer, int size);
COLORREF GetSysColor(int index);
int GetSystemMetrics(int index);
// The display's screens as monitors: a handle names one by its place in the
// backend's list (the primary first); without a backend one 1280 x 1024
// screen.
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
// Null with MONITOR_DEFAULTTONULL when no screen holds the point.
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
void MessageBeep(UINT type);
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
// The high bit is set while the key is down (asked of the key-state query).
short GetAsyncKeyState(int virtualKey);
// The key as it was at the key message being handled (the high bit), with
// the low bit set while a lock key (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL) is on.
short GetKeyState(int virtualKey);
// Paints the windows that wait for it, and nothing else, at most every
// kPaintWaitingEveryMs: a long task of the interface thread calls it
// between its steps, so that its windows do not stay blank meanwhile.
void PaintWaitingWindows();
constexpr DWORD kPaintWaitingEveryMs = 100;

namespace NUi {

// The procedure of a window class: what DefWindowProc does for its windows.
using ClassProc = LRESULT (*)(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers a class; a class name registered again gets the new procedure.
void RegisterClassProc(const CString& className, ClassProc proc);
// The procedure every class falls back to: text, font, close, sizes.
LRESULT DefaultClassProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);

// The data a window class keeps for one window (a button's check, a list's items).
class CClassData {
public:
    virtual ~CClassData() = default;
};
CClassData* GetClassData(const CWnd* wnd);
void SetClassData(CWnd* wnd, std::unique_ptr<CClassData> data);

// Runs a posted window message on the calling thread: true when the window exists.
bool DispatchWindowMessage(const MSG& msg);
// Top-level windows of the calling thread, oldest first.
std::vector<CWnd*> GetTopLevelWindows();
// Timers: the earliest time one is due (milliseconds of the monotonic
// clock), or -1 without timers; FireDueTimers sends WM_TIMER for each due
// one and says how many it sent.
long long NextTimerDue();
int FireDueTimers();
// The message being handled now on this thread (for Default), or null.
const MSG* CurrentMessage();
// Where key states come from: the backend's unless a query is set (tests
// hold keys this way); null restores the backend's. Gives the previous one.
using KeyStateQuery = std::function<bool(int virtualKey)>;
KeyStateQuery SetKeyStateQuery(KeyStateQuery query);
// Where the lock keys' states come from, in the same way.
KeyStateQuery SetKeyToggleQuery(KeyStateQuery query);
// Told of every MessageBeep before it sounds (tests listen this way); gives the previous listener.
using BeepListener = std::function<void(UINT type)>;
BeepListener SetBeepListener(BeepListener listener);

} // namespace NUi

// The ON_WM_ entries of window messages.
#define ON_WM_CREATE()                                                                                                 \
    {WM_CREATE, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                          \
         return static_cast<ThisClass*>(t)->OnCreate(reinterpret_cast<CREATESTRUCT*>(c.lParam));                       \
     }},
#define ON_WM_DESTROY()                                                                                                \
    {WM_DESTROY, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                           \
         static_cast<ThisClass*>(t)->OnDestroy();                                                                      \
         return 0;                                                                                                     \
     }},
#define ON_WM_NCDESTROY()                                                                                              \
    {WM_NCDESTROY, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                         \
         static_cast<ThisClass*>(t)->OnNcDestroy();                                                                    \
         return 0;                                                                                                     \
     }},
#define ON_WM_CLOSE()                                                                                                  \
    {WM_CLOSE, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                             \
         static_cast<ThisClass*>(t)->OnClose();                                                                        \
         return 0;                                                                                                     \
     }},
#define ON_WM_SIZE()                                                                                                   \
    {WM_SIZE, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                            \
         static_cast<ThisClass*>(t)->OnSize(static_cast<UINT>(c.wParam), GET_X_LPARAM(c.lParam),                       \
                                            GET_Y_LPARAM(c.lParam));                                                   \
         return 0;                                                                                                     \
     }},
#define ON_WM_MOVE()                                                                                                   \
    {WM_MOVE, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                            \
         static_cast<ThisClass*>(t)->OnMove(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam));                           \
         return 0;                                                                                                     \
     }},
#define ON_WM_PAINT()                                                                                                  \
    {WM_PAINT, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                             \
         static_cast<ThisClass*>(t)->OnPaint();                                                                        \
         return 0;                                                                                                     \
     }},
#define ON_WM_NCCALCSIZE()                                                                                             \
    {WM_NCCALCSIZE, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                      \
         static_cast<ThisClass*>(t)->OnNcCalcSize(static_cast<BOOL>(c.wParam),                                         \
                                                  reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam));                     \
         return 0;                                                                                                     \
     }},
#define ON_WM_NCPAINT()                                                                                                \
    {WM_NCPAINT, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                           \
         static_cast<ThisClass*>(t)->OnNcPaint();                                                                      \
         return 0;                                                                                                     \
     }},
#define ON_WM_ERASEBKGND()                                                                                             \
    {WM_ERASEBKGND, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                      \
         return static_cast<ThisClass*>(t)->OnEraseBkgnd(reinterpret_cast<CDC*>(c.wParam));                            \
     }},
#define ON_WM_TIMER()                                                                                                  \
    {WM_TIMER, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                           \
         static_cast<ThisClass*>(t)->OnTimer(static_cast<UINT_PTR>(c.wParam));                                         \
         return 0;                                                                                                     \
     }},
#define ON_WM_GETMINMAXINFO()                                                                                          \
    {WM_GETMINMAXINFO, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                   \
         static_cast<ThisClass*>(t)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam));                         \
         return 0;                                                                                                     \
     }},
#define ON_WM_SETFOCUS()                                                                                               \
    {WM_SETFOCUS, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                        \
         static_cast<ThisClass*>(t)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));                   \
         return 0;                                                                                                     \
     }},
#define ON_WM_KILLFOCUS()                                                                                              \
    {WM_KILLFOCUS, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                       \
         static_cast<ThisClass*>(t)->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));                  \
         return 0;                                                                                                     \
     }},
#define ON_WM_ACTIVATE()                                                                                               \
    {WM_ACTIVATE, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                        \
         static_cast<ThisClass*>(t)->OnActivate(LOWORD(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)),  \
                                                static_cast<BOOL>(HIWORD(c.wParam)));                                  \
         return 0;                                                                                                     \
     }},
#define ON_WM_CANCELMODE()                                                                                             \
    {WM_CANCELMODE, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                        \
         static_cast<ThisClass*>(t)->OnCancelMode();                                                                   \
         return 0;                                                                                                     \
     }},
// The point is in screen coordinates; (-1, -1) when the keyboard asked.
#define ON_WM_CONTEXTMENU()                                                                                            \
    {WM_CONTEXTMENU, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                     \
         static_cast<ThisClass*>(t)->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)),                 \
                                                   CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)));            \
         return 0;                                                                                                     \
     }},
#define LV_ON_SCROLL_(message, fn)                                                                                     \
    {message, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                            \
         static_cast<ThisClass*>(t)->fn(LOWORD(c.wParam), HIWORD(c.wParam),                                            \
                                        CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)));                           \
         return 0;                                                                                                     \
     }},
#define ON_WM_HSCROLL() LV_ON_SCROLL_(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() LV_ON_SCROLL_(WM_VSCROLL, OnVScroll)
#define LV_ON_MOUSE_(message, fn)                                                                                      \
    {message, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                            \
         static_cast<ThisClass*>(t)->fn(static_cast<UINT>(c.wParam),                                                   \
                                        CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)));                       \
         return 0;                                                                                                     \
     }},
#define ON_WM_LBUTTONDOWN() LV_ON_MOUSE_(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() LV_ON_MOUSE_(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() LV_ON_MOUSE_(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() LV_ON_MOUSE_(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() LV_ON_MOUSE_(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() LV_ON_MOUSE_(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_RBUTTONDBLCLK() LV_ON_MOUSE_(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() LV_ON_MOUSE_(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() LV_ON_MOUSE_(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() LV_ON_MOUSE_(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_MOUSEWHEEL()                                                                                             \
    {WM_MOUSEWHEEL, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                      \
         return static_cast<ThisClass*>(t)->OnMouseWheel(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)),       \
                                                         CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)));      \
     }},
#define ON_WM_SETCURSOR()                                                                                              \
    {WM_SETCURSOR, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                       \
         return static_cast<ThisClass*>(t)->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)),            \
                                                        LOWORD(c.lParam), HIWORD(c.lParam));                           \
     }},
#define LV_ON_KEY_(message, fn)                                                                                        \
    {message, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                            \
         static_cast<ThisClass*>(t)->fn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));              \
         return 0;                                                                                                     \
     }},
#define ON_WM_SYSKEYDOWN() LV_ON_KEY_(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() LV_ON_KEY_(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_CHAR() LV_ON_KEY_(WM_CHAR, OnChar)
#define ON_WM_SYSCHAR() LV_ON_KEY_(WM_SYSCHAR, OnSysChar)
#define ON_WM_KEYDOWN()                                                                                                \
    {WM_KEYDOWN, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                         \
         static_cast<ThisClass*>(t)->OnKeyDown(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));       \
         return 0;                                                                                                     \
     }},
#define ON_WM_KEYUP()                                                                                                  \
    {WM_KEYUP, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                           \
         static_cast<ThisClass*>(t)->OnKeyUp(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));         \
         return 0;                                                                                                     \
     }},
#define ON_WM_INITMENUPOPUP()                                                                                          \
    {WM_INITMENUPOPUP, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                   \
         static_cast<ThisClass*>(t)->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)),             \
                                                     LOWORD(c.lParam), HIWORD(c.lParam));                              \
         return 0;                                                                                                     \
     }},
