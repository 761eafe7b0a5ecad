// Change events through real sessions: a double of the database service
// whose query operation answers from an SQLite index through the SQLite
// dialect of the WHERE-clause builder, and clients that record the events
// they receive.
#include "platform/localpipe.h"
#include "platform/sqlitedb.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/eventfilter.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/database/qrserver.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/sqlquerybuilder.h"
#include "svcbridge/database/tests/studyindexdouble.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace eventfilter_test {

using namespace NQrIndexTest;

const wchar_t* const kPipe = L"\\\\.\\pipe\\LvEventFilterTest\\Database";
constexpr CTag kEventMode{0x3109, 0x10EF};

struct SReceived {
    unsigned long id;
    unsigned long size;
    int action;
    CString study;
    CString patient;
};

class CRecordingClient : public CSDB_QR_Client {
public:
    CRecordingClient() : CSDB_QR_Client(L"work", nullptr) { SetProtocolVersionSelf(4); }
    std::vector<SReceived> Take() {
        std::lock_guard guard(m_lock);
        return std::exchange(m_events, {});
    }
    int Count() {
        std::lock_guard guard(m_lock);
        return static_cast<int>(m_events.size());
    }

protected:
    bool OnEventEx(unsigned long id, void* data, unsigned long size) override {
        SReceived r{id, size, 0, CString(), CString()};
        if (id == OSTREL_EVENT_DB_CHANGED && CSDB_EventData::IsValidData(data, size)) {
            r.action = CSDB_EventData::GetAction(data);
            r.study = CSDB_EventData::GetStudyUID(data).ToString();
            CSet set;
            if (CSDB_EventChange::GetDcmSet(data, size, &set)) r.patient = GetText(set, NDcm::tagPatientID);
        }
        {
            std::lock_guard guard(m_lock);
            m_events.push_back(r);
        }
        return CSDB_QR_Client::OnEventEx(id, data, size);
    }

private:
    std::mutex m_lock;
    std::vector<SReceived> m_events;
};

class EventFilterTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        m_index = std::make_shared<SStudyIndex>();
        m_index->Put(L"1.1", L"P1", L"20240101", L"CT");
        m_index->Put(L"1.2", L"P2", L"20240102", L"MR");
        m_index->Put(L"1.3", L"P1", L"20240103", L"CT\\SR");
        m_listener = new CIndexListener(kPipe, m_index.get());
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kPipe));
    }
    void TearDown() override {
        for (auto& c : m_clients) c->Close();
        m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<CIndexListener>();
        CServiceRegistryTest::TearDown();
    }
    ref_ptr<CRecordingClient> Connect() {
        ref_ptr<CRecordingClient> client(new CRecordingClient);
        EXPECT_TRUE(client->OpenOstrelConnection(kPipe, 10000));
        m_clients.push_back(client);
        return client;
    }
    static int Query(CRecordingClient* client, const wchar_t* patient, const wchar_t* mode = nullptr) {
        CSet query;
        PutText(&query, kLevel, L"STUDY");
        PutText(&query, NDcm::tagPatientID, patient);
        PutText(&query, NDcm::tagStudyInstanceUID, L"");
        if (mode) PutText(&query, kEventMode, mode);
        RGQ<CSet> results;
        EXPECT_TRUE(client->Query(query, &results, 0));
        return results.GetSize();
    }
    // Sends the event to every session and returns what each client got:
    // a folder event after it marks the end, as the pipe keeps the order.
    std::vector<std::vector<SReceived>> Send(CSDB_EventChange* event) {
        m_listener->SendEventToAllClients(OSTREL_EVENT_DB_CHANGED, event, sizeof(*event), nullptr);
        const CSDB_EventFolder marker(L"folders", CString(), CString());
        m_listener->SendEventToAllClients(OSTREL_EVENT_DB_FOLDER, const_cast<unsigned char*>(marker.GetBytes()),
                                          CSDB_EventFolder::kSize, nullptr);
        std::vector<std::vector<SReceived>> all;
        for (auto& c : m_clients) {
            std::vector<SReceived> got;
            EXPECT_TRUE(NSessionTest::WaitUntil([&] {
                for (auto& r : c->Take()) got.push_back(r);
                return !got.empty() && got.back().id == OSTREL_EVENT_DB_FOLDER;
            }));
            if (!got.empty()) got.pop_back();
            all.push_back(got);
        }
        return all;
    }

    std::shared_ptr<SStudyIndex> m_index;
    ref_ptr<CIndexListener> m_listener;
    std::vector<ref_ptr<CRecordingClient>> m_clients;
};

TEST_F(EventFilterTest, SmartModeSendsWhatKeepsEachListCurrent) {
    auto a = Connect();
    auto b = Connect();
    using E = CSDB_EventData;

    // No query yet: no change event, but other events pass.
    {
        CSDB_EventChange event(L"ev0", E::actionAdd, CGUID(L"1.1"));
        for (const auto& got : Send(&event)) EXPECT_TRUE(got.empty());
        EXPECT_EQ(m_index->queries, 0);
    }
    ASSERT_EQ(Query(a.get(), L"P1"), 2);
    ASSERT_EQ(Query(b.get(), L"P1"), 2);
    m_index->queries = 0;

    // A new study of another patient: one evaluation for both sessions, nothing sent.
    m_index->Put(L"1.4", L"P2", L"20240104", L"US");
    {
        CSDB_EventChange event(L"ev1", E::actionAdd, CGUID(L"1.4"));
        for (const auto& got : Send(&event)) EXPECT_TRUE(got.empty());
        EXPECT_EQ(m_index->queries, 1);
    }
    // A matching one arrives as an add with its study's data set, fetched once.
    m_index->Put(L"1.5", L"P1", L"20240105", L"CT");
    {
        CSDB_EventChange event(L"ev2", E::actionAdd, CGUID(L"1.5"));
        for (const auto& got : Send(&event)) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].action, E::actionAdd);
            EXPECT_EQ(got[0].study, L"1.5");
            EXPECT_EQ(got[0].patient, L"P1");
            EXPECT_GT(got[0].size, E::kHeadSize);
        }
        EXPECT_EQ(m_index->queries, 2);
    }
    // The study moves to another patient: a remove in the bare 400-byte block.
    m_index->Put(L"1.3", L"P2", L"20240103", L"CT\\SR");
    {
        CSDB_EventChange event(L"ev3", E::actionChange, CGUID(L"1.3"));
        for (const auto& got : Send(&event)) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].action, E::actionRemove);
            EXPECT_EQ(got[0].study, L"1.3");
            EXPECT_EQ(got[0].size, E::kHeadSize);
        }
    }
    // ... and back: the client never saw it in its list, so it is an add.
    m_index->Put(L"1.3", L"P1", L"20240103", L"CT\\SR");
    {
        CSDB_EventChange event(L"ev4", E::actionChange, CGUID(L"1.3"));
        for (const auto& got : Send(&event)) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].action, E::actionAdd);
            EXPECT_EQ(got[0].patient, L"P1");
        }
    }
    // Removes: only of studies the client has in its list.
    {
        CSDB_EventChange event(L"ev5", E::actionRemove, CGUID(L"1.2"));
        for (const auto& got : Send(&event)) EXPECT_TRUE(got.empty());
        // The service program fills the study block of what it removes.
        CSDB_EventChange registered(L"ev6", E::actionRemove, CGUID(L"1.1"));
        CSet removed;
        PutText(&removed, NDcm::tagStudyInstanceUID, L"1.1");
        PutText(&removed, NDcm::tagPatientID, L"P1");
        registered.SetStudy(removed);
        for (const auto& got : Send(&registered)) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].action, E::actionRemove);
            EXPECT_EQ(got[0].study, L"1.1");
            EXPECT_EQ(got[0].patient, L"P1");
        }
    }

    // "EVENTS_NONE" stops them for b, "EVENTS_ALL" sends a everything.
    Query(a.get(), L"P9", L"EVENTS_ALL");
    Query(b.get(), L"P1", L"EVENTS_NONE");
    m_index->queries = 0;
    {
        CSDB_EventChange event(L"ev7", E::actionAdd, CGUID(L"1.4"));
        const auto got = Send(&event);
        ASSERT_EQ(got[0].size(), 1u);
        EXPECT_EQ(got[0][0].id, OSTREL_EVENT_DB_CHANGED);
        EXPECT_EQ(got[0][0].size, 0u); // the service program filled no study block
        EXPECT_TRUE(got[1].empty());
        EXPECT_EQ(m_index->queries, 0);
    }
}

// A study comes in after a query has read the index but before its reply:
// the event is judged by the list that query leaves, and reaches the client
// after that list, with the other events in their order.
TEST_F(EventFilterTest, AnEventDuringAQueryFollowsItsReply) {
    auto a = Connect();
    using E = CSDB_EventData;
    struct SGate {
        std::mutex lock;
        std::condition_variable wake;
        bool reached = false;
        bool open = false;
    };
    auto gate = std::make_shared<SGate>();
    {
        std::lock_guard guard(m_index->lock);
        m_index->afterRead = [gate] {
            std::unique_lock guard(gate->lock);
            if (gate->reached) return; // only the client's query waits
            gate->reached = true;
            gate->wake.notify_all();
            gate->wake.wait_for(guard, NTest::kDeadline, [&] { return gate->open; });
        };
    }
    int found = -1;
    std::thread asking([&] { found = Query(a.get(), L"P1"); });
    {
        std::unique_lock guard(gate->lock);
        EXPECT_TRUE(gate->wake.wait_for(guard, NTest::kDeadline, [&] { return gate->reached; }));
    }
    m_index->Put(L"1.5", L"P1", L"20240105", L"CT");
    CSDB_EventChange event(L"ev1", E::actionAdd, CGUID(L"1.5"));
    m_listener->SendEventToAllClients(OSTREL_EVENT_DB_CHANGED, &event, sizeof(event), nullptr);
    const CSDB_EventFolder marker(L"folders", L"Added", CString());
    m_listener->SendEventToAllClients(OSTREL_EVENT_DB_FOLDER, const_cast<unsigned char*>(marker.GetBytes()),
                                      CSDB_EventFolder::kSize, nullptr);
    {
        std::lock_guard guard(gate->lock);
        gate->open = true;
        gate->wake.notify_all();
    }
    asking.join();
    EXPECT_EQ(found, 2); // the new study is not in the reply

    std::vector<SReceived> got;
    EXPECT_TRUE(NSessionTest::WaitUntil([&] {
        for (auto& r : a->Take()) got.push_back(r);
        return !got.empty() && got.back().id == OSTREL_EVENT_DB_FOLDER;
    }));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, OSTREL_EVENT_DB_CHANGED);
    EXPECT_EQ(got[0].action, E::actionAdd);
    EXPECT_EQ(got[0].study, L"1.5");
    EXPECT_EQ(got[0].patient, L"P1");
}

TEST_F(EventFilterTest, RegistrationRules) {
    ref_ptr<CIndexSession> session(new CIndexSession(m_index.get()));
    CSDB_EventFilter filter(session.get());
    auto result = [](const wchar_t* uid) {
        auto set = std::make_unique<CSet>();
        PutText(set.get(), NDcm::tagStudyInstanceUID, uid);
        return set;
    };
    RGQ<CSet> studies;
    studies.Add(result(L"1.1"));
    studies.Add(result(L"1.3"));
    studies.Add(result(L""));
    CSet query;
    PutText(&query, NDcm::tagPatientID, L"P1");

    // Mode none (the start and "EVENTS_NONE") registers nothing.
    EXPECT_TRUE(filter.Register(query, studies, L"STUDY"));
    EXPECT_TRUE(filter.GetRegisteredStudies().IsEmpty());
    filter.SetEventMode(CString());
    EXPECT_EQ(filter.GetMode(), CSDB_EventFilter::modeSmart);
    // The last result without a UID is left out.
    EXPECT_TRUE(filter.Register(query, studies, L"STUDY"));
    EXPECT_EQ(filter.GetRegisteredStudies(), (RG<CGUID>{CGUID(L"1.1"), CGUID(L"1.3")}));
    // A query for one study leaves the registration in place.
    CSet one;
    PutText(&one, NDcm::tagStudyInstanceUID, L"1.2");
    EXPECT_FALSE(filter.Register(one, RGQ<CSet>(), L"STUDY"));
    EXPECT_EQ(filter.GetRegisteredStudies().GetSize(), 2);
    // A patient-level registration takes the studies of each patient; a
    // study-level query no longer replaces it.
    RGQ<CSet> patients;
    auto patient = std::make_unique<CSet>();
    {
        CSet items;
        PutText(&items, NDcm::tagPatientID, L"P1");
        auto sequence = std::make_unique<NDcm::CSequence>();
        for (const wchar_t* uid : {L"2.1", L"", L"2.2"}) sequence->InsertSet(sequence->GetSize(), result(uid));
        NDcm::CValue value(NDcm::EVR_SQ);
        value.Set(std::move(sequence));
        patient->InsertValueImpl(CTag(0x3109, 0x1035), &value, patient.get());
    }
    patients.Add(std::move(patient));
    EXPECT_TRUE(filter.Register(query, patients, L"PATIENT"));
    EXPECT_EQ(filter.GetRegisteredStudies(), (RG<CGUID>{CGUID(L"2.1"), CGUID(L"2.2")}));
    EXPECT_FALSE(filter.Register(query, studies, L"STUDY"));
    EXPECT_EQ(filter.GetRegisteredLevel(), L"PATIENT");
    EXPECT_TRUE(filter.ForgetStudy(CGUID(L"2.1")));
    EXPECT_FALSE(filter.ForgetStudy(CGUID(L"2.1")));
}

} // namespace eventfilter_test
