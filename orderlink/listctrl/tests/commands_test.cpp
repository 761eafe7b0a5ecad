// The RIS commands, their states and result items, the command kinds run
// outside a controller, and the debug lock-order check.
#include "listctrlfixture.h"

#include "basecraft/cmdprocessor/cmdqueue.h"
#include "orderlink/listctrl/lockorder.h"
#include "orderlink/rislists.h"
#include "../../tests/testlists.h"

#include <gtest/gtest.h>

namespace {

using NTest::CListCtrlTest;

// Checks the command layer in three parts: state objects on their own, commands run by a bare
// processor instead of the controller's, and the rank rules for nested locks. The command tests
// add a command, wait on its finished event and only then read its state, because the work happens
// on another thread. Poll time is virtual and moves only when a test advances it, whereas the
// waits on events use real time and merely limit a hang. The lock test installs a process-wide
// handler and removes it at its end.
std::unique_ptr<NDcm::CSet> Named(const wchar_t* name) {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::CTag(0x0010, 0x0010), name);
    return set;
}

TEST(RisCmdState, ItemsAndStateCopies) {
    CRCmdState state(0, INFINITE_TICK, L"work", 8, 3);
    EXPECT_EQ(state.GetProperties(), 8u);
    EXPECT_EQ(state.GetAnimation(), 3u);
    EXPECT_EQ(state.GetState(), CMD_QUEUED);
    const ref_ptr<CRCmdStateItems> items = state.GetItems();
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetSize(), 0);
    // An empty collection counts as successful; only an added failure turns it.
    EXPECT_TRUE(items->IsSuccessful());
    EXPECT_FALSE(items->IsUIHandled());

    // A clone shares the items.
    const std::unique_ptr<CGCmdState> clone = state.Clone();
    // Clone returns the base type, so the cast also proves that the derived type survived; a copy
    // of the base alone would give null here.
    auto* copy = dynamic_cast<CRCmdState*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // Marked through the copy and read back through the original, which works only if both point
    // to one items object.
    copy->GetItems()->SetUIHandled();
    EXPECT_TRUE(state.GetItems()->IsUIHandled());

    // The text goes into the stored copy only; one failure stays a failure.
    const std::unique_ptr<NDcm::CSet> named = Named(L"A^B");
    const NDcm::CSet& set = *named;
    items->Add(set, L"refused", false);
    items->Add(set, true);
    EXPECT_EQ(set.FindTag(NDcm::CTag(0x3109, 0x1011)), set.end());
    // Starts as true so that the false expected below must have been written by GetSet. The next
    // call then has to turn it back to true, which shows that the flag belongs to each entry,
    // while IsSuccessful speaks for the whole collection.
    bool success = true;
    EXPECT_EQ(items->GetSet(0, &success)->GetString(NDcm::CTag(0x3109, 0x1011)), L"refused");
    EXPECT_FALSE(success);
    EXPECT_EQ(items->GetSet(1, &success)->GetString(NDcm::CTag(0x0010, 0x0010)), L"A^B");
    EXPECT_TRUE(success);
    EXPECT_FALSE(items->IsSuccessful());

    // Setting the list held already keeps it alive.
    ref_ptr<IRisList> list(new CTestStudyList(RIS_LIST_STUDIES_LOCAL));
    state.SetRisList(list.get());
    // Holds no reference. Once the list variable is emptied, the state owns the only one.
    IRisList* raw = list.get();
    list = {};
    // The new reference must be taken before the old one is released: the count goes 1, 2, 1. In
    // the opposite order it would reach 0 and destroy the list before it could be stored again.
    state.SetRisList(raw);
    EXPECT_EQ(raw->GetRefCount(), 1);
    EXPECT_EQ(raw->GetDescription(), L"test list");
}

TEST(RisCmdState, EveryKindClonesItsOwnTypeAndData) {
    const CCmdStatePollList poll(CGUID(L"1.2.3"));
    const auto pollCopy = poll.Clone();
    // A fatal assert, because the next line dereferences the same cast.
    ASSERT_NE(dynamic_cast<CCmdStatePollList*>(pollCopy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CCmdStatePollList*>(pollCopy.get())->GetListUID(), CGUID(L"1.2.3"));
    const CCmdStateQuery query(true);
    const auto queryCopy = query.Clone();
    ASSERT_NE(dynamic_cast<CCmdStateQuery*>(queryCopy.get()), nullptr);
    EXPECT_TRUE(dynamic_cast<CCmdStateQuery*>(queryCopy.get())->GetFlag());
    const struct {
        std::unique_ptr<CGCmdState> state;
        const wchar_t* name;
    } names[] = {{std::make_unique<CCmdStateSelectList>(), L"Connecting..."},
                 {std::make_unique<CCmdStateQuery>(false), L"Querying..."},
                 {std::make_unique<CCmdStateCheckConnect>(), L"Check connection..."},
                 {std::make_unique<CCmdStatePollList>(CGUID()), L"Polling..."}};
    // By reference, since the entries own their states through unique_ptr and cannot be copied.
    for (const auto& n : names) {
        EXPECT_EQ(n.state->GetName(), n.name);
        EXPECT_TRUE(n.state->GetEstimate().IsInfinite());
        EXPECT_EQ(n.state->GetTotal(), 0);
    }
}

class RisCommands : public CListCtrlTest {};

TEST_F(RisCommands, KindsOutsideAController) {
    CGCmdProcessor processor(L"test", L"cmds", COINIT_MULTITHREADED, nullptr, true);
    // A poll finishes at its due time on the clock, touching no list.
    const ref_ptr<CGCmd> poll(new CCmdPollList(CGUID(L"1.2"), 30000, m_clock));
    ASSERT_NE(processor.AddCommand(poll), -1);
    // Real time passes here while the virtual clock stands still, giving the command a chance to
    // finish wrongly before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A zero timeout only looks at the event and does not wait for it.
    EXPECT_EQ(NPlat::WaitForSingleObject(poll->GetFinishedEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    m_clock->Advance(30000);
    EXPECT_EQ(NPlat::WaitForSingleObject(poll->GetFinishedEvent(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(poll->GetState()->GetSuccess());
}

TEST_F(RisCommands, QueryAndCheckOnReleasedOrEmptyLists) {
    MakeController();
    Select();
    // A query for a list nobody else holds any more does not run.
    {
        ref_ptr<IRisList> orphan(new CTestStudyList(RIS_LIST_STUDIES_LOCAL));
        NDcm::CSet query;
        const ref_ptr<CCmdQuery> command(new CCmdQuery(m_ctrl.get(), query, orphan.get(), true));
        // Dropped before the command is queued; afterwards, the command thread could find the list
        // still alive and run the query.
        orphan = {};
        CGCmdProcessor processor(L"test", L"q", COINIT_MULTITHREADED, nullptr, true);
        ASSERT_NE(processor.AddCommand(ref_ptr<CGCmd>(command.get())), -1);
        // The event is set for a failed command too, so it proves only the end; success and error
        // text are checked separately.
        EXPECT_EQ(NPlat::WaitForSingleObject(command->GetFinishedEvent(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_FALSE(command->GetState()->GetSuccess());
        EXPECT_EQ(command->GetState()->GetError(), L"Query failed");
    }
    // A check on an empty list succeeds without asking the RIS.
    m_script->queryItems = 0;
    Query();
    // Taken after the select and the query, whose own calls are already counted, so that any
    // increase comes from the check.
    const int calls = m_script->selectCalls.load();
    const ref_ptr<CCmdCheckConnect> check(new CCmdCheckConnect(m_ctrl.get(), 0));
    CGCmdProcessor processor(L"test", L"c", COINIT_MULTITHREADED, nullptr, true);
    ASSERT_NE(processor.AddCommand(ref_ptr<CGCmd>(check.get())), -1);
    EXPECT_EQ(NPlat::WaitForSingleObject(check->GetFinishedEvent(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(check->GetState()->GetSuccess());
    EXPECT_EQ(m_script->selectCalls.load(), calls);
}

TEST(LockOrder, BreachesAreReportedInDebugBuilds) {
    if (!NRLockOrder::IsChecking()) GTEST_SKIP() << "a release build does not check the lock order";
    std::vector<std::string> breaches;
    // The handler writes to a local vector through a captured reference and therefore must not
    // outlive this test.
    NRLockOrder::SetHandler([&](ERLockRank, const char* what) { breaches.emplace_back(what); });
    CMutex controller, list, queue, view;
    CRRealClock clock;
    const struct {
        ERLockRank first;
        ERLockRank second;
        bool breach;
    } cases[] = {
        {ERLockRank::Controller, ERLockRank::List, false},
        {ERLockRank::List, ERLockRank::Controller, true},
        {ERLockRank::Controller, ERLockRank::Queue, true},
        {ERLockRank::List, ERLockRank::Queue, true},
        {ERLockRank::Queue, ERLockRank::List, true},
        {ERLockRank::Controller, ERLockRank::Controller, false},
        // A view's lock (the worklist tree's) comes before a list's mutex,
        // except inside the controller's event delivery.
        {ERLockRank::View, ERLockRank::List, false},
        {ERLockRank::View, ERLockRank::Controller, false},
        {ERLockRank::List, ERLockRank::View, true},
        {ERLockRank::Controller, ERLockRank::View, false},
        {ERLockRank::Queue, ERLockRank::View, true},
        {ERLockRank::View, ERLockRank::View, false},
    };
    auto object = [&](ERLockRank rank) -> CSyncObject& {
        // One mutex per rank, so a case with equal ranks takes the same mutex twice on one thread,
        // which must succeed without a report.
        switch (rank) {
        case ERLockRank::Controller: return controller;
        case ERLockRank::List: return list;
        case ERLockRank::Queue: return queue;
        case ERLockRank::View: return view;
        }
        return queue;
    };
    for (const auto& c : cases) {
        // Cleared for each case, or an earlier breach would be counted against a permitted pair.
        breaches.clear();
        // Both guards end with the loop body, the inner one first, so no rank is still held when
        // the next pair starts.
        CRLock a(object(c.first), c.first, clock);
        ASSERT_TRUE(a.Lock(1000));
        CRLock b(object(c.second), c.second, clock);
        // Expected to succeed in breach cases as well: the check reports a wrong order but does
        // not refuse the lock.
        EXPECT_TRUE(b.Lock(1000));
        // Compares whether anything was reported, not how often. For List then Controller the
        // vector is no longer empty, which matches the expected true.
        EXPECT_EQ(!breaches.empty(), c.breach) << static_cast<int>(c.first) << "," << static_cast<int>(c.second);
    }
    NRLockOrder::SetHandler(nullptr);
    // Queue may not be taken under a controller or list lock, so a yes here shows that the loop
    // left neither rank recorded for this thread.
    EXPECT_TRUE(NRLockOrder::MayTake(ERLockRank::Queue));
}

} // namespace
