// Lists destroyed while their database service sends change events: the
// events are delivered on the sessions' worker threads, the lists go on
// the test's thread, and clients that items still hold outlive their
// lists. No event may reach a list once it has let go of its clients.
#include "svcbridge/database/dbevents.h"
#include "tasklane/tests/servicedouble.h"
#include "tasklane/tests/sourcefixture.h"
#include "tasklane/tests/sourcetesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace NSourceTest;

const wchar_t* const kLifetimePipe = L"\\\\.\\pipe\\LvTaskLaneLifetimeTest\\Database";

class ListLifetimeTest : public CSourceFixture {
protected:
    ListLifetimeTest() : CSourceFixture(kLifetimePipe) {}
    void SetUp() override {
        CSourceFixture::SetUp();
        m_service = new CServiceDouble(kLifetimePipe, std::make_shared<SServiceState>());
        ASSERT_TRUE(NSessionTest::StartListening(m_service.get(), kLifetimePipe));
    }
    void TearDown() override {
        m_stop = true;
        if (m_sender.joinable()) m_sender.join();
        if (m_service) m_service->TerminateThread(COstrelTick(0));
        CSourceFixture::TearDown();
    }
    // Sends "add" events to every client until the test ends.
    void Flood() {
        m_sender = std::thread([this] {
            CSDB_EventChange change(CString(), CSDB_EventData::actionAdd, CGUID(L"1.2.840.113.9"));
            NDcm::CSet study;
            study.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
            change.SetStudy(study);
            while (!m_stop) {
                m_service->SendEventToAllClients(OSTREL_EVENT_DB_CHANGED, const_cast<unsigned char*>(change.GetDataStudy()),
                                                 change.GetDataStudySize(), nullptr);
                ++m_sent;
                std::this_thread::yield();
            }
        });
    }

    ref_ptr<CServiceDouble> m_service;
    std::thread m_sender;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_sent{0};
};

TEST_F(ListLifetimeTest, ListsGoWhileEventsArriveAndTheirClientsLiveOn) {
    CEventRecorder recorder;
    Flood();
    std::vector<ref_ptr<CDBClient>> held;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const CString uid = L"1.2.840.113.5." + CString::FromUtf8(std::to_string(round));
        ref_ptr<CTestList> list(new CTestList(uid.GetString()));
        list->manager = std::make_unique<CMgrDBClient>(list.get(), CSource());
        list->manager->SetEventMode(CMgrDBClient::eventsAll);
        ASSERT_TRUE(list->manager->Open(true));
        ref_ptr<CDBClient> client = list->manager->GetSingleClient();
        ASSERT_TRUE(client);
        // An item keeps every other list's client past its list.
        if (round % 2) held.push_back(client);
        ASSERT_TRUE(NTest::WaitUntil([&] {
            for (const SEvent& e : recorder.Events())
                if (e.listUid == uid.ToUtf8() && e.withList) return true;
            return false;
        }));
        client = ref_ptr<CDBClient>();
        list = ref_ptr<CTestList>();
        recorder.Clear();
        const long sent = m_sent;
        ASSERT_TRUE(NTest::WaitUntil([&] { return m_sent > sent + 20; }));
    }
    EXPECT_EQ(recorder.late, 0) << "events reached lists that had let go of their clients";
    m_stop = true;
    m_sender.join();
    // The clients that outlived their lists close without telling them.
    held.clear();
}

} // namespace
