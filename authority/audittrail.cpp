#include "authority/audittrail.h"

#include "authority/auditstore.h"
#include "authority/authority.h"
#include "authority/onceinstance.h"
#include "basecraft/eventlog.h"
#include "basecraft/locks.h"
#include "platform/damagedfile.h"
#include "platform/permgate/permgate.h"
#include "platform/sqlitedb.h"

#include <atomic>

namespace {

const COstrelTick kLockTimeout(30000);

// The installation's store; a damaged one is put aside for a fresh one.
std::unique_ptr<CAuditStore> OpenStore() {
    const CString path = CAuditStore::DefaultPath();
    if (NPlat::IsDamagedDatabase(path.ToUtf8())) {
        const std::string kept = NPlat::SetAsideDamaged(path.ToUtf8());
        if (!kept.empty())
            NGEventLog::Log(NGEventLog::Error, -1,
                            NGEventLog::CMessage(L"%1 is damaged: it is kept as %2, and a new audit store begins")
                                << path << CString::FromUtf8(kept));
    }
    return std::make_unique<CAuditStore>(path);
}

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
        stored = StoreHeld(&message);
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

std::size_t CAuditTrail::GetHeldCount() {
    const std::lock_guard<std::mutex> lock(m_storeMutex);
    return m_held.size();
}

bool CAuditTrail::StoreHeld(const CAuditTrailMessage* message) {
    const std::size_t heldBefore = m_held.size();
    if (message) m_held.push_back(*message);
    if (m_held.empty()) return true;
    try {
        if (!m_store) m_store = OpenStore();
        while (!m_held.empty()) {
            m_store->Append(m_held.front());
            m_held.pop_front();
        }
    } catch (const NPlat::CSqliteError& e) {
        m_store.reset();
        // Once for the hold, not once for each record in it.
        if (heldBefore == 0)
            NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
                return NGEventLog::CMessage(L"Unable to store audit log message: %1; the records are held until the "
                                            L"store takes them")
                       << e.what();
            });
        return false;
    }
    if (heldBefore > 0)
        NGEventLog::LogIf(NGEventLog::Warning, -1, [&] {
            return NGEventLog::CMessage(L"%1 held audit log messages stored") << static_cast<unsigned long>(heldBefore);
        });
    return true;
}

void CAuditTrail::Terminate() {
    {
        CGVestralSingleLock lock(&m_mutex, true);
        m_listener.reset();
    }
    // The next record opens the store again. What it never took goes into
    // the log, whole.
    const std::lock_guard<std::mutex> lock(m_storeMutex);
    StoreHeld(nullptr);
    for (const CAuditTrailMessage& held : m_held)
        NGEventLog::Log(NGEventLog::Error, -1,
                        NGEventLog::CMessage(L"Audit log message not stored: type %1, user %2, role %3, reason %4, "
                                             L"study %5, patient %6")
                            << static_cast<int>(held.GetAuditTrailMessageType()) << held.GetUserNameW()
                            << held.GetRoleName() << held.GetReason() << held.GetStudyGuid() << held.GetPatientId());
    m_held.clear();
    m_store.reset();
}
