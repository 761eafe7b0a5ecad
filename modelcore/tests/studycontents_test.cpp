// What a study holds besides its series: adding any object through
// AddIOD, the lists of non-image objects with their replace and remove
// rules, results, and the summary values kept in private attributes.
#include "modeltest.h"

#include "modelcore/results.h"
#include "modelcore/setasiod.h"
#include "platform/oledatetime.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

using NTest::Join;
using NTest::MakeImage;
using NTest::MakeObject;
using NTest::MakeSet;
using NTest::Text;

namespace {

class StudyContents : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(StudyContents, AnObjectAddedUnderAUIDTheListHoldsReplacesTheOldOne) {
    CDStudy study;
    study.AddPresentationState(MakeObject<CDPresentationState>(L"1.1", L"PR", L"2.1"));
    study.AddPresentationState(MakeObject<CDPresentationState>(L"1.2", L"PR", L"2.1"));
    struct {
        bool stored; // the new object was loaded from a store
        NDcm::EDataStatus status;
    } cases[] = {{true, NDcm::dataChanged}, {false, NDcm::dataCreated}};
    for (const auto& c : cases) {
        auto replacement = MakeObject<CDPresentationState>(L"1.1", L"PR", L"2.2");
        if (c.stored) replacement->MarkChanged(false);
        CDPresentationState* added = replacement.get();
        EXPECT_TRUE(study.AddPresentationState(std::move(replacement)));
        EXPECT_EQ(study.GetPresentationStateCount(), 2);
        EXPECT_EQ(study.GetPresentationState(0), added);
        EXPECT_EQ(added->GetStudy(), &study);
        EXPECT_EQ(added->GetDataStatus(), c.status);
    }
    EXPECT_TRUE(study.GetRemovedItems().IsEmpty());
}

TEST_F(StudyContents, RemovingByUIDHandsTheObjectBackAndRecordsIt) {
    CDStudy study;
    study.AddIOD(MakeImage(L"1.1", L"2.1"));
    study.AddKeyNote(MakeObject<CDKeyNote>(L"1.5", L"KO", L"2.5"));
    study.AddStructuredReport(MakeObject<CDStructuredReport>(L"1.6", L"SR", L"2.6"));
    study.AddOtherIOD(MakeObject<CDOtherIOD>(L"1.7", L"OT", L"2.7"));
    study.MarkChanged(false);

    EXPECT_EQ(study.RemoveKeyNote(CGUID(L"1.4")), nullptr);
    EXPECT_EQ(m_log.Logged(12869), std::vector<std::string>{"failed to remove IOD #-1 from study 1.2.3"});

    std::unique_ptr<CDKeyNote> note = study.RemoveKeyNote(CGUID(L"1.5"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetStudy(), nullptr);
    EXPECT_EQ(study.GetKeyNoteCount(), 0);
    EXPECT_TRUE(study.RemoveStructuredReport(CGUID(L"1.6")));
    EXPECT_TRUE(study.RemoveOtherIOD(CGUID(L"1.7")));
    EXPECT_EQ(study.RemovePresentationState(CGUID(L"1.5")), nullptr);
    EXPECT_EQ(Join(study.GetRemovedItems()), "1.5 1.6 1.7");
    EXPECT_EQ(study.GetDataStatus(), NDcm::dataUnchanged);

    // Whole lists go without a trace.
    study.AddKeyNote(MakeObject<CDKeyNote>(L"1.8", L"KO", L"2.5"));
    study.AddPresentationState(MakeObject<CDPresentationState>(L"1.9", L"PR", L"2.5"));
    study.RemoveAllKeyNotes();
    study.RemoveAllPresentationStates();
    study.RemoveAllStructuredReports();
    study.RemoveAllOtherIODs();
    EXPECT_EQ(study.GetKeyNoteCount() + study.GetPresentationStateCount(), 0);
    EXPECT_EQ(Join(study.GetRemovedItems()), "1.5 1.6 1.7");
    EXPECT_FALSE(study.IsEmpty()) << "the series stays";
}

TEST_F(StudyContents, NonImageObjectsAreFoundOtherObjectsFirst) {
    CDStudy study;
    study.AddPresentationState(MakeObject<CDPresentationState>(L"1.1", L"PR", L"2.1"));
    study.AddStructuredReport(MakeObject<CDStructuredReport>(L"1.1", L"SR", L"2.1"));
    study.AddKeyNote(MakeObject<CDKeyNote>(L"1.2", L"KO", L"2.1"));
    study.AddOtherIOD(MakeObject<CDOtherIOD>(L"1.2", L"OT", L"2.1"));
    study.AddIOD(MakeImage(L"1.3", L"2.3"));
    EXPECT_EQ(study.FindNonImageIOD(CGUID(L"1.1")), study.GetStructuredReport(0));
    EXPECT_EQ(study.FindNonImageIOD(CGUID(L"1.2")), study.GetOtherIOD(0));
    EXPECT_EQ(study.FindNonImageIOD(CGUID(L"1.3")), nullptr);
    EXPECT_EQ(study.FindIOD(CGUID(L"2.3"), CGUID(L"1.3")), study.GetSeries(0)->GetImage(0));
    EXPECT_EQ(study.FindIOD(CGUID(L"2.9"), CGUID(L"1.3")), nullptr);
    EXPECT_EQ(study.FindIOD(CGUID(L"2.9"), CGUID(L"1.2")), study.GetOtherIOD(0));
    EXPECT_EQ(study.FindStructuredReport(CGUID(L"1.1")), study.GetStructuredReport(0));
    EXPECT_EQ(study.FindPresentationState(CGUID(L"1.2")), nullptr);
}

TEST_F(StudyContents, AddIODTakesAStudyUIDOnceAndRefusesObjectsOfAnotherStudy) {
    CDStudy study;
    EXPECT_FALSE(study.AddIOD(nullptr));
    ASSERT_TRUE(study.AddIOD(MakeImage(L"1.1", L"2.1", L"1", L"1.2.3")));
    EXPECT_EQ(study.GetInstanceUID().ToString().ToUtf8(), "1.2.3");
    EXPECT_EQ(study.GetDataStatus(), NDcm::dataCreated);

    struct {
        const wchar_t* study; // the object's Study Instance UID
        bool added;
    } cases[] = {{L"1.2.3", true}, {L"1.2.4", false}, {nullptr, true}};
    int sop = 10;
    for (const auto& c : cases) {
        const std::wstring uid = L"1." + std::to_wstring(++sop);
        EXPECT_EQ(study.AddIOD(MakeImage(uid.c_str(), L"2.1", L"2", c.study)), c.added);
        EXPECT_EQ(study.AddIOD(MakeObject<CDPresentationState>((uid + L".9").c_str(), L"PR", L"2.9", nullptr, c.study)),
                  c.added);
    }
    EXPECT_EQ(study.GetImageCount(), 3);
    EXPECT_EQ(study.GetPresentationStateCount(), 2);
    EXPECT_EQ(m_log.Logged(12871),
              (std::vector<std::string>{"1.12: object of study 1.2.4 not added to study 1.2.3",
                                        "1.12.9: object of study 1.2.4 not added to study 1.2.3"}));
    // The object without a study UID shows the study's.
    EXPECT_EQ(study.FindImage(CGUID(L"1.13"), false)->GetUID(NDcm::tagStudyInstanceUID).ToString().ToUtf8(), "1.2.3");
}

TEST_F(StudyContents, AddIODDestroysWhatItsPlaceRefuses) {
    CDStudy study;
    // An image without a series UID.
    auto image = MakeImage(L"1.1", L"2.1");
    image->RemoveValue(NDcm::tagSeriesInstanceUID);
    EXPECT_FALSE(study.AddIOD(std::move(image)));
    EXPECT_EQ(m_log.Logged(13343), std::vector<std::string>{"1.1: series uid was not found"});
    // A view over a data set: the view goes, the set stays.
    auto set = MakeSet({{NDcm::tagSOPInstanceUID, L"1.2"}, {NDcm::tagStudyInstanceUID, L"1.2.3"}});
    EXPECT_FALSE(study.AddIOD(std::make_unique<CDSetAsIOD>(set.get())));
    EXPECT_EQ(Text(set->FindValue(NDcm::tagSOPInstanceUID)), "1.2");
    EXPECT_TRUE(study.IsEmpty());
    EXPECT_EQ(study.GetFirstIOD(), nullptr);
}

TEST_F(StudyContents, ResultsBelongToTheStudyUntilTakenOut) {
    CDStudy study;
    auto results = std::make_unique<CDResults>();
    CDResults* held = results.get();
    study.AddResults(std::move(results));
    study.AddResults(std::make_unique<CDResults>());
    EXPECT_EQ(study.GetResultsCount(), 2);
    EXPECT_EQ(held->GetStudy(), &study);
    EXPECT_TRUE(study.IsEmpty()) << "results do not count";
    std::unique_ptr<CDResults> out = study.RemoveResults(0);
    EXPECT_EQ(out.get(), held);
    EXPECT_EQ(out->GetStudy(), nullptr);
    EXPECT_EQ(study.GetResultsCount(), 1);
    EXPECT_EQ(study.RemoveResults(1), nullptr);
}

TEST_F(StudyContents, SummaryValuesAreStudyOverridesInTheWorkstationsPrivateBlocks) {
    CDStudy study;
    study.AddIOD(MakeImage(L"1.1", L"2.1"));
    study.MarkChanged(false);
    study.SetSummaryStatus(L"READ");
    study.SetSummaryOrgSiteName(L"Radiology North", L"Site 7");
    study.SetSummaryReceiveDateTime(COleDateTime(2024, 2, 29, 13, 14, 15));
    EXPECT_EQ(study.GetDataStatus(), NDcm::dataChanged);
    EXPECT_EQ(study.GetSummaryStatus().ToUtf8(), "READ");
    CString site;
    EXPECT_EQ(study.GetSummaryOrgSiteName(&site).ToUtf8(), "Radiology North");
    EXPECT_EQ(site.ToUtf8(), "Site 7");
    EXPECT_EQ(study.GetSummaryOrgSiteName(nullptr).ToUtf8(), "Radiology North");
    COleDateTime received;
    ASSERT_TRUE(study.GetSummaryReceiveDateTime(&received));
    EXPECT_EQ(received, COleDateTime(2024, 2, 29, 13, 14, 15));
    // Written with the image, they land in the blocks of their creators.
    NDcm::CSet written;
    study.GetSeries(0)->GetImage(0)->CopyValuesTo(&written);
    EXPECT_EQ(Text(written.FindPrivateValue(NDcm::tagStudySummaryStatus, L"LUMIVUE_3109_10")), "READ");
    EXPECT_EQ(Text(written.FindPrivateValue(NDcm::tagStudyOriginSite, L"LUMIVUE_3109_12")), "Site 7");
    EXPECT_EQ(Text(written.FindValue(NDcm::tagStudyReceiveDate)), "20240229");
}

} // namespace
