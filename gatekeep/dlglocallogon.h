// CDlgLocalLogon: the PACS log-on dialog of the local access controller. It
// checks the typed user name and password (or changes the password) at the
// security service, and hands an accepted pair to the credentials it was
// given; the form and the remembered credentials are those of every PACS
// log-on dialog.
#pragma once

#include "basecraft/refobject.h"
#include "tasklane/sources/pacs/dlgpacslogonbase.h"

class CLocalUserCredentials;
class CSecuritySvc;

class CDlgLocalLogon : public CDlgPACSLogonBase {
public:
    // credentials: not owned; it gets user name and password once the
    // service accepts them, and stays empty after a password change.
    CDlgLocalLogon(ref_ptr<CSecuritySvc> securityService, CLocalUserCredentials* credentials, CWnd* parent);
    ~CDlgLocalLogon() override;

protected:
    bool Authenticate() override;
    bool ChangePassword() override;

private:
    ref_ptr<CSecuritySvc> m_securityService;
    CLocalUserCredentials* m_credentials;
};
