// CDlgPACSLogon: the modal dialog in which a user logs on to the PACS or
// changes the PACS password, through the log-on provider it is given. It
// turns the PACS's fault names into texts.
#pragma once

#include "tasklane/sources/pacs/dlgpacslogonbase.h"

class ILogonProvider;

class CDlgPACSLogon : public CDlgPACSLogonBase {
public:
    // Reads the stored credentials of the Windows user.
    CDlgPACSLogon(ILogonProvider* provider, CWnd* parent);
    ~CDlgPACSLogon() override;

protected:
    bool Authenticate() override;
    bool ChangePassword() override;

private:
    // The string id of the text of a PACS fault name.
    static UINT GetFaultMessageId(const CString& faultName);

    ILogonProvider* m_provider;
};
