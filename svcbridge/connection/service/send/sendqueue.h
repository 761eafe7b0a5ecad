// NCnSend::CSendQueue: the persistent transmission queue of the connection
// service: jobs, their state and each object's result in one SQLite file
// (WAL, every commit synced), so that a kill at any moment loses nothing
// that was acknowledged. Safe to use from several threads.
#pragma once

#include "svcbridge/connection/service/send/sendjob.h"
#include "svcbridge/serviceenums.h"

#include <memory>
#include <mutex>
#include <vector>

namespace NPlat {
class CSqliteDb;
}

namespace NCnSend {

// What opening the queue found and mended.
struct SQueueStart {
    // Jobs that a kill left running, queued again (their acknowledged
    // objects kept as done).
    int m_requeued = 0;
    // Of those, jobs whose stop had been asked for: now stopped.
    int m_stopped = 0;
};

class CSendQueue {
public:
    // An empty path keeps the queue in memory. Throws NPlat::CSqliteError
    // when the file cannot be opened or is not a queue.
    explicit CSendQueue(const CString& path, SQueueStart* start = nullptr);
    ~CSendQueue();
    CSendQueue(const CSendQueue&) = delete;
    CSendQueue& operator=(const CSendQueue&) = delete;

    // Stores a new job as it is given (state queued unless it says waiting,
    // objects pending); its UID, a new one when it has none. Empty when a
    // job of that UID exists already.
    CGUID Submit(SJob job);
    // Whole, with its objects in submission order.
    bool Get(const CGUID& uid, SJob* job) const;
    // The jobs of a table (pending: queued, running, waiting; completed:
    // done, failed, stopped) in the order they will go or went, without
    // their objects unless asked for.
    std::vector<SJob> Jobs(CNSvc_TransmTblType table, bool withObjects = false) const;
    // The jobs of the table, and of those the ones that are not going well:
    // waiting for a retry (pending) or failed (completed).
    void Count(CNSvc_TransmTblType table, int* jobs, int* troubled) const;
    std::vector<CGUID> Running() const;

    // The due job that goes first (highest priority, then oldest), marked
    // running with its try counted; false when none is due at now.
    bool TakeNext(std::int64_t now, SJob* job);
    // The peer's status word for an object of a running job; stored at once.
    void RecordObject(const CGUID& job, int index, int status);
    // Ends a try of a running job: done when every object was sent; else
    // stopped when a stop was asked for, waiting for the next try while
    // tries are left, failed when not. The state it went to.
    EJobState EndTry(const CGUID& job, std::int64_t now, const CString& error);

    // A pending job that is not running stops at once; a running one is
    // marked, and its sender stops it (true for both). False for a job
    // that is not pending.
    bool Stop(const CGUID& job);
    bool IsStopAsked(const CGUID& job) const;
    // A completed job leaves the queue; false for another one.
    bool Remove(const CGUID& job);
    // The earliest time a pending job that is not running becomes due;
    // false when there is none.
    bool NextDue(std::int64_t* when) const;

private:
    void Open(SQueueStart* start);
    void ReadObjects(SJob* job) const;

    std::unique_ptr<NPlat::CSqliteDb> m_db;
    mutable std::mutex m_lock;
};

} // namespace NCnSend
