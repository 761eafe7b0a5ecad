// CDlgPACSLogonBase: the form in which a user logs on to the PACS or changes
// the PACS password (template 140): its log-on and change modes, the checks
// of the typed fields, and the user name and sealed password it remembers
// per Windows user when asked to. The one reader and writer of those
// remembered credentials: every PACS log-on dialog shares what a user chose
// to remember. A derived dialog says how the user is logged on and how the
// password is changed.
#pragma once

#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

class CDlgPACSLogonBase : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 140;
    static constexpr int kUserEdit = 1011;
    static constexpr int kPasswordEdit = 1061;
    static constexpr int kNewPasswordEdit = 1012;
    static constexpr int kConfirmEdit = 1062;
    static constexpr int kRememberCheck = 1063;
    static constexpr int kChangeButton = 1070;
    static constexpr int kHelpButton = 57670;
    // What each of the four edits takes.
    static constexpr int kMaxChars = 100;

    // Reads the remembered credentials of the Windows user.
    explicit CDlgPACSLogonBase(CWnd* parent);
    ~CDlgPACSLogonBase() override;

    bool IsChangeMode() const { return m_bChangeMode; }

protected:
    // What the derived dialogs tell of a refusal: a plain box, its caption
    // for a log-on or a password change, and two of its texts.
    static constexpr unsigned kPlainBox = 0x0;
    static constexpr unsigned kAccessDeniedCaption = 1093;
    static constexpr unsigned kChangeFailedCaption = 1095;
    static constexpr unsigned kContactAdministrator = 1109;
    static constexpr unsigned kPasswordExpired = 1115;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Back to the log-on mode from the change mode; else closes.
    void OnCancel() override;
    virtual void OnOk();
    void OnToggleChangePassword();

    // The fields as typed; the password is the old one in the change mode.
    const CString& GetUser() const { return m_strUser; }
    const CString& GetPassword() const { return m_strPassword; }
    const CString& GetNewPassword() const { return m_strNewPassword; }

    // Each runs under a wait cursor and tells the user why it failed; the
    // dialog then stays open with its fields as typed.
    virtual bool Authenticate() = 0;
    virtual bool ChangePassword() = 0;

private:
    void ReadUsernamePasswordKey();
    bool SaveUserCredentials();
    void UpdateControls();
    void ToggleChangePassword();

    CUIControl<CEdit> m_userEdit;
    CUIControl<CEdit> m_passwordEdit;
    CString m_strPassword;
    CString m_strUser;
    bool m_bRemember = false;
    CUIControl<CButton> m_rememberCheck;
    CString m_strNewPassword;
    CString m_strConfirmation;
    CUIControl<CEdit> m_newPasswordEdit;
    CUIControl<CEdit> m_confirmEdit;
    CUIControl<CStatic> m_userLabel;
    CUIControl<CStatic> m_passwordLabel;
    CUIControl<CStatic> m_newPasswordLabel;
    CUIControl<CStatic> m_confirmLabel;
    CUIControl<CStatic> m_markerLine;
    CUIControl<CButton> m_changeButton;
    CUIControl<CButton> m_okButton;
    CUIControl<CButton> m_cancelButton;
    CUIControl<CButton> m_helpButton;
    bool m_bChangeMode = false;
    int m_nHeightStep = 0;

    DECLARE_MESSAGE_MAP()
};
