/*
 * Holds its own copies of the granted role profiles with an index of the one in force, and answers
 * the identity's questions from them. SetUserRoleProfiles fills the list and settles the index;
 * while that finds no match, Current yields null and the identity counts as not authenticated. The
 * principal asks its identity at each role check, so the roles it was built with grant nothing
 * until a profile is chosen.
 */
#include "gatekeep/spineidentity.h"

#include <algorithm>
#include <utility>

namespace {

// Clones each CUrp, so the two lists share no objects. The target is emptied first and must
// therefore not be the source.
void CopyProfiles(const RGQ<CUrp>& from, RGQ<CUrp>* to) {
    to->RemoveAll();
    for (const auto& urp : from.Items()) to->Add(std::make_unique<CUrp>(*urp));
}

} // namespace

CSpineIdentity::CSpineIdentity(CString description, CString userId, CString token, CString kelvUsername,
                               CString kelvPassword)
    : m_description(std::move(description)), m_userId(std::move(userId)), m_token(std::move(token)),
      m_kelvUsername(std::move(kelvUsername)), m_kelvPassword(std::move(kelvPassword)) {}

// Null while the index is -1. The pointer leads into m_profiles and dies with the next
// SetUserRoleProfiles, which is why GetCurrentUrp hands out a copy.
const CUrp* CSpineIdentity::Current() const {
    return m_current >= 0 && m_current < m_profiles.GetSize() ? m_profiles[m_current] : nullptr;
}

CString CSpineIdentity::GetInfo() const {
    const CUrp* urp = Current();
    return urp ? urp->GetRole() : CString();
}

bool CSpineIdentity::IsAuthenticated() const { return Current() != nullptr; }

void CSpineIdentity::SetUserRoleProfiles(const RGQ<CUrp>& profiles, const CString& preferredId) {
    CopyProfiles(profiles, &m_profiles);
    m_current = -1;
    const int count = m_profiles.GetSize();
    if (count == 1 && m_profiles[0]->IsApplicable()) {
        m_current = 0;
        return;
    }
    // With applicable profiles at 0 and 2 and neither a default, applicable ends at 2 and the
    // index stays -1. Were the one at 2 the default, the loop would stop there and choose it.
    if (preferredId.IsEmpty()) {
        int applicable = 0, only = -1;
        for (int i = 0; i < count; ++i) {
            if (!m_profiles[i]->IsApplicable()) continue;
            if (m_profiles[i]->IsDefault()) {
                m_current = i;
                return;
            }
            ++applicable;
            only = i;
        }
        if (applicable == 1) m_current = only;
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (m_profiles[i]->IsApplicable() && m_profiles[i]->GetId().CompareNoCase(preferredId) == 0) {
            m_current = i;
            return;
        }
    }
}

void CSpineIdentity::GetUserRoleProfiles(RGQ<CUrp>* profiles) const { CopyProfiles(m_profiles, profiles); }

CUrp CSpineIdentity::GetCurrentUrp() const {
    const CUrp* urp = Current();
    return urp ? *urp : CUrp();
}

int CSpineIdentity::GetUserRoleProfileCount() const {
    const auto& items = m_profiles.Items();
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const auto& urp) { return urp->IsApplicable(); }));
}

bool CSpineIdentity::HasForcedUserRoleProfile() const {
    const CUrp* urp = Current();
    return urp && urp->IsForced();
}

bool CSpineIdentity::HasDefaultUserRoleProfile() const {
    const CUrp* urp = Current();
    return urp && urp->IsDefault();
}

// Not the opposite of HasDefaultUserRoleProfile: with no current profile both are false.
bool CSpineIdentity::HasUserRoleProfile() const {
    const CUrp* urp = Current();
    return urp && !urp->IsDefault();
}

CSpinePrincipal::CSpinePrincipal(IIdentity* identity) : m_identity(identity) {}

CSpinePrincipal::CSpinePrincipal(IIdentity* identity, std::vector<CString> roles)
    : m_identity(identity), m_roles(std::move(roles)) {}

CSpinePrincipal::CSpinePrincipal(IIdentity* identity, const CString& role) : m_identity(identity), m_roles{role} {}

bool CSpinePrincipal::IsInRole(const std::vector<CString>& roles) const {
    if (!IsAuthenticated()) return false;
    return std::any_of(roles.begin(), roles.end(), [&](const CString& role) {
        return std::find(m_roles.begin(), m_roles.end(), role) != m_roles.end();
    });
}
