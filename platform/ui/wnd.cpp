/*
 * Implements windows as entries in a process-wide registry: a handle names a CWndState, which may
 * have a CWnd object for its behaviour and a toolkit peer for its display. A message goes through
 * Send to the object's WindowProc on the window's own thread, then through the message map, and
 * whatever is left goes to the window class's procedure. Calls from the program change the state
 * first and then tell the peer, while the OnPeer functions bring the toolkit's changes back the
 * other way. Without a backend no peers exist, but the state and the messages work the same. Since
 * a handler may destroy its window, code that sends a message has to look the state up again
 * before using it.
 */
#include "platform/ui/wnd.h"
#include "platform/ui/sendtimeout.h"

#include "platform/ui/backend.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/frame.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/timerclock.h"
#include "platform/ui/trackbar.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"
#include "platform/winthread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace NUi {

namespace {

// The registry owns the states; CWnd objects and callers hold plain pointers to them. The mutex is
// not recursive, so nothing that locks it (FindState above all) may be called while it is held.
struct CRegistry {
    std::mutex lock; // guards the map and the counter; the states are the owning thread's
    std::unordered_map<HWND, std::unique_ptr<CWndState>> windows;
    // Handles are this counter's values, 0x10000, 0x10001 and so on. It only rises, so the handle
    // of a destroyed window finds nothing later rather than another window.
    std::uintptr_t next = 0x10000;
    // Read and changed under the lock as well. Windows without WS_CHILD stand here; child windows
    // are found through their parent's children.
    std::vector<HWND> topLevel; // creation order
    // A std::map keeps its elements in place, so the CWndClass pointers held by the states stay
    // good while further classes are registered.
    std::map<std::wstring, CWndClass> classes;
};

CRegistry& Registry() {
    static auto* registry = new CRegistry; // never destroyed: posting threads may outlive static destruction
    return *registry;
}

std::atomic<IUiBackend*> g_backend{nullptr};
// The focus and the capture as this layer knows them. They are set before the messages that report
// the change go out, so a handler that asks already sees the new holder.
HWND g_focus = nullptr;
HWND g_capture = nullptr;
// The messages being handled on this thread, innermost last. A handler that sends another message
// adds an entry, and when that call returns its own message is last again; CWnd::Default() depends
// on this.
thread_local std::vector<MSG> t_current;
// True from DeliverInput until TakeLastInput, so one input is handed out at most once.
thread_local bool t_hasInput = false;
thread_local MSG t_lastInput;

// Keeps t_current balanced however the handler ends, by a return or by an exception. A copy would
// remove a second entry, hence the deleted copy operations.
struct CCurrentMessage {
    explicit CCurrentMessage(const MSG& msg) { t_current.push_back(msg); }
    ~CCurrentMessage() { t_current.pop_back(); }
    CCurrentMessage(const CCurrentMessage&) = delete;
    CCurrentMessage& operator=(const CCurrentMessage&) = delete;
};

// Delivers a message and waits for its answer. An unknown or null handle answers 0, and so does a
// window that has no object at the moment. The thread is compared before the object is touched,
// because the object is the owning thread's.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWndState* state = FindState(hwnd);
    if (!state) return 0;
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Handlers run on the window's own thread (its thread id never changes).
    if (state->threadId != NPlat::GetCurrentThreadId()) return SendAcrossThreads(state->threadId, msg);
    if (!state->object) return 0;
    CCurrentMessage current(msg);
    return state->object->WindowProc(message, wParam, lParam);
}

// Follows parents, not owners: a dialog owned by a frame is no descendant of it. A null or dead
// handle gives false.
bool IsDescendantOrSelf(HWND wnd, HWND ancestor) {
    for (CWndState* s = FindState(wnd); s; s = FindState(s->parent))
        if (s->hwnd == ancestor) return true;
    return false;
}

// A child's rectangle is kept relative to its parent's client area, a top-level window's in screen
// coordinates. With the parent's client origin at (100, 120), a child at (10, 5) stands at (110,
// 125). ClientOriginOnScreen calls back here, so the two climb together until a window without
// WS_CHILD.
CRect ScreenRectOf(const CWndState& state) {
    CRect r = state.rect;
    if (CWndState* parent = (state.style & WS_CHILD) ? FindState(state.parent) : nullptr)
        r.OffsetRect(ClientOriginOnScreen(*parent));
    return r;
}

void SendSizeAndMove(CWndState& state, bool moved, bool sized) {
    // The handle is copied because the WM_SIZE handler may destroy the window, after which the
    // reference must not be used.
    const HWND hwnd = state.hwnd;
    if (sized) {
        const CRect client = ClientRectOf(state);
        const UINT kind = (state.style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                          : (state.style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                        : SIZE_RESTORED;
        // WM_SIZE carries the client size, not the outer one, with 16 bits for the width and 16
        // for the height.
        Send(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
    }
    if (moved) {
        // Looked up afresh after WM_SIZE; a window destroyed meanwhile gets no WM_MOVE.
        if (CWndState* s = FindState(hwnd)) {
            CPoint origin = ClientOriginOnScreen(*s);
            if (CWndState* parent = (s->style & WS_CHILD) ? FindState(s->parent) : nullptr) {
                const CPoint parentOrigin = ClientOriginOnScreen(*parent);
                // WM_MOVE tells where the client area begins: for a child relative to the parent's
                // client area, otherwise on the screen.
                origin.Offset(-parentOrigin.x, -parentOrigin.y);
            }
            Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
        }
    }
}

// Moves the window's state and peer; WM_SIZE and WM_MOVE follow.
void SetRect(CWndState& state, const CRect& rect, bool toPeer) {
    const bool moved = rect.TopLeft() != state.rect.TopLeft();
    const bool sized = rect.Size() != state.rect.Size();
    // An unchanged rectangle sends nothing. This also ends the round when the toolkit reports back
    // a geometry that was set from here.
    if (!moved && !sized) return;
    state.rect = rect;
    // The non-client margins come before the peer's geometry and WM_SIZE, since the client size
    // that WM_SIZE reports is computed from them.
    if (sized) AskFrame(state);
    // toPeer is false when the change came from the peer itself, which then need not be told.
    if (toPeer && state.peer) state.peer->SetGeometry(rect);
    SendSizeAndMove(state, moved, sized);
}

// Takes the window out of its parent's children and out of the top-level list; where it does not
// stand, the erase does nothing. The parent is looked up before the lock is taken, because
// FindState locks too.
void Unlink(CWndState& state) {
    CRegistry& reg = Registry();
    if (CWndState* parent = FindState(state.parent)) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), state.hwnd), c.end());
    }
    std::lock_guard lock(reg.lock);
    reg.topLevel.erase(std::remove(reg.topLevel.begin(), reg.topLevel.end(), state.hwnd), reg.topLevel.end());
}

// Takes a window down in a fixed order: the windows it owns, WM_DESTROY, its children, the peer,
// the menu, WM_NCDESTROY, then the object's link and the state. WM_DESTROY therefore finds the
// children still alive, and WM_NCDESTROY finds neither children nor a peer. False for an unknown
// handle or a destruction already under way.
bool Destroy(HWND hwnd) {
    CWndState* state = FindState(hwnd);
    // A handler that calls DestroyWindow again during the destruction ends here instead of
    // starting a second one.
    if (!state || state->destroying) return false;
    state->destroying = true;
    // Windows it owns go first.
    std::vector<HWND> owned;
    {
        // The owned windows are gathered under the lock and destroyed after it is released,
        // because Destroy takes the same lock.
        CRegistry& reg = Registry();
        std::lock_guard lock(reg.lock);
        for (HWND top : reg.topLevel)
            if (top != hwnd) {
                // Searched in the map directly, since FindState would lock the mutex a second
                // time.
                auto it = reg.windows.find(top);
                if (it != reg.windows.end() && it->second->owner == hwnd) owned.push_back(top);
            }
    }
    for (HWND w : owned) Destroy(w);
    if (state->peer) state->peer->SetVisible(false);
    // Capture and focus are dropped before WM_DESTROY goes out, without WM_CAPTURECHANGED or
    // WM_KILLFOCUS, when this window or one inside it holds them.
    if (g_capture && IsDescendantOrSelf(g_capture, hwnd)) g_capture = nullptr;
    if (g_focus && IsDescendantOrSelf(g_focus, hwnd)) g_focus = nullptr;
    Send(hwnd, WM_DESTROY, 0, 0);
    // A copy, because each child's destruction takes the child out of the original list through
    // Unlink.
    const std::vector<HWND> children = state->children;
    for (HWND child : children) Destroy(child);
    Unlink(*state);
    state->peer.reset();
    if (state->menu) {
        DestroyMenuHandle(state->menu);
        state->menu = nullptr;
    }
    // Read before WM_NCDESTROY, since CWnd::OnNcDestroy clears state->object and the pointer to
    // delete would be lost.
    CWnd* const layerObject = state->layerOwned ? state->object : nullptr;
    Send(hwnd, WM_NCDESTROY, 0, 0);
    // A handler that did not pass WM_NCDESTROY on still lets the object go.
    if (CWnd* object = state->object) {
        object->m_hWnd = nullptr;
        state->object = nullptr;
    }
    // Deleted while the state is still in the registry, since ~CWnd may look at it through
    // m_pState. The handle was cleared before, so that destructor does not start a destruction of
    // its own. For an object the program owns this is a null pointer, and nothing happens.
    delete layerObject;
    // Declared outside the locked block: the state moves here under the lock, and its destructor,
    // with the class data it owns, runs once the lock is released.
    std::unique_ptr<CWndState> gone;
    {
        CRegistry& reg = Registry();
        std::lock_guard lock(reg.lock);
        auto it = reg.windows.find(hwnd);
        if (it != reg.windows.end()) {
            gone = std::move(it->second);
            reg.windows.erase(it);
        }
    }
    return true;
}

} // namespace

// Finds the state of a handle, or null. The lock covers the lookup, not the use of the result: the
// pointer is good until the window is destroyed, so look it up again after anything that may run a
// handler.
CWndState* FindState(HWND hwnd) {
    if (!hwnd) return nullptr;
    CRegistry& reg = Registry();
    std::lock_guard lock(reg.lock);
    auto it = reg.windows.find(hwnd);
    return it == reg.windows.end() ? nullptr : it->second.get();
}

// Adds a class or overwrites the one of that name in place, so windows that already have the class
// use the new procedure from then on. A null procedure means DefaultClassProc, a null factory a
// plain CWnd.
void RegisterClass(const CString& name, ClassProc proc, ClassFactory factory) {
    CRegistry& reg = Registry();
    std::lock_guard lock(reg.lock);
    CWndClass& c = reg.classes[name.Str()];
    c.name = name;
    c.proc = proc ? proc : &DefaultClassProc;
    c.factory = factory;
}

// Sets the factory to null too: windows that the layer makes of this class get a plain CWnd.
void RegisterClassProc(const CString& className, ClassProc proc) { RegisterClass(className, proc, nullptr); }

// The built-in classes are registered at the first lookup, on whichever thread asks first. What
// was registered earlier as WC_WND, WC_FRAME or WC_DIALOG is overwritten at that moment.
const CWndClass* FindClass(const CString& name) {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        RegisterClass(WC_WND, nullptr, nullptr);
        RegisterClass(WC_FRAME, nullptr, nullptr);
        RegisterClass(WC_DIALOG, nullptr, nullptr);
        RegisterControlClasses();
        RegisterCommonControlClasses();
    });
    // Locked after the registration above, which takes the same lock for each class.
    CRegistry& reg = Registry();
    std::lock_guard lock(reg.lock);
    auto it = reg.classes.find(name.Str());
    return it == reg.classes.end() ? nullptr : &it->second;
}

// Makes a window together with its CWnd for callers that bring no object of their own. The layer
// owns that object: Destroy deletes it with the window, or SubclassWindow when another object
// takes over.
CWnd* CreateLayerWindow(const CString& className, const wchar_t* text, DWORD style, DWORD exStyle, const CRect& rect,
                        CWnd* parent, UINT id) {
    const CWndClass* windowClass = FindClass(className);
    if (!windowClass) return nullptr;
    CWnd* object = windowClass->factory ? windowClass->factory() : new CWnd;
    if (!object->CreateEx(exStyle, className, text, style, rect, parent, id)) {
        delete object;
        return nullptr;
    }
    // Marked only after CreateEx succeeded. If it were set earlier, a creation refused in
    // WM_CREATE would delete the object in Destroy and then once more in the branch above.
    if (CWndState* state = FindState(object->m_hWnd)) state->layerOwned = true;
    return object;
}

// Asks a child through WM_NCCALCSIZE how much of its outer rectangle is non-client area and keeps
// the answer as margins. True when they changed, so that the caller knows the client area is a
// different one. Top-level windows are not asked.
bool AskFrame(CWndState& state) {
    if (!(state.style & WS_CHILD)) return false;
    const HWND hwnd = state.hwnd;
    const CRect outer = state.rect;
    NCCALCSIZE_PARAMS params;
    // The handler shrinks rgrc[0] from the outer rectangle to the client one, both in the parent's
    // client coordinates. Left untouched, it gives margins of 0.
    params.rgrc[0] = outer;
    params.rgrc[1] = outer;
    params.rgrc[2] = ClientRectOf(state);
    Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    // The handler may have destroyed the window, so the state is looked up again before it is
    // written.
    CWndState* s = FindState(hwnd);
    if (!s) return false;
    // A client rectangle that does not lie inside the outer one is cut to it.
    const CRect client = params.rgrc[0];
    // With outer (10, 10, 110, 60) and client (12, 30, 108, 58) the margins are 2, 20, 2 and 2.
    // The right and bottom limits leave out what left and top already took, so the margins
    // together do not exceed the window's size.
    const int left = std::clamp<int>(client.left - outer.left, 0, outer.Width());
    const int top = std::clamp<int>(client.top - outer.top, 0, outer.Height());
    const int right = std::clamp<int>(outer.right - client.right, 0, outer.Width() - left);
    const int bottom = std::clamp<int>(outer.bottom - client.bottom, 0, outer.Height() - top);
    // A CRect used as four widths, one for each edge, not as an area.
    const CRect margins(left, top, right, bottom);
    if (margins == s->ncMargins) return false;
    s->ncMargins = margins;
    if (s->peer) s->peer->SetFrameMargins(margins);
    return true;
}

namespace {

// The margins the toolkit keeps (a frame's menu bar) and the non-client area's.
CRect AllMargins(const CWndState& state) {
    // Without a peer the toolkit's part is empty and only the non-client margins count.
    CRect margins = state.peer ? state.peer->GetClientMargins() : CRect();
    margins.left += state.ncMargins.left;
    margins.top += state.ncMargins.top;
    margins.right += state.ncMargins.right;
    margins.bottom += state.ncMargins.bottom;
    return margins;
}

} // namespace

// The client area in its own coordinates, so left and top are 0. It is computed from the outer
// rectangle at each call and kept nowhere.
CRect ClientRectOf(const CWndState& state) {
    const CRect margins = AllMargins(state);
    // A window's own scroll bars stand inside its outer rectangle, right and bottom.
    constexpr int bars = 17; // as GetSystemMetrics(SM_CXVSCROLL)
    // For a width of 200 with margins of 2 on each side and WS_VSCROLL this gives 200 - 2 - 2 - 17
    // = 179. A window smaller than its margins gets 0, not a negative width.
    const int w =
        std::max(0, state.rect.Width() - margins.left - margins.right - (state.style & WS_VSCROLL ? bars : 0));
    const int h =
        std::max(0, state.rect.Height() - margins.top - margins.bottom - (state.style & WS_HSCROLL ? bars : 0));
    return CRect(0, 0, w, h);
}

// The outer rectangle's corner on the screen plus the left and top margins. Scroll bars do not
// shift it, as they take their room at the right and bottom.
CPoint ClientOriginOnScreen(const CWndState& state) {
    const CRect screen = ScreenRectOf(state);
    const CRect margins = AllMargins(state);
    return CPoint(screen.left + margins.left, screen.top + margins.top);
}

// The toolkit moved or resized the widget: the state follows and the window gets WM_MOVE and
// WM_SIZE, but nothing is sent back to the peer.
void OnPeerGeometry(CWnd* wnd, const CRect& rect) {
    if (CWndState* state = wnd ? FindState(wnd->m_hWnd) : nullptr) {
        // Cleared by a change of position, not by a mere resize, and before SetRect so that the
        // handlers already see it cleared.
        if (rect.TopLeft() != state->rect.TopLeft()) state->displaced = false;
        SetRect(*state, rect, false);
    }
}

// For a client area that changed while the outer rectangle did not, such as by a menu bar. SetRect
// would see no change there and send no WM_SIZE.
void OnPeerClientChanged(HWND hwnd) {
    if (CWndState* state = FindState(hwnd)) SendSizeAndMove(*state, false, true);
}

// The toolkit gave the window the focus. When CWnd::SetFocus started the change, g_focus already
// names the window and the call ends at the first test, so WM_SETFOCUS is not sent twice.
void OnPeerFocusIn(HWND hwnd) {
    if (!FindState(hwnd) || g_focus == hwnd) return;
    const HWND old = g_focus;
    g_focus = hwnd;
    if (old) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have put the focus elsewhere; then this window is not told that
    // it has it.
    if (g_focus == hwnd) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

// Counts only while the window still holds the focus. A report that arrives after another window
// took it changes nothing.
void OnPeerFocusOut(HWND hwnd) {
    if (g_focus != hwnd) return;
    g_focus = nullptr;
    Send(hwnd, WM_KILLFOCUS, 0, 0);
}

namespace {
// Whether the window lies in a top-level window that is disabled (a modal
// run holds it, or its owner disabled it).
bool InDisabledTopLevel(HWND hwnd) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    // The depth limit ends the walk should the parents form a ring; the window then counts as not
    // disabled.
    for (int depth = 0; wnd && depth < 256; ++depth) {
        // The first window without WS_CHILD decides. Its own owner is not looked at.
        if (!(wnd->GetStyle() & WS_CHILD)) return !wnd->IsWindowEnabled();
        wnd = wnd->GetParent();
    }
    return false;
}
// The key messages run from WM_KEYDOWN to 0x0108 (the dead characters
// and the system's among them), the mouse's client-area messages from
// WM_MOUSEMOVE to the horizontal wheel (0x020E).
bool IsMouseOrKey(UINT message) {
    constexpr UINT kLastKey = 0x0108, kLastMouse = 0x020E;
    // Both ranges include their ends: WM_CHAR (0x0102) lies in the first and WM_MOUSEWHEEL
    // (0x020A) in the second, while WM_TIMER (0x0113) lies in neither.
    return (message >= WM_KEYDOWN && message <= kLastKey) || (message >= WM_MOUSEMOVE && message <= kLastMouse);
}
} // namespace

// The way in for the toolkit's input. True means the window did not get the message, because its
// top-level window is disabled or PreTranslateMessage consumed it; false means it was sent.
bool DeliverInput(const MSG& msg) {
    // The mouse and the keys reach no window of a disabled top-level
    // window: a frame under a modal box starts nothing (a double-click on
    // a list row no second box).
    if (IsMouseOrKey(msg.message) && InDisabledTopLevel(msg.hwnd)) return true;
    // Remembered before the translation, so that code run from PreTranslateMessage can already
    // take it. Input held back by a disabled window is not remembered.
    t_lastInput = msg;
    t_hasInput = true;
    // PreTranslateMessage works on a copy: what it changes there does not reach the window, which
    // gets the message as it came.
    MSG copy = msg;
    CWinApp* app = AfxGetApp();
    if (app && app->PreTranslateMessage(&copy)) return true;
    Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    return false;
}

// Hands out the last input once; a second call without new input gives false. A null msg just
// discards it.
bool TakeLastInput(MSG* msg) {
    if (!t_hasInput) return false;
    t_hasInput = false;
    if (msg) *msg = t_lastInput;
    return true;
}

namespace {
// How far a test moved the timers' clock ahead of the steady clock.
std::atomic<long long> g_timerClockAhead{0};
} // namespace

// Milliseconds on the steady clock, so a change of the system time moves no timer. The starting
// point is arbitrary: compare two values, do not read one as a time of day.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + g_timerClockAhead.load();
}

// Steps of 0 or less are ignored, which keeps NowMs() from going backwards. After a step of 5000,
// a timer set for 5000 ms is due at the next FireDueTimers().
void AdvanceTimerClock(long long ms) {
    if (ms > 0) g_timerClockAhead += ms;
}

// Hands a queued message to its window. False when the window is gone or has no object, true
// otherwise, whatever the handler answered.
bool DispatchWindowMessage(const MSG& msg) {
    CWndState* state = FindState(msg.hwnd);
    if (!state || !state->object) return false;
    // A request to repaint posted by InvalidateRect from another thread. It is answered here, on
    // the window's thread, and does not reach WindowProc.
    if (msg.message == WM_LV_INVALIDATE) {
        if (state->peer) {
            // Takes apart the four 16-bit values InvalidateRect packed: left in the lowest bits,
            // then top, right and bottom. The cast to short restores the sign, so 0xFFFB is -5
            // again.
            const CRect r(static_cast<short>(msg.lParam & 0xFFFF), static_cast<short>((msg.lParam >> 16) & 0xFFFF),
                          static_cast<short>((msg.lParam >> 32) & 0xFFFF),
                          static_cast<short>((msg.lParam >> 48) & 0xFFFF));
            // wParam tells a real rectangle from a request for the whole window, for which lParam
            // holds only zeros.
            state->peer->Invalidate(msg.wParam ? &r : nullptr);
        }
        return true;
    }
    Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    return true;
}

// The calling thread's top-level windows that have an object, oldest first. The handles are copied
// under the lock and looked up after it, since FindState locks again.
std::vector<CWnd*> GetTopLevelWindows() {
    std::vector<HWND> handles;
    {
        CRegistry& reg = Registry();
        std::lock_guard lock(reg.lock);
        handles = reg.topLevel;
    }
    std::vector<CWnd*> result;
    const DWORD thread = NPlat::GetCurrentThreadId();
    for (HWND h : handles)
        if (CWndState* s = FindState(h); s && s->object && s->threadId == thread) result.push_back(s->object);
    return result;
}

// The earliest due time among the calling thread's timers, as a point on the NowMs() clock and not
// a remaining wait; -1 when there is none.
long long NextTimerDue() {
    long long due = -1;
    const DWORD thread = NPlat::GetCurrentThreadId();
    CRegistry& reg = Registry();
    std::lock_guard lock(reg.lock);
    for (auto& [h, s] : reg.windows) {
        if (s->threadId != thread) continue;
        for (const CTimer& t : s->timers)
            if (due < 0 || t.due < due) due = t.due;
    }
    return due;
}

// Sends WM_TIMER for the calling thread's due timers and returns how many were due. They are
// gathered under the lock and sent after it, because handlers call SetTimer and KillTimer, which
// lock too.
int FireDueTimers() {
    const long long now = NowMs();
    std::vector<std::pair<HWND, UINT_PTR>> due;
    {
        const DWORD thread = NPlat::GetCurrentThreadId();
        CRegistry& reg = Registry();
        std::lock_guard lock(reg.lock);
        for (auto& [h, s] : reg.windows) {
            if (s->threadId != thread) continue;
            for (CTimer& t : s->timers)
                if (t.due <= now) {
                    // Counted from now, not from the missed time, so periods that passed are not
                    // made up for. A timer of 100 ms due at 1000 and looked at in 1350 fires once
                    // and is next due at 1450.
                    t.due = now + t.elapse;
                    due.emplace_back(h, t.id);
                }
        }
    }
    // A handler may destroy a window whose timer comes later in the list; Send then finds no state
    // and does nothing.
    for (auto& [h, id] : due) Send(h, WM_TIMER, id, 0);
    return static_cast<int>(due.size());
}

// The innermost message being handled on this thread, or null. Read it before sending another
// message: the vector may move its entries when one is added.
const MSG* CurrentMessage() { return t_current.empty() ? nullptr : &t_current.back(); }

CClassData* GetClassData(const CWnd* wnd) {
    CWndState* s = wnd ? FindState(wnd->m_hWnd) : nullptr;
    return s ? s->classData.get() : nullptr;
}

// The window owns the data and replaces what it had. When there is no window, the data passed in
// is destroyed on return.
void SetClassData(CWnd* wnd, std::unique_ptr<CClassData> data) {
    if (CWndState* s = wnd ? FindState(wnd->m_hWnd) : nullptr) s->classData = std::move(data);
}

// The pointer is stored without ownership, so the backend must live as long as windows use it.
// Null means running without a toolkit.
void SetBackend(IUiBackend* backend) { g_backend.store(backend); }

namespace {
// Lets AwaitBackendStart return without locking once no start is pending, which is the usual case
// in every GetBackend call.
std::atomic<bool> g_starting{false};
std::mutex g_startLock;
std::function<void()> g_startWait; // under g_startLock
} // namespace

// Stores a function that waits for the backend's start; the first thread that needs the backend
// runs it. An empty function means that nothing is pending.
void SetBackendStart(std::function<void()> wait) {
    std::lock_guard lock(g_startLock);
    g_startWait = std::move(wait);
    g_starting.store(static_cast<bool>(g_startWait), std::memory_order_release);
}

void AwaitBackendStart() {
    // The acquire goes with the release store below: a thread that sees false here also sees what
    // the start did before it.
    if (!g_starting.load(std::memory_order_acquire)) return;
    // Under the lock: a second thread that asks meanwhile waits for the same end.
    std::lock_guard lock(g_startLock);
    // Taken out as it is called, so a thread that waited for the lock finds nothing left to run.
    // It runs with g_startLock held and so must not call GetBackend() or SetBackendStart() on this
    // thread, which would lock it again.
    if (g_startWait) std::exchange(g_startWait, nullptr)();
    g_starting.store(false, std::memory_order_release);
}

// Waits for a pending start first. Null is an ordinary answer: callers then leave the peer out or
// use built-in values.
IUiBackend* GetBackend() {
    AwaitBackendStart();
    return g_backend.load();
}

// What a window does when neither its message map nor a class procedure of its own answers.
// Messages it does not know give 0.
LRESULT DefaultClassProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWndState* state = FindState(wnd->m_hWnd);
    if (!state) return 0;
    switch (message) {
    case WM_CLOSE: wnd->DestroyWindow(); return 0;
    case WM_SETTEXT:
        // The text is copied, so the caller's buffer may go after the call; a null pointer empties
        // the text.
        state->text = lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
        if (state->peer) state->peer->Sync(ESync::Text);
        return 1;
    case WM_GETTEXTLENGTH: return state->text.GetLength();
    case WM_GETTEXT: {
        if (!lParam || wParam == 0) return 0;
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        // wParam is the buffer's size with the terminator. For the text "Hello" and a size of 4,
        // three characters and the terminator are written and 3 is returned.
        const int n = std::min<int>(static_cast<int>(wParam) - 1, state->text.GetLength());
        std::copy_n(state->text.Str().c_str(), n, buffer);
        buffer[n] = L'\0';
        return n;
    }
    case WM_SETFONT: {
        state->font = reinterpret_cast<HFONT>(wParam);
        state->hasFont = state->font != nullptr;
        // The font's description is copied next to the handle. A null font leaves the former
        // description in place, with hasFont false.
        if (state->font) state->logFont = state->font->logFont;
        if (state->peer) state->peer->Sync(ESync::Font);
        if (lParam && state->peer) state->peer->Invalidate(nullptr);
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_GETMINMAXINFO: return 0;
    case WM_INITMENUPOPUP: return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // The wheel climbs from child to parent, each handling it as a normal message, until one
        // answers it or a top-level window is reached.
        return (state->style & WS_CHILD) && state->parent ? Send(state->parent, message, wParam, lParam) : 0;
    // A child that shows no context menu leaves the request to its parent.
    case WM_CONTEXTMENU:
        return (state->style & WS_CHILD) && state->parent ? Send(state->parent, message, wParam, lParam) : 0;
    case WM_SETCURSOR:
        // The parents are asked before the child sets its own cursor; a parent that answers TRUE
        // has chosen one, and it must not be overwritten.
        if ((state->style & WS_CHILD) && state->parent && Send(state->parent, message, wParam, lParam)) return TRUE;
        // The low word is the hit test: the arrow is set over the client area only, so cursors of
        // borders stay as they are.
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return FALSE;
    default: return 0;
    }
}

} // namespace NUi

using NUi::CWndState;
using NUi::FindState;

CWnd::CWnd() = default;

// A marker without a window. SetWindowPos compares its address, so a copy would not be recognised.
const CWnd CWnd::wndBottom;

// An object that dies with its window takes the window along. The parts of derived classes are
// already gone here, so the messages of this destruction reach CWnd's own handlers; a class that
// needs its own must call DestroyWindow earlier.
CWnd::~CWnd() {
    if (m_hWnd) DestroyWindow();
    if (m_pState && m_pState->object == this) m_pState->object = nullptr;
}

// Links object and state in both directions. It does not release an object that was attached
// before; SubclassWindow and UnsubclassWindow do that themselves.
void CWnd::Attach(CWndState* state) {
    m_pState = state;
    m_hWnd = state ? state->hwnd : nullptr;
    if (state) state->object = this;
}

// Null for an unknown handle and also for a window that has no object at the moment, so null does
// not prove that the window is gone.
CWnd* CWnd::FromHandle(HWND hwnd) {
    CWndState* s = FindState(hwnd);
    return s ? s->object : nullptr;
}

NUi::IWndPeer* CWnd::GetPeer() const {
    CWndState* s = FindState(m_hWnd);
    return s ? s->peer.get() : nullptr;
}

// The hook before creation: FALSE stops it, and changes to the structure count, since CreateEx
// goes on with the class, style, place and parent found there.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

// Adds WS_CHILD, so this form fails without a living parent.
BOOL CWnd::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

// Creates the window in steps that build on one another: the state is registered and attached, the
// frame margins are asked, the peer is made, and then come WM_CREATE, the first WM_SIZE and
// WM_MOVE, and the showing. Handlers run at several of these points and may destroy the window,
// hence the repeated tests of m_hWnd. An object can have one window at a time.
BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id) {
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs;
    cs.lpszClass = className && *className ? className : WC_WND;
    cs.lpszName = windowName;
    cs.style = style;
    cs.dwExStyle = exStyle;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    if (!PreCreateWindow(cs)) return FALSE;
    const NUi::CWndClass* windowClass = NUi::FindClass(cs.lpszClass);
    if (!windowClass) return FALSE;
    if ((cs.style & WS_CHILD) && !FindState(cs.hwndParent)) return FALSE;

    auto owned = std::make_unique<CWndState>();
    CWndState* state = owned.get();
    state->windowClass = windowClass;
    // The window starts hidden even if WS_VISIBLE was asked for. WM_CREATE runs on a hidden
    // window, and ShowWindow at the end sees a real change and sends WM_SHOWWINDOW.
    state->style = cs.style & ~WS_VISIBLE;
    state->exStyle = cs.dwExStyle;
    // Only children have an id; for a top-level window the argument is dropped.
    state->id = (cs.style & WS_CHILD) ? id : 0;
    state->rect = CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy);
    state->text = cs.lpszName ? CString(cs.lpszName) : CString();
    state->threadId = NPlat::GetCurrentThreadId();
    if (cs.style & WS_CHILD) {
        state->parent = cs.hwndParent;
    } else if (cs.hwndParent) {
        // A top-level window's "parent" is its owner.
        CWnd* top = parent->GetTopLevelParent();
        // Ownership is kept between top-level windows: when a button in a frame is given as the
        // parent, the frame becomes the owner.
        state->owner = top ? top->m_hWnd : cs.hwndParent;
    }
    {
        NUi::CRegistry& reg = NUi::Registry();
        std::lock_guard lock(reg.lock);
        // The number is taken and the entry made under one lock, so two threads creating windows
        // cannot get the same handle.
        state->hwnd = reinterpret_cast<HWND>(reg.next++);
        // The map now owns the state. The plain pointer stays good, because moving the unique_ptr
        // does not move the state itself.
        reg.windows.emplace(state->hwnd, std::move(owned));
        if (!(cs.style & WS_CHILD)) reg.topLevel.push_back(state->hwnd);
    }
    // Done after the lock is released, since FindState takes it. A new child goes to the end of
    // the list, which is the bottom of the stacking order.
    if (CWndState* p = FindState(state->parent)) p->children.push_back(state->hwnd);
    Attach(state);
    // The non-client area is known before the peer is made, which shows it.
    NUi::AskFrame(*state);
    // A WM_NCCALCSIZE handler may have destroyed the window, in which case m_hWnd was cleared and
    // the state must not be touched.
    if (!m_hWnd) return FALSE;
    if (NUi::IUiBackend* backend = NUi::GetBackend()) {
        state->peer = backend->CreatePeer(this);
        if (state->peer) {
            // Place and enabled state reach the peer before WM_CREATE, so the handler already
            // works with a widget of the right size.
            state->peer->SetGeometry(state->rect);
            state->peer->SetEnabled(!(state->style & WS_DISABLED));
        }
    }
    cs.hwndParent = state->parent ? state->parent : state->owner;
    // An answer of -1 refuses the creation, and the window is taken down in the ordinary way, with
    // WM_DESTROY and WM_NCDESTROY.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (!m_hWnd) return FALSE;
    // Sent directly and not through SetRect, which would see an unchanged rectangle and leave out
    // the first WM_SIZE and WM_MOVE.
    NUi::SendSizeAndMove(*state, true, true);
    if ((cs.style & WS_VISIBLE) && m_hWnd) ShowWindow(SW_SHOW);
    return m_hWnd != nullptr;
}

// FALSE without a window and also when the destruction is already under way.
BOOL CWnd::DestroyWindow() { return m_hWnd && NUi::Destroy(m_hWnd) ? TRUE : FALSE; }

// Called as the last step of OnNcDestroy, when the object has lost its handle and its state.
void CWnd::PostNcDestroy() {}

// Makes this object the one that gets the window's messages. The window, its state and its
// contents stay; no WM_CREATE is sent. Fails for a dead handle or when this object already has a
// window.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    CWndState* state = FindState(hwnd);
    if (!state || m_hWnd) return FALSE;
    CWnd* previous = state->object;
    const bool previousOwned = state->layerOwned;
    // Asked while the previous object is still linked to the window, because the links are cut
    // next.
    const bool paintedBefore = previous && NUi::IsSelfPaintedStatic(previous);
    if (previous) {
        // Cut before the object may be deleted, otherwise ~CWnd would destroy the window that is
        // being taken over.
        previous->m_hWnd = nullptr;
        previous->m_pState = nullptr;
    }
    // The new object belongs to the caller, so Destroy must not delete it.
    state->layerOwned = false;
    Attach(state);
    if (previous && previousOwned) delete previous;
    // A class that paints a static the toolkit was drawing (a template's
    // picture taken over by its dialog) paints it from now on: its widget is
    // made anew, at its place among its siblings (under the one made after it).
    if (!paintedBefore && state->peer && (state->style & SS_TYPEMASK) != SS_OWNERDRAW && NUi::IsSelfPaintedStatic(this)) {
        RemakePeer(this);
        CWndState* parent = FindState(state->parent);
        if (parent && state->peer) {
            const auto& siblings = parent->children;
            const auto at = std::find(siblings.begin(), siblings.end(), state->hwnd);
            if (at != siblings.end() && at + 1 != siblings.end())
                if (CWndState* next = FindState(*(at + 1)); next && next->peer) state->peer->StackUnder(next->peer.get());
        }
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

// Gives the window back to an object made by its class and owned by the layer, and returns the
// handle. The window lives on, and this object may be destroyed or attached elsewhere.
HWND CWnd::UnsubclassWindow() {
    CWndState* state = FindState(m_hWnd);
    if (!state) return nullptr;
    const HWND hwnd = m_hWnd;
    CWnd* plain = state->windowClass->factory ? state->windowClass->factory() : new CWnd;
    // Cleared before the new object is attached, so that the destructor of this one no longer
    // reaches the window.
    m_hWnd = nullptr;
    m_pState = nullptr;
    plain->Attach(state);
    state->layerOwned = true;
    return hwnd;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return NUi::Send(m_hWnd, message, wParam, lParam);
}

// Puts the message into the queue of the window's thread and returns without waiting. Whatever
// wParam and lParam point to must still exist when that thread handles it. FALSE when the window
// is gone or the message was not queued.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    CWndState* state = FindState(m_hWnd);
    if (!state) return FALSE;
    MSG msg;
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return NPlat::PostToThread(state->threadId, msg) ? TRUE : FALSE;
}

// Sends to the children and, with deep, to everything below them. onlyPermanent passes over
// windows whose object the layer made, but still goes down into their children.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPermanent) {
    CWndState* state = FindState(m_hWnd);
    if (!state) return;
    // A copy, since handlers may create, destroy or restack children during the loop.
    const std::vector<HWND> children = state->children;
    for (HWND child : children) {
        CWnd* wnd = FromHandle(child);
        if (!wnd) continue;
        // Read before the message is sent, because the child may be gone afterwards.
        const bool layerOwned = FindState(child)->layerOwned;
        if (!onlyPermanent || !layerOwned) wnd->SendMessage(message, wParam, lParam);
        // The child may not have survived its own message, so it is tested before going deeper.
        if (deep && IsWindow(child)) wnd->SendMessageToDescendants(message, wParam, lParam, deep, onlyPermanent);
    }
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Passes the message being handled to the class procedure with its original parameters: arguments
// a handler changed for itself have no effect here. Outside of any message it gives 0.
LRESULT CWnd::Default() {
    const MSG* msg = NUi::CurrentMessage();
    return msg ? DefWindowProc(msg->message, msg->wParam, msg->lParam) : 0;
}

// The message map comes first; what it does not handle goes to the class procedure, whose answer
// is then the result.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Tries the receivers in order: the menu item's object, the child a notification came from, the
// command route, then this window's message map. FALSE means that nobody handled the message and
// WindowProc goes on to DefWindowProc. result may be null.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // An owner-drawn menu item is measured and drawn by its menu object.
    if (NUi::OnMenuOwnerDraw(message, lParam)) {
        if (result) *result = TRUE;
        return TRUE;
    }
    // A control's notification goes back to the control first.
    if ((message == WM_NOTIFY || message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_COMPAREITEM) &&
        lParam) {
        CWnd* child = nullptr;
        if (message == WM_MEASUREITEM) {
            // The measured item names no window: its control is the child of that id.
            child = GetDlgItem(static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
        } else {
            const HWND from = message == WM_NOTIFY     ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom
                              : message == WM_DRAWITEM ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem
                                                       : reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
            // A notification this window sent to itself is not reflected, which would bring it
            // round again.
            child = from != m_hWnd ? FromHandle(from) : nullptr;
        }
        LRESULT childResult = 0;
        if (child && child->OnChildNotify(message, wParam, lParam, &childResult)) {
            if (result) *result = childResult;
            return TRUE;
        }
    }
    // A static's colours are the static's own to choose first (its reflected entry), then the parent's.
    if (message == WM_CTLCOLORSTATIC && lParam) {
        CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam));
        LRESULT childResult = 0;
        if (child && child != this) {
            if (child->OnChildNotify(message, wParam, lParam, &childResult)) {
                if (result) *result = childResult;
                return TRUE;
            }
            // The child did not take the message directly, so its map is searched for a reflected
            // colour entry. Such an entry is called on the child, with the kind of control in
            // lParam.
            if (const AFX_MSGMAP_ENTRY* reflected =
                    FindMessageEntry(child->GetMessageMap(), WM_REFLECT_BASE + WM_CTLCOLOR)) {
                AFX_MSGCALL call;
                call.message = WM_REFLECT_BASE + WM_CTLCOLOR;
                call.wParam = wParam;
                call.lParam = static_cast<LPARAM>(NUi::CtlColorKind(message));
                childResult = reflected->pfn(child, call);
                // A zero answer means that the child chose no brush; the message goes on to the
                // parent's own entry.
                if (childResult) {
                    if (result) *result = childResult;
                    return TRUE;
                }
            }
        }
    }
    if (message == WM_COMMAND) {
        // A control's notification (lParam its window) is the control's to answer first.
        if (lParam && reinterpret_cast<HWND>(lParam) != m_hWnd) {
            LRESULT childResult = 0;
            // The control sees its own notification before the parent does. If it handles it,
            // OnCommand is not called.
            CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
            if (child && child->OnChildNotify(message, wParam, lParam, &childResult)) {
                if (result) *result = childResult;
                return TRUE;
            }
        }
        // An unhandled command returns FALSE, so the class procedure still gets WM_COMMAND.
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (result) *result = 1;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message);
    // The colour messages of every kind of control share one entry.
    if (!entry && NUi::CtlColorKind(message) != 0) entry = FindMessageEntry(GetMessageMap(), WM_CTLCOLOR);
    if (!entry) return FALSE;
    AFX_MSGCALL call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    const LRESULT r = entry->pfn(this, call);
    if (result) *result = r;
    return TRUE;
}

// Runs the procedure of the window's class, the end of the chain. Changing the class's
// registration changes this for windows that already exist.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    CWndState* state = FindState(m_hWnd);
    if (!state) return 0;
    return state->windowClass->proc(this, message, wParam, lParam);
}

namespace {

// Tells whether a command is enabled, without changing anything.
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(const wchar_t*) override {}
    // Starts as TRUE, so a command without an update handler counts as enabled.
    BOOL m_bEnabled = TRUE;
};

} // namespace

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word is the command's id, the high word the code: 0x0001E100 is id 0xE100 with code
    // 1, which is treated like a menu command.
    const UINT id = LOWORD(wParam);
    // Read as a signed number, so a code sent as 0xFFFF is -1.
    const int code = static_cast<short>(HIWORD(wParam));
    if (lParam == 0 && (code == CN_COMMAND || code == 1)) {
        // A command from a menu or a key: not when its update disables it.
        CTestCmdUI state;
        state.m_nID = id;
        // The update handler runs right before the command, so the decision rests on the present
        // state and not on what a menu last showed.
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // A disabled command counts as handled: nothing runs, and it is not passed on.
        if (!state.m_bEnabled) return TRUE;
        return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    }
    // A control's notification goes on under its own code, without asking whether it is enabled.
    return OnCmdMsg(id, code, nullptr, nullptr);
}

// Tree.

CWnd* CWnd::GetParent() const {
    CWndState* s = FindState(m_hWnd);
    if (!s) return nullptr;
    // A top-level window has no parent and gives its owner instead, so walking up with GetParent()
    // leaves a dialog for the frame that owns it.
    return FromHandle(s->parent ? s->parent : s->owner);
}

// Moves a child to another parent, at the bottom of its stacking order, and returns the former
// parent. Null also stands for a refusal: a top-level window, or a new parent without a window.
CWnd* CWnd::SetParent(CWnd* newParent) {
    CWndState* s = FindState(m_hWnd);
    if (!s || !(s->style & WS_CHILD) || !newParent || !FindState(newParent->m_hWnd)) return nullptr;
    CWnd* old = GetParent();
    // Must come before s->parent changes, since Unlink finds the old list through it.
    NUi::Unlink(*s);
    s->parent = newParent->m_hWnd;
    FindState(s->parent)->children.push_back(m_hWnd);
    if (s->peer && NUi::GetBackend()) RemakePeer(this);
    return old;
}

// Brings the toolkit's stacking into the order of the children lists, all the way down, without
// making any widget anew.
void CWnd::StackDescendantsAsReparented() {
    CWndState* s = FindState(m_hWnd);
    if (!s || !NUi::GetBackend()) return;
    // Bottom first, as the remaking makes them: each raised over the ones before.
    const std::vector<HWND> children = s->children;
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (CWndState* c = FindState(*child); c && c->object) {
            if (c->peer) c->peer->Raise();
            c->object->StackDescendantsAsReparented();
        }
}

namespace {

// The descendants of the window whose peers keep their widgets over the
// remaking of its own, taken out of its widget (see IWndPeer::Park).
void ParkDescendants(const NUi::CWndState& s, std::vector<HWND>* parked) {
    for (HWND child : s.children) {
        NUi::CWndState* c = NUi::FindState(child);
        if (!c || !c->peer) continue;
        // A peer that can keep its widget carries everything inside it along, so the search goes
        // deeper only where parking was refused.
        if (c->peer->Park())
            parked->push_back(child);
        else
            ParkDescendants(*c, parked);
    }
}

// The window's widget made anew (or, when it was parked, put into its
// parent's new widget), then those of its children.
void RemakeKeeping(CWnd* wnd, const std::vector<HWND>& parked) {
    NUi::CWndState* s = NUi::FindState(wnd->m_hWnd);
    NUi::IUiBackend* backend = NUi::GetBackend();
    if (!s || !backend) return;
    // A parked widget is put back; any other is replaced by a new one filled from the state.
    const bool kept = s->peer && std::find(parked.begin(), parked.end(), wnd->m_hWnd) != parked.end();
    if (kept) {
        s->peer->Unpark();
    } else {
        s->peer.reset();
        s->peer = backend->CreatePeer(wnd);
    }
    if (s->peer) {
        // A new widget knows nothing of the window, so geometry, enabled state, contents and
        // visibility are all set again from the state.
        s->peer->SetGeometry(s->rect);
        s->peer->SetEnabled(!(s->style & WS_DISABLED));
        for (NUi::ESync what : {NUi::ESync::Font, NUi::ESync::Text, NUi::ESync::Items, NUi::ESync::Selection,
                                NUi::ESync::Check, NUi::ESync::Style, NUi::ESync::Image})
            s->peer->Sync(what);
        // A minimized window counts as visible in its style, but its widget stays hidden.
        s->peer->SetVisible((s->style & WS_VISIBLE) && !(s->style & WS_MINIMIZE));
    }
    if (kept) return; // its children's widgets stayed with its own
    // Bottom first, so that the toolkit stacks them as before.
    const std::vector<HWND> children = s->children;
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (NUi::CWndState* c = NUi::FindState(*child); c && c->object) RemakeKeeping(c->object, parked);
}

} // namespace

// The toolkit's widget follows its new parent: the window's widget is made
// anew, and so are those of its children, which went with the old one,
// each with its contents; a window whose peer can carry its widget over (a
// web page) keeps it, and its children theirs.
void CWnd::RemakePeer(CWnd* wnd) {
    CWndState* s = FindState(wnd->m_hWnd);
    if (!s || !NUi::GetBackend()) return;
    std::vector<HWND> parked;
    // Parking comes before the remaking, because removing the old widget takes along those still
    // inside it. If the window's own widget can be kept, its descendants need no parking.
    if (s->peer && s->peer->Park())
        parked.push_back(wnd->m_hWnd);
    else
        ParkDescendants(*s, &parked);
    RemakeKeeping(wnd, parked);
}

// The owner first, then the parent: the reverse of GetParent(), which matters for a child that was
// given an owner of its own.
CWnd* CWnd::GetOwner() const {
    CWndState* s = FindState(m_hWnd);
    if (!s) return nullptr;
    return FromHandle(s->owner ? s->owner : s->parent);
}

// Sets whom GetOwner() names. Destroy takes owned windows from the top-level list, so a child
// given an owner this way does not go with it.
void CWnd::SetOwner(CWnd* owner) {
    if (CWndState* s = FindState(m_hWnd)) s->owner = owner ? owner->m_hWnd : nullptr;
}

// Neighbours are those in the parent's children, topmost first, or in the top-level list, in order
// of creation. Null at either end and for an unknown relation.
CWnd* CWnd::GetWindow(UINT relation) const {
    CWndState* s = FindState(m_hWnd);
    if (!s) return nullptr;
    if (relation == GW_CHILD) return s->children.empty() ? nullptr : FromHandle(s->children.front());
    if (relation == GW_OWNER) return FromHandle(s->owner);
    // A copy, so that the lock on the top-level list is released before FromHandle takes it again.
    std::vector<HWND> siblings;
    if (CWndState* p = FindState(s->parent)) {
        siblings = p->children;
    } else {
        NUi::CRegistry& reg = NUi::Registry();
        std::lock_guard lock(reg.lock);
        siblings = reg.topLevel;
    }
    auto it = std::find(siblings.begin(), siblings.end(), m_hWnd);
    if (it == siblings.end()) return nullptr;
    switch (relation) {
    case GW_HWNDFIRST: return FromHandle(siblings.front());
    case GW_HWNDLAST: return FromHandle(siblings.back());
    case GW_HWNDNEXT: return ++it == siblings.end() ? nullptr : FromHandle(*it);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : FromHandle(*--it);
    default: return nullptr;
    }
}

// Climbs while the window is a child and stops at the first that is not, the window itself
// included. Owners are not followed.
CWnd* CWnd::GetTopLevelParent() const {
    CWndState* s = FindState(m_hWnd);
    while (s && (s->style & WS_CHILD) && FindState(s->parent)) s = FindState(s->parent);
    return s ? s->object : nullptr;
}

// Begins above this window, so a frame does not find itself. GetParent() crosses to owners, so a
// dialog finds the frame that owns it.
CFrameWnd* CWnd::GetParentFrame() const {
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(p)) return frame;
    return nullptr;
}

// Climbs from frame to frame until one has no frame above it. Unlike GetParentFrame() it may
// return this window.
CFrameWnd* CWnd::GetTopLevelFrame() const {
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(const_cast<CWnd*>(this));
    if (!frame) frame = GetParentFrame();
    while (frame) {
        CFrameWnd* next = frame->GetParentFrame();
        if (!next) break;
        frame = next;
    }
    return frame;
}

// A window is not its own child; grandchildren and deeper ones count.
BOOL CWnd::IsChild(const CWnd* wnd) const {
    return wnd && wnd->m_hWnd != m_hWnd && NUi::IsDescendantOrSelf(wnd->m_hWnd, m_hWnd);
}

// Looks at direct children only. When several share an id, the topmost one is found.
CWnd* CWnd::GetDlgItem(int id) const {
    CWndState* s = FindState(m_hWnd);
    if (!s) return nullptr;
    for (HWND child : s->children)
        if (CWndState* c = FindState(child); c && static_cast<int>(c->id) == id) return c->object;
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    CWndState* s = FindState(m_hWnd);
    return s ? static_cast<int>(s->id) : 0;
}

// Returns the former id, and 0 when the window is gone or is no child, so 0 may also be a real
// former id.
int CWnd::SetDlgCtrlID(int id) {
    CWndState* s = FindState(m_hWnd);
    if (!s || !(s->style & WS_CHILD)) return 0;
    const int old = static_cast<int>(s->id);
    s->id = static_cast<UINT>(id);
    return old;
}

CString CWnd::GetClassName() const {
    CWndState* s = FindState(m_hWnd);
    return s ? s->windowClass->name : CString();
}

// State.

DWORD CWnd::GetStyle() const {
    CWndState* s = FindState(m_hWnd);
    return s ? s->style : 0;
}

DWORD CWnd::GetExStyle() const {
    CWndState* s = FindState(m_hWnd);
    return s ? s->exStyle : 0;
}

// Removes first and adds afterwards, so a bit named in both ends up set. TRUE only when the style
// really changed.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return FALSE;
    const DWORD old = s->style;
    const bool visible = (old & WS_VISIBLE) != 0;
    // WS_VISIBLE cannot be changed here; it keeps its value, since ShowWindow alone goes with the
    // messages and the peer's visibility.
    s->style = ((old & ~remove) | add) & ~WS_VISIBLE;
    if (visible) s->style |= WS_VISIBLE;
    if (s->style != old && s->peer) s->peer->Sync(NUi::ESync::Style);
    return s->style != old;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return FALSE;
    const DWORD old = s->exStyle;
    s->exStyle = (old & ~remove) | add;
    return s->exStyle != old;
}

// Changes state and visibility and returns whether the window was visible before, not whether the
// call succeeded.
BOOL CWnd::ShowWindow(int command) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return FALSE;
    const bool wasVisible = (s->style & WS_VISIBLE) != 0;
    const bool show = command != SW_HIDE;
    if (command == SW_SHOWMAXIMIZED && !(s->style & WS_MAXIMIZE) && !(s->style & WS_CHILD)) {
        s->restoreRect = s->rect;
        // The style changes before SetRect, because the WM_SIZE sent from there reads it to report
        // SIZE_MAXIMIZED.
        s->style = (s->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        // The screen that holds the window's centre is filled. Without a backend, or with the
        // centre on no screen, the window keeps its size.
        CRect target = s->rect;
        if (NUi::IUiBackend* backend = NUi::GetBackend()) {
            for (const CRect& screen : backend->GetScreens())
                if (screen.PtInRect(s->rect.CenterPoint())) target = screen;
        }
        NUi::SetRect(*s, target, true);
    } else if (command == SW_SHOWMINIMIZED) {
        // Saved only from the normal state: minimizing a maximized window must not replace the
        // normal rectangle by the maximized one.
        if (!(s->style & (WS_MINIMIZE | WS_MAXIMIZE))) s->restoreRect = s->rect;
        s->style = (s->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && (s->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        // Cleared before SetRect, so that WM_SIZE reports SIZE_RESTORED.
        s->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        NUi::SetRect(*s, s->restoreRect, true);
    }
    if (show != wasVisible) {
        if (show)
            s->style |= WS_VISIBLE;
        else
            s->style &= ~WS_VISIBLE;
        SendMessage(WM_SHOWWINDOW, show ? 1 : 0, 0);
        // Looked up again, because the WM_SHOWWINDOW handler may have destroyed the window.
        if (CWndState* again = FindState(m_hWnd); again && again->peer)
            again->peer->SetVisible(show && !(again->style & WS_MINIMIZE));
    } else if (s->peer && show) {
        // The window was already visible in its style, but its widget may have to go or come back
        // with a change to or from minimized.
        s->peer->SetVisible(!(s->style & WS_MINIMIZE));
    }
    return wasVisible;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    const CWndState* s = FindState(m_hWnd);
    if (!s || !placement) return FALSE;
    const bool minimized = (s->style & WS_MINIMIZE) != 0;
    const bool maximized = (s->style & WS_MAXIMIZE) != 0;
    placement->flags = 0;
    placement->showCmd = minimized ? SW_SHOWMINIMIZED : maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // For a minimized or maximized window this is the rectangle it returns to, not the one it has
    // now.
    placement->rcNormalPosition = minimized || maximized ? s->restoreRect : s->rect;
    return TRUE;
}

// The window and its parents up to the top-level one must have WS_VISIBLE; a hidden owner does not
// matter.
BOOL CWnd::IsWindowVisible() const {
    for (CWndState* s = FindState(m_hWnd); s; s = (s->style & WS_CHILD) ? FindState(s->parent) : nullptr)
        if (!(s->style & WS_VISIBLE)) return FALSE;
    // Without a state the loop above does not run, so this test tells a dead handle from a visible
    // window.
    return m_hWnd && FindState(m_hWnd) ? TRUE : FALSE;
}

// Returns whether the window was disabled before. Without a change neither the peer nor WM_ENABLE
// is involved.
BOOL CWnd::EnableWindow(BOOL enable) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return FALSE;
    const BOOL wasDisabled = (s->style & WS_DISABLED) ? TRUE : FALSE;
    if (static_cast<bool>(enable) == !wasDisabled) return wasDisabled;
    if (enable)
        s->style &= ~WS_DISABLED;
    else
        s->style |= WS_DISABLED;
    // A disabled window does not keep the focus, nor does a window inside it.
    if (!enable && NUi::g_focus && NUi::IsDescendantOrSelf(NUi::g_focus, m_hWnd)) NUi::g_focus = nullptr;
    if (s->peer) s->peer->SetEnabled(enable != FALSE);
    SendMessage(WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// Looks at this window's own flag only: a control in a disabled dialog still counts as enabled.
BOOL CWnd::IsWindowEnabled() const {
    CWndState* s = FindState(m_hWnd);
    return s && !(s->style & WS_DISABLED) ? TRUE : FALSE;
}

CWnd* CWnd::SetFocus() {
    CWndState* s = FindState(m_hWnd);
    if (!s) return nullptr;
    const HWND old = NUi::g_focus;
    if (old == m_hWnd) return FromHandle(old);
    // Set before the peer is asked, so that the toolkit's own report through OnPeerFocusIn finds
    // nothing to do and WM_SETFOCUS is sent once, from here.
    NUi::g_focus = m_hWnd;
    if (old) NUi::Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
    if (s->peer) s->peer->SetFocus();
    SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return FromHandle(old);
}

CWnd* CWnd::GetFocus() { return FromHandle(NUi::g_focus); }

// A null handle takes the focus from whoever has it. The result is the former holder's handle.
HWND SetFocus(HWND hwnd) {
    const HWND old = NUi::g_focus;
    if (hwnd) {
        CWnd* wnd = CWnd::FromHandle(hwnd);
        if (wnd) wnd->SetFocus();
        return old;
    }
    NUi::g_focus = nullptr;
    if (old) NUi::Send(old, WM_KILLFOCUS, 0, 0);
    return old;
}

// The former holder's peer lets go before the new one grabs, and then the former holder is told
// through WM_CAPTURECHANGED. Calling it again for the same window sends no message.
CWnd* CWnd::SetCapture() {
    const HWND old = NUi::g_capture;
    if (CWndState* previous = FindState(old); previous && previous->peer && old != m_hWnd)
        previous->peer->SetCapture(false);
    NUi::g_capture = m_hWnd;
    if (CWndState* s = FindState(m_hWnd); s && s->peer) s->peer->SetCapture(true);
    if (old && old != m_hWnd) NUi::Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
    return FromHandle(old);
}

CWnd* CWnd::GetCapture() { return FromHandle(NUi::g_capture); }

BOOL ReleaseCapture() {
    const HWND old = NUi::g_capture;
    if (!old) return TRUE;
    // Cleared before the message goes out, so a handler that calls ReleaseCapture() again ends at
    // the test above.
    NUi::g_capture = nullptr;
    if (CWndState* s = FindState(old); s && s->peer) s->peer->SetCapture(false);
    NUi::Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// Starts a timer or, for an id already in use, restarts it with the new period. Id 0 is refused
// with 0; the callback argument is not used, and the timer reports by WM_TIMER.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
    CWndState* s = FindState(m_hWnd);
    if (!s || id == 0) return 0;
    const long long due = NUi::NowMs() + elapse;
    {
        NUi::CRegistry& reg = NUi::Registry();
        // Timers are changed under the registry's lock, because NextTimerDue and FireDueTimers
        // walk the timers of all windows under it.
        std::lock_guard lock(reg.lock);
        auto it = std::find_if(s->timers.begin(), s->timers.end(), [&](const NUi::CTimer& t) { return t.id == id; });
        if (it != s->timers.end()) {
            it->elapse = elapse;
            it->due = due;
        } else {
            s->timers.push_back({id, elapse, due});
        }
    }
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return FALSE;
    NUi::CRegistry& reg = NUi::Registry();
    std::lock_guard lock(reg.lock);
    auto it = std::find_if(s->timers.begin(), s->timers.end(), [&](const NUi::CTimer& t) { return t.id == id; });
    if (it == s->timers.end()) return FALSE;
    s->timers.erase(it);
    return TRUE;
}

void CWnd::SetWindowText(const wchar_t* text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }

// Asked of the window, so that a class or control may answer other than its
// raw text; a window of another thread gives its raw text without waiting for it.
void CWnd::GetWindowText(CString& text) const {
    CWndState* s = FindState(m_hWnd);
    if (!s || s->threadId != NPlat::GetCurrentThreadId()) {
        text = s ? s->text : CString();
        return;
    }
    auto* self = const_cast<CWnd*>(this);
    const int length = static_cast<int>(self->SendMessage(WM_GETTEXTLENGTH));
    if (length <= 0) {
        text = CString();
        return;
    }
    // One place more than the length, as WM_GETTEXT writes a terminator: a text of 5 needs 6, and
    // the resize afterwards takes it off again.
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = self->SendMessage(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    // The handler's answer may be shorter than the length it announced; it is limited to 0 up to
    // that length before the buffer is cut.
    buffer.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, length)));
    text = CString(std::move(buffer));
}

int CWnd::GetWindowTextLength() const {
    CWndState* s = FindState(m_hWnd);
    if (!s || s->threadId != NPlat::GetCurrentThreadId()) return s ? s->text.GetLength() : 0;
    return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH));
}

// The window keeps the font's handle besides a copy of its description, so the font should outlive
// its use here. A null font removes it.
void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
    CWndState* s = FindState(m_hWnd);
    return s && s->font ? CFont::FromHandle(s->font) : nullptr;
}

// Stores the bare pointer under the name, replacing an earlier one. The window does not free it;
// RemoveProp returns it so that the caller can.
BOOL CWnd::SetProp(const wchar_t* name, void* data) {
    CWndState* s = FindState(m_hWnd);
    if (!s || !name) return FALSE;
    s->props[name] = data;
    return TRUE;
}

void* CWnd::GetProp(const wchar_t* name) const {
    CWndState* s = FindState(m_hWnd);
    if (!s || !name) return nullptr;
    auto it = s->props.find(name);
    return it == s->props.end() ? nullptr : it->second;
}

void* CWnd::RemoveProp(const wchar_t* name) {
    CWndState* s = FindState(m_hWnd);
    if (!s || !name) return nullptr;
    auto it = s->props.find(name);
    if (it == s->props.end()) return nullptr;
    void* data = it->second;
    s->props.erase(it);
    return data;
}

CMenu* CWnd::GetMenu() const {
    CWndState* s = FindState(m_hWnd);
    return s && s->menu ? CMenu::FromHandle(s->menu) : nullptr;
}

// Refused for children. The former menu is let go without being destroyed, while the one attached
// at the end is destroyed with the window.
BOOL CWnd::SetMenu(CMenu* menu) {
    CWndState* s = FindState(m_hWnd);
    if (!s || (s->style & WS_CHILD)) return FALSE;
    s->menu = menu ? menu->GetSafeHmenu() : nullptr;
    NUi::TouchMenus();
    if (s->peer) {
        s->peer->Sync(NUi::ESync::Menu);
        // The client area may have changed with the menu bar.
        NUi::SendSizeAndMove(*s, false, true);
    }
    return TRUE;
}

void CWnd::DrawMenuBar() {
    NUi::TouchMenus();
    if (CWndState* s = FindState(m_hWnd); s && s->peer) s->peer->Sync(NUi::ESync::Menu);
}

// Geometry.

void CWnd::GetWindowRect(RECT* rect) const {
    CWndState* s = FindState(m_hWnd);
    if (rect) *rect = s ? NUi::ScreenRectOf(*s) : CRect();
}

void CWnd::GetClientRect(RECT* rect) const {
    CWndState* s = FindState(m_hWnd);
    if (rect) *rect = s ? NUi::ClientRectOf(*s) : CRect();
}

void CWnd::ScreenToClient(POINT* point) const {
    CWndState* s = FindState(m_hWnd);
    if (!s || !point) return;
    const CPoint origin = NUi::ClientOriginOnScreen(*s);
    point->x -= origin.x;
    point->y -= origin.y;
}

void CWnd::ScreenToClient(RECT* rect) const {
    CWndState* s = FindState(m_hWnd);
    if (!s || !rect) return;
    const CPoint origin = NUi::ClientOriginOnScreen(*s);
    static_cast<CRect*>(rect)->OffsetRect(-origin.x, -origin.y);
}

void CWnd::ClientToScreen(POINT* point) const {
    CWndState* s = FindState(m_hWnd);
    if (!s || !point) return;
    const CPoint origin = NUi::ClientOriginOnScreen(*s);
    point->x += origin.x;
    point->y += origin.y;
}

void CWnd::ClientToScreen(RECT* rect) const {
    CWndState* s = FindState(m_hWnd);
    if (!s || !rect) return;
    static_cast<CRect*>(rect)->OffsetRect(NUi::ClientOriginOnScreen(*s));
}

// The place is relative to the parent's client area for a child and to the screen for a top-level
// window. Messages go out only if something changed; the repaint does not depend on that.
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return;
    NUi::SetRect(*s, CRect(x, y, x + width, y + height), true);
    if (repaint) Invalidate();
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
    if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// Works in order: stacking, place and size, frame, visibility, repaint. The flags switch single
// parts off, and the arguments of those parts are ignored.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return FALSE;
    if (!(flags & SWP_NOZORDER) && insertAfter == &wndBottom) {
        if (CWndState* parent = FindState(s->parent)) {
            auto& c = parent->children;
            c.erase(std::remove(c.begin(), c.end(), m_hWnd), c.end());
            // The end of the list is the bottom of the stacking order, its front the top.
            c.push_back(m_hWnd);
        }
        if (s->peer) s->peer->Lower();
    } else if (!(flags & SWP_NOZORDER) && insertAfter && insertAfter != this) {
        if (CWndState* parent = FindState(s->parent); parent && insertAfter->m_hWnd) {
            auto& c = parent->children;
            // insertAfter must be a sibling; otherwise the order stays as it was.
            if (std::find(c.begin(), c.end(), insertAfter->m_hWnd) != c.end()) {
                c.erase(std::remove(c.begin(), c.end(), m_hWnd), c.end());
                // Searched again, since removing the window may have shifted its sibling. Moving A
                // behind B turns [A, B, C] into [B, A, C].
                c.insert(std::find(c.begin(), c.end(), insertAfter->m_hWnd) + 1, m_hWnd);
                if (s->peer) s->peer->StackUnder(insertAfter->GetPeer());
            }
        }
    }
    CRect r = s->rect;
    if (!(flags & SWP_NOMOVE)) r.MoveToXY(x, y);
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the left edge after a possible move, so moving and sizing in one call
        // gives the full width asked for.
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    NUi::SetRect(*s, r, true);
    // SWP_FRAMECHANGED asks for the margins even when the rectangle stayed. Only if they differ
    // does another WM_SIZE follow. The handlers of SetRect may have destroyed the window, hence
    // the test before it.
    if ((flags & SWP_FRAMECHANGED) && IsWindow(m_hWnd) && NUi::AskFrame(*s)) {
        NUi::SendSizeAndMove(*s, false, true);
        if (s->peer) s->peer->InvalidateFrame();
    }
    if (!IsWindow(m_hWnd)) return FALSE;
    if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOWNOACTIVATE);
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    if (!(flags & SWP_NOREDRAW)) Invalidate();
    return TRUE;
}

// Works among siblings; a window without a parent is left where it is.
void CWnd::BringWindowToTop() {
    CWndState* s = FindState(m_hWnd);
    CWndState* parent = s ? FindState(s->parent) : nullptr;
    if (!parent) return;
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), m_hWnd), c.end());
    c.insert(c.begin(), m_hWnd);
    if (s->peer) s->peer->Raise();
}

// Centres a child in its parent's client area, another window over its owner, and one without an
// owner on the screen that holds its centre.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return;
    CRect area;
    CWnd* over = alternateOwner ? alternateOwner : GetOwner();
    if (s->style & WS_CHILD) {
        GetParent()->GetClientRect(&area);
    } else if (over && FindState(over->m_hWnd)) {
        over->GetWindowRect(&area);
    } else if (NUi::IUiBackend* backend = NUi::GetBackend(); backend && !backend->GetScreens().empty()) {
        area = backend->GetScreens().front();
        for (const CRect& screen : backend->GetScreens())
            if (screen.PtInRect(s->rect.CenterPoint())) area = screen;
    } else {
        area = CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    }
    const int w = s->rect.Width(), h = s->rect.Height();
    // A window of 400 by 300 in an area of 1280 by 1024 goes to (440, 362). One wider than the
    // area begins left of it: 400 in 300 starts at -50.
    const int x = area.left + (area.Width() - w) / 2;
    const int y = area.top + (area.Height() - h) / 2;
    NUi::SetRect(*s, CRect(x, y, x + w, y + h), true);
}

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL) {
    CWndState* s = FindState(m_hWnd);
    if (s && s->threadId != NPlat::GetCurrentThreadId()) {
        // The toolkit is the window thread's: the request goes there.
        const CRect r = rect ? CRect(*rect) : CRect();
        // Each coordinate is cut to 16 bits before it is shifted, so the sign bits of a negative
        // one do not spill into its neighbours. Values from -32768 to 32767 come back unchanged in
        // DispatchWindowMessage.
        const auto part = [](LONG v, int shift) { return std::uint64_t{static_cast<std::uint16_t>(v)} << shift; };
        PostMessage(NUi::WM_LV_INVALIDATE, rect ? 1 : 0,
                    static_cast<LPARAM>(part(r.left, 0) | part(r.top, 16) | part(r.right, 32) | part(r.bottom, 48)));
        return;
    }
    if (s && s->peer) {
        const CRect r = rect ? CRect(*rect) : CRect();
        s->peer->Invalidate(rect ? &r : nullptr);
    }
}

void CWnd::UpdateWindow() {
    if (CWndState* s = FindState(m_hWnd); s && s->peer) s->peer->Update();
}

// Does what the flags name: marks for repaint, goes through the children, paints at once. The
// region is not used.
BOOL CWnd::RedrawWindow(const RECT* update, CRgn*, UINT flags) {
    CWndState* s = FindState(m_hWnd);
    if (!s) return FALSE;
    if (flags & RDW_INVALIDATE) {
        InvalidateRect(update, (flags & RDW_ERASE) != 0);
        // The frame request goes to the peer directly, so it is left out on a thread that does not
        // own the window.
        if ((flags & RDW_FRAME) && s->peer && s->threadId == NPlat::GetCurrentThreadId()) s->peer->InvalidateFrame();
    }
    if (flags & RDW_ALLCHILDREN) {
        const std::vector<HWND> children = s->children;
        // Children are redrawn whole, since the rectangle is in this window's coordinates. The
        // flags are passed on, so their children follow too.
        for (HWND child : children)
            if (CWnd* wnd = FromHandle(child)) wnd->RedrawWindow(nullptr, nullptr, flags);
    }
    if ((flags & RDW_UPDATENOW) && IsWindow(m_hWnd)) UpdateWindow();
    return TRUE;
}

// Handlers: each passes its message to the window class's procedure.
int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }

// The end of the object's link to its window. An override that does not call this leaves
// PostNcDestroy uncalled, and the main window's end does not stop the loop.
void CWnd::OnNcDestroy() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        // The main window's end ends the application: the pointer is cleared first, then the loop
        // is asked to stop with exit code 0.
        app->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    // Runs while m_hWnd is still set, because DefWindowProc finds the class procedure through it.
    Default();
    if (CWndState* s = FindState(m_hWnd)) s->object = nullptr;
    m_hWnd = nullptr;
    m_pState = nullptr;
    PostNcDestroy();
}

// CWnd's own map holds just this entry. Its other handlers run for a message once a derived class
// lists them, and otherwise serve as the base versions an override calls.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

BOOL IsWindow(HWND hwnd) { return FindState(hwnd) ? TRUE : FALSE; }

// 1 when the window answered, 0 when it is gone or the message was withdrawn after the time limit;
// result is written only with 1. Within the same thread the call is direct and the limit does not
// apply.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                           DWORD_PTR* result) {
    NUi::CWndState* state = NUi::FindState(hwnd);
    if (!state) return 0;
    LRESULT answer = 0;
    if (state->threadId == NPlat::GetCurrentThreadId()) {
        answer = NUi::Send(hwnd, message, wParam, lParam);
    } else {
        MSG msg;
        msg.hwnd = hwnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        bool withdrawn = false;
        answer = NUi::SendAcrossThreads(state->threadId, msg, timeoutMs, &withdrawn);
        if (withdrawn) return 0;
    }
    if (result) *result = static_cast<DWORD_PTR>(answer);
    return 1;
}

int GetClassName(HWND hwnd, wchar_t* buffer, int size) {
    CWndState* s = FindState(hwnd);
    if (!s || !buffer || size <= 0) return 0;
    const CString& name = s->windowClass->name;
    // One place is kept for the terminator: a name of 10 characters in a buffer of 5 gives 4
    // characters and the answer 4.
    const int n = std::min(size - 1, name.GetLength());
    std::copy_n(name.Str().c_str(), n, buffer);
    buffer[n] = L'\0';
    return n;
}

// The backend's colours, or this fixed table without one. An index not listed is black.
COLORREF GetSysColor(int index) {
    if (NUi::IUiBackend* backend = NUi::GetBackend()) return backend->GetSysColor(index);
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_ACTIVECAPTION: return RGB(0, 120, 215);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_INACTIVEBORDER: return RGB(244, 247, 252);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    default: return RGB(0, 0, 0);
    }
}

namespace {
// The backend's screens, the primary first; one default screen without them.
std::vector<CRect> Screens() {
    std::vector<CRect> screens;
    if (NUi::IUiBackend* backend = NUi::GetBackend()) screens = backend->GetScreens();
    // The list is therefore not empty, and callers may take the front without a test.
    if (screens.empty()) screens.push_back(CRect(0, 0, 1280, 1024));
    return screens;
}
} // namespace

// A monitor handle is the screen's index plus one, which leaves null free for none. A point on no
// screen gives the primary, the nearest or null, as the flags ask.
HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    const std::vector<CRect> screens = Screens();
    std::size_t nearest = 0;
    long long best = -1;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const CRect& r = screens[i];
        if (r.PtInRect(point)) return reinterpret_cast<HMONITOR>(i + 1);
        // The right edge is already outside, hence the plus one: on a screen from 0 to 1280, x =
        // 1280 is 1 away and x = 1300 is 21 away.
        const long long dx = point.x < r.left ? r.left - point.x : point.x >= r.right ? point.x - r.right + 1 : 0;
        const long long dy = point.y < r.top ? r.top - point.y : point.y >= r.bottom ? point.y - r.bottom + 1 : 0;
        // Squared distances are enough for comparing. On a tie the earlier screen stays.
        if (best < 0 || dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = i;
    }
    if (flags == MONITOR_DEFAULTTOPRIMARY) return reinterpret_cast<HMONITOR>(std::uintptr_t{1});
    if (flags == MONITOR_DEFAULTTONEAREST) return reinterpret_cast<HMONITOR>(nearest + 1);
    return nullptr;
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    const std::vector<CRect> screens = Screens();
    const auto index = reinterpret_cast<std::uintptr_t>(monitor);
    if (!info || index < 1 || index > screens.size()) return FALSE;
    // The work area is given as the whole screen; no room is taken off for panels or task bars.
    info->rcMonitor = info->rcWork = screens[index - 1];
    info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

int GetSystemMetrics(int index) {
    const std::vector<CRect> screens = Screens();
    const CRect primary = screens.front();
    CRect all = primary;
    // The box around all screens, used for the virtual screen's size and the largest size a window
    // can be dragged to.
    for (const CRect& s : screens) all.UnionRect(all, s);
    switch (index) {
    case SM_CXSCREEN: return primary.Width();
    case SM_CYSCREEN: return primary.Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 8;
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    // The window manager draws captions; tool windows get the classic small one.
    case SM_CYSMCAPTION: return 17;
    case SM_CXMAXTRACK: return all.Width() + 12;
    case SM_CYMAXTRACK: return all.Height() + 12;
    case SM_CXMAXIMIZED: return primary.Width();
    case SM_CYMAXIMIZED: return primary.Height();
    case SM_CXVIRTUALSCREEN: return all.Width();
    case SM_CYVIRTUALSCREEN: return all.Height();
    default: return 0;
    }
}

namespace {
// A static inside a function exists from its first use on, so a listener may be set while other
// statics are still being made.
NUi::BeepListener& Beeps() {
    static NUi::BeepListener listener;
    return listener;
}
} // namespace

// Returns the former listener so that the caller can put it back.
NUi::BeepListener NUi::SetBeepListener(BeepListener listener) {
    BeepListener old = std::move(Beeps());
    Beeps() = std::move(listener);
    return old;
}

void PaintWaitingWindows() {
    // The windows belong to the application's thread; other threads paint nothing.
    const CWinApp* app = AfxGetApp();
    // m_nThreadID names the application's thread; without an application nothing is painted
    // either.
    if (!app || app->m_nThreadID != NPlat::GetCurrentThreadId()) return;
    // On the timers' clock, which a test moves on.
    static long long s_last = 0;
    const long long now = NUi::NowMs();
    if (now - s_last < kPaintWaitingEveryMs) return;
    // Noted before the painting, so a call that comes out of the painting itself is held back by
    // the interval.
    s_last = now;
    if (NUi::IUiBackend* backend = NUi::GetBackend()) backend->PaintWaiting();
}

// The listener hears of the beep in addition to the backend, not in its place.
void MessageBeep(UINT type) {
    if (Beeps()) Beeps()(type);
    if (NUi::IUiBackend* backend = NUi::GetBackend()) backend->Beep();
}

namespace {
NUi::KeyStateQuery& KeyQuery() {
    static NUi::KeyStateQuery query;
    return query;
}
NUi::KeyStateQuery& ToggleQuery() {
    static NUi::KeyStateQuery query;
    return query;
}
} // namespace

NUi::KeyStateQuery NUi::SetKeyStateQuery(KeyStateQuery query) {
    KeyStateQuery old = std::move(KeyQuery());
    KeyQuery() = std::move(query);
    return old;
}

NUi::KeyStateQuery NUi::SetKeyToggleQuery(KeyStateQuery query) {
    KeyStateQuery old = std::move(ToggleQuery());
    ToggleQuery() = std::move(query);
    return old;
}

// Bit 15 says the key is down and bit 0 that it is toggled on, so a key that is both gives 0x8001,
// a negative short. A query that is set replaces the backend for its half of the answer. Down
// means at the last input, unlike GetAsyncKeyState, which asks for this moment.
short GetKeyState(int virtualKey) {
    bool on = false;
    if (ToggleQuery())
        on = ToggleQuery()(virtualKey);
    else if (NUi::IUiBackend* backend = NUi::GetBackend())
        on = backend->IsKeyToggled(virtualKey);
    bool down = false;
    if (KeyQuery())
        down = KeyQuery()(virtualKey);
    else if (NUi::IUiBackend* backend = NUi::GetBackend())
        down = backend->WasKeyDownAtInput(virtualKey);
    return static_cast<short>((down ? 0x8000 : 0) | (on ? 1 : 0));
}

short GetAsyncKeyState(int virtualKey) {
    bool down = false;
    if (KeyQuery())
        down = KeyQuery()(virtualKey);
    else if (NUi::IUiBackend* backend = NUi::GetBackend())
        down = backend->IsKeyDown(virtualKey);
    return down ? static_cast<short>(0x8000) : 0;
}

// Lets the target update each direct child in turn as if it were a menu item with the child's id;
// deeper windows are not visited.
void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
    if (!target || !m_hWnd) return;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        const int id = child->GetDlgCtrlID();
        // Children without a positive id stand for no command and are passed over.
        if (id <= 0) continue;
        CCmdUI state;
        state.m_pOther = child;
        state.m_nID = static_cast<UINT>(id);
        state.DoUpdate(target, disableIfNoHandler);
    }
}
