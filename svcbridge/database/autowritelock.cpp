/*
 * Ties a study's write lock to an object's lifetime. Construction only records the request;
 * GetWriteLock asks the service, and Release, also run by the destructor and by move assignment,
 * gives the lock back. Two members steer this: m_client says there is a service to talk to, m_held
 * says the lock was granted.
 */
#include "svcbridge/database/autowritelock.h"

#include "basecraft/eventlog.h"
#include "svcbridge/database/qrclient.h"

#include <utility>

const wchar_t* const CAutoWriteLock::kIdentification = L"Lumivue";

CAutoWriteLock::CAutoWriteLock(ref_ptr<CSDB_QR_Client> client, CGUID study, EDB_LockType type, CString user)
    : m_type(type), m_user(std::move(user)), m_study(std::move(study)), m_client(std::move(client)) {}

CAutoWriteLock::~CAutoWriteLock() { Release(); }

// The source ends with a null client and m_held false, so its destructor sends no release for the
// lock that moved here.
CAutoWriteLock::CAutoWriteLock(CAutoWriteLock&& other) noexcept
    : m_type(other.m_type), m_result(std::exchange(other.m_result, EDB_LockResult{})), m_error(other.m_error),
      m_user(other.m_user), m_computer(other.m_computer), m_dateTime(other.m_dateTime), m_study(other.m_study),
      m_client(std::move(other.m_client)), m_held(std::exchange(other.m_held, false)) {}

CAutoWriteLock& CAutoWriteLock::operator=(CAutoWriteLock&& other) noexcept {
    // Without this test a self-assignment would release the very lock it is meant to keep.
    if (this != &other) {
        Release();
        m_type = other.m_type;
        m_result = std::exchange(other.m_result, EDB_LockResult{});
        m_error = other.m_error;
        m_user = other.m_user;
        m_computer = other.m_computer;
        m_dateTime = other.m_dateTime;
        m_study = other.m_study;
        m_client = std::move(other.m_client);
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

bool CAutoWriteLock::GetWriteLock(EDB_LockResult* result) {
    // On this path the caller's result is left unwritten; only the error code and the return value
    // tell of the failure.
    if (!m_client) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 13213,
                            NGEventLog::CMessage(L"No database service available for lock of study: %1")
                                << m_study.ToString());
        m_error = kDBErrorNoService;
        return false;
    }
    m_error = kDBErrorNone;
    EDBError error = kDBErrorNone;
    if (!m_client->GetWriteLock(m_study, kIdentification, m_type, &m_result, &error, &m_user, &m_computer,
                                &m_dateTime)) {
        m_error = error;
        // Not held: nothing to release later.
        m_client = ref_ptr<CSDB_QR_Client>();
    }
    if (result) *result = m_result;
    m_held = static_cast<bool>(m_client);
    return m_held;
}

void CAutoWriteLock::Release() {
    if (m_client) {
        // Moving the client out first leaves the member null, so a second Release, such as the
        // destructor's, does nothing at the service.
        ref_ptr<CSDB_QR_Client> client = std::move(m_client);
        // A lock never granted is not ours to release: the study may be
        // another user's.
        if (std::exchange(m_held, false)) client->ReleaseWriteLock(m_study);
    }
    m_result = EDB_LockResult{};
}
