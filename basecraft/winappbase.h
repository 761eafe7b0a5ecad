// CGWinAppBase: the base of the application object. The main thread gets a
// terminate event like every worker thread and the log prefix "Main"; the
// main loop runs guarded, with a configurable reaction ("FaultAction") to an
// exception that escapes it; idle time goes to the observers of CGMsgIdle;
// messages posted to the main thread are delivered there; and the exit
// tears the process down in a fixed order: pre-exit message, terminate
// manager, remaining threads, messages still queued.
//
// The loop needs no window toolkit: its wait-and-dispatch step is an
// IGMessagePump (winappbase_pump.h), which a toolkit replaces with its own.
#pragma once

#include "basecraft/canterminate.h"
#include "platform/cstring.h"
#include "platform/msgqueue.h"
#include "platform/types.h"
#include "platform/winthread.h"

#include <memory>

class CWnd;
class IGMessagePump;

class CGWinAppBase : public CWinThread, public CCanTerminate {
public:
    // Becomes the application object of the calling thread, the main thread.
    explicit CGWinAppBase(const wchar_t* appName);
    ~CGWinAppBase() override;
    CGWinAppBase(const CGWinAppBase&) = delete;
    CGWinAppBase& operator=(const CGWinAppBase&) = delete;

    // Called by the derived class at its end, once the main window exists:
    // names the main thread in the log. Always true.
    bool InitInstance() override;
    // Runs the main loop inside the crash handler's guard: the result of
    // ExitInstance when the loop ends with WM_QUIT, -1 after an uncaught
    // exception (or the exception itself, with "FaultAction" 2).
    int Run() override;
    // Pre-exit message, terminate manager, final thread clean-up, messages
    // still queued for the user interface; then the exit code of WM_QUIT.
    int ExitInstance() override;
    // One idle pass: with CGMsgIdle observers, sends them the count and asks
    // for more (TRUE); otherwise the framework's own idle processing.
    virtual BOOL OnIdle(long count);
    // Whether the message starts a new idle phase.
    virtual BOOL IsIdleMessage(MSG* msg);
    // A message posted to the main thread (WM_USER): delivered here.
    void OnPostedThreadMessage(WPARAM message, LPARAM);

    // Asks the main loop to end with the exit code; from any thread.
    static bool PostQuitMessage(int exitCode);

    const CString& GetAppName() const { return m_strAppName; }
    // Replaces the loop's wait-and-dispatch step (not while the loop runs).
    void SetMessagePump(std::unique_ptr<IGMessagePump> pump);
    IGMessagePump& GetMessagePump() const { return *m_pPump; }

    // The framework's state: the main window, and whether the user runs the
    // application (false when it was started for automation).
    CWnd* m_pMainWnd = nullptr;
    bool m_bUserCtrl = true;

protected:
    // The framework's idle processing: more to do while it returns TRUE.
    virtual BOOL OnFrameworkIdle(long count);
    // The framework's message loop: idle passes while no message waits,
    // then the messages; ends with ExitInstance() at WM_QUIT.
    virtual int RunMessageLoop();

private:
    // After an uncaught exception: the log line, then the configured
    // reaction; throws the exception on for 2.
    void ReactToUncaught(int faultAction);

    CString m_strAppName;
    long m_lIdleCount = 0;
    int m_nQuitCode = 0;
    std::unique_ptr<IGMessagePump> m_pPump;
};
