// Shortcut tables over "AcceleratorKeys" (written and read back with
// sqlite3), their accelerator tables on desktop windows, the command lists
// of menus and window/level presets, and the report area's messages.
#include "desk_fixture.h"

#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/reportarea.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/viewmessages.h"
#include "platform/ui/accel.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "widgetry/acceltranslator.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using NTest::CTestDeskTop;

// Flattens a table into tuples of flags, key and command, the same three numbers that start an
// AcceleratorKeys line: "9,79,57601" becomes {9, 79, 57601}. The order is kept, so comparisons
// check it as well.
std::vector<std::tuple<int, int, int>> Accels(const SECShortcutTable& table) {
    std::vector<std::tuple<int, int, int>> out;
    for (int i = 0; i < table.GetSize(); ++i) out.emplace_back(table[i].fVirt, table[i].key, table[i].cmd);
    return out;
}

std::vector<std::tuple<int, int, int>> Accels(HACCEL handle) {
    // With a null buffer the call only returns the number of entries; the second call fills the
    // vector made to that size.
    std::vector<ACCEL> entries(static_cast<std::size_t>(CopyAcceleratorTable(handle, nullptr, 0)));
    CopyAcceleratorTable(handle, entries.data(), static_cast<int>(entries.size()));
    std::vector<std::tuple<int, int, int>> out;
    for (const ACCEL& a : entries) out.emplace_back(a.fVirt, a.key, a.cmd);
    return out;
}

// Fixture for tables stored under the user's "Desk\Viewer" key, which m_key holds open. Desk()
// makes a desktop that TearDown closes; a test that closes it itself must set m_desk to null
// first.
class Shortcuts : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        MachineKey(); // the application's key, as an installation has it
        ASSERT_TRUE(m_key.Create(UserRoot(), L"Desk\\Viewer"));
    }
    static CGKey UserRoot() {
        CGKey root;
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and does not
        // compile in a function that returns a key.
        EXPECT_TRUE(root.OpenUser(CString(), true));
        return root;
    }
    // Writes the lines as one list value, a string for each shortcut. A failing ASSERT in here
    // leaves only this helper; the calling test runs on.
    void Store(const std::vector<const wchar_t*>& lines) {
        RG<CString> values;
        for (const wchar_t* line : lines) values.Add(line);
        ASSERT_TRUE(m_key.SetTagRGCString(L"AcceleratorKeys", values));
    }
    // The query stands between double quotes in a shell command, so it may hold single quotes but
    // no double quotes, dollar signs or backticks. The output keeps the final line break of
    // sqlite3, hence expected values such as "0\n".
    std::string Sql(const std::string& query) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0) << out;
        return out;
    }
    // The name changes only with m_logs. A test that captures several times calls NextLog in
    // between, or messages of an earlier case could be counted again.
    std::string LogPath() const { return m_dir / ("log" + std::to_string(m_logs) + ".txt"); }
    // A fresh log file for the next capture.
    void NextLog() { ++m_logs; }
    void TearDown() override {
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        NTest::CDeskTest::TearDown();
    }
    // Makes a desktop with two windows. Call it once in a test, since m_desk remembers only the
    // last desktop and TearDown closes only that one.
    CTestDeskTop* Desk() {
        UseGroups({L"1 1", L"1 1"});
        m_desk = NewRoot(DeskKey(L"1,2"));
        return m_desk;
    }

    CGKey m_key;
    CTestDeskTop* m_desk = nullptr;
    int m_logs = 0;
};

TEST_F(Shortcuts, LinesOfAcceleratorKeysLoad) {
    using A = std::tuple<int, int, int>;
    // One stored value and what must come of it: the accelerators, the names by command, and
    // whether a syntax error is logged.
    struct Case {
        std::vector<const wchar_t*> lines;
        std::vector<A> accels;
        std::vector<std::pair<int, std::wstring>> names;
        bool error;
    };
    // Three numbers are enough for a shortcut, which then has no entry in the name table. A name
    // runs from the third comma to the end of the line, so "Lung, left, wide" keeps its own
    // commas.
    const Case cases[] = {
        {{L"9,79,57601,Open"}, {A{9, 79, 57601}}, {{57601, L"Open"}}, false},
        {{L"9,79,57601"}, {A{9, 79, 57601}}, {}, false},
        {{L"9,79,57601,Image:Window:Lung, left, wide"}, {A{9, 79, 57601}}, {{57601, L"Image:Window:Lung, left, wide"}}, false},
        // Two numbers end the parse; what came before stays.
        {{L"9,79,57601", L"1,112", L"8,80,57607"}, {A{9, 79, 57601}}, {}, true},
        {{L"16,65,32771,Alt A", L"1,37,32772"}, {A{16, 65, 32771}, A{1, 37, 32772}}, {{32771, L"Alt A"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.lines[0]).ToUtf8());
        Store(c.lines);
        NextLog();
        NTest::CLogCapture log(LogPath());
        // The default text is in none of the expected lists: once a value is stored it must stay
        // unused, even if the value breaks off at an error.
        CUIShortcutTable table(&m_key, L"8,72,1");
        EXPECT_EQ(Accels(table), c.accels);
        std::vector<std::pair<int, std::wstring>> names;
        for (const SECCommand& entry : table.GetNameTable())
            names.emplace_back(static_cast<int>(entry.m_nID), std::wstring(entry.m_strName.GetString()));
        EXPECT_EQ(names, c.names);
        const auto logged = NTest::LoggedIn(LogPath(), 11423);
        EXPECT_EQ(logged.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_NE(logged[0].find("Syntax error in registry key AcceleratorKeys"), std::string::npos);
        }
    }
    // Without a value the default text applies (and is not written).
    ASSERT_TRUE(m_key.DeleteTag(L"AcceleratorKeys"));
    // The default text uses the same line format, with a line break between shortcuts.
    CUIShortcutTable table(&m_key, L"9,79,57601,Open\n1,112,57670");
    EXPECT_EQ(Accels(table), (std::vector<A>{A{9, 79, 57601}, A{1, 112, 57670}}));
    // The folded column holds the value's name in lower case, so the query has to spell it that
    // way.
    EXPECT_EQ(Sql("SELECT count(*) FROM vals WHERE folded = 'acceleratorkeys'"), "0\n");
}

TEST_F(Shortcuts, ResetAllAfterSaveGivesTheDefaults) {
    CUIShortcutTable table(&m_key, L"9,79,57601,Open");
    DWORD ctrlP = 0;
    // The parser packs key and modifiers into one DWORD, the form AssignAccel takes, so the test
    // need not know the packing.
    ASSERT_TRUE(SECShortcutUtils::ParseHotKeyDescription(L"Ctrl+P", &ctrlP));
    table.AssignAccel(ctrlP, 57607, L"Print");
    ASSERT_TRUE(table.Save());
    // The join shows where the value was written: under the key "Viewer", and in one row only.
    EXPECT_EQ(Sql("SELECT k.name FROM vals v JOIN keys k ON k.id = v.key WHERE v.folded = 'acceleratorkeys'"),
              "Viewer\n");
    {
        CUIShortcutTable again(&m_key, L"9,79,57601,Open");
        // The default text has no Ctrl+P, so this answer can only come from the saved value.
        EXPECT_EQ(again.GetShortcutString(L"Print"), L"Ctrl+P") << "the saved table is read back";
    }
    // The reset works on both sides: the added shortcut leaves the table in memory, and the stored
    // value is deleted. A table built afterwards therefore starts from the default text and must
    // equal the reset one.
    EXPECT_TRUE(table.ResetAll());
    EXPECT_EQ(Accels(table), (std::vector<std::tuple<int, int, int>>{{9, 79, 57601}}));
    EXPECT_EQ(table.GetShortcutString(57607), L"");
    EXPECT_EQ(Sql("SELECT count(*) FROM vals WHERE folded = 'acceleratorkeys'"), "0\n");
    CUIShortcutTable fresh(&m_key, L"9,79,57601,Open");
    EXPECT_EQ(Accels(fresh), Accels(table));
}

TEST_F(Shortcuts, ShortcutTexts) {
    // The first number is a sum of the ACCEL flags: FVIRTKEY 1, FSHIFT 4, FCONTROL 8 and FALT 16.
    // So 9 = 8 + 1 is Ctrl, and 13 = 8 + 4 + 1 is Ctrl+Shift, with key 112 for F1. In 16 and 0
    // FVIRTKEY is missing, so 65 and 66 are the characters A and B.
    Store({L"16,65,1", L"0,66,2", L"9,79,3", L"13,112,4"});
    CUIShortcutTable table(&m_key, CString());
    // Command 5 has no shortcut and gives an empty text. The blanks in "Alt + A" belong to the
    // expected text, unlike in the Ctrl forms.
    const std::pair<UINT, const wchar_t*> texts[] = {{1, L"Alt + A"}, {2, L"B"}, {3, L"Ctrl+O"}, {4, L"Ctrl+Shift+F1"}, {5, L""}};
    for (const auto& [id, text] : texts) EXPECT_EQ(table.GetShortcutString(id), text) << id;
}

TEST_F(Shortcuts, AppliedTablesOfADesktopWindow) {
    CTestDeskTop* desk = Desk();
    ASSERT_EQ(desk->GetDeskTopWndCount(), 2);
    CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(0);
    using A = std::tuple<int, int, int>;
    // Left, Home, Page Up plain; Ctrl+Home and Shift+Up are no navigation.
    Store({L"1,37,1", L"9,36,2", L"1,33,3", L"5,38,4", L"9,79,57601"});
    CUIShortcutTable table(&m_key, CString());
    // Apply gives the window two tables: the full one, read with false, and a reduced one, read
    // with true, that leaves plain navigation keys to the window's content.
    table.Apply(wnd);
    EXPECT_EQ(Accels(wnd->GetAccelTable(false)), Accels(table));
    // The entries 1,37 and 1,33, Left and Page Up without a modifier, are gone. 9,36 stays because
    // 9 = 8 + 1 adds Ctrl, and 5,38 stays because 5 = 4 + 1 adds Shift.
    EXPECT_EQ(Accels(wnd->GetAccelTable(true)), (std::vector<A>{A{9, 36, 2}, A{5, 38, 4}, A{9, 79, 57601}}));
    // An empty table still gives F1 for help.
    CUIShortcutTable empty(nullptr, CString());
    empty.Apply(wnd);
    // The flags 3 are FVIRTKEY 1 plus FNOINVERT 2, and key 112 is F1. Both the full and the
    // reduced table get the entry.
    for (bool reduced : {false, true}) EXPECT_EQ(Accels(wnd->GetAccelTable(reduced)), (std::vector<A>{A{3, 112, 57670}}));
}

// A pane that translates its desktop window's shortcuts, as the worklist's list does.
class CShortcutPane : public CWnd, public CUIAccelTranslator {
public:
    std::vector<UINT> commands;
    BOOL PreTranslateMessage(MSG* msg) override { return TryAccelerator(this, msg); }
    // The key as the pane has it before it is dispatched: true when a shortcut took it.
    bool Key(UINT vk) {
        // The message is built by hand and passed straight to PreTranslateMessage, so the test
        // needs neither a message loop nor the keyboard focus.
        MSG msg{};
        msg.hwnd = m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        return PreTranslateMessage(&msg) != FALSE;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        // The low word of wParam is the command's ID. Returning TRUE marks the command as handled,
        // so it is only recorded here.
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

// Activated, a desktop window puts copies of its tables in place of the
// ones it has (and destroys those): the panes inside it translate with the
// tables it has now.
TEST_F(Shortcuts, PanesTranslateWithTheTablesTheirDesktopWindowHasNow) {
    CTestDeskTop* desk = Desk();
    CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(0);
    CShortcutPane pane;
    ASSERT_TRUE(pane.Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), wnd, 1));
    Store({L"1,79,7"});
    CUIShortcutTable table(&m_key, CString());
    table.Apply(wnd);
    EXPECT_TRUE(pane.Key('O'));
    // The same key with another command: 7 comes from the applied table, 8 from its replacement. A
    // pane that kept the first table's handle could not deliver 8.
    const ACCEL again{FVIRTKEY, 'O', 8};
    // Full and reduced table each get a handle of their own, as the window destroys the tables it
    // had when new ones arrive.
    wnd->SetBothAccelTables(CreateAcceleratorTable(&again, 1), CreateAcceleratorTable(&again, 1));
    EXPECT_TRUE(pane.Key('O'));
    EXPECT_EQ(pane.commands, (std::vector<UINT>{7, 8}));
    // The pane is a local object, so its window is destroyed here, before the object goes and
    // before TearDown closes the desktop around it.
    pane.DestroyWindow();
}

TEST_F(Shortcuts, TheCurrentTableIsTheDesktopsInTheMainMonitorWindow) {
    EXPECT_EQ(NShortcut::GetCurrentShortCutTable(), nullptr) << "no monitor window";
    CTestDeskTop* desk = Desk();
    EXPECT_EQ(NShortcut::GetCurrentShortCutTable(), nullptr) << "a desktop without shortcuts";
    auto table = std::make_unique<CUIShortcutTable>(&m_key, CString());
    // Taken before the move, which leaves table empty; the desktop owns the object from then on.
    CUIShortcutTable* kept = table.get();
    desk->SetShortcuts(std::move(table));
    EXPECT_EQ(desk->GetShortcuts(), kept);
    EXPECT_EQ(NShortcut::GetCurrentShortCutTable(), kept);
    // Cleared first, so that TearDown does not close the desktop a second time.
    m_desk = nullptr;
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    EXPECT_EQ(NShortcut::GetCurrentShortCutTable(), nullptr) << "the desktop took its table with it";
}

TEST_F(Shortcuts, ApplyFilteredKeepsTheMenusCommandsFirstBindingsAndShowsThem) {
    CTestDeskTop* desk = Desk();
    CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(1);
    CMenu menu;
    auto file = std::make_unique<CMenu>();
    file->AppendMenu(MF_STRING, 57601, L"&Open");
    file->AppendMenu(MF_STRING, 57602, L"&Close");
    file->AppendMenu(MF_STRING, 10200, L"Zoom 200%");
    // The popup is moved into the menu, so its items have to be appended before this line.
    menu.AppendMenu(MF_POPUP, std::move(file), L"&File");
    // Ctrl+O twice (the first wins), a zoom preset item and a command outside the menu.
    Store({L"9,79,57601", L"9,79,57602", L"9,90,10200", L"9,80,57607"});
    CUIShortcutTable table(&m_key, CString());
    CUICommandList list;
    SECShortcutTable removed;
    table.ApplyFiltered(wnd, &menu, nullptr, &list, &removed);
    using A = std::tuple<int, int, int>;
    EXPECT_EQ(Accels(table), (std::vector<A>{A{9, 79, 57601}}));
    // The second Ctrl+O, for 57602, is in neither table: removed lists the shortcuts whose
    // commands were filtered out, not the one that lost its key to an earlier line.
    EXPECT_EQ(Accels(removed), (std::vector<A>{A{9, 90, 10200}, A{9, 80, 57607}}));
    EXPECT_EQ(Accels(wnd->GetAccelTable(false)), Accels(table));
    // Two of the menu's three items are listed, including one that has no shortcut left. The name
    // is the menu text without its ampersand.
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetAt(0).m_strName, L"Open");
    CString text;
    menu.GetMenuString(57601, text, MF_BYCOMMAND);
    // The shortcut is written into the menu item itself, after a tab, and the ampersand stays
    // there.
    EXPECT_EQ(text, L"&Open\tCtrl+O");
}

TEST_F(Shortcuts, PresetShortcutFollowsItsPresetToItsNewId) {
    Store({L"9,76,10300,Image:Window:Lung", L"9,66,10301,Image:Window:Bone", L"9,79,57601,Open"});
    CUIShortcutTable table(&m_key, CString());
    CUICommandList presets; // this run: Lung at another id, Bone gone, Brain new
    presets.Add(CUICommand(10298, L"Image:Window:Brain", L"Brain", true));
    presets.Add(CUICommand(10305, L"Image:Window:Lung", L"Lung", true));
    // Stored IDs in the preset range are matched by name. Lung moves from 10300 to 10305 and keeps
    // Ctrl+L; Bone is not among the presets, so its shortcut and its name both go. Open, at 57601,
    // lies outside the range and is left alone.
    table.MaintenanceDynamicCommands(&presets, CUICommandList::kFirstWindowPreset, CUICommandList::kLastWindowPreset);
    EXPECT_EQ(Accels(table), (std::vector<std::tuple<int, int, int>>{{9, 76, 10305}, {9, 79, 57601}}));
    UINT id = 0;
    EXPECT_TRUE(table.NameToCommandID(L"Image:Window:Lung", &id));
    EXPECT_EQ(id, 10305u);
    EXPECT_FALSE(table.NameToCommandID(L"Image:Window:Bone", &id));
    // A new preset gets its name into the table even though no shortcut is bound to it.
    EXPECT_TRUE(table.NameToCommandID(L"Image:Window:Brain", &id));
    EXPECT_EQ(id, 10298u);
    // Saved, the name travels with the new id.
    ASSERT_TRUE(table.Save());
    CUIShortcutTable again(&m_key, CString());
    EXPECT_EQ(again.GetShortcutString(L"Image:Window:Lung"), L"Ctrl+L");
}

TEST_F(Shortcuts, WindowLevelPresetsFromTwoModalities) {
    CGKey root = UserRoot();
    // CT gets P000 to P079, which is 80 names, and MR gets P080 to P148, which is 69. With the
    // shared Lung that makes 80 + 69 + 1 = 150 different presets, well over the limit of 100.
    for (const auto& [modality, first, last] : {std::tuple{L"CT", 0, 79}, std::tuple{L"MR", 80, 148}}) {
        CGKey sub;
        ASSERT_TRUE(sub.Create(root, CString(L"Window Levels\\") + modality));
        for (int i = first; i <= last; ++i) {
            CString name;
            name.Format(L"P%03d", i);
            ASSERT_TRUE(sub.SetTagCString(name, L"40 400"));
        }
        ASSERT_TRUE(sub.SetTagCString(L"Lung", L"-600 1500")); // in both: one command
    }
    NTest::CLogCapture log(LogPath());
    CUICommandList list;
    list.GetModalityWindowPresets();
    // The 100 presets that fit, and three more commands after them.
    ASSERT_EQ(list.GetSize(), 103);
    int lung = 0;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(list.GetAt(i).m_nID, 10298u + static_cast<unsigned>(i));
        EXPECT_TRUE(list.GetAt(i).m_bFlag);
        EXPECT_EQ(list.GetAt(i).m_strName.Left(13), L"Image:Window:");
        lung += list.GetAt(i).m_strName == L"Image:Window:Lung";
    }
    // At most one and not exactly one: 150 names compete for 100 places, so Lung may be among
    // those left out, but it must not appear once for each modality.
    EXPECT_LE(lung, 1);
    // The last three carry on the numbering without a gap, from 10298 + 100 = 10398 to 10400, and
    // differ from the presets by a cleared flag and a ready description.
    for (int i = 100; i < 103; ++i) {
        EXPECT_EQ(list.GetAt(i).m_nID, 10298u + static_cast<unsigned>(i));
        EXPECT_FALSE(list.GetAt(i).m_bFlag);
        EXPECT_EQ(list.GetAt(i).m_strDescription.Left(27), L"Set Window/Level preset to ");
    }
    const auto logged = NTest::LoggedIn(LogPath(), 11430);
    // The limit is reported once, although 50 presets find no place.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Maximum is number is 100"), std::string::npos);
    // The kit's list follows the commands.
    EXPECT_EQ(list.GetSECComandList().GetSize(), 103);
    list.Add(CUICommand(1, L"One", L"", false));
    EXPECT_EQ(list.GetSECComandList().GetSize(), 104);
    // With no command given there is nothing to remove, and the answer is -1.
    EXPECT_EQ(list.RemoveIfAlreadyPresent(nullptr), -1);
}

TEST_F(Shortcuts, DescriptionsFromTheCommandsStrings) {
    const std::string out = m_dir / "strings";
    NTest::WriteFile(out + ".json", R"({"strings": {"61001": "Open a file\nOpen", "61002": "Before\tAfter", "61003": "Whole"}})");
    std::string output;
    // LV_BUNDLE_GENERATOR must be a string literal, since it is joined to its neighbours at
    // compile time. Error output goes into the same text, so a failed run shows its reason.
    ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_BUNDLE_GENERATOR "' '" + out + ".lvlang' '" + out + ".json' 2>&1", &output), 0)
        << output;
    CString error;
    auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8(out + ".lvlang"), &error);
    ASSERT_NE(bundle, nullptr) << error.ToUtf8();
    NUi::AddResourceBundle(bundle);
    CUICommandList list;
    // 61004 has no string in the bundle, so its description must stay empty.
    for (UINT id : {61001u, 61002u, 61003u, 61004u}) list.Add(CUICommand(id, L"c", L"", false));
    // Shares its ID with the first command but brings its own description, which must not be
    // replaced by "Open a file".
    list.Add(CUICommand(61001, L"kept", L"Given", false));
    list.FillEmptyDecriptionWithTooltipText();
    // Taken out again before the checks, so that these strings do not remain registered for later
    // tests in the same process.
    NUi::RemoveResourceBundle(bundle.get());
    // A string is cut at its first line break or tab; one with neither is used whole.
    const wchar_t* expected[] = {L"Open a file", L"Before", L"Whole", L"", L"Given"};
    for (int i = 0; i < list.GetSize(); ++i) EXPECT_EQ(list.GetAt(i).m_strDescription, expected[i]) << i;
}

// ---- the report area ----

class CTestReportWnd : public CUIReportAreaWnd {
public:
    CTestReportWnd(SECToolBarManager* manager, CUIReportArea* area, bool fail)
        : CUIReportAreaWnd(manager, area), m_fail(fail) {}
    // With m_fail set, Create is not reached, so no window comes into being. 4100 is the control
    // ID by which the test looks for the bar.
    bool CreateWnd(CWnd* parent) override { return !m_fail && Create(CRect(), parent, 4100); }
    void PostCreate() override { ++posted; }
    int posted = 0;

private:
    bool m_fail;
};

// Records the calls it receives instead of acting on them, so the test can check how often each
// arrived and with which study.
class CTestReportArea : public CUIReportArea {
public:
    bool failNext = false;
    std::vector<std::pair<CDStudy*, CDStudy*>> newStudies;
    std::vector<CDStudy*> active;
    int selections = 0;
    CUIReportAreaWnd* CreateReportAreaWnd(SECToolBarManager* manager, CUIReportArea* area) override {
        // failNext is copied into the window here; changing it later affects only windows made
        // after that.
        return new CTestReportWnd(manager, area, failNext);
    }
    void OnSelectStudy(const CUIMsgSelectStudy&) override { ++selections; }
    void OnNewStudy(CUIViewport*, CDStudy* study, CDStudy* previous) override { newStudies.emplace_back(study, previous); }
    void OnActiveStudy(CDStudy* study) override { active.push_back(study); }
};

TEST_F(Shortcuts, ReportAreaHearsNewStudiesAndTheActiveContextOnce) {
    CTestDeskTop* desk = Desk();
    CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(0);
    wnd->EnableDocking(CBRS_ALIGN_ANY);
    CTestReportArea area;
    area.failNext = true;
    // A failed creation must leave no trace: a null result, no window counted in the area and no
    // bar 4100 in the desktop window. The successful try that follows still gets index 0.
    EXPECT_EQ(area.AddNewReportAreaWnd(wnd->GetControlBarManager(), &area, wnd), nullptr);
    EXPECT_EQ(area.GetReportAreaWndCount(), 0);
    EXPECT_EQ(wnd->GetControlBar(4100), nullptr);
    area.failNext = false;
    CUIReportAreaWnd* report = area.AddNewReportAreaWnd(wnd->GetControlBarManager(), &area, wnd);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetIndex(), 0);
    EXPECT_EQ(report->GetBarType(), UIBarCloseOnGroup);
    EXPECT_EQ(report->m_dwDockStyle, CBRS_ALIGN_ANY);
    EXPECT_EQ(static_cast<CTestReportWnd*>(report)->posted, 1);
    EXPECT_EQ(wnd->GetControlBar(4100), report);

    auto study = std::make_unique<CDStudy>();
    // Needs the sample files of pydicom installed at this path. ASSERT stops the test if the image
    // cannot be added, before GetSeries(0) is used.
    ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(
        CString::FromUtf8("/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm"))));
    CDImage* image = study->GetSeries(0)->GetImage(0);
    (new CMsgNewStudy(nullptr, study.get(), nullptr))->Send();
    ASSERT_EQ(area.newStudies.size(), 1u);
    EXPECT_EQ(area.newStudies[0], std::make_pair(study.get(), static_cast<CDStudy*>(nullptr)));
    (new CVMsgActiveViewingContext(nullptr))->Send(); // no image: no call
    {
        // The cast gives the null loader a type, so that the constructor is chosen by it.
        ref_ptr<CVImageContext> context(new CVImageContext(image, 0, static_cast<IVContextLoader*>(nullptr)));
        (new CVMsgActiveViewingContext(context.get()))->Send();
    }
    // Two context messages were sent, but only the one with an image led to a call. The study in
    // it is the one that holds the context's image.
    EXPECT_EQ(area.active, std::vector<CDStudy*>{study.get()});
    EXPECT_EQ(area.selections, 0);
}

} // namespace
