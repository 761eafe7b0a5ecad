/*
 * Holds the process-wide application pointer and runs its message loop. Run alternates idle work
 * with the pump, which calls back into DispatchAppMessage for one queued message or the due timers
 * and sleeps on the wait handles when there is neither. WM_QUIT makes the pump return false, which
 * ends Run with the exit code from wParam.
 */
#include "platform/ui/winapp.h"

#include "platform/sync.h"
#include "platform/ui/frame.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/wnd.h"
#include "platform/ui/wndstate.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace {

std::atomic<CWinApp*> g_app{nullptr};

// Window messages the framework's idle rule knows.
constexpr UINT kWmSysTimer = 0x0118;

} // namespace

CWinApp* AfxGetApp() { return g_app.load(); }

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

void AfxPostQuitMessage(int exitCode) { CWinApp::PostQuitMessage(exitCode); }

int AfxMessageBox(const wchar_t* text, UINT type, UINT helpId) {
    CWinApp* app = AfxGetApp();
    return app ? app->DoMessageBox(text, type, helpId) : 0;
}

UINT RegisterWindowMessageW(const wchar_t* name) {
    if (!name || !*name) return 0;
    static std::mutex lock;
    static std::map<std::wstring, UINT> ids;
    std::lock_guard<std::mutex> guard(lock);
    auto found = ids.find(name);
    if (found != ids.end()) return found->second;
    // Names are never removed, so the map's size is the next free offset: the first name gets
    // 0xC000, the second 0xC001. After 16384 names a new one gets 0, which callers must treat as
    // failure.
    const UINT id = 0xC000 + static_cast<UINT>(ids.size());
    if (id > 0xFFFF) return 0;
    ids.emplace(name, id);
    return id;
}

int CWinApp::DoMessageBox(const wchar_t* prompt, UINT type, UINT promptId) {
    (void)prompt;
    (void)type;
    (void)promptId;
    return 0;
}

CWinApp::CWinApp(const wchar_t* appName)
    : m_strAppName(appName ? appName : L""), m_pPump(std::make_unique<CThreadMessagePump>()) {
    m_bAutoDelete = false;
    AttachToCurrentThread();
    NPlat::SetAppThread(this);
    g_app.store(this);
}

CWinApp::~CWinApp() {
    SetWakeHandler(nullptr);
    // Cleared only while they still name this object, so the registration of another application
    // survives.
    if (g_app.load() == this) g_app.store(nullptr);
    if (NPlat::GetAppThread() == this) NPlat::SetAppThread(nullptr);
    DetachFromCurrentThread();
}

bool CWinApp::InitInstance() { return true; }

int CWinApp::Run() {
    bool idle = true;
    long idleCount = 0;
    for (;;) {
        // Idle work goes on until a message waits or OnIdle returns false. With the base OnIdle,
        // count 0 updates the frames and asks for more, count 1 ends it; the pump below then
        // blocks until something arrives.
        while (idle && !m_pPump->PeekMessage(*this)) {
            if (!OnIdle(idleCount++)) idle = false;
        }
        do {
            MSG msg;
            if (!m_pPump->PumpMessage(*this, &msg)) {
                m_nQuitCode = static_cast<int>(msg.wParam);
                return ExitInstance();
            }
            if (IsIdleMessage(&msg)) {
                idle = true;
                idleCount = 0;
            }
        } while (m_pPump->PeekMessage(*this));
    }
}

int CWinApp::ExitInstance() { return m_nQuitCode; }

BOOL CWinApp::OnIdle(long count) {
    if (count <= 0) {
        // Every frame updates its menu and bars: one frame per monitor.
        for (CWnd* top : NUi::GetTopLevelWindows()) {
            if (!dynamic_cast<CFrameWnd*>(top) || !top->IsWindowVisible()) continue;
            // The update may destroy the frame and its object, so the handle is kept to test
            // before top is used again.
            const HWND hwnd = top->m_hWnd;
            top->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            if (IsWindow(hwnd)) top->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    }
    return count < 1;
}

BOOL CWinApp::IsIdleMessage(MSG* msg) {
    if (!msg) return FALSE;
    // A wParam of 0 means no button or modifier key is down. Plain moves, paints and system timers
    // must not restart idle work, or every one would update all the frames again.
    if (msg->message == WM_MOUSEMOVE && msg->wParam == 0) return FALSE;
    if (msg->message == WM_NCMOUSEMOVE) return FALSE;
    return msg->message != WM_PAINT && msg->message != kWmSysTimer;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    // The page keys of the sheet the window lies in come first.
    for (CWnd* wnd = CWnd::FromHandle(msg->hwnd); wnd && msg->message == WM_KEYDOWN;
         wnd = (wnd->GetStyle() & WS_CHILD) ? wnd->GetParent() : nullptr)
        if (auto* sheet = dynamic_cast<CPropertySheet*>(wnd)) {
            if (sheet->TurnPageByKey(*msg)) return TRUE;
            break;
        }
    // The window, then its parents up to the top level, then the main window.
    for (CWnd* wnd = CWnd::FromHandle(msg->hwnd); wnd;
         wnd = (wnd->GetStyle() & WS_CHILD) ? wnd->GetParent() : nullptr) {
        if (wnd->PreTranslateMessage(msg)) return TRUE;
        // A handler that destroyed the target has used up the message; TRUE keeps it from being
        // dispatched.
        if (!IsWindow(msg->hwnd)) return TRUE;
    }
    // Windows under the main window were offered the message on the way up; this adds those of
    // other top-level windows.
    if (m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd) && CWnd::FromHandle(msg->hwnd) &&
        m_pMainWnd != CWnd::FromHandle(msg->hwnd)->GetTopLevelParent())
        return m_pMainWnd->PreTranslateMessage(msg);
    return FALSE;
}

bool CWinApp::PumpMessage(MSG* msg) {
    MSG local;
    MSG* m = msg ? msg : &local;
    if (!m_pPump->PumpMessage(*this, m)) {
        // This call has consumed WM_QUIT, so it is posted again with its exit code for the loop
        // outside to end as well.
        PostQuitMessage(static_cast<int>(m->wParam));
        return false;
    }
    return true;
}

bool CWinApp::PeekAppMessage() {
    MSG msg;
    if (PeekMessage(&msg, false)) return true;
    const long long due = NUi::NextTimerDue();
    // A due timer counts as a waiting message, so Run leaves its idle loop to fire it.
    return due >= 0 && due <= NUi::NowMs();
}

bool CWinApp::DispatchAppMessage(MSG* msg) {
    if (PeekMessage(msg, true)) {
        if (msg->message == WM_QUIT) return true;
        if (msg->message == NUi::WM_LV_RUNSENT && !msg->hwnd) {
            NUi::RunSentMessages();
        } else if (msg->hwnd) {
            if (!IsWindow(msg->hwnd)) {
                // The window went while its message was queued, so the message is disposed of, not
                // dispatched.
                NPlat::DisposeUndelivered(*msg);
            } else if (!PreTranslateMessage(msg)) {
                NUi::DispatchWindowMessage(*msg);
            }
        } else if (!OnThreadMessage(*msg) && msg->message != WM_KICKIDLE) {
            NPlat::DisposeUndelivered(*msg);
        }
        return true;
    }
    const long long due = NUi::NextTimerDue();
    // Timers fire only when the queue is empty. The WM_TIMER filled in below has no window and
    // merely reports that they have fired; callers must not dispatch it, but Run's idle test sees
    // it and starts idle work again.
    if (due >= 0 && due <= NUi::NowMs() && NUi::FireDueTimers() > 0) {
        *msg = MSG();
        msg->message = WM_TIMER;
        return true;
    }
    return false;
}

std::vector<HANDLE> CWinApp::GetWaitHandles() { return {GetMessageEvent()}; }

void CWinApp::SetWakeHandler(std::function<void()> wake) { SetMessageWakeHandler(std::move(wake)); }

bool CWinApp::OnThreadMessage(const MSG&) { return false; }

void CWinApp::SetMessagePump(std::unique_ptr<IGMessagePump> pump) {
    if (pump) m_pPump = std::move(pump);
}

bool CWinApp::PostQuitMessage(int exitCode) {
    CWinApp* app = AfxGetApp();
    return app && app->PostThreadMessage(WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

bool CThreadMessagePump::PeekMessage(CWinApp& app) { return app.PeekAppMessage(); }

bool CThreadMessagePump::PumpMessage(CWinApp& app, MSG* msg) {
    for (;;) {
        if (app.DispatchAppMessage(msg)) return msg->message != WM_QUIT;
        const std::vector<HANDLE> handles = app.GetWaitHandles();
        const long long due = NUi::NextTimerDue();
        DWORD wait = INFINITE;
        if (due >= 0) {
            // A negative due time means no timer and an endless wait. Due at 1500 with the clock
            // at 1200 waits 300 ms; an overdue timer gives 0, and the loop looks again at once.
            const long long left = due - NUi::NowMs();
            wait = left <= 0 ? 0 : static_cast<DWORD>(left);
        }
        NPlat::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), wait);
    }
}
