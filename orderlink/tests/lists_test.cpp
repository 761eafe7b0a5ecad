// The list base classes: entries, the truncation mark, flags, the base
// query and the entries' links back to their list.
#include "counted.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "testlists.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

template <class List>
class RisListTest : public testing::Test {};
using ListKinds = testing::Types<CTestWorkList, CTestPatientList, CTestStudyList>;
TYPED_TEST_SUITE(RisListTest, ListKinds);

// The entry kind each list takes.
template <class List>
struct TEntry;
template <>
struct TEntry<CTestWorkList> {
    using Type = CRRisWorkListItem;
    static ref_ptr<IRisWorkList> Link(const ref_ptr<Type>& item) { return item->GetWorkList(); }
};
template <>
struct TEntry<CTestPatientList> {
    using Type = CRRisPatientListItem;
    static ref_ptr<IRisPatientList> Link(const ref_ptr<Type>& item) { return item->GetPatientList(); }
};
template <>
struct TEntry<CTestStudyList> {
    using Type = CRRisStudyListItem;
    static ref_ptr<IRisStudyList> Link(const ref_ptr<Type>& item) { return item->GetStudyList(); }
};

template <class Entry>
ref_ptr<Entry> FilledEntry() {
    ref_ptr<Entry> entry(new Entry);
    entry->GetDcmSet().InsertValue(NDcm::CTag(0x0010, 0x0020), CString(L"ID1"));
    return entry;
}

TYPED_TEST(RisListTest, ANewListIsValidUnlimitedEmptyAndRefusesCancelAndUpdate) {
    const ref_ptr<TypeParam> list(new TypeParam(RIS_LIST_NONE));
    EXPECT_TRUE(list->HasValidQuery());
    EXPECT_FALSE(list->IsLimitedQueryResult());
    EXPECT_EQ(list->GetSize(), 0);
    EXPECT_FALSE(list->CanCancel());
    EXPECT_FALSE(list->DoCancel());
    NDcm::CSet update;
    EXPECT_FALSE(list->DoUpdate(update, nullptr, nullptr));
    EXPECT_TRUE(list->GetQueryDefinition().IsEmpty());
    EXPECT_TRUE(list->GetItemTags().IsEmpty());
    EXPECT_TRUE(list->SetItemTags({0x00100010u, 0x00100020u}));
    EXPECT_EQ(list->GetItemTags().GetSize(), 2);
    // The list's own lock is re-entrant with a time-out.
    ASSERT_TRUE(list->GetMutex().Lock(1000));
    EXPECT_TRUE(list->GetMutex().Lock(1000));
    list->GetMutex().Unlock();
    list->GetMutex().Unlock();
}

TYPED_TEST(RisListTest, AnEntryWithoutDataMarksATruncatedResultAndIsNotAdded) {
    using Entry = typename TEntry<TypeParam>::Type;
    const ref_ptr<TypeParam> list(new TypeParam(RIS_LIST_NONE));
    const ref_ptr<Entry> first = FilledEntry<Entry>();
    const ref_ptr<Entry> second = FilledEntry<Entry>();
    EXPECT_EQ(list->Add(first.get()), 0);
    EXPECT_EQ(list->Add(second.get()), 1);
    EXPECT_FALSE(list->IsLimitedQueryResult());
    const ref_ptr<Entry> empty(new Entry);
    EXPECT_EQ(list->Add(empty.get()), 0);
    EXPECT_EQ(list->GetSize(), 2);
    EXPECT_TRUE(list->IsLimitedQueryResult());
    EXPECT_EQ(empty->GetRefCount(), 1);

    // Two reads of one index: the same entry, one count each.
    const long before = second->GetRefCount();
    {
        const auto a = list->GetAt(1);
        const auto b = list->GetAt(1);
        EXPECT_EQ(a.get(), second.get());
        EXPECT_EQ(b.get(), second.get());
        EXPECT_EQ(second->GetRefCount(), before + 2);
    }
    EXPECT_EQ(second->GetRefCount(), before);
}

TYPED_TEST(RisListTest, EntriesLeavingTheirListLoseTheirLinkToIt) {
    using Entry = typename TEntry<TypeParam>::Type;
    ref_ptr<TypeParam> list(new TypeParam(RIS_LIST_NONE));
    ref_ptr<Entry> entries[3] = {FilledEntry<Entry>(), FilledEntry<Entry>(), FilledEntry<Entry>()};
    for (const auto& entry : entries) {
        ASSERT_TRUE(TEntry<TypeParam>::Link(entry) == nullptr);
        list->Add(entry.get());
    }
    for (const auto& entry : entries) {
        // The plug-in links each entry to its list.
        if constexpr (std::is_same_v<TypeParam, CTestWorkList>) entry->SetWorkList(list.get());
        if constexpr (std::is_same_v<TypeParam, CTestPatientList>) entry->SetPatientList(list.get());
        if constexpr (std::is_same_v<TypeParam, CTestStudyList>) entry->SetStudyList(list.get());
    }
    list->RemoveAt(0);
    EXPECT_FALSE(TEntry<TypeParam>::Link(entries[0]));
    EXPECT_EQ(TEntry<TypeParam>::Link(entries[1]).get(), list.get());
    EXPECT_EQ(list->GetSize(), 2);
    list = {};
    EXPECT_FALSE(TEntry<TypeParam>::Link(entries[1]));
    EXPECT_FALSE(TEntry<TypeParam>::Link(entries[2]));
    for (const auto& entry : entries) EXPECT_EQ(entry->GetRefCount(), 1);
}

// The base query of patient and study lists.
template <class List>
class RisQueryTest : public testing::Test {};
using QueryKinds = testing::Types<CTestPatientList, CTestStudyList>;
TYPED_TEST_SUITE(RisQueryTest, QueryKinds);

TYPED_TEST(RisQueryTest, AnOrdinaryQueryBecomesTheDefinitionAndACollectorLeavesItAlone) {
    const ref_ptr<TypeParam> list(new TypeParam(RIS_LIST_NONE));
    NDcm::CSet empty;
    NDcm::CSet query;
    query.InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"Doe^John"));

    list->SetLimitedQueryResult();
    EXPECT_FALSE(list->DoQuery(empty, nullptr));
    EXPECT_TRUE(list->HasValidQuery());
    EXPECT_FALSE(list->IsLimitedQueryResult());

    list->SetLimitedQueryResult();
    EXPECT_TRUE(list->DoQuery(query, nullptr));
    EXPECT_FALSE(list->HasValidQuery());
    EXPECT_FALSE(list->IsLimitedQueryResult());
    EXPECT_EQ(list->GetQueryDefinition().GetString(NDcm::CTag(0x0010, 0x0010)), L"Doe^John");
    EXPECT_EQ(list->GetResultCollector(), nullptr);

    // With a collector: the stored query and flags stay, the collector is recorded.
    RGQ<NDcm::CSet> results;
    list->SetLimitedQueryResult();
    EXPECT_FALSE(list->DoQuery(empty, &results));
    EXPECT_FALSE(list->HasValidQuery());
    EXPECT_TRUE(list->IsLimitedQueryResult());
    EXPECT_EQ(list->GetQueryDefinition().GetString(NDcm::CTag(0x0010, 0x0010)), L"Doe^John");
    EXPECT_EQ(list->GetResultCollector(), &results);
}

TEST(RisListItems, AWorkListItemOwnsItsPatientsAndStudiesAndUnlinksItsPatients) {
    const ref_ptr<CRRisWorkListItem> item(new CRRisWorkListItem);
    const ref_ptr<IRisPatient> patients[2] = {new CRRisPatient, new CRRisPatient};
    for (const auto& patient : patients) {
        EXPECT_EQ(item->AddPatient(patient), patient == patients[0] ? 0 : 1);
        patient->SetWorkListItem(item.get());
    }
    const ref_ptr<IRisStudy> study(new CRRisStudy);
    EXPECT_EQ(item->AddStudy(study), 0);
    EXPECT_EQ(item->PatientGetSize(), 2);
    EXPECT_EQ(item->StudyGetSize(), 1);
    EXPECT_EQ(item->StudyGetAt(0).get(), study.get());
    EXPECT_EQ(study->GetRefCount(), 2);
    item->PatientRemoveAt(0);
    EXPECT_FALSE(patients[0]->GetWorkListItem());
    EXPECT_EQ(item->PatientGetAt(0).get(), patients[1].get());
    item->StudyRemoveAt(0);
    EXPECT_EQ(item->StudyGetSize(), 0);
    EXPECT_EQ(study->GetRefCount(), 1);
}

TEST(RisListItems, APatientListItemCountsTheNewPatientBeforeReleasingTheOld) {
    const ref_ptr<CRRisPatientListItem> item(new CRRisPatientListItem);
    ref_ptr<IRisPatient> patient(new TCounted<CRRisPatient>);
    item->SetPatient(patient);
    const IRisPatient* raw = patient.get();
    patient = {};
    // Setting the held patient again must not let it die in between.
    item->SetPatient(item->GetPatient());
    EXPECT_EQ(item->GetPatient().get(), raw);
    EXPECT_TRUE(IsLive(raw));
    item->SetPatient(ref_ptr<IRisPatient>());
    EXPECT_FALSE(IsLive(raw));
}

} // namespace
