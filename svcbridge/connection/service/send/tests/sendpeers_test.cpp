// The send engine against DCMTK's storescp: what arrives, in which transfer
// syntax, what is refused and logged, a destination that comes up late, a
// stop between objects, and an auto-transmit rule that sends a study.
#include "basecraft/guidgen.h"
#include "registry_fixture.h"
#include "sendtesting.h"
#include "svcbridge/connection/service/send/autotransmit.h"
#include "svcbridge/connection/service/send/sendengine.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

namespace {

using namespace NCnSend;
using namespace NSendTest;

class SendPeers : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir((m_dir / "store").c_str(), 0755);
        ::mkdir((m_dir / "work").c_str(), 0755);
    }
    std::string Store() const { return m_dir / "store"; }
    // The engine over the queue, recording the events it reports.
    std::unique_ptr<CSendEngine> Engine() {
        auto engine = std::make_unique<CSendEngine>(&m_queue, CString::FromUtf8(m_dir / "work"),
                                                    [this](const CSCNTransmitEventInfo& info) {
                                                        std::lock_guard guard(m_eventLock);
                                                        m_events.push_back(info);
                                                    });
        engine->Start();
        return engine;
    }
    bool WaitCompleted(const CGUID& uid, SJob* job) {
        return WaitFor([&] { return m_queue.Get(uid, job) && job->m_state >= jobDone; });
    }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    CSendQueue m_queue{CString()};
    std::mutex m_eventLock;
    std::vector<CSCNTransmitEventInfo> m_events;
};

// Files storescp takes as they are arrive with the data set they had, in
// their own transfer syntax; the job's events start and end it.
TEST_F(SendPeers, AQueuedJobArrivesAtStorescpEqualToItsSources) {
    const unsigned port = NNetTest::FreePort();
    auto scp = StartStorescp(port, Store(), m_dir / "scp.log", {"+xa"});
    ASSERT_TRUE(scp);
    const std::vector<std::string> files = {kPydicom + "CT_small.dcm", kPydicom + "MR_small.dcm",
                                            kPydicom + "SC_rgb_jpeg_dcmtk.dcm", kPydicom + "JPEG-lossy.dcm",
                                            kPydicom + "rtplan.dcm"};
    const CGUID uid = m_queue.Submit(Job(port, files));
    auto engine = Engine();
    SJob job;
    ASSERT_TRUE(WaitCompleted(uid, &job));
    EXPECT_EQ(job.m_state, jobDone);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(job.m_objects[i].m_status, 0);
        const std::string received = Received(Store(), job.m_objects[i].m_sopInstance);
        ASSERT_FALSE(received.empty());
        EXPECT_FALSE(NTest::DataSetDump(files[i], NTest::EDumpOf::kWritten).empty());
        EXPECT_EQ(NTest::DataSetDump(received, NTest::EDumpOf::kWritten),
                  NTest::DataSetDump(files[i], NTest::EDumpOf::kWritten));
    }
    engine.reset();
    std::lock_guard guard(m_eventLock);
    ASSERT_GE(m_events.size(), 2u);
    EXPECT_EQ(m_events.front().GetMode(), CSCNTransmitEventInfo::Started);
    EXPECT_EQ(m_events.back().GetMode(), CSCNTransmitEventInfo::Ended);
    EXPECT_EQ(m_events.back().GetCompletion(), 100);
    EXPECT_TRUE(m_events.back().GetJobUID() == uid);
}

// An object goes in the first syntax the destination takes: the file's
// own, else its pixels decoded (equal to what dcmdjpeg decodes), or coded
// when the destination asks for a compressed syntax. One no codec can
// bring to a syntax the peer takes fails with a status and a log line,
// and the job with it; the others still go.
TEST_F(SendPeers, ObjectsThePeerDoesNotTakeAsTheyAreAreTranscoded) {
    const std::string lossless = m_dir / "lossless.dcm", native = m_dir / "native.dcm";
    ASSERT_EQ(NTest::Run("dcmcjpeg +e1 '" + kPydicom + "CT_small.dcm' '" + lossless + "'"), 0);
    ASSERT_EQ(NTest::Run("dcmdjpeg '" + kPydicom + "SC_rgb_jpeg_dcmtk.dcm' '" + native + "'"), 0);
    struct SCase {
        std::string file;
        std::vector<std::string> scpOptions; // storescp's own accepts only the uncompressed syntaxes
        std::vector<const wchar_t*> destinationSyntaxes;
        std::string arrivesIn; // empty: refused
    };
    const std::string kExplicit = "1.2.840.10008.1.2.1";
    const SCase cases[] = {
        {kPydicom + "SC_rgb_jpeg_dcmtk.dcm", {}, {}, kExplicit},
        {kPydicom + "JPEG-lossy.dcm", {}, {}, kExplicit},
        {kPydicom + "MR_small_bigendian.dcm", {"+xa"}, {}, "1.2.840.10008.1.2.2"},
        {kPydicom + "MR_small_bigendian.dcm", {"+xi"}, {}, "1.2.840.10008.1.2"},
        {native, {"+xa"}, {L"1.2.840.10008.1.2.4.50"}, "1.2.840.10008.1.2.4.50"},
        {lossless, {}, {}, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file + " " + c.arrivesIn);
        ASSERT_EQ(NTest::Run("rm -f '" + Store() + "'/*"), 0);
        const unsigned port = NNetTest::FreePort();
        auto scp = StartStorescp(port, Store(), m_dir / "scp.log", c.scpOptions);
        ASSERT_TRUE(scp);
        SJob submitted = Job(port, {c.file, kPydicom + "rtplan.dcm"});
        for (const wchar_t* ts : c.destinationSyntaxes) submitted.m_destination.m_transferSyntaxes.Add(CGUID(ts));
        const CGUID uid = m_queue.Submit(submitted);
        auto engine = Engine();
        SJob job;
        ASSERT_TRUE(WaitCompleted(uid, &job));
        EXPECT_FALSE(Received(Store(), job.m_objects[1].m_sopInstance).empty());
        const std::string received = Received(Store(), job.m_objects[0].m_sopInstance);
        if (c.arrivesIn.empty()) {
            EXPECT_EQ(job.m_state, jobFailed);
            EXPECT_EQ(job.m_objects[0].m_status, kStatusNotSendable);
            EXPECT_EQ(job.m_objects[0].m_failures, 1u);
            EXPECT_EQ(job.m_objects[1].m_state, objectDone);
            EXPECT_TRUE(received.empty());
            EXPECT_EQ(m_log.Count({":14603]", job.m_objects[0].m_sopInstance.ToString().ToUtf8()}), 1);
            continue;
        }
        EXPECT_EQ(job.m_state, jobDone);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(TransferSyntax(received), c.arrivesIn);
        if (c.file == native) {
            // Coded lossy: dcmdjpeg reads it back close to the source.
            const std::string decoded = m_dir / "decoded.dcm";
            ASSERT_EQ(NTest::Run("dcmdjpeg '" + received + "' '" + decoded + "'"), 0);
            const int difference = PixelDifference(decoded, native);
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, 64);
        } else {
            const std::string reference = m_dir / "reference.dcm";
            ASSERT_EQ(NTest::Run("dcmdjpeg '" + c.file + "' '" + reference + "' 2>/dev/null || cp '" + c.file + "' '" +
                                 reference + "'"),
                      0);
            EXPECT_EQ(PixelDifference(received, reference), 0);
        }
    }
}

// Nothing listens at first: the job waits for its next try and goes once
// storescp is there.
TEST_F(SendPeers, AJobToADestinationThatIsDownWaitsAndIsSentWhenItComesUp) {
    const unsigned port = NNetTest::FreePort();
    const CGUID uid = m_queue.Submit(Job(port, {kPydicom + "CT_small.dcm", kPydicom + "MR_small.dcm"}, 100, 1));
    auto engine = Engine();
    SJob job;
    ASSERT_TRUE(WaitFor([&] { return m_queue.Get(uid, &job) && job.m_state == jobWaiting && job.m_tries >= 2; }));
    EXPECT_EQ(job.CountObjects(objectPending), 2);
    EXPECT_NE(job.m_error.Find(L"cannot connect"), -1);
    auto scp = StartStorescp(port, Store(), m_dir / "scp.log");
    ASSERT_TRUE(scp);
    ASSERT_TRUE(WaitCompleted(uid, &job));
    EXPECT_EQ(job.m_state, jobDone);
    for (const SObject& object : job.m_objects) EXPECT_FALSE(Received(Store(), object.m_sopInstance).empty());
    EXPECT_GE(m_log.Count({":14606]", "waits for its next try"}), 2);
}

// A stop asked for while a job runs ends it after the object in flight:
// the association is released, the rest stays unsent and the job stopped.
TEST_F(SendPeers, AStopEndsARunningJobAfterTheObjectInFlight) {
    const unsigned port = NNetTest::FreePort();
    auto scp = StartStorescp(port, Store(), m_dir / "scp.log");
    ASSERT_TRUE(scp);
    const CGUID uid =
        m_queue.Submit(Job(port, {kPydicom + "CT_small.dcm", kPydicom + "MR_small.dcm", kPydicom + "rtplan.dcm"}));
    std::atomic<bool> asked{false};
    std::vector<CGUID> running;
    CSCNTransmitEventInfo progress;
    CSendEngine* engine = nullptr;
    CSendEngine sender(&m_queue, CString::FromUtf8(m_dir / "work"), [&](const CSCNTransmitEventInfo& info) {
        // The first object answered: stop from the worker's own thread, so
        // that the stop falls between the first and second object.
        if (info.GetCompletion() > 0 && !asked.exchange(true)) {
            EXPECT_TRUE(m_queue.Stop(uid));
            running = engine->GetRunning();
            engine->GetProgress(uid, &progress);
        }
    });
    engine = &sender;
    sender.Start();
    SJob job;
    ASSERT_TRUE(WaitCompleted(uid, &job));
    EXPECT_EQ(job.m_state, jobStopped);
    // While it ran, the engine listed it with its progress.
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(running[0] == uid);
    EXPECT_TRUE(progress.GetJobUID() == uid);
    EXPECT_EQ(progress.GetCompletion(), 33);
    EXPECT_TRUE(sender.GetRunning().empty());
    EXPECT_EQ(job.CountObjects(objectDone), 1);
    EXPECT_EQ(job.CountObjects(objectPending), 2);
    EXPECT_TRUE(
        WaitFor([&] { return NTest::ReadFile(m_dir / "scp.log").find("Association Release") != std::string::npos; }));
    EXPECT_EQ(NTest::ListDir(Store()).size(), 1u);
}

// A rule of the "Forwardia" key, stored as the configuration keeps it,
// sends the study of a trigger it asks for to its destination; a trigger
// it does not ask for sends nothing.
class AutoTransmitPeers : public NTest::CRegistryTest {};

TEST_F(AutoTransmitPeers, AnAutoTransmitRuleSendsAStudyToStorescp) {
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
    ::mkdir((m_dir / "store").c_str(), 0755);
    const CGUID destinationUid(L"1.2.3.4.100"), origin(L"1.2.3.4.200");
    {
        CAutoRouteMgr routes;
        ASSERT_TRUE(routes.Init());
        CForwardiaProtocol rule;
        rule.SetName(L"To storescp");
        rule.SetTrigger(eForwardiaStudyReceived);
        rule.m_triggerActive = CForwardiaProtocol::kActiveAlways;
        rule.m_destinationUids.Add(destinationUid);
        rule.m_schedule = 0;
        ASSERT_TRUE(routes.Add(rule).IsValid());
        // The same trigger, sent an hour after it.
        rule.SetUid(CGUID());
        rule.SetName(L"Later");
        rule.m_schedule = 1;
        rule.m_delayTime = 3600;
        ASSERT_TRUE(routes.Add(rule).IsValid());
    }
    const unsigned port = NNetTest::FreePort();
    auto scp = StartStorescp(port, m_dir / "store", m_dir / "scp.log");
    ASSERT_TRUE(scp);
    const std::vector<std::string> files = {kPydicom + "CT_small.dcm", kPydicom + "MR_small.dcm"};
    const CGUID study(L"1.2.3.4.300");
    CSendQueue queue{CString()};
    CAutoTransmit transmit(
        &queue,
        [&](const CGUID& uid, SDestination* out) {
            if (uid != destinationUid) return false;
            *out = Job(port, {}).m_destination;
            return true;
        },
        [&](const CGUID& uid, const RG<CGUID>&, SJob* out) {
            if (uid != study) return false;
            *out = Job(0, files);
            return true;
        });
    EXPECT_TRUE(transmit.OnTrigger(study, {}, eForwardiaStudyReceived, origin).empty()); // not loaded yet
    ASSERT_TRUE(transmit.Reload());
    EXPECT_TRUE(transmit.OnTrigger(study, {}, eForwardiaSaveAfterViewing, origin).empty());
    const std::vector<CGUID> jobs = transmit.OnTrigger(study, {}, eForwardiaStudyReceived, origin);
    ASSERT_EQ(jobs.size(), 2u);
    CSendEngine engine(&queue, CString::FromUtf8(m_dir.Path()));
    engine.Start();
    SJob job;
    ASSERT_TRUE(WaitFor([&] { return queue.Get(jobs[0], &job) && job.m_state >= jobDone; }));
    EXPECT_EQ(job.m_state, jobDone);
    EXPECT_TRUE(job.m_studyUid == study);
    EXPECT_EQ(job.m_name, CString(L"To storescp"));
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(
            NTest::DataSetDump(Received(m_dir / "store", job.m_objects[i].m_sopInstance), NTest::EDumpOf::kWritten),
            NTest::DataSetDump(files[i], NTest::EDumpOf::kWritten));
    ASSERT_TRUE(queue.Get(jobs[1], &job));
    EXPECT_EQ(job.m_name, CString(L"Later"));
    EXPECT_EQ(job.m_state, jobQueued);
    EXPECT_EQ(job.m_tries, 0u);
    EXPECT_EQ(job.m_nextTry - job.m_submitted, 3600);
}

} // namespace
