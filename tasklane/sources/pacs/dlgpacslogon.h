// CDlgPACSLogon: the modal dialog in which a user logs on to the PACS or
// changes the PACS password, through the log-on provider it is given. It
// remembers the user name and the sealed password per Windows user when
// asked to, and turns the PACS's fault names into texts.
#pragma once

#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class ILogonProvider;

class CDlgPACSLogon : public CUIDialogEx {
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

    // Reads the stored credentials of the Windows user.
    CDlgPACSLogon(ILogonProvider* provider, CWnd* parent);
    ~CDlgPACSLogon() override;

    bool IsChangeMode() const { return m_bChangeMode; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Back to the log-on mode from the change mode; else closes.
    void OnCancel() override;
    virtual void OnOk();
    void OnToggleChangePassword();

private:
    void ReadUsernamePasswordKey();
    bool SaveUserCredentials();
    void UpdateControls();
    void ToggleChangePassword();
    bool Authenticate();
    bool ChangePassword();
    // The string id of the text of a PACS fault name.
    static UINT GetFaultMessageId(const CString& faultName);

    ILogonProvider* m_provider;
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
