// CAuditStore: the audit records on disk, one committed transaction each,
// in an SQLite file that only its owner may read and that a crash leaves
// whole (write-ahead log, every commit synced).
#pragma once

#include "platform/cstring.h"

#include <memory>

class CAuditTrailMessage;
namespace NPlat {
class CSqliteDb;
}

class CAuditStore {
public:
    // Throws NPlat::CSqliteError when the file cannot be opened or set up.
    explicit CAuditStore(const CString& path);
    ~CAuditStore();
    CAuditStore(const CAuditStore&) = delete;
    CAuditStore& operator=(const CAuditStore&) = delete;

    // Returns once the record is on disk; throws NPlat::CSqliteError.
    void Append(const CAuditTrailMessage& message);

    // The store of this installation, in the data root.
    static CString DefaultPath();

private:
    std::unique_ptr<NPlat::CSqliteDb> m_db;
};
