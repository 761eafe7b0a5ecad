// The send queue over a real SQLite file: how a try ends a job, what a
// reopen after a kill finds, the tables and counts the session answers.
#include "svcbridge/connection/service/send/sendqueue.h"
#include "svcbridge/connection/service/send/sendrecords.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace NCnSend;

SJob QueueJob(int objects, unsigned retries = 0, int priority = 0) {
    SJob job;
    job.m_name = L"job";
    job.m_destination.m_host = L"127.0.0.1";
    job.m_destination.m_port = 104;
    job.m_destination.m_calledAe = L"PACS";
    job.m_destination.m_callingAe = L"LV";
    job.m_destination.m_transferSyntaxes = RG<CGUID>{CGUID(L"1.2.840.10008.1.2.4.50"), CGUID(L"1.2.840.10008.1.2.1")};
    job.m_destination.m_retries = retries;
    job.m_destination.m_retryInterval = 30;
    job.m_priority = priority;
    job.m_patientName = L"Doe^Jane";
    for (int i = 0; i < objects; ++i) {
        SObject object;
        object.m_path = CString(L"/data/") + std::to_wstring(i).c_str() + L".dcm";
        object.m_sopClass = CGUID(L"1.2.840.10008.5.1.4.1.1.2");
        object.m_sopInstance = CGUID(CString(L"1.2.3.") + std::to_wstring(i).c_str());
        job.m_objects.push_back(object);
    }
    return job;
}

// How one try ends, by the statuses the peer gave (-1: no answer), the
// retries left and a stop asked for during the try.
TEST(SendQueue, ATryEndsTheJobAsItsObjectsAndSettingsSay) {
    struct SCase {
        const char* name;
        std::vector<int> statuses;
        unsigned retries;
        bool stop;
        EJobState state;
        int failed; // objects failed
        std::int64_t nextTry;
    };
    const SCase cases[] = {
        {"all successes", {0x0000, 0x0000, 0x0000}, 0, false, jobDone, 0, 0},
        {"warnings count as sent", {0x0000, 0xB000, 0x0107}, 0, false, jobDone, 0, 0},
        {"a failure without retries fails", {0x0000, 0xA700, 0x0000}, 0, false, jobFailed, 1, 0},
        {"a failure with retries waits", {0x0000, 0xC001, 0x0000}, 2, false, jobWaiting, 1, 1030},
        {"no association with retries waits", {-1, -1, -1}, 1, false, jobWaiting, 0, 1030},
        {"no association, no retries", {-1, -1, -1}, 0, false, jobFailed, 0, 0},
        {"stopped half-way", {0x0000, -1, -1}, 3, true, jobStopped, 0, 0},
        {"stop after the last object: done", {0x0000, 0x0000, 0x0000}, 0, true, jobDone, 0, 0},
    };
    NTest::CTempDir dir;
    CSendQueue queue(CString::FromUtf8(dir / "queue.db"));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CGUID uid = queue.Submit(QueueJob(3, c.retries));
        SJob job;
        ASSERT_TRUE(queue.TakeNext(1000, &job));
        ASSERT_TRUE(job.m_uid == uid);
        if (c.stop) {
            EXPECT_TRUE(queue.Stop(uid));
        }
        for (int i = 0; i < 3; ++i) {
            const int status = c.statuses[static_cast<std::size_t>(i)];
            if (status >= 0) queue.RecordObject(uid, i, status);
        }
        EXPECT_EQ(queue.EndTry(uid, 1000, L"why"), c.state);
        ASSERT_TRUE(queue.Get(uid, &job));
        EXPECT_EQ(job.m_state, c.state);
        EXPECT_EQ(job.CountObjects(objectFailed), c.failed);
        EXPECT_EQ(job.m_nextTry, c.nextTry);
        EXPECT_EQ(job.m_error, c.state == jobDone ? CString() : CString(L"why"));
        // A job that waits is not due before its time.
        if (c.state == jobWaiting) {
            EXPECT_FALSE(queue.TakeNext(1029, &job));
            EXPECT_TRUE(queue.TakeNext(1030, &job));
            EXPECT_EQ(job.m_tries, 2u);
            queue.Stop(uid);
            queue.EndTry(uid, 1030, CString());
        }
    }
}

// A kill while a job runs: the reopened queue has it queued again, the
// objects the peer acknowledged done, the one in flight pending, and a
// job whose stop was asked for stopped.
TEST(SendQueue, AReopenAfterAKillQueuesRunningJobsAgainKeepingWhatWasAcknowledged) {
    NTest::CTempDir dir;
    const CString path = CString::FromUtf8(dir / "queue.db");
    CGUID running, stopping, queued;
    {
        auto queue = std::make_unique<CSendQueue>(path);
        running = queue->Submit(QueueJob(4, 0, 5));
        stopping = queue->Submit(QueueJob(2, 0, 4));
        queued = queue->Submit(QueueJob(1));
        SJob job;
        ASSERT_TRUE(queue->TakeNext(10, &job));
        queue->RecordObject(running, 0, 0x0000);
        queue->RecordObject(running, 1, 0xA700);
        ASSERT_TRUE(queue->TakeNext(10, &job));
        ASSERT_TRUE(queue->Stop(stopping));
        // The process ends here without ending its tries: as a kill leaves it.
    }
    // The file is in WAL mode, as sqlite3 reads it.
    std::string mode;
    ASSERT_EQ(NTest::Run("sqlite3 '" + dir / "queue.db" + "' 'PRAGMA journal_mode'", &mode), 0);
    EXPECT_EQ(mode, "wal\n");
    SQueueStart start;
    CSendQueue queue(path, &start);
    EXPECT_EQ(start.m_requeued, 2);
    EXPECT_EQ(start.m_stopped, 1);
    SJob job;
    ASSERT_TRUE(queue.Get(running, &job));
    EXPECT_EQ(job.m_state, jobQueued);
    ASSERT_EQ(job.m_objects.size(), 4u);
    EXPECT_EQ(job.m_objects[0].m_state, objectDone);
    EXPECT_EQ(job.m_objects[1].m_state, objectFailed);
    EXPECT_EQ(job.m_objects[1].m_status, 0xA700);
    EXPECT_EQ(job.m_objects[1].m_failures, 1u);
    EXPECT_EQ(job.m_objects[2].m_state, objectPending);
    EXPECT_EQ(job.m_destination.m_transferSyntaxes.GetSize(), 2);
    EXPECT_EQ(job.m_destination.m_calledAe, CString(L"PACS"));
    ASSERT_TRUE(queue.Get(stopping, &job));
    EXPECT_EQ(job.m_state, jobStopped);
    EXPECT_TRUE(queue.Running().empty());
    // The requeued job goes first again (its priority), then the queued one.
    ASSERT_TRUE(queue.TakeNext(20, &job));
    EXPECT_TRUE(job.m_uid == running);
    EXPECT_EQ(job.m_tries, 2u);
    ASSERT_TRUE(queue.TakeNext(20, &job));
    EXPECT_TRUE(job.m_uid == queued);
    EXPECT_FALSE(queue.TakeNext(20, &job));
}

// The tables, their counts and the short rows the session lists; stop and
// removal by table.
TEST(SendQueue, TablesCountsAndRowsFollowTheJobs) {
    CSendQueue queue(CString{});
    const CGUID low = queue.Submit(QueueJob(2, 0, 1));
    const CGUID high = queue.Submit(QueueJob(2, 0, 3));
    const CGUID failing = queue.Submit(QueueJob(2, 4, 2));
    const CGUID pending = queue.Submit(QueueJob(1, 0, 0));
    EXPECT_FALSE(queue
                     .Submit([&] {
                         SJob again = QueueJob(1);
                         again.m_uid = low;
                         return again;
                     }())
                     .IsValid());
    SJob job;
    ASSERT_TRUE(queue.TakeNext(5, &job));
    ASSERT_TRUE(job.m_uid == high);
    queue.RecordObject(high, 0, 0x0000);
    queue.RecordObject(high, 1, 0x0001);
    EXPECT_EQ(queue.EndTry(high, 6, CString()), jobDone);
    ASSERT_TRUE(queue.TakeNext(6, &job));
    ASSERT_TRUE(job.m_uid == failing);
    queue.RecordObject(failing, 0, 0x0000);
    queue.RecordObject(failing, 1, 0xA900);
    EXPECT_EQ(queue.EndTry(failing, 7, L"refused"), jobWaiting);
    ASSERT_TRUE(queue.TakeNext(7, &job));
    ASSERT_TRUE(job.m_uid == low);
    queue.RecordObject(low, 0, 0xA700);
    EXPECT_EQ(queue.EndTry(low, 8, L"refused"), jobFailed);

    int jobs = 0, troubled = 0;
    queue.Count(CNSvc_TT_Pending, &jobs, &troubled);
    EXPECT_EQ(jobs, 2);
    EXPECT_EQ(troubled, 1);
    queue.Count(CNSvc_TT_Completed, &jobs, &troubled);
    EXPECT_EQ(jobs, 2);
    EXPECT_EQ(troubled, 1);
    const std::vector<SJob> completed = queue.Jobs(CNSvc_TT_Completed, true);
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_TRUE(completed[0].m_uid == high);
    const CSCNTransmissionShort row = ToShortRow(completed[0]);
    EXPECT_EQ(row.m_uid, high.ToString());
    EXPECT_EQ(row.m_completion, 100);
    EXPECT_EQ(row.m_status, std::uint32_t(CNSvc_JobSent));
    EXPECT_EQ(row.m_patientName, CString(L"Doe^Jane"));
    const CSCNTransmissionShort failedRow = ToShortRow(completed[1]);
    EXPECT_EQ(failedRow.m_status, std::uint32_t(CNSvc_JobError));
    EXPECT_EQ(failedRow.m_value2, 1);
    const std::vector<SJob> waiting = queue.Jobs(CNSvc_TT_Pending, true);
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_TRUE(waiting[0].m_uid == failing);
    EXPECT_EQ(ToShortRow(waiting[0]).m_completion, 50);
    const CSCNTransmission record = ToTransmission(waiting[0]);
    EXPECT_EQ(record.m_text3, CString(L"PACS"));
    // Host and syntaxes where a destination record keeps them.
    EXPECT_EQ(record.m_text4, CString(L"127.0.0.1"));
    EXPECT_EQ(record.m_text7, CString(L"1.2.840.10008.1.2.4.50\\1.2.840.10008.1.2.1"));
    EXPECT_EQ(record.m_imageUids.GetSize(), 2);
    EXPECT_EQ(record.m_jobStatus, std::uint32_t(CNSvc_JobSubmitted));
    std::int64_t due = 0;
    ASSERT_TRUE(queue.NextDue(&due));
    EXPECT_EQ(due, 0); // the queued one is due now

    EXPECT_TRUE(queue.Stop(pending));
    ASSERT_TRUE(queue.Get(pending, &job));
    EXPECT_EQ(job.m_state, jobStopped);
    EXPECT_FALSE(queue.Stop(high)); // done already
    EXPECT_FALSE(queue.Remove(failing)); // still pending
    EXPECT_TRUE(queue.Remove(high));
    EXPECT_FALSE(queue.Get(high, &job));
}

} // namespace
