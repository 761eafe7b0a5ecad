// The audit trail: who did what to which study. Every record is first
// committed to the trail's own store, so that none is lost when no listener
// is installed, the listener is slow, or the process dies; then it goes to
// the installed listener, one at a time.
#pragma once

#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

class CAuditStore;

enum EAuditTrailMessageType : int {
    AUDIT_AUTHENTICATION = 0,
    AUDIT_AUTHENTICATION_FAILURE = 1,
    AUDIT_ROLE_ASSIGNMENT = 2,
    AUDIT_ROLE_ASSIGNMENT_FAILURE = 3,
    AUDIT_SESSION_ENDED = 4,
    AUDIT_STUDY_LOADED = 5,
    AUDIT_STUDY_ACCESSED = 6,
    AUDIT_STUDY_MODIFIED = 7,
    AUDIT_STUDY_EXPORTED = 8,
};

class CAuditTrailMessage {
public:
    CAuditTrailMessage(EAuditTrailMessageType type, CString userName, CString roleName, CString reason);
    // User and role from the current principal ("Unknown user", "Unknown role" without one).
    CAuditTrailMessage(EAuditTrailMessageType type, CString reason, CString studyGuid);

    EAuditTrailMessageType GetAuditTrailMessageType() const { return m_type; }
    CString GetUserNameW() const { return m_userName; }
    CString GetRoleName() const { return m_roleName; }
    CString GetReason() const { return m_reason; }
    CString GetStudyGuid() const { return m_studyGuid; }
    CString GetPatientId() const { return m_patientId; }
    void SetStudyGuid(CString guid) { m_studyGuid = std::move(guid); }
    void SetPatientId(CString id) { m_patientId = std::move(id); }

private:
    EAuditTrailMessageType m_type;
    CString m_userName, m_roleName, m_reason, m_studyGuid, m_patientId;
};

class IAuditTrailListener {
public:
    virtual ~IAuditTrailListener();
    virtual void Write(const CAuditTrailMessage& message) = 0;
};

class CAuditTrail : public CGTerminateable {
public:
    ~CAuditTrail() override;
    CAuditTrail(const CAuditTrail&) = delete;
    CAuditTrail& operator=(const CAuditTrail&) = delete;

    static CAuditTrail* Instance();

    // Adopts the listener; null removes the installed one.
    void SetListener(IAuditTrailListener* listener);
    // True when the record is committed to the store ("audit.db" in the
    // data root); it reaches the listener, if one is installed, either way.
    // A record the store cannot take now is held, in order, and stored
    // before the next one (a damaged store is put aside for a fresh one);
    // the hold is logged when it begins and when it ends, and the records
    // still held at the end of the process are written into the log whole,
    // so that none is lost without a word.
    bool Write(const CAuditTrailMessage& message);
    // How many records wait for the store.
    std::size_t GetHeldCount();
    void Terminate() override;

private:
    CAuditTrail();

    CMutex m_mutex;
    std::unique_ptr<IAuditTrailListener> m_listener;
    // Under m_storeMutex: stores the held records, then the message (if
    // any); false when one of them could not be stored.
    bool StoreHeld(const CAuditTrailMessage* message);

    std::mutex m_storeMutex;
    std::unique_ptr<CAuditStore> m_store;
    std::deque<CAuditTrailMessage> m_held;
};
