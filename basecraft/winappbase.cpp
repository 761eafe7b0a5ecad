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
#include "platform/cxxruntime.h"
#include "platform/exception.h"
#include "platform/sync.h"

namespace {

using NGEventLog::CMessage;

enum EFaultAction { FAULT_END = 0, FAULT_MESSAGE = 1, FAULT_THROW = 2 };

int ReadFaultAction() {
    CGKey key;
    return key.OpenApp(CString()) ? key.GetTagInt(L"FaultAction", FAULT_END) : FAULT_END;
}

} // namespace

CGWinAppBase::CGWinAppBase(const wchar_t* appName) : CWinApp(appName) {}

CGWinAppBase::~CGWinAppBase() = default;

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
        return CWinApp::Run();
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
        NPlat::LetCancellationThrough();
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
                           GetAppName(), NGMessageBox::MB_OK | NGMessageBox::MB_ICONSTOP);
    else if (faultAction == FAULT_THROW)
        throw; // the exception being handled, on to the process's unhandled-exception handling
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
    if (msg->message == WM_MOUSEMOVE && msg->wParam == 0) return 0;
    if (msg->message == WM_NCMOUSEMOVE || msg->message == WM_TIMER) return 0;
    // Messages of the channel; while it does not exist, every message without a window.
    if (msg->hwnd == GetMessageWindowHandle()) return 0;
    return CWinApp::IsIdleMessage(msg);
}

void CGWinAppBase::OnPostedThreadMessage(WPARAM message, LPARAM) {
    if (message) reinterpret_cast<CGMsgBase*>(message)->Send();
}

BOOL CGWinAppBase::OnFrameworkIdle(long count) { return CWinApp::OnIdle(count); }

bool CGWinAppBase::OnThreadMessage(const MSG& msg) {
    if (msg.message != WM_USER) return false;
    OnPostedThreadMessage(msg.wParam, msg.lParam);
    return true;
}

namespace {

bool IsSignalled(HANDLE event) { return event && NPlat::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

} // namespace

bool CGWinAppBase::PeekAppMessage() {
    return CWinApp::PeekAppMessage() || IsSignalled(NMessageImpl::GetMessageEvent());
}

bool CGWinAppBase::DispatchAppMessage(MSG* msg) {
    if (CWinApp::DispatchAppMessage(msg)) return true;
    const HANDLE channel = NMessageImpl::GetMessageEvent();
    if (!IsSignalled(channel)) return false;
    *msg = MSG();
    msg->hwnd = static_cast<HWND>(channel);
    msg->message = WM_USER;
    NMessageImpl::DispatchMessages();
    return true;
}

std::vector<HANDLE> CGWinAppBase::GetWaitHandles() {
    std::vector<HANDLE> handles = CWinApp::GetWaitHandles();
    if (const HANDLE channel = NMessageImpl::GetMessageEvent()) handles.push_back(channel);
    return handles;
}

void CGWinAppBase::SetWakeHandler(std::function<void()> wake) {
    CWinApp::SetWakeHandler(wake);
    NMessageImpl::SetWakeHandler(std::move(wake));
}
