// The two always-on-top warnings of a smart-card session: CDlgIdleWarning
// before the idle time-out, CDlgSessionWarning before the end of the
// session; the session shows them when the warning period starts, gives
// them the remaining time at every tick and deletes them when the warning
// is over. The session warning also lets the user log off at once.
#pragma once

#include "widgetry/dialogex.h"

class CSpineSession;

namespace NSpineWarning {

// The text with every "%1" replaced by the remaining time rounded up to
// the next whole unit and every "%2" by its unit: "[hr]" above an hour,
// "[min]" above a minute, else "[s]".
CString FormatDeltaTime(const CString& text, long remainingMs);

} // namespace NSpineWarning

class CDlgIdleWarning : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 26004;
    static constexpr int kText = 26006;

    // Creates the window at once, hidden.
    explicit CDlgIdleWarning(CWnd* parent);
    ~CDlgIdleWarning() override;

    void DoModeless();
    // Shows the text with the remaining time (milliseconds) filled in.
    void SetDeltaTime(const CString& text, long remainingMs);
};

class CDlgSessionWarning : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 26005;
    static constexpr int kText = 26007;
    static constexpr int kAcknowledge = 26012;
    static constexpr int kSaveAndLogOff = 26015;
    static constexpr int kLogOff = 26016;

    // session: not owned; its timers pause before a log-off is asked for.
    CDlgSessionWarning(CSpineSession* session, CWnd* parent);
    ~CDlgSessionWarning() override;

    // Shows the window and paints it at once.
    void DoModeless();
    void SetDeltaTime(const CString& text, long remainingMs);

protected:
    // Minimises the warning; it keeps counting down.
    void OnAcknowledge();
    // Pause the session's timers and ask the application to log off,
    // saving the work first or not. The session removes the warning.
    void OnSaveAndLogoff();
    void OnLogoff();
    // Escape and Enter do not close a warning.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void RequestLogOff(int kind);

    CSpineSession* m_session;

    DECLARE_MESSAGE_MAP()
};
