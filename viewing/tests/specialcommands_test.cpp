// The special commands and their store: entries written by the manager as
// the sqlite3 program reads the user's layer, loaded back (with entries that
// lack values, more than nine entries), renumbered after removal, and a save
// that the store refuses half-way, which keeps the stored set.
#include "basecraft/gkey.h"
#include "basecraft/tests/registry_fixture.h"
#include "langbundles.h"
#include "paneforge/framework/commandlist.h"
#include "testsupport/logcapture.h"
#include "viewing/core/specialcommandrun.h"
#include "viewing/ui/lvoskemgr.h"
#include "viewing/ui/oskeentry.h"
#include "viewing/ui/specialcommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An empty brace list gives an empty list, which the tests use for entries that name no status.
RG<CString> Statuses(std::initializer_list<const wchar_t*> texts) {
    RG<CString> out;
    for (const wchar_t* t : texts) out.Add(t);
    return out;
}

// The separator goes in only once there is text before it, so READ and DICTATED give
// "READ|DICTATED" and an empty list gives "".
std::string Joined(const RG<CString>& texts) {
    std::string out;
    for (const CString& t : texts) out += (out.empty() ? "" : "|") + t.ToUtf8();
    return out;
}

// One entry as "name/next/save/statuses/new status/id".
std::string Describe(const COskeEntry& e) {
    // The statuses come back through the pointer, so the list has to exist before the call.
    RG<CString> statuses;
    e.GetCurrentStatuses(&statuses);
    return e.GetName().ToUtf8() + "/" + std::to_string(e.GetNextItem()) + "/" +
           std::to_string(e.GetCommand().GetSaveBehaviour()) + "/" + Joined(statuses) + "/" +
           e.GetNewStatus().ToUtf8() + "/" + std::to_string(e.GetCommandId());
}

// Goes by position, so comparing the result checks the order and the command ids along with the
// values.
std::vector<std::string> Describe(const CLVOskeMgr& mgr) {
    std::vector<std::string> out;
    for (int i = 0; i < mgr.GetSize(); ++i) out.push_back(Describe(*mgr.GetAt(i)));
    return out;
}

// Stored() and StoreHasKey() read the layer through the sqlite3 program, and Put() writes it
// through CGKey. Neither goes through the manager, so an error that its save and load share would
// still show.
class ViewerSpecialCommands : public NTest::CRegistryTest {
protected:
    // The override hides the base set-up, so it has to call it itself.
    void SetUp() override {
        CRegistryTest::SetUp();
        // An installed workstation has its application key.
        MachineKey();
    }

    // The sub-keys of the user's "SpecialCommands" as sqlite3 reads the
    // layer: one line per sub-key, "name: value=data;...", values in the
    // order written, list entries separated by "|".
    std::string Stored() const {
        std::string out;
        // The LEFT JOIN keeps a sub-key that has no values, and ifnull is needed because joining
        // text with NULL gives NULL and would lose the row. The data travels as hex, so a NUL,
        // comma or line break in it can't upset the splitting below. Sub-keys sort as text:
        // enum_OSKE10 comes before enum_OSKE2.
        const std::string sql =
            "SELECT k.name || ',' || ifnull(v.name, '') || ',' || ifnull(hex(v.data), '') FROM keys k JOIN keys p"
            " ON k.parent = p.id LEFT JOIN vals v ON v.key = k.id WHERE p.name = 'SpecialCommands'"
            " ORDER BY k.name, v.id";
        // Error output is merged into the result, so a failed run shows its message in the
        // assertion.
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + UserFile() + "' \"" + sql + "\" 2>&1", &out), 0) << out;
        // The text of each value (list entries, which the store separates
        // by NUL characters, joined by "|"); numbers are stored as text too.
        std::string result, key;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // Only the first two commas split the line. "enum_OSKE1,NextItem,31" gives the
            // sub-key, the value name and the hex 31, which decodes to "1". Lines with fewer
            // commas are passed over.
            const size_t a = line.find(','), b = line.find(',', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            const std::string sub = line.substr(0, a), name = line.substr(a + 1, b - a - 1), hex = line.substr(b + 1);
            std::string text;
            for (size_t i = 0; i + 1 < hex.size(); i += 2) {
                const char c = static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
                // Trailing separators are stripped after the loop, so ending NULs don't show:
                // 5245414400 becomes "READ|" and then "READ".
                text += c == '\0' ? '|' : c;
            }
            while (!text.empty() && text.back() == '|') text.pop_back();
            // The rows arrive sorted by sub-key, so a changed name means a new entry. An empty key
            // marks the first one, which needs no line break before it.
            if (sub != key) {
                result += (key.empty() ? "" : "\n") + sub + ": ";
                key = sub;
            } else {
                result += ";";
            }
            if (!name.empty()) result += name + "=" + text;
        }
        // No sub-keys gives "", whether the parent key exists or not. StoreHasKey() tells the two
        // apart.
        return key.empty() ? result : result + "\n";
    }
    bool StoreHasKey() const {
        std::string out;
        NTest::Run("sqlite3 -readonly '" + UserFile() +
                       "' \"SELECT count(*) FROM keys WHERE name = 'SpecialCommands'\"",
                   &out);
        return out == "1\n";
    }
    // Writes one entry straight to the store, leaving out the values named in omit, to make
    // entries the manager's own save would not produce. It returns void because the ASSERT macros
    // need that; a failed one leaves this helper only, not the calling test.
    static void Put(const wchar_t* sub, std::initializer_list<const wchar_t*> omit, bool saveData = true) {
        CGKey root, commands, entry;
        ASSERT_TRUE(root.OpenUser(CString()));
        ASSERT_TRUE(commands.Open(root, L"SpecialCommands", true));
        ASSERT_TRUE(entry.Open(commands, sub, true));
        // Wrapping one side in CString compares the text; two plain pointers would compare by
        // address.
        const auto wanted = [&](const wchar_t* name) {
            for (const wchar_t* o : omit)
                if (CString(o) == name) return false;
            return true;
        };
        if (wanted(L"Name")) entry.SetString(L"Name", CString(L"cmd ") + sub);
        if (wanted(L"NextItem")) entry.SetDWORD(L"NextItem", 1);
        if (wanted(L"SaveData")) entry.SetBOOL(L"SaveData", saveData ? 1 : 0);
        if (wanted(L"CurrentStatus")) entry.SetMultiString(L"CurrentStatus", Statuses({L"READ"}));
        if (wanted(L"NewStatus")) entry.SetString(L"NewStatus", L"VERIFIED");
    }
};

TEST_F(ViewerSpecialCommands, SaveWritesOneSubKeyPerEntryInOrderAndLoadsThemBack) {
    // The constructor loads the stored entries, so a size of 0 shows that the test starts from an
    // empty store.
    CLVOskeMgr mgr;
    EXPECT_EQ(mgr.GetSize(), 0);
    ASSERT_NE(mgr.Add(1, Statuses({L"READ", L"DICTATED"}), L"VERIFIED", L"Sign off", true), nullptr);
    ASSERT_NE(mgr.Add(2, Statuses({}), L"", L"Close", false), nullptr);
    ASSERT_NE(mgr.Add(0, Statuses({L"read"}), L"SEEN", L"Back", true), nullptr);
    EXPECT_FALSE(StoreHasKey()) << "nothing is stored before Save";
    ASSERT_TRUE(mgr.Save());
    // The sub-key number is the position plus one. The second entry has neither statuses nor a new
    // status, yet both values are written, because loading skips an entry that lacks them.
    EXPECT_EQ(Stored(),
              "enum_OSKE1: Name=Sign off;NextItem=1;SaveData=1;CurrentStatus=READ|DICTATED;NewStatus=VERIFIED\n"
              "enum_OSKE2: Name=Close;NextItem=2;SaveData=0;CurrentStatus=;NewStatus=\n"
              "enum_OSKE3: Name=Back;NextItem=0;SaveData=1;CurrentStatus=read;NewStatus=SEEN\n");

    CLVOskeMgr loaded;
    // The id is 30543 plus the position. A stored SaveData of 1 reads back as save behaviour 2,
    // and 0 as 0.
    EXPECT_EQ(Describe(loaded), (std::vector<std::string>{"Sign off/1/2/READ|DICTATED/VERIFIED/30543",
                                                          "Close/2/0///30544", "Back/0/2/read/SEEN/30545"}));
    EXPECT_EQ(loaded.FindCommand(30544), loaded.GetAt(1));
    // 30546 is one past the id of the third and last entry.
    EXPECT_EQ(loaded.FindCommand(30546), nullptr);
    EXPECT_EQ(loaded.FindByName(L"Back"), loaded.GetAt(2));
    EXPECT_EQ(loaded.FindByName(L"back"), nullptr);
}

TEST_F(ViewerSpecialCommands, LoadSkipsEntriesThatLackAValueAndTakesMissingSaveDataAsSet) {
    struct SCase {
        const wchar_t* omitted;
        bool loaded;
    };
    const SCase cases[] = {
        {L"Name", false}, {L"NextItem", false}, {L"CurrentStatus", false}, {L"NewStatus", false}, {L"SaveData", true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.omitted).ToUtf8());
        {
            // The block closes the root key before Put() opens it again. The result of the delete
            // is not checked, since the first case has nothing to delete.
            CGKey root;
            ASSERT_TRUE(root.OpenUser(CString()));
            root.DeleteSubKey(L"SpecialCommands", true);
        }
        Put(L"enum_OSKE1", {});
        Put(L"enum_OSKE2", {c.omitted});
        // The third entry shows that loading goes on after a skipped one. Its stored 0 must also
        // stay distinct from a missing value, which counts as set.
        Put(L"enum_OSKE3", {}, false);
        CLVOskeMgr mgr;
        std::vector<std::string> want = {"cmd enum_OSKE1/1/2/READ/VERIFIED/30543"};
        if (c.loaded) want.push_back("cmd enum_OSKE2/1/2/READ/VERIFIED/30544");
        // A skipped entry uses up no id: the third gets 30544 when the second is dropped and 30545
        // when it is kept.
        want.push_back("cmd enum_OSKE3/1/0/READ/VERIFIED/" + std::to_string(c.loaded ? 30545 : 30544));
        EXPECT_EQ(Describe(mgr), want);
    }
    // The entry without the flag is saved with it set.
    CLVOskeMgr mgr;
    // The store still holds the entries of the last case, so the SaveData case has to stay last in
    // the table.
    ASSERT_TRUE(mgr.Save());
    EXPECT_NE(Stored().find("enum_OSKE2: Name=cmd enum_OSKE2;NextItem=1;SaveData=1;"), std::string::npos) << Stored();
}

// With more than nine entries, text order and number order differ. Loading by text order would put
// c10 right after c1.
TEST_F(ViewerSpecialCommands, TwelveEntriesKeepTheirOrderThroughSaveAndLoad) {
    CLVOskeMgr mgr;
    for (int i = 1; i <= 12; ++i) {
        CString name;
        name.Format(L"c%d", i);
        ASSERT_NE(mgr.Add(1, Statuses({L"READ"}), L"", name, true), nullptr);
    }
    ASSERT_TRUE(mgr.Save());
    EXPECT_NE(Stored().find("enum_OSKE12: Name=c12;"), std::string::npos) << Stored();
    CLVOskeMgr loaded;
    ASSERT_EQ(loaded.GetSize(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(loaded.GetAt(i)->GetName().ToUtf8(), "c" + std::to_string(i + 1));
        EXPECT_EQ(loaded.GetAt(i)->GetCommandId(), 30543u + static_cast<UINT>(i));
    }
}

TEST_F(ViewerSpecialCommands, RemoveRenumbersAndTheNextSaveDropsTheStoredEntry) {
    CLVOskeMgr mgr;
    COskeEntry* first = mgr.Add(0, Statuses({L"READ"}), L"", L"one", true);
    mgr.Add(1, Statuses({L"READ"}), L"", L"two", true);
    mgr.Add(2, Statuses({L"READ"}), L"", L"three", true);
    ASSERT_TRUE(mgr.Save());
    COskeEntry stranger;
    // This entry was never added to the manager, so there is nothing to remove.
    EXPECT_FALSE(mgr.Remove(&stranger));
    EXPECT_TRUE(mgr.Remove(first));
    EXPECT_FALSE(mgr.Remove(first));
    // The ids close up after the removal: "two" moves from 30544 to 30543.
    EXPECT_EQ(Describe(mgr), (std::vector<std::string>{"two/1/2/READ//30543", "three/2/2/READ//30544"}));
    ASSERT_TRUE(mgr.Save());
    // Two entries are saved over three, so enum_OSKE3 has to disappear from the store as well as
    // the first two being rewritten.
    EXPECT_EQ(Stored(), "enum_OSKE1: Name=two;NextItem=1;SaveData=1;CurrentStatus=READ;NewStatus=\n"
                        "enum_OSKE2: Name=three;NextItem=2;SaveData=1;CurrentStatus=READ;NewStatus=\n");
    // Removing them all leaves the key, empty.
    while (mgr.GetSize() > 0) mgr.Remove(mgr.GetAt(0));
    ASSERT_TRUE(mgr.Save());
    EXPECT_EQ(Stored(), "");
    EXPECT_TRUE(StoreHasKey());
    CLVOskeMgr empty;
    // A key without entries loads successfully; it does not count as a failure.
    EXPECT_TRUE(empty.Load());
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST_F(ViewerSpecialCommands, AFailedWriteKeepsTheStoredSetAndSaveAnswersFalse) {
    NTest::CLogCapture log(m_dir / "log.txt");
    CLVOskeMgr mgr;
    mgr.Add(1, Statuses({L"READ"}), L"A", L"old one", true);
    mgr.Add(1, Statuses({L"READ"}), L"B", L"old two", false);
    ASSERT_TRUE(mgr.Save());
    const std::string before = Stored();
    // The store refuses the second entry's new status.
    std::string out;
    // The trigger fires late in the save, when enum_OSKE1 and the earlier values of enum_OSKE2
    // have been inserted. ABORT undoes only the failing statement, so those earlier writes would
    // stay unless the save itself takes them back.
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() +
                             "' \"CREATE TRIGGER refuse BEFORE INSERT ON vals WHEN NEW.name = 'NewStatus' AND"
                             " (SELECT name FROM keys WHERE id = NEW.key) = 'enum_OSKE2' AND NEW.data = 'Z'"
                             " BEGIN SELECT RAISE(ABORT, 'injected'); END\" 2>&1",
                         &out),
              0)
        << out;
    // "old two" moves to the first place and is renamed, which puts "new two", with the status Z,
    // at enum_OSKE2 where the trigger waits.
    mgr.Remove(mgr.GetAt(0));
    mgr.GetAt(0)->SetName(L"new one");
    mgr.Add(2, Statuses({L"SEEN"}), L"Z", L"new two", true);
    mgr.Add(2, Statuses({L"SEEN"}), L"C", L"new three", true);
    EXPECT_FALSE(mgr.Save());
    EXPECT_EQ(Stored(), before);
    EXPECT_FALSE(log.Logged(10596).empty()) << log.Text();
    // The entries in memory are kept for another try.
    EXPECT_EQ(mgr.GetSize(), 3);
}

TEST(ViewerSpecialCommand, AppliesToStatus) {
    struct SCase {
        bool restricted;
        std::initializer_list<const wchar_t*> statuses;
        const wchar_t* status;
        bool applies;
    };
    // A restricted command with no statuses applies to nothing, not even an empty status, while an
    // unrestricted one applies without any list. The match is exact: letter case and a trailing
    // blank both count.
    const SCase cases[] = {
        {true, {}, L"READ", false},
        {true, {}, L"", false},
        {false, {}, L"", true},
        {false, {}, L"ANY", true},
        {true, {L"READ", L"DICTATED"}, L"DICTATED", true},
        {true, {L"READ"}, L"read", false},
        {true, {L"READ"}, L"READ ", false},
    };
    for (const SCase& c : cases) {
        CSpecialCommand command(c.restricted);
        // SAVE_ASK is what a command starts with before any behaviour is set.
        EXPECT_EQ(command.GetSaveBehaviour(), CSpecialCommand::SAVE_ASK);
        command.SetCurrentStatuses(Statuses(c.statuses));
        EXPECT_EQ(command.AppliesToStatus(c.status), c.applies)
            << c.restricted << " '" << CString(c.status).ToUtf8() << "'";
    }
}

TEST_F(ViewerSpecialCommands, AHundredEntriesFillTheRangeAndNoMoreAreAdded) {
    CLVOskeMgr mgr;
    // Equal names and empty status lists are accepted, so only the number of entries sets the
    // limit.
    for (int i = 0; i < CLVOskeMgr::kMaxEntries; ++i) ASSERT_NE(mgr.Add(1, Statuses({}), L"", L"x", false), nullptr);
    EXPECT_EQ(mgr.GetAt(CLVOskeMgr::kMaxEntries - 1)->GetCommandId(), CLVOskeMgr::kLastCommand);
    // A full manager answers with a null pointer and its size stays as it was.
    EXPECT_EQ(mgr.Add(1, Statuses({}), L"", L"y", false), nullptr);
    EXPECT_EQ(mgr.GetSize(), CLVOskeMgr::kMaxEntries);
}

TEST_F(ViewerSpecialCommands, EachEntryBecomesACommand) {
    NTagWidgetsTest::BundleList bundles;
    NTagWidgetsTest::AddBundles(bundles, {"Viewing_en-us.lvlang"});
    // AddSpecialCommands() is given no manager, so the entries go into the shared instance. That
    // one outlives the test, which is why it is emptied at the end.
    CLVOskeMgr* mgr = CLVOskeMgr::Instance();
    mgr->Add(1, Statuses({L"READ"}), L"", L"Sign off", true);
    mgr->Add(2, Statuses({L"READ"}), L"", L"Close", true);
    CUICommandList commands;
    EXPECT_TRUE(AddSpecialCommands(commands));
    ASSERT_EQ(commands.GetSize(), 2);
    EXPECT_EQ(commands.GetAt(1).m_nID, 30544u);
    EXPECT_EQ(commands.GetAt(0).m_strDescription, L"Special command");
    EXPECT_FALSE(commands.GetAt(0).m_bFlag);
    EXPECT_EQ(commands.GetAt(0).m_strName, L"Special command: Sign off");
    while (mgr->GetSize() > 0) mgr->Remove(mgr->GetAt(0));
    NTagWidgetsTest::RemoveBundles(bundles);
}

} // namespace

namespace {

// What a special command did, step by step, with the steps answering as the case says.
TEST_F(ViewerSpecialCommands, RunChecksTheStatusesThenLeavesAndClosesOrMovesOn) {
    // Each case fixes what the steps answer and the exact calls expected. For 30545 with every
    // answer favourable, the run asks about the compose job, checks the statuses, leaves and then
    // closes.
    struct SCase {
        const char* name;
        UINT id;
        bool composeJob;
        bool applies;
        bool leaveGoesOn;
        const char* steps;
    };
    // Entries: 30543 previous item, 30544 next item, 30545 close the viewer.
    const SCase cases[] = {
        {"no such entry", 30546, false, true, true, "compose"},
        {"compose job shown", 30543, true, true, true, "compose"},
        {"status refused", 30544, false, false, true, "compose,applies(B),warn(refused B)"},
        {"previous item", 30543, false, true, true, "compose,applies(A),move(previous,A)"},
        {"next item", 30544, false, true, true, "compose,applies(B),move(next,B)"},
        {"close after leaving", 30545, false, true, true, "compose,applies(C),leave(C),close"},
        {"leaving refused keeps the viewer", 30545, false, true, false, "compose,applies(C),leave(C)"},
    };
    // The order of adding sets the ids, 30543 to 30545, that the cases use. The new statuses A, B
    // and C show in the log which entry's command a step was given.
    CLVOskeMgr mgr;
    mgr.Add(COskeEntry::NEXT_PREVIOUS_ITEM, Statuses({L"READ"}), L"A", L"back", true);
    mgr.Add(COskeEntry::NEXT_NEXT_ITEM, Statuses({L"READ"}), L"B", L"on", false);
    mgr.Add(COskeEntry::NEXT_CLOSE_VIEWER, Statuses({L"READ"}), L"C", L"done", true);
    for (const SCase& c : cases) {
        std::string log;
        const auto add = [&log](const std::string& step) { log += (log.empty() ? "" : ",") + step; };
        NViewSpecial::SSteps steps;
        steps.composeJobShown = [&] {
            add("compose");
            return c.composeJob;
        };
        // The text is filled in whatever the answer, so the cases also check that it is shown only
        // on a refusal.
        steps.appliesToStudies = [&](const CSpecialCommand& command, CString* text) {
            add("applies(" + command.GetNewStatus().ToUtf8() + ")");
            *text = L"refused " + command.GetNewStatus();
            return c.applies;
        };
        steps.warn = [&](const CString& text) { add("warn(" + text.ToUtf8() + ")"); };
        // An answer of false ends the run here, so "close" must not follow in the log.
        steps.leave = [&](CSpecialCommand* command) {
            add("leave(" + command->GetNewStatus().ToUtf8() + ")");
            return c.leaveGoesOn;
        };
        steps.closeViewerNow = [&] { add("close"); };
        steps.moveToItem = [&](bool next, CSpecialCommand* command) {
            add(std::string("move(") + (next ? "next," : "previous,") + command->GetNewStatus().ToUtf8() + ")");
        };
        // The compose question comes first even for an id without an entry: 30546 logs "compose"
        // and nothing more.
        NViewSpecial::Run(c.id, mgr, steps);
        EXPECT_EQ(log, c.steps) << c.name;
    }
}

} // namespace
