#include "basecraft/winappbase.h"

#include "basecraft/appmessages.h"
#include "basecraft/crashhandler.h"
#include "basecraft/datetime.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/gkey.h"
#include "basecraft/terminatemgr.h"
#include "basecraft/throb.h"
#include "basecraft/winappbase_msgbox.h"
#include "basecraft/winappbase_pump.h"
#include "platform/com.h"
#include "platform/exception.h"

#include <cxxabi.h>

namespace {

using NGEventLog::CMessage;

// Window messages the idle rule knows.
constexpr UINT kWmPaint = 0x000F;
constexpr UINT kWmNcMouseMove = 0x00A0;
constexpr UINT kWmTimer = 0x0113;
constexpr UINT kWmSysTimer = 0x0118;
constexpr UINT kWmMouseMove = 0x0200;

enum EFaultAction { FAULT_END = 0, FAULT_MESSAGE = 1, FAULT_THROW = 2 };

int ReadFaultAction() {
    CGKey key;
    return key.OpenApp(CString()) ? key.GetTagInt(L"FaultAction", FAULT_END) : FAULT_END;
}

} // namespace

CGWinAppBase::CGWinAppBase(const wchar_t* appName)
    : m_strAppName(appName ? appName : L""), m_pPump(std::make_unique<CGThreadMessagePump>()) {
    m_bAutoDelete = false;
    AttachToCurrentThread();
    NPlat::SetAppThread(this);
}

CGWinAppBase::~CGWinAppBase() {
    if (AfxGetApp() == this) NPlat::SetAppThread(nullptr);
    DetachFromCurrentThread();
}

bool CGWinAppBase::InitInstance() {
    if (m_bUserCtrl && m_pMainWnd) {
        NGEventLog::SetPrefix(L"Main");
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 10660,
                            CMessage(L"Main has thread ID 0x%1") << Hexify(NPlat::GetCurrentThreadId(), 8));
    }
    return true;
}

int CGWinAppBase::Run() {
    const int faultAction = ReadFaultAction();
    CExceptionHook hook;
    try {
        return RunMessageLoop();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const CGExceptionWrapComError& e) {
        NGCrashHandler::HandleCGExceptionWrapComError(e);
        ReactToUncaught(faultAction);
    } catch (const CGException& e) {
        NGCrashHandler::HandleCGException(e);
        ReactToUncaught(faultAction);
    } catch (CException* e) {
        // Thrown on, it stays with whoever catches it, who frees it.
        if (faultAction != FAULT_THROW) NGCrashHandler::HandleCException(e);
        ReactToUncaught(faultAction);
    } catch (_com_error& e) {
        NGCrashHandler::HandleComError(e);
        ReactToUncaught(faultAction);
    } catch (...) {
        NGCrashHandler::HandleMiscException();
        ReactToUncaught(faultAction);
    }
    return -1;
}

void CGWinAppBase::ReactToUncaught(int faultAction) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10661, CMessage(L"uncaught exception in main thread"));
    if (faultAction == FAULT_MESSAGE)
        NGMessageBox::Show(L"An internal error occurred in the application. It must terminate immediately.",
                           m_strAppName, NGMessageBox::MB_OK | NGMessageBox::MB_ICONSTOP);
    else if (faultAction == FAULT_THROW)
        throw; // the exception being handled, on to the process's unhandled-exception handling
}

int CGWinAppBase::RunMessageLoop() {
    bool idle = true;
    long idleCount = 0;
    for (;;) {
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

int CGWinAppBase::ExitInstance() {
    (new CGMsgPreExit)->Send();
    CGTerminateMgr::Terminate();
    CGThrob::FinalThreadCleanup();
    NMessageImpl::ExitMsg();
    return m_nQuitCode;
}

BOOL CGWinAppBase::OnIdle(long count) {
    if (count == 0) m_lIdleCount = 0;
    if (CGMsgIdle::HasObservers()) {
        m_lIdleCount = 0;
        (new CGMsgIdle(count))->Send();
        return 1;
    }
    return OnFrameworkIdle(m_lIdleCount++);
}

BOOL CGWinAppBase::IsIdleMessage(MSG* msg) {
    if (!msg) return 0;
    // The kick that the first idle observer posts must start idle time even
    // without a user interface, where it is the only message that can.
    if (msg->message == WM_KICKIDLE) return 1;
    if (msg->message == kWmMouseMove && msg->wParam == 0) return 0;
    if (msg->message == kWmNcMouseMove || msg->message == kWmTimer) return 0;
    // Messages of the channel; while it does not exist, every message without a window.
    if (msg->hwnd == GetMessageWindowHandle()) return 0;
    return msg->message != kWmPaint && msg->message != kWmSysTimer;
}

void CGWinAppBase::OnPostedThreadMessage(WPARAM message, LPARAM) {
    if (message) reinterpret_cast<CGMsgBase*>(message)->Send();
}

bool CGWinAppBase::PostQuitMessage(int exitCode) {
    CWinThread* app = AfxGetApp();
    return app && app->PostThreadMessage(WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

void CGWinAppBase::SetMessagePump(std::unique_ptr<IGMessagePump> pump) {
    if (pump) m_pPump = std::move(pump);
}

BOOL CGWinAppBase::OnFrameworkIdle(long count) { return count < 1; }
