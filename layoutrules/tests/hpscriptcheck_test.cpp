// The checks behind the script fine-tuning dialog (the layout text by the
// parser, the selection function by a run in the VBScript host against
// the fixed test selection), what the editor does with texts that come
// back, and the loading of editor wizards from the program's folder.
#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/gkey.h"
#include "basecraft/tests/registry_fixture.h"
#include "layoutrules/editor/protocol_editor/hpeditorwizards.h"
#include "layoutrules/editor/protocol_editor/hpscriptcheck.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/layout.h"
#include "platform/module.h"
#include "testsupport/logcapture.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two views, in a layout named Alpha. The name matters: it decides that the selection function is
// called CheckSelectionCriteria_Alpha.
const wchar_t kAlpha[] = L"[L LayoutName(\"Alpha\") SplitNone [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] L]";
const CCtlMonitorConfig kConfig{1, 2};

// Expected texts come from the message table by number, so the tests do not repeat its wording.
// They need the language bundle the fixture loads.
std::string Msg(unsigned id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }
// For a message with one slot, such as the function name expected in the criteria.
std::string Msg(unsigned id, const wchar_t* slot) { return (CUIMsgStr(id, 1) << slot).ToString().ToUtf8(); }

// Loads the English texts before each test and removes them afterwards, so that messages looked up
// by number have a text to compare.
class HPScriptCheck : public ::testing::Test {
protected:
    void SetUp() override { NTagWidgetsTest::AddBundles(m_bundles, {"LayoutRules_en-us.lvlang"}); }
    void TearDown() override { NTagWidgetsTest::RemoveBundles(m_bundles); }
    NTagWidgetsTest::BundleList m_bundles;
};

TEST_F(HPScriptCheck, TheLayoutTextMustParseAndKeepItsName) {
    // Announces two views but gives one, and lacks the final bracket.
    const CString broken = L"[L LayoutName(\"Alpha\") SplitNone [S No(0) SplitVer 2 [V No(0) V] S] L";
    const ref_ptr<CVLayout> parsed(new CVLayout(broken, kConfig));
    ASSERT_FALSE(parsed->IsValid());
    // The check is expected to pass on the parser's own two texts joined by a blank, so they are
    // taken from the parser here.
    const std::string parserTexts = (parsed->GetLastScanError() + L" " + parsed->GetLastParseError()).ToUtf8();
    // The joining blank alone is one character; more than one proves that the parser did say
    // something.
    ASSERT_GT(parserTexts.size(), 1u);
    // Line breaks and tabs between the parts do no harm. An empty text has a message of its own,
    // and the name must agree exactly: "alpha" is refused as "Beta" is.
    const struct {
        CString definition;
        bool ok;
        std::string error;
    } cases[] = {
        {kAlpha, true, ""},
        {L"[L LayoutName(\"Alpha\")\r\n\tSplitNone [S No(0) SplitNone [V No(0) V] S]\r\nL]", true, ""},
        {CString(), false, Msg(19757)},
        {L"[L LayoutName(\"Beta\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]", false, Msg(19758)},
        {L"[L LayoutName(\"alpha\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]", false, Msg(19758)},
        {broken, false, parserTexts},
    };
    for (const auto& c : cases) {
        CString error;
        EXPECT_EQ(NHPScriptCheck::CheckLayoutDefinition(c.definition, kConfig, L"Alpha", &error), c.ok)
            << c.definition.ToUtf8();
        EXPECT_EQ(error.ToUtf8(), c.error) << c.definition.ToUtf8();
    }
}

TEST_F(HPScriptCheck, TheSelectionFunctionRunsOnTheTestSelectionAndNamesOnlyItsOwnFunction) {
    const std::string alphaFunction = Msg(19764, L"CheckSelectionCriteria_Alpha");
    // Digits after the function's name are accepted, with or without an underscore (Alpha_2,
    // Alpha7), but a letter makes it another function (AlphaB). One foreign name is enough to
    // refuse a body that also sets its own. In "Chest & Lung" two blanks and the ampersand become
    // three underscores.
    const struct {
        const wchar_t* definition;
        const wchar_t* body;
        bool ok;
        std::string error;
    } cases[] = {
        {kAlpha, L"CheckSelectionCriteria_Alpha = True", true, ""},
        {kAlpha, L"x = 1\r\n\tCheckSelectionCriteria_Alpha = False\r\n\tExit Function\r\n\tCheckSelectionCriteria_Alpha_2 = 0",
         true, ""},
        {kAlpha, L"CheckSelectionCriteria_Alpha7 = True", true, ""},
        {kAlpha, L"x = 1", true, ""},
        {kAlpha, L"CheckSelectionCriteria_Beta = True", false, alphaFunction},
        {kAlpha, L"CheckSelectionCriteria_AlphaB = True", false, alphaFunction},
        {kAlpha, L"CheckSelectionCriteria_Alpha = True\r\n\tCheckSelectionCriteria_Beta = True", false, alphaFunction},
        {L"[L LayoutName(\"Chest & Lung\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]",
         L"CheckSelectionCriteria_Chest___Lung = True", true, ""},
        // The test selection is the fixed one: a body that raises an error otherwise passes.
        {kAlpha,
         L"If data_selection(1, 1, 1, 2) <> 99 Then x = 1 / 0\r\n"
         L"\tIf data_selection(0, 0, 0, 0) <> \"DummyDescr\" Then x = 1 / 0\r\n"
         L"\tIf data_selection(1, 0, 1, 1) <> \"DummyValue\" Then x = 1 / 0\r\n"
         L"\tIf UBound(data_selection, 1) <> 1 Or UBound(data_selection, 4) <> 2 Then x = 1 / 0\r\n"
         L"\tCheckSelectionCriteria_Alpha = True",
         true, ""},
        {kAlpha, L"If data_selection(1, 1, 1, 2) <> 98 Then x = 1 / 0", false,
         "Script error Division by zero(11) in line 2, column 43:\tIf data_selection(1, 1, 1, 2) <> 98 Then x = 1 / 0"},
        {kAlpha, L"", false, Msg(19762)},
        // The host's own texts: a syntax error, a run-time error.
        {kAlpha, L"If True Then\r\n\tCheckSelectionCriteria_Alpha = True", false,
         "Script error Expected 'If'(1012) in line 4, column 5:End Function"},
        {kAlpha, L"CheckSelectionCriteria_Alpha = \"a\" * 2", false,
         "Script error Type mismatch(13) in line 2, column 2:\tCheckSelectionCriteria_Alpha = \"a\" * 2"},
        // A body that runs is not enough while the layout text does not parse.
        {L"[L LayoutName(\"Alpha\") L", L"x = 1", false, Msg(19763)},
    };
    for (const auto& c : cases) {
        CString error;
        EXPECT_EQ(NHPScriptCheck::CheckSelectionCriteria(c.definition, c.body, kConfig, &error), c.ok)
            << CString(c.body).ToUtf8();
        EXPECT_EQ(error.ToUtf8(), c.error) << CString(c.body).ToUtf8();
    }
}

TEST_F(HPScriptCheck, ARunawayBodyEndsAtTheTimeOut) {
    CString error;
    // The loop has no end, so the call can return only through the limit in the last argument. The
    // error then names no line or column.
    EXPECT_FALSE(NHPScriptCheck::CheckSelectionCriteria(kAlpha, L"Do\r\n\tLoop", kConfig, &error, 300));
    EXPECT_EQ(error.ToUtf8(), "Script error Timeout occurred");
}

TEST_F(HPScriptCheck, TheTestScriptTabsOnlyTheBodysFirstLine) {
    // Later lines of a body must bring their own tabs, as the cases above do. A line break is
    // added before End Function, so a body need not end with one.
    EXPECT_EQ(NHPScriptCheck::TestScript(L"a = 1\r\nb = 2").ToUtf8(),
              "Function Rule_Evaluate(data_selection, hanging_protocols)\r\n\ta = 1\r\nb = 2\r\nEnd Function\r\n");
}

// Texts that came back: only what differs is given to the protocol; a
// wizard's unreadable layout text and a default protocol's criteria are not.
TEST_F(HPScriptCheck, ReturnedTextsChangeTheProtocolOnlyWhereTheyDifferAndCanBeRead) {
    // Keeps the name Alpha but has one view instead of two, so it is a readable change of the
    // layout alone.
    const CString beta = L"[L LayoutName(\"Alpha\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]";
    for (bool isDefault : {false, true}) {
        CVHangingProtocol hp(kAlpha, L"\tCheckSelectionCriteria_Alpha = True\r\n", kConfig, isDefault, true);
        const CString definition = hp.GetLayoutDefinition(L"\t", false);
        const CString body = hp.GetFunctionSCBody();
        // The first pair is what was given out, the second what came back. With both equal nothing
        // is applied, and the result is false.
        EXPECT_FALSE(NHPScriptCheck::ApplyFineTuning(&hp, definition, body, definition, body));
        EXPECT_EQ(hp.GetLayoutDefinition(L"\t", false), definition);

        CString error;
        // The criteria text would be usable by itself, but an unreadable layout stops both:
        // neither the layout nor the body changes.
        EXPECT_FALSE(NHPScriptCheck::ApplyWizardTexts(&hp, L"[L LayoutName(\"Alpha\") [S", L"x = 1", &error));
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_EQ(hp.GetLayoutDefinition(L"\t", false), definition) << "the layout is kept";
        EXPECT_EQ(hp.GetFunctionSCBody(), body);

        ASSERT_TRUE(NHPScriptCheck::ApplyWizardTexts(&hp, beta, L"\tx = 1\r\n", &error));
        // The protocol gives its definition in its own layout of text, so beta is parsed and
        // written out the same way before the two are compared.
        EXPECT_EQ(hp.GetLayoutDefinition(CString(), true), ref_ptr<CVLayout>(new CVLayout(beta, kConfig))
                                                                ->GetStrDef(CString(), true));
        // A wizard's criteria are dropped for a default protocol without failing the call; its
        // layout is still taken over.
        EXPECT_EQ(hp.GetFunctionSCBody().ToUtf8(), isDefault ? body.ToUtf8() : "\tx = 1\r\n");

        // Fine-tuning differs from a wizard here: the new body is stored for a default protocol
        // too.
        EXPECT_TRUE(NHPScriptCheck::ApplyFineTuning(&hp, beta, hp.GetFunctionSCBody(), kAlpha, L"\ty = 2\r\n"));
        EXPECT_EQ(hp.GetFunctionSCBody().ToUtf8(), "\ty = 2\r\n");
        EXPECT_EQ(hp.GetLayoutDefinition(CString(), true),
                  ref_ptr<CVLayout>(new CVLayout(kAlpha, kConfig))->GetStrDef(CString(), true));
    }
}

// Registers wizards on the machine's side and loads them through the user's key, the way the
// editor's wizard list gets them.
class HPEditorWizards : public NTest::CRegistryTest {
protected:
    // A wizard sub-key of the machine's "Wizards" key; a null file gives no "Filename".
    static void Wizard(const wchar_t* name, const char* file) {
        CGKey key = MachineKey(CString(L"Modules\\Viewing\\HangingProtocols\\Wizards\\") + name);
        if (file) {
            ASSERT_TRUE(key.SetTagCString(L"Filename", CString::FromUtf8(file)));
        }
    }
    static CGKey WizardsKey() {
        CGKey key;
        EXPECT_TRUE(key.OpenUser(L"Modules\\Viewing\\HangingProtocols\\Wizards"));
        return key;
    }
};

TEST_F(HPEditorWizards, OnlyFilesOfTheProgramsFolderWithBothEntriesAreKept) {
    NTest::CLogCapture log(m_dir / "log.txt");
    // The full path of a library that does exist in the right folder: it is refused for its form,
    // since a plain file name is required.
    const std::string inFolder = NPlat::ProgramDir().ToUtf8() + "/" LV_WIZARD_ONE;
    Wizard(L"A", LV_WIZARD_ONE);
    Wizard(L"B", LV_WIZARD_WITHOUT_INFO);
    Wizard(L"C", "missing.so");
    Wizard(L"D", inFolder.c_str());
    Wizard(L"E", "../bin/" LV_WIZARD_TWO);
    Wizard(L"F", "..");
    // Has no file name at all. It is passed over without a log entry, so it is in neither of the
    // two counts below.
    Wizard(L"G", nullptr);
    Wizard(L"H", LV_WIZARD_TWO);
    CHPEditorWizards wizards;
    wizards.Load(WizardsKey());
    ASSERT_TRUE(wizards.IsLoaded());
    ASSERT_EQ(wizards.GetLibraries()->GetSize(), 2);
    EXPECT_EQ(wizards.GetKeyNames()[0], CString(L"A"));
    // Key names and libraries run in parallel: C to G leave no gaps, so H follows A at index 1.
    EXPECT_EQ(wizards.GetKeyNames()[1], CString(L"H"));
    EXPECT_EQ(NPlat::GetModuleFileName((*wizards.GetLibraries())[1]).ToUtf8(),
              NPlat::ProgramDir().ToUtf8() + "/" LV_WIZARD_TWO);
    // B's library can be loaded but lacks an entry the editor needs, and that has a message of its
    // own, apart from files that are refused or missing.
    const auto notValid = log.Logged(10691);
    ASSERT_EQ(notValid.size(), 1u);
    EXPECT_NE(notValid[0].find(LV_WIZARD_WITHOUT_INFO), std::string::npos) << notValid[0];
    const auto failed = log.Logged(10692);
    ASSERT_EQ(failed.size(), 4u) << "missing, absolute, with a folder, a parent's name";
    // The failures come in the order of the keys C, D, E, F, so index 1 is D with its full path.
    EXPECT_NE(failed[1].find(inFolder), std::string::npos) << failed[1];

    // Loaded once per editor: a later call reads nothing again.
    Wizard(L"I", LV_WIZARD_ONE);
    wizards.Load(WizardsKey());
    EXPECT_EQ(wizards.GetLibraries()->GetSize(), 2);
    EXPECT_EQ(log.Logged(10692).size(), 4u);
    wizards.Unload();
    EXPECT_FALSE(wizards.IsLoaded());
    EXPECT_TRUE(wizards.GetLibraries()->IsEmpty());
    wizards.Load(WizardsKey());
    EXPECT_EQ(wizards.GetLibraries()->GetSize(), 3);
}

} // namespace
