// The connection service program as its clients and its peers meet it: the
// real program and the real database service each run in a process of
// their own over a data root of the test's; the workstation's client reads
// and changes the settings, DCMTK's storescu sends studies made by pydicom,
// DCMTK's dcmqrscp serves the database service's import requests, a signed
// configuration document holds the settings of a run, and what lies in the
// store is compared with dcmdump and asked of the database service.
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/xmlutil.h"
#include "caseshelf/datafileops.h"
#include "caseshelf/loadstrategy.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/file.h"
#include "platform/filemark.h"
#include "platform/localpipe.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/connection/cnserver.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/generated/dbmessages.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"

#include "xmlsign_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cnservice_test {

constexpr NDcm::CTag kLevel{0x0008, 0x0052};
const char kScripts[] = LV_CN_TEST_SCRIPTS;

// A client that counts the receive (or transmit) events of each mode.
template <class Info>
class CCountingClient : public CSCN_CIClient {
public:
    int Count(typename Info::EMode mode) {
        std::lock_guard guard(m_lock);
        return m_counts[mode];
    }

protected:
    bool OnEvent(const Info& info) override {
        {
            std::lock_guard guard(m_lock);
            ++m_counts[info.GetMode()];
        }
        return CSCN_CIClient::OnEvent(info);
    }
    using CSCN_CIClient::OnEvent;

private:
    std::mutex m_lock;
    std::map<int, int> m_counts;
};
using CEventClient = CCountingClient<CSCNReceiveEventInfo>;
using CTransmitClient = CCountingClient<CSCNTransmitEventInfo>;

class CnServiceTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        // The keys the workstation and the service program use.
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
        // The test's own data files of the store are named by UIDs.
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337"));
        m_store = m_dir / "store";
        m_spool = m_dir / "spool";
        std::filesystem::create_directories(m_store);
        const std::string tag = std::to_string(::getpid());
        m_dbPipe = "\\\\.\\pipe\\LvCnTest" + tag + "\\Database";
        m_cnPipe = "\\\\.\\pipe\\LvCnTest" + tag + "\\Connect";
        m_port = NNetTest::FreePort();
        CGKey app, service;
        ASSERT_TRUE(app.OpenApp(CString(), true, false) && service.Open(app, L"ConnectionService", true));
        ASSERT_TRUE(service.SetTagCString(L"AETitle", L"LVCN") && service.SetTagDWORD(L"Port", m_port));
        SetOrigin(L"CT Room 1", L"MODALITY", L"", 104);
        ASSERT_NO_FATAL_FAILURE(StartDatabase());
        ASSERT_NO_FATAL_FAILURE(StartService());
    }
    void TearDown() override {
        m_service.reset();
        m_database.reset();
        CServiceRegistryTest::TearDown();
    }
    // With the installation's serial number as the workstation starts it, or
    // without one; then the further arguments.
    void StartService(const std::vector<std::string>& more = {}, bool serial = true) {
        std::vector<std::string> command{LV_CN_SERVICE, m_cnPipe, "--database", m_dbPipe,
                                         "--store",     m_store,  "--spool",    m_spool};
        if (serial) command.insert(command.end(), {"--serial", "31337"});
        command.insert(command.end(), more.begin(), more.end());
        m_service =
            std::make_unique<NNetTest::CProcess>(command, m_dir / ("service" + std::to_string(++m_starts) + ".log"));
        ASSERT_TRUE(NTest::WaitUntil([&] { return bool(Connect()); })) << ServiceLog();
    }
    std::string DatabaseLog() const { return NTest::ReadFile(m_dir / "database.log"); }
    std::string ServiceLog() const { return NTest::ReadFile(m_dir / ("service" + std::to_string(m_starts) + ".log")); }

    template <class Client = CSCN_CIClient>
    ref_ptr<Client> Connect() {
        ref_ptr<Client> client(new Client());
        if (client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(m_cnPipe).GetString(), 2000) != 1)
            return ref_ptr<Client>();
        return client;
    }
    ref_ptr<CSDB_Local_Client> OpenDatabase() {
        ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(CString()));
        if (!client->OpenOstrelConnection(CString::FromUtf8(m_dbPipe), 2000)) return ref_ptr<CSDB_Local_Client>();
        return client;
    }
    // As the start-up import of "registry.xml" writes an origin.
    static void SetOrigin(const wchar_t* name, const wchar_t* aeTitle, const wchar_t* host, DWORD port) {
        CGKey app, origin;
        ASSERT_TRUE(app.OpenApp(CString(), true, false) &&
                    origin.Open(app, CString(L"ConnectionService\\Origins\\") + name, true));
        ASSERT_TRUE(origin.SetTagCString(L"Name", name) && origin.SetTagCString(L"AETitle", aeTitle) &&
                    origin.SetTagCString(L"HostName", host) && origin.SetTagDWORD(L"Port", port));
    }
    // The value 1 or 0, or none (kUnset) for the service's default.
    static constexpr int kUnset = -1;
    static void SetAcceptUnknown(int accept) {
        CGKey app, service;
        ASSERT_TRUE(app.OpenApp(CString(), true, false) && service.Open(app, L"ConnectionService", true));
        if (accept == kUnset)
            service.DeleteTag(L"AcceptUnknownOrigins");
        else
            ASSERT_TRUE(service.SetTagDWORD(L"AcceptUnknownOrigins", static_cast<DWORD>(accept)));
    }
    // The SOP Instance UIDs the database service lists at the image level.
    std::set<std::string> StoredInstances() {
        std::set<std::string> uids;
        ref_ptr<CSDB_Local_Client> client = OpenDatabase();
        if (!client) return uids;
        NDcm::CSet query;
        query.InsertValue(kLevel, L"IMAGE");
        query.InsertValue(NDcm::tagSOPInstanceUID, CString());
        RGQ<NDcm::CSet> results;
        if (client->Query(query, &results, 0))
            for (int i = 0; i < results.GetSize(); ++i)
                uids.insert(results[i]->GetString(NDcm::tagSOPInstanceUID).ToUtf8());
        client->Close();
        return uids;
    }
    int StudyCount() {
        ref_ptr<CSDB_Local_Client> client = OpenDatabase();
        NDcm::CSet query;
        query.InsertValue(kLevel, L"STUDY");
        RGQ<NDcm::CSet> results;
        const bool ok = client && client->Query(query, &results, 0);
        if (client) client->Close();
        return ok ? results.GetSize() : -1;
    }
    // pydicom's images: count of them over studies of two series each, or
    // of the count of series given.
    std::string MakeImages(int count, int studies = 2, int series = 2) {
        const std::string folder = m_dir / ("source" + std::to_string(++m_sources));
        std::string out;
        EXPECT_EQ(NTest::Run(std::string(kScripts) + "/make_studies.py '" + folder + "' " + std::to_string(count) +
                                 " " + std::to_string(studies) + " " + std::to_string(series) + " 2>&1",
                             &out),
                  0)
            << out;
        return folder;
    }
    // The database service's answer to an import request of the study
    // from the node, sent by the protocol; 0xDEAD when there is none.
    unsigned long ImportRequest(const wchar_t* protocol, const std::string& study, const wchar_t* node) {
        CDMOD_Import_01 request;
        request.m_uid = CString::FromUtf8(study);
        request.m_text8 = CString(node);
        OSTREL_ID* raw = nullptr;
        EXPECT_TRUE(request.Write(&raw));
        COstrelBlock block(raw);
        ref_ptr<NSessionTest::CTestClient> client(new NSessionTest::CTestClient(protocol, 4));
        if (client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(m_dbPipe).GetString(), 10000) != 1) return 0xDEAD;
        OSTREL_ID* reply = nullptr;
        const bool sent = client->SendMsg(block.get(), &reply, INFINITE_TICK);
        COstrelBlock answer(reply);
        client->Close();
        CDMOD_Return_01 ret;
        unsigned long length = reply ? reply->GetLength() : 0;
        if (!sent || !reply || std::memcmp(reply->code, "Retu", 4) != 0 || !ret.Read(reply, &length, nullptr))
            return 0xDEAD;
        return static_cast<unsigned long>(ret.m_value.GetValue());
    }
    static constexpr unsigned long kBadValue = 0x20000104, kNoConnectionService = 0x20000107;
    void StartDatabase(const std::vector<std::string>& more = {}) {
        std::vector<std::string> command{LV_DB_SERVICE, m_dbPipe, "--serial", "31337", "--folders", m_store + "/folders.db"};
        command.insert(command.end(), more.begin(), more.end());
        m_database = std::make_unique<NNetTest::CProcess>(command, m_dir / "database.log");
        ASSERT_TRUE(NTest::WaitUntil([&] { return bool(OpenDatabase()); }));
    }
    // storescu's exit code; its log in the file when one is named.
    int Send(const std::string& files, const std::string& callingAe = "MODALITY", const std::string& calledAe = "LVCN",
             const std::string& log = "/dev/null") {
        return NTest::Run("TCP_NODELAY=1 storescu -v +sd -aet " + callingAe + " -aec " + calledAe + " localhost " +
                          std::to_string(m_port) + " " + files + " >'" + log + "' 2>&1");
    }

    static std::vector<std::string> Files(const std::string& folder, std::initializer_list<int> numbers) {
        std::vector<std::string> list;
        for (const int i : numbers) {
            char name[32];
            std::snprintf(name, sizeof name, "/img%05d.dcm", i);
            list.push_back(folder + name);
        }
        return list;
    }
    static std::string Element(const std::string& file, const char* tag) {
        std::string out;
        EXPECT_EQ(
            NTest::Run(std::string("dcmdump -q +P ") + tag + " '" + file + "' | sed 's/.*\\[\\(.*\\)\\].*/\\1/'", &out),
            0);
        return out.substr(0, out.find('\n'));
    }
    static std::string InstanceUid(const std::string& file) { return Element(file, "0008,0018"); }
    // A copy of the file with another patient's name: the same object
    // changed.
    std::string ChangedCopy(const std::string& file) {
        const std::string copy = m_dir / ("changed" + std::to_string(++m_sources) + ".dcm");
        std::filesystem::copy_file(file, copy);
        std::string out;
        EXPECT_EQ(NTest::Run("dcmodify -nb -m '(0010,0010)=Changed^Copy' '" + copy + "' 2>&1", &out), 0) << out;
        return copy;
    }
    // The files' study as a module's save gives it to the store: its data
    // file, added by the database service.
    void HoldStudy(const std::vector<std::string>& files) {
        RG<CString> sources, created, failed;
        for (const std::string& file : files) {
            const std::string copy = m_dir / ("held" + std::to_string(++m_sources));
            std::filesystem::copy_file(file, copy);
            sources.Add(CString::FromUtf8(copy));
        }
        ASSERT_TRUE(
            NCaseShelf::ConvertDicomPart10Files(&created, &failed, sources, CString::FromUtf8(m_store), nullptr));
        ASSERT_EQ(created.GetSize(), 1);
        ref_ptr<CSDB_Local_Client> client = OpenDatabase();
        CGUID added;
        ASSERT_TRUE(client && client->AddData(created[0], RG<CGUID>(), CString(), true, &added));
        client->Close();
    }
    int StoreFolders() const {
        int folders = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_store)) folders += entry.is_directory();
        return folders;
    }
    // The study of the files opens as the viewer opens a stored study (the
    // folder the database service names, read through its DICOMDIR) with
    // their objects and no other, each equal to its file; dciodvfy finds
    // no error in the DICOMDIR but the characters of the store's own
    // File-set ID and file names ("Lumivue/Study", "IMG00000.DCM"), which
    // are no media file set's.
    void ExpectOpens(const std::vector<std::string>& files) {
        std::set<std::string> expected;
        for (const std::string& file : files) expected.insert(InstanceUid(file));
        const CGUID study(CString::FromUtf8(Element(files[0], "0020,000d")));
        std::set<std::string> loaded;
        CString folder;
        ASSERT_TRUE(NTest::WaitUntil([&] {
            const std::set<std::string> stored = StoredInstances();
            if (!std::includes(stored.begin(), stored.end(), expected.begin(), expected.end())) return false;
            ref_ptr<CSDB_Local_Client> client = OpenDatabase();
            const bool named = client && client->GetFilename(study, &folder);
            if (client) client->Close();
            if (!named) return false;
            loaded.clear();
            const std::unique_ptr<CDPatient> patient = NCaseShelf::CLoadStrategy(folder, false, false).LoadAll();
            if (!patient || patient->GetStudyCount() != 1) return false;
            const CDStudy* opened = patient->GetStudy(0);
            for (int i = 0; i < opened->GetSeriesCount(); ++i)
                for (int j = 0; j < opened->GetSeries(i)->GetImageCount(); ++j)
                    loaded.insert(opened->GetSeries(i)->GetImage(j)->GetInstanceUID().ToString().ToUtf8());
            return loaded == expected;
        })) << loaded.size()
            << " of " << expected.size() << ServiceLog() << DatabaseLog();
        EXPECT_EQ(std::filesystem::path(folder.ToUtf8()).parent_path(), std::filesystem::path(m_store));
        std::string all, out;
        for (const std::string& file : files) all += " '" + file + "'";
        EXPECT_EQ(
            NTest::Run(std::string(kScripts) + "/compare_received.py '" + folder.ToUtf8() + "'" + all + " 2>&1", &out),
            0)
            << out;
        EXPECT_EQ(NTest::Run("dciodvfy -new '" + folder.ToUtf8() +
                                 "/DICOMDIR' 2>&1 | grep '^Error' | grep -v -E "
                                 "'(FileSetID\\(0004,1130\\)|ReferencedFileID\\(0004,1500\\)).*"
                                 "Value invalid for this VR \\[CS\\] = <(Lumivue/Study|[A-Z0-9]+\\.DCM)>'",
                             &out),
                  1)
            << out;
    }

    // dcmqrscp holding the source's images, knowing the service as its
    // move destination "LVCN", an origin "Archive" of the settings, and the
    // connection service's pipe where the database service finds it.
    void StartArchive(const std::string& source, std::unique_ptr<NNetTest::CProcess>* qrscp) {
        const unsigned qrPort = NNetTest::FreePort();
        NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(qrPort, m_dir / "qrdb",
                                                                 "lvcn = (LVCN, 127.0.0.1, " + std::to_string(m_port) +
                                                                     ")\n"));
        std::filesystem::create_directories(m_dir / "qrdb");
        *qrscp = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{"dcmqrscp", "-c", m_dir / "qr.cfg"},
                                                      m_dir / "dcmqrscp.log");
        ASSERT_TRUE(NNetTest::WaitListening(qrPort));
        std::string out;
        ASSERT_EQ(NTest::Run("storescu -aec QRSCP 127.0.0.1 " + std::to_string(qrPort) + " +sd '" + source + "' 2>&1",
                             &out),
                  0)
            << out;
        SetOrigin(L"Archive", L"QRSCP", L"127.0.0.1", qrPort);
        CGKey services;
        ASSERT_TRUE(services.OpenVestral(L"Services", true, false) &&
                    services.SetTagCString(CSCN_CIClient::kPipeSetting, CString::FromUtf8(m_cnPipe)));
    }

    std::string m_store, m_spool, m_dbPipe, m_cnPipe;
    unsigned m_port = 0;
    int m_starts = 0, m_sources = 0;
    std::unique_ptr<NNetTest::CProcess> m_database, m_service;
};

// The settings as the clients read them, a destination and an origin changed
// by one client and read by another, the receive table, the empty
// transmission queue, and the imports, which this service answers as
// failures.
TEST_F(CnServiceTest, ServesItsSettingsAndRefusesTheJobsItDoesNotRun) {
    ref_ptr<CSCN_CIClient> a = Connect(), b = Connect();
    ASSERT_TRUE(a && b);
    CSCNTransmitParam param;
    ASSERT_TRUE(a->GetTransmissionParam(&param));
    EXPECT_EQ(param.m_text1, CString(L"LVCN"));
    EXPECT_EQ(param.m_number3, m_port);
    EXPECT_EQ(param.m_number1, 2u);

    RG<CGUID> uids;
    RG<CString> names, texts2, texts3, titles;
    ASSERT_TRUE(a->GetOriginList(&uids, &names, &texts2, &texts3, &titles));
    ASSERT_EQ(uids.GetSize(), 1);
    EXPECT_EQ(names[0], CString(L"CT Room 1"));
    EXPECT_EQ(titles[0], CString(L"MODALITY"));
    CSCNOrigin origin;
    ASSERT_TRUE(a->GetOrigin(uids[0], &origin));
    EXPECT_EQ(origin.m_port, 104u);
    // The UID the service gave the origin stays.
    RG<CGUID> again;
    ASSERT_TRUE(b->GetOriginList(&again, &names));
    ASSERT_EQ(again.GetSize(), 1);
    EXPECT_EQ(again[0], uids[0]);
    origin.m_hostName = L"ct1.example";
    ASSERT_TRUE(a->ModifyOrigin(origin));
    CSCNOrigin read;
    ASSERT_TRUE(b->GetOrigin(uids[0], &read));
    EXPECT_EQ(read.m_hostName, CString(L"ct1.example"));
    EXPECT_FALSE(b->GetOrigin(CGUID(L"1.2.3.4"), &read));

    CSCNDestination pacs;
    pacs.m_text1 = L"PACS";
    pacs.m_text3 = L"ARCHIVE";
    pacs.m_text4 = L"pacs.example";
    pacs.m_number10 = 11112;
    ASSERT_TRUE(a->ModifyDestination(pacs));
    const CGUID uid = b->GetDestinationUID(L"PACS");
    ASSERT_TRUE(uid.IsValid());
    CSCNDestination got;
    ASSERT_TRUE(b->GetDestination(uid, &got));
    EXPECT_EQ(got.m_text3, CString(L"ARCHIVE"));
    EXPECT_EQ(got.m_text4, CString(L"pacs.example"));
    EXPECT_EQ(got.m_number10, 11112u);
    got.m_number10 = 104;
    ASSERT_TRUE(b->ModifyDestination(got));
    ASSERT_TRUE(a->GetDestination(uid, &got));
    EXPECT_EQ(got.m_number10, 104u);
    // Kept in the settings, where the start-up import would have put it.
    CGKey app, key;
    ASSERT_TRUE(app.OpenApp(CString(), false, false) && key.Open(app, L"ConnectionService\\Destinations\\PACS"));
    EXPECT_EQ(key.GetTagCString(L"AETitle", CString()), CString(L"ARCHIVE"));
    EXPECT_EQ(key.GetTagDWORD(L"Port", 0), 104u);

    CSCNReceive receive;
    receive.m_uid = CGUID(L"1.2.826.0.1.3680043.2.1125.5.1");
    receive.m_text1 = L"by hand";
    ASSERT_TRUE(a->ModifyReceive(receive));
    RG<CGUID> receives;
    RG<CString> receiveNames;
    ASSERT_TRUE(b->GetReceiveList(&receives, &receiveNames));
    ASSERT_EQ(receives.GetSize(), 1);
    EXPECT_EQ(receiveNames[0], CString(L"by hand"));
    RGQ<CSCNReceiveEventInfo> running;
    ASSERT_TRUE(b->GetOngoingReceiveSeq(&running));
    EXPECT_EQ(running.GetSize(), 0);

    // The transmission queue is empty: its queries answer nothing, and the
    // operations on a job that is not there fail as not found.
    CSCNTransmission transmission;
    CSCNTransmitEventInfo info;
    RGQ<CSCNTransmissionShort> rows;
    int count1 = -1, count2 = -1;
    RG<CGUID> jobs;
    RG<CString> jobNames;
    struct SCase {
        const char* name;
        std::function<bool()> call;
        bool answered;
    };
    const SCase calls[] = {
        {"ModifyTransmission", [&] { return a->ModifyTransmission(transmission); }, false},
        {"GetTransmissionList", [&] { return a->GetTransmissionList(CNSvc_TT_Pending, &jobs, &jobNames); }, true},
        {"GetTransmission", [&] { return a->GetTransmission(CNSvc_TT_Pending, uid, &transmission); }, false},
        {"GetTransmissionSeq", [&] { return a->GetTransmissionSeq(CNSvc_TT_Completed, &rows); }, true},
        {"GetTransmissionStatus", [&] { return a->GetTransmissionStatus(CNSvc_TT_Pending, &count1, &count2); }, true},
        {"GetOngoingTransmList", [&] { return a->GetOngoingTransmList(&jobs); }, true},
        {"GetOngoingTransmission", [&] { return a->GetOngoingTransmission(uid, &info); }, false},
        {"StopTransmReceive", [&] { return a->StopTransmReceive(CNSvc_ActivityType(2), uid); }, false},
        {"UpdateForwardiaMgr", [&] { return a->UpdateForwardiaMgr(); }, true},
    };
    for (const SCase& c : calls) {
        EXPECT_EQ(c.call(), c.answered) << c.name;
        if (!c.answered) {
            EXPECT_EQ(a->GetError(), 2u) << c.name;
        }
    }
    EXPECT_EQ(jobs.GetSize(), 0);
    EXPECT_EQ(rows.GetSize(), 0);
    EXPECT_EQ(count1, 0);
    EXPECT_EQ(count2, 0);
    NDcm::CSet identifier;
    identifier.InsertValue(NDcm::tagStudyInstanceUID, L"1.2.3");
    EXPECT_NE(
        a->ImportData(L"NODE", L"localhost", 104, L"LVCN", NDcm::CCommandRQ::EPriority(0), identifier, uid).GetValue(),
        0);
    a->Close();
    b->Close();
    EXPECT_NE(ServiceLog().find("ModifyTransmission: no destination has the UID"), std::string::npos) << ServiceLog();
    // The import goes to the node, which does not listen: its failure names it.
    EXPECT_NE(ServiceLog().find("C-MOVE from NODE to LVCN failed"), std::string::npos) << ServiceLog();
}

// A thousand objects of two studies from storescu: each acknowledged, in its
// study's folder of the store equal to its source but for the file meta
// information, listed by the database service; one receive job with its
// events to a client that listens.
TEST_F(CnServiceTest, ReceivesAThousandObjectsIntoTheStore) {
    const std::string source = MakeImages(1000);
    ref_ptr<CEventClient> listener = Connect<CEventClient>();
    ASSERT_TRUE(listener);
    // Started by asking for the running receives: the client then follows them.
    RGQ<CSCNReceiveEventInfo> running;
    ASSERT_TRUE(listener->GetOngoingReceiveSeq(&running));
    const std::string log = m_dir / "storescu.log";
    ASSERT_EQ(Send("'" + source + "'", "MODALITY", "LVCN", log), 0) << NTest::ReadFile(log);
    ASSERT_TRUE(NTest::WaitUntil([&] { return StoredInstances().size() == 1000; }))
        << StoredInstances().size() << ServiceLog();
    EXPECT_EQ(StudyCount(), 2);
    std::string out;
    EXPECT_EQ(
        NTest::Run(std::string(kScripts) + "/compare_received.py '" + m_store + "' '" + source + "'/*.dcm 2>&1", &out),
        0)
        << out;
    ASSERT_TRUE(NTest::WaitUntil([&] { return listener->Count(CSCNReceiveEventInfo::Ended) == 1; }));
    EXPECT_EQ(listener->Count(CSCNReceiveEventInfo::Started), 1);
    EXPECT_EQ(listener->Count(CSCNReceiveEventInfo::Progress), 1000);
    RGQ<CSCNReceiveShort> rows;
    ASSERT_TRUE(listener->GetReceiveSeq(&rows));
    ASSERT_EQ(rows.GetSize(), 1);
    EXPECT_EQ(rows[0]->m_name, CString(L"CT Room 1"));
    EXPECT_EQ(rows[0]->m_value1, 1000u);
    EXPECT_EQ(rows[0]->m_value2, 0u);
    listener->Close();
}

// One study sent object by object, one association each, by four senders
// at once: every object is listed, each association a receive job of its own.
TEST_F(CnServiceTest, ReceivesAStudySentOneAssociationPerObject) {
    const std::string source = MakeImages(100, 1);
    std::string out;
    ASSERT_EQ(NTest::Run("cd '" + source +
                             "' && ls *.dcm | split -n r/4 - part. && for p in part.*; do "
                             "(for f in $(cat $p); do TCP_NODELAY=1 storescu -aet MODALITY -aec LVCN localhost " +
                             std::to_string(m_port) + " $f || echo FAILED $f; done) & done; wait 2>&1",
                         &out),
              0);
    EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
    ASSERT_TRUE(NTest::WaitUntil([&] { return StoredInstances().size() == 100; }))
        << StoredInstances().size() << ServiceLog() << DatabaseLog();
    EXPECT_EQ(StudyCount(), 1);
    ref_ptr<CSCN_CIClient> client = Connect();
    RGQ<CSCNReceiveShort> rows;
    ASSERT_TRUE(client && client->GetReceiveSeq(&rows));
    EXPECT_EQ(rows.GetSize(), 100);
    client->Close();
}

// Each received study opens as the viewer opens a study of the store: the
// database service names its folder, whose DICOMDIR (valid for dcmdump)
// names every object received, each equal to its source. A study received
// in one association; more of its images, a new series and one image again,
// in a second; a study the store already held through an add of its folder
// given one more image.
TEST_F(CnServiceTest, OpensEachReceivedStudyAsTheViewerLoadsIt) {
    // Three series of a study, and a study of two series.
    const std::string received = MakeImages(9, 1, 3), held = MakeImages(4, 1, 2);
    ASSERT_NO_FATAL_FAILURE(HoldStudy(Files(held, {0, 1, 2})));
    const struct {
        const char* what;
        std::vector<std::string> sent;
        // What the study holds afterwards.
        std::vector<std::string> study;
    } cases[] = {
        {"a new study", Files(received, {0, 1, 3, 4}), Files(received, {0, 1, 3, 4})},
        {"more of its images in a second association", Files(received, {2, 5, 8, 0}),
         Files(received, {0, 1, 2, 3, 4, 5, 8})},
        {"one more image of a study the store held", Files(held, {3}), Files(held, {0, 1, 2, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string list;
        for (const std::string& file : c.sent) list += " '" + file + "'";
        const std::string log = m_dir / "storescu.log";
        ASSERT_EQ(Send(list, "MODALITY", "LVCN", log), 0) << NTest::ReadFile(log);
        ASSERT_NO_FATAL_FAILURE(ExpectOpens(c.study));
        EXPECT_EQ(StudyCount(), 2);
        EXPECT_EQ(StoreFolders(), 2);
    }
    // Nothing left behind in the service's own folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_spool + "/received"));
}

// Without a serial number the service makes no UID for a new study folder:
// it refuses each object (0xA700) rather than answer one it could never
// store, and keeps nothing of it.
TEST_F(CnServiceTest, RefusesObjectsWithoutASerialNumber) {
    m_service->Kill(SIGKILL);
    ASSERT_NE(m_service->Wait(NTest::kDeadlineMs), -1);
    ASSERT_NO_FATAL_FAILURE(StartService({}, false));
    const std::string source = MakeImages(2, 1);
    const std::string log = m_dir / "storescu.log";
    Send("'" + source + "'", "MODALITY", "LVCN", log);
    // 0xA700 as storescu names it; it sends no more after a refusal.
    EXPECT_NE(NTest::ReadFile(log).find("Received Store Response (Refused: OutOfResources)"), std::string::npos)
        << NTest::ReadFile(log);
    EXPECT_EQ(NTest::ReadFile(log).find("Received Store Response (Success)"), std::string::npos)
        << NTest::ReadFile(log);
    ASSERT_TRUE(NTest::WaitUntil([&] {
        ref_ptr<CSCN_CIClient> client = Connect();
        RGQ<CSCNReceiveShort> rows;
        const bool ended = client && client->GetReceiveSeq(&rows) && rows.GetSize() == 1 && rows[0]->m_value1 == 0 &&
                           rows[0]->m_value2 >= 1 && rows[0]->m_value4 == 0xA700u;
        if (client) client->Close();
        return ended;
    }));
    EXPECT_TRUE(StoredInstances().empty());
    EXPECT_EQ(StoreFolders(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_spool + "/received"));
}

// What a kill of the service leaves in an ended association's folder at
// each step of storing its objects, finished at the next start: every
// object in its study, each study once in the store and in the index.
TEST_F(CnServiceTest, StoresWhatAKillLeftAtTheNextStart) {
    namespace fs = std::filesystem;
    // The association's folder with its objects, as the receive leaves it.
    const auto received = [&](const std::vector<std::string>& files) {
        const fs::path folder = fs::path(m_spool) / "received" / ("2.25." + std::to_string(++m_sources));
        fs::create_directories(folder);
        for (const std::string& file : files) fs::copy_file(file, folder / (InstanceUid(file) + ".dcm"));
        return folder;
    };
    // ... or with objects in the slots the receive writes them into: each
    // slot holds its file (none: empty), marked whole as the receive marks
    // an object before its answer, then changed as the case says.
    enum class ESlot { whole, changed, cutShort, unmarked, empty };
    const auto inSlots = [&](const std::vector<std::pair<std::string, ESlot>>& slots) {
        const fs::path folder = fs::path(m_spool) / "received" / ("2.25." + std::to_string(++m_sources));
        fs::create_directories(folder);
        int n = 0;
        for (const auto& [file, state] : slots) {
            const fs::path slot = folder / (std::to_string(++n) + ".slot");
            if (state == ESlot::empty) {
                NTest::WriteFile(slot, "");
                continue;
            }
            fs::copy_file(file, slot);
            if (state != ESlot::unmarked) {
                CFile marked;
                ASSERT_TRUE(marked.Open(CString::FromUtf8(slot.string()), CFile::modeReadWrite));
                ASSERT_EQ(NPlat::MarkWhole(marked, InstanceUid(file)), NPlat::EFileMark::marked);
            }
            if (state == ESlot::changed) {
                std::fstream bytes(slot, std::ios::in | std::ios::out | std::ios::binary);
                bytes.seekg(-3, std::ios::end);
                const char byte = static_cast<char>(bytes.get());
                bytes.seekp(-3, std::ios::end);
                bytes.put(static_cast<char>(~byte));
            }
            if (state == ESlot::cutShort) fs::resize_file(slot, fs::file_size(slot) - 40);
        }
    };
    // ... and with them made a data file inside it.
    const auto converted = [&](const std::vector<std::string>& files) {
        const fs::path folder = received(files);
        RG<CString> sources, created, failed;
        for (const auto& entry : fs::directory_iterator(folder)) sources.Add(CString::FromUtf8(entry.path().string()));
        EXPECT_TRUE(NCaseShelf::ConvertDicomPart10Files(&created, &failed, sources, CString::FromUtf8(folder.string()),
                                                        nullptr));
        EXPECT_EQ(created.GetSize(), 1);
        return std::pair{folder, fs::path(created.GetSize() ? created[0].ToUtf8() : std::string())};
    };
    const struct {
        const char* what;
        // Images of a study the store holds first, and those received.
        std::vector<int> held, sent;
        std::function<void(const std::vector<std::string>& sent)> left;
    } cases[] = {
        {"objects received", {}, {0, 1, 2}, [&](const auto& sent) { received(sent); }},
        {"a data file made", {}, {0, 1, 2}, [&](const auto& sent) { converted(sent); }},
        {"a data file moved into the store, not added",
         {},
         {0, 1, 2},
         [&](const auto& sent) {
             const auto [folder, dataFile] = converted(sent);
             NTest::WriteFile(folder / "added.txt", dataFile.filename().string() + "\n");
             fs::rename(dataFile, fs::path(m_store) / dataFile.filename());
         }},
        {"a data file of a held study and its change set begun",
         {0, 1},
         {2},
         [&](const auto& sent) {
             const auto [folder, dataFile] = converted(sent);
             fs::create_directories(folder / "change");
             NTest::WriteFile(folder / "change" / "DICOMDIR", "cut short");
         }},
        {"a data file of objects the held study already has",
         {0, 1, 2},
         {1, 2},
         [&](const auto& sent) { converted(sent); }},
        // Only what was whole when it was answered: an object sent twice is
        // kept as it came the last time it was whole.
        {"objects in their slots beside slots never answered",
         {},
         {0, 1, 2},
         [&](const auto& sent) {
             const std::string images = fs::path(sent[0]).parent_path().string();
             const auto image = [&](int i) { return Files(images, {i})[0]; };
             inSlots({{ChangedCopy(sent[0]), ESlot::whole},
                      {sent[0], ESlot::whole},
                      {image(3), ESlot::changed},
                      {sent[1], ESlot::whole},
                      {ChangedCopy(sent[1]), ESlot::cutShort},
                      {image(4), ESlot::cutShort},
                      {image(5), ESlot::unmarked},
                      {std::string(), ESlot::empty},
                      {sent[2], ESlot::whole},
                      {ChangedCopy(sent[2]), ESlot::changed},
                      {image(6), ESlot::empty}});
         }},
    };
    int studies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = MakeImages(7, 1, 1);
        std::vector<std::string> sent, study;
        for (const int i : c.sent) sent.push_back(Files(source, {i})[0]);
        for (const int i : c.held) study.push_back(Files(source, {i})[0]);
        if (!c.held.empty()) {
            ASSERT_NO_FATAL_FAILURE(HoldStudy(study));
        }
        for (const std::string& file : sent)
            if (std::find(study.begin(), study.end(), file) == study.end()) study.push_back(file);
        m_service->Kill(SIGKILL);
        ASSERT_NE(m_service->Wait(NTest::kDeadlineMs), -1);
        c.left(sent);
        ASSERT_NO_FATAL_FAILURE(StartService());
        ASSERT_NO_FATAL_FAILURE(ExpectOpens(study));
        ++studies;
        EXPECT_EQ(StudyCount(), studies);
        EXPECT_EQ(StoreFolders(), studies);
        EXPECT_TRUE(NTest::WaitUntil([&] { return fs::is_empty(m_spool + "/received"); }));
    }
}

// An object sent twice in one association, changed the first time, is
// stored as it came the second time, in either way the receive makes an
// object durable before its answer: synced with the mark that proves it
// whole, or, where the file system keeps no marks (the platform's stand-in
// for one), synced and then named.
TEST_F(CnServiceTest, StoresTheLastOfAnObjectSentTwiceWithOrWithoutMarks) {
    const struct {
        const char* what;
        bool marks;
        const char* logged;
    } cases[] = {
        {"with marks", true, "objects received, each synced before its answer with its mark"},
        {"without marks", false, "the file system keeps no marks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_service->Kill(SIGKILL);
        ASSERT_NE(m_service->Wait(NTest::kDeadlineMs), -1);
        if (!c.marks) ::setenv("LV_TEST_NO_FILE_MARKS", "1", 1);
        StartService();
        ::unsetenv("LV_TEST_NO_FILE_MARKS");
        const std::string source = MakeImages(3, 1, 1);
        const std::vector<std::string> images = Files(source, {0, 1, 2});
        const std::string log = m_dir / "storescu.log";
        ASSERT_EQ(Send("'" + ChangedCopy(images[0]) + "' '" + images[0] + "' '" + images[1] + "' '" +
                           ChangedCopy(images[2]) + "' '" + images[2] + "'",
                       "MODALITY", "LVCN", log),
                  0)
            << NTest::ReadFile(log);
        ASSERT_NO_FATAL_FAILURE(ExpectOpens(images));
        EXPECT_TRUE(NTest::WaitUntil([&] { return ServiceLog().find(c.logged) != std::string::npos; }))
            << ServiceLog();
        EXPECT_TRUE(NTest::WaitUntil([&] { return std::filesystem::is_empty(m_spool + "/received"); }));
    }
}

// Who may send, as the settings say: the called AE title must be the
// service's, an origin's AE title only from its host, other AE titles only
// where the settings accept unknown origins, which they do not unless told.
// A refused peer hears that its calling AE title is not recognized, and the
// service logs why.
TEST_F(CnServiceTest, AcceptsPeersAsTheSettingsSay) {
    SetOrigin(L"Elsewhere", L"FARAWAY", L"192.0.2.7", 104);
    const std::string source = MakeImages(1, 1);
    struct SCase {
        const char* calling;
        const char* called;
        int acceptUnknown;
        bool accepted;
    };
    const SCase cases[] = {
        {"MODALITY", "LVCN", 0, true},      {"OTHER", "LVCN", 0, false},         {"OTHER", "LVCN", 1, true},
        {"FARAWAY", "LVCN", 1, false},      {"modality", "LVCN", 0, true},       {"MODALITY", "NOTME", 1, false},
        {"MODALITY", "LVCN", kUnset, true}, {"STRANGER", "LVCN", kUnset, false},
    };
    int accepted = 0;
    for (const SCase& c : cases) {
        SetAcceptUnknown(c.acceptUnknown);
        const std::string log = m_dir / "storescu.log";
        const int code = Send("'" + source + "'", c.calling, c.called, log);
        EXPECT_EQ(code == 0, c.accepted) << c.calling << " to " << c.called << ": " << NTest::ReadFile(log);
        if (!c.accepted) {
            EXPECT_NE(NTest::ReadFile(log).find("Association Rejected"), std::string::npos) << NTest::ReadFile(log);
        }
        accepted += c.accepted ? 1 : 0;
    }
    // The last, an unknown AE title under the default: rejected for its
    // calling AE title, and logged.
    const std::string log = m_dir / "storescu.log";
    EXPECT_NE(NTest::ReadFile(log).find("Calling AE Title Not Recognized"), std::string::npos) << NTest::ReadFile(log);
    EXPECT_NE(ServiceLog().find("STRANGER@"), std::string::npos) << ServiceLog();
    EXPECT_NE(ServiceLog().find("refused, no origin of this AE title and host"), std::string::npos) << ServiceLog();
    // One receive job per accepted association, none for the refused.
    ASSERT_TRUE(NTest::WaitUntil([&] {
        ref_ptr<CSCN_CIClient> client = Connect();
        RGQ<CSCNReceiveShort> rows;
        const bool listed = client && client->GetReceiveSeq(&rows);
        if (client) client->Close();
        return listed && rows.GetSize() == accepted;
    }));
    EXPECT_EQ(StoredInstances().size(), 1u);
}

// An object whose Study Instance UID is no UID names no folder of the
// store: it is refused with its status and logged, and nothing of it is
// written anywhere; the next object of the association is stored.
TEST_F(CnServiceTest, RefusesAnObjectItCannotStore) {
    const std::string source = MakeImages(2, 1);
    std::string out;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 -c \"import pydicom, sys; d = pydicom.dcmread(sys.argv[1]); "
                         "d.StudyInstanceUID = '1.2/../../outside'; d.save_as(sys.argv[1])\" '" +
                             source + "/img00000.dcm' 2>&1",
                         &out),
              0)
        << out;
    const std::string log = m_dir / "storescu.log";
    Send("'" + source + "'", "MODALITY", "LVCN", log);
    EXPECT_NE(NTest::ReadFile(log).find("Received Store Response (Error"), std::string::npos) << NTest::ReadFile(log);
    ASSERT_TRUE(NTest::WaitUntil([&] { return StoredInstances().size() == 1; })) << ServiceLog();
    ref_ptr<CSCN_CIClient> client = Connect();
    RGQ<CSCNReceiveShort> rows;
    ASSERT_TRUE(client && client->GetReceiveSeq(&rows));
    ASSERT_EQ(rows.GetSize(), 1);
    EXPECT_EQ(rows[0]->m_value1, 1u);
    EXPECT_EQ(rows[0]->m_value2, 1u);
    EXPECT_EQ(rows[0]->m_value4, 0xA900u);
    client->Close();
    EXPECT_NE(ServiceLog().find("refused (status 43264): the object has no valid Study or SOP Instance UID"),
              std::string::npos)
        << ServiceLog();
    EXPECT_FALSE(std::filesystem::exists(m_dir / "outside"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_store).parent_path() / "outside"));
}

// The database service's own import request, handed on to this service:
// the study moved by C-MOVE from dcmqrscp, an origin of the settings named
// by its AE title in the request's eighth text, lands in the store equal to
// its sources, through either protocol of the database service. An AE title
// that no origin has is a bad value; without the connection service the
// request fails with the code of the missing connection service.
TEST_F(CnServiceTest, HandsTheDatabaseServicesImportRequestOn) {
    const std::string source = MakeImages(6, 2);
    const unsigned qrPort = NNetTest::FreePort();
    NTest::WriteFile(
        m_dir / "qr.cfg",
        NTest::DcmqrscpConfig(qrPort, m_dir / "qrdb", "lvcn = (LVCN, 127.0.0.1, " + std::to_string(m_port) + ")\n"));
    std::filesystem::create_directories(m_dir / "qrdb");
    NNetTest::CProcess qrscp({"dcmqrscp", "-v", "-c", m_dir / "qr.cfg"}, m_dir / "dcmqrscp.log");
    std::string out;
    ASSERT_TRUE(NNetTest::WaitListening(qrPort));
    ASSERT_EQ(
        NTest::Run("storescu -aec QRSCP 127.0.0.1 " + std::to_string(qrPort) + " '" + source + "'/*.dcm 2>&1", &out), 0)
        << out;
    SetOrigin(L"Archive", L"QRSCP", L"127.0.0.1", qrPort);
    {
        CGKey services;
        ASSERT_TRUE(services.OpenVestral(L"Services", true, false) &&
                    services.SetTagCString(CSCN_CIClient::kPipeSetting, CString::FromUtf8(m_cnPipe)));
    }
    // The two studies' UIDs, each with its files.
    std::map<std::string, std::vector<std::string>> studies;
    for (const std::string& name : NTest::ListDir(source)) {
        const std::string file = source + "/" + name;
        ASSERT_EQ(NTest::Run("dcmdump -q -s +P 0020,000d '" + file + "' | sed 's/.*\\[\\(.*\\)\\].*/\\1/'", &out), 0);
        studies[out.substr(0, out.find_first_of("\r\n"))].push_back(file);
    }
    ASSERT_EQ(studies.size(), 2u);
    const std::string first = studies.begin()->first, second = studies.rbegin()->first;
    struct SCase {
        const wchar_t* protocol;
        const std::string& study;
        const wchar_t* node;
        bool serviceRuns;
        unsigned long answer;
    };
    const SCase cases[] = {
        {L"OSTREL-DBS-QR", first, L"QRSCP", true, 0},
        {L"OSTREL-DBS-QR", second, L"NOSUCHNODE", true, kBadValue},
        {L"OSTREL-DBS-LOCAL", second, L"qrscp", true, 0},
        {L"OSTREL-DBS-QR", second, L"QRSCP", false, kNoConnectionService},
    };
    std::size_t imported = 0;
    for (const SCase& c : cases) {
        if (!c.serviceRuns) m_service.reset();
        EXPECT_EQ(ImportRequest(c.protocol, c.study, c.node), c.answer)
            << CString(c.protocol).ToUtf8() << " from " << CString(c.node).ToUtf8() << ": " << ServiceLog();
        if (c.answer != 0) continue;
        imported += studies[c.study].size();
        ASSERT_TRUE(NTest::WaitUntil([&] { return StoredInstances().size() == imported; }))
            << StoredInstances().size() << ServiceLog() << NTest::ReadFile(m_dir / "dcmqrscp.log");
        std::string files;
        for (const std::string& file : studies[c.study]) files += " '" + file + "'";
        EXPECT_EQ(NTest::Run(std::string(kScripts) + "/compare_received.py '" + m_store + "'" + files + " 2>&1", &out),
                  0)
            << out;
    }
    EXPECT_EQ(StudyCount(), 2);
}

// The objects of the service's own move (dcmqrscp moving a study to the
// service's AE title) are synced together at the end of their association,
// as the service logs; objects that a modality sends while that move runs
// are still synced one by one before each answer, and so are those that
// the archive sends on its own with no move running. The service killed
// while the move's objects arrive stores none of them at its restart (the
// import failed, nothing is half added) and the import made again brings
// the whole study, equal to its sources.
TEST_F(CnServiceTest, SyncsTheObjectsOfItsOwnMoveTogether) {
    const std::string source = MakeImages(100, 1, 3);
    const std::string modality = MakeImages(6, 1, 1);
    std::unique_ptr<NNetTest::CProcess> qrscp;
    ASSERT_NO_FATAL_FAILURE(StartArchive(source, &qrscp));
    const std::string study = Element(source + "/img00000.dcm", "0020,000d");
    const std::string received = m_spool + "/received";
    // An association's folder of the running move holds objects.
    const auto moveArrives = [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(received, error))
            if (entry.path().extension() == ".unsynced" && !std::filesystem::is_empty(entry.path(), error))
                return true;
        return false;
    };
    std::string all;
    for (const std::string& name : NTest::ListDir(source)) all += " '" + source + "/" + name + "'";

    // Killed while the move's objects arrive.
    {
        unsigned long answer = 0;
        std::thread import([&] { answer = ImportRequest(L"OSTREL-DBS-QR", study, L"QRSCP"); });
        const bool arrived = NTest::WaitUntil(moveArrives);
        m_service->Kill(SIGKILL);
        import.join();
        ASSERT_TRUE(arrived) << ServiceLog();
        EXPECT_NE(answer, 0u) << "the import was reported done though the service was killed";
        ASSERT_NE(m_service->Wait(NTest::kDeadlineMs), -1);
        ASSERT_NO_FATAL_FAILURE(StartService());
        EXPECT_FALSE(moveArrives());
        EXPECT_EQ(StudyCount(), 0) << ServiceLog();
        EXPECT_TRUE(StoredInstances().empty());
    }
    // The import made again, a modality sending meanwhile.
    unsigned long answer = 0xDEAD;
    std::thread import([&] { answer = ImportRequest(L"OSTREL-DBS-QR", study, L"QRSCP"); });
    const bool overlapped = NTest::WaitUntil(moveArrives);
    const int sent = Send("'" + modality + "'");
    import.join();
    ASSERT_TRUE(overlapped) << ServiceLog();
    ASSERT_EQ(sent, 0);
    ASSERT_EQ(answer, 0u) << ServiceLog();
    // The import is answered only once its objects are synced: they are
    // named in the received folder under its own name, or already stored.
    ASSERT_TRUE(NTest::WaitUntil([&] { return StoredInstances().size() == 106u; }))
        << StoredInstances().size() << ServiceLog();
    std::string out;
    EXPECT_EQ(NTest::Run(std::string(kScripts) + "/compare_received.py '" + m_store + "'" + all + " 2>&1", &out), 0)
        << out;
    // The archive sending on its own, no move running.
    ASSERT_EQ(Send(source + "/img00001.dcm", "QRSCP"), 0);
    ASSERT_TRUE(NTest::WaitUntil([&] {
        return ServiceLog().find("QRSCP: 1 objects received, each synced before its answer") != std::string::npos;
    })) << ServiceLog();
    const std::string log = ServiceLog();
    EXPECT_NE(log.find("QRSCP: 100 objects received, synced together at the move's end"), std::string::npos) << log;
    EXPECT_NE(log.find("MODALITY: 6 objects received, each synced before its answer"), std::string::npos) << log;
    EXPECT_EQ(log.find("MODALITY: 6 objects received, synced together"), std::string::npos) << log;
}

// A signed configuration document, as the workstation loads "registry.xml"
// and hands it to its services, that alone names the service's AE title, its
// port and an origin: the service started with it reads its settings from
// there and takes what that origin sends, and no longer knows the origin of
// the configuration store. A document whose signature does not hold is not
// read: the service keeps to the configuration store, where the document's
// origin is unknown and refused.
TEST_F(CnServiceTest, ReadsItsSettingsFromTheSignedDocumentItIsStartedWith) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n"
                             "<key name=\"HKLM\"><key name=\"SOFTWARE\"><key name=\"OSTREL\"><key name=\"LUMIVUE\">"
                             "<key name=\"8.0\"><key name=\"CONNECTIONSERVICE\">\n"
                             "  <tag name=\"aetitle\" type=\"1\">LVDOC</tag>\n"
                             "  <tag name=\"port\" type=\"4\">" +
                             FormatString(L"%08x", m_port).ToUtf8() +
                             "</tag>\n"
                             "  <key name=\"ORIGINS\"><key name=\"DOC CT\">\n"
                             "    <tag name=\"name\" type=\"1\">Doc CT</tag>\n"
                             "    <tag name=\"aetitle\" type=\"1\">DOCCT</tag>\n"
                             "  </key></key>\n"
                             "</key></key></key>\n"
                             "<key name=\"VESTRAL\"><key name=\"8.0\"><key name=\"SERVICES\">\n"
                             "  <tag name=\"connectclientinterface\" type=\"1\">" +
                             m_cnPipe +
                             "</tag>\n"
                             "</key></key></key></key></key></key>\n<signature code=\"\"/>\n</registry>\n";
    const std::string document = m_dir / "registry.xml";
    NTest::WriteFile(document, text);
    IXMLDOMDocument2Ptr parsed = NGXml::CreateDocumentX(CString::FromUtf8(document), false, false, false);
    ASSERT_NO_FATAL_FAILURE(NTest::SignDocument(parsed));
    const std::string code = NGXml::GetAttribute(parsed->selectSingleNode(L"//signature"), L"code").ToUtf8();
    std::string signedText = text;
    signedText.replace(signedText.find("code=\"\""), 7, "code=\"" + code + "\"");
    NTest::WriteFile(document, signedText);
    // The same but for the origin's name.
    std::string tamperedText = signedText;
    tamperedText.replace(tamperedText.find(">Doc CT<"), 8, ">Doc CX<");
    const std::string tampered = m_dir / "tampered.xml";
    NTest::WriteFile(tampered, tamperedText);

    // The database service reads the document too: only the document names
    // this connection service's pipe, which its import request then reaches
    // (and is told that no origin has the AE title).
    m_database.reset();
    ASSERT_NO_FATAL_FAILURE(StartDatabase({"--config", document}));
    EXPECT_EQ(ImportRequest(L"OSTREL-DBS-QR", "1.2.826.0.1.3680043.2.1125.204.1", L"NOSUCHNODE"), kBadValue)
        << NTest::ReadFile(m_dir / "database.log");

    const std::string source = MakeImages(1, 1);
    struct SCase {
        std::string document;
        const char* aeTitle;
        const char* calling;
        bool accepted;
    };
    const SCase cases[] = {
        {document, "LVDOC", "DOCCT", true},
        {document, "LVDOC", "MODALITY", false},
        {tampered, "LVCN", "DOCCT", false},
        {tampered, "LVCN", "MODALITY", true},
    };
    std::string started;
    for (const SCase& c : cases) {
        if (started != c.document) {
            m_service.reset();
            ASSERT_NO_FATAL_FAILURE(StartService({"--config", c.document}));
            started = c.document;
        }
        ref_ptr<CSCN_CIClient> client = Connect();
        CSCNTransmitParam param;
        ASSERT_TRUE(client && client->GetTransmissionParam(&param));
        client->Close();
        EXPECT_EQ(param.m_text1, CString::FromUtf8(c.aeTitle)) << c.document;
        const std::string log = m_dir / "storescu.log";
        EXPECT_EQ(Send("'" + source + "'", c.calling, c.aeTitle, log) == 0, c.accepted)
            << c.document << ", " << c.calling << ": " << NTest::ReadFile(log) << ServiceLog();
    }
    EXPECT_NE(ServiceLog().find("tampered.xml cannot be loaded or verified"), std::string::npos) << ServiceLog();
    EXPECT_EQ(StoredInstances().size(), 1u);
}

// The service killed while storescu sends: every object storescu saw
// acknowledged is in the store once the service has started again.
TEST_F(CnServiceTest, KeepsEveryAcknowledgedObjectThroughAKill) {
    const std::string source = MakeImages(1000);
    const std::string log = m_dir / "storescu.log";
    const pid_t sender = NSessionTest::Spawn({"sh", "-c",
                                              "TCP_NODELAY=1 exec storescu -v +sd -aet MODALITY -aec LVCN localhost " +
                                                  std::to_string(m_port) + " '" + source + "' >'" + log + "' 2>&1"});
    ASSERT_GT(sender, 0);
    const auto acknowledged = [&] {
        std::vector<std::string> files;
        std::string sending;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("I: Sending file: ", 0) == 0) sending = line.substr(17);
            if (line.find("Received Store Response (Success)") != std::string::npos) files.push_back(sending);
        }
        return files;
    };
    ASSERT_TRUE(NTest::WaitUntil([&] { return acknowledged().size() >= 200; })) << NTest::ReadFile(log);
    m_service->Kill(SIGKILL);
    ASSERT_NE(m_service->Wait(NTest::kDeadlineMs), -1);
    // Its association broken, storescu ends on its own.
    NSessionTest::ExitCode(sender);
    const std::vector<std::string> files = acknowledged();
    ASSERT_LT(files.size(), 1000u) << "the kill came after the last object";
    ASSERT_NO_FATAL_FAILURE(StartService());
    std::string uids;
    ASSERT_EQ(NTest::Run(
                  "for f in " +
                      [&] {
                          std::string list;
                          for (const std::string& f : files) list += " '" + f + "'";
                          return list;
                      }() +
                      "; do dcmdump -q +P 0008,0018 \"$f\" | sed 's/.*\\[\\(.*\\)\\].*/\\1/'; done",
                  &uids),
              0);
    std::set<std::string> expected;
    std::istringstream lines(uids);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) expected.insert(line);
    ASSERT_EQ(expected.size(), files.size());
    ASSERT_TRUE(NTest::WaitUntil([&] {
        const std::set<std::string> stored = StoredInstances();
        return std::includes(stored.begin(), stored.end(), expected.begin(), expected.end());
    })) << ServiceLog();
}

// ---- sending ---------------------------------------------------------------

class CnServiceSendTest : public CnServiceTest {
protected:
    void SetUp() override {
        CnServiceTest::SetUp();
        m_scpDir = m_dir / "scp";
        std::filesystem::create_directories(m_scpDir);
        m_scpPort = NNetTest::FreePort();
    }
    void TearDown() override {
        m_scp.reset();
        CnServiceTest::TearDown();
    }
    void StartStorescp() {
        m_scp = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{"env", "TCP_NODELAY=1", "storescp",
                                                                              "-aet", "STORESCP", "-od", m_scpDir,
                                                                              std::to_string(m_scpPort)},
                                                     m_dir / "storescp.log");
        ASSERT_TRUE(NNetTest::WaitListening(m_scpPort));
    }
    // As the start-up import of "registry.xml" writes a destination.
    CGUID SetDestination(const wchar_t* name, DWORD retries = 2, DWORD retrySeconds = 0) {
        const CGUID uid(CString(L"1.2.826.0.1.3680043.2.1125.19.") +
                        CString::FromUtf8(std::to_string(++m_destinations)));
        CGKey app, key;
        EXPECT_TRUE(app.OpenApp(CString(), true, false) &&
                    key.Open(app, CString(L"ConnectionService\\Destinations\\") + name, true));
        EXPECT_TRUE(key.SetTagCString(L"UID", uid.ToString()) && key.SetTagCString(L"Name", name) &&
                    key.SetTagCString(L"AETitle", L"STORESCP") && key.SetTagCString(L"HostName", L"127.0.0.1") &&
                    key.SetTagDWORD(L"Port", m_scpPort) && key.SetTagDWORD(L"Retries", retries));
        if (retrySeconds != 0) {
            EXPECT_TRUE(key.SetTagDWORD(L"RetrySeconds", retrySeconds));
        }
        return uid;
    }
    // Images of pydicom received through storescu into the store, until it
    // holds that many in all; the studies' UIDs as the database service
    // lists them.
    std::vector<CGUID> ReceiveStudies(const std::string& source, std::size_t images) {
        std::vector<CGUID> studies;
        EXPECT_EQ(Send("'" + source + "'"), 0);
        EXPECT_TRUE(NTest::WaitUntil([&] { return StoredInstances().size() == images; })) << ServiceLog();
        ref_ptr<CSDB_Local_Client> client = OpenDatabase();
        NDcm::CSet query;
        query.InsertValue(kLevel, L"STUDY");
        query.InsertValue(NDcm::tagStudyInstanceUID, CString());
        RGQ<NDcm::CSet> results;
        if (client && client->Query(query, &results, 0))
            for (int i = 0; i < results.GetSize(); ++i)
                studies.push_back(CGUID(results[i]->GetString(NDcm::tagStudyInstanceUID)));
        if (client) client->Close();
        std::sort(studies.begin(), studies.end(),
                  [](const CGUID& x, const CGUID& y) { return x.ToString().ToUtf8() < y.ToString().ToUtf8(); });
        return studies;
    }
    bool Submit(const wchar_t* destination, const CGUID& study) {
        ref_ptr<CSCN_CIClient> client = Connect();
        CSCNSubmitJob job;
        job.m_destinations.Add(destination);
        job.m_studyUid = study;
        const bool submitted = client && client->SubmitJob(job);
        if (client) client->Close();
        return submitted;
    }
    // The rows of a table; empty when the service does not answer.
    std::vector<CSCNTransmissionShort> Rows(CNSvc_TransmTblType table) {
        std::vector<CSCNTransmissionShort> rows;
        ref_ptr<CSCN_CIClient> client = Connect();
        RGQ<CSCNTransmissionShort> seq;
        if (client && client->GetTransmissionSeq(table, &seq))
            for (int i = 0; i < seq.GetSize(); ++i) rows.push_back(*seq[i]);
        if (client) client->Close();
        return rows;
    }
    // What storescp holds compared with the sources; compare_received.py's
    // exit code, its report in out.
    int CompareSent(const std::string& files, std::string* out) {
        return NTest::Run(
            std::string(kScripts) + "/compare_received.py --storescp '" + m_scpDir + "' " + files + " 2>&1", out);
    }
    std::set<std::string> ScpHolds() {
        std::set<std::string> uids;
        for (const auto& entry : std::filesystem::directory_iterator(m_scpDir)) {
            const std::string name = entry.path().filename().string();
            uids.insert(name.substr(name.find('.') + 1));
        }
        return uids;
    }

    std::string m_scpDir;
    unsigned m_scpPort = 0;
    int m_destinations = 0;
    std::unique_ptr<NNetTest::CProcess> m_scp;
};

// A study of the store submitted through the client to a destination of
// the settings reaches storescp whole, each object equal to its source;
// the job's row, record and counts read back through the client, its
// progress told to a client that listens.
TEST_F(CnServiceSendTest, SendsASubmittedStudyToStorescp) {
    ASSERT_NO_FATAL_FAILURE(StartStorescp());
    SetDestination(L"SCP");
    const std::string source = MakeImages(20, 1);
    const std::vector<CGUID> studies = ReceiveStudies(source, 20);
    ASSERT_EQ(studies.size(), 1u);
    ref_ptr<CTransmitClient> listener = Connect<CTransmitClient>();
    RG<CGUID> ongoing;
    ASSERT_TRUE(listener && listener->GetOngoingTransmList(&ongoing));
    ASSERT_TRUE(Submit(L"SCP", studies[0]));
    ASSERT_TRUE(NTest::WaitUntil([&] { return Rows(CNSvc_TT_Completed).size() == 1; })) << ServiceLog();
    const CSCNTransmissionShort row = Rows(CNSvc_TT_Completed)[0];
    EXPECT_EQ(row.m_status, CNSvc_JobSent);
    EXPECT_EQ(row.m_completion, 100);
    EXPECT_EQ(row.m_value1, 20u);
    EXPECT_EQ(row.m_value2, 0u);
    EXPECT_EQ(row.m_value3, 20u);
    std::string out;
    EXPECT_EQ(CompareSent("'" + source + "'/*.dcm", &out), 0) << out;

    ref_ptr<CSCN_CIClient> client = Connect();
    ASSERT_TRUE(client);
    RG<CGUID> uids;
    RG<CString> names;
    ASSERT_TRUE(client->GetTransmissionList(CNSvc_TT_Completed, &uids, &names));
    ASSERT_EQ(uids.GetSize(), 1);
    EXPECT_EQ(uids[0].ToString(), row.m_uid);
    CSCNTransmission record;
    ASSERT_TRUE(client->GetTransmission(CNSvc_TT_Completed, uids[0], &record));
    EXPECT_EQ(record.m_studyUid, studies[0]);
    EXPECT_EQ(record.m_imageUids.GetSize(), 20);
    EXPECT_EQ(record.m_jobStatus, static_cast<std::uint32_t>(CNSvc_JobSent));
    EXPECT_FALSE(client->GetTransmission(CNSvc_TT_Pending, uids[0], &record));
    int jobs = -1, troubled = -1;
    ASSERT_TRUE(client->GetTransmissionStatus(CNSvc_TT_Completed, &jobs, &troubled));
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(troubled, 0);
    ASSERT_TRUE(client->GetTransmissionStatus(CNSvc_TT_Pending, &jobs, &troubled));
    EXPECT_EQ(jobs, 0);
    // A destination that the settings do not name is refused.
    CSCNSubmitJob unknown;
    unknown.m_destinations.Add(L"NOWHERE");
    unknown.m_studyUid = studies[0];
    EXPECT_FALSE(client->SubmitJob(unknown));
    client->Close();
    ASSERT_TRUE(NTest::WaitUntil([&] { return listener->Count(CSCNTransmitEventInfo::Ended) == 1; }));
    EXPECT_EQ(listener->Count(CSCNTransmitEventInfo::Started), 1);
    listener->Close();
}

// Auto-transmit protocols, keyed as the start-up configuration writes them:
// a study received from the origin a protocol names is sent on, one from
// another peer is not; a trigger that the database service gets for a
// saved study sends it when a protocol asks for that kind, and nothing
// when none does. Every job goes through the connection service's queue.
TEST_F(CnServiceSendTest, AutoTransmitSendsTheStudiesItsProtocolsAskFor) {
    ASSERT_NO_FATAL_FAILURE(StartStorescp());
    const CGUID destination = SetDestination(L"SCP");
    const CGUID origin(L"1.2.826.0.1.3680043.2.1125.19.2");
    {
        CGKey app, ct, services;
        ASSERT_TRUE(app.OpenApp(CString(), true, false) && ct.Open(app, L"ConnectionService\\Origins\\CT Room 1") &&
                    ct.SetTagCString(L"UID", origin.ToString()));
        ASSERT_TRUE(services.OpenVestral(L"Services", true, false) &&
                    services.SetTagCString(CSCN_CIClient::kPipeSetting, CString::FromUtf8(m_cnPipe)));
        RG<CString> destinations, origins;
        destinations.Add(destination.ToString());
        origins.Add(origin.ToString());
        CGKey saved, received;
        ASSERT_TRUE(saved.OpenVestral(L"Forwardia\\Save to SCP", true, false));
        ASSERT_TRUE(saved.SetTagCString(L"Name", L"Save to SCP") && saved.SetTagDWORD(L"Trigger", 3) &&
                    saved.SetTagDWORD(L"AllOrigins", 1) && saved.SetTagDWORD(L"TriggerActive", 1) &&
                    saved.SetTagDWORD(L"Schedule", 0) && saved.SetTagRGCString(L"DestinationUIDs", destinations));
        ASSERT_TRUE(received.OpenVestral(L"Forwardia\\CT to SCP", true, false));
        ASSERT_TRUE(received.SetTagCString(L"Name", L"CT to SCP") && received.SetTagDWORD(L"Trigger", 1) &&
                    received.SetTagRGCString(L"OriginUIDs", origins) && received.SetTagDWORD(L"TriggerActive", 1) &&
                    received.SetTagDWORD(L"Schedule", 0) && received.SetTagRGCString(L"DestinationUIDs", destinations));
    }
    // A study of a peer that is no origin first (the settings accept
    // unknown origins): its trigger goes before those of the origin's
    // studies.
    SetAcceptUnknown(1);
    const std::string other = MakeImages(3, 1);
    ASSERT_EQ(Send("'" + other + "'", "OTHER"), 0);
    ASSERT_TRUE(NTest::WaitUntil([&] { return StoredInstances().size() == 3; })) << ServiceLog();
    const std::string source = MakeImages(12, 2);
    std::vector<CGUID> studies = ReceiveStudies(source, 15);
    ASSERT_EQ(studies.size(), 3u);
    ASSERT_TRUE(NTest::WaitUntil([&] { return Rows(CNSvc_TT_Completed).size() == 2; })) << ServiceLog();
    std::string out;
    EXPECT_EQ(CompareSent("'" + source + "'/*.dcm", &out), 0) << out;
    EXPECT_EQ(ScpHolds().size(), 12u);

    std::filesystem::remove_all(m_scpDir);
    std::filesystem::create_directories(m_scpDir);
    ref_ptr<CSDB_Local_Client> database = OpenDatabase();
    ASSERT_TRUE(database);
    const auto ofOther = std::find_if(studies.begin(), studies.end(), [&](const CGUID& study) {
        return NTest::Run("grep -lq '" + study.ToString().ToUtf8() + "' '" + other + "'/*.dcm") == 0;
    });
    ASSERT_NE(ofOther, studies.end());
    // Kind 5 (after QC) no protocol asks for; 3 (save after viewing) one does.
    EXPECT_TRUE(database->Trigger(studies[0], RG<CGUID>(), 5, CGUID(), false)) << database->GetError();
    ASSERT_TRUE(database->Trigger(*ofOther, RG<CGUID>(), 3, CGUID(), false)) << database->GetError();
    database->Close();
    ASSERT_TRUE(NTest::WaitUntil([&] { return Rows(CNSvc_TT_Completed).size() == 3; })) << ServiceLog();
    std::map<std::string, std::vector<unsigned>> sent;
    for (const CSCNTransmissionShort& row : Rows(CNSvc_TT_Completed)) {
        EXPECT_EQ(row.m_status, CNSvc_JobSent) << row.m_name.ToUtf8();
        sent[row.m_name.ToUtf8()].push_back(row.m_value1);
    }
    const std::map<std::string, std::vector<unsigned>> expected{{"CT to SCP", {6, 6}}, {"Save to SCP", {3}}};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(Rows(CNSvc_TT_Pending).empty());
    EXPECT_EQ(CompareSent("'" + other + "'/*.dcm", &out), 0) << out;
    EXPECT_EQ(ScpHolds().size(), 3u);
}

// A destination that is down: the job waits for its next try, and is sent
// once storescp comes up.
TEST_F(CnServiceSendTest, AJobWaitsForADestinationThatIsDown) {
    SetDestination(L"SCP", 1000, 1);
    const std::string source = MakeImages(5, 1);
    const std::vector<CGUID> studies = ReceiveStudies(source, 5);
    ASSERT_EQ(studies.size(), 1u);
    ASSERT_TRUE(Submit(L"SCP", studies[0]));
    ASSERT_TRUE(NTest::WaitUntil([&] {
        ref_ptr<CSCN_CIClient> client = Connect();
        int jobs = 0, waiting = 0;
        const bool read = client && client->GetTransmissionStatus(CNSvc_TT_Pending, &jobs, &waiting);
        if (client) client->Close();
        return read && jobs == 1 && waiting == 1;
    })) << ServiceLog();
    EXPECT_TRUE(Rows(CNSvc_TT_Completed).empty());
    ASSERT_NO_FATAL_FAILURE(StartStorescp());
    ASSERT_TRUE(NTest::WaitUntil([&] { return Rows(CNSvc_TT_Completed).size() == 1; })) << ServiceLog();
    EXPECT_EQ(Rows(CNSvc_TT_Completed)[0].m_status, CNSvc_JobSent);
    std::string out;
    EXPECT_EQ(CompareSent("'" + source + "'/*.dcm", &out), 0) << out;
}

// The service killed while it sends, twenty rounds, each kill once storescp
// holds an object more than before it (a job running, others queued; a
// round lets the restarted service send while the tables are read, so the
// jobs are long enough for twenty rounds of a fast build): after
// each restart every job is still listed, and a job listed as sent has every
// object at storescp; in the end all are sent.
TEST_F(CnServiceSendTest, LosesNoJobThroughKills) {
    constexpr std::size_t kStudies = 3, kPerStudy = 200, kImages = kStudies * kPerStudy, kRounds = 20;
    ASSERT_NO_FATAL_FAILURE(StartStorescp());
    SetDestination(L"SCP", 1000, 1);
    const std::string source = MakeImages(int(kImages), int(kStudies));
    const std::vector<CGUID> studies = ReceiveStudies(source, kImages);
    ASSERT_EQ(studies.size(), kStudies);
    for (const CGUID& study : studies) ASSERT_TRUE(Submit(L"SCP", study));
    // The tables are read one after the other while the jobs go on: a job
    // may be listed as pending and then as done, and storescp is looked at
    // after the jobs reported sent were read.
    const auto checkSent = [&] {
        std::set<std::string> listed, sent;
        for (CNSvc_TransmTblType table : {CNSvc_TT_Pending, CNSvc_TT_Completed}) {
            ref_ptr<CSCN_CIClient> client = Connect();
            ASSERT_TRUE(client);
            RG<CGUID> uids;
            RG<CString> names;
            ASSERT_TRUE(client->GetTransmissionList(table, &uids, &names));
            for (const CGUID& uid : uids) {
                listed.insert(uid.ToString().ToUtf8());
                CSCNTransmission record;
                ASSERT_TRUE(client->GetTransmission(table, uid, &record));
                EXPECT_EQ(record.m_imageUids.GetSize(), int(kPerStudy));
                if (record.m_jobStatus != CNSvc_JobSent) continue;
                for (const CGUID& image : record.m_imageUids) sent.insert(image.ToString().ToUtf8());
            }
            client->Close();
        }
        EXPECT_EQ(listed.size(), kStudies);
        const std::set<std::string> held = ScpHolds();
        for (const std::string& image : sent) EXPECT_EQ(held.count(image), 1u) << "reported sent: " << image;
    };
    std::size_t kills = 0, cutShort = 0;
    for (; kills < kRounds; ++kills) {
        const std::size_t before = ScpHolds().size();
        if (before >= kImages) break;
        ASSERT_TRUE(NTest::WaitUntil([&] { return ScpHolds().size() > before; })) << ServiceLog();
        m_service->Kill(SIGKILL);
        if (ScpHolds().size() < kImages) ++cutShort;
        ASSERT_NE(m_service->Wait(NTest::kDeadlineMs), -1);
        ASSERT_NO_FATAL_FAILURE(StartService());
        ASSERT_NO_FATAL_FAILURE(checkSent());
    }
    ASSERT_TRUE(NTest::WaitUntil([&] {
        const std::vector<CSCNTransmissionShort> rows = Rows(CNSvc_TT_Completed);
        return rows.size() == kStudies &&
               std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r.m_status == CNSvc_JobSent; });
    })) << ServiceLog();
    checkSent();
    EXPECT_EQ(kills, kRounds) << "every object was sent before the last kill";
    EXPECT_GE(cutShort, kRounds - 1) << "kills came after the last object";
    std::string out;
    EXPECT_EQ(CompareSent("'" + source + "'/*.dcm", &out), 0) << out;
}

} // namespace cnservice_test
