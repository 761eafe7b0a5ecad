/*
 * Shows a wait dialog that other threads can watch and close. Create stores the window and its
 * thread id in atomics, which Destroy reads to post a private message to that thread. WindowProc
 * turns this message into DestroyWindow, and PostNcDestroy then deletes the object. Cancel sets a
 * flag and signals the caller's event but leaves the window up.
 */
#include "paneforge/framework/uiwaitdlg.h"

#include "platform/msgqueue.h"
#include "platform/syncobjects.h"
#include "platform/ui/input.h"
#include "platform/ui/resources.h"
#include "platform/winthread.h"

namespace {

constexpr UINT kWaitTemplate = 10020;
constexpr int kWaitProgress = 151, kWaitMessage = 155;
constexpr UINT kWaitOkText = 10213;
constexpr UINT kWaitDestroy = WM_USER + 1;

} // namespace

CUIWaitDlg::CUIWaitDlg(CEvent* cancelEvent) : CUIDialogEx(kWaitTemplate, nullptr), m_cancelEvent(cancelEvent) {}

void CUIWaitDlg::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kWaitProgress, m_progress);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kWaitMessage, m_message);
}

int CUIWaitDlg::Create(CWnd* parent, bool showProgressBar) {
    m_pParentWnd = parent;
    if (!CDialog::Create(kWaitTemplate, parent)) return 0;
    // Until this store Destroy finds a null window and returns, so a close requested earlier is
    // dropped, not queued.
    m_window.store(m_hWnd);
    m_thread.store(NPlat::GetCurrentThreadId());
    ShowProgressBar(showProgressBar);
    if (parent && parent->m_hWnd) {
        CRect client, own;
        parent->GetClientRect(&client);
        GetWindowRect(&own);
        // In the parent's client coordinates: a client area of 800 x 600 and a dialog of 300 x 100
        // give (250, 250). A child window is placed by these, any other needs screen coordinates.
        CPoint at((client.Width() - own.Width()) / 2, (client.Height() - own.Height()) / 2);
        if (!(GetStyle() & WS_CHILD)) parent->ClientToScreen(&at);
        MoveWindow(at.x, at.y, own.Width(), own.Height(), TRUE);
        parent->UpdateWindow();
    }
    return 1;
}

BOOL CUIWaitDlg::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_progress.InitSizing(0, 0, 100, 0);
    m_cancel.InitSizing(50, 100, 50, 100);
    m_message.InitSizing(50, 0, 50, 0);
    return TRUE;
}

void CUIWaitDlg::SetMessage(const CString& text) {
    if (m_message.m_hWnd) m_message.SetWindowText(text);
}

void CUIWaitDlg::ShowProgressBar(bool show) {
    if (!m_hWnd) return;
    m_progress.ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_message.ShowWindow(show ? SW_HIDE : SW_SHOW);
    RedrawWindow();
}

void CUIWaitDlg::SetRange(int maximum) {
    if (m_progress.m_hWnd) m_progress.SetRange32(0, maximum);
}

void CUIWaitDlg::SetPos(int position) {
    if (m_progress.m_hWnd) m_progress.SetPos(position);
}

void CUIWaitDlg::SetOkButton() {
    m_canceled.store(false);
    if (!m_cancel.m_hWnd) return;
    CString text;
    // If the text does not load, the button keeps its caption but is still enabled.
    if (NUi::LoadStringW(kWaitOkText, &text)) m_cancel.SetWindowText(text);
    m_cancel.EnableWindow(TRUE);
}

// The dialog stays: the worker that watches the flag or the event ends its
// work and closes it.
void CUIWaitDlg::OnCancel() {
    m_canceled.store(true);
    // Signalled after the flag is set, so a thread woken by the event already reads IsCanceled as
    // true.
    if (m_cancelEvent) m_cancelEvent->SetEvent();
    if (m_cancel.m_hWnd) m_cancel.EnableWindow(FALSE);
}

void CUIWaitDlg::Destroy() {
    const HWND window = m_window.load();
    if (!window) return;
    MSG msg{};
    msg.hwnd = window;
    msg.message = kWaitDestroy;
    // Posted because only the thread that created a window may destroy it.
    NPlat::PostToThread(m_thread.load(), msg);
}

LRESULT CUIWaitDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kWaitDestroy) {
        // Cleared first, so a Destroy that comes during the teardown posts nothing.
        m_window.store(nullptr);
        m_deleteWhenGone = true;
        DestroyWindow(); // the object goes in PostNcDestroy, the window's last message
        return 0;
    }
    return CUIDialogEx::WindowProc(message, wParam, lParam);
}

void CUIWaitDlg::PostNcDestroy() {
    CUIDialogEx::PostNcDestroy();
    // Set only on the Destroy path; a window that goes another way leaves the object to its owner.
    // No member may be touched after the delete.
    if (m_deleteWhenGone) delete this;
}

BOOL CUIWaitDlg::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(LoadCursor(nullptr, m_canceled.load() ? IDC_WAIT : IDC_ARROW));
    return TRUE;
}

BEGIN_MESSAGE_MAP(CUIWaitDlg, CUIDialogEx)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()
