// The definition tables are built once, on first use, whichever thread
// comes first: threads that start together all get the same tables.
#include "definitionfixture.h"
#include "tagstream/dictionary.h"
#include "tagstream/iodmodel.h"
#include "tagstream/startdefinitions.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace NDcm;

TEST(DefinitionThreads, FirstUseFromManyThreads) {
    NTest::ForgetDefinitions();
    constexpr int kThreads = 8;
    const CGUID ct(L"1.2.840.10008.5.1.4.1.1.2");
    struct SSeen {
        const RG<CGUID>* storage = nullptr;
        const CIodDefinition* iod = nullptr;
        const RG<CTag>* patientStudy = nullptr;
        const CDicomDirRecordType* record = nullptr;
        const CDicomDirRecordType* series = nullptr;
    };
    std::vector<SSeen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Each thread asks in another order.
            for (int k = 0; k < 4; ++k) {
                switch ((i + k) % 4) {
                case 0: seen[i].storage = &GetStorageSopClassTable(); break;
                case 1: seen[i].iod = CIodModel::Instance().FindIod(ct); break;
                case 2: seen[i].patientStudy = &NDcmValidator::GetTagListPatientStudy(); break;
                default:
                    seen[i].record = CDicomDirRecordType::FindInstanceFromUID(ct);
                    seen[i].series = &CDicomDirRecordType::GetInstanceSeries();
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(seen[i].storage, seen[0].storage);
        EXPECT_EQ(seen[i].iod, seen[0].iod);
        EXPECT_EQ(seen[i].patientStudy, seen[0].patientStudy);
        EXPECT_EQ(seen[i].record, seen[0].record);
        EXPECT_EQ(seen[i].series, seen[0].series);
    }
    ASSERT_NE(seen[0].iod, nullptr);
    ASSERT_NE(seen[0].record, nullptr);
    EXPECT_EQ(seen[0].record->GetParent(), seen[0].series);
    EXPECT_EQ(seen[0].series->GetType(), L"SERIES");
    EXPECT_FALSE(seen[0].patientStudy->IsEmpty());
    EXPECT_FALSE(seen[0].storage->IsEmpty());
    NTest::ForgetDefinitions();
}

// A program starts reading the tables a first study needs on a thread of
// their own and meets them at once on its own thread: both get one set.
TEST(DefinitionThreads, TablesStartedOnAThreadMetAtOnce) {
    NTest::ForgetDefinitions();
    StartDefinitionTables();
    StartDefinitionTables(); // once a process: a second start does nothing
    const CDicomDirRecordType& series = CDicomDirRecordType::GetInstanceSeries();
    EXPECT_EQ(series.GetType(), L"SERIES");
    EXPECT_TRUE(IsKnownTag(CTag(0x0020, 0x000E), CString()));
    EXPECT_EQ(GetVR(CTag(0x0028, 0x0010), false, nullptr), EVR_US);
    const CIodModel* early = CIodModel::OfEarlyTags();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(CIodModel::OfEarlyTags(), early);
}
