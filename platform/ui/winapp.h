// CWinApp: the application object, the main thread's CWinThread. Its loop
// runs idle passes while no message waits and then the messages; where
// they come from and how the thread waits is the message pump's business
// (IGMessagePump): the default one waits on the thread's queue, a window
// toolkit's runs the toolkit's event processing. Posted window messages
// and thread messages share the thread's queue.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/uitypes.h"
#include "platform/winthread.h"

#include <functional>
#include <memory>
#include <vector>

class CWinApp;
class CWnd;

class IGMessagePump {
public:
    virtual ~IGMessagePump() = default;
    // True when a message waits; takes nothing.
    virtual bool PeekMessage(CWinApp& app) = 0;
    // Waits for the next message and dispatches it (CWinApp::DispatchAppMessage
    // for what is posted to the thread). msg tells what was handled, so that
    // the loop can decide whether it starts a new idle phase. False for
    // WM_QUIT, whose wParam is the exit code.
    virtual bool PumpMessage(CWinApp& app, MSG* msg) = 0;
};

// The pump of a loop without a window toolkit: waits on the application's handles.
class CThreadMessagePump : public IGMessagePump {
public:
    bool PeekMessage(CWinApp& app) override;
    bool PumpMessage(CWinApp& app, MSG* msg) override;
};

class CWinApp : public CWinThread, public CCmdTarget {
public:
    // Becomes the application object of the calling thread, the main thread.
    explicit CWinApp(const wchar_t* appName = nullptr);
    ~CWinApp() override;

    bool InitInstance() override;
    // The loop: idle passes, then messages, until WM_QUIT; then ExitInstance().
    int Run() override;
    int ExitInstance() override;
    // The framework's idle pass: at count 0 the main window's CCmdUI
    // updates (WM_IDLEUPDATECMDUI); TRUE while more idle work is wanted.
    virtual BOOL OnIdle(long count);
    // Whether the message starts a new idle phase.
    virtual BOOL IsIdleMessage(MSG* msg);
    // A message taken from the queue for a window, before it is dispatched:
    // the window and its parents may translate it (true: consumed).
    virtual BOOL PreTranslateMessage(MSG* msg);
    // One message through the pump (modal loops use it); false at WM_QUIT,
    // which is then posted again so that the outer loop ends too.
    bool PumpMessage(MSG* msg = nullptr);

    // Sources of the pump. A message waits (no waiting, nothing taken):
    virtual bool PeekAppMessage();
    // Takes one waiting message and dispatches it; false when none waited.
    // WM_QUIT is not dispatched: msg tells it.
    virtual bool DispatchAppMessage(MSG* msg);
    // The handles that are signalled while messages wait.
    virtual std::vector<HANDLE> GetWaitHandles();
    // Called on a posting thread when a message was queued.
    virtual void SetWakeHandler(std::function<void()> wake);

    void SetMessagePump(std::unique_ptr<IGMessagePump> pump);
    IGMessagePump& GetMessagePump() const { return *m_pPump; }
    // Asks the main loop to end with the exit code; from any thread.
    static bool PostQuitMessage(int exitCode);

    const CString& GetAppName() const { return m_strAppName; }
    // Every AfxMessageBox comes here; without a window toolkit nothing is
    // shown and the answer is 0.
    virtual int DoMessageBox(const wchar_t* prompt, UINT type, UINT promptId);

    CWnd* m_pMainWnd = nullptr;
    // The program's command line after the program's own name.
    CString m_lpCmdLine;
    // False when the application was started for automation rather than by the user.
    bool m_bUserCtrl = true;

protected:
    bool OnThreadMessage(const MSG& msg) override;
    int m_nQuitCode = 0;

private:
    CString m_strAppName;
    std::unique_ptr<IGMessagePump> m_pPump;
};

// The application object, or null.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
void AfxPostQuitMessage(int exitCode);
// The application's message box (CWinApp::DoMessageBox); 0 without an application.
int AfxMessageBox(const wchar_t* text, UINT type = 0, UINT helpId = 0);
// A window message unique in the process for the name: the same id for the
// same name (0xC000 to 0xFFFF); 0 for an empty name or when none is left.
UINT RegisterWindowMessageW(const wchar_t* name);
