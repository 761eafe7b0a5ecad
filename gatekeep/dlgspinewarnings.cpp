/*
 * Shows the remaining time of a smart-card session in two modeless windows and turns the user's
 * answer into a log-off request. Each constructor creates its window, DoModeless() shows it, and
 * SetDeltaTime() rewrites its text through FormatDeltaTime(). Only the session warning has buttons
 * that act; they end in RequestLogOff().
 */
#include "gatekeep/dlgspinewarnings.h"

#include "gatekeep/authmessages.h"
#include "gatekeep/gatekeepbundle.h"
#include "gatekeep/spinesession.h"
#include "platform/ui/controls.h"

namespace NSpineWarning {

// For example, 90000 ms is above a minute, so 90000 / 60000 + 1 gives 2 and "[min]"; 500 ms gives
// 0 + 1, so "1 [s]". The display never falls to 0 while the time is not negative.
CString FormatDeltaTime(const CString& text, long remainingMs) {
    long value = 0;
    const wchar_t* unit = nullptr;
    if (remainingMs > 3600000) {
        value = remainingMs / 3600000 + 1;
        unit = L"[hr]";
    } else if (remainingMs > 60000) {
        value = remainingMs / 60000 + 1;
        unit = L"[min]";
    } else {
        value = remainingMs / 1000 + 1;
        unit = L"[s]";
    }
    CString number;
    number.Format(L"%ld", value);
    CString out = text;
    out.Replace(L"%1", number);
    out.Replace(L"%2", unit);
    return out;
}

} // namespace NSpineWarning

CDlgIdleWarning::CDlgIdleWarning(CWnd* parent) : CUIDialogEx(kTemplate, parent) {
    // The bundle must be installed before Create(), which needs the dialog template.
    NGateKeepBundle::Install();
    Create(kTemplate, parent);
}

CDlgIdleWarning::~CDlgIdleWarning() {
    if (GetSafeHwnd()) DestroyWindow();
}

void CDlgIdleWarning::DoModeless() { ShowWindow(SW_SHOW); }

void CDlgIdleWarning::SetDeltaTime(const CString& text, long remainingMs) {
    if (CWnd* control = GetDlgItem(kText)) control->SetWindowText(NSpineWarning::FormatDeltaTime(text, remainingMs));
}

BEGIN_MESSAGE_MAP(CDlgSessionWarning, CUIDialogEx)
ON_BN_CLICKED(CDlgSessionWarning::kAcknowledge, OnAcknowledge)
ON_BN_CLICKED(CDlgSessionWarning::kSaveAndLogOff, OnSaveAndLogoff)
ON_BN_CLICKED(CDlgSessionWarning::kLogOff, OnLogoff)
END_MESSAGE_MAP()

CDlgSessionWarning::CDlgSessionWarning(CSpineSession* session, CWnd* parent)
    : CUIDialogEx(kTemplate, parent), m_session(session) {
    NGateKeepBundle::Install();
    Create(kTemplate, parent);
}

CDlgSessionWarning::~CDlgSessionWarning() {
    if (GetSafeHwnd()) DestroyWindow();
}

void CDlgSessionWarning::DoModeless() {
    ShowWindow(SW_SHOW);
    Invalidate(TRUE);
    // Paints now instead of waiting for the message loop to get to it.
    UpdateWindow();
}

void CDlgSessionWarning::SetDeltaTime(const CString& text, long remainingMs) {
    if (CWnd* control = GetDlgItem(kText)) control->SetWindowText(NSpineWarning::FormatDeltaTime(text, remainingMs));
}

void CDlgSessionWarning::OnAcknowledge() { ShowWindow(SW_SHOWMINIMIZED); }

void CDlgSessionWarning::OnSaveAndLogoff() { RequestLogOff(CMsgAuthentication::SaveWorkAndLogOff); }

void CDlgSessionWarning::OnLogoff() { RequestLogOff(CMsgAuthentication::LogOff); }

// The timers stop first, so that no tick of the session comes between the request and the log-off.
// Use no member after Send(): the session removes this warning on log-off.
void CDlgSessionWarning::RequestLogOff(int kind) {
    if (m_session) m_session->SuspendTimers();
    // Sent at once; the message deletes itself.
    (new CMsgAuthentication(kind))->Send();
}
