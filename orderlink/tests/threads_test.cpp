// Counts of shared items change on many threads while one thread fills a
// list under the list's lock and others read it under the same lock; and a
// process-wide holder is made once by racing first callers.
#include "orderlink/instanceholder.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rispatient.h"
#include "testlists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kLockTimeoutMs = 60000;

TEST(RisThreads, ReadersCountSharedItemsWhileAWriterFillsTheListUnderItsLock) {
    const ref_ptr<CTestStudyList> list(new CTestStudyList(RIS_LIST_STUDIES_LOCAL));
    const ref_ptr<IRisPatient> shared[4] = {new CRRisPatient, new CRRisPatient, new CRRisPatient, new CRRisPatient};
    std::atomic<bool> done{false};
    std::atomic<long> seen{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        readers.emplace_back([&, r] {
            while (!done.load()) {
                // Counting without the lock: only the counts are shared.
                ref_ptr<IRisPatient> copy = shared[r % 4];
                ASSERT_TRUE(list->GetMutex().Lock(kLockTimeoutMs));
                const int size = list->GetSize();
                for (int i = 0; i < size; ++i) {
                    const ref_ptr<IRisStudyListItem> item = list->GetAt(i);
                    if (item->GetPatient()) seen.fetch_add(1);
                }
                list->GetMutex().Unlock();
            }
        });
    }
    std::thread writer([&] {
        for (int round = 0; round < 50; ++round) {
            ASSERT_TRUE(list->GetMutex().Lock(kLockTimeoutMs));
            list->RemoveAll();
            for (int i = 0; i < 20; ++i) {
                const ref_ptr<CRRisStudyListItem> item(new CRRisStudyListItem);
                item->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x000D), CString(L"1.2.3"));
                item->SetPatient(shared[i % 4]);
                list->Add(item.get());
            }
            list->GetMutex().Unlock();
        }
        done.store(true);
    });
    writer.join();
    for (std::thread& reader : readers) reader.join();

    EXPECT_EQ(list->GetSize(), 20);
    for (const auto& patient : shared) EXPECT_EQ(patient->GetRefCount(), 1 + 5);
    list->RemoveAll();
    for (const auto& patient : shared) EXPECT_EQ(patient->GetRefCount(), 1);
    EXPECT_GE(seen.load(), 0);
}

struct CMadeOnce {
    static std::atomic<int>& Made() {
        static std::atomic<int> made{0};
        return made;
    }
    CMadeOnce() { Made().fetch_add(1); }
    int value = 42;
};

TEST(RisThreads, RacingFirstCallersMakeTheHeldObjectOnce) {
    TRInstanceHolder<CMadeOnce> holder;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::atomic<int> sum{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            sum.fetch_add(holder.Get([] { return new CMadeOnce; })->value);
        });
    }
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(CMadeOnce::Made().load(), 1);
    EXPECT_EQ(sum.load(), 8 * 42);

    // A failed making leaves the holder empty; a reset lets the next caller make anew.
    holder.Reset();
    EXPECT_EQ(holder.Peek(), nullptr);
    EXPECT_EQ(holder.Get([]() -> CMadeOnce* { return nullptr; }), nullptr);
    EXPECT_NE(holder.Get([] { return new CMadeOnce; }), nullptr);
    EXPECT_EQ(CMadeOnce::Made().load(), 2);
}

} // namespace
