// The list controller against the scripted list plug-in loaded by the RIS
// manager: the events of selecting, querying and polling a list in virtual
// time, the select's back-off, the study-viewer gate, and the faults of
// the query bookkeeping.
#include "listctrlfixture.h"

#include "orderlink/listctrl/riscmdkinds.h"
#include "orderlink/listctrl/lockorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using NTest::CListCtrlTest;
using Kinds = std::vector<int>;

class ListCtrl : public CListCtrlTest {};

TEST_F(ListCtrl, SelectQueryAndPollSendTheTypicalSequenceInVirtualTime) {
    MakeController();
    m_ctrl->SetReconnectTime(10000);
    // Without a list the poll time is only stored.
    m_ctrl->SetPollTime(30000);
    m_script->selectFailures = 5;
    Select();
    EXPECT_EQ(m_events.Kinds(), (Kinds{1, 3, 1, 5}));
    EXPECT_EQ(m_clock->Sleeps(), (std::vector<int>{2000, 4000, 8000, 10000, 10000}));
    EXPECT_EQ(m_script->selectCalls.load(), 6);
    EXPECT_TRUE(m_ctrl->IsValid());
    EXPECT_EQ(m_ctrl->GetListDescription(), L"scripted studies");

    // One failure: a progress report and an immediate retry.
    m_events.Clear();
    m_clock->ClearSleeps();
    m_script->queryFailures = 1;
    // Kind 11 comes at once from the command thread, the others by way of
    // the user-interface thread: the query waits until its start is seen.
    m_script->queryGate = true;
    NDcm::CSet query;
    ASSERT_TRUE(m_ctrl->DoQuery(query, false));
    ASSERT_TRUE(Pump([&] { return m_events.Count(RLE_CMD_STARTED) == 1; }));
    m_script->queryGate = false;
    ASSERT_TRUE(Pump([&] { return m_events.Count(RLE_CMD_FINISHED) == 1; }));
    // The progress report of the failed first try may be folded into the
    // end by the processor's thinning; when it comes, it comes after the start.
    Kinds afterQuery = m_events.Kinds();
    const auto progress = std::find(afterQuery.begin(), afterQuery.end(), RLE_CMD_PROGRESS);
    EXPECT_LE(m_events.Count(RLE_CMD_PROGRESS), 1);
    if (progress != afterQuery.end()) {
        EXPECT_GT(progress - afterQuery.begin(), 1);
        afterQuery.erase(progress);
    }
    EXPECT_EQ(afterQuery, (Kinds{1, 3, 11, 1, 5}));
    EXPECT_NE(m_events.ThreadOf(RLE_QUERY_FILLED), std::this_thread::get_id());
    EXPECT_EQ(m_events.ThreadOf(RLE_LIST_CHANGED), std::this_thread::get_id());
    EXPECT_TRUE(m_clock->Sleeps().empty());
    EXPECT_EQ(StudyUids().size(), 3u);
    EXPECT_EQ(m_log->Count({"10761", "in : 30 seconds"}), 1);

    // The poll comes due only when virtual time reaches it, and queries again.
    const int queries = m_script->queryCalls.load();
    Pump([] { return false; }, 50);
    EXPECT_EQ(m_script->queryCalls.load(), queries);
    m_events.Clear();
    m_clock->Advance(30000);
    ASSERT_TRUE(Pump([&] { return m_events.Count(RLE_CMD_FINISHED) == 2; }));
    Kinds poll = m_events.Kinds();
    poll.erase(std::remove(poll.begin(), poll.end(), RLE_QUERY_FILLED), poll.end());
    EXPECT_EQ(poll, (Kinds{3, 1, 5, 3, 1, 5})) << ::testing::PrintToString(m_events.Kinds());
    EXPECT_EQ(m_events.Count(RLE_QUERY_FILLED), 1);
    EXPECT_EQ(m_script->queryCalls.load(), queries + 1);
}

TEST_F(ListCtrl, WithoutTheStudyViewerRoleNoQueryRuns) {
    MakeController();
    Select();
    m_events.Clear();
    CAuthority::Instance()->LogOff();
    NDcm::CSet query;
    EXPECT_FALSE(m_ctrl->DoQuery(query, true));
    Pump([] { return false; }, 50);
    EXPECT_EQ(m_script->queryCalls.load(), 0);
    EXPECT_TRUE(m_events.Kinds().empty());
    EXPECT_TRUE(m_ctrl->IsValid());
}

TEST_F(ListCtrl, SelectBackOffEdgeCases) {
    const struct {
        int reconnect;
        int failures;
        int calls;
        std::vector<int> sleeps;
    } cases[] = {
        {0, 3, 1, {}},
        {10000, 0, 1, {}},
        {5000, 3, 4, {2000, 4000, 5000}},
    };
    for (const auto& c : cases) {
        Reset();
        m_events.Clear();
        m_clock->ClearSleeps();
        MakeController();
        m_ctrl->SetReconnectTime(c.reconnect);
        m_script->selectFailures = c.failures;
        Select();
        EXPECT_EQ(m_script->selectCalls.load(), c.calls) << c.reconnect;
        EXPECT_EQ(m_clock->Sleeps(), c.sleeps) << c.reconnect;
        EXPECT_EQ(m_ctrl->IsValid(), c.calls == c.failures + 1) << c.reconnect;
        m_ctrl->DetachObserver(&m_events);
        m_ctrl = {};
    }
    EXPECT_EQ(m_log->Count({"10760", "Could not connect to list"}), 1);
}

TEST_F(ListCtrl, QueryBookkeepingFaults) {
    MakeController();
    Select();
    NDcm::CSet query;
    // The level follows the list's items; an existing one stays.
    Query();
    EXPECT_EQ(m_ctrl->GetQuery().GetString(NDcm::CTag(0x0008, 0x0052)), L"STUDY");

    // A second DoQuery while one is queued is refused and logged.
    m_script->queryGate = true;
    ASSERT_TRUE(m_ctrl->DoQuery(query, true));
    EXPECT_EQ(query.GetString(NDcm::CTag(0x0008, 0x0052)), L"STUDY");
    EXPECT_FALSE(m_ctrl->DoQuery(query, true));
    EXPECT_EQ(m_log->Count({"10764"}), 1);
    m_script->queryGate = false;
    ASSERT_TRUE(Pump([&] { return m_ctrl->IsValid(); }));

    // A finishing step that cannot lock the list within 1000 ms clears the
    // query-running flag: the list stays not valid and later queries run.
    std::thread holder;
    {
        const int before = m_ctrl->GetQueryNumber();
        m_script->queryGate = true;
        ASSERT_TRUE(m_ctrl->DoQuery(query, true));
        ASSERT_TRUE(Pump([&] { return m_script->queryInside.load(); }));
        std::atomic<bool> held{false}, release{false};
        const ref_ptr<IRisList> list = m_ctrl->GetList();
        holder = std::thread([&, list] {
            // Waits for the query to let go of the list, then keeps it.
            list->GetMutex().Lock();
            held = true;
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            list->GetMutex().Unlock();
        });
        m_script->queryGate = false;
        // Nothing is dispatched meanwhile: the finishing step runs only once the list is held.
        while (!held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The finishing step polls the lock in virtual time.
        std::thread advance([&] {
            for (int i = 0; i < 200 && m_log->Count({"10756"}) == 0; ++i) {
                m_clock->Advance(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        ASSERT_TRUE(Pump([&] { return m_log->Count({"10756"}) == 1; }));
        advance.join();
        release = true;
        holder.join();
        EXPECT_FALSE(m_ctrl->IsValid());
        EXPECT_EQ(m_ctrl->GetQueryNumber(), before + 1);
    }
    Query();
    EXPECT_TRUE(m_ctrl->IsValid());
    EXPECT_EQ(m_log->Count({"10764"}), 1);
}

TEST_F(ListCtrl, TheItemPassRunsOnlyWhenTheTransactionIsImplemented) {
    const struct {
        int answer;
        bool pass;
    } cases[] = {{0x0004001A, true}, {0x0004001B, false}, {static_cast<int>(0x80040004u), false}};
    MakeController();
    Select();
    for (const auto& c : cases) {
        m_script->transactionAnswer = c.answer;
        m_script->transactionCalls = 0;
        // "Not implemented" is an information code, not a yes.
        NDcm::CSet query;
        const ref_ptr<CCmdQuery> probe(new CCmdQuery(m_ctrl.get(), query, m_ctrl->GetList().get(), true));
        EXPECT_EQ(probe->RunsItemPass(), c.pass) << std::hex << c.answer;
        Query();
        // Three entries, each with its patient and study.
        EXPECT_EQ(m_script->transactionCalls.load(), c.pass ? 9 : 0) << std::hex << c.answer;
    }
}

TEST_F(ListCtrl, ExclusiveCommandsDeferQueriesAndCancelAllCancels) {
    class CExclusive : public CRCmd {
    public:
        explicit CExclusive(std::atomic<bool>* gate)
            : CRCmd(nullptr, std::make_unique<CRCmdState>(0, INFINITE_TICK, L"import", RCMD_PROP_EXCLUSIVE, 0)),
              m_gate(gate) {}

    protected:
        bool DoExecute() override {
            while (m_gate->load() && !IsCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }

    private:
        std::atomic<bool>* m_gate;
    };
    MakeController();
    Select();
    std::atomic<bool> gate{true};
    ASSERT_TRUE(m_ctrl->PostCommand(ref_ptr<CRCmd>(new CExclusive(&gate)).get()));
    ASSERT_TRUE(Pump([&] { return m_events.Count(RLE_CMD_STARTED) == 2; }));
    m_events.Clear();
    NDcm::CSet query;
    EXPECT_TRUE(m_ctrl->DoQuery(query, true));
    EXPECT_TRUE(m_ctrl->ResetQuery(true));
    EXPECT_TRUE(m_events.Kinds().empty());
    EXPECT_EQ(m_script->queryCalls.load(), 0);
    gate = false;
    ASSERT_TRUE(Pump([&] { return m_script->queryCalls.load() == 1 && m_ctrl->IsValid(); }));
    Pump([] { return false; }, 50);
    EXPECT_EQ(m_script->queryCalls.load(), 1);
    EXPECT_TRUE(m_ctrl->CancelCommand(0));
    EXPECT_TRUE(m_ctrl->PostCommand(nullptr));
}

TEST_F(ListCtrl, ControllersNumberTheirProcessors) {
    const ref_ptr<CRRisListCtrl> a(new CRRisListCtrl(m_clock));
    const ref_ptr<CRRisListCtrl> b(new CRRisListCtrl(m_clock));
    const int first = std::stoi(a->GetProcessorName().Mid(3).ToUtf8());
    EXPECT_EQ(b->GetProcessorName(), L"RIS" + CString::FromUtf8(std::to_string(first + 1)));
}

TEST_F(ListCtrl, SetListEdgeCases) {
    MakeController();
    Select();
    Query();
    m_events.Clear();
    const int number = m_ctrl->GetQueryNumber();
    // The same list again: nothing but one event.
    EXPECT_TRUE(m_ctrl->SetList(Entry().get()));
    EXPECT_EQ(m_events.Kinds(), (Kinds{1}));
    EXPECT_TRUE(m_ctrl->IsValid());
    EXPECT_EQ(m_ctrl->GetQueryNumber(), number);
    EXPECT_EQ(StudyUids().size(), 3u);
    // Null detaches.
    m_ctrl->InitializeList(true);
    EXPECT_TRUE(m_ctrl->SetList(nullptr));
    EXPECT_EQ(m_events.Kinds(), (Kinds{1, 1}));
    EXPECT_FALSE(m_ctrl->IsValid());
    EXPECT_FALSE(m_ctrl->IsListInitialized());
    EXPECT_FALSE(m_ctrl->GetList());
    // The controller lock held elsewhere for 10000 ms of virtual time.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        m_ctrl->m_mutex.Lock();
        held = true;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_ctrl->m_mutex.Unlock();
    });
    while (!held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread advance([&] {
        for (int i = 0; i < 200 && !release.load(); ++i) {
            m_clock->Advance(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    EXPECT_FALSE(m_ctrl->SetList(Entry().get()));
    release = true;
    advance.join();
    holder.join();
    EXPECT_FALSE(m_ctrl->GetList());
    EXPECT_EQ(m_log->Count({"10756"}), 1);
}

// A select that ended before the list was chosen anew must not make its
// list current: the list last chosen (or none) is the one that loads.
TEST_F(ListCtrl, OnlyThePendingSelectMakesItsListCurrent) {
    const ref_ptr<IRisMetaListItem> other(
        new CRRisMetaListItem(L"other", CGUID(L"1.2.999.78.2"), RIS_LIST_STUDIES_LOCAL));
    for (IRisMetaListItem* next : {other.get(), static_cast<IRisMetaListItem*>(nullptr)}) {
        const char* label = next ? "another list" : "no list";
        Reset();
        m_events.Clear();
        MakeController();
        m_entry = Entry();
        ASSERT_TRUE(m_ctrl->SetList(m_entry.get()));
        // The first select has ended on the command thread; its end waits,
        // undelivered, in the user-interface thread's queue.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_ctrl->IsWorking() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ASSERT_FALSE(m_ctrl->IsWorking()) << label;
        // The next choice; another list's select stays inside the plug-in
        // until the stale end has been delivered.
        m_script->selectGate = true;
        ASSERT_TRUE(m_ctrl->SetList(next)) << label;
        ASSERT_TRUE(Pump([&] {
            return m_events.Count(RLE_CMD_FINISHED) == 1 && (!next || m_script->selectInside.load());
        })) << label;
        EXPECT_FALSE(m_ctrl->GetList()) << label;
        EXPECT_FALSE(m_ctrl->IsValid()) << label;
        EXPECT_EQ(m_events.Count(RLE_LIST_CHANGED), 2) << label;
        m_script->selectGate = false;
        if (next) {
            ASSERT_TRUE(Pump([&] { return m_events.Count(RLE_CMD_FINISHED) == 2; })) << label;
            const ref_ptr<IRisList> list = m_ctrl->GetList();
            ASSERT_TRUE(list) << label;
            EXPECT_EQ(list->GetUID(), CGUID(L"1.2.999.78.2")) << label;
            EXPECT_TRUE(m_ctrl->IsValid()) << label;
            EXPECT_EQ(m_events.Count(RLE_LIST_CHANGED), 3) << label;
        }
        m_ctrl->DetachObserver(&m_events);
        m_ctrl = {};
    }
}

} // namespace
