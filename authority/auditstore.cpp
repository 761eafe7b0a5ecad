#include "authority/auditstore.h"

#include "authority/audittrail.h"
#include "basecraft/eventlog.h"
#include "platform/folders.h"
#include "platform/sqlitedb.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// How long the syncer lets commits gather before it checkpoints them (and
// before it tries again after a checkpoint that could not take them all):
// the records of one action (a study opened writes three) go in one
// checkpoint, and the writer's next commits rarely meet log pages on their
// way to the disk, which the kernel makes a writer wait for.
constexpr std::chrono::milliseconds kGather(250);

} // namespace

// Checkpoints the write-ahead log on a connection and thread of its own
// soon after commits: the checkpoint syncs the log, copies its records into
// the database file and syncs that. The writer's commits only write the log,
// which outlives the process without a sync; this thread keeps them from
// waiting for the disk.
class CAuditStore::CSyncer {
public:
    explicit CSyncer(const CString& path) : m_db(path, false, true), m_thread([this] { Run(); }) {}
    ~CSyncer() {
        {
            const std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void Committed() {
        {
            const std::lock_guard lock(m_lock);
            m_dirty = true;
        }
        m_wake.notify_one();
    }

private:
    void Run() {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_dirty || m_stop; });
            m_wake.wait_for(lock, kGather, [this] { return m_stop; });
            // Once asked to stop, every commit is made: one more checkpoint takes them all.
            const bool last = m_stop;
            m_dirty = false;
            lock.unlock();
            const bool whole = Checkpoint();
            lock.lock();
            if (last) return;
            if (!whole) m_dirty = true;
        }
    }
    // Whether every committed record is in the database file, synced.
    bool Checkpoint() {
        try {
            NPlat::CSqliteStmt checkpoint = m_db.Prepare(L"PRAGMA wal_checkpoint(PASSIVE)");
            const bool whole = checkpoint.Step() && checkpoint.Int(0) == 0 && checkpoint.Int(1) == checkpoint.Int(2);
            m_failing = false;
            return whole;
        } catch (const NPlat::CSqliteError& e) {
            // Said once while it fails: the records stay committed, and the
            // writer's own checkpoints sync them once the log grows long.
            if (!std::exchange(m_failing, true))
                NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
                    return NGEventLog::CMessage(L"Unable to write the audit log to disk: %1") << e.what();
                });
            return false;
        }
    }

    NPlat::CSqliteDb m_db;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_dirty = false, m_stop = false; // under m_lock
    bool m_failing = false; // the syncing thread's own
    std::thread m_thread; // last: it starts once the rest is made
};

CAuditStore::CAuditStore(const CString& path) : m_db(std::make_unique<NPlat::CSqliteDb>(path, true, true)) {
    m_db->Exec("PRAGMA journal_mode=WAL");
    // A commit writes the log without syncing it; the syncer's checkpoint does that.
    m_db->Exec("PRAGMA synchronous=NORMAL");
    m_db->Exec("CREATE TABLE IF NOT EXISTS audit("
               " id INTEGER PRIMARY KEY AUTOINCREMENT,"
               " written TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),"
               " type INTEGER NOT NULL,"
               " user TEXT NOT NULL,"
               " role TEXT NOT NULL,"
               " reason TEXT NOT NULL,"
               " study TEXT NOT NULL,"
               " patient TEXT NOT NULL)");
    m_syncer = std::make_unique<CSyncer>(path);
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
    m_syncer->Committed();
}

CString CAuditStore::DefaultPath() { return NPlat::DataRootDir() + L"/audit.db"; }
