// The database-service client against the service in this process: which
// sources open and which are refused (a refused shared server is closed,
// not left open), the change events it turns into list events and those it
// drops, its study loaders, and what closing tells the list.
#include "tasklane/sources/clientostrel.h"

#include "caseshelf/loadstrategy.h"
#include "fieldkit/littleendian.h"
#include "modelcore/study.h"
#include "svcbridge/database/dbevents.h"
#include "tagstream/sequence.h"
#include "tagstream/value.h"
#include "tasklane/tests/servicedouble.h"
#include "tasklane/tests/sourcefixture.h"
#include "tasklane/tests/sourcetesting.h"

#include <gtest/gtest.h>

namespace {

using namespace NSourceTest;

// Each test drives a CClientOstrel and compares what it answers with three records: the service
// state shared with the double, the log, and the recorder of list events. Tests that open a client
// first call Serve, which starts the double on its named pipe, because Open needs somebody
// listening there. The change-event test needs no service: it hands blocks made by ChangeBlock
// straight to OnEventEx. State, log and recorder keep growing within a test, so the checks clear
// them or count from an earlier size.
const wchar_t* const kClientPipe = L"\\\\.\\pipe\\LvTaskLaneClientTest\\Database";
// Serve listens on the other pipe only, so a source naming this one finds nobody to connect to.
const wchar_t* const kNobodysPipe = L"\\\\.\\pipe\\LvTaskLaneClientTest\\Nobody";

class ClientOstrelTest : public CSourceFixture {
protected:
    ClientOstrelTest() : CSourceFixture(kClientPipe) {}
    void TearDown() override {
        // Tests without Serve leave m_service null. The service thread is ended before the base
        // fixture takes down what the test ran on.
        if (m_service) m_service->TerminateThread(COstrelTick(0));
        CSourceFixture::TearDown();
    }
    // The version goes into the shared state before the double exists, so the first client already
    // meets it. The default 4 is high enough for shared servers; the refusal test passes 2.
    void Serve(unsigned version = 4) {
        m_state->version = version;
        m_service = new CServiceDouble(kClientPipe, m_state);
        ASSERT_TRUE(NSessionTest::StartListening(m_service.get(), kClientPipe));
    }
    // With a null owner the client has no list to tell. The UID given here is the one the list
    // events must carry as clientUid.
    ref_ptr<CClientOstrel> Client(const CSource& source, IRisList* owner = nullptr) {
        return ref_ptr<CClientOstrel>(new CClientOstrel(owner, source, CGUID(L"1.2.3.16.7"), 3));
    }

    // Held by both the fixture and the double, so a test can clear or read it while the service
    // runs.
    std::shared_ptr<SServiceState> m_state = std::make_shared<SServiceState>();
    ref_ptr<CServiceDouble> m_service;
};

// The text names server and pipe, the id names the database; an empty id asks for no particular
// one.
CSource Source(const CString& text, const CString& id = CString()) {
    CSource source(text);
    source.SetID(id);
    return source;
}

TEST_F(ClientOstrelTest, WhichSourcesOpen) {
    Serve();
    // Source texts give the pipe without its leading \\.\, which is four characters: what remains
    // is pipe\LvTaskLaneClientTest\Database.
    const CString pipe = CString(kClientPipe).Mid(4);
    const struct {
        CSource source;
        bool opens;
        int logged;
        const char* database;
    } cases[] = {
        {CSource(), true, 0, ""},
        {Source(L"KXS . " + pipe), true, 0, ""},
        {Source(L"OSTREL_QR . " + pipe), true, 0, ""},
        {Source(L"OSTREL_QR . " + pipe, L"Archive1"), true, 0, "Archive1"},
        {Source(L"OSTREL_QR . " + pipe, L"Unknown"), false, 12720, "Unknown"},
        {Source(L"KXS . " + CString(kNobodysPipe).Mid(4)), false, 12720, ""},
        // Another computer's service is not reached.
        {Source(L"KXS elsewhere.example " + pipe), false, 12720, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.GetString().ToUtf8() + " " + c.source.GetID().ToUtf8());
        // Cleared for each case, so that front() below is the database this case asked for and not
        // one left by an earlier case.
        m_state->databases.clear();
        // The log runs on over all cases, so only the growth from here counts for this one.
        const auto warnings = m_log.Logged(12720).size();
        ref_ptr<CClientOstrel> client = Client(c.source);
        EXPECT_EQ(client->Open(), c.opens);
        EXPECT_EQ(client->IsOpen(), c.opens);
        EXPECT_EQ(m_log.Logged(12720).size() - warnings, c.logged == 12720 ? 1u : 0u);
        // A case that reached no service and one that asked for the unnamed database both read as
        // an empty string here.
        EXPECT_EQ(m_state->databases.empty() ? std::string() : m_state->databases.front(), c.database);
        if (c.opens) {
            EXPECT_TRUE(client->Open()) << "an open client opens again";
            CString name;
            // GetDBInfo answers true only where the source named a database: for Archive1, but not
            // for the three cases with an empty id.
            EXPECT_EQ(client->GetDBInfo(&name), *c.database != 0);
            EXPECT_EQ(name.ToUtf8(), c.database);
            EXPECT_TRUE(client->IsLocalDatabase());
            EXPECT_TRUE(client->Close());
            EXPECT_FALSE(client->IsOpen());
        }
        // Holds for the refused cases too, where the client was never open.
        EXPECT_FALSE(client->Close()) << "a closed client";
    }
}

TEST_F(ClientOstrelTest, ASharedServerBelowVersionThreeIsRefusedAndClosed) {
    Serve(2);
    const CSource shared = Source(L"KXS . " + CString(kClientPipe).Mid(4));
    ref_ptr<CClientOstrel> client = Client(shared);
    EXPECT_FALSE(client->Open());
    ASSERT_EQ(m_log.Logged(12719).size(), 1u);
    EXPECT_NE(m_log.Logged(12719)[0].find(shared.GetString().ToUtf8()), std::string::npos);
    // The double does answer this client, so a session exists by the time the version is found too
    // low. The refusal has to end it, or IsOpen and the next Open would take it for a usable one.
    EXPECT_FALSE(client->IsOpen()) << "the refused session stays open";
    EXPECT_FALSE(client->Open()) << "a second Open takes the refused session";
    // The second warning shows that the second Open asked the service again and was refused anew.
    EXPECT_EQ(m_log.Logged(12719).size(), 2u);
    // The local service of the same version is not a shared server.
    ref_ptr<CClientOstrel> local = Client(CSource());
    EXPECT_TRUE(local->Open());
}

TEST_F(ClientOstrelTest, NoViewPermissionOpensNothing) {
    // The service runs, so the refusal below can only come from the missing permission. The absent
    // 12720 warning tells the same: no connection was tried and failed.
    Serve();
    CAuthority::Instance()->LogOff();
    ref_ptr<CClientOstrel> client = Client(CSource());
    EXPECT_FALSE(client->HasViewPermission());
    EXPECT_FALSE(client->Open());
    EXPECT_TRUE(m_log.Logged(12720).empty());
    EXPECT_TRUE(client->Authenticate());
    EXPECT_TRUE(client->Open());
}

// The event blocks the service sends.
std::vector<unsigned char> ChangeBlock(const CString& database, CSDB_EventData::EAction action, const CString& level,
                                       unsigned short studiesElement = 0) {
    // The first UID is the study the event is about, the second the one it replaces. The second is
    // in every block, but the list event shows it for a change only.
    CSDB_EventChange change(database, action, CGUID(L"1.2.840.99.1"), CGUID(L"1.2.840.99.0"));
    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(0x0008, 0x0052), level);
    set.InsertValue(NDcm::tagPatientID, L"P1");
    // Zero leaves the sequence out, which makes a patient block that names no study.
    if (studiesElement) {
        auto studies = std::make_unique<NDcm::CSequence>();
        auto study = std::make_unique<NDcm::CSet>();
        study->InsertValue(NDcm::tagStudyInstanceUID, L"1.2.840.99.1");
        studies->InsertSet(0, std::move(study));
        NDcm::CValue value(NDcm::EVR_SQ);
        value.Set(std::move(studies));
        set.InsertValueImpl(NDcm::CTag(0x3109, studiesElement), &value, &set);
    }
    // The level decides which part of the change carries the set. The bytes are copied into the
    // returned vector because change ends with this function.
    if (level == L"PATIENT") {
        change.SetPatient(set);
        return {change.GetDataPatient(), change.GetDataPatient() + change.GetDataPatientSize()};
    }
    change.SetStudy(set);
    return {change.GetDataStudy(), change.GetDataStudy() + change.GetDataStudySize()};
}

TEST_F(ClientOstrelTest, ChangeEventsBecomeListEventsOfTheirOwnDatabaseOnly) {
    CEventRecorder recorder;
    ref_ptr<CTestList> list(new CTestList(L"1.2.3.4"));
    ref_ptr<CClientOstrel> client = Client(CSource(), list.get());
    ref_ptr<CClientOstrel> orphan = Client(CSource());
    const auto folder = CSDB_EventFolder(CString(), L"Added", CString());
    std::vector<unsigned char> shortBlock = ChangeBlock(CString(), CSDB_EventData::actionAdd, L"STUDY");
    // 300 bytes still cover the action number at offset 256, but not the whole block. The list is
    // then told that something changed, without action or study.
    shortBlock.resize(300);
    const struct {
        const char* what;
        CClientOstrel* client;
        unsigned long id;
        std::vector<unsigned char> block;
        bool answer;
        // Null and empty differ: null expects no event at all, an empty string expects one event
        // that carries no action text.
        const char* action; // null: no list event
        const char* replaced;
    } cases[] = {
        {"add", client.get(), OSTREL_EVENT_DB_CHANGED, ChangeBlock(CString(), CSDB_EventData::actionAdd, L"STUDY"), true,
         "ADD", ""},
        {"change", client.get(), OSTREL_EVENT_DB_CHANGED,
         ChangeBlock(CString(), CSDB_EventData::actionChange, L"STUDY"), true, "CHANGE", "1.2.840.99.0"},
        {"remove", client.get(), OSTREL_EVENT_DB_CHANGED,
         ChangeBlock(CString(), CSDB_EventData::actionRemove, L"STUDY"), true, "REMOVE", ""},
        {"another database", client.get(), OSTREL_EVENT_DB_CHANGED,
         ChangeBlock(L"Other", CSDB_EventData::actionAdd, L"STUDY"), false, nullptr, ""},
        {"no owning list", orphan.get(), OSTREL_EVENT_DB_CHANGED,
         ChangeBlock(CString(), CSDB_EventData::actionAdd, L"STUDY"), false, nullptr, ""},
        {"patient without its study", client.get(), OSTREL_EVENT_DB_CHANGED,
         ChangeBlock(CString(), CSDB_EventData::actionAdd, L"PATIENT"), true, nullptr, ""},
        {"patient with its study", client.get(), OSTREL_EVENT_DB_CHANGED,
         ChangeBlock(CString(), CSDB_EventData::actionAdd, L"PATIENT", 0x1035), true, "ADD", ""},
        {"patient with its study, block byte cleared", client.get(), OSTREL_EVENT_DB_CHANGED,
         ChangeBlock(CString(), CSDB_EventData::actionAdd, L"PATIENT", 0x0035), true, "ADD", ""},
        {"block cut short", client.get(), OSTREL_EVENT_DB_CHANGED, shortBlock, true, "", ""},
        {"folder", client.get(), OSTREL_EVENT_DB_FOLDER,
         std::vector<unsigned char>(folder.GetBytes(), folder.GetBytes() + CSDB_EventFolder::kSize), true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.Clear();
        // The client works on a copy, so the table's block stays as it was built.
        std::vector<unsigned char> block = c.block;
        EXPECT_EQ(c.client->OnEventEx(c.id, block.data(), static_cast<unsigned long>(block.size())), c.answer);
        const auto events = recorder.Events();
        if (!c.action) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        const SEvent& e = events[0];
        EXPECT_EQ(e.listUid, "1.2.3.4");
        EXPECT_TRUE(e.withList);
        EXPECT_EQ(e.action, c.action);
        EXPECT_EQ(e.replaced, c.replaced);
        // Three kinds of event are left here: one with an action names study and client, a folder
        // event carries two values only, and a cut block names the client but no study.
        if (*c.action) {
            EXPECT_EQ(e.study, "1.2.840.99.1");
            EXPECT_EQ(e.clientUid, "1.2.3.16.7");
        } else if (c.id == OSTREL_EVENT_DB_FOLDER) {
            EXPECT_EQ(e.size, 2) << "the list UID and its block's creator";
        } else {
            EXPECT_EQ(e.clientUid, "1.2.3.16.7");
            EXPECT_TRUE(e.study.empty());
        }
    }
    EXPECT_FALSE(client->OnEventEx(OSTREL_EVENT_DB_CHANGED, nullptr, 0));
    // An action the block names by a number that is none: no action text.
    recorder.Clear();
    std::vector<unsigned char> unknown = ChangeBlock(CString(), CSDB_EventData::actionAdd, L"STUDY");
    // Overwrites the action number, which lies at offset 256 in little-endian order. Unlike the
    // cut block, this one is whole, so its study is still reported.
    NFieldKit::PutU32(unknown.data() + 256, 7);
    EXPECT_TRUE(client->OnEventEx(OSTREL_EVENT_DB_CHANGED, unknown.data(), static_cast<unsigned long>(unknown.size())));
    ASSERT_EQ(recorder.Events().size(), 1u);
    EXPECT_EQ(recorder.Events()[0].action, "");
    EXPECT_EQ(recorder.Events()[0].study, "1.2.840.99.1");
    // Once the list is forgotten, nothing reaches it.
    recorder.Clear();
    client->ForgetOwner();
    std::vector<unsigned char> add = ChangeBlock(CString(), CSDB_EventData::actionAdd, L"STUDY");
    // The block is the one that was answered with true in the first case; now the client answers
    // as one made without a list.
    EXPECT_FALSE(client->OnEventEx(OSTREL_EVENT_DB_CHANGED, add.data(), static_cast<unsigned long>(add.size())));
    EXPECT_TRUE(recorder.Events().empty());
}

TEST_F(ClientOstrelTest, LoadersForStoredStudiesButNotForMediaOrBadUids) {
    Serve();
    ref_ptr<CClientOstrel> client = Client(CSource());
    ASSERT_TRUE(client->Open());
    const struct {
        const wchar_t* uid;
        const wchar_t* path;
        bool onMedia;
        // The path the loader must begin with; whatever follows it is not checked.
        const char* loads; // null: no loader
    } cases[] = {
        {L"1.2.840.5", L"/store/a", false, "/store/a"},
        {L"1.2.840.5", L"/media/a", true, nullptr},
        {L"1.2.840.5", L"", true, "/studies/1.2.840.5"},
        {L"1.2.840.05", L"/store/a", false, nullptr},
        {L"", L"", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.uid).ToUtf8() + " " + CString(c.path).ToUtf8());
        ref_ptr<CTestStudy> item(new CTestStudy(c.uid, c.path, c.onMedia));
        std::unique_ptr<CDStudyLoader> loader = client->CreateStudyLoader(ref_ptr<IRisBase>(item.get()));
        // The temporary reference passed in is gone by now, so a count above 1 would be one the
        // client or its loader kept.
        EXPECT_EQ(item->GetRefCount(), 1) << "the client keeps no reference";
        if (!c.loads) {
            EXPECT_FALSE(loader);
            continue;
        }
        auto* store = dynamic_cast<NCaseShelf::CLoadStrategy*>(loader.get());
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetPath().ToUtf8().rfind(c.loads, 0), 0u) << store->GetPath().ToUtf8();
    }
    ref_ptr<CTestStudy> item(new CTestStudy(L"1.2.840.5", L"", false));
    EXPECT_FALSE(client->CreateStudySaver(CDStudy()));
    EXPECT_FALSE(client->CreateStudyDeleter(ref_ptr<IRisBase>(item.get())));
    EXPECT_EQ(item->GetRefCount(), 1);
    EXPECT_FALSE(client->Fetch(RGR<IRisStudy>()));
    EXPECT_FALSE(client->IsLimitedQueryResult());
}

TEST_F(ClientOstrelTest, ClosingEmptiesTheListAndTellsItTwice) {
    Serve();
    CEventRecorder recorder;
    ref_ptr<CTestList> list(new CTestList(L"1.2.3.4"));
    ref_ptr<CClientOstrel> client = Client(CSource(), list.get());
    ASSERT_TRUE(client->Open());
    ASSERT_TRUE(client->Close());
    // removeAll counts up through the whole test: 1 here, 2 after the second Close, 3 once the
    // dropped client goes.
    EXPECT_EQ(list->removeAll, 1);
    // The session's end, without the list, and the close, with it.
    const auto events = recorder.Events();
    // The recorder has been running since before Open, so two events also means that opening sent
    // none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].withList);
    EXPECT_TRUE(events[1].withList);
    for (const SEvent& e : events) {
        EXPECT_EQ(e.listUid, "1.2.3.4");
        EXPECT_EQ(e.clientUid, "1.2.3.16.7");
    }
    EXPECT_FALSE(client->Close());
    EXPECT_EQ(list->removeAll, 2) << "the list is emptied also when the client was closed";
    EXPECT_EQ(recorder.Events().size(), 2u);
    // An open client whose last reference goes is closed as by Close.
    recorder.Clear();
    {
        ref_ptr<CClientOstrel> dropped = Client(CSource(), list.get());
        // The client is left open; the end of this block releases its only reference.
        ASSERT_TRUE(dropped->Open());
    }
    ASSERT_EQ(recorder.Events().size(), 2u);
    EXPECT_TRUE(recorder.Events()[1].withList);
    EXPECT_EQ(list->removeAll, 3);
    // A client without a list still tells of its session's end.
    ref_ptr<CClientOstrel> orphan = Client(CSource());
    ASSERT_TRUE(orphan->Open());
    // Cleared after Open, so the single event left belongs to Close.
    recorder.Clear();
    EXPECT_TRUE(orphan->Close());
    ASSERT_EQ(recorder.Events().size(), 1u);
    EXPECT_FALSE(recorder.Events()[0].withList);
    EXPECT_TRUE(recorder.Events()[0].listUid.empty());
}

} // namespace
