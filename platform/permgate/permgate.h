// PermGate: the principal (the authenticated user with his roles) and the
// identity behind it, as the authority library asks them, and the anonymous
// pair used where there is no log-on: its principal holds every role.
#pragma once

#include "platform/cstring.h"

#include <memory>
#include <vector>

// How a user was checked; the values are fixed (the PACS security service
// answers them and callers compare the numbers).
enum EAuthenticationType : int {
    // No log-on, or an answer the service does not define.
    AuthTypeNone = -1,
    // User name and password checked by the local access controller.
    AuthTypeDefault = 0,
    // User name and password checked by the image-management server.
    AuthTypeKelv = 1,
    // User name and password checked against LDAP.
    AuthTypeLdap = 2,
    // The national smart card.
    AuthTypeSpine = 3,
};

class IIdentity {
public:
    virtual ~IIdentity();
    virtual CString GetName() const = 0;
    virtual CString GetInfo() const = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual CString GetKelvUsername() const = 0;
    virtual CString GetKelvPassword() const = 0;
    virtual bool UseKelvLdap() const = 0;
    virtual EAuthenticationType GetAuthType() const = 0;
    virtual CString GetUserGroups() const = 0;
};

class IPrincipal {
public:
    virtual ~IPrincipal();
    virtual const IIdentity* GetIdentity() const = 0;
    virtual bool IsAuthenticated() const = 0;
    // Whether the principal holds any of the roles.
    virtual bool IsInRole(const std::vector<CString>& roles) const = 0;
};

// The anonymous user.
class CNoIdentity : public IIdentity {
public:
    CString GetName() const override;
    CString GetInfo() const override;
    bool IsAuthenticated() const override { return true; }
    CString GetKelvUsername() const override { return CString(); }
    CString GetKelvPassword() const override { return CString(); }
    bool UseKelvLdap() const override { return false; }
    EAuthenticationType GetAuthType() const override { return AuthTypeNone; }
    CString GetUserGroups() const override { return CString(); }
};

// The principal of an installation without log-on: authenticated, in every role.
class CNoPrincipal : public IPrincipal {
public:
    // Takes the identity over; null gives a principal without identity.
    explicit CNoPrincipal(IIdentity* identity);
    const IIdentity* GetIdentity() const override { return m_identity.get(); }
    bool IsAuthenticated() const override { return true; }
    bool IsInRole(const std::vector<CString>&) const override { return true; }

private:
    std::unique_ptr<IIdentity> m_identity;
};
