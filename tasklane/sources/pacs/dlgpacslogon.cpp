/*
 * Carries out the two actions that the base dialog leaves open, logging on and changing the
 * password, by calling the provider with the entered values. The base calls them once its fields
 * are checked and closes the dialog only when they return true. PACS exceptions end here: they
 * become a message box and false, so the dialog stays open for another try.
 */
#include "tasklane/sources/pacs/dlgpacslogon.h"

#include "archlink/session/pacsexception.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "tasklane/sources/pacs/logonprovider.h"
#include "widgetry/messageboxes.h"
#include "widgetry/waitcursor.h"

// The provider is kept as a plain pointer and not deleted here, so it must outlive the dialog.
CDlgPACSLogon::CDlgPACSLogon(ILogonProvider* provider, CWnd* parent)
    : CDlgPACSLogonBase(parent), m_provider(provider) {}

CDlgPACSLogon::~CDlgPACSLogon() = default;

bool CDlgPACSLogon::Authenticate() {
    CUIWaitCursor wait;
    try {
        // A plain false from the provider shows no message here; the dialog just stays open.
        return m_provider->Logon(GetUser(), GetPassword());
    } catch (const CPACSPasswordExpiredException&) {
        // Handlers are tried in order, so this one stands before the general one. An expired
        // password gets its own text and no log entry.
        NUIWndUtils::MessageBoxW(kPasswordExpired, kAccessDeniedCaption, kPlainBox, this);
    } catch (const CPACSException& e) {
        NUIWndUtils::MessageBoxW(GetFaultMessageId(e.GetMessage()), kAccessDeniedCaption, kPlainBox, this);
        NGEventLog::LogIf(NGEventLog::Error, 13638, [&] {
            return NGEventLog::CMessage(L"PACS %1: logon for user %2 failed: %3")
                   << CPACSConfigMgr::Instance()->GetURLMiddleTier(CString()) << GetUser() << e;
        });
    }
    return false;
}

bool CDlgPACSLogon::ChangePassword() {
    CUIWaitCursor wait;
    try {
        return m_provider->ChangePassword(GetUser(), GetPassword(), GetNewPassword());
    } catch (const CPACSException& e) {
        NUIWndUtils::MessageBoxW(GetFaultMessageId(e.GetMessage()), kChangeFailedCaption, kPlainBox, this);
        NGEventLog::LogIf(NGEventLog::Error, 13639, [&] {
            return NGEventLog::CMessage(L"PACS %1: failed to change password for user %2: %3")
                   << CPACSConfigMgr::Instance()->GetURLMiddleTier(CString()) << GetUser() << e;
        });
    }
    return false;
}

// Compares the whole name, including case: "PasswordHistoryException" gives 1114. An unknown name
// is logged and gets the general text, so there is always a message to show.
UINT CDlgPACSLogon::GetFaultMessageId(const CString& faultName) {
    static const struct {
        const wchar_t* name;
        UINT id;
    } kFaults[] = {
        {L"InvalidLoginException", 1110},
        {L"PasswordExpiredException", 1115},
        {L"InactiveUserException", 1116},
        {L"AccountTemporarilyDisabledException", 1117},
        {L"EmergencyAccountExpiredException", 1118},
        {L"PasswordValidationException", 1111},
        {L"ShortLengthPasswordValidationException", 1112},
        {L"DefaultPasswordDictionaryException", 1113},
        {L"PasswordHistoryException", 1114},
    };
    for (const auto& fault : kFaults)
        if (faultName == fault.name) return fault.id;
    NGEventLog::LogIf(NGEventLog::Error, 13473,
                      [&] { return NGEventLog::CMessage(L"soap fault not comprehended: %1") << faultName; });
    return kContactAdministrator;
}
