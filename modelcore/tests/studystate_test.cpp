// The study state engine: the state list read from the library key (value
// names of digits in numeric order, descriptions cut off), modules'
// permissions, the transition rules, and the provider's study and report
// states over the process's engine with the list NEW, READ, FINAL.
#include "basecraft/tests/registry_fixture.h"
#include "modelcore/interpretation.h"
#include "modelcore/results.h"
#include "modelcore/study.h"
#include "modelcore/studystate.h"
#include "modelcore/studystateengine.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using CValues = std::vector<std::pair<const wchar_t*, const wchar_t*>>;

// An empty state is written as "<>", so a list holding one empty state gives "<>" while an empty
// list gives "". The marker also keeps the separator right, because the text is no longer empty
// after an empty first state.
std::string Join(const RG<CString>& states) {
    std::string text;
    for (const CString& s : states) text += (text.empty() ? "" : "|") + (s.IsEmpty() ? "<>" : s.ToUtf8());
    return text;
}

// Each test gets its own log and the state list NEW, READ, FINAL. Tests that build a
// CDStudyStateEngine load the list themselves, while the provider tests use the engine shared by
// the process.
class StudyStates : public NTest::CRegistryTest {
protected:
    // The base has to run first because the log file is placed in its m_dir. The list must be in
    // the key before any test body touches a provider.
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
        // The installation's list: the process's engine reads it on first use.
        WriteStates({{L"1", L"NEW"}, {L"2", L"READ\\Read by radiologist"}, {L"10", L" FINAL "}});
    }
    // The capture ends before the base's teardown, the reverse of SetUp, since its file lies in
    // the base's directory.
    void TearDown() override {
        m_log.reset();
        CRegistryTest::TearDown();
    }

    // Replaces the whole list. Old values are deleted first, as a name missing from the new
    // values, such as "b" from an earlier case, would otherwise stay in the list. The names are
    // collected before the first deletion, so the enumeration does not run over a changing key. A
    // failing ASSERT leaves only this helper, not the calling test.
    static void WriteStates(const CValues& values) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"StudyStatuses\\DICOM", true));
        RG<CString> old;
        key.EnumTags(&old);
        for (const CString& name : old) key.DeleteTag(name);
        for (const auto& [name, text] : values) ASSERT_TRUE(key.SetTagCString(name, text));
    }
    // A module key whose permission values name the states.
    static CGKey ModuleKey(const wchar_t* module, std::initializer_list<const wchar_t*> states) {
        // EXPECT is used here because ASSERT cannot return from a function that yields a value.
        // Values written by an earlier call for the same module are not cleared, so calling again
        // with an empty list leaves the former permissions in the key.
        CGKey key;
        EXPECT_TRUE(key.OpenVestral(CString(L"Modules\\") + module, true));
        CGKey permitted;
        EXPECT_TRUE(permitted.Open(key, L"StudyStatuses\\DICOM", true));
        // The values are named s0, s1 and so on, since permissions are matched by their text and
        // not by the value name.
        int n = 0;
        for (const wchar_t* state : states)
            EXPECT_TRUE(permitted.SetTagCString(CString::FromUtf8("s" + std::to_string(n++)), state));
        return key;
    }
    // Counts the entries with this id since SetUp. The log is not cleared between cases, so the
    // loops compare with a count taken beforehand.
    std::size_t Logged(int id) const { return m_log->Logged(id).size(); }

    std::unique_ptr<NTest::CLogCapture> m_log;
};

TEST_F(StudyStates, StateListsFromTheLibraryKey) {
    struct SCase {
        const char* name;
        CValues values;
        const char* states;
        int logged; // a message id logged once, or 0
    };
    // A list with any usable value starts with the empty state, shown as "<>". In the second case
    // values 1 and 3 have no text before the backslash and are dropped, with 10246 logged once for
    // both. In the fourth, 007 and 7 are the same number and fall back to ordinal order, giving A
    // then B; 12 follows, then a10 before a2 before b.
    const SCase cases[] = {
        {"numeric names by number",
         {{L"1", L"NEW"}, {L"2", L"READ\\Read by radiologist"}, {L"10", L"FINAL"}},
         "<>|NEW|READ|FINAL",
         0},
        {"first value empty",
         {{L"1", L""}, {L"2", L"NEW"}, {L"3", L" \\ nothing"}, {L"4", L"DONE"}},
         "<>|NEW|DONE",
         10246},
        {"no values", {}, "", 10245},
        {"other names ordinally, equal numbers too",
         {{L"b", L"E"}, {L"a10", L"C"}, {L"a2", L"D"}, {L"7", L"B"}, {L"007", L"A"}, {L"12", L"X"}},
         "<>|A|B|X|C|D|E",
         0},
        {"names of digits before others", {{L"1x", L"C"}, {L"10", L"B"}, {L"2", L"A"}}, "<>|A|B|C", 0},
        {"duplicates stay", {{L"1", L"NEW"}, {L"2", L"NEW"}}, "<>|NEW|NEW", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStates(c.values);
        const std::size_t before = c.logged ? Logged(c.logged) : 0;
        // A fresh engine for each case reads the key as it is now; the process's engine would not
        // show the rewritten list.
        CDStudyStateEngine engine;
        engine.Load();
        EXPECT_EQ(Join(engine.GetStates()), c.states);
        if (c.logged) {
            EXPECT_EQ(Logged(c.logged), before + 1);
        }
    }
    // The last state authorises; an empty list authorises nothing.
    WriteStates({{L"1", L"NEW"}, {L"2", L"READ\\Read by radiologist"}, {L"10", L"FINAL"}});
    CDStudyStateEngine engine;
    engine.Load();
    EXPECT_TRUE(engine.IsAuthorized(L"FINAL"));
    EXPECT_FALSE(engine.IsAuthorized(L"READ"));
    // This engine is never loaded, so it has no last state for the empty text to match.
    CDStudyStateEngine empty;
    EXPECT_FALSE(empty.IsAuthorized(L""));
}

TEST_F(StudyStates, PermissionsAndTransitions) {
    CDStudyStateEngine engine;
    engine.Load();
    // "final" matches no state and is logged, but the registration still succeeds with the three
    // others.
    ASSERT_TRUE(engine.SetPermissions(1, ModuleKey(L"Forward", {L"NEW", L"READ", L"FINAL", L"final"}), false));
    EXPECT_EQ(Logged(10258), 1u) << "letter case counts";
    // The second registration asks for setting back, so the check below can tell which of the two
    // is in force.
    EXPECT_FALSE(engine.SetPermissions(1, ModuleKey(L"Other", {L"NEW"}), true));
    EXPECT_EQ(Logged(10254), 1u);
    EXPECT_FALSE(engine.IsSetBackAllowed(1)) << "the first registration stays";
    // Module 2 may go back but lacks FINAL, and module 3 is registered with no state at all; the
    // cases below need both.
    ASSERT_TRUE(engine.SetPermissions(2, ModuleKey(L"Back", {L"NEW", L"READ"}), true));
    ASSERT_TRUE(engine.SetPermissions(3, ModuleKey(L"Nothing", {}), false));

    struct SCase {
        const wchar_t *from, *to;
        int module;
        bool allowed;
        int logged;
    };
    // Staying in a state is allowed even to module 3, which has no permissions. Going back from
    // READ to NEW depends on the set-back flag, so module 1 is refused and module 2 is not. Module
    // 2 fails on FINAL for want of permission. A former state outside the list, LEGACY, does not
    // block the move but is logged, and the unregistered module 9 is refused.
    const SCase cases[] = {
        {L"READ", L"READ", 3, true, 10249},  {L"READ", L"NEW", 1, false, 10253}, {L"READ", L"NEW", 2, true, 0},
        {L"NEW", L"FINAL", 2, false, 10250}, {L"NEW", L"FINAL", 1, true, 0},     {L"", L"NEW", 1, true, 0},
        {L"LEGACY", L"NEW", 1, true, 10251}, {L"READ", L"NEW", 9, false, 10259},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.from).ToUtf8() + "->" + CString(c.to).ToUtf8() + " by " + std::to_string(c.module));
        const std::size_t before = c.logged ? Logged(c.logged) : 0;
        EXPECT_EQ(engine.IsAllowed(c.from, c.to, c.module), c.allowed);
        if (c.logged) {
            EXPECT_EQ(Logged(c.logged), before + 1);
        }
    }
    RG<CString> list;
    // Forward includes the current state: NEW lies before READ and is left out although module 1
    // has it.
    engine.AppendForward(1, L"READ", &list);
    EXPECT_EQ(Join(list), "READ|FINAL");
    list.RemoveAll();
    // FINAL is not among module 2's permissions and appears only because it is the current state.
    engine.AppendWithCurrent(2, L"FINAL", &list);
    EXPECT_EQ(Join(list), "NEW|READ|FINAL");
}

// A study in the state whose results hold interpretations in the states.
std::unique_ptr<CDStudy> MakeStateStudy(const wchar_t* state, std::vector<std::vector<const wchar_t*>> results) {
    auto study = std::make_unique<CDStudy>();
    study->SetStatusID(state);
    for (const auto& states : results) {
        // An empty inner list still adds a results entry, one without interpretations, which the
        // report test needs.
        auto entry = std::make_unique<CDResults>();
        for (const wchar_t* s : states) {
            auto* interpretation = new CDInterpretation;
            interpretation->SetStatusID(s);
            entry->AddInterpretation(interpretation);
        }
        study->AddResults(std::move(entry));
    }
    return study;
}

TEST_F(StudyStates, ProvidersMoveStudiesUnderTheirModulesPermissions) {
    // These registrations go to the process's engine and the first one for an id stays. Tests
    // using the provider therefore need ids of their own: 11 and 12 here, 21 in the report test.
    ASSERT_TRUE(CDStudyStateProvider::SetPermissions(11, ModuleKey(L"Viewer", {L"NEW", L"READ", L"FINAL"}), false));
    ASSERT_TRUE(CDStudyStateProvider::SetPermissions(12, ModuleKey(L"Reporting", {L"NEW", L"READ"}), true));
    EXPECT_FALSE(CDStudyStateProvider::SetPermissions(11, ModuleKey(L"Viewer", {}), true));

    RG<CString> all;
    // The full list needs neither a study nor a registered module. FINAL comes back without the
    // blanks it was stored with.
    CDStudyStateProvider(-1).GetAllStates(&all);
    EXPECT_EQ(Join(all), "<>|NEW|READ|FINAL");
    EXPECT_TRUE(CDStudyStateProvider::IsStatusAuthorized(L"FINAL"));
    EXPECT_FALSE(CDStudyStateProvider::IsStatusAuthorized(L"READ"));

    struct SCase {
        const wchar_t* state;
        int module;
        const char* possible;
        const wchar_t* target;
        bool moved;
    };
    // An empty current state is not offered, so the first case has no "<>". Module 11 cannot go
    // back, so from READ it gets READ and FINAL, while module 12 gets NEW as well. The
    // unregistered module 19 is offered just the current state, or nothing when that is empty.
    const SCase cases[] = {
        {L"", 11, "NEW|READ|FINAL", L"READ", true},
        {L"READ", 11, "READ|FINAL", L"NEW", false},
        {L"READ", 12, "NEW|READ", L"NEW", true},
        // A state outside the list: offered first, then every permitted one.
        {L"LEGACY", 11, "LEGACY|NEW|READ|FINAL", L"NEW", true},
        {L"FINAL", 11, "FINAL", L"FINAL", true},
        // A module that never registered.
        {L"NEW", 19, "NEW", L"READ", false},
        {L"", 19, "", L"READ", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.state).ToUtf8() + " by " + std::to_string(c.module));
        auto study = MakeStateStudy(c.state, {});
        // Building the study sets its state, so the mark is cleared to let the later check see
        // only what the provider does.
        study->MarkChanged(false);
        CDStudyStateProvider provider(study.get(), c.module);
        RG<CString> possible;
        EXPECT_TRUE(provider.GetPossibleNewStates(&possible));
        EXPECT_EQ(Join(possible), c.possible);
        EXPECT_EQ(provider.SetStudyState(c.target), c.moved);
        // A refused move leaves the former state in place.
        EXPECT_EQ(study->GetStatusID(), c.moved ? CString(c.target) : CString(c.state));
        // The same state again is no change.
        if (CString(c.target) == CString(c.state)) {
            EXPECT_EQ(study->GetDataStatus(), NDcm::dataUnchanged);
        }
        bool authorized = false;
        EXPECT_TRUE(provider.GetStudyAuthorized(&authorized));
        EXPECT_EQ(authorized, study->GetStatusID() == CString(L"FINAL"));
    }
    EXPECT_GE(Logged(10248), 1u);
    EXPECT_GE(Logged(10259), 1u);
    // Without a study: the stored state, and nothing to set.
    CDStudyStateProvider bare(CString(L"READ"), 11);
    EXPECT_EQ(bare.GetStudyState(), CString(L"READ"));
    EXPECT_FALSE(bare.SetStudyState(L"FINAL"));
    bool authorized = true;
    EXPECT_FALSE(bare.GetStudyAuthorized(&authorized));
}

TEST_F(StudyStates, ReportStatesFollowTheLastInterpretation) {
    ASSERT_TRUE(CDStudyStateProvider::SetPermissions(21, ModuleKey(L"Reports", {L"NEW", L"READ", L"FINAL"}), false));
    // Report 0 ends in READ, report 1 has no interpretation and report 2 has one with an empty
    // state.
    auto study = MakeStateStudy(L"", {{L"NEW", L"READ"}, {}, {L""}});
    CDStudyStateProvider provider(study.get(), 21);

    CString state;
    ASSERT_TRUE(provider.GetReportState(0, &state));
    EXPECT_EQ(state, CString(L"READ"));
    // Index 5 lies beyond the three results and logs 10240; report 1 exists but has no
    // interpretation, which logs 10242 instead.
    EXPECT_FALSE(provider.GetReportState(5, &state));
    EXPECT_EQ(Logged(10240), 1u);
    EXPECT_FALSE(provider.GetReportState(1, &state));
    EXPECT_EQ(Logged(10242), 1u);

    RG<CString> list{CString(L"kept")};
    EXPECT_FALSE(provider.GetPossibleNewReportStates(1, &list));
    EXPECT_EQ(Join(list), "kept") << "left alone";
    // The study has no state yet: an empty state leads, even twice.
    list.RemoveAll();
    // NEW is missing because module 21 may not set back and the report stands at READ.
    ASSERT_TRUE(provider.GetPossibleNewReportStates(0, &list));
    EXPECT_EQ(Join(list), "<>|READ|FINAL");
    list.RemoveAll();
    ASSERT_TRUE(provider.GetPossibleNewReportStates(2, &list));
    EXPECT_EQ(Join(list), "<>|<>|NEW|READ|FINAL");

    EXPECT_FALSE(provider.SetReportState(L"NEW", 0)) << "back from READ";
    EXPECT_EQ(Logged(10239), 1u);
    EXPECT_TRUE(provider.SetReportState(L"FINAL", 0));
    bool authorized = false;
    ASSERT_TRUE(provider.GetReportAuthorized(0, &authorized));
    EXPECT_TRUE(authorized);
    // The new state went to the last interpretation, index 1, the same one the report state is
    // read from.
    EXPECT_EQ(study->GetResults(0)->GetInterpretation(1)->GetStatusID(), CString(L"FINAL"));
    // A report beyond the results compares against an empty state and then
    // has no interpretation to write.
    EXPECT_FALSE(provider.SetReportState(L"NEW", 7));
    // One entry comes from the request for report 5 above. The call for report 7 adds two, one
    // when reading the state to compare and one when looking for the interpretation to write.
    EXPECT_EQ(Logged(10240), 3u);
    EXPECT_FALSE(provider.GetReportAuthorized(7, &authorized));
}

} // namespace
