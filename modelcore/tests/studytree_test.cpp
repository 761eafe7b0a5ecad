// The containers of the study tree: lookups through the first object,
// instance UIDs, the values the containers compute, image and series order,
// numbering, removals and what they record.
#include "modeltest.h"

#include "basecraft/guidgen.h"
#include "platform/oledatetime.h"
#include "tagstream/sequence.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <optional>

using NTest::ChildUIDs;
using NTest::Join;
using NTest::MakeImage;
using NTest::MakeObject;
using NTest::MakeSet;
using NTest::Text;

namespace {

TEST(StudyTree, AContainerReadsThroughItsFirstObjectElseItsOwnOverrides) {
    CDPatient patient;
    // With no objects and no override there is nothing to answer from, so the result is null.
    EXPECT_EQ(patient.FindValue(NDcm::tagPatientName), nullptr);
    patient.SetPatientName(L"Own^Name");
    EXPECT_EQ(patient.GetPatientName().ToUtf8(), "Own^Name");

    CDSeries series;
    // A series without objects is valid once it has an instance UID of its own.
    EXPECT_FALSE(series.IsValid());
    series.SetInstanceUID(CGUID(L"2.7"));
    EXPECT_EQ(series.GetInstanceUID().ToString().ToUtf8(), "2.7");
    EXPECT_TRUE(series.IsValid());

    // With objects, the first one answers, overrides of the levels applied.
    auto study = std::make_unique<CDStudy>();
    // The study's ownership moves to the patient on the next line; the plain pointer stays usable
    // as long as the patient keeps the study.
    CDStudy* s = study.get();
    patient.AddStudy(std::move(study));
    // With no image in the study, the key note is the first object and its modality answers for
    // the patient.
    s->AddIOD(MakeObject<CDKeyNote>(L"1.9", L"KO", L"2.9"));
    EXPECT_EQ(s->GetFirstIOD(), s->GetKeyNote(0));
    EXPECT_EQ(patient.GetString(NDcm::tagModality).ToUtf8(), "KO");
    s->AddIOD(MakeImage(L"1.1", L"2.1"));
    // The image was added after the key note but takes its place as first object, so the modality
    // read at the patient changes from KO to MR.
    EXPECT_EQ(s->GetFirstIOD(), s->GetSeries(0)->GetImage(0));
    EXPECT_EQ(patient.GetString(NDcm::tagModality).ToUtf8(), "MR");
    // The patient's own name is an override and still answers, whichever object is first.
    EXPECT_EQ(patient.GetPatientName().ToUtf8(), "Own^Name");
    EXPECT_EQ(patient.GetFirstIOD(), s->GetFirstIOD());
}

TEST(StudyTree, ANewInstanceUIDRecordsTheFormerOneWithTheParent) {
    struct {
        const wchar_t* before; // the series' UID, null for none
        bool inStudy;
        const wchar_t* after;
        std::string removed; // the study's removed items
        NDcm::EDataStatus status;
    } cases[] = {
        {L"2.1", true, L"2.1", "", NDcm::dataUnchanged},
        {L"2.1", true, L"2.2", "2.1", NDcm::dataChanged},
        {nullptr, true, L"2.2", "", NDcm::dataChanged},
        {L"2.1", false, L"2.2", "", NDcm::dataChanged},
    };
    for (const auto& c : cases) {
        // The cases cover a UID set again, which changes nothing; a replaced UID, recorded with
        // the study; a series that had no UID, with nothing to record; and a series outside a
        // study, with nowhere to record it. The last two still mark the series as changed.
        CDStudy study;
        auto owned = std::make_unique<CDSeries>();
        CDSeries* series = owned.get();
        // When the series is not handed to the study, owned keeps it alive for the rest of the
        // iteration.
        if (c.inStudy) study.AddSeries(std::move(owned));
        if (c.before) series->SetInstanceUID(CGUID(c.before));
        // Setting the first UID marks the series as changed, so the mark is cleared here to leave
        // only the effect of the second call.
        series->MarkChanged(false);
        series->SetInstanceUID(CGUID(c.after));
        // The typed getter and the tag lookup must give the same UID.
        EXPECT_EQ(series->GetInstanceUID().ToString().ToUtf8(),
                  NTest::Text(series->FindValue(NDcm::tagSeriesInstanceUID)));
        EXPECT_EQ(series->GetInstanceUID().ToString(), CString(c.after));
        EXPECT_EQ(Join(study.GetRemovedItems()), c.removed);
        EXPECT_EQ(series->GetDataStatus(), c.status);
    }
}

TEST(StudyTree, ANewUIDOfASeriesOverridesItsImagesUIDs) {
    CDStudy study;
    // Adding an image to an empty study creates the series named by the image's series UID, here
    // 2.1.
    study.AddIOD(MakeImage(L"1.1", L"2.1"));
    CDSeries* series = study.GetSeries(0);
    series->SetInstanceUID(CGUID(L"2.5"));
    EXPECT_EQ(series->GetImage(0)->GetUID(NDcm::tagSeriesInstanceUID).ToString().ToUtf8(), "2.5");
    // The UID the series had through its image is recorded as removed, and the lookup by UID finds
    // the same series under the new one.
    EXPECT_EQ(Join(study.GetRemovedItems()), "2.1");
    EXPECT_EQ(study.FindSeries(CGUID(L"2.5")), series);
}

TEST(StudyTree, GeneratedUIDsAreOfTheLevelsKind) {
    {
        // This part relies on no generator being set up in the process yet, so it must stay before
        // InitGenerator. A test that sets one up earlier in the same process would make these
        // expectations fail.
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        // No generator yet: the failure is reported, the UID invalid.
        EXPECT_FALSE(CDSeries::GenerateInstanceUID().IsValid());
        EXPECT_FALSE(CDStudy::GenerateInstanceUID().IsValid());
        EXPECT_EQ(log.Logged(10228),
                  (std::vector<std::string>{"failed to generate series UID", "failed to generate study UID"}));
    }
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"7"));
    // Root and application id, then the data kind.
    const std::string device = CGUID::GetDeviceUID().ToString().ToUtf8();
    // Cutting the last component off the device UID leaves the part shared by the generated UIDs:
    // a device UID of 1.2.7 would give 1.2.
    const std::string application = device.substr(0, device.rfind('.'));
    const std::string series = CDSeries::GenerateInstanceUID().ToString().ToUtf8();
    const std::string study = CDStudy::GenerateInstanceUID().ToString().ToUtf8();
    // The three extra characters are the kind with both its dots. Comparing the closing dot too
    // keeps a kind such as 30 from passing for 3. Series use kind 3 and studies kind 2.
    EXPECT_EQ(series.substr(0, application.size() + 3), application + ".3.");
    EXPECT_EQ(study.substr(0, application.size() + 3), application + ".2.");
}

TEST(StudyTree, ATagAbsentAtThePatientIsAbsentForEveryImage) {
    CDPatient patient;
    // The last argument lists the tags that count as absent for the whole patient.
    patient.Init(false, RG<CGUID>(), NDcm::CSet(), RG<NDcm::CTag>{NDcm::tagModality});
    auto study = std::make_unique<CDStudy>();
    study->AddIOD(MakeImage(L"1.1", L"2.1", L"1"));
    study->AddIOD(MakeImage(L"1.2", L"2.1", L"2"));
    CDSeries* series = study->GetSeries(0);
    // The override is set before the study joins the patient, and the patient's absence still wins
    // over it.
    series->SetModality(L"CT");
    patient.AddStudy(std::move(study));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(series->GetImage(i)->FindValue(NDcm::tagModality), nullptr);
    EXPECT_TRUE(series->GetModality().IsEmpty());
    // Applied to an image's data the same way.
    NDcm::CSet written;
    series->GetImage(0)->CopyValuesTo(&written);
    EXPECT_EQ(written.FindValue(NDcm::tagModality), nullptr);
    // The instance UID is copied, so the missing modality is not just the result of an empty copy.
    EXPECT_EQ(Text(written.FindValue(NDcm::tagSOPInstanceUID)), "1.1");
}

// A study of series numbered as given, each with images numbered 1 to count.
std::unique_ptr<CDStudy> MakeStudy(std::initializer_list<std::pair<const wchar_t*, int>> series) {
    auto study = std::make_unique<CDStudy>();
    int n = 0;
    for (const auto& [number, images] : series) {
        // Series get the UIDs 2.1, 2.2 and so on by position, and images add their own number: the
        // second image of the first series is 2.1.2. A series without a number still uses up a
        // position.
        const std::wstring uid = L"2." + std::to_wstring(++n);
        for (int i = 1; i <= images; ++i) {
            auto image = MakeImage((uid + L"." + std::to_wstring(i)).c_str(), uid.c_str(), std::to_wstring(i).c_str());
            // A null number leaves the tag out altogether. As series come into being through their
            // images, an image count of 0 would give no series.
            if (number) image->InsertValue(NDcm::tagSeriesNumber, CString(number));
            study->AddIOD(std::move(image));
        }
    }
    return study;
}

TEST(StudyTree, ComputedValuesCountWhatTheContainersHold) {
    // Three series with 3, 1 and 2 images make 6 images; the third series has no number.
    auto study = MakeStudy({{L"3", 3}, {L"12", 1}, {nullptr, 2}});
    study->SetPath(L"/store/SDY00004");
    const CDSeries* three = study->FindSeries(CGUID(L"2.1"));
    EXPECT_EQ(Text(three->FindValue(NDcm::tagNumberOfSeriesRelatedInstances)), "3");
    EXPECT_EQ(Text(three->FindValue(NDcm::tagSeriesFolder)), "");
    // The numbers are compared as numbers: as text, "3" would come after "12". The unnumbered
    // series does not take part, and the next free number is one above the highest.
    EXPECT_EQ(Text(study->FindValue(NDcm::tagHighestSeriesNumber)), "12");
    EXPECT_EQ(study->GetNewSeriesNumber(), 13);
    EXPECT_EQ(Text(study->FindValue(NDcm::tagNumberOfStudyRelatedImages)), "6");
    EXPECT_EQ(Text(study->FindValue(NDcm::tagStudyFolder)), "/store/SDY00004");
    // An image reaches the values of its series and study.
    const CDImage* image = three->GetImage(0);
    // The image finds the count of its series and that of its study through its parents, though
    // neither is in its own data.
    EXPECT_EQ(Text(image->FindValue(NDcm::tagNumberOfSeriesRelatedInstances)), "3");
    EXPECT_EQ(Text(image->FindValue(NDcm::tagNumberOfStudyRelatedSeries)), "3");
    // A non-image object's series number counts; computed values are never applied.
    study->AddIOD(MakeObject<CDPresentationState>(L"1.9", L"PR", L"2.9", L"40"));
    EXPECT_EQ(Text(study->FindValue(NDcm::tagHighestSeriesNumber)), "40");
    NDcm::CSet written;
    // A copy of the image's values leaves out what the containers compute, so counts do not end up
    // in written data.
    image->CopyValuesTo(&written);
    EXPECT_EQ(written.FindValue(NDcm::tagNumberOfSeriesRelatedInstances), nullptr);
    EXPECT_EQ(written.FindValue(NDcm::tagHighestSeriesNumber), nullptr);
}

TEST(StudyTree, HeldComputedValuesStayValidAndUnchangedOnesAreNotRewritten) {
    auto study = MakeStudy({{L"1", 2}});
    // The pointers are kept on purpose: callers may hold a computed value while the tree changes,
    // and the checks below show what such a pointer then reads.
    const NDcm::CValue* series = study->FindValue(NDcm::tagNumberOfStudyRelatedSeries);
    const NDcm::CValue* instances = study->FindValue(NDcm::tagNumberOfStudyRelatedInstances);
    const NDcm::CValue* modalities = study->FindValue(NDcm::tagModalitiesInStudy);
    const NDcm::CValue* images = study->FindValue(NDcm::tagNumberOfStudyRelatedImages);
    EXPECT_EQ(Text(series), "1");
    EXPECT_EQ(Text(instances), "2");
    EXPECT_EQ(Text(modalities), "MR");
    EXPECT_EQ(Text(images), "2");
    // Asking again hands out the same values.
    EXPECT_EQ(study->FindValue(NDcm::tagNumberOfStudyRelatedSeries), series);
    EXPECT_EQ(study->FindValue(NDcm::tagModalitiesInStudy), modalities);
    // The tree changes: a value asked for again is the new one, in the same
    // place; one not asked for again still reads (the old count).
    study->AddIOD(MakeObject<CDStructuredReport>(L"1.8", L"SR", L"2.8"));
    // The pointer is the one from before, but the value behind it now counts two images and the
    // report, so the held instances pointer reads 3 as well.
    EXPECT_EQ(study->FindValue(NDcm::tagNumberOfStudyRelatedInstances), instances);
    EXPECT_EQ(Text(instances), "3");
    EXPECT_EQ(Text(study->FindValue(NDcm::tagModalitiesInStudy)), "MR\\SR");
    EXPECT_EQ(Text(series), "1");
    // A structured report is no image, so 2 is also the current number here.
    EXPECT_EQ(Text(images), "2");
}

TEST(StudyTree, ImagesAreInsertedBeforeAnImageOrAppended) {
    // A null stands for an invalid UID. That and a UID not found, 9.9, append at index 3;
    // otherwise the new image takes the index of the one named and pushes it back, so naming 1.3
    // gives 2 and naming 1.1 gives 0.
    struct {
        const wchar_t* before;
        int at;
    } cases[] = {{nullptr, 3}, {L"9.9", 3}, {L"1.3", 2}, {L"1.1", 0}};
    for (const auto& c : cases) {
        CDSeries series;
        for (const wchar_t* sop : {L"1.1", L"1.2", L"1.3"}) series.AddImageAtEnd(MakeImage(sop, L"2.1"), CGUID());
        series.AddImageAtEnd(MakeImage(L"1.4", L"2.1"), c.before ? CGUID(c.before) : CGUID());
        EXPECT_EQ(series.FindChildIndex(CGUID(L"1.4")), c.at);
        // Adding an image also sets its series, which its lookups through the tree depend on.
        EXPECT_EQ(series.GetImage(c.at)->GetSeries(), &series);
    }
}

TEST(StudyTree, ImagesAreSortedByInstanceNumberKeepingTheOrderOfEqualOnes) {
    // The order lists instance UIDs, which are the positions of arrival. In the third case a
    // missing number sorts like 0, between -1 and 1, giving 3 2 5; the two images numbered 2
    // follow as they arrived, 1 before 4.
    struct {
        std::vector<const wchar_t*> numbers;
        std::string order;
    } cases[] = {
        {{L"1", L"2", L"2", L"5"}, "1 2 3 4"},
        {{L"3", L"1", L"2"}, "2 3 1"},
        {{L"2", nullptr, L"-1", L"2", L"1"}, "3 2 5 1 4"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        CDSeries series;
        int n = 0;
        for (const wchar_t* number : c.numbers) {
            const std::wstring sop = std::to_wstring(++n);
            // Images are appended without regard to their numbers, so the order checked below
            // comes from SortImages alone.
            series.AddImageAtEnd(MakeImage(sop.c_str(), L"2.1", number), CGUID());
        }
        series.SortImages();
        EXPECT_EQ(ChildUIDs(series), c.order);
        EXPECT_TRUE(series.IsSorted());
    }
}

// A batch sorts each series once at its end: the images must end up as
// adding them one by one orders them, ties, missing numbers and an
// unsorted series already there included.
TEST(StudyTree, ImagesAddedInABatchEndInTheOrderOfAddingThemOneByOne) {
    // Images already there have UIDs 0.n and added ones 1.n. In the third case the series holds 3
    // and 1 unsorted and gets 1, 3 and 2. By number that is 1 1 2 3 3, and with earlier arrivals
    // first among equals it reads 0.2 1.1 1.3 0.1 1.2.
    struct {
        std::vector<const wchar_t*> before; // numbers already in the series, appended unsorted
        std::vector<const wchar_t*> added;
        std::string order;
    } cases[] = {
        {{}, {L"5", L"4", L"3", L"2", L"1"}, "1.5 1.4 1.3 1.2 1.1"},
        {{}, {L"2", nullptr, L"2", L"-1", L"1", nullptr, L"2"}, "1.4 1.2 1.6 1.5 1.1 1.3 1.7"},
        {{L"3", L"1"}, {L"1", L"3", L"2"}, "0.2 1.1 1.3 0.1 1.2"},
        {{L"7"}, {}, "0.1"},
    };
    for (const auto& c : cases) {
        std::string orders[2];
        // The flag also serves as the index into orders: 0 for adding one by one, 1 for the batch.
        for (const bool batched : {false, true}) {
            CDStudy study;
            auto series = std::make_unique<CDSeries>();
            // The series needs its UID before the images come, or those added later would not find
            // it when it starts out empty and would open a second series.
            series->SetInstanceUID(CGUID(L"2.1"));
            int n = 0;
            for (const wchar_t* number : c.before)
                series->AddImageAtEnd(MakeImage((L"0." + std::to_wstring(++n)).c_str(), L"2.1", number), CGUID());
            study.AddSeriesAtEnd(std::move(series));
            {
                // The batch lasts until the end of this scope, and the sorting happens when it
                // ends. The order may therefore be read only after the closing brace.
                std::optional<CDStudy::CImageBatch> batch;
                if (batched) batch.emplace(&study);
                n = 0;
                for (const wchar_t* number : c.added)
                    ASSERT_TRUE(study.AddIOD(MakeImage((L"1." + std::to_wstring(++n)).c_str(), L"2.1", number)));
            }
            ASSERT_EQ(study.GetSeriesCount(), 1);
            orders[batched] = ChildUIDs(*study.GetSeries(0));
        }
        // Both ways are compared with the expected order and not just with each other, so a
        // mistake common to both would show.
        EXPECT_EQ(orders[false], c.order);
        EXPECT_EQ(orders[true], c.order);
    }
}

TEST(StudyTree, SeriesAreSortedByNumberThenDateTimeWhateverTheOrderTheyArrive) {
    // Numbers (none for null) in the order the series arrive.
    struct {
        // In the first case the arrivals are none, 5 and 2, giving 2.3, 2.2, 2.1. A series without
        // a number goes last, unlike an image without one, which sorts like 0.
        std::vector<const wchar_t*> numbers;
        std::string order;
    } cases[] = {
        {{nullptr, L"5", L"2"}, "2.3 2.2 2.1"},
        {{L"3", L"2", L"1"}, "2.3 2.2 2.1"},
        {{L"1", L"2", L"3"}, "2.1 2.2 2.3"},
    };
    for (const auto& c : cases) {
        CDStudy study;
        int n = 0;
        for (const wchar_t* number : c.numbers) {
            const std::wstring uid = L"2." + std::to_wstring(++n);
            auto image = MakeImage((uid + L".1").c_str(), uid.c_str(), L"1");
            if (number) image->InsertValue(NDcm::tagSeriesNumber, CString(number));
            // No sort is called here: AddIOD itself must put each new series in its place.
            study.AddIOD(std::move(image));
        }
        EXPECT_EQ(ChildUIDs(study), c.order);
    }
    // Equal numbers: the earlier date-time first, an undated series last.
    CDStudy study;
    // All three have series number 4 and the dated ones share the same time, so the date alone
    // decides: 2023 for 2.3, then 2024 for 2.2, then the undated 2.1.
    const struct {
        const wchar_t* uid;
        const wchar_t* date;
    } dated[] = {{L"2.1", nullptr}, {L"2.2", L"20240102"}, {L"2.3", L"20230102"}};
    for (const auto& d : dated) {
        auto image = MakeImage((std::wstring(d.uid) + L".1").c_str(), d.uid, L"1");
        image->InsertValue(NDcm::tagSeriesNumber, 4);
        if (d.date) {
            image->InsertValue(NDcm::tagSeriesDate, CString(d.date));
            image->InsertValue(NDcm::tagSeriesTime, L"101010");
        }
        study.AddIOD(std::move(image));
    }
    EXPECT_EQ(ChildUIDs(study), "2.3 2.2 2.1");
}

TEST(StudyTree, RemovedInstancesTakeEmptiedSeriesAndStudiesWithThem) {
    CDPatient patient;
    patient.AddStudy(MakeStudy({{L"1", 2}, {L"2", 1}}));
    auto other = std::make_unique<CDStudy>();
    // The fourth argument is the study UID. The images from MakeStudy do not give one and get
    // 1.2.3, as the patient's removed items show further down.
    other->AddIOD(MakeImage(L"5.1", L"6.1", L"1", L"1.2.4"));
    patient.AddStudy(std::move(other));
    CDStudy* study = patient.GetStudy(0);
    study->AddIOD(MakeObject<CDPresentationState>(L"1.9", L"PR", L"2.1"));
    study->MarkChanged(false);

    // Image 2.2.1 is the only one in its series, while series 2.1 still has 2.1.2 after losing
    // 2.1.1.
    patient.RemoveInstances(RG<CGUID>{CGUID(L"2.2.1"), CGUID(L"2.1.1")});
    EXPECT_EQ(ChildUIDs(*study), "2.1");
    // A removal is recorded at the highest level it empties: the study records series 2.2 and not
    // its image, while series 2.1 stays and records its image itself.
    EXPECT_EQ(Join(study->GetRemovedItems()), "2.2");
    EXPECT_EQ(Join(study->GetSeries(0)->GetRemovedItems()), "2.1.1");
    EXPECT_EQ(study->GetDataStatus(), NDcm::dataChanged);
    EXPECT_TRUE(study->HasRemovedItems());

    // The last image and the presentation state: the study is empty and goes.
    patient.RemoveInstances(RG<CGUID>{CGUID(L"2.1.2"), CGUID(L"1.9")});
    // The remaining image and the presentation state go in one call, which leaves study 1.2.3 with
    // nothing. The patient drops it and records its UID, and the other study moves to index 0.
    EXPECT_EQ(patient.GetStudyCount(), 1);
    EXPECT_EQ(patient.GetStudy(0)->GetInstanceUID().ToString().ToUtf8(), "1.2.4");
    EXPECT_EQ(Join(patient.GetRemovedItems()), "1.2.3");
    EXPECT_TRUE(patient.HasRemovedItems());

    // Untouched, a study without series stays.
    patient.AddStudy(std::make_unique<CDStudy>());
    // The UID 7.7 belongs to no instance, so the call removes nothing from either study.
    patient.RemoveInstances(RG<CGUID>{CGUID(L"7.7")});
    EXPECT_EQ(patient.GetStudyCount(), 2);
}

TEST(StudyTree, RemovedSeriesTakeTheirNonImageObjectsAndRecordThem) {
    auto study = MakeStudy({{L"1", 1}, {L"2", 1}});
    // The presentation state and the other object belong to series 2.1, which is removed below;
    // the key note has series 2.8 and must survive.
    study->AddIOD(MakeObject<CDPresentationState>(L"1.7", L"PR", L"2.1"));
    study->AddIOD(MakeObject<CDKeyNote>(L"1.8", L"KO", L"2.8"));
    study->AddIOD(MakeObject<CDOtherIOD>(L"1.9", L"OT", L"2.1"));
    study->RemoveSeries(RG<CGUID>{CGUID(L"2.1")});
    EXPECT_EQ(ChildUIDs(*study), "2.2");
    EXPECT_EQ(study->GetPresentationStateCount(), 0);
    EXPECT_EQ(study->GetOtherIODCount(), 0);
    EXPECT_EQ(study->GetKeyNoteCount(), 1);
    // The series UID comes first, followed by its non-image objects. The series' image is not
    // listed, being covered by the series UID.
    EXPECT_EQ(Join(study->GetRemovedItems()), "2.1 1.7 1.9");

    // Removed by instance, they are recorded too.
    study->RemoveInstances(RG<CGUID>{CGUID(L"1.8")});
    EXPECT_EQ(study->GetKeyNoteCount(), 0);
    EXPECT_EQ(Join(study->GetRemovedItems()), "2.1 1.7 1.9 1.8");

    // Destroying all series records nothing.
    study->RemoveAllImageSeries();
    EXPECT_EQ(study->GetSeriesCount(), 0);
    EXPECT_EQ(Join(study->GetRemovedItems()), "2.1 1.7 1.9 1.8");
}

TEST(StudyTree, RemovingAChildByIndexOutOfRangeChangesNothing) {
    auto study = MakeStudy({{L"1", 1}});
    // The mark is cleared so that the check after the failed removals shows they changed nothing.
    study->MarkChanged(false);
    EXPECT_EQ(study->RemoveChild(1), nullptr);
    EXPECT_EQ(study->RemoveChild(-1), nullptr);
    // A UID that is not in the study is treated like an index out of range: null comes back and
    // nothing is recorded.
    EXPECT_EQ(study->RemoveSeries(CGUID(L"9.9")), nullptr);
    EXPECT_EQ(study->GetDataStatus(), NDcm::dataUnchanged);
    EXPECT_TRUE(study->GetRemovedItems().IsEmpty());
    EXPECT_NE(study->RemoveChild(0), nullptr);
    EXPECT_EQ(study->GetDataStatus(), NDcm::dataChanged);
}

TEST(StudyTree, NewImageNumbersFollowTheHighestPositiveOne) {
    // Negative and missing numbers do not count, so a series with none above 0 starts at 1. With
    // 3, 9 and a missing number the next is 10.
    struct {
        std::vector<const wchar_t*> numbers;
        int next;
    } cases[] = {{{}, 1}, {{L"-4", L"-2"}, 1}, {{nullptr}, 1}, {{L"3", L"9", nullptr}, 10}};
    for (const auto& c : cases) {
        CDSeries series;
        int n = 0;
        for (const wchar_t* number : c.numbers)
            series.AddImage(MakeImage(std::to_wstring(++n).c_str(), L"2.1", number));
        EXPECT_EQ(series.GetNewImageNumber(), c.next);
    }
}

TEST(StudyTree, TheModalitiesOfAStudyGoAcquiredThenCapturedThenTheRest) {
    // In the second case SC arrives first but follows the acquired CT and MR. The other objects
    // come as SR, DOC, KO, the reverse of their arrival, so the order goes by class. Repeated
    // modalities appear once, but letter case counts: mr and MR both stay, with MR first although
    // mr arrived before it.
    struct {
        std::vector<const wchar_t*> series; // one image each
        std::vector<std::pair<const wchar_t*, const wchar_t*>> objects; // class letter, modality
        std::string modalities;
    } cases[] = {
        {{L"MR", L"MR", L"SC"}, {{L"R", L"SR"}, {L"P", L"PR"}}, "MR\\SC\\SR\\PR"},
        {{L"SC", L"CT", L"MR"}, {{L"K", L"KO"}, {L"O", L"DOC"}, {L"R", L"SR"}}, "CT\\MR\\SC\\SR\\DOC\\KO"},
        {{}, {{L"R", L"SR"}}, "SR"},
        {{L"mr", L"MR"}, {}, "MR\\mr"},
    };
    for (const auto& c : cases) {
        CDStudy study;
        int n = 0;
        for (const wchar_t* modality : c.series) {
            // The counter runs on into the objects' loop, and each image or object gets a series
            // of its own.
            const std::wstring uid = L"2." + std::to_wstring(++n);
            auto image = MakeImage((uid + L".1").c_str(), uid.c_str());
            image->InsertValue(NDcm::tagModality, CString(modality));
            study.AddIOD(std::move(image));
        }
        for (const auto& [kind, modality] : c.objects) {
            const std::wstring uid = L"3." + std::to_wstring(++n);
            // Only the first letter selects the class; O has no case of its own and falls to the
            // default.
            switch (kind[0]) {
            case L'R': study.AddIOD(MakeObject<CDStructuredReport>(uid.c_str(), modality, uid.c_str())); break;
            case L'P': study.AddIOD(MakeObject<CDPresentationState>(uid.c_str(), modality, uid.c_str())); break;
            case L'K': study.AddIOD(MakeObject<CDKeyNote>(uid.c_str(), modality, uid.c_str())); break;
            default: study.AddIOD(MakeObject<CDOtherIOD>(uid.c_str(), modality, uid.c_str())); break;
            }
        }
        EXPECT_EQ(study.GetStudyModality().ToUtf8(), c.modalities);
        // The typed getter and the computed tag must agree, in order as well.
        EXPECT_EQ(Text(study.FindValue(NDcm::tagModalitiesInStudy)), c.modalities);
    }
}

TEST(StudyTree, SeriesOfImagesAndObjectsAreCountedOncePerUID) {
    auto study = MakeStudy({{L"1", 2}, {L"2", 1}});
    EXPECT_EQ(study->GetDicomSeriesCount(), 2);
    study->AddIOD(MakeObject<CDPresentationState>(L"1.7", L"PR", L"2.1"));
    // The presentation state shares series 2.1 with two images, so it adds no series.
    EXPECT_EQ(study->GetDicomSeriesCount(), 2);
    study->AddIOD(MakeObject<CDKeyNote>(L"1.8", L"KO", nullptr));
    study->AddIOD(MakeObject<CDOtherIOD>(L"1.9", L"OT", nullptr));
    // Neither the key note nor the other object has a series UID, and together they count as one
    // further series.
    EXPECT_EQ(study->GetDicomSeriesCount(), 3);
    // Three images and three other objects.
    EXPECT_EQ(study->GetDicomInstanceCount(), 6);
    EXPECT_EQ(study->GetImageCount(), 3);
}

TEST(StudyTree, TypedAttributesReadThroughTheTreeAndWriteOverrides) {
    CDStudy study;
    study.AddIOD(MakeImage(L"1.1", L"2.1"));
    CDSeries* series = study.GetSeries(0);
    // The mark is cleared first, so the change seen below comes from the setters.
    series->MarkChanged(false);
    series->SetDescription(L"axial");
    series->SetSeriesNumber(7);
    series->SetBodyPart(L"HEAD");
    EXPECT_EQ(series->GetDataStatus(), NDcm::dataChanged);
    // Values set at the series show up when read through its images, and those of the study do so
    // below.
    EXPECT_EQ(series->GetImage(0)->GetString(NDcm::tagSeriesDescription).ToUtf8(), "axial");
    int number = 0;
    EXPECT_TRUE(series->GetSeriesNumber(&number));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(series->GetBodyPart().ToUtf8(), "HEAD");
    // Attributes found neither in the overrides nor in the image read as empty text or an invalid
    // UID.
    EXPECT_TRUE(series->GetProtocolName().IsEmpty());
    EXPECT_FALSE(series->GetFrameOfReferenceUID().IsValid());

    study.SetDescription(L"brain");
    study.SetStudyID(L"S7");
    study.SetDateTime(COleDateTime(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(series->GetImage(0)->GetString(NDcm::tagStudyDescription).ToUtf8(), "brain");
    COleDateTime when;
    EXPECT_TRUE(study.GetDateTime(&when));
    EXPECT_EQ(when, COleDateTime(2024, 5, 6, 7, 8, 9));

    // A pixel range needs each value asked for; an output not asked for is skipped.
    int smallest = -1;
    int largest = -1;
    EXPECT_FALSE(series->GetPixelValueRange(&smallest, &largest));
    series->InsertValue(NDcm::tagLargestPixelValueInSeries, 4000);
    // The largest value is there now, but the smallest was asked for too and is missing, so the
    // call fails as a whole. Passing null for it on the next line is enough to succeed.
    EXPECT_FALSE(series->GetPixelValueRange(&smallest, &largest));
    EXPECT_TRUE(series->GetPixelValueRange(nullptr, &largest));
    EXPECT_EQ(largest, 4000);
    series->InsertValue(NDcm::tagSmallestPixelValueInSeries, 12);
    EXPECT_TRUE(series->GetPixelValueRange(&smallest, nullptr));
    EXPECT_EQ(smallest, 12);
}

TEST(StudyTree, AReferenceToAStudyComponentIsAppendedToTheSeriesCopy) {
    CDStudy study;
    auto image = MakeImage(L"1.1", L"2.1");
    auto existing = std::make_unique<NDcm::CSequence>();
    // The image comes with one reference, 4.1, which the series' copy has to keep beside the new
    // one.
    existing->InsertSet(0, MakeSet({{NDcm::tagReferencedSOPInstanceUID, L"4.1"}}));
    image->InsertValue(NDcm::tagReferencedPerformedProcedureStepSequence, std::move(existing));
    study.AddIOD(std::move(image));
    CDSeries* series = study.GetSeries(0);
    series->AddReferenceToStudyComponent(CGUID(L"1.2.840.10008.3.1.2.3.3"), CGUID(L"4.2"));
    const NDcm::CSequence* references =
        series->GetImage(0)->GetSequence(NDcm::tagReferencedPerformedProcedureStepSequence);
    ASSERT_TRUE(references);
    // Two entries show that the new reference was appended after 4.1 and did not replace it.
    ASSERT_EQ(references->GetSize(), 2);
    EXPECT_EQ(references->GetAt(1).GetString(NDcm::tagReferencedSOPInstanceUID).ToUtf8(), "4.2");
    EXPECT_EQ(references->GetAt(1).GetString(NDcm::tagReferencedSOPClassUID).ToUtf8(), "1.2.840.10008.3.1.2.3.3");
    // The image's own sequence is untouched.
    const NDcm::CSequence* own =
        series->GetImage(0)->GetSet()->GetSequence(NDcm::tagReferencedPerformedProcedureStepSequence);
    // GetSet leads to the image's own data without the overrides of the series, where just the
    // original reference is found.
    EXPECT_EQ(own->GetSize(), 1);
}

} // namespace
