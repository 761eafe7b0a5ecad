/*
 * Keeps send jobs and their objects in two SQLite tables, so that they outlast the process. A job
 * enters through Submit, is marked running by TakeNext, collects a result per object through
 * RecordObject, and is given its next state by EndTry: done, waiting, failed or stopped. Opening
 * the queue puts jobs that a former process left running back in line. One mutex guards the single
 * database connection, and steps that belong together share a transaction. States are stored as
 * the numbers of EJobState and EObjectState, which the SQL texts also spell out, so those numbers
 * must not change.
 */
#include "svcbridge/connection/service/send/sendqueue.h"

#include "platform/sqlitedb.h"
#include "svcbridge/connection/randomuid.h"

namespace NCnSend {

namespace {

// Tables that already exist are left as they are, so a column added here does not reach an
// existing file. Submit fills SendObject by position and therefore depends on its column order. No
// foreign key ties the tables together; Remove deletes from both.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS SendJob (Uid TEXT PRIMARY KEY, Name TEXT NOT NULL, DestUid TEXT NOT NULL,"
    " DestName TEXT NOT NULL, Host TEXT NOT NULL, Port INTEGER NOT NULL, CalledAe TEXT NOT NULL,"
    " CallingAe TEXT NOT NULL, Syntaxes TEXT NOT NULL, Compression TEXT NOT NULL, Retries INTEGER NOT NULL, "
    "RetryInterval INTEGER NOT NULL,"
    " StudyUid TEXT NOT NULL, PatientName TEXT NOT NULL, PatientId TEXT NOT NULL, StudyId TEXT NOT NULL,"
    " StudyDescription TEXT NOT NULL, Submitted INTEGER NOT NULL, Priority INTEGER NOT NULL, State INTEGER NOT NULL,"
    " NextTry INTEGER NOT NULL, Tries INTEGER NOT NULL, Started INTEGER NOT NULL, Ended INTEGER NOT NULL,"
    " Error TEXT NOT NULL, StopAsked INTEGER NOT NULL, Seq INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS SendObject (JobUid TEXT NOT NULL, Ord INTEGER NOT NULL, Path TEXT NOT NULL,"
    " SopClass TEXT NOT NULL, SopInstance TEXT NOT NULL, Status INTEGER NOT NULL, State INTEGER NOT NULL,"
    " Failures INTEGER NOT NULL, PRIMARY KEY (JobUid, Ord))",
};

// The order is shared: ReadJob reads these columns by index from 0, and Submit binds them from 1
// and then adds StopAsked and Seq. A new column has to be placed in all of them alike.
const wchar_t kJobColumns[] =
    L"Uid, Name, DestUid, DestName, Host, Port, CalledAe, CallingAe, Syntaxes, Compression, Retries,"
    L" RetryInterval, StudyUid, PatientName, PatientId, StudyId, StudyDescription,"
    L" Submitted, Priority, State, NextTry, Tries, Started, Ended, Error";

// Keeps the order, which is the destination's order of preference. A UID holds only digits and
// dots, so the backslash cannot occur inside one.
CString JoinUids(const RG<CGUID>& uids) {
    CString text;
    for (int i = 0; i < uids.GetSize(); ++i) text += (i ? L"\\" : L"") + uids[i].ToString();
    return text;
}

// Reverses JoinUids. For "1.2\1.3" the first pass cuts at 3 and goes on at 4; the second finds no
// separator and takes the rest. Empty parts are skipped, so an empty text gives an empty list.
RG<CGUID> SplitUids(const CString& text) {
    RG<CGUID> uids;
    int start = 0;
    while (start < text.GetLength()) {
        int end = text.Find(L'\\', start);
        if (end < 0) end = text.GetLength();
        if (end > start) uids.Add(CGUID(text.Mid(start, end - start)));
        start = end + 1;
    }
    return uids;
}

// Leaves m_objects empty; callers that need them call ReadObjects afterwards.
SJob ReadJob(const NPlat::CSqliteStmt& s) {
    SJob job;
    job.m_uid = CGUID(s.Text(0));
    job.m_name = s.Text(1);
    job.m_destination.m_uid = CGUID(s.Text(2));
    job.m_destination.m_name = s.Text(3);
    job.m_destination.m_host = s.Text(4);
    job.m_destination.m_port = static_cast<unsigned>(s.Int(5));
    job.m_destination.m_calledAe = s.Text(6);
    job.m_destination.m_callingAe = s.Text(7);
    job.m_destination.m_transferSyntaxes = SplitUids(s.Text(8));
    job.m_destination.m_compressionParameters = s.Text(9);
    job.m_destination.m_retries = static_cast<unsigned>(s.Int(10));
    job.m_destination.m_retryInterval = static_cast<unsigned>(s.Int(11));
    job.m_studyUid = CGUID(s.Text(12));
    job.m_patientName = s.Text(13);
    job.m_patientId = s.Text(14);
    job.m_studyId = s.Text(15);
    job.m_studyDescription = s.Text(16);
    job.m_submitted = s.Int(17);
    job.m_priority = static_cast<int>(s.Int(18));
    job.m_state = static_cast<EJobState>(s.Int(19));
    job.m_nextTry = s.Int(20);
    job.m_tries = static_cast<unsigned>(s.Int(21));
    job.m_started = s.Int(22);
    job.m_ended = s.Int(23);
    job.m_error = s.Text(24);
    return job;
}

// One transaction; rolled back when an exception leaves it.
class CTransaction {
public:
    // IMMEDIATE takes the write lock at once, so what the transaction reads cannot be changed by
    // another connection before it writes. SQLite does not nest BEGIN, so one transaction must end
    // before the next starts.
    explicit CTransaction(NPlat::CSqliteDb* db) : m_db(db) { m_db->Exec("BEGIN IMMEDIATE"); }
    // Also the normal way out for methods that return early without Commit. Errors are swallowed
    // because an exception leaving a destructor would end the process.
    ~CTransaction() {
        if (!m_done) {
            try {
                m_db->Exec("ROLLBACK");
            } catch (...) {}
        }
    }
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    void Commit() {
        m_db->Exec("COMMIT");
        // Set only after COMMIT succeeded; if that throws, the destructor still rolls back.
        m_done = true;
    }

private:
    NPlat::CSqliteDb* m_db;
    bool m_done = false;
};

// Any value other than CNSvc_TT_Completed selects the pending jobs.
const wchar_t* TableCondition(CNSvc_TransmTblType table) {
    return table == CNSvc_TT_Completed ? L"State IN (3, 4, 5)" : L"State IN (0, 1, 2)";
}

} // namespace

// The mask accepts the whole Bxxx range: 0xB007 gives 0xB000 and counts as sent, 0xA700 gives
// 0xA000 and does not. kNoStatus (-1) gives 0xF000, so an object without an answer is not sent.
bool IsSentStatus(int status) {
    return status == 0x0000 || status == 0x0001 || (status & 0xF000) == 0xB000 || status == 0x0107 || status == 0x0116;
}

int SJob::CountObjects(EObjectState state) const {
    int count = 0;
    for (const SObject& object : m_objects) count += object.m_state == state ? 1 : 0;
    return count;
}

CSendQueue::CSendQueue(const CString& path, SQueueStart* start)
    : m_db(std::make_unique<NPlat::CSqliteDb>(path, true, true)) {
    Open(start);
}

CSendQueue::~CSendQueue() = default;

// Takes each job in the running state as left over from a process that ended, so it must not run
// while another queue object is sending from the same file.
void CSendQueue::Open(SQueueStart* start) {
    std::lock_guard guard(m_lock);
    m_db->Exec("PRAGMA journal_mode=WAL");
    // Each commit reaches the disk before it returns: an acknowledged
    // object stays acknowledged after a crash of the machine too.
    m_db->Exec("PRAGMA synchronous=FULL");
    for (const char* sql : kSchema) m_db->Exec(sql);
    CTransaction transaction(m_db.get());
    SQueueStart found;
    {
        // Counted before the updates below, which leave no row in state 1. COALESCE is needed
        // because SUM over no rows is NULL.
        auto s = m_db->Prepare(L"SELECT COUNT(*), COALESCE(SUM(StopAsked), 0) FROM SendJob WHERE State = 1");
        if (s.Step()) {
            found.m_requeued = static_cast<int>(s.Int(0));
            found.m_stopped = static_cast<int>(s.Int(1));
        }
    }
    // A try that a kill cut short: its acknowledged objects stay done, the
    // object in flight is sent again.
    auto stopped = m_db->Prepare(L"UPDATE SendJob SET State = ?, Ended = Started WHERE State = ? AND StopAsked = 1");
    // Has to run before the requeue, which takes all rows still running and would send a stopped
    // job again.
    stopped.Bind(1, static_cast<long long>(jobStopped)).Bind(2, static_cast<long long>(jobRunning));
    stopped.Step();
    // A NextTry of 0 makes the job due at once. Tries is kept, so the try that was cut short still
    // counts against the retries.
    auto requeue = m_db->Prepare(L"UPDATE SendJob SET State = ?, NextTry = 0 WHERE State = ?");
    requeue.Bind(1, static_cast<long long>(jobQueued)).Bind(2, static_cast<long long>(jobRunning));
    requeue.Step();
    transaction.Commit();
    if (start) *start = found;
}

// Stores the job with its objects in full or not at all. A UID already in the queue gives an empty
// UID back and changes nothing.
CGUID CSendQueue::Submit(SJob job) {
    if (!job.m_uid.IsValid()) job.m_uid = RandomUid();
    std::lock_guard guard(m_lock);
    CTransaction transaction(m_db.get());
    {
        auto exists = m_db->Prepare(L"SELECT 1 FROM SendJob WHERE Uid = ?");
        exists.Bind(1, job.m_uid.ToString());
        if (exists.Step()) return CGUID();
    }
    long long seq = 0;
    {
        // Seq puts jobs of equal priority in order of submission; the first job in an empty table
        // gets 1. The write lock keeps two submissions from getting the same number.
        auto s = m_db->Prepare(L"SELECT COALESCE(MAX(Seq), 0) + 1 FROM SendJob");
        if (s.Step()) seq = s.Int(0);
    }
    // Only waiting is taken over from the caller; any other state starts as queued. m_nextTry is
    // stored in both cases, and TakeNext heeds it in both.
    const EJobState state = job.m_state == jobWaiting ? jobWaiting : jobQueued;
    auto insert =
        m_db->Prepare(CString(L"INSERT INTO SendJob (") + kJobColumns +
                      L", StopAsked, Seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                      L" 0, 0, 0, '', 0, ?)");
    const SDestination& d = job.m_destination;
    insert.Bind(1, job.m_uid.ToString())
        .Bind(2, job.m_name)
        .Bind(3, d.m_uid.ToString())
        .Bind(4, d.m_name)
        .Bind(5, d.m_host)
        .Bind(6, static_cast<long long>(d.m_port))
        .Bind(7, d.m_calledAe)
        .Bind(8, d.m_callingAe)
        .Bind(9, JoinUids(d.m_transferSyntaxes))
        .Bind(10, d.m_compressionParameters)
        .Bind(11, static_cast<long long>(d.m_retries))
        .Bind(12, static_cast<long long>(d.m_retryInterval))
        .Bind(13, job.m_studyUid.ToString())
        .Bind(14, job.m_patientName)
        .Bind(15, job.m_patientId)
        .Bind(16, job.m_studyId)
        .Bind(17, job.m_studyDescription)
        .Bind(18, static_cast<long long>(job.m_submitted))
        .Bind(19, static_cast<long long>(job.m_priority))
        .Bind(20, static_cast<long long>(state))
        .Bind(21, static_cast<long long>(job.m_nextTry))
        .Bind(22, seq);
    insert.Step();
    // Each object starts pending with no status and no failures, whatever the caller's values say.
    // Ord is the index in m_objects, the same index RecordObject is given later.
    auto object = m_db->Prepare(L"INSERT INTO SendObject VALUES (?, ?, ?, ?, ?, ?, 0, 0)");
    for (std::size_t i = 0; i < job.m_objects.size(); ++i) {
        const SObject& o = job.m_objects[i];
        object.Reset();
        object.Bind(1, job.m_uid.ToString())
            .Bind(2, static_cast<long long>(i))
            .Bind(3, o.m_path)
            .Bind(4, o.m_sopClass.ToString())
            .Bind(5, o.m_sopInstance.ToString())
            .Bind(6, static_cast<long long>(kNoStatus));
        object.Step();
    }
    transaction.Commit();
    return job.m_uid;
}

// Takes no lock itself, so callers must hold m_lock. ORDER BY Ord brings each object back to the
// index it was submitted with, which RecordObject relies on.
void CSendQueue::ReadObjects(SJob* job) const {
    auto s = m_db->Prepare(
        L"SELECT Path, SopClass, SopInstance, Status, State, Failures FROM SendObject WHERE JobUid = ? ORDER BY Ord");
    s.Bind(1, job->m_uid.ToString());
    job->m_objects.clear();
    while (s.Step()) {
        SObject o;
        o.m_path = s.Text(0);
        o.m_sopClass = CGUID(s.Text(1));
        o.m_sopInstance = CGUID(s.Text(2));
        o.m_status = static_cast<int>(s.Int(3));
        o.m_state = static_cast<EObjectState>(s.Int(4));
        o.m_failures = static_cast<unsigned>(s.Int(5));
        job->m_objects.push_back(std::move(o));
    }
}

bool CSendQueue::Get(const CGUID& uid, SJob* job) const {
    std::lock_guard guard(m_lock);
    auto s = m_db->Prepare(CString(L"SELECT ") + kJobColumns + L" FROM SendJob WHERE Uid = ?");
    s.Bind(1, uid.ToString());
    if (!s.Step()) return false;
    *job = ReadJob(s);
    ReadObjects(job);
    return true;
}

std::vector<SJob> CSendQueue::Jobs(CNSvc_TransmTblType table, bool withObjects) const {
    std::lock_guard guard(m_lock);
    // Pending jobs are listed in the order TakeNext prefers them, without regard to when they are
    // due; completed ones by when they ended.
    const CString order = table == CNSvc_TT_Completed ? L" ORDER BY Ended, Seq" : L" ORDER BY Priority DESC, Seq";
    auto s = m_db->Prepare(CString(L"SELECT ") + kJobColumns + L" FROM SendJob WHERE " + TableCondition(table) + order);
    std::vector<SJob> jobs;
    while (s.Step()) jobs.push_back(ReadJob(s));
    if (withObjects)
        for (SJob& job : jobs) ReadObjects(&job);
    return jobs;
}

// Troubled means waiting among the pending jobs and failed among the completed ones. Pending jobs
// in states 0, 2 and 2 give 3 and 2. A delayed job that has not been tried yet is waiting too and
// is counted. Either pointer may be null.
void CSendQueue::Count(CNSvc_TransmTblType table, int* jobs, int* troubled) const {
    std::lock_guard guard(m_lock);
    auto s = m_db->Prepare(CString(L"SELECT COUNT(*), COALESCE(SUM(State IN (2, 4)), 0) FROM SendJob WHERE ") +
                           TableCondition(table));
    s.Step();
    if (jobs) *jobs = static_cast<int>(s.Int(0));
    if (troubled) *troubled = static_cast<int>(s.Int(1));
}

std::vector<CGUID> CSendQueue::Running() const {
    std::lock_guard guard(m_lock);
    auto s = m_db->Prepare(L"SELECT Uid FROM SendJob WHERE State = 1 ORDER BY Started, Seq");
    std::vector<CGUID> uids;
    while (s.Step()) uids.emplace_back(s.Text(0));
    return uids;
}

// Choosing the job and marking it running happen in one transaction, so two workers cannot get the
// same one. A due job of priority 5 goes before one of priority 0 submitted earlier, but a job not
// yet due is passed over whatever its priority. Returns false with job untouched when nothing is
// due.
bool CSendQueue::TakeNext(std::int64_t now, SJob* job) {
    std::lock_guard guard(m_lock);
    CTransaction transaction(m_db.get());
    auto s = m_db->Prepare(CString(L"SELECT ") + kJobColumns +
                           L" FROM SendJob WHERE State IN (0, 2) AND NextTry <= ? ORDER BY Priority DESC, Seq LIMIT 1");
    s.Bind(1, static_cast<long long>(now));
    if (!s.Step()) return false;
    *job = ReadJob(s);
    auto run = m_db->Prepare(L"UPDATE SendJob SET State = 1, Tries = Tries + 1, Started = ? WHERE Uid = ?");
    run.Bind(1, static_cast<long long>(now)).Bind(2, job->m_uid.ToString());
    run.Step();
    transaction.Commit();
    // The row was read before the update, so the copy is brought up to what the table now holds.
    job->m_state = jobRunning;
    job->m_started = now;
    ++job->m_tries;
    ReadObjects(job);
    return true;
}

// A single statement that commits by itself, so the result is on disk before the sender goes on. A
// later success replaces the status and state of an earlier failure, but the failure count stays.
void CSendQueue::RecordObject(const CGUID& job, int index, int status) {
    std::lock_guard guard(m_lock);
    const bool sent = IsSentStatus(status);
    auto s = m_db->Prepare(L"UPDATE SendObject SET Status = ?, State = ?, Failures = Failures + ?"
                           L" WHERE JobUid = ? AND Ord = ?");
    s.Bind(1, static_cast<long long>(status))
        .Bind(2, static_cast<long long>(sent ? objectDone : objectFailed))
        .Bind(3, sent ? 0LL : 1LL)
        .Bind(4, job.ToString())
        .Bind(5, static_cast<long long>(index));
    s.Step();
}

EJobState CSendQueue::EndTry(const CGUID& job, std::int64_t now, const CString& error) {
    std::lock_guard guard(m_lock);
    CTransaction transaction(m_db.get());
    // The inner query counts objects not done, both failed ones and those never reached.
    auto s = m_db->Prepare(L"SELECT Tries, Retries, RetryInterval, StopAsked,"
                           L" (SELECT COUNT(*) FROM SendObject WHERE JobUid = Uid AND State != 1)"
                           L" FROM SendJob WHERE Uid = ? AND State = 1");
    s.Bind(1, job.ToString());
    // The job is no longer running, so nothing is changed; RunJob logs nothing for this value.
    if (!s.Step()) return jobQueued;
    const long long tries = s.Int(0), retries = s.Int(1), interval = s.Int(2);
    const bool stopAsked = s.Int(3) != 0;
    const long long unsent = s.Int(4);
    EJobState state = jobDone;
    // With everything sent the job is done even if a stop was asked. TakeNext has already counted
    // the current try: with 2 retries, tries 1 and 2 lead to waiting and try 3 to failed, three
    // tries in all.
    if (unsent > 0) state = stopAsked ? jobStopped : tries <= retries ? jobWaiting : jobFailed;
    auto end = m_db->Prepare(L"UPDATE SendJob SET State = ?, NextTry = ?, Ended = ?, Error = ? WHERE Uid = ?");
    // Only a waiting job gets a next time: ending at 1000 with an interval of 60 makes it due at
    // 1060. Its Ended stays 0 until it is completed.
    end.Bind(1, static_cast<long long>(state))
        .Bind(2, state == jobWaiting ? static_cast<long long>(now + interval) : 0LL)
        .Bind(3, state == jobWaiting ? 0LL : static_cast<long long>(now))
        .Bind(4, state == jobDone ? CString() : error)
        .Bind(5, job.ToString());
    end.Step();
    transaction.Commit();
    return state;
}

// A queued or waiting job becomes stopped at once; a running one only gets the flag, and EndTry
// settles its state when the sender returns. SQLite works out both CASE terms from the row's old
// values, so setting State does not affect Ended. Completed or unknown jobs match no row and give
// false.
bool CSendQueue::Stop(const CGUID& job) {
    std::lock_guard guard(m_lock);
    auto s = m_db->Prepare(L"UPDATE SendJob SET StopAsked = 1,"
                           L" State = CASE State WHEN 1 THEN 1 ELSE 5 END,"
                           L" Ended = CASE State WHEN 1 THEN Ended ELSE strftime('%s', 'now') END"
                           L" WHERE Uid = ? AND State IN (0, 1, 2)");
    s.Bind(1, job.ToString());
    s.Step();
    // Tells how many rows the last change on this connection touched, so it must directly follow
    // the update, under the same lock.
    auto changed = m_db->Prepare(L"SELECT changes()");
    changed.Step();
    return changed.Int(0) > 0;
}

bool CSendQueue::IsStopAsked(const CGUID& job) const {
    std::lock_guard guard(m_lock);
    auto s = m_db->Prepare(L"SELECT StopAsked FROM SendJob WHERE Uid = ?");
    s.Bind(1, job.ToString());
    // A job that is not in the table counts as not stopped.
    return s.Step() && s.Int(0) != 0;
}

// Deletes completed jobs only; for a pending or unknown one it returns false and the transaction
// rolls back.
bool CSendQueue::Remove(const CGUID& job) {
    std::lock_guard guard(m_lock);
    CTransaction transaction(m_db.get());
    auto s = m_db->Prepare(L"DELETE FROM SendJob WHERE Uid = ? AND State IN (3, 4, 5)");
    s.Bind(1, job.ToString());
    s.Step();
    auto changed = m_db->Prepare(L"SELECT changes()");
    changed.Step();
    if (changed.Int(0) == 0) return false;
    // Runs only once the job row is gone, and in the same transaction, so no objects stay behind
    // without their job. The count above had to be read first, as this delete replaces it.
    auto objects = m_db->Prepare(L"DELETE FROM SendObject WHERE JobUid = ?");
    objects.Bind(1, job.ToString());
    objects.Step();
    transaction.Commit();
    return true;
}

bool CSendQueue::NextDue(std::int64_t* when) const {
    std::lock_guard guard(m_lock);
    auto s = m_db->Prepare(L"SELECT MIN(NextTry) FROM SendJob WHERE State IN (0, 2)");
    // MIN over no rows still gives one row, holding NULL, so the null test is what detects that no
    // job is pending a start. A requeued job reports 0, a time long past, which the engine's Work
    // turns into a wait of 0.
    if (!s.Step() || s.IsNull(0)) return false;
    *when = s.Int(0);
    return true;
}

} // namespace NCnSend
