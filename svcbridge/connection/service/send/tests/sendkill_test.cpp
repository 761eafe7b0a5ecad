// The send queue in a process of its own (cnsend_driver) killed with
// SIGKILL twenty times while its jobs are queued and running, then run to
// the end, against what storescp received: no job is lost, no object is
// reported sent that storescp does not hold, and the only objects that
// arrive twice are those that were in flight at a kill (at most one per
// kill: the driver sends one job at a time).
#include "sendtesting.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace NSendTest;

constexpr int kRounds = 20;
constexpr int kObjectsPerJob = 10;

struct SDumpObject {
    int m_state = 0;
    std::string m_instance;
};
struct SDumpJob {
    int m_state = 0;
    std::vector<SDumpObject> m_objects;
};

// The driver's dump of the queue, by job UID.
std::map<std::string, SDumpJob> Dump(const std::string& queue) {
    std::string out;
    EXPECT_EQ(NTest::Run(std::string(CNSEND_DRIVER) + " '" + queue + "' dump 2>/dev/null", &out), 0);
    std::map<std::string, SDumpJob> jobs;
    std::istringstream lines(out);
    std::string kind;
    SDumpJob* current = nullptr;
    while (lines >> kind) {
        if (kind == "job") {
            std::string uid;
            unsigned tries = 0;
            int state = 0;
            lines >> uid >> state >> tries;
            current = &jobs[uid];
            current->m_state = state;
        } else if (kind == "object" && current) {
            SDumpObject object;
            int index = 0, status = 0;
            unsigned failures = 0;
            lines >> index >> object.m_state >> status >> failures >> object.m_instance;
            current->m_objects.push_back(object);
        }
    }
    return jobs;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A count that sqlite3 reads from the queue file as the driver left it (a
// dump opens the queue, and so queues running jobs again).
int Query(const std::string& queue, const std::string& sql) {
    std::string out;
    NTest::Run("sqlite3 -readonly '" + queue + "' '" + sql + "' 2>/dev/null", &out);
    return std::atoi(out.c_str());
}
int AcknowledgedObjects(const std::string& queue) {
    return Query(queue, "SELECT COUNT(*) FROM SendObject WHERE State = 1");
}

// Distinct objects in the folder, 0.dcm and on: CT_small under new instance UIDs.
bool MakeSources(const std::string& folder, int count) {
    const std::string script = "import pydicom, sys\n"
                               "ds = pydicom.dcmread(sys.argv[1])\n"
                               "for i in range(int(sys.argv[3])):\n"
                               "    uid = '1.2.826.0.1.3680043.9.7744.' + str(i + 1)\n"
                               "    ds.SOPInstanceUID = uid\n"
                               "    ds.file_meta.MediaStorageSOPInstanceUID = uid\n"
                               "    ds.save_as(sys.argv[2] + '/' + str(i) + '.dcm', write_like_original=False)\n";
    return NTest::Run("/usr/bin/python3 -c \"" + script + "\" '" + kPydicom + "CT_small.dcm' '" + folder + "' " +
                      std::to_string(count)) == 0;
}

TEST(SendKill, TwentyKillsLoseNoJobAndReportNoObjectSentThatWasNot) {
    NTest::CTempDir dir;
    const std::string store = dir / "store", sources = dir / "sources", queue = dir / "queue.db";
    for (const std::string& folder : {store, sources, dir / "work"}) ::mkdir(folder.c_str(), 0755);
    ASSERT_TRUE(MakeSources(sources, kRounds * kObjectsPerJob));
    const unsigned port = NNetTest::FreePort();
    auto scp = StartStorescp(port, store, dir / "scp.log");
    ASSERT_TRUE(scp);

    std::mt19937 random(20403);
    int killedRunning = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string files;
        for (int i = 0; i < kObjectsPerJob; ++i)
            files += " '" + sources + "/" + std::to_string(round * kObjectsPerJob + i) + ".dcm'";
        ASSERT_EQ(NTest::Run(std::string(CNSEND_DRIVER) + " '" + queue + "' submit 127.0.0.1 " + std::to_string(port) +
                             " STORESCP 5 1" + files + " >/dev/null 2>&1"),
                  0);
        const int before = AcknowledgedObjects(queue);
        NNetTest::CProcess driver({CNSEND_DRIVER, queue, "run", dir / "work"}, dir / "driver.log");
        if (round % 2 == 0) {
            // While a job runs: once the first object of this round is acknowledged.
            EXPECT_TRUE(WaitFor([&] { return AcknowledgedObjects(queue) > before; }));
        } else {
            // At any moment of the start or of a send.
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        }
        driver.Kill(SIGKILL);
        ASSERT_EQ(driver.Wait(NTest::kDeadlineMs), 128 + SIGKILL);
        killedRunning += Query(queue, "SELECT COUNT(*) FROM SendJob WHERE State = 1");
        const std::map<std::string, SDumpJob> jobs = Dump(queue);
        EXPECT_EQ(jobs.size(), static_cast<std::size_t>(round + 1));
        for (const auto& [uid, job] : jobs) {
            for (const SDumpObject& object : job.m_objects) {
                if (object.m_state != 1) continue;
                EXPECT_FALSE(Received(store, CGUID(CString::FromUtf8(object.m_instance))).empty())
                    << object.m_instance << " reported sent";
            }
        }
    }
    EXPECT_GT(killedRunning, 0) << "no kill hit a running job";

    NNetTest::CProcess last({CNSEND_DRIVER, queue, "run", dir / "work", "--until-idle"}, dir / "driver.log");
    ASSERT_EQ(last.Wait(NTest::kDeadlineMs * 2), 0);
    const std::map<std::string, SDumpJob> jobs = Dump(queue);
    ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kRounds));
    std::set<std::string> instances;
    for (const auto& [uid, job] : jobs) {
        EXPECT_EQ(job.m_state, 3) << uid;
        for (const SDumpObject& object : job.m_objects) {
            EXPECT_EQ(object.m_state, 1) << object.m_instance;
            EXPECT_FALSE(Received(store, CGUID(CString::FromUtf8(object.m_instance))).empty()) << object.m_instance;
            instances.insert(object.m_instance);
        }
    }
    EXPECT_EQ(instances.size(), static_cast<std::size_t>(kRounds * kObjectsPerJob));
    EXPECT_TRUE(WaitFor([&] { return Count(NTest::ReadFile(dir / "scp.log"), "Association Release") > 0; }));
    const int arrivals = Count(NTest::ReadFile(dir / "scp.log"), "Received Store Request");
    EXPECT_GE(arrivals, kRounds * kObjectsPerJob);
    EXPECT_LE(arrivals, kRounds * kObjectsPerJob + kRounds);
}

// A job of more objects than the driver may hold files open is sent whole:
// the sender opens one object's file at a time.
TEST(SendDriver, AJobOfMoreObjectsThanTheProcessMayOpenFilesIsSent) {
    NTest::CTempDir dir;
    const std::string store = dir / "store", sources = dir / "sources", queue = dir / "queue.db";
    for (const std::string& folder : {store, sources, dir / "work"}) ::mkdir(folder.c_str(), 0755);
    constexpr int kObjects = 150;
    ASSERT_TRUE(MakeSources(sources, kObjects));
    const unsigned port = NNetTest::FreePort();
    auto scp = StartStorescp(port, store, dir / "scp.log");
    ASSERT_TRUE(scp);
    std::string files;
    for (int i = 0; i < kObjects; ++i) files += " '" + sources + "/" + std::to_string(i) + ".dcm'";
    ASSERT_EQ(NTest::Run(std::string(CNSEND_DRIVER) + " '" + queue + "' submit 127.0.0.1 " + std::to_string(port) +
                         " STORESCP 0 1" + files + " >/dev/null 2>&1"),
              0);
    EXPECT_EQ(NTest::Run("ulimit -n 100 && " + std::string(CNSEND_DRIVER) + " '" + queue + "' run '" + (dir / "work") +
                         "' --until-idle > '" + (dir / "driver.log") + "' 2>&1"),
              0)
        << NTest::ReadFile(dir / "driver.log");
    const std::map<std::string, SDumpJob> jobs = Dump(queue);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.begin()->second.m_state, 3);
    EXPECT_EQ(NTest::ListDir(store).size(), static_cast<std::size_t>(kObjects));
}

} // namespace
