// Test support: an authority whose principal holds the roles a test names,
// for code that demands a permission.
#pragma once

#include "authority/authority.h"
#include "authority/authorityimpl.h"
#include "platform/permgate/permgate.h"

#include <memory>
#include <utility>
#include <vector>

namespace NTest {

class CRolesPrincipal : public IPrincipal {
public:
    explicit CRolesPrincipal(std::vector<CString> roles) : m_roles(std::move(roles)) {}
    const IIdentity* GetIdentity() const override { return &m_identity; }
    bool IsAuthenticated() const override { return true; }
    bool IsInRole(const std::vector<CString>& roles) const override {
        for (const CString& role : roles)
            for (const CString& held : m_roles)
                if (role == held) return true;
        return false;
    }

private:
    std::vector<CString> m_roles;
    CNoIdentity m_identity;
};

class CRolesAuthority : public IAuthorityImpl {
public:
    explicit CRolesAuthority(std::vector<CString> roles) : m_roles(std::move(roles)) {}
    void Authenticate() override {}
    std::unique_ptr<IPrincipal> LogOn() override { return std::make_unique<CRolesPrincipal>(m_roles); }
    void LogOff() override {}
    void VerifyAccess() override {}
    bool InSpineEnvironment() override { return false; }
    bool GetNhsIds(RGQ<CPatientAuthorityAndId>&, CPatientAuthorityAndId&, CString, CKelviSession*) override {
        return false;
    }

private:
    std::vector<CString> m_roles;
};

// The current principal holds these roles only.
inline void LogOnWithRoles(std::vector<CString> roles) {
    CAuthority::Instance()->SetAuthorityImpl(new CRolesAuthority(std::move(roles)));
    CAuthority::Instance()->LogOn();
}

} // namespace NTest
