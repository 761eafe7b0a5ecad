// Merging trees: a stored full tree of objects from DCMTK-made files takes
// an update tree that removes a study, a series, a presentation state and
// an image, passes new values and brings new objects; a full tree merged
// into one that holds some of its objects keeps those duplicates.
#include "dcmtkstudy.h"

#include "modelcore/imagestack.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace merge_test {

using NTest::CDcmtkStudy;
using NTest::ChildUIDs;
using NTest::Join;
using NTest::MakeImage;
using NTest::MakeObject;
using NTest::MakeSet;

constexpr NDcm::CTag kImageComments{0x0020, 0x4000};

// One stack per series, counting how often it is asked.
class CStackFactory : public CDImageStack::CFactory {
public:
    void CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) override {
        ++m_calls;
        for (int i = 0; i < study->GetSeriesCount(); ++i) stacks->Add(new CDImageStack);
    }
    int m_calls = 0;
};

CGUID Uid(const char* text) { return CGUID(CString(text)); }

RG<CGUID> Uids(std::initializer_list<const char*> texts) {
    RG<CGUID> uids;
    for (const char* text : texts) uids.Add(Uid(text));
    return uids;
}

std::string Value(const CDDicomIOD& object, NDcm::CTag tag) { return object.GetString(tag).ToUtf8(); }

class Merge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_files.Error(), ""); }

    // A study of the DCMTK-made files with the given names.
    std::unique_ptr<CDStudy> Load(std::initializer_list<const char*> names) {
        auto study = std::make_unique<CDStudy>();
        for (const char* name : names) {
            std::unique_ptr<CDDicomIOD> object = NTest::ReadObject(m_files.Dir() / name);
            EXPECT_TRUE(object) << name;
            if (object) {
                EXPECT_TRUE(study->AddIOD(std::move(object))) << name;
            }
        }
        return study;
    }

    // Everything in the files, and a second study of one image, as stored.
    std::unique_ptr<CDPatient> StoredTree() {
        auto patient = std::make_unique<CDPatient>();
        std::unique_ptr<CDStudy> study = Load({"mr1-1.dcm", "mr1-2.dcm", "mr2-1.dcm", "sc.dcm", "sr.dcm", "pr.dcm"});
        study->GetSeries(0)->InsertValue(NDcm::tagSeriesDescription, L"Old");
        study->GetSeries(0)->InsertValue(NDcm::tagBodyPartExamined, L"HEAD");
        patient->AddStudy(std::move(study));
        auto other = std::make_unique<CDStudy>();
        other->AddIOD(MakeImage(L"2.25.2001", L"2.25.210", L"1", L"2.25.200"));
        patient->AddStudy(std::move(other));
        for (int s = 0; s < patient->GetStudyCount(); ++s) {
            CDStudy* study = patient->GetStudy(s);
            study->MarkChanged(false);
            for (int i = 0; i < study->GetSeriesCount(); ++i) study->GetSeries(i)->MarkChanged(false);
        }
        patient->MarkChanged(false);
        return patient;
    }

    CDcmtkStudy m_files;
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(Merge, AnUpdateTreeRemovesWhatItNamesAndBringsItsValuesAndObjects) {
    CStackFactory stacks;
    std::unique_ptr<CDPatient> target = StoredTree();
    CDStudy* study = target->GetStudy(0);
    ASSERT_EQ(study->GetImageStacks().GetCount(), 3);
    ASSERT_EQ(stacks.m_calls, 1);

    // The update: the study's first series with a new value for its first
    // image and without its second, a new series numbered 0, a new
    // key-object note and a changed report.
    std::unique_ptr<CDStudy> changes = Load({"mr1-1.dcm", "sr.dcm"});
    changes->FindImage(Uid("2.25.1001"), false)->InsertValue(kImageComments, L"checked");
    changes->FindStructuredReport(Uid("2.25.1041"))->InsertValue(NDcm::tagContentDate, L"20240107");
    changes->AddIOD(MakeImage(L"2.25.1061", L"2.25.160", L"1", L"2.25.100"));
    changes->FindSeries(Uid("2.25.160"))->InsertValue(NDcm::tagSeriesNumber, 0);
    changes->AddKeyNote(MakeObject<CDKeyNote>(L"2.25.1071", L"KO", L"2.25.170", L"7", L"2.25.100"));
    CDSeries* changedSeries = changes->FindSeries(Uid("2.25.110"));
    // Fewer override values than the target's: the update's set wins whole.
    changedSeries->Init(true, Uids({"2.25.1002"}), *MakeSet({{NDcm::tagSeriesDescription, L"New"}}), {});
    changes->Init(true, Uids({"2.25.120", "2.25.1051", "2.25.999"}),
                  *MakeSet({{NDcm::tagStudyDescription, L"Updated"}}), {});
    CDPatient update;
    update.AddStudy(std::move(changes));
    update.Init(true, Uids({"2.25.200"}), NDcm::CSet(), {});

    ASSERT_TRUE(target->Merge(&update));

    ASSERT_EQ(target->GetStudyCount(), 1);
    EXPECT_EQ(Join(target->GetRemovedItems()), "2.25.200");
    ASSERT_EQ(target->GetStudy(0), study);
    // Sorted by series number: 0, 1, 3.
    EXPECT_EQ(ChildUIDs(*study), "2.25.160 2.25.110 2.25.130");
    EXPECT_EQ(study->GetPresentationStateCount(), 0);
    EXPECT_EQ(Join(study->GetRemovedItems()), "2.25.120 2.25.1051");
    EXPECT_EQ(study->GetString(NDcm::tagStudyDescription), L"Updated");
    EXPECT_EQ(study->GetDataStatus(), NDcm::dataChanged);

    const CDSeries* series = study->FindSeries(Uid("2.25.110"));
    EXPECT_EQ(ChildUIDs(*series), "2.25.1001");
    EXPECT_EQ(Value(*series->GetImage(0), kImageComments), "checked");
    EXPECT_EQ(series->GetString(NDcm::tagSeriesDescription), L"New");
    EXPECT_EQ(series->GetString(NDcm::tagBodyPartExamined), L"");
    EXPECT_EQ(series->GetDataStatus(), NDcm::dataChanged);

    CDKeyNote* note = study->FindKeyNote(Uid("2.25.1071"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetStudy(), study);
    EXPECT_EQ(Value(*study->FindStructuredReport(Uid("2.25.1041")), NDcm::tagContentDate), "20240107");

    // What the target had stays where it is; what it took left the update,
    // which keeps the objects both held.
    const CDStudy* left = update.GetStudy(0);
    EXPECT_EQ(ChildUIDs(*left), "2.25.110");
    EXPECT_EQ(left->GetKeyNoteCount(), 0);
    EXPECT_EQ(left->GetStructuredReportCount(), 1);
    EXPECT_TRUE(m_log.Logged(10227).empty());
    EXPECT_TRUE(m_log.Logged(10234).empty());

    // The stacks are those of the merged study, computed once more.
    EXPECT_EQ(study->GetImageStacks().GetCount(), 3);
    EXPECT_EQ(study->GetImageStacks().GetCount(), 3);
    EXPECT_EQ(stacks.m_calls, 2);
}

TEST_F(Merge, DuplicatesOfAFullTreeStayInItAndAreLogged) {
    std::unique_ptr<CDPatient> target = StoredTree();
    CDStudy* study = target->GetStudy(0);
    // Loaded on demand: the first series again with one image more, the
    // state again, and a series the target does not have.
    std::unique_ptr<CDStudy> more = Load({"mr1-1.dcm", "mr1-2.dcm", "pr.dcm", "sr.dcm"});
    more->AddIOD(MakeImage(L"2.25.1003", L"2.25.110", L"0", L"2.25.100"));
    more->AddIOD(MakeImage(L"2.25.1061", L"2.25.160", L"1", L"2.25.100"));
    more->FindImage(Uid("2.25.1001"), false)->InsertValue(kImageComments, L"not taken");
    more->InsertValue(NDcm::tagStudyDescription, L"not taken");
    CDPatient loaded;
    loaded.AddStudy(std::move(more));

    ASSERT_TRUE(target->Merge(&loaded));

    // New images go to the end of their series without sorting.
    EXPECT_EQ(ChildUIDs(*study->FindSeries(Uid("2.25.110"))), "2.25.1001 2.25.1002 2.25.1003");
    EXPECT_EQ(Value(*study->FindImage(Uid("2.25.1001"), false), kImageComments), "");
    EXPECT_TRUE(study->FindSeries(Uid("2.25.160")));
    EXPECT_EQ(study->GetSeries(study->GetSeriesCount() - 1)->GetInstanceUID(), Uid("2.25.160"));
    EXPECT_EQ(target->GetStudyCount(), 2);
    EXPECT_TRUE(target->GetRemovedItems().IsEmpty());
    EXPECT_TRUE(study->GetRemovedItems().IsEmpty());
    EXPECT_EQ(study->GetString(NDcm::tagStudyDescription), L"");
    EXPECT_EQ(study->GetDataStatus(), NDcm::dataUnchanged);

    const CDStudy* left = loaded.GetStudy(0);
    EXPECT_EQ(ChildUIDs(*left), "2.25.110");
    EXPECT_EQ(ChildUIDs(*left->GetSeries(0)), "2.25.1001 2.25.1002");
    EXPECT_EQ(left->GetPresentationStateCount(), 1);
    EXPECT_EQ(left->GetStructuredReportCount(), 1);
    EXPECT_EQ(m_log.Logged(10227), (std::vector<std::string>{"2.25.1001: image already exists: image not added",
                                                             "2.25.1002: image already exists: image not added"}));
    EXPECT_EQ(m_log.Logged(10234), (std::vector<std::string>{"2.25.1051: IOD already exists: IOD not added",
                                                             "2.25.1041: IOD already exists: IOD not added"}));
}

TEST_F(Merge, StudiesAndSeriesTheTargetLacksMoveWhole) {
    std::unique_ptr<CDPatient> target = StoredTree();
    CDPatient loaded;
    loaded.AddStudy(Load({"mr2-1.dcm"}));
    auto other = std::make_unique<CDStudy>();
    other->AddIOD(MakeImage(L"2.25.3001", L"2.25.310", L"1", L"2.25.300"));
    CDStudy* moved = other.get();
    loaded.AddStudy(std::move(other));

    ASSERT_TRUE(target->Merge(&loaded));

    EXPECT_EQ(target->GetStudyCount(), 3);
    EXPECT_EQ(target->GetStudy(2), moved);
    EXPECT_EQ(moved->GetPatient(), target.get());
    // The study that only held a duplicate stays in the source.
    EXPECT_EQ(loaded.GetStudyCount(), 1);
    EXPECT_EQ(m_log.Logged(10227), std::vector<std::string>{"2.25.1021: image already exists: image not added"});
}

} // namespace merge_test
