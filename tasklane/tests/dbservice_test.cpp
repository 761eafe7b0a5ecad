// The database-service client against the database service in a process
// of its own, which indexes in SQLite the studies our store saved from
// DCMTK's files: the study is queried and loaded as dcmdump shows the
// files, an added study's change event reaches the RIS layer's event sink
// for the list, and an event of another database does not; a study's
// write lock stays with the session that took it until it gives it back or
// its session ends;
// an update it cannot merge leaves the stored study as it was.
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "caseshelf/tests/dcmtkmedium.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tasklane/tests/sourcefixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using namespace NSourceTest;

const char* const kPipe = "\\\\.\\pipe\\LvTaskLaneServiceTest\\Database";

// The SOP Instance UIDs of a loaded study, images and presentation states.
std::set<std::string> ObjectUids(const CDPatient& patient) {
    std::set<std::string> uids;
    for (int s = 0; s < patient.GetStudyCount(); ++s) {
        const CDStudy* study = patient.GetStudy(s);
        for (int i = 0; i < study->GetSeriesCount(); ++i)
            for (int j = 0; j < study->GetSeries(i)->GetImageCount(); ++j)
                uids.insert(study->GetSeries(i)->GetImage(j)->GetInstanceUID().ToString().ToUtf8());
        for (int i = 0; i < study->GetPresentationStateCount(); ++i)
            uids.insert(study->GetPresentationState(i)->GetInstanceUID().ToString().ToUtf8());
    }
    return uids;
}

// One value as dcmdump prints it, without its brackets.
std::string Dumped(const std::string& file, const std::string& tag) {
    std::string out;
    if (NTest::Run("dcmdump -q +P " + tag + " " + file, &out) != 0) return "dcmdump failed";
    const auto open = out.find('['), close = out.find(']');
    return open == std::string::npos || close == std::string::npos ? std::string() : out.substr(open + 1, close - open - 1);
}

class DatabaseServiceTest : public CSourceFixture {
protected:
    DatabaseServiceTest() : CSourceFixture(CString::FromUtf8(kPipe)) {}
    void SetUp() override {
        CSourceFixture::SetUp();
        const CString pipe = m_pipe;
        m_service = NSessionTest::Spawn({LV_DB_SERVICE, kPipe});
        ASSERT_GT(m_service, 0);
        std::string socket;
        ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(pipe, &socket));
        ASSERT_TRUE(NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
        // DCMTK's CT, MR, presentation state and report, saved by our store.
        const std::string failed = NTest::MakeDcmtkMedium(m_work.Path(), m_medium.Path());
        ASSERT_TRUE(failed.empty()) << failed;
        m_original = NCaseShelf::CLoadStrategy(CString::FromUtf8(m_medium.Path()), false, false)
                         .LoadForeign(CGUID(L"2.25.500"), {}, {});
        ASSERT_TRUE(m_original);
        NCaseShelf::CSaveStrategy save(CString::FromUtf8(m_store / "study"), NCaseShelf::CSaveStrategy::typeStudy,
                                       CString());
        ASSERT_TRUE(save.SaveStudy(*m_original->GetStudy(0), nullptr, COstrelTick()));
        m_importer = new CSDB_Local_Client(L"importer");
        ASSERT_EQ(m_importer->Open(CSProtocol::typeNamedPipe, pipe.GetString(), NTest::kDeadlineMs), 1);
    }
    // The service started again, with the arguments after its pipe.
    void Restart(const std::vector<std::string>& options) {
        if (m_importer) m_importer->Close();
        NSessionTest::Stop(m_service);
        std::vector<std::string> args{LV_DB_SERVICE, kPipe};
        args.insert(args.end(), options.begin(), options.end());
        m_service = NSessionTest::Spawn(args);
        ASSERT_GT(m_service, 0);
        m_importer = new CSDB_Local_Client(L"importer");
        ASSERT_TRUE(NTest::WaitUntil([&] {
            return m_importer->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(kPipe).GetString(), 200) == 1;
        }));
    }
    void TearDown() override {
        if (m_importer) m_importer->Close();
        NSessionTest::Stop(m_service);
        CSourceFixture::TearDown();
    }
    // Tells the service of the stored study as the database's change.
    bool Add(const wchar_t* database) {
        CGUID added;
        return m_importer->AddData(CString::FromUtf8(m_store / "study"), RG<CGUID>(), database, false, &added) &&
               added == CGUID(L"2.25.500");
    }
    static const NDcm::CSet& StudyQuery() {
        static NDcm::CSet query;
        if (query.IsEmpty()) {
            query.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
            query.InsertValue(NDcm::tagStudyInstanceUID, L"");
            query.InsertValue(NDcm::tagPatientName, L"");
            query.InsertValue(NDcm::tagPatientID, L"");
            query.InsertValue(NDcm::tagStudyDate, L"");
        }
        return query;
    }

    pid_t m_service = -1;
    NTest::CTempDir m_work, m_medium, m_store;
    std::unique_ptr<CDPatient> m_original;
    ref_ptr<CSDB_Local_Client> m_importer;
};

TEST_F(DatabaseServiceTest, AStoredStudyIsQueriedLoadedAndItsAdditionReachesTheList) {
    CEventRecorder recorder;
    ref_ptr<CTestList> list(new CTestList(L"1.2.826.0.1.3680043.2.113.1"));
    list->manager = std::make_unique<CMgrDBClient>(list.get(), CSource());
    list->manager->SetEventMode(CMgrDBClient::eventsAll);
    ASSERT_TRUE(list->manager->Open(true));
    ASSERT_TRUE(list->manager->Query(StudyQuery(), list.get()));
    EXPECT_TRUE(list->results.empty());
    const ref_ptr<CDBClient> client = list->manager->GetSingleClient();
    ASSERT_TRUE(client);

    // Another database's change is not this client's; the next change of its
    // own, behind it on the same session, arrives alone.
    ASSERT_TRUE(Add(L"OtherDatabase"));
    ASSERT_TRUE(Add(L""));
    ASSERT_TRUE(recorder.WaitFor("ADD"));
    // The query's answer comes behind both events on the client's session:
    // once it is in, both have been handled.
    ASSERT_TRUE(list->manager->Query(StudyQuery(), list.get()));
    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].listUid, "1.2.826.0.1.3680043.2.113.1");
    EXPECT_EQ(events[0].clientUid, client->GetUID().ToString().ToUtf8());
    EXPECT_EQ(events[0].study, "2.25.500");
    EXPECT_TRUE(events[0].withList);

    // The index answers as dcmdump reads the files.
    ASSERT_EQ(list->results.size(), 1u);
    const NDcm::CSet& found = *list->results[0];
    const std::string ct = m_medium / "SUB/CT1";
    EXPECT_EQ(found.GetString(NDcm::tagStudyInstanceUID).ToUtf8(), Dumped(ct, "0020,000d"));
    EXPECT_EQ(found.GetString(NDcm::tagPatientName).ToUtf8(), Dumped(ct, "0010,0010"));
    EXPECT_EQ(found.GetString(NDcm::tagPatientID).ToUtf8(), Dumped(ct, "0010,0020"));
    EXPECT_EQ(found.GetString(NDcm::tagStudyDate).ToUtf8(), Dumped(ct, "0008,0020"));
    EXPECT_EQ(list->clients[0].get(), client.get());

    // The list's loader reads the study where the service keeps it; its
    // objects are the files' objects.
    ref_ptr<CTestStudy> item(new CTestStudy(found.GetString(NDcm::tagStudyInstanceUID), CString(), false));
    std::unique_ptr<CDStudyLoader> loader = list->CreateStudyLoader(ref_ptr<IRisBase>(item.get()));
    ASSERT_TRUE(loader);
    std::unique_ptr<CDPatient> loaded = loader->LoadAll();
    ASSERT_TRUE(loaded);
    std::set<std::string> dumped;
    for (const char* file : {"CT1", "MR1", "PR1"}) dumped.insert(Dumped(m_medium / ("SUB/" + std::string(file)), "0008,0018"));
    EXPECT_EQ(ObjectUids(*loaded), dumped);
    EXPECT_EQ(ObjectUids(*loaded), ObjectUids(*m_original));
}

// A study's write lock and a Direct View origin's lock alike, given back by
// their holder or with its session.
TEST_F(DatabaseServiceTest, ALockStaysWithItsSessionUntilItIsGivenBack) {
    ASSERT_TRUE(Add(L""));
    ref_ptr<CSDB_Local_Client> other(new CSDB_Local_Client(L"other"));
    ASSERT_EQ(other->Open(CSProtocol::typeNamedPipe, m_pipe.GetString(), NTest::kDeadlineMs), 1);
    const CGUID study(L"2.25.500");
    using Take = std::function<bool(CSDB_Local_Client*, CString*)>;
    using GiveBack = std::function<bool(CSDB_Local_Client*)>;
    const struct {
        const char* what;
        Take take;
        GiveBack giveBack;
    } kinds[] = {
        {"a study's write lock",
         [&](CSDB_Local_Client* client, CString* holder) {
             EDB_LockResult result{};
             EDBError error{};
             CString computer;
             COleDateTime time;
             return client->GetWriteLock(study, L"test", EDB_LockType{2}, &result, &error, holder, &computer, &time);
         },
         [&](CSDB_Local_Client* client) { return client->ReleaseWriteLock(study); }},
        {"an origin's lock",
         [&](CSDB_Local_Client* client, CString* holder) {
             EDBError error{};
             CString computer;
             COleDateTime time;
             const bool granted = client->GetOriginLock(L"PACS", L"pacs.example", L"test", &error, holder, &computer,
                                                        &time);
             EXPECT_EQ(error, granted ? kDBErrorNone : EDBError{5});
             return granted;
         },
         [&](CSDB_Local_Client* client) { return client->ReleaseOriginLock(L"PACS", L"pacs.example"); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        CString holder;
        ASSERT_TRUE(kind.take(m_importer.get(), &holder));
        // Asked again by its holder it is still granted; anyone else is told who holds it.
        EXPECT_TRUE(kind.take(m_importer.get(), &holder));
        holder.Empty();
        EXPECT_FALSE(kind.take(other.get(), &holder));
        EXPECT_FALSE(holder.IsEmpty());
        // Given back by someone else it stays; given back by its holder it is free.
        EXPECT_TRUE(kind.giveBack(other.get()));
        EXPECT_FALSE(kind.take(other.get(), &holder));
        EXPECT_TRUE(kind.giveBack(m_importer.get()));
        EXPECT_TRUE(kind.take(other.get(), &holder));
        EXPECT_TRUE(kind.giveBack(other.get()));
        // A holder whose session ends gives it back with it.
        ref_ptr<CSDB_Local_Client> leaving(new CSDB_Local_Client(L"leaving"));
        ASSERT_EQ(leaving->Open(CSProtocol::typeNamedPipe, m_pipe.GetString(), NTest::kDeadlineMs), 1);
        ASSERT_TRUE(kind.take(leaving.get(), &holder));
        EXPECT_FALSE(kind.take(m_importer.get(), &holder));
        leaving->Close();
        EXPECT_TRUE(NTest::WaitUntil([&] { return kind.take(m_importer.get(), &holder); }));
        EXPECT_TRUE(kind.giveBack(m_importer.get()));
    }
    other->Close();
}

// The bytes of every file below a folder, by path.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    std::map<std::string, std::string> bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        bytes[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
}

// An update is merged only into a study the service knows, from a change
// set it can read, by a service that can name the merged files (it was
// given the installation's serial number, which this one was not): each
// refusal leaves the stored study as it was.
TEST_F(DatabaseServiceTest, AnUpdateItCannotMergeIsRefusedAndTheStudyStays) {
    ASSERT_TRUE(Add(L""));
    const std::string change = m_store / "change";
    ASSERT_TRUE(NCaseShelf::CSaveStrategy(CString::FromUtf8(change), NCaseShelf::CSaveStrategy::typeChange, CString())
                    .SaveStudy(*m_original->GetStudy(0), nullptr, COstrelTick()));
    const auto before = FolderBytes(m_store / "study");
    const struct {
        const char* what;
        const wchar_t* study;
        std::string update;
    } cases[] = {
        {"a study it does not know", L"2.25.999", change},
        {"a change set that is not there", L"2.25.500", m_store / "missing"},
        {"no serial number to name the merged files", L"2.25.500", change},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(m_importer->UpdateData(CGUID(c.study), CString::FromUtf8(c.update))) << c.what;
        EXPECT_EQ(FolderBytes(m_store / "study"), before) << c.what;
    }
}

// Given a file for them, the service keeps the study folders it was given
// and indexes them again at its next start; a folder gone since is dropped
// from the file, and a file it cannot use ends it before it serves.
TEST_F(DatabaseServiceTest, TheFoldersItKeepsAreIndexedAgainAtItsNextStart) {
    const std::string kept = m_work / "folders.db";
    ASSERT_NO_FATAL_FAILURE(Restart({"--folders", kept}));
    ASSERT_TRUE(Add(L""));
    ASSERT_NO_FATAL_FAILURE(Restart({"--folders", kept}));
    CString folder;
    EXPECT_TRUE(m_importer->GetFilename(CGUID(L"2.25.500"), &folder));
    EXPECT_EQ(folder.ToUtf8(), m_store / "study");
    std::string rows;
    ASSERT_EQ(NTest::Run("sqlite3 " + kept + " 'SELECT StudyUid FROM Folder'", &rows), 0);
    EXPECT_EQ(rows, "2.25.500\n");

    std::filesystem::rename(m_store / "study", m_store / "moved");
    ASSERT_NO_FATAL_FAILURE(Restart({"--folders", kept}));
    // (The service's answer for a study it does not know names no folder.)
    folder.Empty();
    m_importer->GetFilename(CGUID(L"2.25.500"), &folder);
    EXPECT_TRUE(folder.IsEmpty()) << folder.ToUtf8();
    ASSERT_EQ(NTest::Run("sqlite3 " + kept + " 'SELECT count(*) FROM Folder'", &rows), 0);
    EXPECT_EQ(rows, "0\n");

    std::string out;
    EXPECT_EQ(NTest::Run(std::string(LV_DB_SERVICE) + " '\\\\.\\pipe\\LvKeptNot' --folders /proc/no/such.db 2>&1", &out), 5)
        << out;
}

} // namespace
