#include "authority/authority.h"

#include "authority/authorityimpl.h"
#include "authority/onceinstance.h"
#include "basecraft/gkey.h"
#include "basecraft/locks.h"

#include <atomic>
#include <utility>
#include "platform/permgate/permgate.h"

IAuthorityImpl::~IAuthorityImpl() = default;

CAuthority::CAuthority() { CGTerminateMgr::Register(this); }

CAuthority::~CAuthority() { CGTerminateMgr::Unregister(this); }

CAuthority* CAuthority::Instance() {
    return OnceInstance<CAuthority>([] { return new CAuthority; });
}

void CAuthority::SetAuthorityImpl(IAuthorityImpl* impl) {
    if (impl == m_impl.get()) return;
    m_impl.reset(impl);
}

void CAuthority::SetPrincipal(std::shared_ptr<const IPrincipal> principal) {
    std::shared_ptr<const IPrincipal> old;
    {
        const std::lock_guard<std::mutex> lock(m_principalMutex);
        old = std::exchange(m_principal, std::move(principal));
    }
    // The old principal goes with its last holder, outside the lock.
}

bool CAuthority::Authenticate() {
    CGVestralSingleLock lock(&m_mutex, true);
    if (m_impl && !IsAuthenticated()) m_impl->Authenticate();
    return IsAuthenticated();
}

void CAuthority::LogOn() {
    if (!m_impl) return;
    std::shared_ptr<const IPrincipal> principal = m_impl->LogOn();
    const bool authenticated = principal && principal->IsAuthenticated();
    SetPrincipal(authenticated ? std::move(principal) : nullptr);
    if (!authenticated) m_impl->LogOff();
}

void CAuthority::LogOff() {
    if (m_impl) m_impl->LogOff();
    SetPrincipal(nullptr);
}

void CAuthority::VerifyAccess() {
    if (m_impl) m_impl->VerifyAccess();
}

bool CAuthority::InSpineEnvironment() const { return m_impl && m_impl->InSpineEnvironment(); }

std::shared_ptr<const IPrincipal> CAuthority::GetCurrentPrincipal() const {
    const std::lock_guard<std::mutex> lock(m_principalMutex);
    return m_principal;
}

bool CAuthority::IsAuthenticated() const {
    const auto principal = GetCurrentPrincipal();
    return principal && principal->IsAuthenticated();
}

CString CAuthority::GetUserInfo() const {
    const auto principal = GetCurrentPrincipal();
    const IIdentity* identity = principal ? principal->GetIdentity() : nullptr;
    return identity ? identity->GetInfo() : CString();
}

bool CAuthority::GetNhsIds(RGQ<CPatientAuthorityAndId>& ids, CPatientAuthorityAndId& id, CString text) {
    CKelviSession* session = m_session.load();
    return m_impl && session && m_impl->GetNhsIds(ids, id, std::move(text), session);
}

bool CAuthority::IsLogOnOffSupported() {
    CGKey key;
    if (!key.OpenApp(CString(), false, false)) return false;
    return key.GetTagCString(L"AuthorityType", CString()).CompareNoCase(L"Pacs") == 0;
}

void CAuthority::Terminate() {
    SetPrincipal(nullptr);
    m_impl.reset();
}
