// The container base: data status, the override lookup over the levels,
// absent tags, applying overrides to a data set, merging an update's
// overrides, typed reads and re-initialisation.
#include "modeltest.h"

#include "platform/oledatetime.h"

#include <gtest/gtest.h>

using NTest::MakeSet;
using NTest::Text;

namespace {

// The base alone, with its protected operations in reach.
class CContainer : public CDContainerImpl {
public:
    using CDContainerImpl::ApplyOverridesImpl;
    using CDContainerImpl::MergeImpl;
    // Makes parent the next level outwards. The tests hand in the address of a container they own
    // themselves, so the parent has to outlive every lookup made through this one.
    void SetParent(CDContainerImpl* parent) { SetParentImpl(parent); }
    // Without a data set behind it, the value of a tag is whatever the override lookup yields.
    // Null therefore covers both a tag declared absent and one that no level mentions.
    const NDcm::CValue* FindValue(NDcm::CTag tag) const override { return FindOverrideValue(tag); }
};

// Most cases share this one tag, so values from different levels compete for the same place.
const NDcm::CTag kTag = NDcm::tagStudyDescription;

// Three levels as in a tree: patient, study, series.
struct SLevels {
    CContainer patient;
    CContainer study;
    CContainer series;
    // The patient gets no parent and so ends the chain. The links are addresses of sibling
    // members: a copied SLevels could still point into the one it was copied from, so the tests
    // build it in place.
    SLevels() {
        study.SetParent(&patient);
        series.SetParent(&study);
    }
};

// A level's overrides: a value, or the tag declared absent (Init), or nothing.
void Impose(CContainer* level, const wchar_t* what) {
    if (!what) return;
    if (std::wstring(what) == L"absent") {
        // The arguments are the update flag, the removed items, the override set and the absent
        // tags. Only the last one is filled here, so the level holds an absence and no value.
        level->Init(false, RG<CGUID>(), NDcm::CSet(), RG<NDcm::CTag>{kTag});
    } else {
        level->InsertValue(kTag, CString(what));
    }
}

// The search is asked of the series, yet the patient has the first say. With an absence at the
// patient and A at the study the result is null, while A at the study beats an absence at the
// series.
TEST(ContainerImpl, TheOutermostLevelWithAValueOrAnAbsenceDecides) {
    struct {
        const wchar_t* patient;
        const wchar_t* study;
        const wchar_t* series;
        std::string value;
        bool absent;
    } cases[] = {
        {L"A", nullptr, L"B", "A", false},
        {nullptr, L"absent", L"B", "<null>", true},
        {nullptr, nullptr, nullptr, "<null>", false},
        {nullptr, nullptr, L"B", "B", false},
        {L"absent", L"A", nullptr, "<null>", true},
        {nullptr, L"A", L"absent", "A", false},
        {nullptr, nullptr, L"absent", "<null>", true},
    };
    for (const auto& c : cases) {
        SLevels levels;
        Impose(&levels.patient, c.patient);
        Impose(&levels.study, c.study);
        Impose(&levels.series, c.series);
        // The flag starts as the opposite of what is expected, so a lookup that forgets to write
        // it fails in the false cases as well as in the true ones.
        bool absent = !c.absent;
        EXPECT_EQ(Text(levels.series.FindOverrideValue(kTag, &absent)), c.value) << c.value;
        EXPECT_EQ(absent, c.absent) << c.value;
        // The flag is optional and must not alter the value found. It is what tells a declared
        // absence from a tag without any override, since both give null.
        EXPECT_EQ(Text(levels.series.FindOverrideValue(kTag)), c.value) << "without the flag";
    }
}

TEST(ContainerImpl, OverrideWritesMoveAStoredContainerToChangedOnly) {
    CContainer c;
    EXPECT_EQ(c.GetDataStatus(), NDcm::dataCreated);
    c.InsertValue(kTag, L"new");
    // A container that was never stored stays created even when told it has changed. Passing
    // false, as below, is what moves it to unchanged, and from then on a write counts as a change.
    c.MarkChanged(true);
    EXPECT_EQ(c.GetDataStatus(), NDcm::dataCreated);
    c.MarkChanged(false);
    EXPECT_EQ(c.GetDataStatus(), NDcm::dataUnchanged);
    c.InsertValue(NDcm::tagSeriesNumber, 4);
    EXPECT_EQ(c.GetDataStatus(), NDcm::dataChanged);
    c.MarkCreated();
    EXPECT_EQ(c.GetDataStatus(), NDcm::dataCreated);
    // A value the tag's VR cannot take is refused and changes nothing.
    c.MarkChanged(false);
    // A fraction is offered to a sequence tag. The status was set to unchanged just before, so a
    // refused insert that still touched it would show up as changed.
    EXPECT_FALSE(c.InsertValue(NDcm::tagReferencedImageSequence, 1.5));
    EXPECT_EQ(c.GetDataStatus(), NDcm::dataUnchanged);
    EXPECT_EQ(c.FindValue(NDcm::tagReferencedImageSequence), nullptr);
}

// The series' own status counts as well as those above it. Created is not the same as changed: a
// created patient over an unchanged study and a created series reports false.
TEST(ContainerImpl, ChangedOverridesAboveMakeABelowLevelReportThem) {
    struct {
        NDcm::EDataStatus patient, study, series;
        bool changed;
    } cases[] = {
        {NDcm::dataChanged, NDcm::dataUnchanged, NDcm::dataUnchanged, true},
        {NDcm::dataUnchanged, NDcm::dataChanged, NDcm::dataCreated, true},
        {NDcm::dataCreated, NDcm::dataUnchanged, NDcm::dataCreated, false},
        {NDcm::dataUnchanged, NDcm::dataUnchanged, NDcm::dataUnchanged, false},
        {NDcm::dataUnchanged, NDcm::dataUnchanged, NDcm::dataChanged, true},
    };
    for (const auto& c : cases) {
        SLevels levels;
        CContainer* all[] = {&levels.patient, &levels.study, &levels.series};
        const NDcm::EDataStatus wanted[] = {c.patient, c.study, c.series};
        for (int i = 0; i < 3; ++i) {
            // The order matters. New containers are already created, and MarkChanged(true) leaves
            // them so; a level has to become unchanged first before it can become changed.
            if (wanted[i] != NDcm::dataCreated) all[i]->MarkChanged(false);
            if (wanted[i] == NDcm::dataChanged) all[i]->MarkChanged(true);
            ASSERT_EQ(all[i]->GetDataStatus(), wanted[i]);
        }
        EXPECT_EQ(levels.series.HaveOverridesChanged(), c.changed);
    }
}

TEST(ContainerImpl, AppliedOverridesLeaveWhatTheLookupShows) {
    // Series, then study, then patient: absences and values of the outer
    // levels win, as in the lookup.
    SLevels levels;
    levels.patient.Init(false, RG<CGUID>(), *MakeSet({{NDcm::tagPatientName, L"Corrected^Name"}}),
                        RG<NDcm::CTag>{NDcm::tagPatientWeight});
    levels.study.Init(false, RG<CGUID>(), *MakeSet({{kTag, L"study"}}), RG<NDcm::CTag>{NDcm::tagSeriesDescription});
    levels.series.InsertValue(kTag, L"series");
    levels.series.InsertValue(NDcm::tagSeriesDescription, L"series");
    // The weight passes through three stages: 75 in the set, 80 after the series is applied, and
    // gone once the patient's absence is applied.
    levels.series.InsertValue(NDcm::tagPatientWeight, L"80");
    auto set = MakeSet({{NDcm::tagPatientName, L"Old^Name"},
                        {NDcm::tagPatientWeight, L"75"},
                        {NDcm::tagSeriesDescription, L"own"},
                        {NDcm::tagSeriesNumber, L"7"}});
    // The innermost level goes first so that each outer one can overwrite or remove what it left.
    // The description becomes "series" and then "study"; the reverse order would end with
    // "series".
    levels.series.ApplyOverridesImpl(set.get());
    levels.study.ApplyOverridesImpl(set.get());
    levels.patient.ApplyOverridesImpl(set.get());
    for (NDcm::CTag tag :
         {NDcm::tagPatientName, NDcm::tagPatientWeight, kTag, NDcm::tagSeriesDescription, NDcm::tagSeriesNumber}) {
        const NDcm::CValue* looked = levels.series.FindOverrideValue(tag);
        const NDcm::CValue* applied = set->FindValue(tag);
        // A null lookup is not compared, because it has two meanings: the weight is declared
        // absent and must be gone, whereas the series number has no override and must keep its 7.
        // The checks below tell them apart.
        if (looked) {
            EXPECT_EQ(Text(applied), Text(looked)) << tag.ToString().ToUtf8();
        }
    }
    EXPECT_EQ(Text(set->FindValue(NDcm::tagPatientName)), "Corrected^Name");
    EXPECT_EQ(set->FindValue(NDcm::tagPatientWeight), nullptr);
    EXPECT_EQ(set->FindValue(NDcm::tagSeriesDescription), nullptr);
    EXPECT_EQ(Text(set->FindValue(kTag)), "study");
    EXPECT_EQ(Text(set->FindValue(NDcm::tagSeriesNumber)), "7");
}

TEST(ContainerImpl, MergeTakesTheOverridesOfAnUpdateOnly) {
    auto overrides = MakeSet({{kTag, L"update"}});
    struct {
        bool update;
        bool withOverrides;
        bool taken;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        CContainer target;
        target.InsertValue(NDcm::tagStudyID, L"only here");
        // Marking it unchanged after the insert gives a starting point from which a merge can be
        // seen. Left as created, the target would keep that status whether or not anything was
        // taken.
        target.MarkChanged(false);
        CContainer other;
        const NDcm::CSet none;
        other.Init(c.update, RG<CGUID>{CGUID(L"9.9")}, c.withOverrides ? *overrides : none, RG<NDcm::CTag>());
        target.MergeImpl(other);
        EXPECT_EQ(Text(target.FindValue(kTag)), c.taken ? "update" : "<null>");
        // The override set is replaced, not merged into.
        EXPECT_EQ(Text(target.FindValue(NDcm::tagStudyID)), c.taken ? "<null>" : "only here");
        EXPECT_EQ(target.GetDataStatus(), c.taken ? NDcm::dataChanged : NDcm::dataUnchanged);
        // The other container lists 9.9 as removed, and that list does not travel with the
        // overrides, even in the case where they are taken.
        EXPECT_TRUE(target.GetRemovedItems().IsEmpty());
    }
    // A new container stays new, and absent tags alone are taken too.
    CContainer fresh;
    CContainer absentOnly;
    absentOnly.Init(true, RG<CGUID>(), NDcm::CSet(), RG<NDcm::CTag>{kTag});
    fresh.MergeImpl(absentOnly);
    EXPECT_EQ(fresh.GetDataStatus(), NDcm::dataCreated);
    EXPECT_EQ(fresh.GetAbsentTags().GetSize(), 1);
}

TEST(ContainerImpl, ReadsOfMissingValuesAreEmptyOrFalse) {
    CContainer c;
    EXPECT_TRUE(c.GetString(kTag).IsEmpty());
    EXPECT_FALSE(c.GetUID(NDcm::tagStudyInstanceUID).IsValid());
    int number = 42;
    EXPECT_FALSE(c.GetValue(NDcm::tagSeriesNumber, &number));
    // A failed read returns false and leaves the caller's variable alone, so a default set
    // beforehand survives.
    EXPECT_EQ(number, 42);
    COleDateTime when(2001, 2, 3, 4, 5, 6);
    c.InsertValue(NDcm::tagStudyDate, COleDateTime(2020, 1, 2, 0, 0, 0));
    // A date alone is not enough for the paired read. It fails as a whole and does not store the
    // date with a midnight time.
    EXPECT_FALSE(c.GetValue(NDcm::tagStudyDate, NDcm::tagStudyTime, &when)) << "the time is missing";
    EXPECT_EQ(when, COleDateTime(2001, 2, 3, 4, 5, 6));
}

TEST(ContainerImpl, ADateTimeWrittenUnderTwoTagsReadsBackToTheSecond) {
    CDSeries series;
    const COleDateTime moment(2023, 11, 30, 23, 59, 58);
    series.SetDateTime(moment);
    COleDateTime read;
    ASSERT_TRUE(series.GetDateTime(&read));
    EXPECT_EQ(read, moment);
    EXPECT_EQ(series.GetString(NDcm::tagSeriesDate).ToUtf8(), "20231130");
    // Comparing the first six characters leaves room for a fraction of a second after them.
    EXPECT_EQ(series.GetString(NDcm::tagSeriesTime).ToUtf8().substr(0, 6), "235958");
    // A date that cannot be read counts as the zero of the date scale.
    series.InsertValue(NDcm::tagSeriesDate, L"notadate");
    ASSERT_TRUE(series.GetDateTime(&read));
    // The time is still read from its own tag, so the result is day zero, 30 December 1899, at
    // 23:59:58.
    EXPECT_EQ(read, COleDateTime(1899, 12, 30, 23, 59, 58));
}

TEST(ContainerImpl, InitFromAnotherTakesItsOverridesButNoRemovedItems) {
    CContainer other;
    // The tag is given both a value and an absence at the same level. The lookup on the copy below
    // yields "kept", so the value goes before the absence there.
    other.Init(true, RG<CGUID>{CGUID(L"1.2"), CGUID(L"1.2")}, *MakeSet({{kTag, L"kept"}}), RG<NDcm::CTag>{kTag});
    EXPECT_EQ(other.GetRemovedItems().GetSize(), 2) << "duplicates kept";
    CContainer copy;
    // The copy starts with a removed item of its own, which shows that Init clears the list and
    // does not merely skip the other's items.
    copy.AddRemovedItem(CGUID(L"3.4"));
    copy.Init(other);
    EXPECT_TRUE(copy.GetRemovedItems().IsEmpty());
    EXPECT_FALSE(copy.IsUpdate());
    // Init also ends the created status that the copy had as a new container.
    EXPECT_EQ(copy.GetDataStatus(), NDcm::dataUnchanged);
    EXPECT_EQ(Text(copy.FindValue(kTag)), "kept");
    EXPECT_EQ(copy.GetAbsentTags().GetSize(), 1);
}

} // namespace
