// The Direct View import of a study that is viewed before the workstation
// holds it, against real peers: DCMTK's dcmqrscp, filled by storescu, is the
// study's origin; the test double of the connection service imports with
// movescu into a storescp that stands for the workstation's store. What
// arrives there is what the import asked for. A node that never answers
// keeps an import running while the viewer is left.
#include "boxreader.h"
#include "hostdouble.h"
#include "offscreendesk.h"
#include "viewarea_fixture.h"
#include "deskclose.h"

#include "authority/audittrail.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/terminatemgr.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "orderlink/rconnection.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "platform/ui/resources.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/dcmdumppeer.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewleave.h"
#include "viewing/core/viewmoduleinfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using NSessionTest::Spawn;
using NSessionTest::Stop;
using NTest::WaitUntil;

// The single source image. The files of both studies are copies of it that differ in their UIDs,
// so a test can tell instances apart only by UID.
const std::string kCt = NTest::kPydicomData + "test_files/CT_small.dcm";
const std::string kUidRoot = "1.2.826.0.1.3680043.2.1125.159.";
const std::string kStudyA = kUidRoot + "1";
const std::string kStudyB = kUidRoot + "2";
// The images of study A: two in series 1, one in series 2.
const std::map<std::string, std::pair<std::string, std::string>> kImagesA = {
    {"a1", {kStudyA + ".1", kStudyA + ".1.1"}},
    {"a2", {kStudyA + ".1", kStudyA + ".1.2"}},
    {"b1", {kStudyA + ".2", kStudyA + ".2.1"}}};
// Study B has one image in each of its 1001 series.
constexpr int kSeriesB = 1001;
// Series of study B count from 1, and the UIDs have to match those the script in StartOrigin
// writes: SeriesB(7) is kStudyB + ".7" and ImageB(7) is kStudyB + ".7.1".
std::string SeriesB(int n) { return kStudyB + "." + std::to_string(n); }
std::string ImageB(int n) { return SeriesB(n) + ".1"; }

// As the application does before it exits: the shared database client that
// registering imports opened closes while the process's threads still live.
class CDirectViewTerminateAtExit : public ::testing::Environment {
public:
    // Googletest calls this after the last test and before main returns, and it owns and deletes
    // the environment object registered below.
    void TearDown() override { CGTerminateMgr::Terminate(); }
};
::testing::Environment* const g_terminateAtExit = ::testing::AddGlobalTestEnvironment(new CDirectViewTerminateAtExit);

// A worklist study that says which client serves it.
class CServedStudy : public CRRisStudy, public IRConnection {
public:
    // The import under test reaches the study's origin through this client, so a test chooses the
    // origin by what it puts into qr: a working node, an absent one or a silent one.
    ref_ptr<CSDB_QR_Client> GetQRClient() override { return qr; }
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override { return {}; }
    ref_ptr<CSDB_QR_Client> qr;
};

// Studies loaded for viewing, as the audit trail hands them on.
class CLoadedAudits : public IAuditTrailListener {
public:
    // The vector is borrowed, not copied. It belongs to the fixture, whose TearDown detaches the
    // listener before the vector is destroyed.
    explicit CLoadedAudits(std::vector<std::string>* seen) : m_seen(seen) {}
    void Write(const CAuditTrailMessage& message) override {
        // Other audit messages are dropped, which lets a test compare the whole list with exactly
        // the study UIDs it expects.
        if (message.GetAuditTrailMessageType() == AUDIT_STUDY_LOADED) m_seen->push_back(message.GetStudyGuid().ToUtf8());
    }

private:
    std::vector<std::string>* m_seen;
};

// Answers every message box that shows with the button given, keeping its text.
class CBoxAnswerer {
public:
    // A message box blocks the code that opened it, so the answer has to come from a timer. The 10
    // ms poll fires on this thread while the box runs its event loop.
    explicit CBoxAnswerer(int answer) : m_answer(answer) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    std::vector<std::string> texts;

private:
    void Poll() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            // A visible top-level window that has this control is taken for a message box, and the
            // control's text for its message. Other windows are left alone.
            CWnd* text = w->GetDlgItem(1001);
            if (!w->IsWindowVisible() || !text || m_done.count(w->GetSafeHwnd())) continue;
            CString message;
            text->GetWindowText(message);
            texts.push_back(message.ToUtf8());
            // Remembered by handle because the posted answer is handled later: the box may still
            // be visible at the next tick, and its text would then be recorded twice.
            m_done.insert(w->GetSafeHwnd());
            // Posted rather than sent, so Poll returns first and the box closes from its own
            // message loop.
            w->PostMessage(WM_COMMAND, static_cast<WPARAM>(m_answer));
        }
    }
    int m_answer;
    QTimer m_timer;
    std::set<HWND> m_done;
};

// SetUp starts the connection service's test double and a client to it, which the tests here share
// with the code under test through one pipe name. The origin and the storescp are started by
// StartOrigin only in the tests that need them.
class DirectViewImport : public NViewTest::COffscreenViewerTest {
protected:
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the failure
        // has to be asked for here before building on it.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"159"));
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        CGKey services;
        ASSERT_TRUE(services.OpenVestral(L"Services", true));
        // The process id keeps test processes that run side by side on separate pipes; process
        // 4711 uses LvDirectView4711. The same name goes into the setting the code under test
        // reads, to the peer and to m_service, and all three must agree.
        const std::string pipe = "\\\\.\\pipe\\LvDirectView" + std::to_string(::getpid()) + "\\ClientInterface";
        ASSERT_TRUE(services.SetString(CSCN_CIClient::kPipeSetting, CString::FromUtf8(pipe)));
        CGKey dicom;
        ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
        // The application's own AE title. It has to equal the storescp's title and the host entry
        // in the dcmqrscp configuration, because a C-MOVE names its destination by AE title.
        ASSERT_TRUE(dicom.SetString(L"AETitle", L"LUMIVUE"));
        m_peer = Spawn({LV_CN_PEER, pipe, m_dir / "peer.log"});
        ASSERT_GT(m_peer, 0);
        m_service = new CSCN_CIClient();
        ASSERT_EQ(m_service->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(pipe).GetString(), NTest::kDeadlineMs), 1);
        // Needed before storescp starts, since that writes into an existing folder, and before
        // Arrived, whose directory iterator throws when the folder is missing.
        std::filesystem::create_directories(m_received);
        CAuditTrail::Instance()->SetListener(new CLoadedAudits(&m_audits));
    }
    void TearDown() override {
        // Detached first, so that nothing audited during the shutdown below is written through the
        // listener into m_audits.
        CAuditTrail::Instance()->SetListener(nullptr);
        // Googletest runs TearDown even when SetUp failed half way, so the client may not exist
        // yet. It is closed while its peer still runs.
        if (m_service) m_service->Close();
        m_service = nullptr;
        Stop(m_peer);
        Stop(m_qr);
        Stop(m_storescp);
        Stop(m_silent);
        COffscreenViewerTest::TearDown();
    }

    // dcmqrscp as QRSCP, filled by storescu with study A and, when asked,
    // study B (indexed); it moves to LUMIVUE, the storescp of the test.
    void StartOrigin(bool withStudyB) {
        // The order matters: files first, then the index of study B, then the servers, then the
        // transfer of study A. A failed ASSERT only leaves this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        const std::string archive = m_dir / "archive", outgoing = m_dir / "outgoing";
        std::filesystem::create_directories(archive);
        std::filesystem::create_directories(outgoing);
        for (const auto& [name, uids] : kImagesA) {
            const std::string file = outgoing + "/" + name + ".dcm";
            // The option -nb stops dcmodify from leaving a .bak copy in the folder, which storescu
            // would otherwise find when it scans it below. For a1 the result is study kStudyA,
            // series kStudyA.1 and instance kStudyA.1.1.
            ASSERT_EQ(NTest::Run("cp " + kCt + " " + file + " && dcmodify -nb -m '(0020,000d)=" + kStudyA +
                                 "' -m '(0020,000e)=" + uids.first + "' -m '(0008,0018)=" + uids.second + "' " + file),
                      0);
            // Kept so that Loaded can later build a patient tree from the very files the origin
            // holds.
            m_sourceFiles[name] = file;
        }
        if (withStudyB) {
            // Indexed in place: storing a thousand files one by one takes
            // dcmqrscp minutes.
            const std::string big = archive + "/b";
            std::filesystem::create_directories(big);
            // Python's range excludes its end, so the loop runs to kSeriesB + 1 and writes n = 1
            // to 1001. The file meta UID is changed along with the dataset, as the two must agree.
            // The temporary stream closes at the end of the statement, so the script is complete
            // before it runs.
            std::ofstream(m_dir / "study_b.py")
                << "import sys, pydicom\nds = pydicom.dcmread(sys.argv[1])\nds.StudyInstanceUID = '" << kStudyB
                << "'\nfor n in range(1, " << kSeriesB + 1 << "):\n"
                << "    ds.SeriesInstanceUID = '" << kStudyB << ".%d' % n\n"
                << "    ds.SOPInstanceUID = '" << kStudyB << ".%d.1' % n\n"
                << "    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
                << "    ds.save_as(sys.argv[2] + '/s%d.dcm' % n)\n";
            // dcmqridx enters the files into the archive's index, which is what dcmqrscp answers
            // queries from. It runs before the server starts.
            ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + (m_dir / "study_b.py") + " " + kCt + " " +
                                 big + " && dcmqridx " + archive + " " + big + "/*.dcm"),
                      0);
        }
        m_qrPort = NNetTest::FreePort();
        const unsigned storePort = NNetTest::FreePort();
        // The unnamed stream is destroyed, and so flushed, at the end of this statement; dcmqrscp
        // started on the next line reads a complete file.
        std::ofstream(m_dir / "dcmqrscp.cfg") << NTest::DcmqrscpConfig(
            m_qrPort, archive, "lumivue = (LUMIVUE, 127.0.0.1, " + std::to_string(storePort) + ")\n");
        m_qr = Spawn({"dcmqrscp", "-c", m_dir / "dcmqrscp.cfg"});
        m_storescp = Spawn({"storescp", "-aet", "LUMIVUE", "-od", m_received, std::to_string(storePort)});
        ASSERT_GT(m_qr, 0);
        ASSERT_GT(m_storescp, 0);
        // A spawned process is not yet listening. Both ports are probed until they accept, or the
        // storescu below could run into a refused connection.
        ASSERT_TRUE(WaitUntil([&] { return NNetTest::CRawPeer::Connect(storePort).IsOpen(); }));
        ASSERT_TRUE(WaitUntil([&] { return NNetTest::CRawPeer::Connect(m_qrPort).IsOpen(); }));
        ASSERT_EQ(NTest::Run("storescu -aet FILLER -aec QRSCP +sd 127.0.0.1 " + std::to_string(m_qrPort) + " " +
                             outgoing + " >/dev/null 2>&1"),
                  0);
        m_origin = new CSDB_QR_Client();
        // Repeated until the origin accepts the connection as LUMIVUE. The client then serves as
        // the study's own source.
        ASSERT_TRUE(
            WaitUntil([&] { return m_origin->OpenDICOMConnection(L"QRSCP", L"127.0.0.1", m_qrPort, L"LUMIVUE"); }));
    }
    // The SOP Instance UIDs that arrived; the folder is emptied.
    std::set<std::string> Arrived() {
        std::set<std::string> uids;
        for (const auto& entry : std::filesystem::directory_iterator(m_received)) {
            const std::string name = entry.path().filename().string();
            // storescp names a file by a modality prefix, a dot and the SOP Instance UID. Cutting
            // after the first dot turns "CT.1.2.826" into "1.2.826"; the later dots belong to the
            // UID.
            uids.insert(name.substr(name.find('.') + 1));
            std::filesystem::remove(entry.path());
        }
        return uids;
    }
    ref_ptr<CServedStudy> Study(const std::string& uid, ref_ptr<CSDB_QR_Client> client, int instances = 0) {
        ref_ptr<CServedStudy> study(new CServedStudy);
        study->GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(uid));
        study->GetDcmSet().InsertValue(NDcm::tagPatientName, L"Doe^Jane");
        // With 0 the attribute is left out altogether, so the study looks like one for which the
        // worklist gave no instance count.
        if (instances) study->GetDcmSet().InsertValue(NDcm::tagNumberOfStudyRelatedInstances, instances);
        study->qr = client;
        return study;
    }
    static ref_ptr<IRisSeries> SeriesOf(IRisStudy* study, const std::string& uid, int instances) {
        ref_ptr<IRisSeries> series(new CRRisSeries);
        series->GetDcmSet().InsertValue(NDcm::tagSeriesInstanceUID, CString::FromUtf8(uid));
        series->GetDcmSet().InsertValue(NDcm::tagNumberOfSeriesRelatedInstances, instances);
        // Linked in both directions: the study lists the series and the series knows its study.
        study->SeriesAdd(series);
        series->SetStudy(ref_ptr<IRisStudy>(study));
        return series;
    }
    // A patient tree of the images the load brought already.
    std::unique_ptr<CDPatient> Loaded(const std::vector<std::string>& names) {
        // The names are the keys of kImagesA. StartOrigin must have run, as at() throws for a file
        // it has not made. No names give a patient with one study that holds no image.
        auto patient = std::make_unique<CDPatient>();
        auto study = std::make_unique<CDStudy>();
        for (const std::string& name : names)
            EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(m_sourceFiles.at(name)))));
        patient->AddStudy(std::move(study));
        return patient;
    }
    static bool Ended(const ref_ptr<CViewCommandImport>& command) {
        const std::unique_ptr<CGCmdState> state = command->CloneState();
        // A command that fails also ends in one of these two states, so callers check IsFinished
        // or Error afterwards. A missing state counts as still running.
        return state && (state->GetState() == CMD_FINISHED || state->GetState() == CMD_CANCELED);
    }
    static std::string Error(const ref_ptr<CViewCommandImport>& command) {
        return command->CloneState()->GetError().ToUtf8();
    }
    static std::string Text(unsigned id) {
        // Expected messages are loaded from the same resources by id, so a reworded text does not
        // break the tests.
        CString text;
        NUi::LoadStringW(id, &text);
        return text.ToUtf8();
    }
    void AddOrigin(const wchar_t* aeTitle, unsigned port) {
        CSCNOrigin origin;
        origin.m_name = aeTitle;
        origin.m_aeTitle = aeTitle;
        origin.m_hostName = L"127.0.0.1";
        origin.m_port = port;
        ASSERT_TRUE(m_service->ModifyOrigin(origin));
    }
    void SetFallback(const wchar_t* aeTitle) {
        CGKey key;
        ASSERT_TRUE(key.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"DirectView", true));
        ASSERT_TRUE(key.SetString(L"RetrieveAETitle", aeTitle));
        // Initialised again so that the module info takes up the setting just written; the next
        // line checks that it did.
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        ASSERT_EQ(CViewModuleInfo::Instance()->GetRetrieveAETitle(), CString(aeTitle));
    }

    // Members are built in this order. m_received is derived from m_dir, so m_dir has to stay
    // declared before it.
    NTest::CHostDouble m_host{{L"Viewing"}};
    NTest::CTempDir m_dir;
    // The value -1 marks a process that the test has not started.
    pid_t m_peer = -1, m_qr = -1, m_storescp = -1, m_silent = -1;
    unsigned m_qrPort = 0;
    std::string m_received = m_dir / "received";
    std::map<std::string, std::string> m_sourceFiles;
    ref_ptr<CSCN_CIClient> m_service;
    ref_ptr<CSDB_QR_Client> m_origin;
    std::vector<std::string> m_audits;
};

// Each case queues a real import and compares what reached the storescp, the queries logged and
// the audit entry. The origin is started once for the whole table, so each round has to reset the
// settings and results it shares with the one before.
TEST_F(DirectViewImport, OnlyWhatIsMissingIsImported) {
    ASSERT_NO_FATAL_FAILURE(StartOrigin(true));
    const std::string a1 = kImagesA.at("a1").second, a2 = kImagesA.at("a2").second, b1 = kImagesA.at("b1").second;
    struct SCase {
        const char* name;
        std::string study;
        // Names from kImagesA that count as already loaded. For study B, "a1" is an image of
        // another study: it makes the load non-empty without holding anything of study B.
        std::vector<std::string> known;
        // The selected series of the study (its index in study B, 0: study A's
        // first), -1 for the study itself; the worklist's instance count.
        int series;
        // Given to the study and also to the selected series, so a row with a series states the
        // count for both.
        int listed;
        int multipleSeries; // -1: not set
        const wchar_t* fallback;
        std::set<std::string> arrived;
        int expected;
        // C-FIND queries answered: the series query and the image queries; -1 not counted.
        int finds;
        bool unknownFallback;
    } cases[] = {
        {"one image known: one image query for both series", kStudyA, {"a1"}, -1, 3, -1, L"", {a2, b1}, 3, 2, false},
        {"QueryMultipleSeries 0: an image query per series", kStudyA, {"a1"}, -1, 3, 0, L"", {a2, b1}, 3, 3, false},
        {"every instance known: nothing is imported", kStudyA, {"a1", "a2", "b1"}, -1, 3, -1, L"", {}, 3, 2, false},
        {"nothing known, a count from the worklist: the selection without a query",
         kStudyA, {}, 0, 2, -1, L"", {a1, a2}, 2, 0, false},
        {"an unknown fallback AE title: the study's own origin", kStudyA, {"b1"}, -1, 3, -1, L"NOSUCH", {a1, a2}, 3,
         2, true},
        {"1001 series answers: the selected series as selected", kStudyB, {"a1"}, 7, 1, -1, L"", {ImageB(7)}, 1, -1,
         false},
    };
    int index = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A log file per case, import1.log and so on, because the lines are counted over the whole
        // file further down.
        const std::string logFile = m_dir / ("import" + std::to_string(++index) + ".log");
        NTest::CLogCapture log(logFile);
        {
            CGKey dicom;
            ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
            // Deleted rather than left alone, otherwise the 0 that the second case sets would
            // still be in force for the cases after it.
            if (c.multipleSeries < 0)
                dicom.DeleteTag(L"QueryMultipleSeries");
            else
                ASSERT_TRUE(dicom.SetTagInt(L"QueryMultipleSeries", c.multipleSeries));
        }
        // Written in each round too, so that NOSUCH from one case does not carry over to the next.
        ASSERT_NO_FATAL_FAILURE(SetFallback(c.fallback));
        ref_ptr<CServedStudy> study = Study(c.study, m_origin, c.listed);
        RGR<IRisBase> items;
        if (c.series >= 0) {
            const std::string uid = c.study == kStudyA ? kImagesA.at("a1").first : SeriesB(c.series);
            items.Add(SeriesOf(study.get(), uid, c.listed).get());
        } else {
            items.Add(study.get());
        }
        // Held in the loop's scope, so the tree outlives the command's run, which gets only a raw
        // pointer to it.
        const std::unique_ptr<CDPatient> loaded = Loaded(c.known);
        ref_ptr<CViewCommandImport> command(new CViewCommandImport(nullptr, study.get(), items, loaded.get()));
        m_audits.clear();
        ASSERT_TRUE(command->Queue());
        // A second call reports success but must not import again; a repeat would show in the
        // audit list, which has to hold the study once.
        EXPECT_TRUE(command->Queue()) << "queued once";
        ASSERT_TRUE(WaitUntil([&] { return Ended(command); }));
        EXPECT_TRUE(command->IsFinished()) << Error(command);
        // Reading the folder also empties it, so the next case starts from nothing.
        EXPECT_EQ(Arrived(), c.arrived);
        // The count covers the loaded images as well as the missing ones: with a1, a2 and b1 all
        // known nothing arrives, and 3 are still expected.
        EXPECT_EQ(command->GetExpectedCount(), c.expected);
        // The study is audited once as loaded, even in the case where nothing had to be fetched.
        EXPECT_EQ(m_audits, std::vector<std::string>{c.study});
        if (c.finds >= 0) {
            // With a1 known, one series query and one image query for both series make 2. With
            // QueryMultipleSeries 0, series 1 and series 2 are asked separately, which makes 1 + 2
            // = 3. With nothing known and a listed count there is no query, so 0.
            EXPECT_EQ(log.Logged(11160).size(), static_cast<std::size_t>(c.finds));
        }
        int skipped = 0;
        for (const std::string& line : NTest::ReadLines(logFile))
            skipped += line.find("Importing data skipped, study already local") != std::string::npos;
        EXPECT_EQ(skipped, c.arrived.empty() ? 1 : 0) << "skipped only when nothing was missing";
        if (c.unknownFallback) {
            EXPECT_EQ(log.Logged(32259),
                      std::vector<std::string>{"No origin with AE Title 'NOSUCH' found in origin table"});
            EXPECT_EQ(log.Logged(32260), std::vector<std::string>{"Import failed: origin for fallback retrieve AE "
                                                                  "title does not exist: NOSUCH. Using remote origin "
                                                                  "instead"});
        } else {
            EXPECT_TRUE(log.Logged(32260).empty());
        }
    }
}

TEST_F(DirectViewImport, TheFallbackRetrieveAETitleIsPreferredInAnyCase) {
    ASSERT_NO_FATAL_FAILURE(StartOrigin(false));
    // The port is known only after StartOrigin has chosen it, so this call has to follow it. The
    // origin is registered in capitals and the fallback below in lower case.
    ASSERT_NO_FATAL_FAILURE(AddOrigin(L"QRSCP", m_qrPort));
    ASSERT_NO_FATAL_FAILURE(SetFallback(L"qrscp"));
    // The study's own source is a node that is not there.
    ref_ptr<CSDB_QR_Client> gone(new CSDB_QR_Client());
    // The result is not checked because nobody listens on that port; the client just carries the
    // unreachable node. Images can therefore arrive only if the import took the fallback origin.
    gone->OpenDICOMConnection(L"GONE", L"127.0.0.1", NNetTest::FreePort(), L"LUMIVUE");
    ref_ptr<CServedStudy> study = Study(kStudyA, gone);
    RGR<IRisBase> items;
    items.Add(study.get());
    const std::unique_ptr<CDPatient> loaded = Loaded({"a2"});
    ref_ptr<CViewCommandImport> command(new CViewCommandImport(nullptr, study.get(), items, loaded.get()));
    ASSERT_TRUE(command->Queue());
    ASSERT_TRUE(WaitUntil([&] { return Ended(command); }));
    EXPECT_TRUE(command->IsFinished()) << Error(command);
    // a2 is loaded already, so a1 and b1 are the two that have to come.
    EXPECT_EQ(Arrived(), (std::set<std::string>{kImagesA.at("a1").second, kImagesA.at("b1").second}));
}

TEST_F(DirectViewImport, WithoutTheConnectionServiceNothingStarts) {
    m_service->Close();
    // Both members are reset, so TearDown neither closes the client a second time nor stops a
    // process id that is already gone.
    m_service = nullptr;
    Stop(m_peer);
    m_peer = -1;
    NTest::CLogCapture log(m_dir / "import.log");
    // StartOrigin has not run, so m_origin is empty here. The command is expected to end at the
    // service connection.
    ref_ptr<CServedStudy> study = Study(kStudyA, m_origin);
    RGR<IRisBase> items;
    items.Add(study.get());
    ref_ptr<CViewCommandImport> command(new CViewCommandImport(nullptr, study.get(), items, nullptr));
    ASSERT_TRUE(command->Queue());
    ASSERT_TRUE(WaitUntil([&] { return Ended(command); }));
    EXPECT_FALSE(command->IsFinished());
    EXPECT_EQ(Error(command), Text(15144));
    EXPECT_EQ(log.Logged(32262), std::vector<std::string>{"Could not connect to Connection Service"});

    // Without a study UID the command ends before it asks anyone.
    ref_ptr<CServedStudy> empty(new CServedStudy);
    ref_ptr<CViewCommandImport> nothing(new CViewCommandImport(nullptr, empty.get(), items, nullptr));
    ASSERT_TRUE(nothing->Queue());
    ASSERT_TRUE(WaitUntil([&] { return Ended(nothing); }));
    EXPECT_EQ(Error(nothing), Text(15086));
    // Still the one line from the first command in the same log, which shows that the second ended
    // before it tried to connect.
    EXPECT_EQ(log.Logged(32262).size(), 1u);
}

TEST_F(DirectViewImport, LeavingDuringTheImportAsksNoKeepsTheStudiesAndACancelledWaitingImportAsksNothing) {
    // An origin that takes the association and never answers: movescu waits
    // on it until the import is cancelled. The client keeps the node that
    // its connection test could not reach before the node listens.
    const unsigned port = NNetTest::FreePort();
    ref_ptr<CSDB_QR_Client> silent(new CSDB_QR_Client());
    // The node must not listen yet: a connection test against the silent peer would wait for an
    // answer that never comes. The refusal is expected, and the client is used afterwards all the
    // same.
    EXPECT_FALSE(silent->OpenDICOMConnection(L"SILENT", L"127.0.0.1", port, L"LUMIVUE"));
    // The script listens but never calls accept. The system still completes TCP connections into
    // the backlog, so a caller gets connected and then hears nothing. The 600 seconds only have to
    // outlast the test; TearDown stops the process.
    m_silent = Spawn({"/usr/bin/python3", "-c",
                      "import socket,time\ns=socket.socket()\ns.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                      "s.bind(('127.0.0.1'," +
                          std::to_string(port) + "))\ns.listen(16)\ntime.sleep(600)"});
    ASSERT_GT(m_silent, 0);
    ASSERT_TRUE(WaitUntil([&] { return NNetTest::CRawPeer::Connect(port).IsOpen(); }));
    // Nothing loaded yet and three instances listed: imported without a query.
    ref_ptr<CServedStudy> item = Study(kStudyA, silent, 3);
    RGR<IRisBase> items;
    items.Add(item.get());
    ref_ptr<CViewCommandImport> command(new CViewCommandImport(nullptr, item.get(), items, nullptr));

    // A viewer desktop that shows the study while its import runs.
    auto record = std::make_unique<CViewedPatients>();
    auto patient = std::make_unique<CDPatient>();
    auto study = std::make_unique<CDStudy>();
    study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(CString::FromUtf8(kStudyA)));
    patient->AddStudy(std::move(study));
    ASSERT_TRUE(record->AddPatient(std::move(patient)));
    // Only recorded here and not yet queued; StartImports below sets it going.
    record->AddImport(command);
    CGKey deskKey;
    ASSERT_TRUE(deskKey.OpenApp(L"Desk", true));
    NTest::CTestDeskTop* desk = NewRoot(deskKey);
    auto* area = new NTest::CTestViewingArea;
    ASSERT_TRUE(area->Create(desk, NTest::ParentsOf(desk)));
    // The record moves to the module info with the desktop, so from here on it is reached through
    // the pointer fetched on the next line.
    CViewModuleInfo::Instance()->AddDeskTop(desk, std::move(record));
    CViewedPatients* shown = CViewModuleInfo::Instance()->GetViewedPatients(nullptr);
    ASSERT_TRUE(shown);

    shown->StartImports();
    RG<CGUID> uids;
    RG<CString> names;
    // Waits until the service lists the import as a receive. Leaving any earlier could meet an
    // import that has not yet reached the service.
    ASSERT_TRUE(WaitUntil([&] { return m_service->GetReceiveList(&uids, &names) && uids.GetSize() == 1; }));
    {
        // Limited to this block, so the timer answers the leave question and nothing that may open
        // later.
        CBoxAnswerer answerer(IDNO);
        // A false result means that the viewer is not left. Exactly one box with the expected text
        // must have been shown.
        EXPECT_FALSE(NViewLeave::LeaveViewedStudies(nullptr, false));
        EXPECT_EQ(answerer.texts, std::vector<std::string>{Text(15094)});
    }
    RG<CDStudy*> studies;
    shown->GetStudies(&studies);
    EXPECT_EQ(studies.GetSize(), 1) << "No keeps the studies";
    EXPECT_EQ(shown->GetImportCount(), 1);

    // One import at a time: a second one waits behind the running one, and
    // cancelled there it never asks the service.
    ref_ptr<CServedStudy> otherItem = Study(kStudyB, silent, 1);
    RGR<IRisBase> otherItems;
    otherItems.Add(otherItem.get());
    ref_ptr<CViewCommandImport> waiting(new CViewCommandImport(nullptr, otherItem.get(), otherItems, nullptr));
    ASSERT_TRUE(waiting->Queue());
    EXPECT_EQ(waiting->CloneState()->GetState(), CMD_QUEUED);
    // Cancelled before the running import is. The other way round, the end of the first would let
    // this one start and ask the service.
    waiting->CancelImport();

    // Cancelled at the service: the command ends cancelled, and the leave
    // step has nothing left to wait for.
    shown->GetImport(0)->CancelImport();
    ASSERT_TRUE(WaitUntil([&] { return Ended(command); }));
    ASSERT_TRUE(WaitUntil([&] { return Ended(waiting); }));
    EXPECT_EQ(waiting->CloneState()->GetState(), CMD_CANCELED);
    EXPECT_EQ(Error(waiting), Text(15142));
    uids.RemoveAll();
    names.RemoveAll();
    ASSERT_TRUE(m_service->GetReceiveList(&uids, &names));
    // The service keeps the cancelled import in its list, so 1 is the first command's entry; a
    // request by the second would have made it 2.
    EXPECT_EQ(uids.GetSize(), 1) << "the cancelled import asked for nothing";
    EXPECT_EQ(command->CloneState()->GetState(), CMD_CANCELED);
    EXPECT_FALSE(command->IsFinished());
    CSCNReceive receive;
    ASSERT_TRUE(m_service->GetReceive(uids[0], &receive));
    // The service's entry carries the command's job UID, which ties the one receive in the list to
    // the first command.
    EXPECT_EQ(receive.m_text4, command->GetJobUID().ToString());
    EXPECT_FALSE(NViewLeave::WaitForImport(desk, shown));

    // The desktop is taken out of the module info before its window is closed, and shown is not
    // used after this.
    CViewModuleInfo::Instance()->RemoveDeskTop(desk);
    NTest::CloseDeskTopAnsweringOk(desk);
    DestroyTopLevelWindows();
}

} // namespace
