#include "gatekeep/pacsidentity.h"

#include "basecraft/strutil.h"

#include <utility>

CPacsIdentity::CPacsIdentity(CString name, CString kelvUsername, CString kelvPassword, bool kelvLdap,
                             EAuthenticationType type)
    : m_name(std::move(name)), m_kelvUsername(std::move(kelvUsername)), m_kelvPassword(std::move(kelvPassword)),
      m_kelvLdap(kelvLdap), m_type(type) {}

CPacsIdentity::CPacsIdentity(CString name, CString kelvUsername, CString kelvPassword, bool kelvLdap,
                             EAuthenticationType type, const RG<CString>& groups)
    : CPacsIdentity(std::move(name), std::move(kelvUsername), std::move(kelvPassword), kelvLdap, type) {
    m_groups = groups;
}

CString CPacsIdentity::GetUserGroups() const { return NGStrUtil::Join(m_groups, L"\\\\"); }
