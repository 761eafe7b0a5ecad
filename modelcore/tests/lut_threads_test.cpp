// Lookup tables shared by threads: reading, holding, copying and letting go
// of tables through the process-wide cache at the same time, under
// ThreadSanitizer.
#include "modelcore/lookuptable.h"
#include "modelcore/windowlevel.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<NDcm::CSet> Item(int first, const wchar_t* name) {
    auto item = std::make_unique<NDcm::CSet>();
    RG<int> descriptor;
    descriptor.Add(16);
    descriptor.Add(first);
    descriptor.Add(16);
    item->InsertValue(NDcm::CTag(0x0028, 0x3002), descriptor);
    item->InsertValue(NDcm::CTag(0x0028, 0x3003), CString(name));
    RG<unsigned int> data;
    for (unsigned i = 0; i < 16; ++i) data.Add(i * 100);
    item->InsertValue(NDcm::CTag(0x0028, 0x3006), data);
    return item;
}

TEST(LutThreads, EightThreadsShareTablesThroughTheCache) {
    std::vector<std::unique_ptr<NDcm::CSet>> items;
    for (int i = 0; i < 4; ++i) items.push_back(Item(i * 10, i % 2 ? L"odd" : L"even"));
    // One table of each item is held throughout: every thread must get it.
    std::vector<ref_ptr<const CDLookupTable>> held;
    for (const auto& item : items) held.push_back(CDLookupTable::ReadFrom(*item, false, false, false));

    std::atomic<int> mismatches{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                const auto& item = *items[static_cast<std::size_t>((t + round) % 4)];
                const ref_ptr<const CDLookupTable> table = CDLookupTable::ReadFrom(item, false, false, false);
                if (!table) {
                    ++failures;
                    continue;
                }
                if (table.get() != held[static_cast<std::size_t>((t + round) % 4)].get()) ++mismatches;
                // Tables that come and go: zeroed first values of items whose
                // first value is not 0, read, copied into settings and let go.
                const ref_ptr<const CDLookupTable> transient = CDLookupTable::ReadFrom(item, false, true, true);
                CDWindowLevel setting(transient.get());
                const CDWindowLevel copy = setting.GetUpdatedWindowLevel(CDMinMaxPrime(0, 10));
                if (!copy.GetTable() || copy.GetTable()->GetPresentationLUTEntry(3) != 300) ++failures;
                const auto inverted = table->CreateInvertedCopy();
                if (inverted->GetPresentationLUTEntry(0) != 1500) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
