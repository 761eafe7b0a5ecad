// CPacsIdentity and CPacsPrincipal: a user who logged on with user name and
// password (the PACS's own account or LDAP), and the principal over that
// identity, which holds every role a permission can demand.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/permgate/permgate.h"

#include <memory>

class CPacsIdentity : public IIdentity {
public:
    CPacsIdentity(CString name, CString kelvUsername, CString kelvPassword, bool kelvLdap, EAuthenticationType type);
    CPacsIdentity(CString name, CString kelvUsername, CString kelvPassword, bool kelvLdap, EAuthenticationType type,
                  const RG<CString>& groups);

    CString GetName() const override { return m_name; }
    // The PACS user name.
    CString GetInfo() const override { return m_kelvUsername; }
    bool IsAuthenticated() const override { return m_type != AuthTypeNone; }
    CString GetKelvUsername() const override { return m_kelvUsername; }
    // In clear: the user's PACS session is opened with it.
    CString GetKelvPassword() const override { return m_kelvPassword; }
    bool UseKelvLdap() const override { return m_kelvLdap; }
    EAuthenticationType GetAuthType() const override { return m_type; }
    // The groups joined by two backslashes.
    CString GetUserGroups() const override;

private:
    CString m_name;
    CString m_kelvUsername;
    CString m_kelvPassword;
    bool m_kelvLdap;
    EAuthenticationType m_type;
    RG<CString> m_groups;
};

class CPacsPrincipal : public IPrincipal {
public:
    // Takes the identity over.
    explicit CPacsPrincipal(IIdentity* identity) : m_identity(identity) {}

    const IIdentity* GetIdentity() const override { return m_identity.get(); }
    bool IsAuthenticated() const override { return true; }
    bool IsInRole(const std::vector<CString>&) const override { return true; }

private:
    std::unique_ptr<IIdentity> m_identity;
};
