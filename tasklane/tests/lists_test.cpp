// The keyed, rank-merged children of TaskLane's items and lists without a
// service: one study offered by two sources of a patient or study list
// shows the lower-ranked source's data whichever arrives first, a row of a
// study without client keeps its data, duplicate series both stay (12747),
// images merge by SOP Instance UID, and worklist rows collapse by their keys.
#include "basecraft/guidgen.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/items.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/lists/patientlist.h"
#include "tasklane/lists/studylist.h"
#include "tasklane/lists/worklist.h"
#include "tasklane/lists/worklistitem.h"
#include "tasklane/sources/source.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

// Builds one study-level result as the tests feed it to the lists. Only the UID and description
// must be given; the defaults describe one CT study of patient ID-1, so a test names just the
// values its case depends on. The caller owns the set and either passes the pointer to AddResult
// or releases it into SetDcmSet.
std::unique_ptr<NDcm::CSet> Study(const wchar_t* uid, const wchar_t* description, const wchar_t* patient = L"ID-1",
                                  const wchar_t* modality = L"CT", const wchar_t* date = L"20260101",
                                  const wchar_t* time = L"100000") {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NListTags::kLevel, L"STUDY");
    set->InsertValue(NDcm::tagStudyInstanceUID, uid);
    set->InsertValue(NDcm::tagStudyDescription, description);
    set->InsertValue(NDcm::tagPatientID, patient);
    set->InsertValue(NDcm::tagPatientName, L"Doe^John");
    set->InsertValue(NDcm::tagModalitiesInStudy, modality);
    set->InsertValue(NDcm::tagStudyDate, date);
    set->InsertValue(NDcm::tagStudyTime, time);
    return set;
}

// Marks which of two images with the same UID a merged attribute came from.
constexpr NDcm::CTag kImageComments{0x0020, 0x4000};

std::string Text(const NDcm::CSet& set, NDcm::CTag tag) { return set.GetString(tag).ToUtf8(); }

// Neither client is ever opened: the tests hand results straight to AddResult and use the clients
// only for their identity and rank.
class ListsTest : public ::testing::Test {
protected:
    // Definitions take new UIDs from the process's generator, so it is set up before the first
    // test constructs one.
    static void SetUpTestSuite() { CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"114"); }
    // Two clients of "Local" sources: rank 0 is preferred over rank 1.
    ref_ptr<CDBClient> m_near{new CDBClient(nullptr, CSource(), 0)};
    ref_ptr<CDBClient> m_far{new CDBClient(nullptr, CSource(), 1)};
    NTest::CTempDir m_dir;
    // Declared after m_dir because its path is built from it; members are destroyed in reverse
    // order, so the capture also ends before the directory object goes.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// Runs both arrival orders through a patient and a study list. With near first, the later far
// result must not replace it; with far first, the later near result must take over the entry
// already there.
TEST_F(ListsTest, OneStudyOfTwoSourcesShowsTheLowerRankedSourceWhateverArrivesFirst) {
    ref_ptr<CMetaListItemPSL> definition(new CMetaListItemPSL());
    definition->SetType(RIS_LIST_STUDIES_LOCAL);
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        // The studies of a patient.
        ref_ptr<CPatient> patient(new CPatient(ref_ptr<IRisWorkListItem>()));
        // The rows of a study list.
        ref_ptr<CStudyList> list(new CStudyList(*definition));
        const ref_ptr<CDBClient> order[2] = {nearFirst ? m_near : m_far, nearFirst ? m_far : m_near};
        for (const auto& client : order) {
            const wchar_t* description = client == m_near ? L"near" : L"far";
            // Two separate sets, because each receiver is passed the owning pointer of its own
            // set.
            auto forPatient = Study(L"1.2.826.0.1.3680043.2.114.1", description);
            auto forList = Study(L"1.2.826.0.1.3680043.2.114.1", description);
            // True is expected for the second arrival too, even when its data loses: the result
            // counts as handled, not necessarily as shown.
            EXPECT_TRUE(patient->AddResult(forPatient, client.get()));
            EXPECT_TRUE(list->AddResult(forList, client.get()));
        }
        ASSERT_EQ(patient->StudyGetSize(), 1);
        const ref_ptr<IRisStudy> study = patient->StudyGetAt(0);
        EXPECT_EQ(Text(study->GetDcmSet(), NDcm::tagStudyDescription), "near");
        // The client has to change together with the data. After far first, an entry showing
        // "near" but still holding m_far would name the wrong source for its data.
        EXPECT_EQ(dynamic_cast<CStudy*>(study.get())->GetDBClient(), m_near);
        ASSERT_EQ(list->GetSize(), 1);
        const ref_ptr<IRisStudyListItem> row = list->GetAt(0);
        EXPECT_EQ(Text(row->GetStudy()->GetDcmSet(), NDcm::tagStudyDescription), "near");
        EXPECT_EQ(dynamic_cast<CStudyListItem*>(row.get())->GetDBClient(), m_near);
    }
}

// Counterpart to the ranked case: the existing study has no client and so no rank to compare, and
// a result from even the preferred client must leave it alone.
TEST_F(ListsTest, AStudyListRowOfAStudyWithoutClientKeepsItsData) {
    ref_ptr<CMetaListItemPSL> definition(new CMetaListItemPSL());
    ref_ptr<CStudyList> list(new CStudyList(*definition));
    // A row made outside the list: its study came without a client.
    ref_ptr<CStudyListItem> own(new CStudyListItem(ref_ptr<IRisStudyList>(list.get())));
    ref_ptr<CPatient> patient(new CPatient(ref_ptr<IRisStudyListItem>(own.get())));
    ref_ptr<CStudy> study(new CStudy(ref_ptr<IRisPatient>(patient.get()), ref_ptr<CDBClient>()));
    study->SetDcmSet(Study(L"1.2.826.0.1.3680043.2.114.2", L"own").release());
    patient->StudyAdd(ref_ptr<IRisStudy>(study.get()));
    own->SetStudy(ref_ptr<IRisStudy>(study.get()));
    own->SetPatient(ref_ptr<IRisPatient>(patient.get()));
    // The same UID as the delivered result below, so that the delivery meets this row instead of
    // adding a second one.
    own->GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, L"1.2.826.0.1.3680043.2.114.2");
    EXPECT_EQ(list->Add(ref_ptr<IRisStudyListItem>(own.get())), 1);

    auto delivered = Study(L"1.2.826.0.1.3680043.2.114.2", L"delivered");
    EXPECT_TRUE(list->AddResult(delivered, m_near.get()));
    ASSERT_EQ(list->GetSize(), 1);
    // Compares the pointers: the list must keep this very object, not an equal row made from the
    // delivery.
    EXPECT_EQ(list->GetAt(0).get(), own.get());
    EXPECT_EQ(Text(list->GetAt(0)->GetStudy()->GetDcmSet(), NDcm::tagStudyDescription), "own");

    // An entry without data marks a limited result and is not listed.
    ref_ptr<CStudyListItem> empty(new CStudyListItem(ref_ptr<IRisStudyList>(list.get())));
    // Returns 0 although the list already holds a row, so a caller cannot read this result as the
    // current size.
    EXPECT_EQ(list->Add(ref_ptr<IRisStudyListItem>(empty.get())), 0);
    EXPECT_TRUE(list->IsLimitedQueryResult());
    EXPECT_EQ(list->GetSize(), 1);
}

TEST_F(ListsTest, SeriesWithOneUidBothStayAndImagesMergeByTheirUid) {
    ref_ptr<CPatient> patient(new CPatient(ref_ptr<IRisWorkListItem>()));
    ref_ptr<CStudy> study(new CStudy(ref_ptr<IRisPatient>(patient.get()), m_near));
    study->SetDcmSet(Study(L"1.2.826.0.1.3680043.2.114.3", L"study").release());
    // Before any series is added the size is -1, which is distinct from an empty list's 0; the
    // first SeriesAdd brings it to 1.
    EXPECT_EQ(study->SeriesGetSize(), -1);
    auto series = [&](const wchar_t* uid, const wchar_t* description) {
        ref_ptr<CSeries> s(new CSeries(ref_ptr<IRisStudy>(study.get())));
        s->GetDcmSet().InsertValue(NDcm::tagSeriesInstanceUID, uid);
        s->GetDcmSet().InsertValue(NDcm::tagSeriesDescription, description);
        return s;
    };
    const ref_ptr<CSeries> b = series(L"1.2.3.2", L"b");
    EXPECT_EQ(study->SeriesAdd(ref_ptr<IRisSeries>(b.get())), 1);
    // The return value is the new count, not the position: "a" sorts in front of "b", yet 2 comes
    // back.
    EXPECT_EQ(study->SeriesAdd(ref_ptr<IRisSeries>(series(L"1.2.3.1", L"a").get())), 2);
    EXPECT_EQ(study->SeriesAdd(ref_ptr<IRisSeries>(series(L"1.2.3.2", L"b again").get())), 3);
    std::vector<std::string> order;
    for (int i = 0; i < study->SeriesGetSize(); ++i)
        order.push_back(Text(study->SeriesGetAt(i)->GetDcmSet(), NDcm::tagSeriesDescription));
    // The duplicate is appended behind the sorted ones.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "b again"}));
    // Exactly one entry is expected, so adding the two distinct UIDs must log nothing under this
    // number.
    EXPECT_EQ(m_log.Logged(12747), std::vector<std::string>{"Item key not unique: 1.2.3.2"});
    // The series was constructed with its study alone; the client it reports is the study's.
    EXPECT_EQ(b->GetDBClient(), m_near);
    // A removal outside the list throws, as a read there does, and removes nothing.
    EXPECT_THROW(study->SeriesRemoveAt(3), std::out_of_range);
    // Results are counted apart from series: index 0 is already out of range here although the
    // study holds three series.
    EXPECT_THROW(study->ResultRemoveAt(0), std::out_of_range);
    EXPECT_EQ(study->SeriesGetSize(), 3);

    // A null uid leaves the SOP Instance UID out altogether. With icon set, the image carries both
    // a different comment and an icon sequence, which shows what a merge keeps and what it takes
    // over.
    auto image = [&](const wchar_t* uid, bool icon) {
        ref_ptr<CImage> i(new CImage(ref_ptr<IRisSeries>(b.get())));
        if (uid) i->GetDcmSet().InsertValue(NDcm::tagSOPInstanceUID, uid);
        i->GetDcmSet().InsertValue(kImageComments, icon ? L"second" : L"first");
        if (icon) i->GetDcmSet().InsertValue(NListTags::kIconImageSequence, std::make_unique<NDcm::CSequence>());
        return ref_ptr<IRisImage>(i.get());
    };
    // An image without a UID has no key to merge by and is refused with -1; the next add therefore
    // still returns 1.
    EXPECT_EQ(b->ImageAdd(image(nullptr, false)), -1);
    EXPECT_EQ(b->ImageAdd(image(L"1.2.3.2.1", false)), 1);
    // The count stays at 1 because the UID is already present. The merge keeps the first image's
    // comment and only gains the icon sequence it lacked.
    EXPECT_EQ(b->ImageAdd(image(L"1.2.3.2.1", true)), 1);
    const NDcm::CSet& kept = b->ImageGetAt(0)->GetDcmSet();
    EXPECT_EQ(Text(kept, kImageComments), "first");
    EXPECT_NE(kept.FindTag(NListTags::kIconImageSequence), kept.end());

    // A child that outlives its parent holds no link to it.
    study = {};
    EXPECT_FALSE(b->GetStudy());
}

TEST_F(ListsTest, AWorklistCollapsesTwoActiveStudiesOfOnePatientIntoOneRow) {
    ref_ptr<CMetaListItemLVWL> definition(new CMetaListItemLVWL());
    // The rows expected below rest on the collapse keys of a newly made definition, so a changed
    // default stops the test here.
    ASSERT_EQ(definition->Collapse().GetSize(), 2);
    for (bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst ? "later first" : "earlier first");
        ref_ptr<CWorklist> list(new CWorklist(*definition));
        auto earlier = Study(L"1.2.826.0.1.3680043.2.114.10", L"earlier", L"ID-1", L"CT", L"20260101", L"100000");
        auto later = Study(L"1.2.826.0.1.3680043.2.114.11", L"later", L"ID-1", L"MR", L"20260102", L"090000");
        auto other = Study(L"1.2.826.0.1.3680043.2.114.12", L"other", L"ID-2", L"US");
        // Swaps the sets, not their contents: afterwards the variable named earlier holds the
        // later study. Only the arrival order changes, and the expectations stay the same.
        if (laterFirst) std::swap(earlier, later);
        EXPECT_TRUE(list->AddResult(earlier, m_near.get()));
        EXPECT_TRUE(list->AddResult(later, m_near.get()));
        EXPECT_TRUE(list->AddResult(other, m_near.get()));
        // Three studies make two rows: the two of ID-1 share one, and ID-2 has its own.
        ASSERT_EQ(list->GetSize(), 2);
        const ref_ptr<IRisWorkListItem> row = list->GetAt(0);
        const NDcm::CSet& data = row->GetDcmSet();
        // The date decides before the time: 20260102 at 090000 wins over 20260101 at 100000,
        // although its time of day is smaller.
        EXPECT_EQ(Text(data, NDcm::tagStudyDescription), "later");
        RG<CString> modalities;
        ASSERT_TRUE(data.GetValue(NDcm::tagModalitiesInStudy, &modalities));
        // The row joins the modalities of both studies; a set is compared because their order is
        // left open.
        std::set<std::string> got;
        for (const CString& m : modalities) got.insert(m.ToUtf8());
        EXPECT_EQ(got, (std::set<std::string>{"CT", "MR"}));
        // The row's UID starts with the Study Instance UID of the study it shows, ending in
        // 114.11, whichever of the two arrived first.
        EXPECT_EQ(Text(data, NListTags::kRowUid), "1.2.826.0.1.3680043.2.114.11.1.2.3");
        // Not yet queried, though it holds both active studies.
        EXPECT_EQ(row->StudyGetSize(), -1);
        EXPECT_EQ(dynamic_cast<CWorklistItem*>(row.get())->StudyCount(), 2);
    }
}

// Merges the definition's active keys, the caller's query and the collapse keys into one set of
// query keys.
TEST_F(ListsTest, TheCallersQueryValueReplacesTheDefinitionsAndIsLogged) {
    NDcm::CSet active, query, collapse, keys;
    active.InsertValue(NDcm::tagModality, L"CT");
    active.InsertValue(NDcm::tagStudyDate, L"20260101");
    query.InsertValue(NDcm::tagModality, L"MR");
    query.InsertValue(NDcm::tagStudyDate, L"");
    collapse.InsertEmptyValue(NDcm::tagPatientID);
    CWorklist::MakeAndQuery(&keys, active, query, collapse);
    EXPECT_EQ(Text(keys, NDcm::tagModality), "MR");
    // Unlike the modality, the date keeps the definition's value.
    EXPECT_EQ(Text(keys, NDcm::tagStudyDate), "20260101");
    EXPECT_EQ(Text(keys, NListTags::kLevel), "STUDY");
    // Only presence is checked. The patient ID comes from the collapse keys, while the other two
    // were in none of the three input sets and are added by MakeAndQuery.
    for (NDcm::CTag tag : {NDcm::tagStudyInstanceUID, NListTags::kStudyPath, NDcm::tagPatientID})
        EXPECT_NE(keys.FindTag(tag), keys.end()) << tag.ToString().ToUtf8();
    const auto logged = m_log.Logged(12782);
    // One entry for two attributes: the modality conflict is logged, the date is not.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("with value CT AND MR using MR"), std::string::npos) << logged[0];
}

} // namespace
