// Imports from a DICOM node through the connection service: the retrieve
// identifier an import description becomes, and importers run by the test
// double of the service, whose movescu takes the identifier to DCMTK's
// dcmqrscp, which moves the objects to a storescp of the test.
#include "basecraft/gkey.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/dataimporter.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/dcmbytes.h"
#include "svcbridge/database/importidentifier.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/dcmdumppeer.h"
#include "svcbridge/tests/registryroot.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tag.h"
#include "tagstream/tags.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dataimporter_test {

using NSessionTest::Spawn;
using NSessionTest::Stop;
using NTest::DataSetContent;
using NTest::WaitUntil;

// Source of all images in the test archive; its copies get new series and instance UIDs but keep
// the study UID, which is kStudy.
const std::string kCt = NTest::kPydicomData + "test_files/CT_small.dcm";
const std::wstring kStudy = L"1.3.6.1.4.1.5962.1.2.1.20040119072730.12322";
constexpr NDcm::CTag kLevel{0x0008, 0x0052};
// Element 0x1034 lies in private block 0x10, which the creator element (3109,0010) below reserves,
// so the two belong together in a data set.
constexpr NDcm::CTag kCompression{0x3109, 0x1034};
constexpr NDcm::CTag kCreator{0x3109, 0x0010};

RG<CGUID> Uids(std::initializer_list<const wchar_t*> texts) {
    RG<CGUID> uids;
    for (const wchar_t* text : texts) uids.Add(CGUID(text));
    return uids;
}

// Points the connection client's configuration at the pipe.
void ConfigureServicePipe(const std::string& pipe) {
    CGKey key;
    // A failed ASSERT leaves only this helper; the SetUp that called it goes on.
    ASSERT_TRUE(key.OpenVestral(L"Services", true));
    key.SetString(CSCN_CIClient::kPipeSetting, CString::FromUtf8(pipe));
}

std::unique_ptr<CDataImporterCN> MakeImporter(const CSDBImport& import, const wchar_t* job = L"9.9.1",
                                              const wchar_t* calledAe = L"QRSCP", int port = 104) {
    auto importer = NSvcBridge::CreateDataImporterCN(import, CGUID(job), calledAe, L"127.0.0.1", port);
    // The factory returns the base type; the cast gives the tests IsConnected and Disconnect. A
    // null result stays null, so each test checks the pointer before using it.
    return std::unique_ptr<CDataImporterCN>(static_cast<CDataImporterCN*>(importer.release()));
}

// Keeps the order in which the set is iterated, so a comparison covers the order as well as the
// tags.
std::vector<NDcm::CTag> Tags(const NDcm::CSet& set) {
    std::vector<NDcm::CTag> tags;
    for (const auto& element : set) tags.push_back(element.GetTag());
    return tags;
}

// ---- identifiers, with no connection service -------------------------------

class DataImporterAlone : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        // No program serves this pipe, and the process ID keeps the name apart from those of test
        // runs going on at the same time.
        ConfigureServicePipe("\\\\.\\pipe\\LvNoService" + std::to_string(::getpid()) + "\\ClientInterface");
    }
};

// With a study UID the level follows from the lists: no series gives STUDY, series alone SERIES,
// instances IMAGE. Without one the level is PATIENT, and the series list is read differently:
// exactly one non-empty entry is the Patient ID, while two entries, an empty one or none fall back
// to the patient's name.
TEST_F(DataImporterAlone, IdentifierLevelsAndKeys) {
    struct SCase {
        const char* name;
        const wchar_t* study;
        RG<CGUID> series, instances;
        const wchar_t* level;
        std::vector<NDcm::CTag> tags;
        int seriesValues, instanceValues;
    } cases[] = {
        {"study", kStudy.c_str(), {}, {}, L"STUDY", {kLevel, NDcm::tagStudyInstanceUID}, 0, 0},
        {"series",
         kStudy.c_str(),
         Uids({L"1.2.1", L"1.2.2"}),
         {},
         L"SERIES",
         {kLevel, NDcm::tagStudyInstanceUID, NDcm::tagSeriesInstanceUID},
         2,
         0},
        {"image",
         kStudy.c_str(),
         Uids({L"1.2.1"}),
         Uids({L"1.2.1.1", L"1.2.1.2", L"1.2.1.3"}),
         L"IMAGE",
         {NDcm::tagSOPInstanceUID, kLevel, NDcm::tagStudyInstanceUID, NDcm::tagSeriesInstanceUID},
         1,
         3},
        {"patient by ID", L"", Uids({L"PID-7"}), {}, L"PATIENT", {kLevel, NDcm::tagPatientID}, 0, 0},
        {"patient by name, two entries",
         L"",
         Uids({L"PID-7", L"PID-8"}),
         {},
         L"PATIENT",
         {kLevel, NDcm::tagPatientName},
         0,
         0},
        {"patient by name, empty entry", L"", Uids({L""}), {}, L"PATIENT", {kLevel, NDcm::tagPatientName}, 0, 0},
        {"patient by name, no entry", L"", {}, {}, L"PATIENT", {kLevel, NDcm::tagPatientName}, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSDBImport import;
        import.m_studyUid = CGUID(c.study);
        import.m_seriesUids = c.series;
        import.m_instanceUids = c.instances;
        import.m_patientName = L"Doe^Jane";
        NDcm::CSet identifier;
        ASSERT_TRUE(NSvcBridge::BuildImportIdentifier(import, &identifier));
        EXPECT_EQ(identifier.GetString(kLevel), CString(c.level));
        // The list must match completely. The patient's name is set in each case, so this also
        // shows that it stays out of the study, series and image identifiers. SOP Instance UID
        // (0008,0018) stands before the level (0008,0052).
        EXPECT_EQ(Tags(identifier), c.tags);
        if (c.seriesValues) {
            EXPECT_EQ(identifier.FindValue(NDcm::tagSeriesInstanceUID)->GetVM(), c.seriesValues);
            // Several UIDs come back as one text; its first five characters are enough, as the
            // number of values is checked above.
            EXPECT_EQ(identifier.GetString(NDcm::tagSeriesInstanceUID).Left(5), CString(L"1.2.1"));
        }
        if (c.instanceValues) {
            EXPECT_EQ(identifier.FindValue(NDcm::tagSOPInstanceUID)->GetVM(), c.instanceValues);
        }
        if (identifier.FindValue(NDcm::tagPatientID)) {
            EXPECT_EQ(identifier.GetString(NDcm::tagPatientID), L"PID-7");
        }
        if (identifier.FindValue(NDcm::tagPatientName)) {
            EXPECT_EQ(identifier.GetString(NDcm::tagPatientName), L"Doe^Jane");
        }
    }
    // What the patient-level imports logged, in order.
    EXPECT_EQ(m_log.Logged(11169).size(), 4u);
    EXPECT_EQ(m_log.Logged(11170)[0], "- Name:Doe^Jane");
    const std::vector<std::string> ids = m_log.Logged(11171);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], "- ID  :PID-7");
    // Two entries and no entry are both logged as an error, while one empty entry is logged as an
    // empty ID; all three still search by name.
    EXPECT_EQ(ids[1], "- ID  :<error>");
    EXPECT_EQ(ids[2], "- ID  :");
    EXPECT_EQ(ids[3], "- ID  :<error>");
}

// The low twelve bits give the compression. 0x1000 and 0x2000 on their own give high and low
// priority, but 0x1050, which has a compression too, stays at medium.
TEST_F(DataImporterAlone, TransferModeGivesCompressionAndPriority) {
    struct SCase {
        unsigned long mode;
        const wchar_t* compression;
        NDcm::CCommandRQ::EPriority priority;
    } cases[] = {
        {0x1050, L"JPEG:50", NDcm::CCommandRQ::priorityMedium},
        {0x199, L"WAVELET:99 1024", NDcm::CCommandRQ::priorityMedium},
        {0x1000, L"", NDcm::CCommandRQ::priorityHigh},
        {0x2000, L"", NDcm::CCommandRQ::priorityLow},
        {0x100, L"", NDcm::CCommandRQ::priorityMedium},
        {0, L"", NDcm::CCommandRQ::priorityMedium},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CSDBImport import;
        import.m_studyUid = CGUID(kStudy.c_str());
        import.m_transferMode = c.mode;
        EXPECT_EQ(CSDB_QR_Client::CDataImporter::PriorityOf(c.mode), c.priority);
        NDcm::CSet identifier;
        ASSERT_TRUE(NSvcBridge::BuildImportIdentifier(import, &identifier));
        EXPECT_EQ(identifier.GetString(kCompression), CString(c.compression));
        // The private element comes with its creator; no creator without it.
        EXPECT_EQ(identifier.GetString(kCreator), *c.compression ? CString(L"LUMIVUE_3109_10") : CString());
    }
    const std::vector<std::string> logged = m_log.Logged(11161);
    // Only 0x1050 and 0x199 have a compression name, so the other four cases must log nothing
    // here.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "Requested Compresion (DICOM): JPEG:50");
}

TEST_F(DataImporterAlone, PatientNameCarriesItsCharacterSet) {
    // As the connection service receives it, read by DCMTK: whatever set the
    // toolkit's scan order picks, it is declared and the name reads back.
    CSDBImport import;
    import.m_patientName = L"M\u00fcller^Hans";
    NDcm::CSet identifier;
    ASSERT_TRUE(NSvcBridge::BuildImportIdentifier(import, &identifier));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(NSvcBridge::AppendSetBytes(identifier, &bytes));
    const std::string file = m_dir / "identifier.dcm";
    NTest::Save(file, bytes.data(), bytes.size());
    // The umlaut lies outside the default character repertoire, so the set has to declare one.
    EXPECT_FALSE(identifier.GetCharsetInfo().IsEmpty());
    // With +U8 dcmdump converts to UTF-8, so the expected bytes hold whichever character set was
    // chosen.
    const std::string lines = NTest::DataSetLines("dcmdump +U8 " + file);
    EXPECT_NE(lines.find("(0010,0010) PN [M\xc3\xbcller^Hans]"), std::string::npos) << lines;

    // A name that no character set of the scan order can write gives no importer.
    import.m_patientName = L"Smile\U0001F600";
    EXPECT_FALSE(NSvcBridge::CreateDataImporterCN(import, CGUID(L"9.9"), L"QRSCP", L"127.0.0.1", 104));
    ASSERT_EQ(m_log.Logged(11172).size(), 1u);
    EXPECT_EQ(m_log.Logged(11172)[0], "ImportData: Not able to find an applicable character set");
    // No connection error is logged although no service is running: the identifier is built before
    // the service is contacted, and its failure ends the work there.
    EXPECT_TRUE(m_log.Logged(32262).empty());
}

TEST_F(DataImporterAlone, WithoutTheServiceImportFailsNamingIt) {
    CSDBImport import;
    import.m_studyUid = CGUID(kStudy.c_str());
    const auto importer = MakeImporter(import);
    // A missing service does not prevent the importer from being made; the failure is logged at
    // this point and reported as a status by Import.
    ASSERT_TRUE(importer);
    EXPECT_FALSE(importer->IsConnected());
    ASSERT_EQ(m_log.Logged(32262).size(), 1u);
    EXPECT_EQ(m_log.Logged(32262)[0], "Could not connect to Connection Service");

    const auto start = std::chrono::steady_clock::now();
    const NDcm::CStatus status = importer->Import();
    // The failure is already known, so Import has to return at once instead of waiting for the
    // service again.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(status.GetValue(), CDataImporterCN::kServiceUnreachable);
    EXPECT_EQ(status.GetComment(), L"Could not connect to Connection Service");

    // A cancel finds no service either; the import then counts as cancelled.
    importer->Cancel();
    // One entry comes from making the importer and one from Cancel; the Import between them made
    // no further attempt to connect.
    EXPECT_EQ(m_log.Logged(32262).size(), 2u);
    EXPECT_EQ(importer->Import().GetValue(), 0xFE00);
}

TEST_F(DataImporterAlone, ClientWithoutANodeMakesNoImporter) {
    // OpenDICOMConnection has not been called, so the client has no node to import from and
    // returns null.
    ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client());
    CSDBImport import;
    import.m_studyUid = CGUID(kStudy.c_str());
    EXPECT_FALSE(client->CreateDataImporter(import, CGUID(L"9.9")));
}

// ---- through the test double of the connection service ---------------------

class DataImporterService : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        const std::string pipe = "\\\\.\\pipe\\LvImp" + std::to_string(::getpid()) + "\\ClientInterface";
        // The importers find the test double through this setting, while m_service is the test's
        // own connection, used to read the double's list of jobs.
        ConfigureServicePipe(pipe);
        m_peer = Spawn({LV_CN_PEER, pipe, m_dir / "peer.log"});
        ASSERT_GT(m_peer, 0);
        m_service = new CSCN_CIClient();
        ASSERT_EQ(m_service->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(pipe).GetString(), 20000), 1);
    }
    void TearDown() override {
        // The client may be null if SetUp stopped early. It is closed before the process at the
        // other end of its pipe is stopped.
        if (m_service) m_service->Close();
        m_service = nullptr;
        Stop(m_peer);
        Stop(m_qr);
        Stop(m_storescp);
        Stop(m_silent);
        CServiceRegistryTest::TearDown();
    }

    // dcmqrscp with one study of three CT images in two series (1 and 2),
    // which it moves to a storescp of the test under the title STORE.
    void StartArchive() {
        const std::string archive = m_dir / "archive";
        std::filesystem::create_directories(archive);
        std::filesystem::create_directories(m_received);
        const struct {
            const char* name;
            const char* series;
            const char* instance;
        } images[] = {{"a1", "1.2.826.0.1.3680043.2.1125.77.1", "1.2.826.0.1.3680043.2.1125.77.1.1"},
                      {"a2", "1.2.826.0.1.3680043.2.1125.77.1", "1.2.826.0.1.3680043.2.1125.77.1.2"},
                      {"b1", "1.2.826.0.1.3680043.2.1125.77.2", "1.2.826.0.1.3680043.2.1125.77.2.1"}};
        for (const auto& image : images) {
            const std::string file = archive + "/" + image.name + ".dcm";
            // Each copy gets its own series UID, instance UID and instance number, the last taken
            // from the name: "a2" gives 2. The option -nb keeps dcmodify from leaving backup files
            // in the archive, and dcmqridx enters the copy in the index that dcmqrscp searches.
            // The steps are joined by "&&", so the first failure shows in the result.
            ASSERT_EQ(NTest::Run("cp " + kCt + " " + file + " && dcmodify -nb -m '(0020,000e)=" + image.series +
                                 "' -m '(0008,0018)=" + image.instance +
                                 "' -m '(0020,0013)=" + std::string(image.name).substr(1) + "' " + file +
                                 " && dcmqridx " + archive + " " + file),
                      0);
            // Read after the changes, so that Arrived compares with what the archive really holds.
            m_sources[image.name] = DataSetContent(file);
        }
        m_qrPort = NNetTest::FreePort();
        const unsigned storePort = NNetTest::FreePort();
        const std::string config = m_dir / "dcmqrscp.cfg";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before dcmqrscp is started with it.
        std::ofstream(config) << NTest::DcmqrscpConfig(
            m_qrPort, archive, "store = (STORE, 127.0.0.1, " + std::to_string(storePort) + ")\n");
        m_qr = Spawn({"dcmqrscp", "-c", config});
        m_storescp = Spawn({"storescp", "-aet", "STORE", "-od", m_received, std::to_string(storePort)});
        ASSERT_GT(m_qr, 0);
        ASSERT_GT(m_storescp, 0);
        // A started process does not listen at once; without this wait the first move could find
        // no receiver.
        ASSERT_TRUE(WaitUntil([&] { return NNetTest::CRawPeer::Connect(storePort).IsOpen(); }));
        // A database client that holds the archive as its node.
        m_client = new CSDB_QR_Client();
        // Opening is repeated until dcmqrscp answers, which also serves as the wait for its start.
        ASSERT_TRUE(
            WaitUntil([&] { return m_client->OpenDICOMConnection(L"QRSCP", L"127.0.0.1", m_qrPort, L"LUMIVUE"); }));
    }
    // The names of the archive's images that arrived, each identical to its
    // source; the folder is emptied.
    std::set<std::string> Arrived() {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_received)) {
            const std::string content = DataSetContent(entry.path().string());
            // Files are recognized by content, not by the name storescp gives them; one that
            // equals no source adds no name and so makes the caller's comparison fail if that
            // image was expected.
            for (const auto& [name, source] : m_sources)
                if (source == content) names.insert(name);
            // Removing the file lets the next call see only what arrived since this one.
            std::filesystem::remove(entry.path());
        }
        return names;
    }
    std::vector<CSCNReceive> Receives() {
        RG<CGUID> uids;
        RG<CString> names;
        EXPECT_TRUE(m_service->GetReceiveList(&uids, &names));
        // The list is sized first because GetReceive fills existing entries, which keep the order
        // of the service's list.
        std::vector<CSCNReceive> receives(static_cast<std::size_t>(uids.GetSize()));
        for (int i = 0; i < uids.GetSize(); ++i) EXPECT_TRUE(m_service->GetReceive(uids[i], &receives[i]));
        return receives;
    }

    // A value of -1 marks a program that the test has not started.
    pid_t m_peer = -1, m_qr = -1, m_storescp = -1, m_silent = -1;
    unsigned m_qrPort = 0;
    // The initializer may use m_dir because it is a member of the base class and so is constructed
    // earlier.
    std::string m_received = m_dir / "received";
    std::map<std::string, std::string> m_sources;
    ref_ptr<CSCN_CIClient> m_service;
    ref_ptr<CSDB_QR_Client> m_client;
};

TEST_F(DataImporterService, StudySeriesAndImageImportsBringTheirObjects) {
    StartArchive();
    struct SCase {
        RG<CGUID> series, instances;
        unsigned long transferMode;
        // Names from m_sources that this import must bring, no more and no fewer.
        std::set<std::string> arrived;
        unsigned priority;
        // The patient's: no study UID, the Patient ID as the series entry.
        bool byPatient = false;
    } cases[] = {
        {{}, {}, 0x1000, {"a1", "a2", "b1"}, NDcm::CCommandRQ::priorityHigh},
        {Uids({L"1.2.826.0.1.3680043.2.1125.77.1"}), {}, 0x2000, {"a1", "a2"}, NDcm::CCommandRQ::priorityLow},
        {Uids({L"1.2.826.0.1.3680043.2.1125.77.2"}), {}, 0x1050, {"b1"}, NDcm::CCommandRQ::priorityMedium},
        {Uids({L"1.2.826.0.1.3680043.2.1125.77.1"}),
         Uids({L"1.2.826.0.1.3680043.2.1125.77.1.2"}),
         0,
         {"a2"},
         NDcm::CCommandRQ::priorityMedium},
        {Uids({L"1.2.826.0.1.3680043.2.1125.77.1"}),
         Uids({L"1.2.826.0.1.3680043.2.1125.77.1.1", L"1.2.826.0.1.3680043.2.1125.77.1.2"}),
         0,
         {"a1", "a2"},
         NDcm::CCommandRQ::priorityMedium},
        {Uids({L"1CT1"}), {}, 0, {"a1", "a2", "b1"}, NDcm::CCommandRQ::priorityMedium, true},
    };
    int index = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(index);
        CSDBImport import;
        import.m_studyUid = c.byPatient ? CGUID() : CGUID(kStudy.c_str());
        import.m_seriesUids = c.series;
        import.m_instanceUids = c.instances;
        import.m_transferMode = c.transferMode;
        // The description's receiving title is replaced before the import.
        import.m_receivingAETitle = L"NOWHERE";
        const CGUID job(CString::FromUtf8("9.9.2." + std::to_string(++index)));
        std::unique_ptr<CSDB_QR_Client::CDataImporter> importer = m_client->CreateDataImporter(import, job);
        ASSERT_TRUE(importer);
        EXPECT_EQ(importer->GetCalledAETitle(), L"QRSCP");
        // The archive knows only STORE as a destination, so the import succeeds only if this title
        // replaces NOWHERE.
        importer->SetReceivingAETitle(L"STORE");
        EXPECT_EQ(importer->Import().GetValue(), 0);
        // The content must be identical even in the case that asks for JPEG:50: here the requested
        // compression leaves the objects as the archive holds them.
        EXPECT_EQ(Arrived(), c.arrived);
        // The newest job stands last in the list; its title, job UID and priority show what the
        // service received from the importer.
        const CSCNReceive last = Receives().back();
        EXPECT_EQ(last.m_text2, L"STORE");
        EXPECT_EQ(last.m_text4, job.ToString());
        EXPECT_EQ(last.m_number2, c.priority);
    }
    // The archive's own title as the receiver is unknown to it: a failure.
    CSDBImport import;
    import.m_studyUid = CGUID(kStudy.c_str());
    import.m_receivingAETitle = L"NOWHERE";
    const auto importer = m_client->CreateDataImporter(import, CGUID(L"9.9.3"));
    ASSERT_TRUE(importer);
    // NOWHERE is missing from the archive's configuration, so the move ends with this failure
    // status and no object reaches storescp.
    EXPECT_EQ(importer->Import().GetValue(), 0xA702);
    EXPECT_TRUE(Arrived().empty());
}

TEST_F(DataImporterService, CancelStopsARunningImport) {
    // A node that accepts the connection and never answers: movescu waits
    // for it until the import is cancelled.
    const unsigned port = NNetTest::FreePort();
    // The script listens but does not call accept. The system completes connections from the
    // backlog, so a client gets through and then waits for an answer; the probe below takes one
    // place of the sixteen.
    m_silent = Spawn({"/usr/bin/python3", "-c",
                      "import socket,time\ns=socket.socket()\ns.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                      "s.bind(('127.0.0.1'," +
                          std::to_string(port) + "))\ns.listen(16)\ntime.sleep(600)"});
    ASSERT_GT(m_silent, 0);
    ASSERT_TRUE(WaitUntil([&] { return NNetTest::CRawPeer::Connect(port).IsOpen(); }));
    CSDBImport import;
    import.m_studyUid = CGUID(kStudy.c_str());
    import.m_receivingAETitle = L"STORE";
    const auto importer = MakeImporter(import, L"9.9.4", L"SILENT", static_cast<int>(port));
    ASSERT_TRUE(importer);
    ASSERT_TRUE(importer->IsConnected());

    // Import blocks until the job ends, so it needs a thread of its own while this one cancels it.
    auto running = std::async(std::launch::async, [&] { return importer->Import(); });
    // Waiting until the service lists the job makes sure that the cancel meets a running import
    // and not one that has yet to start.
    ASSERT_TRUE(WaitUntil([&] { return Receives().size() == 1; }));
    importer->Cancel();
    // The deadline turns a cancel without effect into a test failure before the result is fetched.
    ASSERT_EQ(running.wait_for(NTest::kDeadline), std::future_status::ready);
    EXPECT_EQ(running.get().GetValue(), 0xFE00);
    // The cancel also ends the importer's connection, which is why the later Import cannot reach
    // the service.
    EXPECT_FALSE(importer->IsConnected());
    // The service stopped its movescu: the job ended as cancelled, not by
    // movescu's own time-out.
    ASSERT_TRUE(WaitUntil([&] { return Receives()[0].m_number6 == 1; }));
    // The job itself carries the cancel status, so it was the service that ended it and not just
    // the importer that gave up waiting.
    EXPECT_EQ(Receives()[0].m_number3, 0xFE00u);

    // Later imports report the cancel and reach no service.
    EXPECT_EQ(importer->Import().GetValue(), 0xFE00);
    // Still one job: the second Import was answered by the importer alone.
    EXPECT_EQ(Receives().size(), 1u);
}

TEST_F(DataImporterService, DisconnectedImporterReachesNoService) {
    CSDBImport import;
    import.m_studyUid = CGUID(kStudy.c_str());
    // The test double picks its answer by the called title: FAIL gives 0xA700 and CANCEL, further
    // down, gives 0xFE00.
    const auto importer = MakeImporter(import, L"9.9.5", L"FAIL");
    ASSERT_TRUE(importer);
    EXPECT_EQ(importer->Import().GetValue(), 0xA700);
    importer->Disconnect();
    // After Disconnect the importer reports the cancel status, although Cancel was not called.
    EXPECT_EQ(importer->Import().GetValue(), 0xFE00);
    // The only job is that of the first Import; the one after Disconnect left no trace at the
    // service.
    EXPECT_EQ(Receives().size(), 1u);
    // The service's own cancel status passes unchanged.
    const auto cancelled = MakeImporter(import, L"9.9.6", L"CANCEL");
    // This importer is still connected, so the status comes from the service and not from the
    // importer's own cancel handling.
    EXPECT_EQ(cancelled->Import().GetValue(), 0xFE00);
}

} // namespace dataimporter_test
