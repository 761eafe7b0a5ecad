// Imports by C-MOVE from real archives, DCMTK's dcmqrscp and Orthanc on
// loopback, each holding the same study of two series, into DCMTK's storescp
// under the receiving AE title: the identifiers are the data importer's, sent
// through the import request's blob as the service gets them; every object
// arrives equal to its source by dcmdump, progress comes from the pending
// responses, a destination the archive cannot reach gives the archive's
// status, a cancel stops the transfer with 0xFE00, and the session's import
// sends the receive events of its job. A node of the test's own (TagStream's
// acceptor) stays silent, ignores a cancel or answers a status of its own.
#include "svcbridge/connection/service/move/moveimport.h"
#include "svcbridge/connection/service/move/moveimports.h"
#include "svcbridge/connection/service/move/moveservice.h"
#include "svcbridge/connection/service/move/ownmoves.h"

#include "basecraft/gkey.h"
#include "basecraft/guidts.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/importidentifier.h"
#include "svcbridge/generated/cnmessages.h"
#include "svcbridge/tests/registryroot.h"
#include "tagstream/net/listener.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/tags.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace moveimport_test {

using NCnMove::CMoveImport;
using NCnMove::SMoveProgress;
using NCnMove::SMoveRequest;
using NDcm::CSet;

const std::string kOrthanc = "/usr/sbin/Orthanc";
const std::string kUid = "1.2.826.0.1.3680043.9999.204.";
const std::string kStudy = kUid + "1";
const std::string kPatientId = "P204";
// Images of the two series.
constexpr int kSeriesImages[] = {16, 8};
constexpr int kImages = 24;

std::string SeriesUid(int series) { return kStudy + "." + std::to_string(series); }
std::string InstanceUid(int series, int image) { return SeriesUid(series) + "." + std::to_string(image); }

// A file's data set as dcmdump shows it, without the meta information.
std::string Dump(const std::string& path) {
    std::string out;
    if (NTest::Run("dcmdump -q +L '" + path + "' 2>&1", &out) != 0) return "dcmdump failed: " + out;
    std::string dump;
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        if (line[0] == '#' || line.rfind("(0002,", 0) == 0) continue;
        dump += line + "\n";
    }
    return dump;
}

// The SOP Instance UID in a dump.
std::string InstanceOf(const std::string& dump) {
    const std::size_t at = dump.find("(0008,0018) UI [");
    if (at == std::string::npos) return {};
    const std::size_t begin = at + 16;
    return dump.substr(begin, dump.find(']', begin) - begin);
}

// The objects received in a folder by instance UID; the files are removed.
std::map<std::string, std::string> TakeReceived(const std::string& folder) {
    std::map<std::string, std::string> received;
    for (const std::string& name : NTest::ListDir(folder)) {
        const std::string path = folder + "/" + name;
        const std::string dump = Dump(path);
        received[InstanceOf(dump)] = dump;
        ::unlink(path.c_str());
    }
    return received;
}

// An archive of the suite: its AE title and port.
struct SArchive {
    const char* name;
    std::wstring aeTitle;
    unsigned port;
};

// What the suite's peers share: the study's files and dumps, the two
// receivers (the slow one sleeps after each object) and the archives.
struct SPeers {
    NTest::CTempDir dir;
    std::map<std::string, std::string> sources;
    std::unique_ptr<NNetTest::CStoreScp> receiver;
    std::unique_ptr<NNetTest::CStoreScp> slowReceiver;
    // Its folder is gone: it refuses every object.
    std::unique_ptr<NNetTest::CStoreScp> refuser;
    std::unique_ptr<NNetTest::CProcess> qrscp;
    std::unique_ptr<NNetTest::CProcess> orthanc;
    std::vector<SArchive> archives;
    std::string failure;

    std::string Received() const { return dir / "received"; }
    std::string SlowReceived() const { return dir / "slow"; }

    void Start() {
        ::setenv("TCP_NODELAY", "1", 1);
        for (const char* sub : {"source", "received", "slow", "gone", "db", "orthanc"}) ::mkdir((dir / sub).c_str(), 0755);
        std::string script =
            "from pydicom.dataset import Dataset, FileMetaDataset\n"
            "from pydicom.uid import ExplicitVRLittleEndian\n"
            "for series, count in ((1, " +
            std::to_string(kSeriesImages[0]) + "), (2, " + std::to_string(kSeriesImages[1]) +
            ")):\n"
            "    for i in range(1, count + 1):\n"
            "        ds = Dataset()\n"
            "        ds.SOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
            "        ds.StudyInstanceUID = '" +
            kStudy +
            "'\n"
            "        ds.SeriesInstanceUID = '" +
            kStudy +
            ".%d' % series\n"
            "        ds.SOPInstanceUID = ds.SeriesInstanceUID + '.%d' % i\n"
            "        ds.PatientID = '" +
            kPatientId +
            "'; ds.PatientName = 'MOVE^IMPORT'; ds.StudyID = '204'; ds.Modality = 'OT'\n"
            "        ds.SeriesNumber = series; ds.InstanceNumber = i; ds.ImageComments = 'image %d of %d' % (i, "
            "series)\n"
            "        ds.Rows = 32; ds.Columns = 32; ds.SamplesPerPixel = 1; ds.PhotometricInterpretation = "
            "'MONOCHROME2'\n"
            "        ds.BitsAllocated = 8; ds.BitsStored = 8; ds.HighBit = 7; ds.PixelRepresentation = 0\n"
            "        ds.PixelData = bytes((series * 31 + i + k) % 256 for k in range(32 * 32))\n"
            "        ds.file_meta = FileMetaDataset()\n"
            "        ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID\n"
            "        ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
            "        ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
            "        ds.is_little_endian = True; ds.is_implicit_VR = False\n"
            "        ds.save_as('" +
            (dir / "source") + "/' + ds.SOPInstanceUID + '.dcm', write_like_original=False)\n";
        NTest::WriteFile(dir / "study.py", script);
        std::string out;
        if (NTest::Run("/usr/bin/python3 '" + (dir / "study.py") + "' 2>&1", &out) != 0) {
            failure = "pydicom: " + out;
            return;
        }
        for (const std::string& name : NTest::ListDir(dir / "source")) {
            const std::string dump = Dump(dir / "source" + "/" + name);
            sources[InstanceOf(dump)] = dump;
        }

        receiver = std::make_unique<NNetTest::CStoreScp>(Received(), dir / "storescp.log",
                                                          std::vector<std::string>{"-aet", "LVDEST"});
        slowReceiver = std::make_unique<NNetTest::CStoreScp>(
            SlowReceived(), dir / "slow.log", std::vector<std::string>{"-aet", "LVSLOW", "--sleep-after", "1"});
        refuser = std::make_unique<NNetTest::CStoreScp>(dir / "gone", dir / "gone.log",
                                                         std::vector<std::string>{"-aet", "LVGONE"});
        ::rmdir((dir / "gone").c_str());
        if (!receiver->m_listening || !slowReceiver->m_listening || !refuser->m_listening) {
            failure = "storescp does not listen";
            return;
        }
        const std::string dest = std::to_string(receiver->m_port);
        const std::string slow = std::to_string(slowReceiver->m_port);
        // A destination that both archives know and nothing listens for.
        const std::string down = std::to_string(NNetTest::FreePort());
        const std::string gone = std::to_string(refuser->m_port);
        const std::string files = "'" + (dir / "source") + "'/*.dcm";

        const unsigned qrPort = NNetTest::FreePort();
        NTest::WriteFile(dir / "qr.cfg", NTest::DcmqrscpConfig(qrPort, dir / "db",
                                                                "lvdest = (LVDEST, 127.0.0.1, " + dest +
                                                                    ")\nlvslow = (LVSLOW, 127.0.0.1, " + slow +
                                                                    ")\nlvdown = (LVDOWN, 127.0.0.1, " + down +
                                                                    ")\nlvgone = (LVGONE, 127.0.0.1, " + gone + ")\n"));
        qrscp = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{"dcmqrscp", "-v", "-c", dir / "qr.cfg"},
                                                     dir / "dcmqrscp.log");
        if (!NNetTest::WaitListening(qrPort) ||
            NTest::Run("storescu -aec QRSCP 127.0.0.1 " + std::to_string(qrPort) + " " + files + " 2>&1", &out) != 0) {
            failure = "dcmqrscp: " + out + NTest::ReadFile(dir / "dcmqrscp.log");
            return;
        }
        archives.push_back({"dcmqrscp", L"QRSCP", qrPort});

        const unsigned orthancPort = NNetTest::FreePort();
        NTest::WriteFile(dir / "orthanc.json",
                         "{\"Name\": \"LvMove\", \"StorageDirectory\": \"" + (dir / "orthanc") +
                             "\", \"IndexDirectory\": \"" + (dir / "orthanc") +
                             "\", \"DicomAet\": \"ORTHANC\", \"DicomPort\": " + std::to_string(orthancPort) +
                             ", \"HttpServerEnabled\": false, \"DicomCheckCalledAet\": false, "
                             "\"RemoteAccessAllowed\": false, \"DicomAlwaysAllowStore\": true, "
                             "\"DicomAlwaysAllowEcho\": true, \"DicomAlwaysAllowMove\": true, \"Plugins\": [], "
                             "\"DicomModalities\": {\"lvdest\": [\"LVDEST\", \"127.0.0.1\", " +
                             dest + "], \"lvslow\": [\"LVSLOW\", \"127.0.0.1\", " + slow +
                             "], \"lvdown\": [\"LVDOWN\", \"127.0.0.1\", " + down +
                             "], \"lvgone\": [\"LVGONE\", \"127.0.0.1\", " + gone + "], \"lumivue\": [\"LUMIVUE\", \"127.0.0.1\", 104]}}\n");
        orthanc = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{kOrthanc, dir / "orthanc.json"},
                                                       dir / "orthanc.log");
        if (!NNetTest::WaitListening(orthancPort) ||
            NTest::Run("storescu -aec ORTHANC 127.0.0.1 " + std::to_string(orthancPort) + " " + files + " 2>&1",
                       &out) != 0) {
            failure = "Orthanc: " + out + NTest::ReadFile(dir / "orthanc.log");
            return;
        }
        archives.push_back({"Orthanc", L"ORTHANC", orthancPort});
    }
};

class MoveImportTest : public CServiceRegistryTest {
protected:
    static void SetUpTestSuite() {
        s_peers = new SPeers;
        s_peers->Start();
    }
    static void TearDownTestSuite() {
        delete s_peers;
        s_peers = nullptr;
    }
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        ASSERT_EQ(s_peers->failure, "");
    }

    // The data importer's identifier of the import, through the import
    // request's blob as the service's session decodes it.
    static void Identifier(const CSDBImport& import, CSet* identifier) {
        CSet built;
        ASSERT_TRUE(NSvcBridge::BuildImportIdentifier(import, &built));
        CDMOD_ImportData_01 request;
        ASSERT_TRUE(NSvcBridge::FillOBFromDcmSet(&request.m_data, built));
        ASSERT_TRUE(NSvcBridge::ReadDcmSetFromOB(request.m_data, identifier));
    }

    static SMoveRequest Request(const SArchive& archive, const wchar_t* destination, const CSet& identifier) {
        SMoveRequest request;
        request.calledAeTitle = archive.aeTitle.c_str();
        request.host = L"127.0.0.1";
        request.port = archive.port;
        request.callingAeTitle = L"LUMIVUE";
        request.moveDestination = destination;
        request.identifier = &identifier;
        return request;
    }

    static CSDBImport StudyImport() {
        CSDBImport import;
        import.m_studyUid = CGUID(CString::FromUtf8(kStudy));
        // JPEG:50 asked for: the identifier carries the service's private element.
        import.m_transferMode = 0x1050;
        return import;
    }

    static SPeers* s_peers;
};

SPeers* MoveImportTest::s_peers = nullptr;

// Each level of the data importer's identifiers brings exactly its
// objects, each equal to its source; every pending response counts all
// sub-operations and the final counts name every object completed.
TEST_F(MoveImportTest, EveryLevelBringsItsObjectsEqualToTheirSources) {
    struct SCase {
        const char* name;
        CSDBImport import;
        std::vector<std::string> expected;
    };
    std::vector<SCase> cases;
    {
        SCase study{"study with a compression asked for", StudyImport(), {}};
        for (const auto& [uid, dump] : s_peers->sources) study.expected.push_back(uid);
        cases.push_back(study);
        SCase series{"second series", {}, {}};
        series.import.m_studyUid = CGUID(CString::FromUtf8(kStudy));
        series.import.m_seriesUids.Add(CGUID(CString::FromUtf8(SeriesUid(2))));
        for (int i = 1; i <= kSeriesImages[1]; ++i) series.expected.push_back(InstanceUid(2, i));
        cases.push_back(series);
        SCase images{"two images", {}, {}};
        images.import.m_studyUid = CGUID(CString::FromUtf8(kStudy));
        images.import.m_seriesUids.Add(CGUID(CString::FromUtf8(SeriesUid(1))));
        for (int i : {3, 11}) {
            images.import.m_instanceUids.Add(CGUID(CString::FromUtf8(InstanceUid(1, i))));
            images.expected.push_back(InstanceUid(1, i));
        }
        cases.push_back(images);
        SCase patient{"patient by ID (Patient Root)", {}, {}};
        patient.import.m_seriesUids.Add(CGUID(CString::FromUtf8(kPatientId)));
        patient.expected = study.expected;
        cases.push_back(patient);
    }
    for (const SArchive& archive : s_peers->archives) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(archive.name) + ": " + c.name);
            CSet identifier;
            Identifier(c.import, &identifier);
            CMoveImport import(Request(archive, L"LVDEST", identifier));
            std::vector<SMoveProgress> progress;
            const NDcm::CStatus status = import.Run([&](const SMoveProgress& p) { progress.push_back(p); });
            EXPECT_EQ(status.GetValue(), 0) << status.GetComment().ToUtf8();
            const std::map<std::string, std::string> received = TakeReceived(s_peers->Received());
            std::vector<std::string> uids;
            for (const auto& [uid, dump] : received) {
                uids.push_back(uid);
                EXPECT_EQ(dump, s_peers->sources[uid]) << uid;
            }
            std::vector<std::string> expected = c.expected;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(uids, expected);
            const int total = int(expected.size());
            if (total > 2) {
                EXPECT_FALSE(progress.empty());
            }
            int completed = 0;
            for (const SMoveProgress& p : progress) {
                EXPECT_EQ(p.remaining + p.completed + p.failed + p.warning, total);
                EXPECT_GE(p.completed, completed);
                completed = p.completed;
            }
            const SMoveProgress last = import.GetLastCounts();
            EXPECT_EQ(last.completed, total);
            EXPECT_EQ(last.failed, 0);
        }
    }
}

// A destination the archive does not know, one it knows that is down and
// one that refuses every object (its folder is gone):
// the archive's refusal is the import's status, named with the archive's AE
// title in the error and the log, and nothing arrives.
TEST_F(MoveImportTest, ADestinationTheArchiveCannotReachGivesItsFailureStatus) {
    CSet identifier;
    Identifier(StudyImport(), &identifier);
    // What each archive answers (its status and the failed sub-operations
    // of its final response): dcmqrscp tells the cases apart, Orthanc fails
    // all alike before it starts.
    struct SAnswer {
        int status;
        int failed;
    };
    const std::map<std::string, std::map<std::wstring, SAnswer>> answers = {
        {"dcmqrscp", {{L"NOWHERE", {0xA801, 0}}, {L"LVDOWN", {0xA702, kImages}}, {L"LVGONE", {0xA702, kImages}}}},
        {"Orthanc", {{L"NOWHERE", {0xC000, 0}}, {L"LVDOWN", {0xC000, 0}}, {L"LVGONE", {0xC000, 0}}}},
    };
    for (const SArchive& archive : s_peers->archives) {
        for (const auto& [destination, answer] : answers.at(archive.name)) {
            SCOPED_TRACE(std::string(archive.name) + " to " + CString(destination.c_str()).ToUtf8());
            const std::size_t logged = m_log.Logged(11190).size();
            CMoveImport import(Request(archive, destination.c_str(), identifier));
            const NDcm::CStatus status = import.Run();
            EXPECT_EQ(status.GetValue(), answer.status);
            EXPECT_EQ(import.GetLastCounts().failed, answer.failed);
            const std::string hex = CString(FormatString(L"0x%04X", unsigned(status.GetValue()))).ToUtf8();
            const std::string comment = status.GetComment().ToUtf8();
            EXPECT_NE(comment.find(CString(archive.aeTitle.c_str()).ToUtf8()), std::string::npos) << comment;
            EXPECT_NE(comment.find(hex), std::string::npos) << comment;
            const std::vector<std::string> lines = m_log.Logged(11190);
            ASSERT_EQ(lines.size(), logged + 1);
            EXPECT_NE(lines.back().find(hex), std::string::npos) << lines.back();
            EXPECT_TRUE(TakeReceived(s_peers->Received()).empty());
        }
    }
}

// A stop of the running job from another thread, once the first object
// has arrived at the slow receiver: the archive ends the move with 0xFE00
// and sends no further objects.
TEST_F(MoveImportTest, AStopHalfwayEndsTheTransferWithCancel) {
    CSet identifier;
    Identifier(StudyImport(), &identifier);
    for (const SArchive& archive : s_peers->archives) {
        SCOPED_TRACE(archive.name);
        NCnMove::CMoveImports imports;
        const CGUID job(L"1.2.826.0.1.3680043.9999.204.99");
        std::atomic<int> pending{0};
        auto run = std::async(std::launch::async, [&] {
            return imports.Import(Request(archive, L"LVSLOW", identifier), job,
                                  [&](const SMoveProgress&) { ++pending; });
        });
        ASSERT_TRUE(NTest::WaitUntil([&] { return pending.load() > 0; })) << "no pending response";
        EXPECT_TRUE(imports.Cancel(job));
        ASSERT_EQ(run.wait_for(NTest::kDeadline), std::future_status::ready);
        const NDcm::CStatus status = run.get();
        EXPECT_EQ(status.GetValue(), NCnMove::kStatusCancel) << status.GetComment().ToUtf8();
        EXPECT_FALSE(imports.IsRunning(job));
        const std::size_t received = TakeReceived(s_peers->SlowReceived()).size();
        EXPECT_GE(received, 1u);
        EXPECT_LT(received, std::size_t(kImages) / 2);
    }
}

// The session's import: the study from dcmqrscp to the receiving AE title,
// its receive events in order (started, the pending counts, ended with the
// status) for the import's job; a stop once it ended is answered false.
TEST_F(MoveImportTest, TheSessionsImportSendsReceiveEventsOfItsJob) {
    CSet identifier;
    Identifier(StudyImport(), &identifier);
    std::vector<CSCNReceiveEventInfo> events;
    NCnMove::CCnMoveImports imports([&](unsigned long id, const RG<unsigned char>& block) {
        EXPECT_EQ(id, CSCNReceiveEventInfo::kEventId);
        EXPECT_EQ(unsigned(block.GetSize()), CSCNReceiveEventInfo::GetEventDataSize());
        events.emplace_back(block.GetData());
    });
    const CGUID job(L"1.2.826.0.1.3680043.9999.204.97");
    const SArchive& qrscp = s_peers->archives.front();
    const NDcm::CStatus status = imports.ImportData(qrscp.aeTitle.c_str(), L"127.0.0.1", qrscp.port, L"LVDEST",
                                                    NDcm::CCommandRQ::priorityMedium, identifier, job);
    EXPECT_EQ(status.GetValue(), 0) << status.GetComment().ToUtf8();
    EXPECT_EQ(TakeReceived(s_peers->Received()).size(), std::size_t(kImages));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().GetMode(), CSCNReceiveEventInfo::Started);
    EXPECT_EQ(events.back().GetMode(), CSCNReceiveEventInfo::Ended);
    EXPECT_EQ(events.back().GetStatus(), 0);
    EXPECT_EQ(events.back().GetCompletion(), 100);
    int done = 0;
    for (const CSCNReceiveEventInfo& event : events) {
        EXPECT_EQ(event.GetJobUID(), job);
        EXPECT_EQ(event.GetStudyInstanceUID(), CGUID(CString::FromUtf8(kStudy)));
        EXPECT_EQ(event.GetSendingSystemName(), CString(L"QRSCP"));
        if (event.GetMode() != CSCNReceiveEventInfo::Progress) continue;
        EXPECT_EQ(event.GetJobCount(), kImages);
        EXPECT_GE(event.GetCurrentJob(), done);
        done = event.GetCurrentJob();
        EXPECT_EQ(event.GetCompletion(), done * 100 / kImages);
    }
    EXPECT_GT(done, 0);
    // The job has ended: nothing to stop.
    EXPECT_FALSE(imports.StopImport(job));
}

// A stop that comes before its import: the import does not start.
TEST_F(MoveImportTest, AStopBeforeTheImportKeepsItFromStarting) {
    CSet identifier;
    Identifier(StudyImport(), &identifier);
    NCnMove::CMoveImports imports;
    const CGUID job(L"1.2.826.0.1.3680043.9999.204.98");
    EXPECT_FALSE(imports.Cancel(job));
    const NDcm::CStatus status = imports.Import(Request(s_peers->archives.front(), L"LVDEST", identifier), job);
    EXPECT_EQ(status.GetValue(), NCnMove::kStatusCancel);
    EXPECT_TRUE(TakeReceived(s_peers->Received()).empty());
    // The kept stop was used up: the next import of the job runs.
    EXPECT_EQ(imports.Import(Request(s_peers->archives.front(), L"LVDEST", identifier), job).GetValue(), 0);
    EXPECT_EQ(TakeReceived(s_peers->Received()).size(), std::size_t(kImages));
}

// A node that accepts the association on Study and Patient Root MOVE,
// reads the C-MOVE and never answers, or answers at once with a final status
// of its own; it reads on until the requester ends the association, noting
// a C-CANCEL.
struct CSilentNode {
    explicit CSilentNode(int answer = -1)
        : m_port(NNetTest::FreePort()), m_listener(IDcmListener__CreateInstance(m_port)) {
        if (!m_listener) return;
        m_thread = std::thread([this, answer] {
            std::unique_ptr<IDcmAssocAC> assoc = m_listener->Accept(ref_ptr<IDcmFeedback>());
            if (!assoc || !assoc->ReceiveRequest()) return;
            for (int i = 0; i < assoc->GetPresCtxtCount(); ++i) {
                m_model = assoc->GetPresCtxt(i)->m_abstractSyntax;
                assoc->AcceptPresCtxt(i, RG<CGUID>{NDcm::uidTSExplicitLittleEndian});
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_assoc = assoc.get();
            }
            if (assoc->Accept() && assoc->ReceiveCommand(&m_move) && assoc->ReceiveDataSet(&m_sent, nullptr)) {
                m_read.store(true);
                if (answer != -1) {
                    NDcm::CStatus status;
                    status.SetValue(answer, CString());
                    m_move.SetStatus(status);
                    m_move.SendResponse(assoc.get(), nullptr);
                }
                for (NDcm::CCommandRQ next; assoc->ReceiveCommand(&next);) {
                    if (next.GetMsg() == NDcm::msgCCancel) m_cancelled.store(true);
                }
            }
            std::lock_guard<std::mutex> guard(m_lock);
            m_assoc = nullptr;
        });
    }
    ~CSilentNode() { Stop(true); }
    // Once the requester has ended the association, or never came; with
    // abort, the node ends the association itself first (a requester that
    // waits without end).
    void Stop(bool abort) {
        if (m_listener) m_listener->CancelAccept();
        if (abort) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_assoc) m_assoc->Abort();
        }
        if (m_thread.joinable()) m_thread.join();
    }

    unsigned m_port;
    std::unique_ptr<IDcmListener> m_listener;
    std::thread m_thread;
    // What it read, once m_read is set.
    std::atomic<bool> m_read{false};
    CGUID m_model;
    NDcm::CCommandRQ m_move;
    CSet m_sent;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_lock;
    IDcmAssocAC* m_assoc = nullptr;
};

// Runs the import on a thread of its own; a wait without end fails the
// test, and ends when the node goes (end, run before the result is taken).
NDcm::CStatus RunBounded(CMoveImport& import, std::chrono::steady_clock::duration* took,
                         const std::function<void()>& meanwhile, const std::function<void(bool ended)>& end) {
    const auto start = std::chrono::steady_clock::now();
    auto run = std::async(std::launch::async, [&] { return import.Run(); });
    if (meanwhile) meanwhile();
    const bool ended = run.wait_for(NTest::kDeadline) == std::future_status::ready;
    *took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(ended) << "the import waited without end";
    end(ended);
    return run.get();
}

// A socket that listens and never takes the association, and a node that
// accepts the association, reads the C-MOVE and never answers: both imports
// end within the configured read time-out, their error naming the node. The
// second node sees the request as it goes out: on the Study Root MOVE
// model, with the destination, the priority and the importer's identifier
// without the service's private elements.
TEST_F(MoveImportTest, ASilentNodeEndsTheImportAtTheReadTimeOut) {
    {
        CGKey dicom;
        ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
        ASSERT_TRUE(dicom.SetTagDWORD(L"ConnectTimeout", 1));
        ASSERT_TRUE(dicom.SetTagDWORD(L"ReadTimeout", 1));
    }
    CSet identifier;
    Identifier(StudyImport(), &identifier);
    ASSERT_FALSE(identifier.GetString(NDcm::CTag(0x3109, 0x1034)).IsEmpty());
    std::chrono::steady_clock::duration took{};
    {
        SCOPED_TRACE("listens only");
        const unsigned port = NNetTest::FreePort();
        int silent = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(silent, 4), 0);
        CMoveImport import(Request({"silent", L"SILENT", port}, L"LVDEST", identifier));
        const NDcm::CStatus status = RunBounded(import, &took, {}, [&](bool) { ::close(silent); });
        EXPECT_EQ(status.GetValue(), NCnMove::kStatusProcessingFailure);
        const std::string comment = status.GetComment().ToUtf8();
        EXPECT_NE(comment.find("SILENT"), std::string::npos) << comment;
        EXPECT_NE(comment.find("was not established"), std::string::npos) << comment;
        EXPECT_LT(took, NTest::TimeOutBound(std::chrono::seconds(1)));
    }
    {
        SCOPED_TRACE("associates and stays silent");
        CSilentNode node;
        ASSERT_TRUE(node.m_listener);
        SMoveRequest request = Request({"silent", L"SILENT", node.m_port}, L"LVDEST", identifier);
        request.priority = NDcm::CCommandRQ::priorityHigh;
        CMoveImport import(request);
        const NDcm::CStatus status = RunBounded(import, &took, {}, [&](bool ended) { node.Stop(!ended); });
        EXPECT_EQ(status.GetValue(), NCnMove::kStatusProcessingFailure);
        const std::string comment = status.GetComment().ToUtf8();
        EXPECT_NE(comment.find("SILENT"), std::string::npos) << comment;
        EXPECT_NE(comment.find("no response within 1 s"), std::string::npos) << comment;
        EXPECT_LT(took, NTest::TimeOutBound(std::chrono::seconds(1)));
        ASSERT_TRUE(node.m_read.load());
        EXPECT_EQ(node.m_model, NCnMove::uidStudyRootMove);
        EXPECT_EQ(node.m_move.GetMsg(), NDcm::msgCMove);
        EXPECT_EQ(node.m_move.GetSet().GetString(NDcm::tagMoveDestination).Trim(), CString(L"LVDEST"));
        unsigned int priority = 0;
        EXPECT_TRUE(node.m_move.GetSet().GetValue(NDcm::tagPriority, &priority));
        EXPECT_EQ(priority, unsigned(NDcm::CCommandRQ::priorityHigh));
        EXPECT_EQ(node.m_sent.GetString(NDcm::tagStudyInstanceUID), CString::FromUtf8(kStudy));
        EXPECT_EQ(node.m_sent.GetString(NDcm::CTag(0x0008, 0x0052)).Trim(), CString(L"STUDY"));
        for (const auto& element : node.m_sent)
            EXPECT_NE(element.GetTag().GetGroup(), 0x3109) << element.GetTag().ToString().ToUtf8();
    }
}

// A cancel that the node does not answer: the import sends C-CANCEL, gives
// the node its cancel answer time and then aborts, ending with 0xFE00.
TEST_F(MoveImportTest, ACancelTheNodeDoesNotAnswerAbortsWithCancel) {
    CSet identifier;
    Identifier(StudyImport(), &identifier);
    CSilentNode node;
    ASSERT_TRUE(node.m_listener);
    CMoveImport import(Request({"silent", L"SILENT", node.m_port}, L"LVDEST", identifier), 1);
    std::chrono::steady_clock::duration took{};
    std::chrono::steady_clock::time_point cancelledAt;
    const NDcm::CStatus status = RunBounded(
        import, &took,
        [&] {
            EXPECT_TRUE(NTest::WaitUntil([&] { return node.m_read.load(); }));
            cancelledAt = std::chrono::steady_clock::now();
            import.Cancel();
        },
        [&](bool ended) { node.Stop(!ended); });
    EXPECT_EQ(status.GetValue(), NCnMove::kStatusCancel);
    EXPECT_TRUE(node.m_cancelled.load());
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, NTest::TimeOutBound(std::chrono::seconds(2)));
    const std::vector<std::string> lines = m_log.Logged(11191);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("SILENT"), std::string::npos) << lines[0];
}

// A node's own final status: a warning is the import's, with its log line;
// a failure is the import's as the node sent it; a cancel nobody asked for
// is a failure, since the session would answer 0xFE00 as success.
TEST_F(MoveImportTest, ANodesFinalStatusIsTheImportsUnlessItCancelsUnasked) {
    CSet identifier;
    Identifier(StudyImport(), &identifier);
    struct SCase {
        int answer;
        int status;
        int loggedId;
        const char* named;
    } cases[] = {
        {0xB000, 0xB000, 11192, "0xB000"},
        {0xA900, 0xA900, 11190, "0xA900"},
        {0xFE00, NCnMove::kStatusProcessingFailure, 11190, "0xFE00"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.named);
        CSilentNode node(c.answer);
        ASSERT_TRUE(node.m_listener);
        const std::size_t logged = m_log.Logged(c.loggedId).size();
        CMoveImport import(Request({"silent", L"SILENT", node.m_port}, L"LVDEST", identifier));
        std::chrono::steady_clock::duration took{};
        const NDcm::CStatus status = RunBounded(import, &took, {}, [&](bool ended) { node.Stop(!ended); });
        EXPECT_EQ(status.GetValue(), c.status);
        const std::string comment = status.GetComment().ToUtf8();
        EXPECT_NE(comment.find("SILENT"), std::string::npos) << comment;
        EXPECT_NE(comment.find(c.named), std::string::npos) << comment;
        const std::vector<std::string> lines = m_log.Logged(c.loggedId);
        ASSERT_EQ(lines.size(), logged + 1);
        EXPECT_NE(lines.back().find(c.named), std::string::npos) << lines.back();
    }
}

// An import request whose blob held nothing: no node is asked to move an
// empty identifier (which some would take for everything).
TEST_F(MoveImportTest, AnImportWithoutIdentifierIsNotSent) {
    CDMOD_ImportData_01 request;
    CSet empty;
    ASSERT_TRUE(NSvcBridge::ReadDcmSetFromOB(request.m_data, &empty));
    CSilentNode node;
    ASSERT_TRUE(node.m_listener);
    for (const CSet* identifier : {static_cast<const CSet*>(&empty), static_cast<const CSet*>(nullptr)}) {
        SMoveRequest move = Request({"silent", L"SILENT", node.m_port}, L"LVDEST", empty);
        move.identifier = identifier;
        const NDcm::CStatus status = CMoveImport(move).Run();
        EXPECT_EQ(status.GetValue(), NCnMove::kStatusProcessingFailure);
        const std::string comment = status.GetComment().ToUtf8();
        EXPECT_NE(comment.find("SILENT: the import names nothing to retrieve"), std::string::npos) << comment;
    }
    node.Stop(false);
    EXPECT_FALSE(node.m_read.load());
}

// The running moves as the storage SCP meets their associations: an
// association that two moves from one node may both have caused keeps each
// of them from ending until it was synced; one that ended unsynced fails
// every move that took it; an association from elsewhere, and one that
// comes after its move ended, is taken by none.
TEST(OwnMoves, EachMoveThatMayOwnAnAssociationWaitsForItsSync) {
    NCnMove::COwnMoves own;
    const auto from = [](const wchar_t* node) {
        return [node](const NCnMove::COwnMoves::SMove& move) { return move.nodeAeTitle == node; };
    };
    for (const bool synced : {true, false}) {
        const auto first = own.Begin({L"ARCHIVE", L"127.0.0.1", L"LVCN"});
        const auto second = own.Begin({L"ARCHIVE", L"127.0.0.1", L"LVCN"});
        const auto other = own.Begin({L"OTHER", L"127.0.0.1", L"LVCN"});
        EXPECT_EQ(own.Claim(from(L"MODALITY")), 0u);
        const auto association = own.Claim(from(L"ARCHIVE"));
        ASSERT_NE(association, 0u);
        // The other node's move did not take it.
        EXPECT_TRUE(own.End(other, 0));
        own.Released(association, synced);
        EXPECT_EQ(own.End(first, 0), synced);
        EXPECT_EQ(own.End(second, 0), synced);
        EXPECT_EQ(own.Claim(from(L"ARCHIVE")), 0u) << "a move that ended takes no association";
    }
    // An association still open when its move's wait runs out fails it.
    const auto move = own.Begin({L"ARCHIVE", L"127.0.0.1", L"LVCN"});
    const auto open = own.Claim(from(L"ARCHIVE"));
    ASSERT_NE(open, 0u);
    EXPECT_FALSE(own.End(move, 0));
    own.Released(open, true);
}

} // namespace moveimport_test
