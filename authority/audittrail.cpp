#include "authority/audittrail.h"

#include "authority/auditstore.h"
#include "authority/authority.h"
#include "authority/onceinstance.h"
#include "basecraft/eventlog.h"
#include "basecraft/locks.h"
#include "platform/permgate/permgate.h"
#include "platform/sqlitedb.h"

#include <atomic>

namespace {

const COstrelTick kLockTimeout(30000);

} // namespace

IAuditTrailListener::~IAuditTrailListener() = default;

CAuditTrailMessage::CAuditTrailMessage(EAuditTrailMessageType type, CString userName, CString roleName, CString reason)
    : m_type(type), m_userName(std::move(userName)), m_roleName(std::move(roleName)), m_reason(std::move(reason)) {}

CAuditTrailMessage::CAuditTrailMessage(EAuditTrailMessageType type, CString reason, CString studyGuid)
    : m_type(type), m_reason(std::move(reason)), m_studyGuid(std::move(studyGuid)) {
    const auto principal = CAuthority::Instance()->GetCurrentPrincipal();
    const IIdentity* identity = principal ? principal->GetIdentity() : nullptr;
    m_userName = identity ? identity->GetName() : CString(L"Unknown user");
    m_roleName = identity ? identity->GetInfo() : CString(L"Unknown role");
}

CAuditTrail::CAuditTrail() { CGTerminateMgr::Register(this); }

CAuditTrail::~CAuditTrail() { CGTerminateMgr::Unregister(this); }

CAuditTrail* CAuditTrail::Instance() {
    return OnceInstance<CAuditTrail>([] { return new CAuditTrail; });
}

void CAuditTrail::SetListener(IAuditTrailListener* listener) {
    CGVestralSingleLock lock(&m_mutex, false);
    if (!lock.Lock(kLockTimeout, true)) {
        NGEventLog::LogIf(NGEventLog::Error, -1, [] {
            return NGEventLog::CMessage(L"Unable to acquire lock to add audit log listener.");
        });
        return;
    }
    if (listener != m_listener.get()) m_listener.reset(listener);
}

bool CAuditTrail::Write(const CAuditTrailMessage& message) {
    // The store first, under its own lock: a slow or missing listener never
    // costs a record.
    bool stored = false;
    {
        const std::lock_guard<std::mutex> lock(m_storeMutex);
        try {
            if (!m_store) m_store = std::make_unique<CAuditStore>(CAuditStore::DefaultPath());
            m_store->Append(message);
            stored = true;
        } catch (const NPlat::CSqliteError& e) {
            m_store.reset();
            NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
                return NGEventLog::CMessage(L"Unable to store audit log message: %1") << e.what();
            });
        }
    }
    CGVestralSingleLock lock(&m_mutex, false);
    if (!lock.Lock(kLockTimeout, true)) {
        NGEventLog::LogIf(NGEventLog::Error, -1, [] {
            return NGEventLog::CMessage(L"Unable to acquire lock to write audit log message.");
        });
        return stored;
    }
    if (m_listener) m_listener->Write(message);
    return stored;
}

void CAuditTrail::Terminate() {
    {
        CGVestralSingleLock lock(&m_mutex, true);
        m_listener.reset();
    }
    // The next record opens the store again.
    const std::lock_guard<std::mutex> lock(m_storeMutex);
    m_store.reset();
}
