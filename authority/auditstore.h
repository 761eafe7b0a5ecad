// CAuditStore: the audit records on disk, one committed transaction each,
// in an SQLite file that only its owner may read and that a crash leaves
// whole (write-ahead log). A record is committed before Append returns, so
// a killed process keeps it; a thread of the store's own brings it to the
// disk moments later, so that no writer waits for the disk.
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
    // Returns once every record is on disk, or the last try to put it there failed.
    ~CAuditStore();
    CAuditStore(const CAuditStore&) = delete;
    CAuditStore& operator=(const CAuditStore&) = delete;

    // Returns once the record is committed; throws NPlat::CSqliteError.
    void Append(const CAuditTrailMessage& message);

    // The store of this installation, in the data root.
    static CString DefaultPath();

private:
    class CSyncer;
    std::unique_ptr<NPlat::CSqliteDb> m_db;
    std::unique_ptr<CSyncer> m_syncer;
};
