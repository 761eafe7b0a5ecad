// CGWinAppBase: the base of the application object. The main thread gets a
// terminate event like every worker thread and the log prefix "Main"; the
// main loop runs guarded, with a configurable reaction ("FaultAction") to an
// exception that escapes it; idle time goes to the observers of CGMsgIdle;
// messages posted to the main thread and to the user-interface message
// channel are delivered there; and the exit tears the process down in a
// fixed order: pre-exit message, terminate manager, remaining threads,
// messages still queued.
//
// The loop is the window layer's (CWinApp): its wait-and-dispatch step is
// an IGMessagePump, which a window toolkit replaces with its own.
#pragma once

#include "basecraft/canterminate.h"
#include "platform/cstring.h"
#include "platform/msgqueue.h"
#include "platform/types.h"
#include "platform/ui/winapp.h"

class CGWinAppBase : public CWinApp, public CCanTerminate {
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
    BOOL OnIdle(long count) override;
    // Whether the message starts a new idle phase.
    BOOL IsIdleMessage(MSG* msg) override;
    // A message posted to the main thread (WM_USER): delivered here.
    void OnPostedThreadMessage(WPARAM message, LPARAM);

    // The pump's sources: the thread's queue and the user-interface message channel.
    bool PeekAppMessage() override;
    bool DispatchAppMessage(MSG* msg) override;
    std::vector<HANDLE> GetWaitHandles() override;
    void SetWakeHandler(std::function<void()> wake) override;

protected:
    // The framework's idle processing: more to do while it returns TRUE.
    virtual BOOL OnFrameworkIdle(long count);
    bool OnThreadMessage(const MSG& msg) override;

private:
    // After an uncaught exception: the log line, then the configured
    // reaction; throws the exception on for 2.
    void ReactToUncaught(int faultAction);

    long m_lIdleCount = 0;
};
