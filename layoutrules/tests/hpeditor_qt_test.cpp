// The hanging-protocol editor over Qt's offscreen platform: undo (which
// keeps the protocol's selection criteria), the layout text handed back
// after OK, the name check, when Cancel asks, the rules that enable the
// property panels, the clamping of typed values, the plug-in definitions of
// the user's registry (seeded with sqlite3), the DICOM tags offered for
// criteria and the engine's refusals shown with their reason; and the
// editor's small text functions.
#include "hpeditor_fixture.h"

#include "layoutrules/editor/protocol_editor/hptexts.h"
#include "layoutrules/hangcriteria.h"
#include "layoutrules/hanginfo.h"
#include "pixelvane/orient.h"
#include "tagwidgets/translator.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace NHPEditorIds;
using NTest::CHPEditorTest;

namespace {

// The two viewports of the protocol, and the series area at its top border.
const double kLeft = 0.25, kRight = 0.75, kMiddle = 0.5;

// Looks the text up when called, so expected messages have to be built inside a test body, after
// SetUp has added the language bundles; a static table of them would be filled too early.
std::string Msg(unsigned int id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds to the fixture a way to read a whole combo box and a way to end one editor and open another
// within the same test.
class HPEditor : public CHPEditorTest {
protected:
    // Joins the entries in list order with "|", so one comparison checks content, order and number
    // of items. An empty list gives an empty string.
    std::string Items(int id) const {
        auto* combo = static_cast<CComboBox*>(Item(id));
        std::string items;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            items += (i ? "|" : "") + text.ToUtf8();
        }
        return items;
    }
    // Ends the editor but leaves m_info, m_dicomInfo and m_list to the next Open. Open replaces
    // those three before it replaces m_dialog, so an editor still alive then would be left with
    // pointers to deleted objects; closing first avoids that.
    void Close() {
        if (m_dialog && m_dialog->m_hWnd) m_dialog->DestroyWindow();
        m_dialog.reset();
    }
};

// Stores the layout after the first and second click and expects undo to walk back through them:
// third layout, steps[1], steps[0], opening. The criteria are compared once the history is used up
// and again after one undo too many.
TEST_F(HPEditor, ThreeClicksUndoneRestoreTheOpeningLayoutAndKeepTheSelectionCriteria) {
    // Criteria a wizard or the fine-tuning dialog wrote: no undone click may drop them.
    const CString criteria = L"\tCheckSelectionCriteria_Alpha = false\r\n\tIf 1 = 1 Then Exit Function\r\n";
    Open(NTest::kTwoMonitors, criteria);
    const std::string opening = Layout();
    EXPECT_FALSE(Enabled(kUndo));

    std::vector<std::string> steps;
    Level(true);
    Mode(kModeFirst + 1); // 2 x 2
    ClickAt(At(kLeft, kMiddle));
    steps.push_back(Layout());
    Mode(kModeFirst + 2); // 2 rows
    ClickAt(At(kRight, kMiddle));
    steps.push_back(Layout());
    Level(false);
    Mode(kModeFirst); // reset
    ClickAt(At(kMiddle, kMiddle));
    // These three inequalities give the undo checks their meaning: had a click changed nothing,
    // two neighbouring states would be equal and a skipped undo step would go unnoticed.
    EXPECT_NE(Layout(), steps.back());
    EXPECT_NE(steps[0], opening);
    EXPECT_NE(steps[1], steps[0]);
    EXPECT_TRUE(Enabled(kUndo));

    Command(kUndo);
    EXPECT_EQ(Layout(), steps[1]);
    Command(kUndo);
    EXPECT_EQ(Layout(), steps[0]);
    // Two of the three clicks are undone here, so one step is left and the button must still be
    // enabled; after the next undo it must not be.
    EXPECT_TRUE(Enabled(kUndo));
    Command(kUndo);
    EXPECT_EQ(Layout(), opening);
    EXPECT_FALSE(Enabled(kUndo));
    EXPECT_EQ(m_dialog->GetSelectionCriteria(), criteria);
    // Command sends WM_COMMAND straight to the dialog, so it arrives although the button is
    // disabled. The handler itself has to cope with an empty history.
    Command(kUndo); // nothing left to undo
    EXPECT_EQ(Layout(), opening);
    EXPECT_EQ(m_dialog->GetSelectionCriteria(), criteria);
}

// Splits a viewport, gives the series area a window with typed values, and compares the complete
// text after OK with a data file. A change in how the layout is written, even in spacing,
// therefore needs that file changed too.
TEST_F(HPEditor, OkAfterASplitAndAWindowHandsBackTheFixturesLayout) {
    Open();
    Level(true);
    Mode(kModeFirst + 1);
    ClickAt(At(kLeft, kMiddle));
    EXPECT_EQ(Text(kGridRows), "2");
    EXPECT_EQ(Text(kGridColumns), "2");
    // The window belongs to the series area here. At viewport level the same click would be
    // refused, because these viewports carry neither pin nor cine.
    Level(false);
    Choose(kWindowKind, 2);
    Choose(kWindowFunction, WF_SIGMOID2);
    SetText(kCentre, L"40");
    SetText(kWidth, L"400");
    SetText(kParameter1, L"2.5");
    SetText(kParameter2, L"-50");
    Mode(kModeWindow);
    ClickAt(At(kRight, kMiddle));
    // BoxOf returns an empty string when no message box appeared during the call, so comparing
    // with "" is the check that OK asked nothing.
    EXPECT_EQ(BoxOf([this] { Command(IDOK); }), "") << "OK closes without a question";
    EXPECT_FALSE(m_dialog->IsWindowVisible());

    // OK hides the dialog but the object lives on in m_dialog, so its result can still be read.
    // The second argument is false here and in GetStrDef below; the two texts are comparable
    // because both use the same flag.
    const CString text = m_dialog->GetLayoutDefinition(CString(), false);
    EXPECT_EQ(text.ToUtf8(), NTest::ReadFile(std::string(LV_LAYOUTRULES_DATA) + "/hpeditor_split_window.txt"));
    // The engine reads it back as it was written.
    ref_ptr<CVLayout> again(new CVLayout(text, CCtlMonitorConfig{1, 2}));
    // Stops the test on a parse error and prints the engine's reason, since comparing the text of
    // an invalid layout would say nothing useful.
    ASSERT_TRUE(again->IsValid()) << again->GetLastParseError().ToUtf8();
    EXPECT_EQ(again->GetStrDef(CString(), false), text);
}

// Gives the area a window first, so that the later checks can tell an untouched area from one that
// was split: the refused split must keep WindowProp, the accepted one drops it.
TEST_F(HPEditor, ARefusedSplitIsReportedAndLeavesTheAreaAsItWas) {
    Open();
    Mode(kModeWindow);
    ClickAt(At(kLeft, kMiddle)); // the series area's automatic window
    const std::string before = Layout();
    ASSERT_TRUE(Contains(before, "WindowProp")) << before;
    // Three columns cannot be laid over two monitors.
    SetText(kGridRows, L"1");
    SetText(kGridColumns, L"3");
    // This mode takes its rows and columns from the two grid fields, unlike the presets used in
    // the other tests. It stays active, so after the refusal a new column count and another click
    // are enough.
    Mode(kModeFirst + 6);
    // The refusal names the grid that was asked for: the 1 and the 3 put into text 19687 are the
    // rows and columns typed above.
    EXPECT_EQ(BoxOf([this] { ClickAt(At(kLeft, kMiddle)); }),
              Msg(19679) + ": " + (CUIMsgStr(19687, 2) << 1 << 3).ToString().ToUtf8() + Msg(19685));
    EXPECT_EQ(Layout(), before);
    // One column each splits them.
    SetText(kGridColumns, L"2");
    ClickAt(At(kLeft, kMiddle));
    EXPECT_FALSE(Contains(Layout(), "WindowProp")) << "the new areas start afresh: " << Layout();
    EXPECT_TRUE(Contains(Layout(), "SplitVer 2")) << Layout();
}

// The check boxes have three states: checked for a mode given as on, unchecked for one given as
// off, indeterminate for one the layout does not mention. Here that is KeyImagesOnly, HideReports
// and the tool tabs. OK writes back just the boxes the user touched.
TEST_F(HPEditor, TheLayoutModesShowAndOnlyThoseTheUserChangedAreWrittenAtOk) {
    const CString modes =
        L"[L LayoutName(\"Alpha\") SplitNone KeyImagesOnly Study HideReports [S No(0) SplitVer 2 [V No(0) V] "
        L"[V No(1) V] S] L]";
    Open(modes);
    EXPECT_EQ(Item(kKeyImagesOnly)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(Item(kShowReports)->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(Item(kShowTooltabs)->SendMessage(BM_GETCHECK), BST_INDETERMINATE);
    EXPECT_EQ(Item(kScopeGiven)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_TRUE(Enabled(kScope));
    EXPECT_EQ(Text(kScope), Msg(19669));
    // A reset takes the modes away; the boxes, untouched, keep what they
    // showed and OK leaves the reset's "not given".
    Mode(kModeFirst);
    ClickAt(At(kLeft, kMiddle));
    EXPECT_EQ(Item(kKeyImagesOnly)->SendMessage(BM_GETCHECK), BST_CHECKED);
    Click(kShowTooltabs); // not given, then off
    Choose(kScope, 4);
    EXPECT_EQ(BoxOf([this] { Command(IDOK); }), "");
    const std::string text = Layout();
    // Both changes made after the reset are written: the scope chosen as item 4 appears as All,
    // and the tool tabs box, clicked from indeterminate to unchecked, as HideTooltabs.
    EXPECT_TRUE(Contains(text, "SplitNone All HideTooltabs ")) << text;
    // The box for this mode is still checked on screen, but nobody clicked it after the reset, so
    // OK must not bring the mode back. The same goes for the reports box.
    EXPECT_FALSE(Contains(text, "KeyImagesOnly")) << text;
    EXPECT_FALSE(Contains(text, "HideReports")) << text;
    Close();

    // Taking the scope away writes none.
    Open(modes);
    Click(kScopeGiven);
    EXPECT_FALSE(Enabled(kScope));
    Command(IDOK);
    EXPECT_FALSE(Contains(Layout(), "Study")) << Layout();
    // Without a reset the layout still holds these two modes, and OK leaves them in place because
    // their boxes were not touched.
    EXPECT_TRUE(Contains(Layout(), "KeyImagesOnly HideReports")) << Layout();
}

// Runs each name through a fresh editor on a list that holds Alpha twice and Beta once. A refused
// name must show its box and leave the dialog open; an accepted one closes it silently and appears
// in the layout.
TEST_F(HPEditor, TheNameIsCheckedWhenItChanged) {
    // Written out instead of taken from the bundle, so it fixes the English wording and both
    // numbers. The cases use 151 characters, one above the limit, and 150, which is still
    // accepted.
    const std::string tooLong = "The name has 151 characters; at most 150 are allowed.";
    struct Case {
        CString name;
        std::string box; // empty: accepted, the dialog ends
    } const cases[] = {
        // Another protocol of the list has the opening name too: unchanged, it is not checked.
        {L"Alpha", ""},
        {L"", Msg(19700) + ": " + Msg(19714)},
        {CString(std::wstring(151, L'n').c_str()), Msg(19700) + ": " + tooLong},
        {CString(std::wstring(150, L'n').c_str()), ""},
        {L"Beta", Msg(19700) + ": " + (CUIMsgStr(19462, 1) << L"Beta").ToString().ToUtf8()},
        {L"Gamma", ""},
    };
    for (const Case& c : cases) {
        Open(NTest::kTwoMonitors, CString(), {L"Alpha", L"Beta"});
        Item(kName)->SetWindowText(c.name);
        EXPECT_EQ(BoxOf([this] { Command(IDOK); }), c.box) << c.name.ToUtf8();
        // Ties the two outcomes together: the dialog is hidden exactly when no box was expected.
        EXPECT_EQ(m_dialog->IsWindowVisible() == FALSE, c.box.empty()) << c.name.ToUtf8();
        if (c.box.empty()) {
            EXPECT_TRUE(Contains(Layout(), "LayoutName(\"" + c.name.ToUtf8() + "\")"));
        }
        Close();
    }
}

// Mouse moves over both viewports leave Cancel silent. A click makes it ask even if the engine
// refused that click, so the question depends on the click and not on a changed layout.
TEST_F(HPEditor, CancelAsksAfterAnyClickIntoTheMiniatureButNotAfterMouseMoves) {
    Open();
    MoveTo(At(kLeft, kMiddle));
    MoveTo(At(kRight, kMiddle));
    EXPECT_EQ(BoxOf([this] { Command(IDCANCEL); }), "");
    EXPECT_FALSE(m_dialog->IsWindowVisible());

    const std::string question = Msg(19703) + ": " + Msg(19702);
    for (bool refused : {true, false}) {
        Open();
        Level(true);
        // A viewport without pin or cine refuses a window; a split it takes.
        Mode(refused ? kModeWindow : kModeFirst + 2);
        // Confirms that the round tests what it claims: the window mode must produce a refusal box
        // and the split must not.
        EXPECT_EQ(!BoxOf([this] { ClickAt(At(kLeft, kMiddle)); }).empty(), refused);
        EXPECT_EQ(BoxOf([this] { Command(IDCANCEL); }, IDNO), question);
        EXPECT_TRUE(m_dialog->IsWindowVisible()) << "No keeps the dialog";
        // Cancel is sent a second time after No, so this also checks that answering No does not
        // make the editor forget that there was a click.
        EXPECT_EQ(BoxOf([this] { Command(IDCANCEL); }, IDYES), question);
        EXPECT_FALSE(m_dialog->IsWindowVisible());
        Close();
    }
}

// Checks fields, labels and spin buttons together, so that a label cannot stay enabled beside a
// disabled field. The last two window cases show that the kind outranks the function: with kind 0
// even WF_SIGMOID2, which otherwise needs both parameters, enables nothing.
TEST_F(HPEditor, TheWindowFieldsFollowTheKindAndTheFunction) {
    Open();
    struct Case {
        int kind;
        int function;
        bool values, first, second; // centre, width and function; parameter 1; parameter 2
    } const cases[] = {
        {2, WF_LINEAR, true, false, false},     {2, WF_VOILUT, true, false, false},
        {2, WF_LOGARITHMIC, true, true, false}, {2, WF_EXPONENTIAL, true, true, false},
        {2, WF_SIGMOID1, true, true, false},    {2, WF_SIGMOID2, true, true, true},
        {0, WF_SIGMOID2, false, false, false},  {1, WF_LOGARITHMIC, false, false, false},
    };
    for (const Case& c : cases) {
        // Goes through kind 2 first so that the function is chosen while its list is enabled, as a
        // user would have to do. The kind under test comes last, since its effect is what is
        // checked.
        Choose(kWindowKind, 2);
        Choose(kWindowFunction, static_cast<DWORD_PTR>(c.function));
        Choose(kWindowKind, static_cast<DWORD_PTR>(c.kind));
        for (int id : {kCentre, kWidth, kWindowFunction, kLabelCentre, kLabelWidth, kLabelFunction, kSpinCentre})
            EXPECT_EQ(Enabled(id), c.values) << c.kind << "/" << c.function << " " << id;
        for (int id : {kParameter1, kLabelParameter1, kSpinParameter1})
            EXPECT_EQ(Enabled(id), c.first) << c.kind << "/" << c.function << " " << id;
        for (int id : {kParameter2, kLabelParameter2, kSpinParameter2})
            EXPECT_EQ(Enabled(id), c.second) << c.kind << "/" << c.function << " " << id;
    }
    // A factor belongs to the absolute and the relative zoom; true size needs none, so its field,
    // label and spin button are disabled.
    for (const auto& [type, factor] :
         {std::pair{CVZoom::ABSOLUTE, true}, {CVZoom::TRUE_SIZE, false}, {CVZoom::RELATIVE, true}}) {
        Choose(kZoomType, type);
        for (int id : {kZoomFactor, kLabelZoomFactor, kSpinZoomFactor}) EXPECT_EQ(Enabled(id), factor) << type;
    }
}

// The first part runs the enabling rules with cine editing allowed and forbidden; the second part
// stores cine settings on both viewports and reads them back from the layout.
TEST_F(HPEditor, CineIsEditedOnViewportsOnlyAndOnWithoutSpeedIsStoredAsDetect) {
    for (unsigned long options : {0ul, 1ul}) {
        Open(NTest::kTwoMonitors, CString(), {}, options);
        const bool allowed = options == 0; // bit 0 set: no cine editing
        EXPECT_FALSE(Enabled(kModeCine));
        EXPECT_FALSE(Enabled(kCineType));
        EXPECT_FALSE(Enabled(kCineSpeed)) << "the speed starts disabled";
        Level(true);
        EXPECT_EQ(Enabled(kModeCine), allowed);
        EXPECT_EQ(Enabled(kCineType), allowed);
        Choose(kCineType, CINE_ON);
        EXPECT_EQ(Enabled(kCineGiven), allowed);
        EXPECT_EQ(Enabled(kCineSpeed), allowed) << "33144 is checked at the start";
        Click(kCineNotGiven);
        EXPECT_FALSE(Enabled(kCineSpeed));
        EXPECT_FALSE(Enabled(kCineDirection));
        // With manual cine the choice between a given and a not given speed is itself disabled,
        // whatever the option bits say.
        Choose(kCineType, CINE_MANUAL);
        EXPECT_FALSE(Enabled(kCineGiven));
        Close();
    }

    Open();
    Level(true);
    Choose(kCineType, CINE_ON);
    // The type stays On while the speed is not given. The click then stores Detect, with 30 and
    // Down filling the other two places, as the first layout check below expects.
    Click(kCineNotGiven);
    Mode(kModeCine);
    ClickAt(At(kLeft, kMiddle));
    Click(kCineGiven);
    EXPECT_TRUE(Enabled(kCineSpeed));
    SetText(kCineSpeed, L"12");
    Choose(kCineDirection, CINE_BOUNCE);
    ClickAt(At(kRight, kMiddle));
    // Checked after the second click on purpose: the left viewport must keep Detect although the
    // panel has meanwhile been changed to a given speed of 12 and Bounce for the right one.
    EXPECT_TRUE(Contains(Layout(), "[V No(0) CineProp(Detect,30,Down)")) << Layout();
    EXPECT_TRUE(Contains(Layout(), "[V No(1) CineProp(On,12,Bounce)")) << Layout();

    // At series level a cine click changes nothing and tells nothing, yet can be undone.
    const std::string before = Layout();
    Level(false);
    EXPECT_FALSE(Enabled(kModeCine));
    // Sent directly to the dialog, so the command arrives although its button is disabled at this
    // level.
    Mode(kModeCine);
    EXPECT_EQ(BoxOf([this] { ClickAt(At(kLeft, kMiddle)); }), "");
    EXPECT_EQ(Layout(), before);
}

// The letters name patient directions on three axes: L and R, A and P, H and F. Row and column
// must lie on different axes, so L with F is accepted, while L with R, P with A and F with F are
// not.
TEST_F(HPEditor, PerpendicularLettersEnableTheOrientationAndParallelOnesEndItsMode) {
    Open();
    EXPECT_EQ(Text(kRowLetters), "L");
    EXPECT_EQ(Text(kColumnLetters), "F");
    struct Case {
        const wchar_t* row;
        const wchar_t* column;
        bool enabled;
    } const cases[] = {{L"L", L"F", true},  {L"A", L"H", true}, {L"L", L"R", false},
                       {L"P", L"A", false}, {L"H", L"L", true}, {L"F", L"F", false}};
    for (const Case& c : cases) {
        ChooseText(kRowLetters, c.row);
        ChooseText(kColumnLetters, c.column);
        EXPECT_EQ(Enabled(kModeOrientation), c.enabled) << CString(c.row).ToUtf8() << CString(c.column).ToUtf8();
    }
    ChooseText(kRowLetters, L"L");
    ChooseText(kColumnLetters, L"P");
    Mode(kModeOrientation);
    ClickAt(At(kLeft, kMiddle));
    EXPECT_TRUE(Contains(Layout(), "OrientationProp(\"L\\P\")")) << Layout();
    const std::string oriented = Layout();
    ChooseText(kColumnLetters, L"R"); // parallel: mode 14 ends
    // The click is swallowed without a message, because the parallel pair has already ended the
    // orientation mode. The layout must keep the L\P of the earlier click and gain nothing.
    EXPECT_EQ(BoxOf([this] { ClickAt(At(kRight, kMiddle)); }), "");
    EXPECT_EQ(Layout(), oriented);
}

// SetText does not move the focus, so a typed value stays unclamped until EN_KILLFOCUS is sent by
// hand. A click before that uses the raw number.
TEST_F(HPEditor, ACentreTypedIsUsedAsTypedByAClickAndClampedWhenTheFieldIsLeft) {
    Open();
    SetText(kCentre, L"30000");
    Mode(kModeWindow);
    ClickAt(At(kLeft, kMiddle));
    // The test typed just the centre; the width of 1549 and the Linear function are what the
    // editor itself supplied.
    EXPECT_TRUE(Contains(Layout(), "WindowProp(30000,1549,Linear)")) << Layout();
    Command(kCentre, EN_KILLFOCUS);
    EXPECT_EQ(Text(kCentre), "24575");

    // Each case goes past one end of a range: the centre runs from -8192 to 24575, the width from
    // 1 to 32767, the zoom factor from 0.01 to 100 and the cine speed from 1 to 50. The last case
    // lies inside its range and must come back unchanged.
    struct Case {
        int id;
        const wchar_t* typed;
        const char* clamped;
    } const cases[] = {
        {kCentre, L"-9000", "-8192"}, {kWidth, L"65535", "32767"},    {kWidth, L"0", "1"},
        {kParameter1, L"101", "100"}, {kParameter2, L"-150", "-100"}, {kZoomFactor, L"0", "0.01"},
        {kZoomFactor, L"250", "100"}, {kCineSpeed, L"51", "50"},      {kCineSpeed, L"0", "1"},
        {kGridRows, L"21", "20"},     {kGridColumns, L"0", "1"},      {kCentre, L"300", "300"},
    };
    for (const Case& c : cases) {
        SetText(c.id, c.typed);
        Command(c.id, EN_KILLFOCUS);
        EXPECT_EQ(Text(c.id), c.clamped) << c.id;
    }
}

// Prepares plug-in definitions before an editor is opened and records what is logged while the
// editor reads them.
class HPEditorPlugIns : public HPEditor {
protected:
    // Sub-keys of the user's plug-in definitions, written straight into the
    // user's store: (name, description or null for none).
    void Seed(const std::vector<std::pair<std::string, const char*>>& definitions) {
        // Creates the Definitions key through the normal interface first, so that the store has a
        // row for it. The SQL below looks that row up by its folded name; an INSERT from a SELECT
        // that finds nothing would add nothing and still report success.
        CGKey root, key;
        ASSERT_TRUE(root.OpenUser(CString()));
        ASSERT_TRUE(key.Open(root, L"Modules\\Sarnivel\\Definitions", true));
        ASSERT_TRUE(key.SetTagCString(L"Seeded", L"by the test"));
        key.Close();
        std::string sql;
        // SQL can store a name with a backslash in it, such as Cut\Off, which a key path would
        // read as two levels. Names and descriptions go into the statement and the shell command
        // as they are, so they must not contain quotes.
        for (const auto& [name, description] : definitions) {
            std::string folded = name;
            std::transform(folded.begin(), folded.end(), folded.begin(), [](char ch) { return std::tolower(ch); });
            sql += "INSERT INTO keys(parent, name, folded) SELECT id, '" + name + "', '" + folded +
                   "' FROM keys WHERE folded = 'definitions';";
            // Must follow the insert of the key, whose new id it selects by folded name. That
            // lookup ignores the parent, so a seeded name must not match another key in the store.
            if (description)
                sql += "INSERT INTO vals(key, name, folded, type, data) SELECT id, 'Description', 'description', 1, '" +
                       std::string(description) + "' FROM keys WHERE folded = '" + folded + "';";
        }
        std::string out;
        // Error output is redirected into the captured text so that a failure shows what sqlite3
        // said. The assertion leaves Seed only, not the test that called it.
        ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"" + sql + "\" 2>&1", &out), 0) << "sqlite3: " << out;
    }
    // Created with the test object, before SetUp runs, and kept to the end, so the counts cover
    // all editors a test opens and not just the latest one.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// Of four definitions two are usable. Blank has no description and Cut\Off cannot be opened by its
// name; each is left out and accounts for one log entry, while the usable ones follow the first
// item, which stands for no plug-in.
TEST_F(HPEditorPlugIns, DefinitionsOfTheUsersRegistryFillTheListAndBrokenOnesAreLogged) {
    Seed({{"Fusion", "Image fusion"}, {"Blank", nullptr}, {"Cut\\Off", "Unreachable"}, {"Perfusion", "Perfusion"}});
    Open();
    EXPECT_EQ(Items(kPlugIn), Msg(19634) + "|Image fusion|Perfusion");
    EXPECT_EQ(Text(kPlugIn), Msg(19634));
    EXPECT_TRUE(Item(kPlugIn)->IsWindowVisible());
    EXPECT_TRUE(Enabled(kModePlugIn)) << "series level";
    EXPECT_EQ(m_log.Logged(10689).size(), 1u);
    EXPECT_EQ(m_log.Logged(10690).size(), 1u);
    EXPECT_TRUE(m_log.Logged(10688).empty());

    ChooseText(kPlugIn, L"Perfusion");
    Mode(kModePlugIn);
    ClickAt(At(kLeft, kMiddle));
    EXPECT_TRUE(Contains(Layout(), "PlugIn(\"Perfusion\")")) << Layout();
    ChooseText(kPlugIn, CUIMsgStr(19634, 0).ToString());
    // The plug-in mode is still active, so this second click on the same area applies the newly
    // chosen first item.
    ClickAt(At(kLeft, kMiddle));
    EXPECT_FALSE(Contains(Layout(), "PlugIn")) << "the first item takes the plug-in away";
    Level(true);
    EXPECT_FALSE(Enabled(kModePlugIn));
    EXPECT_FALSE(Enabled(kPlugIn));
}

// The list and its mode button disappear in two cases: when nothing is defined, which is logged
// once, and when the manager's option forbids plug-ins.
TEST_F(HPEditorPlugIns, WithoutDefinitionsOrWhenTheManagerSaysSoTheListIsHidden) {
    Open();
    EXPECT_FALSE(Item(kPlugIn)->IsWindowVisible());
    EXPECT_FALSE(Item(kModePlugIn)->IsWindowVisible());
    EXPECT_EQ(m_log.Logged(10688).size(), 1u);
    Close();

    Seed({{"Fusion", "Image fusion"}});
    Open(NTest::kTwoMonitors, CString(), {}, 2); // bit 1: no plug-ins, the registry not read
    EXPECT_FALSE(Item(kPlugIn)->IsWindowVisible());
    EXPECT_FALSE(Item(kModePlugIn)->IsWindowVisible());
    // Not even the first item is present, which shows that the list was never filled, although a
    // usable definition had been seeded.
    EXPECT_EQ(Items(kPlugIn), "");
    // Still the one entry from the first editor: a list hidden by the option is not reported as
    // missing definitions.
    EXPECT_EQ(m_log.Logged(10688).size(), 1u);
}

// SliceThickness is stored under CT, MR and Default but must give one item, marked (CT,MR).
// Default adds no modality name, so Modality, found there alone, has no parentheses, while
// EchoTime shows (MR).
TEST_F(HPEditor, TagsOfSeveralModalitiesMakeOneItem) {
    Tag(L"Default", L"Modality", 0x00080060);
    Tag(L"CT", L"SliceThickness", 0x00180050);
    Tag(L"MR", L"SliceThickness", 0x00180050);
    Tag(L"MR", L"EchoTime", 0x00180081);
    Tag(L"Default", L"SliceThickness", 0x00180050);
    Open();
    const std::string modality = NVevavAzo::GetTagDescription(NDcm::CTag(0x00080060)).ToUtf8();
    const std::string thickness = NVevavAzo::GetTagDescription(NDcm::CTag(0x00180050)).ToUtf8();
    const std::string echo = NVevavAzo::GetTagDescription(NDcm::CTag(0x00180081)).ToUtf8();
    EXPECT_EQ(Items(kTag), modality + "|" + thickness + "(CT,MR)|" + echo + "(MR)");
    EXPECT_EQ(Text(kTag), modality);
    auto* tags = static_cast<CComboBox*>(Item(kTag));
    // The item carries the tag number as its data, so a merged item can still be identified
    // without parsing its text.
    EXPECT_EQ(tags->GetItemData(1), 0x00180050u);
}

// Follows one criterion from the value field into the layout, then through two kinds of refusal: a
// bad value, found by the editor, and an unsuitable viewport, explained by the engine.
TEST_F(HPEditor, ValueLinesMakeOneCriterionAndViewportsWithoutPinOrCineRefuseWithTheEnginesReason) {
    Tag(L"Default", L"Modality", 0x00080060);
    Open();
    Choose(kOperator, CVHangCriteria::IS_NOT_EQUAL_TO);
    Mode(kModeCriterion);
    for (const wchar_t* values : {L"MR\nCT\nUS", L"MR\r\nCT\r\nUS"}) {
        SetText(kValues, values);
        ClickAt(At(kLeft, kMiddle));
        EXPECT_TRUE(Contains(Layout(), "HangCriteria(0x80060,IsNotEqualTo,\"MR\" \"CT\" \"US\")")) << Layout();
    }
    // An empty line is an empty value: refused before the area is asked, the layout unchanged.
    const std::string before = Layout();
    SetText(kValues, L"MR\n\nCT");
    const std::string invalid = BoxOf([this] { ClickAt(At(kRight, kMiddle)); });
    // Looks for parts because this box holds two statements: the general refusal, and the text
    // naming the invalid value. The later refusals have one reason and are compared whole.
    EXPECT_TRUE(Contains(invalid, Msg(19682) + ": " + Msg(19693) + Msg(19685))) << invalid;
    EXPECT_TRUE(Contains(invalid, (CUIMsgStr(19697, 1) << Msg(19457).c_str()).ToString().ToUtf8())) << invalid;
    EXPECT_EQ(Layout(), before);

    SetText(kValues, L"MR");
    Level(true);
    // Shared by the next two checks, since criterion and time order are refused for the same
    // cause; their messages differ just in the text put before the reason, 19693 or 19694.
    const std::string reason = Msg(19686) + Msg(19695) + Msg(19455);
    EXPECT_EQ(BoxOf([this] { ClickAt(At(kLeft, kMiddle)); }), Msg(19682) + ": " + Msg(19693) + reason);
    Mode(kModeTimeOrder);
    EXPECT_EQ(BoxOf([this] { ClickAt(At(kLeft, kMiddle)); }), Msg(19682) + ": " + Msg(19694) + reason);
    EXPECT_EQ(Layout(), before);
    // With a pin the viewport takes both.
    Click(kPinGiven);
    Mode(kModePin);
    ClickAt(At(kLeft, kMiddle));
    Choose(kTimeOrder, SECOND_LEAST_RECENT);
    Mode(kModeTimeOrder);
    EXPECT_EQ(BoxOf([this] { ClickAt(At(kLeft, kMiddle)); }), "");
    EXPECT_TRUE(Contains(Layout(), "[V No(0) PinProp FirstLastCutlineSet")) << Layout();
    EXPECT_TRUE(Contains(Layout(), "TimeOrder(SecondLeastRecent)")) << Layout();
}

// Calls the editor's text functions directly, with input its controls would hardly produce, such
// as unknown letters or a choice outside the list.
TEST_F(HPEditor, TextsOfWindowChoicesOrientationsAndTagEntries) {
    Open(); // the parent of the letter fields
    struct Choice {
        int choice;
        const char* name;
        EDWindowType type;
    } const choices[] = {{0, "Auto", WT_AUTO},
                         {1, "FullRange", WT_FULL_RANGE},
                         {2, "SpecifiedValue", WT_DERIVED},
                         {3, "", WT_NONE},
                         {-1, "", WT_NONE}};
    for (const Choice& c : choices) {
        EXPECT_EQ(NUIHPTexts::GetWindowLevelName(c.choice).ToUtf8(), c.name) << c.choice;
        EXPECT_EQ(NUIHPTexts::GetWindowLevelType(c.choice), c.type) << c.choice;
    }

    struct Letters {
        const wchar_t* row;
        const wchar_t* column;
        const char* text;
    } const letters[] = {{L"L", L"P", "L\\P"}, {L"L", L"R", ""},     {L"A", L"F", "A\\F"}, {L"X", L"P", ""},
                         {L"", L"", ""},       {L"h", L"l", "h\\l"}, {L"F", L"H", ""}};
    for (const Letters& l : letters) {
        // GetOrientationText reads its letters from windows, so each pair is put into two
        // temporary static controls.
        CStatic row, column;
        ASSERT_TRUE(row.Create(l.row, SS_LEFT, CRect(0, 0, 10, 10), m_dialog.get()));
        ASSERT_TRUE(column.Create(l.column, SS_LEFT, CRect(0, 0, 10, 10), m_dialog.get()));
        EXPECT_EQ(NUIHPTexts::GetOrientationText(row, column).ToUtf8(), l.text)
            << CString(l.row).ToUtf8() << "," << CString(l.column).ToUtf8();
        row.DestroyWindow();
        column.DestroyWindow();
    }

    CHPTagModalities entry;
    entry.m_tag = NDcm::CTag(0x00080060);
    const std::string description = NVevavAzo::GetTagDescription(entry.m_tag).ToUtf8();
    EXPECT_EQ(entry.GetText().ToUtf8(), description);
    entry.m_modalities.Add(L"MR");
    CHPTagModalities other;
    other.m_modalities.Add(L"CT");
    other.m_modalities.Add(L"MR");
    other.m_modalities.Add(L"CT");
    other.m_modalities.Add(L"mr");
    // Merging MR with CT, MR, CT, mr gives MR,CT,mr: existing entries stay in front, repeated ones
    // are dropped, and mr counts as new because the comparison respects case.
    NUIHPTexts::MergeModalities(entry, other);
    EXPECT_EQ(entry.GetText().ToUtf8(), description + "(MR,CT,mr)");
}

} // namespace
