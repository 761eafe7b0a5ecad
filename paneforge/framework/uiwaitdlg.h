// CUIWaitDlg: a small modeless wait dialog with a message, a progress bar
// and Cancel. A worker thread may ask whether Cancel was pressed and close
// the dialog; the dialog deletes itself once its window is gone.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <atomic>

class CEvent;

class CUIWaitDlg : public CUIDialogEx {
public:
    // The event, when given, is signalled by Cancel; it is not owned.
    explicit CUIWaitDlg(CEvent* cancelEvent);

    // Creates the dialog over the parent, centred on its client area, with
    // the progress bar or the message; non-zero on success.
    int Create(CWnd* parent, bool showProgressBar);
    void SetMessage(const CString& text);
    void ShowProgressBar(bool show);
    void SetRange(int maximum);
    void SetPos(int position);
    // Enables Cancel again, as an OK button, and forgets that it was pressed.
    void SetOkButton();
    // From any thread.
    bool IsCanceled() const { return m_canceled.load(); }
    // From any thread: closes the dialog on its own thread, which then deletes it.
    void Destroy();

    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    CEvent* m_cancelEvent;
    std::atomic<bool> m_canceled{false};
    // Where Destroy posts to: the window and the thread that made it.
    std::atomic<HWND> m_window{nullptr};
    std::atomic<DWORD> m_thread{0};
    bool m_deleteWhenGone = false;
    CUIControl<CProgressCtrl> m_progress;
    CUIControl<CButton> m_cancel;
    CUIControl<CStatic> m_message;
};
