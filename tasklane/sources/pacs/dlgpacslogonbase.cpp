/*
 * Runs the log-on form in two modes, log-on and password change, which share one template and are
 * switched by showing, hiding and moving controls. Remembered credentials are read from the
 * registry in the constructor, reach the fields through the data exchange and are written back
 * after a successful OK. OK checks the fields, then calls Authenticate or ChangePassword of the
 * derived class, and closes the form only if that returns true.
 */
#include "tasklane/sources/pacs/dlgpacslogonbase.h"

#include "basecraft/bitmask.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/security.h"
#include "tasklane/sources/pacs/pacsbundle.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

constexpr int kUserLabel = 1107;
constexpr int kPasswordLabel = 1075;
constexpr int kNewPasswordLabel = 1071;
constexpr int kConfirmLabel = 1072;
constexpr int kMarkerLine = 1046;

constexpr unsigned kExclamationBox = 0x30;

// Strings of the form.
enum : unsigned {
    kEmptyUserCaption = 1076,
    kEmptyUserText = 1077,
    kEmptyPasswordCaption = 1078,
    kEmptyPasswordText = 1079,
    kEmptyNewPasswordText = 1080,
    kEmptyNewPasswordCaption = 1081,
    kEmptyConfirmText = 1082,
    kEmptyConfirmCaption = 1083,
    kMismatchText = 1084,
    kMismatchCaption = 1085,
    kChangeTitle = 1086,
    kLogonTitle = 1087,
    kChangeOk = 1088,
    kLogonOk = 1089,
    kChangeOpen = 1090,
    kChangeClosed = 1091,
    kPasswordText = 1105,
    kOldPasswordText = 1106,
};

// The remembered credentials below the Windows user's configuration key.
const wchar_t kStoreValue[] = L"StoreUnPw";
const wchar_t kUserValue[] = L"PACSUsername";
const wchar_t kPasswordValue[] = L"PACSPassword";

// Sealed for the Windows user, with no user interface to ask.
CBitMaskT<CGSecurity::EEncrypt> UserSeal() { return CBitMaskT<CGSecurity::EEncrypt>(CGSecurity::ENCRYPT_UI_FORBIDDEN); }

CString String(unsigned id) { return CUIMsgStr(id, 0).ToString(); }

// Moves the control down by the distance (up when negative), in the parent's client coordinates.
void MoveDown(CWnd* parent, CWnd& control, int distance) {
    // Window rectangles come in screen coordinates, but a child window is placed in its parent's
    // client coordinates, hence the conversion. The zero size is ignored because of SWP_NOSIZE.
    CRect rect;
    control.GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    control.SetWindowPos(nullptr, rect.left, rect.top + distance, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgPACSLogonBase, CUIDialogEx)
ON_BN_CLICKED(IDOK, OnOk)
ON_BN_CLICKED(CDlgPACSLogonBase::kChangeButton, OnToggleChangePassword)
ON_BN_CLICKED(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDlgPACSLogonBase::CDlgPACSLogonBase(CWnd* parent) : CUIDialogEx(kTemplate, parent) {
    NPacsBundle::Install();
    // Fills the members before the window exists; the first data exchange in OnInitDialog then
    // puts them into the fields.
    ReadUsernamePasswordKey();
}

CDlgPACSLogonBase::~CDlgPACSLogonBase() = default;

// Leaves the members as they are unless the stored flag says that the user wanted to be
// remembered. The user name can be restored without the password, for instance when the password
// value is missing or not binary.
void CDlgPACSLogonBase::ReadUsernamePasswordKey() {
    CGRegKey key;
    if (!key.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_ALL_ACCESS, false)) return;
    bool remember = false;
    if (!key.GetValue(&remember, kStoreValue) || !remember) return;
    m_bRemember = true;
    key.GetValue(&m_strUser, kUserValue);
    RG<BYTE> sealed;
    DWORD type = 0;
    if (key.GetValue(&sealed, &type, kPasswordValue) && type == REG_BINARY)
        m_strPassword = CGSecurity::DecryptData(&sealed, UserSeal());
}

// Writes the flag first, so the next start knows whether to look for credentials at all. False
// means that something could not be stored; OnOk logs that and closes the form all the same.
bool CDlgPACSLogonBase::SaveUserCredentials() {
    CGRegKey key;
    if (!key.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_ALL_ACCESS, true)) {
        NGEventLog::LogIf(NGEventLog::Error, 13471,
                          [] { return NGEventLog::CMessage(L"Could not open registry key for pacs usercredentials"); });
        return false;
    }
    key.SetValue(kStoreValue, m_bRemember);
    // Without the wish to be remembered, credentials stored earlier are removed as well.
    if (!m_bRemember) {
        key.DeleteValue(kUserValue);
        key.DeleteValue(kPasswordValue);
        return true;
    }
    key.SetValue(kUserValue, m_strUser);
    RG<unsigned char> sealed;
    if (CGSecurity::EncryptData(m_strPassword, &sealed, UserSeal()) && key.SetValue(kPasswordValue, sealed, REG_BINARY))
        return true;
    // If the new password cannot be sealed or written, the old value is deleted, so that no
    // outdated password stays beside the new user name.
    key.DeleteValue(kPasswordValue);
    return false;
}

// Runs in both directions: members to controls when the form opens, controls to members in OnOk.
// Controls are attached first, and each length check directly follows the transfer of its field,
// as MFC expects, so that a failed check puts the focus on that field.
void CDlgPACSLogonBase::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kUserEdit, m_userEdit);
    DDX_Control(dx, kPasswordEdit, m_passwordEdit);
    DDX_Control(dx, kRememberCheck, m_rememberCheck);
    DDX_Control(dx, kNewPasswordEdit, m_newPasswordEdit);
    DDX_Control(dx, kConfirmEdit, m_confirmEdit);
    DDX_Control(dx, kUserLabel, m_userLabel);
    DDX_Control(dx, kPasswordLabel, m_passwordLabel);
    DDX_Control(dx, kNewPasswordLabel, m_newPasswordLabel);
    DDX_Control(dx, kConfirmLabel, m_confirmLabel);
    DDX_Control(dx, kMarkerLine, m_markerLine);
    DDX_Control(dx, kChangeButton, m_changeButton);
    DDX_Control(dx, IDOK, m_okButton);
    DDX_Control(dx, IDCANCEL, m_cancelButton);
    DDX_Control(dx, kHelpButton, m_helpButton);
    DDX_Text(dx, kUserEdit, m_strUser);
    DDV_MaxChars(dx, m_strUser, kMaxChars);
    DDX_Text(dx, kPasswordEdit, m_strPassword);
    DDV_MaxChars(dx, m_strPassword, kMaxChars);
    DDX_Text(dx, kNewPasswordEdit, m_strNewPassword);
    DDV_MaxChars(dx, m_strNewPassword, kMaxChars);
    DDX_Text(dx, kConfirmEdit, m_strConfirmation);
    DDV_MaxChars(dx, m_strConfirmation, kMaxChars);
    // DDX_Check works on an int, so the bool takes a detour through a local variable and is read
    // back afterwards.
    int remember = m_bRemember ? 1 : 0;
    DDX_Check(dx, kRememberCheck, remember);
    m_bRemember = remember != 0;
}

BOOL CDlgPACSLogonBase::OnInitDialog() {
    // The base call runs the data exchange that attaches the control members; measuring them
    // before it would fail.
    CUIDialogEx::OnInitDialog();
    // The template is laid out for the change mode: the log-on mode is
    // the part above the marker line and the buttons moved up to it.
    CRect ok, line;
    m_okButton.GetWindowRect(&ok);
    ScreenToClient(&ok);
    m_markerLine.GetWindowRect(&line);
    ScreenToClient(&line);
    // The distance by which the form shrinks. If the OK button ends at 230 and the marker line
    // starts at 150, the step is 80, and the button's lower edge moves up to the line.
    m_nHeightStep = ok.bottom - line.top;
    // The form must open in log-on mode: this first call takes one step off the full layout of the
    // template.
    UpdateControls();
    // The focus goes to the first thing still to be entered, or to OK if both user and password
    // were remembered.
    CWnd* focus = m_strUser.IsEmpty()       ? static_cast<CWnd*>(&m_userEdit)
                  : m_strPassword.IsEmpty() ? static_cast<CWnd*>(&m_passwordEdit)
                                            : static_cast<CWnd*>(&m_okButton);
    GotoDlgCtrl(focus);
    // FALSE tells Windows that the focus has already been set, so it does not move it to the first
    // control.
    return FALSE;
}

// Sizes and positions change relative to the current ones, so this must run exactly once per
// change of mode. With a step of 80, a height of 300 becomes 220 for log-on and 300 again for the
// change; a second call in the same mode would shift everything once more.
void CDlgPACSLogonBase::UpdateControls() {
    const int show = m_bChangeMode ? SW_SHOWNOACTIVATE : SW_HIDE;
    m_newPasswordLabel.ShowWindow(show);
    m_newPasswordEdit.ShowWindow(show);
    m_confirmLabel.ShowWindow(show);
    m_confirmEdit.ShowWindow(show);
    // The check box is hidden in change mode, but its state still holds: OnOk saves the new
    // password according to it.
    m_rememberCheck.ShowWindow(m_bChangeMode ? SW_HIDE : SW_SHOWNOACTIVATE);
    const int step = m_bChangeMode ? m_nHeightStep : -m_nHeightStep;
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + step, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowText(String(m_bChangeMode ? kChangeTitle : kLogonTitle));
    m_okButton.SetWindowText(String(m_bChangeMode ? kChangeOk : kLogonOk));
    m_passwordLabel.SetWindowText(String(m_bChangeMode ? kOldPasswordText : kPasswordText));
    MoveDown(this, m_okButton, step);
    MoveDown(this, m_cancelButton, step);
    MoveDown(this, m_helpButton, step);
    m_changeButton.SetWindowText(String(m_bChangeMode ? kChangeOpen : kChangeClosed));
}

void CDlgPACSLogonBase::OnToggleChangePassword() { ToggleChangePassword(); }

void CDlgPACSLogonBase::ToggleChangePassword() {
    // The mode is switched first, because UpdateControls takes the direction of the step from it.
    m_bChangeMode = !m_bChangeMode;
    UpdateControls();
}

// In change mode Cancel only leads back to the log-on; a second Cancel closes the form.
void CDlgPACSLogonBase::OnCancel() {
    if (m_bChangeMode)
        ToggleChangePassword();
    else
        CUIDialogEx::OnCancel();
}

void CDlgPACSLogonBase::OnOk() {
    // False means that the exchange failed, for example on a text that is too long; MFC has then
    // already told the user.
    if (!UpdateData(TRUE)) return;
    // An empty field: its pair of texts, and the focus to it.
    const auto refuse = [](unsigned text, unsigned caption, CWnd& edit) {
        NUIWndUtils::MessageBoxW(text, caption, kExclamationBox, nullptr);
        edit.SetFocus();
    };
    // Fields are checked from top to bottom and only the first problem is reported. All checks
    // come before the call to the PACS, so an incomplete entry causes no request.
    if (m_strUser.IsEmpty()) return refuse(kEmptyUserText, kEmptyUserCaption, m_userEdit);
    if (m_strPassword.IsEmpty()) return refuse(kEmptyPasswordText, kEmptyPasswordCaption, m_passwordEdit);
    if (m_bChangeMode) {
        if (m_strNewPassword.IsEmpty())
            return refuse(kEmptyNewPasswordText, kEmptyNewPasswordCaption, m_newPasswordEdit);
        if (m_strConfirmation.IsEmpty()) return refuse(kEmptyConfirmText, kEmptyConfirmCaption, m_confirmEdit);
        if (m_strNewPassword != m_strConfirmation) return refuse(kMismatchText, kMismatchCaption, m_newPasswordEdit);
        // A successful change closes the form without a separate call to Authenticate. On false
        // the form stays open with its entries.
        if (!ChangePassword()) return;
        // The old password is of no use any more: the new one is remembered.
        m_strPassword = m_strNewPassword;
    } else if (!Authenticate()) {
        return;
    }
    // A failure to store the credentials is only logged, since the log-on or the change itself has
    // succeeded.
    if (!SaveUserCredentials())
        NGEventLog::LogIf(NGEventLog::Error, 13472,
                          [] { return NGEventLog::CMessage(L"Could not save PACS user credentials"); });
    EndDialog(IDOK);
}
