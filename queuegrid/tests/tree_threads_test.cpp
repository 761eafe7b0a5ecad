// The worklist tree under the plug-in's threads: a thousand additions,
// removals and changes from four threads reach it single and in batches
// and leave it equal to the list after every drain; a control destroyed
// amid them, while another thread is inside its tree, goes cleanly. A long
// level's sort makes its first keys on several threads.
#include "largesort.h"
#include "treefixture.h"

#include "basecraft/locks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>

namespace {

using NTest::CTreeTest;

// The studies the plug-in's mixed threads leave, as listscript.h describes them.
std::set<CString> MixedModel(int threads, int perThread) {
    std::set<CString> model = {L"1.2.3.1", L"1.2.3.2", L"1.2.3.3"};
    const auto uid = [](int t, int n) {
        return CString::FromUtf8("9." + std::to_string(t) + "." + std::to_string(n));
    };
    for (int t = 1; t <= threads; ++t) {
        int raised = 0;
        for (int n = 1; raised < perThread; ++n) {
            model.insert(uid(t, n));
            ++raised;
            if (n % 3 == 0 && raised < perThread) ++raised;
            if (n % 4 == 0 && raised < perThread) {
                model.erase(uid(t, n - 2));
                ++raised;
            }
        }
    }
    return model;
}

// The real control, in a window, receives the controller's events.
class TreeThreads : public CTreeTest {
protected:
    bool Windowed() const override { return true; }
};

TEST_F(TreeThreads, AThousandChangesFromFourThreadsLeaveTheTreeEqualToTheList) {
    const std::set<CString> model = MixedModel(4, 250);
    m_script->startMixedThreads(4, 250);
    // Single updates on the user-interface thread meanwhile.
    for (int n = 1; n <= 10; ++n) {
        const CString uid = CString::FromUtf8("5." + std::to_string(n));
        m_ctrl->DoUpdate(*Update(L"ADD", uid));
        if (n % 2 == 0) m_ctrl->DoUpdate(*Update(L"REMOVE", uid));
        PumpAll([] { return true; });
    }
    m_script->joinUpdateThreads();
    std::set<CString> expected = model;
    for (int n = 1; n <= 9; n += 2) expected.insert(CString::FromUtf8("5." + std::to_string(n)));
    ASSERT_TRUE(PumpAll([&] {
        const auto uids = StudyUids();
        return std::set<CString>(uids.begin(), uids.end()) == expected;
    }));
    PumpAll([] { return false; }, 50);
    EXPECT_EQ(m_check->m_mismatches, 0) << "of " << m_check->m_checks << " checks";
    EXPECT_GT(m_check->m_checks, 10);
    EXPECT_GE(m_events.Count(RLE_BATCH), 1);
    EXPECT_TRUE(m_check->Matches());
    std::set<std::string> uids;
    for (const CString& uid : expected) uids.insert(uid.ToUtf8());
    const std::set<std::string> roots = RootUids();
    std::vector<std::string> missing, extra;
    std::set_difference(uids.begin(), uids.end(), roots.begin(), roots.end(), std::back_inserter(missing));
    std::set_difference(roots.begin(), roots.end(), uids.begin(), uids.end(), std::back_inserter(extra));
    EXPECT_EQ(missing, std::vector<std::string>());
    EXPECT_EQ(extra, std::vector<std::string>());
    EXPECT_EQ(NTest::Roots(*m_tree).size(), uids.size());
}

TEST_F(TreeThreads, AControlDestroyedAmidChangesGoesCleanly) {
    m_script->startMixedThreads(4, 100);
    PumpAll([&] { return m_events.Count(RLE_BATCH) > 0; }, 20000);
    // Another thread is inside the tree when its control goes.
    std::atomic<bool> held{false};
    std::atomic<bool> destroying{false};
    CUIWLTreeCtrl* tree = m_tree;
    std::thread inside([&] {
        CGVestralSingleLock lock(&tree->m_mutex, false);
        lock.Lock(INFINITE_TICK, false);
        held = true;
        while (!destroying.load()) std::this_thread::yield();
        EXPECT_GE(static_cast<int>(tree->GetCount()), 0);
    });
    while (!held.load()) std::this_thread::yield();
    Detach();
    destroying = true;
    m_grid.reset();
    inside.join();
    m_script->joinUpdateThreads();
    PumpAll([] { return false; }, 20);
}

TEST_F(CTreeTest, ALongLevelsKeysAreMadeOnSeveralThreads) {
    NLargeSort::CheckSortsAsComparerDoes(*m_tree, m_grid->GetView(), 4096);
}

} // namespace
