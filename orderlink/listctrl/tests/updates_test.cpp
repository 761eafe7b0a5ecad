// Change notifications from the plug-in's threads through the update queue
// into the list, against a reference model; the single and batch updates'
// edge cases; destroying a controller while notifications arrive.
#include "listctrlfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using NTest::CListCtrlTest;

class ListUpdates : public CListCtrlTest {
protected:
    static std::unique_ptr<NDcm::CSet> Update(const wchar_t* action, const wchar_t* study, const wchar_t* previous = nullptr) {
        auto set = std::make_unique<NDcm::CSet>();
        if (action) set->InsertValue(NDcm::CTag(0x3109, 0x10EF), action);
        if (study) set->InsertValue(NDcm::CTag(0x0020, 0x000D), study);
        if (previous) set->InsertValue(NDcm::CTag(0x3109, 0x1037), previous);
        return set;
    }
};

TEST_F(ListUpdates, AThousandSetsFromFourThreadsDuringAQueryMatchTheReferenceModel) {
    MakeController();
    Select();
    Query();
    // A query that holds the list while the notifications come.
    m_script->queryGate = true;
    NDcm::CSet query;
    ASSERT_TRUE(m_ctrl->PostCommand(
        ref_ptr<CRCmd>(new CCmdQuery(m_ctrl.get(), query, m_ctrl->GetList().get(), true)).get()));
    ASSERT_TRUE(Pump([&] { return m_script->queryInside.load(); }));
    m_events.Clear();
    m_script->startUpdateThreads(4, 250);
    m_script->joinUpdateThreads();
    m_script->queryGate = false;
    ASSERT_TRUE(Pump([&] {
        const auto sizes = m_events.BatchSizes();
        int total = 0;
        for (int s : sizes) total += s;
        return total == 1000;
    })) << ::testing::PrintToString(m_events.BatchSizes()) << " " << ::testing::PrintToString(m_events.Kinds().size())
        << " list " << StudyUids().size();
    Pump([] { return false; }, 50);
    std::set<CString> model = {L"1.2.3.1", L"1.2.3.2", L"1.2.3.3"};
    for (int t = 1; t <= 4; ++t)
        for (int n = 1; n <= 250; ++n) model.insert(CString::FromUtf8("9." + std::to_string(t) + "." + std::to_string(n)));
    const auto uids = StudyUids();
    EXPECT_EQ(std::set<CString>(uids.begin(), uids.end()), model);
    EXPECT_EQ(uids.size(), model.size());
    // One event of kind 10 per drain, each announcing additions only.
    EXPECT_GE(m_events.Count(RLE_BATCH), 1);
    EXPECT_EQ(m_events.Count(RLE_ITEM_ADDED), 0);
    RGQ<NDcm::CSet> rest;
    EXPECT_TRUE(m_ctrl->GetAndRemoveFromQueue(&rest));
    EXPECT_EQ(rest.GetSize(), 0);
}

TEST_F(ListUpdates, DestroyingTheControllerWhileNotificationsArrive) {
    for (int round = 0; round < 3; ++round) {
        MakeController();
        Select();
        Query();
        m_script->startUpdateThreads(4, 50);
        Pump([] { return false; }, 5);
        m_ctrl->DetachObserver(&m_events);
        m_ctrl = {};
        m_script->joinUpdateThreads();
        Pump([] { return false; }, 5);
        m_events.Clear();
    }
}

TEST_F(ListUpdates, EventsReadTheListWhileTheUserInterfaceChangesIt) {
    MakeController();
    Select();
    Query();
    m_script->startUpdateThreads(4, 300);
    for (int round = 0; round < 15; ++round) {
        EXPECT_TRUE(m_ctrl->SetList(nullptr));
        m_events.Clear();
        Select();
        ASSERT_TRUE(Pump([&] { return m_ctrl->IsValid(); }));
    }
    m_script->joinUpdateThreads();
    Pump([] { return false; }, 20);
}

TEST_F(ListUpdates, SingleUpdatesAnnounceWhatChanged) {
    MakeController();
    Select();
    Query();
    const struct {
        const wchar_t* action;
        const wchar_t* study;
        const wchar_t* previous;
        bool result;
        std::vector<int> kinds;
        std::size_t size;
    } cases[] = {
        {nullptr, L"5.1", nullptr, true, {8}, 4},           // no action: an addition
        {L"ADD", L"5.2", nullptr, true, {8}, 5},
        {L"REMOVE", L"5.1", nullptr, true, {7}, 4},
        {L"REMOVE", L"5.9", nullptr, false, {}, 4},          // nothing to remove
        {L"CHANGE", L"5.3", L"5.2", true, {7, 8}, 4},        // a new identity: removal and addition
        {L"CHANGE", nullptr, L"5.3", false, {}, 4},          // no Study Instance UID
    };
    for (const auto& c : cases) {
        m_events.Clear();
        EXPECT_EQ(m_ctrl->DoUpdate(*Update(c.action, c.study, c.previous)), c.result) << c.study;
        std::vector<int> kinds = m_events.Kinds();
        std::sort(kinds.begin(), kinds.end());
        EXPECT_EQ(kinds, c.kinds) << (c.study ? CString(c.study).ToUtf8() : "-");
        EXPECT_EQ(StudyUids().size(), c.size);
    }
}

TEST_F(ListUpdates, BatchUpdatesAndTheirEdgeCases) {
    MakeController();
    Select();
    Query();
    // A batch on a study list: one event of kind 10.
    {
        RGQ<NDcm::CSet> batch;
        batch.Add(Update(L"ADD", L"6.1"));
        batch.Add(Update(L"ADD", L"6.2"));
        batch.Add(Update(L"REMOVE", L"1.2.3.1"));
        m_events.Clear();
        EXPECT_TRUE(m_ctrl->DoUpdate(batch));
        EXPECT_EQ(m_events.Kinds(), (std::vector<int>{10}));
        EXPECT_EQ(m_events.BatchSizes(), (std::vector<int>{3}));
    }
    // A "CHANGE" without identifier: what was applied before it is still
    // announced, in one event of kind 10, and the batch answers false.
    {
        RGQ<NDcm::CSet> batch;
        batch.Add(Update(L"ADD", L"6.3"));
        batch.Add(Update(L"CHANGE", nullptr));
        batch.Add(Update(L"ADD", L"6.4"));
        m_events.Clear();
        EXPECT_FALSE(m_ctrl->DoUpdate(batch));
        EXPECT_EQ(m_events.Kinds(), (std::vector<int>{10}));
        EXPECT_EQ(m_events.BatchSizes(), (std::vector<int>{1}));
        const auto uids = StudyUids();
        EXPECT_NE(std::find(uids.begin(), uids.end(), CString(L"6.3")), uids.end());
        EXPECT_EQ(std::find(uids.begin(), uids.end(), CString(L"6.4")), uids.end());
    }
    // An empty batch still tells the observers, and answers false.
    {
        RGQ<NDcm::CSet> batch;
        m_events.Clear();
        EXPECT_FALSE(m_ctrl->DoUpdate(batch));
        EXPECT_EQ(m_events.Kinds(), (std::vector<int>{10}));
    }
}

TEST_F(ListUpdates, RisEventsAreFilteredQueuedAndCollapsed) {
    MakeController();
    // Without a list the UID test passes, but a controller that is not valid ignores events.
    m_script->raise("ADD", "7.1");
    RGQ<NDcm::CSet> queued;
    EXPECT_TRUE(m_ctrl->GetAndRemoveFromQueue(&queued));
    EXPECT_EQ(queued.GetSize(), 0);
    Select();
    Query();
    int length = 0;
    // Within 5000 ms of a forced update every set posts a drain.
    m_ctrl->ForceUpdate();
    m_events.Clear();
    EXPECT_TRUE(m_ctrl->AddToQueue(*Update(L"ADD", L"7.2"), &length));
    EXPECT_EQ(length, 1);
    EXPECT_TRUE(m_ctrl->AddToQueue(*Update(L"ADD", L"7.3"), &length));
    EXPECT_EQ(length, 2);
    ASSERT_TRUE(Pump([&] { return m_events.Count(RLE_BATCH) >= 1; }));
    Pump([] { return false; }, 20);
    EXPECT_EQ(m_events.Count(RLE_BATCH), 1);
    // Requery requests collapse until their message is handled.
    const int queries = m_script->queryCalls.load();
    m_script->raise(nullptr, nullptr);
    m_script->raise(nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return m_script->queryCalls.load() == queries + 1 && m_ctrl->IsValid(); }));
    Pump([] { return false; }, 20);
    EXPECT_EQ(m_script->queryCalls.load(), queries + 1);
    m_script->raise(nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return m_script->queryCalls.load() == queries + 2 && m_ctrl->IsValid(); }));
    // The update lock ignores change events.
    m_ctrl->EnableUpdateLock(true);
    m_script->raise("ADD", "7.4");
    EXPECT_TRUE(m_ctrl->GetAndRemoveFromQueue(&queued));
    EXPECT_EQ(queued.GetSize(), 0);
}

// A change that comes while the list's query runs may be missing from the
// answer read before it (a study stored just then): once the answer is in,
// the list is asked again, once for any number of such changes.
TEST_F(ListUpdates, AChangeDuringAQueryAsksTheListAgain) {
    MakeController();
    Select();
    Query();
    const int queries = m_script->queryCalls.load();
    m_script->queryGate = true;
    NDcm::CSet query;
    ASSERT_TRUE(m_ctrl->DoQuery(query, true));
    ASSERT_TRUE(Pump([&] { return m_script->queryInside.load(); }));
    EXPECT_FALSE(m_ctrl->IsValid());
    m_script->raise("ADD", "7.5");
    m_script->raise("ADD", "7.6");
    m_script->queryGate = false;
    ASSERT_TRUE(Pump([&] { return m_script->queryCalls.load() == queries + 2 && m_ctrl->IsValid(); }))
        << m_script->queryCalls.load() - queries << " queries";
    Pump([] { return false; }, 50);
    EXPECT_EQ(m_script->queryCalls.load(), queries + 2);

    // A query with no change meanwhile is not repeated.
    Query();
    Pump([] { return false; }, 50);
    EXPECT_EQ(m_script->queryCalls.load(), queries + 3);
}

} // namespace
