// CServiceIdentity and CServicePrincipal: the service account that a
// smart-card user without a role profile works under, with access to the
// configuration only: authenticated, but in no role.
#pragma once

#include "platform/cstring.h"
#include "platform/permgate/permgate.h"

#include <memory>

class CServiceIdentity : public IIdentity {
public:
    CString GetName() const override { return L"Service identity"; }
    CString GetInfo() const override { return L"Service"; }
    bool IsAuthenticated() const override { return true; }
    CString GetKelvUsername() const override { return CString(); }
    CString GetKelvPassword() const override { return CString(); }
    bool UseKelvLdap() const override { return false; }
    EAuthenticationType GetAuthType() const override { return AuthTypeNone; }
    CString GetUserGroups() const override { return CString(); }
};

class CServicePrincipal : public IPrincipal {
public:
    // Takes the identity over; null gives a principal nobody is behind.
    explicit CServicePrincipal(IIdentity* identity) : m_identity(identity) {}

    const IIdentity* GetIdentity() const override { return m_identity.get(); }
    bool IsAuthenticated() const override { return m_identity && m_identity->IsAuthenticated(); }
    bool IsInRole(const std::vector<CString>&) const override { return false; }

private:
    std::unique_ptr<IIdentity> m_identity;
};
