// CSpineIdentity and CSpinePrincipal: a user who logged on with the
// national smart card: the user's data, the role profiles granted and the
// one chosen for this session; the principal grants the roles it was given
// while a profile is chosen.
#pragma once

#include "basecraft/rgq.h"
#include "gatekeep/urp.h"
#include "platform/cstring.h"
#include "platform/permgate/permgate.h"

#include <memory>
#include <vector>

class CSpineIdentity : public IIdentity {
public:
    // token: what authenticated the session (the card's token, or the
    // signed challenge of the fallback).
    CSpineIdentity(CString description, CString userId, CString token, CString kelvUsername, CString kelvPassword);

    // The user ID.
    CString GetName() const override { return m_userId; }
    // The role of the chosen profile; empty when none is chosen.
    CString GetInfo() const override;
    // While a profile is chosen.
    bool IsAuthenticated() const override;
    CString GetKelvUsername() const override { return m_kelvUsername; }
    CString GetKelvPassword() const override { return m_kelvPassword; }
    bool UseKelvLdap() const override { return false; }
    EAuthenticationType GetAuthType() const override { return AuthTypeSpine; }
    CString GetUserGroups() const override { return CString(); }

    CString GetId() const { return m_userId; }
    CString GetToken() const { return m_token; }

    // Copies the profiles and chooses the current one: the only profile when
    // it is applicable; without a preferred id the applicable default, else
    // the only applicable one; with one, the first applicable profile of
    // that id (ignoring case). Otherwise none.
    void SetUserRoleProfiles(const RGQ<CUrp>& profiles, const CString& preferredId);
    void GetUserRoleProfiles(RGQ<CUrp>* profiles) const;
    // A copy of the current profile, an empty one when none is chosen.
    CUrp GetCurrentUrp() const;
    // The applicable profiles.
    int GetUserRoleProfileCount() const;
    // Of the current profile; false when none is chosen.
    bool HasForcedUserRoleProfile() const;
    bool HasDefaultUserRoleProfile() const;
    // The current profile is not the default.
    bool HasUserRoleProfile() const;

private:
    const CUrp* Current() const;

    [[maybe_unused]] CString m_description;
    CString m_userId;
    CString m_token;
    CString m_kelvUsername;
    CString m_kelvPassword;
    int m_current = -1;
    RGQ<CUrp> m_profiles;
};

class CSpinePrincipal : public IPrincipal {
public:
    // Each takes the identity over.
    explicit CSpinePrincipal(IIdentity* identity);
    CSpinePrincipal(IIdentity* identity, std::vector<CString> roles);
    CSpinePrincipal(IIdentity* identity, const CString& role);

    const IIdentity* GetIdentity() const override { return m_identity.get(); }
    bool IsAuthenticated() const override { return m_identity && m_identity->IsAuthenticated(); }
    // Whether one of the roles is granted (compared with case), while the
    // identity is authenticated.
    bool IsInRole(const std::vector<CString>& roles) const override;

private:
    std::unique_ptr<IIdentity> m_identity;
    std::vector<CString> m_roles;
};
