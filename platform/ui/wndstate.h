// The state the layer keeps for each window, behind its handle. Private to
// the layer's sources.
#pragma once

#include "platform/ui/backend.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NUi {

using ClassFactory = CWnd* (*)();

struct CWndClass {
    CString name;
    ClassProc proc = nullptr;
    ClassFactory factory = nullptr;
};

struct CTimer {
    UINT_PTR id = 0;
    UINT elapse = 0;
    long long due = 0;
};

struct CWndState {
    HWND hwnd = nullptr;
    CWnd* object = nullptr;
    bool layerOwned = false; // the object was made by the layer and goes with the window
    const CWndClass* windowClass = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    CRect rect; // outer rectangle: parent's client coordinates, or screen for a top-level window
    CRect restoreRect; // before maximising or minimising
    // A child window's non-client area: its widths left, top, right and
    // bottom between the outer rectangle and the client area (WM_NCCALCSIZE).
    CRect ncMargins;
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children; // z-order, top first
    CString text;
    HFONT font = nullptr;
    LOGFONTW logFont;
    bool hasFont = false;
    std::map<std::wstring, void*> props;
    std::vector<CTimer> timers;
    HMENU menu = nullptr;
    std::unique_ptr<CClassData> classData;
    std::unique_ptr<IWndPeer> peer;
    DWORD threadId = 0;
    bool destroying = false;
    // Where a display change took a top-level window from: it goes back when
    // that place is on a screen again, unless it was moved in between.
    bool displaced = false;
    // The window's own scroll bars (horizontal, vertical).
    struct CScrollBar {
        int min = 0;
        int max = 0;
        UINT page = 0;
        int pos = 0;
    } scroll[2];
    CRect displacedFrom;
};

CWndState* FindState(HWND hwnd);
const CWndClass* FindClass(const CString& name);
// Registers a class with the factory of its objects (null: plain CWnd).
void RegisterClass(const CString& name, ClassProc proc, ClassFactory factory);
// Creates the window of a class for an object made by the layer.
CWnd* CreateLayerWindow(const CString& className, const wchar_t* text, DWORD style, DWORD exStyle, const CRect& rect,
                        CWnd* parent, UINT id);
// Asks a child window for its client area inside its outer rectangle
// (WM_NCCALCSIZE) and keeps the non-client margins, telling the peer when
// they changed; true when they did.
bool AskFrame(CWndState& state);
// The client rectangle's top-left corner in screen coordinates.
CPoint ClientOriginOnScreen(const CWndState& state);
CRect ClientRectOf(const CWndState& state);
// A peer tells of a size or place that the user or the toolkit gave a
// top-level window (screen coordinates).
void OnPeerGeometry(CWnd* wnd, const CRect& rect);
// Input from a peer: the application's pre-translation, then the window.
// Remembered for the pump, which decides from it whether idle time starts
// again. True when the pre-translation consumed it.
bool DeliverInput(const MSG& msg);
// Takes what DeliverInput remembered last; false when nothing came.
bool TakeLastInput(MSG* msg);
// Whether the window is a static whose class answers WM_PAINT: it paints
// itself, so it is the layer's window rather than the toolkit's label.
bool IsSelfPaintedStatic(CWnd* wnd);
// Qt's keyboard focus moved into the window: the layer's focus follows,
// with WM_KILLFOCUS and WM_SETFOCUS. A loss (to another application or
// nowhere) leaves the layer without a focus window.
void OnPeerFocusIn(HWND hwnd);
void OnPeerFocusOut(HWND hwnd);
// The toolkit's part of a window's outer rectangle changed (a frame's menu
// bar got its height): WM_SIZE tells the window its client area.
void OnPeerClientChanged(HWND hwnd);
// Internal messages: a thread runs the messages other threads sent to its
// windows; a window repaints the area another thread invalidated.
constexpr UINT WM_LV_RUNSENT = 0x037E;
constexpr UINT WM_LV_INVALIDATE = 0x037D;
// A SendMessage to a window of another thread: waits until that thread
// ran it, running the messages sent to the caller's own windows meanwhile.
// A call that thread has not taken up within takeUpMs milliseconds, or
// whose window went first, is withdrawn with *withdrawn set; one it has
// taken up is waited for.
LRESULT SendAcrossThreads(DWORD thread, const MSG& msg, DWORD takeUpMs = INFINITE, bool* withdrawn = nullptr);
// Runs the messages that other threads sent to the calling thread's windows.
void RunSentMessages();
// Monotonic milliseconds.
long long NowMs();
// The menu generation: changes with every change of any menu.
unsigned long MenuGeneration();
void TouchMenus();
// Destroys a menu handle that nothing else holds (a window's at its end).
void DestroyMenuHandle(HMENU menu);
// An owner-drawn item (index in menu): its size as the owner's
// WM_MEASUREITEM gives it, and its picture drawn by the owner's
// WM_DRAWITEM into dc at rect. Without an owner the menu object is asked.
CSize MeasureMenuItem(CWnd* owner, HMENU menu, std::size_t index);
void DrawMenuItem(CWnd* owner, HMENU menu, std::size_t index, CDC* dc, const CRect& rect, UINT state);
// A window's default answer to WM_MEASUREITEM and WM_DRAWITEM of a menu
// item (ODT_MENU): the menu object's MeasureItem or DrawItem; false for
// any other message.
bool OnMenuOwnerDraw(UINT message, LPARAM lParam);

} // namespace NUi
