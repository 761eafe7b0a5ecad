#include "authority/auditstore.h"

#include "authority/audittrail.h"
#include "platform/folders.h"
#include "platform/sqlitedb.h"

CAuditStore::CAuditStore(const CString& path) : m_db(std::make_unique<NPlat::CSqliteDb>(path, true, true)) {
    m_db->Exec("PRAGMA journal_mode=WAL");
    m_db->Exec("PRAGMA synchronous=FULL");
    m_db->Exec("CREATE TABLE IF NOT EXISTS audit("
               " id INTEGER PRIMARY KEY AUTOINCREMENT,"
               " written TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),"
               " type INTEGER NOT NULL,"
               " user TEXT NOT NULL,"
               " role TEXT NOT NULL,"
               " reason TEXT NOT NULL,"
               " study TEXT NOT NULL,"
               " patient TEXT NOT NULL)");
}

CAuditStore::~CAuditStore() = default;

void CAuditStore::Append(const CAuditTrailMessage& message) {
    m_db->Prepare(L"INSERT INTO audit(type, user, role, reason, study, patient) VALUES(?, ?, ?, ?, ?, ?)")
        .Bind(1, static_cast<long long>(message.GetAuditTrailMessageType()))
        .Bind(2, message.GetUserNameW())
        .Bind(3, message.GetRoleName())
        .Bind(4, message.GetReason())
        .Bind(5, message.GetStudyGuid())
        .Bind(6, message.GetPatientId())
        .Step();
}

CString CAuditStore::DefaultPath() { return NPlat::DataRootDir() + L"/audit.db"; }
