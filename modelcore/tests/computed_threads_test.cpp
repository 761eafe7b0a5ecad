// Threads that read an unchanged tree at the same time, the values that
// the containers compute included, under ThreadSanitizer.
#include "modeltest.h"

#include "modelcore/imagestack.h"
#include "modelcore/patientcomparer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using NTest::MakeImage;
using NTest::MakeObject;
using NTest::MakeSet;
using NTest::Text;

namespace {

TEST(ComputedThreads, ReadersOfAnUnchangedTreeShareItsComputedValues) {
    CDPatient patient;
    auto owned = std::make_unique<CDStudy>();
    CDStudy* study = owned.get();
    patient.AddStudy(std::move(owned));
    for (int s = 1; s <= 3; ++s) {
        const std::wstring series = L"2." + std::to_wstring(s);
        for (int i = 1; i <= s; ++i) {
            auto image =
                MakeImage((series + L"." + std::to_wstring(i)).c_str(), series.c_str(), std::to_wstring(i).c_str());
            image->InsertValue(NDcm::tagSeriesNumber, s);
            study->AddIOD(std::move(image));
        }
    }
    study->AddIOD(MakeObject<CDStructuredReport>(L"3.1", L"SR", L"2.8", L"8"));
    study->AddIOD(MakeObject<CDPresentationState>(L"3.2", L"PR", L"2.9", L"9"));
    study->SetPath(L"/store/SDY00001");
    patient.SetPatientName(L"Shared^Reader");
    const CDImage* last = study->GetSeries(2)->GetImage(2);

    // Nothing is read before the threads start: they compute every value first.
    const NDcm::CTag studyTags[] = {NDcm::tagNumberOfStudyRelatedSeries, NDcm::tagNumberOfStudyRelatedInstances,
                                    NDcm::tagModalitiesInStudy,          NDcm::tagNumberOfStudyRelatedImages,
                                    NDcm::tagHighestSeriesNumber,        NDcm::tagStudyFolder};
    const std::string expected[] = {"5", "8", "MR\\SR\\PR", "6", "9", "/store/SDY00001"};
    auto read = [&](std::vector<std::string>* failures) {
        std::vector<const NDcm::CValue*> held(std::size(studyTags), nullptr);
        for (int round = 0; round < 300; ++round) {
            for (std::size_t t = 0; t < std::size(studyTags); ++t) {
                const NDcm::CValue* value = study->FindValue(studyTags[t]);
                if (Text(value) != expected[t]) failures->push_back(Text(value));
                if (held[t] && held[t] != value) failures->push_back("moved");
                held[t] = value;
            }
            for (int s = 0; s < 3; ++s) {
                const CDSeries* series = study->GetSeries(s);
                if (Text(series->FindValue(NDcm::tagNumberOfSeriesRelatedInstances)) != std::to_string(s + 1))
                    failures->push_back("series count");
                if (Text(series->FindValue(NDcm::tagSeriesFolder)) != "") failures->push_back("series folder");
            }
            if (Text(last->FindValue(NDcm::tagModalitiesInStudy)) != "MR\\SR\\PR") failures->push_back("image");
            if (patient.GetPatientName() != L"Shared^Reader") failures->push_back("name");
            if (study->FindImage(CGUID(L"2.3.2"), true) == nullptr) failures->push_back("find");
        }
    };
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::thread a(read, &first);
    std::thread b(read, &second);
    a.join();
    b.join();
    EXPECT_EQ(first, std::vector<std::string>());
    EXPECT_EQ(second, std::vector<std::string>());
}

// One stack per series; counts the computations.
class CStackFactory : public CDImageStack::CFactory {
public:
    void CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) override {
        ++m_calls;
        for (int i = 0; i < study->GetSeriesCount(); ++i) stacks->Add(new CDImageStack);
    }
    std::atomic<int> m_calls{0};
};

TEST(ComputedThreads, ImageStacksAndPatientMatchingOnTwoThreadsAtOnce) {
    CStackFactory factory;
    CDStudy study;
    study.AddIOD(MakeImage(L"2.1.1", L"2.1"));
    study.AddIOD(MakeImage(L"2.2.1", L"2.2"));
    const auto a = MakeSet({{NDcm::tagPatientID, L"ab12"}, {NDcm::tagPatientName, L"Doe, John"}});
    const auto b = MakeSet({{NDcm::tagPatientID, L"ab12"}, {NDcm::tagPatientName, L"DOE^JOHN^"}});
    // The first use of the stacks and of the process's comparer comes from both threads.
    auto read = [&](std::vector<std::string>* failures) {
        for (int round = 0; round < 50; ++round) {
            if (study.GetImageStacks().GetCount() != 2) failures->push_back("stacks");
            if (!IsSamePatient(*a, *b)) failures->push_back("patient");
        }
    };
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::thread one(read, &first);
    std::thread two(read, &second);
    one.join();
    two.join();
    EXPECT_EQ(first, std::vector<std::string>());
    EXPECT_EQ(second, std::vector<std::string>());
    EXPECT_EQ(factory.m_calls, 1);
}

} // namespace
