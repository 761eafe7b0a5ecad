// The audit trail: every record reaches its store before the listener, also
// without a listener and while a slow listener holds the trail; a writer
// killed at any moment leaves every record whose Write returned, in a whole
// file that only its owner may read; the store brings its records from the
// write-ahead log into the database file itself while it stays open.
#include "authority/auditstore.h"
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "basecraft/tests/registry_fixture.h"
#include "platform/damagedfile.h"
#include "platform/sqlitedb.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class AuditTrail : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        CAuditTrail::Instance()->Terminate();
    }
    void TearDown() override {
        CAuditTrail::Instance()->Terminate();
        NTest::CRegistryTest::TearDown();
    }
    static std::string StorePath() { return CAuditStore::DefaultPath().ToUtf8(); }
    // The reasons of the stored records, in order.
    static std::vector<std::string> Stored() {
        std::vector<std::string> reasons;
        NPlat::CSqliteDb db(CAuditStore::DefaultPath(), false);
        auto statement = db.Prepare(L"SELECT reason FROM audit ORDER BY id");
        while (statement.Step()) reasons.push_back(statement.Text(0).ToUtf8());
        return reasons;
    }
};

struct CListener : IAuditTrailListener {
    CListener(std::vector<std::string>* seen, int* deleted) : seen(seen), deleted(deleted) {}
    ~CListener() override { ++*deleted; }
    void Write(const CAuditTrailMessage& m) override {
        entered = true;
        while (hold) std::this_thread::yield();
        seen->push_back(m.GetReason().ToUtf8());
    }
    std::vector<std::string>* seen;
    int* deleted;
    std::atomic<bool> hold{false}, entered{false};
};

TEST_F(AuditTrail, RecordsAreStoredWithOrWithoutAListener) {
    NTest::CLogCapture log(m_dir / "log.txt");
    EXPECT_TRUE(CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_LOADED, L"before", L"1.2.3")));
    EXPECT_EQ(log.Text(), "");
    std::vector<std::string> seen;
    int deleted = 0;
    auto* listener = new CListener(&seen, &deleted);
    CAuditTrail::Instance()->SetListener(listener);
    CAuditTrail::Instance()->SetListener(listener);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_EXPORTED, L"with", L"1.2.3")));
    int deleted2 = 0;
    CAuditTrail::Instance()->SetListener(new CListener(&seen, &deleted2));
    EXPECT_EQ(deleted, 1);
    CAuditTrail::Instance()->Terminate();
    EXPECT_EQ(deleted2, 1);
    EXPECT_TRUE(CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_LOADED, L"after", L"1.2.3")));
    EXPECT_EQ(seen, std::vector<std::string>{"with"});
    EXPECT_EQ(Stored(), (std::vector<std::string>{"before", "with", "after"}));

    struct stat st {};
    ASSERT_EQ(::stat(StorePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((StorePath() + "-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A store that cannot take records holds them back, in order, with one log
// line for the hold; they are stored with the next record it takes. A
// damaged store is put aside for a fresh one; what is still held at the end
// goes into the log whole.
TEST_F(AuditTrail, RecordsTheStoreCannotTakeAreHeldNotDropped) {
    NTest::CLogCapture log(m_dir / "log.txt");
    CAuditTrail* trail = CAuditTrail::Instance();
    const std::string path = StorePath();
    std::filesystem::remove(path);
    std::filesystem::create_directories(path); // no file can be opened there
    for (const wchar_t* reason : {L"held 1", L"held 2", L"held 3"})
        EXPECT_FALSE(trail->Write(CAuditTrailMessage(AUDIT_STUDY_LOADED, reason, L"1.2.3")));
    EXPECT_EQ(trail->GetHeldCount(), 3u);
    EXPECT_EQ(log.Count({"Unable to store audit log message"}), 1) << log.Text();
    std::filesystem::remove(path);
    EXPECT_TRUE(trail->Write(CAuditTrailMessage(AUDIT_STUDY_LOADED, L"taken", L"1.2.3")));
    EXPECT_EQ(trail->GetHeldCount(), 0u);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"held 1", "held 2", "held 3", "taken"}));
    EXPECT_EQ(log.Count({"3 held audit log messages stored"}), 1) << log.Text();

    // Text where the store should be: kept aside, a new store begins.
    trail->Terminate();
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    std::ofstream(path, std::ios::trunc) << "this is no database, and it is long enough to be read as a header\n";
    EXPECT_TRUE(trail->Write(CAuditTrailMessage(AUDIT_STUDY_LOADED, L"fresh", L"1.2.3")));
    EXPECT_EQ(Stored(), std::vector<std::string>{"fresh"});
    EXPECT_EQ(NPlat::SetAsideCopiesOf(path).size(), 1u);
    EXPECT_EQ(log.Count({"is damaged: it is kept as", "a new audit store begins"}), 1) << log.Text();

    // Held to the end: each record is logged with its fields.
    trail->Terminate();
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    EXPECT_FALSE(trail->Write(CAuditTrailMessage(AUDIT_STUDY_EXPORTED, L"never stored", L"1.2.9")));
    trail->Terminate();
    EXPECT_EQ(log.Count({"Audit log message not stored: type 8", "reason never stored", "study 1.2.9"}), 1)
        << log.Text();
    EXPECT_EQ(trail->GetHeldCount(), 0u);
    std::filesystem::remove(path);
}

// The writer's commit only writes the log; the store's own checkpoint puts
// the record in the database file (and syncs both) without being asked, so
// that a record is on disk soon after, not once the log has grown long or
// the store closes.
TEST_F(AuditTrail, ACommittedRecordReachesTheDatabaseFileWhileTheStoreStaysOpen) {
    const std::string reasons[] = {"first unique reason 5150", "second unique reason 5151"};
    const auto inFile = [&](const std::string& reason) {
        std::ifstream file(StorePath(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return bytes.find(reason) != std::string::npos;
    };
    for (const std::string& reason : reasons) {
        ASSERT_TRUE(
            CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_ACCESSED, CString::FromUtf8(reason), L"")));
        EXPECT_TRUE(NTest::WaitUntil([&] { return inFile(reason); })) << reason;
    }
    EXPECT_EQ(Stored(), (std::vector<std::string>(std::begin(reasons), std::end(reasons))));
}

// Someone reads the live trail with the sqlite3 tool between records, as an
// auditor may: the workstation goes on writing every record, none held back.
TEST_F(AuditTrail, AReaderOfTheLiveTrailLeavesTheWritesWhole) {
    NTest::CLogCapture log(m_dir / "log.txt");
    std::vector<std::string> written;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int n = 0; n < 3; ++n) {
            written.push_back(std::to_string(round) + "." + std::to_string(n));
            ASSERT_TRUE(CAuditTrail::Instance()->Write(
                CAuditTrailMessage(AUDIT_STUDY_ACCESSED, CString::FromUtf8(written.back()), L"1.2.3")));
        }
        std::string out;
        ASSERT_EQ(NTest::Run("sqlite3 '" + StorePath() + "' 'SELECT count(*) FROM audit'", &out), 0) << out;
        EXPECT_EQ(out, std::to_string(written.size()) + "\n");
    }
    EXPECT_EQ(CAuditTrail::Instance()->GetHeldCount(), 0u);
    EXPECT_EQ(Stored(), written);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AuditTrail, RecordFieldsAndUnknownUser) {
    CAuthority::Instance()->Terminate();
    const CAuditTrailMessage study(AUDIT_STUDY_MODIFIED, L"Study modified", L"1.2.3");
    EXPECT_EQ(study.GetUserNameW(), L"Unknown user");
    EXPECT_EQ(study.GetRoleName(), L"Unknown role");
    EXPECT_EQ(study.GetStudyGuid(), L"1.2.3");
    EXPECT_EQ(study.GetPatientId(), L"");
    const CAuditTrailMessage logOn(AUDIT_AUTHENTICATION, L"user", L"role", L"logged on");
    EXPECT_EQ(logOn.GetUserNameW(), L"user");
    EXPECT_EQ(logOn.GetRoleName(), L"role");
    EXPECT_EQ(logOn.GetReason(), L"logged on");
    EXPECT_EQ(logOn.GetStudyGuid(), L"");
    EXPECT_EQ(logOn.GetPatientId(), L"");
}

TEST_F(AuditTrail, ASlowListenerDelaysNoRecordOnItsWayToTheStore) {
    std::vector<std::string> seen;
    int deleted = 0;
    auto* listener = new CListener(&seen, &deleted);
    listener->hold = true;
    CAuditTrail::Instance()->SetListener(listener);
    std::thread first([] { CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_LOADED, L"first", L"")); });
    ASSERT_TRUE(NTest::WaitUntil([&] { return listener->entered.load(); }));
    std::thread second([] { CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_LOADED, L"second", L"")); });
    NTest::WaitUntil([] { return Stored().size() >= 2; });
    EXPECT_EQ(Stored(), (std::vector<std::string>{"first", "second"}));
    listener->hold = false;
    first.join();
    second.join();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    // The trail deletes its listener, which counts into this test's frame.
    CAuditTrail::Instance()->Terminate();
    EXPECT_EQ(deleted, 1);
}

// A second process writes records and is killed twenty times: every record
// whose Write returned is there afterwards, in a file SQLite finds whole.
TEST_F(AuditTrail, KilledWritersLoseNoReturnedRecord) {
    std::set<std::string> returned;
    for (int round = 0; round < 20; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            for (int n = 0;; ++n) {
                const std::string reason = std::to_string(round) + "." + std::to_string(n);
                if (!CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_LOADED, CString::FromUtf8(reason), L"")))
                    ::_exit(3);
                const std::string line = reason + "\n";
                if (::write(fds[1], line.data(), line.size()) < 0) ::_exit(4);
            }
        }
        ::close(fds[1]);
        // Kill it after a few records, at a moment of its own choosing.
        std::string text;
        char buffer[256];
        const int wanted = 2 + round % 7;
        while (std::count(text.begin(), text.end(), '\n') < wanted) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        ::kill(pid, SIGKILL);
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself: status " << status;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            returned.insert(text.substr(start, end - start));
    }
    ASSERT_GE(returned.size(), 40u);
    NPlat::CSqliteDb db(CAuditStore::DefaultPath(), false);
    auto check = db.Prepare(L"PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), L"ok");
    const auto stored = Stored();
    const std::set<std::string> present(stored.begin(), stored.end());
    for (const std::string& r : returned) EXPECT_TRUE(present.count(r)) << "lost record " << r;
}

} // namespace
