// The protocol editor's text dialogs on a real X display (Xvfb), driven by
// xdotool while they run modal: the script-information text follows its
// dialog's edges, the wizard choice starts at the remembered wizard and
// stores the new one, the fine-tuning dialog (its reference picture, Tab
// in a text, checks, the question at OK and its fall-back, a silent
// Cancel), and the editor running wizards and the fine-tuning dialog.
#include "layoutrules/dicominfo.h"
#include "layoutrules/editor/manager/hpmgrlist.h"
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"
#include "layoutrules/editor/protocol_editor/dlghpfinetuning.h"
#include "layoutrules/editor/protocol_editor/dlghpscriptinfo.h"
#include "layoutrules/editor/protocol_editor/dlghpselwizard.h"
#include "layoutrules/editor/protocol_editor/hpeditorids.h"
#include "layoutrules/editor/protocol_editor/hpeditorwizards.h"
#include "layoutrules/editor/protocol_editor/hpscriptcheck.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/tests/xvfbdialog.h"
#include "basecraft/strutil.h"
#include "testsupport/logcapture.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <fstream>
#include <sstream>

using namespace NLayoutRulesTest;

namespace {

// A layout of one screen split into two viewports, numbers 0 and 1. Its name matters too: the
// selection criteria function of this layout is CheckSelectionCriteria_Alpha, so a criteria body
// for it has to assign to that name.
const wchar_t kAlpha[] = L"[L LayoutName(\"Alpha\") SplitNone [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] L]";
// Same name as kAlpha but three viewports. The criteria function stays valid for it, and a
// viewport count of 3 instead of 2 tells the editor tests that a wizard's definition has arrived.
const wchar_t kThree[] =
    L"[L LayoutName(\"Alpha\") SplitNone [S No(0) SplitVer 3 [V No(0) V] [V No(1) V] [V No(2) V] S] L]";
const CCtlMonitorConfig kConfig{1, 2};
// The data directory macro has to expand to a string literal, as it is joined to the file name by
// literal concatenation.
const char kFineTuningPicture[] = LV_LAYOUTRULES_DATA "/hpfinetuning.png";
// Read by the last test as the expected text, and written by it when LV_UPDATE_REFERENCE is set.
const char kHelpText[] = LV_LAYOUTRULES_DATA "/hpfinetuning_help.txt";

// Expected texts are built from the message ids, so the tests compare against the program's own
// wording and do not repeat it here.
std::string Msg(unsigned id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }
// For a message with one slot, filled with the given text.
std::string Msg(unsigned id, const CString& slot) { return (CUIMsgStr(id, 1) << slot).ToString().ToUtf8(); }

std::string TextOf(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// The visible top-level window that holds a control of the id.
CWnd* ShownWith(int id) {
    // Dialogs opened by the code under test are found this way, as the tests hold no pointer to
    // them. Hidden windows are skipped, so a window that was closed but still exists does not
    // count as shown.
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(id)) return w;
    // Null is a normal answer: the steps poll for a window to appear and also for it to be gone.
    return nullptr;
}
// A message box's text.
CWnd* Box() { return ShownWith(1001); }
// Box() is used without a null check here and in Answer, so both belong in a step whose condition
// has already seen a box.
std::string BoxText() { return TextOf(Box()->GetDlgItem(1001)); }
// Answers with a real pointer click at the centre of the button, given by its id such as IDYES,
// and not by a message sent to the box.
void Answer(int button) { ClickOn(ScreenRect(Box()->GetDlgItem(button)).CenterPoint()); }
void ClickItem(CWnd* dialog, int id) { ClickOn(ScreenRect(dialog->GetDlgItem(id)).CenterPoint()); }

// The user registry's stored value as sqlite3 shows it.
std::string Stored(const std::string& userFile, const char* keyFolded, const char* valueFolded) {
    // The key and value names are matched against the folded columns, so callers pass them in
    // lower case. quote() returns an SQL literal: the integer 0 comes back as 0 without quotes.
    // Error output goes into the same string, so a failed query shows up in the comparison that
    // uses it.
    std::string out;
    NTest::Run("sqlite3 '" + userFile + "' \"SELECT quote(vals.data) FROM vals JOIN keys ON keys.id = vals.key WHERE " +
                   "keys.folded = '" + keyFolded + "' AND vals.folded = '" + valueFolded + "'\" 2>&1",
               &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // The line end that sqlite3 prints has been cut off, so the result compares directly with a
    // plain literal such as "0".
    return out;
}

// Gives the tests the two registry places they need: wizards are registered below the machine's
// key, while remembered choices and the wizards' own records are read from the user's key of the
// same path.
class ScriptDialogsOnX : public CDialogOnX {
protected:
    // A wizard below the machine's "Wizards" key with what it answers.
    static CGKey Wizard(const wchar_t* name, const char* file) {
        // The key is returned so that a test can add more tags to it, such as the Definition and
        // Criteria the wizard is to answer with. Keys have to be written before the wizard list is
        // loaded or the editor runs.
        CGKey key = MachineKey(CString(L"Modules\\Viewing\\HangingProtocols\\Wizards\\") + name);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a function that returns a key.
        EXPECT_TRUE(key.SetTagCString(L"Filename", CString::FromUtf8(file)));
        return key;
    }
    // The path is relative to the HangingProtocols key; an empty one opens that key itself, which
    // is how ConfigKey uses it.
    static CGKey UserKey(const CString& path) {
        CGKey key;
        EXPECT_TRUE(key.OpenUser(L"Modules\\Viewing\\HangingProtocols\\" + path));
        return key;
    }
    static CGKey ConfigKey() { return UserKey(CString()); }
};

// Records where the text and the button are, enlarges the dialog and compares. Each step is a
// condition to wait for and the action to run once it holds; the last action has to close the
// dialog, or the modal run does not come to its end.
TEST_F(ScriptDialogsOnX, TheScriptInformationFollowsEveryEdgeOfItsDialog) {
    CString text;
    for (int i = 0; i < 60; ++i) text += L"Line " + CString(std::to_wstring(i).c_str()) + L" of the information\r\n";
    CDlgHpScriptInfo dialog;
    dialog.SetText(text);
    CRect edit, ok;
    const INT_PTR result = RunModal(
        dialog, {
                    {[&] { return dialog.m_hWnd && dialog.IsWindowVisible(); },
                     [&] {
                         EXPECT_EQ(TextOf(dialog.GetDlgItem(CDlgHpScriptInfo::kText)), text.ToUtf8());
                         // Both rectangles are taken before the resize; they are the base for the
                         // differences measured in the next step.
                         edit = ScreenRect(dialog.GetDlgItem(CDlgHpScriptInfo::kText));
                         ok = ScreenRect(dialog.GetDlgItem(IDOK));
                         const CRect r = ScreenRect(&dialog);
                         // The top left corner stays in place and only the right and bottom edges
                         // move, by 200 and 150 pixels. These are the numbers the next step
                         // expects back.
                         dialog.MoveWindow(r.left, r.top, r.Width() + 200, r.Height() + 150);
                     }},
                    {[&] { return ScreenRect(dialog.GetDlgItem(CDlgHpScriptInfo::kText)).Width() > edit.Width(); },
                     [&] {
                         // Reached once the text has become wider, so the positions are read after
                         // the dialog has laid out its controls again and not in between.
                         const CRect grown = ScreenRect(dialog.GetDlgItem(CDlgHpScriptInfo::kText));
                         const CRect moved = ScreenRect(dialog.GetDlgItem(IDOK));
                         // The text keeps its corner and takes up the whole growth: a width of 400
                         // would have to become 600, give or take 2 pixels.
                         EXPECT_EQ(grown.TopLeft(), edit.TopLeft());
                         EXPECT_NEAR(grown.Width() - edit.Width(), 200, 2);
                         EXPECT_NEAR(grown.Height() - edit.Height(), 150, 2);
                         // The button moves with the bottom right corner by the same amounts, but
                         // must not grow.
                         EXPECT_NEAR(moved.left - ok.left, 200, 2);
                         EXPECT_NEAR(moved.top - ok.top, 150, 2);
                         EXPECT_EQ(moved.Size(), ok.Size());
                         ClickItem(&dialog, IDOK);
                     }},
                });
    EXPECT_EQ(result, IDOK);
}

// Runs the choice twice on the same user key: once with a remembered index that is out of range,
// once with a valid one that the user then changes.
TEST_F(ScriptDialogsOnX, TheWizardChoiceStartsAtTheRememberedOneAndStoresTheNewOne) {
    Wizard(L"A", LV_WIZARD_ONE);
    Wizard(L"B", LV_WIZARD_TWO);
    CHPEditorWizards wizards;
    CGKey key = UserKey(L"Wizards");
    // Loading comes after both wizards are registered. The size is asserted next because the rest
    // relies on two entries in the order A, B, which makes index 0 the grid wizard and index 1 the
    // mirror wizard.
    wizards.Load(key);
    ASSERT_EQ(wizards.GetLibraries()->GetSize(), 2);
    const std::string grid = "Grid wizard rewrites the protocol.", mirror = "Mirror wizard rewrites the protocol.";

    // A remembered index beyond the list starts at the first wizard; OK stores it.
    ASSERT_TRUE(key.SetTagInt(L"LastUsed", 5));
    {
        CUIDlgHPSelWizard dialog(nullptr, &key, wizards.GetLibraries());
        const INT_PTR result = RunModal(dialog, {{[&] { return dialog.m_hWnd && dialog.IsWindowVisible(); },
                                                  [&] {
                                                      auto* list = static_cast<CListBox*>(
                                                          dialog.GetDlgItem(CUIDlgHPSelWizard::kList));
                                                      EXPECT_EQ(list->GetCount(), 2);
                                                      EXPECT_EQ(list->GetCurSel(), 0);
                                                      EXPECT_EQ(TextOf(dialog.GetDlgItem(
                                                                    CUIDlgHPSelWizard::kDescription)),
                                                                grid);
                                                      ClickItem(&dialog, IDOK);
                                                  }}});
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.GetSelection(), 0);
    }
    // Read from the user's file by a separate sqlite3 process, so this sees what was stored and
    // not what the key object holds. The 5 must have been replaced by 0.
    EXPECT_EQ(Stored(UserFile(), "wizards", "lastused"), "0");

    // The second remembered: a click on the first shows its description at
    // once, a double click takes it.
    ASSERT_TRUE(key.SetTagInt(L"LastUsed", 1));
    CUIDlgHPSelWizard dialog(nullptr, &key, wizards.GetLibraries());
    // Looked up at every call, because the controls do not exist until the dialog has its window.
    auto list = [&] { return dialog.GetDlgItem(CUIDlgHPSelWizard::kList); };
    auto description = [&] { return TextOf(dialog.GetDlgItem(CUIDlgHPSelWizard::kDescription)); };
    // A point 20 pixels right of and 6 below the list's top left corner, which lies in its first
    // line, as the "x y" text that xdotool's mousemove takes.
    auto firstLine = [&] {
        const CRect r = ScreenRect(list());
        return std::to_string(r.left + 20) + " " + std::to_string(r.top + 6);
    };
    const INT_PTR result = RunModal(
        dialog, {
                    {[&] { return dialog.m_hWnd && dialog.IsWindowVisible(); },
                     [&] {
                         EXPECT_EQ(description(), mirror);
                         // A single click only selects. The next step waits for the description of
                         // the first wizard, so it starts only after the dialog has reacted to the
                         // selection.
                         Xdotool("mousemove " + firstLine() + " click 1");
                     }},
                    {[&] { return description() == grid; },
                     [&] { Xdotool("mousemove " + firstLine() + " click --repeat 2 --delay 80 1"); }},
                });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetSelection(), 0);
    // The index went from 1 to 0 through the double click alone, without a click on OK.
    EXPECT_EQ(Stored(UserFile(), "wizards", "lastused"), "0");
}

// Holds a protocol and the texts the dialog opens with, so that a test can compare what comes back
// with what was put in.
class FineTuningOnX : public ScriptDialogsOnX {
protected:
    void SetUp() override {
        ScriptDialogsOnX::SetUp();
        // The criteria body names the function of the layout Alpha, so the protocol starts with a
        // definition and a body that fit each other.
        m_protocol = std::make_unique<CVHangingProtocol>(kAlpha, L"\tCheckSelectionCriteria_Alpha = True\r\n", kConfig,
                                                         false, true);
        // Both texts are read back from the protocol and not taken from the literals above, so
        // they have the form in which the protocol itself writes them.
        m_definition = m_protocol->GetLayoutDefinition(L"\t", false);
        m_body = m_protocol->GetFunctionSCBody();
    }
    // Every call gives a fresh dialog with the protocol's original texts. What was typed or passed
    // in an earlier dialog does not carry over.
    std::unique_ptr<CUIDlgHPFineTuning> Make() {
        return std::make_unique<CUIDlgHPFineTuning>(nullptr, L"Viewing", m_definition,
                                                    m_protocol->GetFunctionSCBegin(), m_body, L"What scripts may use",
                                                    &kConfig, false);
    }
    std::unique_ptr<CVHangingProtocol> m_protocol;
    CString m_definition, m_body;
};

// The dialog as it opens; Tab typed in the body indents it; the checks by
// their buttons; OK over failing texts asks, No stays, Yes falls back to
// the texts that passed last.
TEST_F(FineTuningOnX, ChecksQuestionsAndTheFallBackToTheLastTextsThatPassed) {
    // The messages at OK tell which text failed: 19768 stands for both, 19769 for the definition
    // alone and 19770 for the body alone, each followed by the question 19771. The steps below
    // bring about all three in turn.
    auto dialog = Make();
    // Filled by a step once the window exists; the later steps read it through the reference they
    // capture.
    CWnd* body = nullptr;
    auto item = [&](int id) { return dialog->GetDlgItem(id); };
    // Fails the check in this dialog, as the protocol's layout is named Alpha.
    const CString renamed = L"[L LayoutName(\"Beta\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]";
    const CString passing = L"\tCheckSelectionCriteria_Alpha = False\r\n";
    // The client area in screen coordinates, without title bar and frame. It needs the dialog's
    // window, which is why a step that only waits for visibility comes before its first use.
    auto client = [&] {
        CRect r;
        dialog->GetClientRect(&r);
        dialog->ClientToScreen(&r);
        return r;
    };
    // Lives outside the steps because its condition is asked again and again until the area has
    // settled; a picture grabbed earlier could show a half painted dialog.
    CPaintWatch painted;
    const INT_PTR result = RunModal(
        *dialog,
        {
            {[&] { return dialog->m_hWnd && dialog->IsWindowVisible(); }, [] {}},
            {[&] { return painted.Settled(client(), "painted"); },
             [&] {
                 body = item(CUIDlgHPFineTuning::kBody);
                 EXPECT_NE(TextOf(dialog.get()).find("(Viewing)"), std::string::npos) << TextOf(dialog.get());
                 EXPECT_EQ(TextOf(item(CUIDlgHPFineTuning::kEnd)), "End Function");
                 // The focus is on OK when the dialog opens. The picture is taken in this state,
                 // before the focus moves to the body and changes what is drawn.
                 EXPECT_EQ(CWnd::GetFocus(), item(IDOK));
                 ExpectMatchesReference(Grab(client(), "finetuning"), kFineTuningPicture);
                 // The caret at the start of the body.
                 body->SetFocus();
                 // An empty selection at position 0: the Tab is then inserted in front of the text
                 // and replaces nothing.
                 static_cast<CEdit*>(body)->SetSel(0, 0);
                 Xdotool("key Tab");
             }},
            {[&] { return TextOf(body).rfind("\t\t", 0) == 0; },
             [&] {
                 // The body already starts with one tab, so the step waits for two at the start
                 // before it compares the whole text.
                 CString typed;
                 body->GetWindowText(typed);
                 // Brings the line ends of the edit's text to the form that m_body has, so that
                 // only the added tab is left as a difference.
                 NGStrUtil::InsertCRs(&typed);
                 EXPECT_EQ(typed.ToUtf8(), "\t" + m_body.ToUtf8());
                 // In a dialog Tab would normally move the focus to the next control.
                 EXPECT_EQ(CWnd::GetFocus(), body) << "the focus stays in the text";
                 body->SetWindowText(passing);
                 // This passes, and the text becomes the one that Yes returns to at the end of the
                 // run.
                 ClickItem(dialog.get(), CUIDlgHPFineTuning::kTest);
             }},
            {[] { return Box() != nullptr; },
             [&] {
                 EXPECT_EQ(BoxText(), Msg(19765));
                 Answer(IDOK);
             }},
            {[] { return Box() == nullptr; },
             [&] {
                 // The steps between two boxes wait until the old one is gone. Otherwise the next
                 // wait for a box would be met at once by the box just answered.
                 item(CUIDlgHPFineTuning::kDefinition)->SetWindowText(kThree);
                 ClickItem(dialog.get(), CUIDlgHPFineTuning::kCheck);
             }},
            {[] { return Box() != nullptr; },
             [&] {
                 EXPECT_EQ(BoxText(), Msg(19759));
                 Answer(IDOK);
             }},
            {[] { return Box() == nullptr; },
             [&] {
                 item(CUIDlgHPFineTuning::kDefinition)->SetWindowText(renamed);
                 ClickItem(dialog.get(), CUIDlgHPFineTuning::kCheck);
             }},
            {[] { return Box() != nullptr; },
             [&] {
                 // The reason, a message of its own, is put into the slot of the general failure
                 // message.
                 EXPECT_EQ(BoxText(), Msg(19761, CUIMsgStr(19758, 0)));
                 Answer(IDOK);
             }},
            {[] { return Box() == nullptr; },
             [&] {
                 // The definition still holds the renamed layout from the step before, so now both
                 // texts fail.
                 body->SetWindowText(L"If True Then");
                 ClickItem(dialog.get(), IDOK);
             }},
            {[] { return Box() != nullptr; },
             [&] {
                 EXPECT_EQ(BoxText(), Msg(19768) + Msg(19771));
                 Answer(IDNO);
             }},
            {[] { return Box() == nullptr; },
             [&] {
                 EXPECT_TRUE(dialog->IsWindowVisible()) << "No keeps the dialog open";
                 // Runs, and names no function of the renamed layout.
                 body->SetWindowText(L"x = 1");
                 ClickItem(dialog.get(), IDOK);
             }},
            {[] { return Box() != nullptr; },
             [&] {
                 EXPECT_EQ(BoxText(), Msg(19769) + Msg(19771));
                 Answer(IDNO);
             }},
            {[] { return Box() == nullptr; },
             [&] {
                 // The definition is put back to the original, which leaves the body as the only
                 // failure. That body parses and fails only when run, so OK has to execute it.
                 item(CUIDlgHPFineTuning::kDefinition)->SetWindowText(m_definition);
                 body->SetWindowText(L"x = 1 / 0");
                 ClickItem(dialog.get(), IDOK);
             }},
            {[] { return Box() != nullptr; },
             [&] {
                 EXPECT_EQ(BoxText(), Msg(19770) + Msg(19771));
                 Answer(IDYES);
             }},
        });
    EXPECT_EQ(result, IDOK);
    // The body "x = 1" also ran without an error, but only during an OK that was answered with No.
    // The fall-back still gives the body that passed by the test button.
    EXPECT_EQ(dialog->GetSelectionCriteria().ToUtf8(), passing.ToUtf8()) << "the body of the last test that passed";
    EXPECT_EQ(dialog->GetLayoutDefinition().ToUtf8(), m_definition.ToUtf8()) << "it passes: no fall-back";

    // Both failing: Yes falls back to both last good texts, the definition
    // passed by its button.
    auto again = Make();
    EXPECT_EQ(RunModal(*again,
                       {
                           {[&] { return again->m_hWnd && again->IsWindowVisible(); },
                            [&] {
                                // Passes by its button and so replaces the opening definition as
                                // the one to fall back to.
                                again->GetDlgItem(CUIDlgHPFineTuning::kDefinition)->SetWindowText(kThree);
                                ClickItem(again.get(), CUIDlgHPFineTuning::kCheck);
                            }},
                           {[] { return Box() != nullptr; }, [] { Answer(IDOK); }},
                           {[] { return Box() == nullptr; },
                            [&] {
                                again->GetDlgItem(CUIDlgHPFineTuning::kDefinition)->SetWindowText(renamed);
                                // The empty body counts as failing too: the question below is the
                                // one for both texts.
                                again->GetDlgItem(CUIDlgHPFineTuning::kBody)->SetWindowText(L"");
                                ClickItem(again.get(), IDOK);
                            }},
                           {[] { return Box() != nullptr; },
                            [&] {
                                EXPECT_EQ(BoxText(), Msg(19768) + Msg(19771));
                                Answer(IDYES);
                            }},
                       }),
              IDOK);
    // The two texts fall back separately. The definition goes back to the one checked by button;
    // no body was tested in this dialog, so the body goes back to the one it opened with.
    EXPECT_EQ(again->GetLayoutDefinition().ToUtf8(), CString(kThree).ToUtf8());
    EXPECT_EQ(again->GetSelectionCriteria().ToUtf8(), m_body.ToUtf8());
}

// A script that does not parse, one that raises an error and the name of
// another protocol's function: each told with the host's or the check's
// text, and the fall-back leaves the protocol as it was.
TEST_F(FineTuningOnX, FailingBodiesAreToldAndTheFallBackLeavesTheProtocolUnchanged) {
    const struct {
        const wchar_t* body;
        std::string told;
    } cases[] = {
        {L"If True Then", "Script error Expected 'If'(1012) in line 3, column 5:End Function"},
        {L"x = 1 / 0", "Script error Division by zero(11) in line 2, column 2:\tx = 1 / 0"},
        {L"CheckSelectionCriteria_Beta = True", Msg(19764, L"CheckSelectionCriteria_Alpha")},
    };
    for (const auto& c : cases) {
        auto dialog = Make();
        CWnd* body = nullptr;
        const INT_PTR result = RunModal(*dialog, {
                                                     {[&] { return dialog->m_hWnd && dialog->IsWindowVisible(); },
                                                      [&] {
                                                          body = dialog->GetDlgItem(CUIDlgHPFineTuning::kBody);
                                                          body->SetWindowText(c.body);
                                                          ClickItem(dialog.get(), CUIDlgHPFineTuning::kTest);
                                                      }},
                                                     {[] { return Box() != nullptr; },
                                                      [&] {
                                                          // The detail text is put into the slot of the
                                                          // message that tells of a failed test.
                                                          EXPECT_EQ(BoxText(), Msg(19767, CString::FromUtf8(c.told)));
                                                          Answer(IDOK);
                                                      }},
                                                     {[] { return Box() == nullptr; },
                                                      [&] { ClickItem(dialog.get(), IDOK); }},
                                                     {[] { return Box() != nullptr; },
                                                      [&] {
                                                          EXPECT_EQ(BoxText(), Msg(19770) + Msg(19771));
                                                          Answer(IDYES);
                                                      }},
                                                 });
        EXPECT_EQ(result, IDOK);
        // False means that nothing was changed: after the fall-back the dialog returns the same
        // two texts the protocol already has.
        EXPECT_FALSE(NHPScriptCheck::ApplyFineTuning(m_protocol.get(), m_definition, m_body,
                                                     dialog->GetLayoutDefinition(), dialog->GetSelectionCriteria()))
            << CString(c.body).ToUtf8();
        EXPECT_EQ(m_protocol->GetFunctionSCBody(), m_body);
    }
}

// Runs the same Cancel twice, and adds the step that answers the question only for the changed
// body. Without a change no step would answer a box, so the dialog has to close by itself.
TEST_F(FineTuningOnX, CancelWithoutChangesClosesSilentlyAndAfterOneAsks) {
    for (bool change : {false, true}) {
        auto dialog = Make();
        bool asked = false;
        // The steps capture the dialog and the flag of this round by reference, so they are built
        // anew in each round.
        std::vector<SStep> steps = {{[&] { return dialog->m_hWnd && dialog->IsWindowVisible(); },
                                     [&] {
                                         if (change) dialog->GetDlgItem(CUIDlgHPFineTuning::kBody)->SetWindowText(L"x = 2");
                                         ClickItem(dialog.get(), IDCANCEL);
                                     }}};
        if (change)
            steps.push_back({[] { return Box() != nullptr; },
                             [&] {
                                 asked = true;
                                 EXPECT_EQ(BoxText(), Msg(19702));
                                 Answer(IDYES);
                             }});
        EXPECT_EQ(RunModal(*dialog, steps), IDCANCEL);
        EXPECT_EQ(asked, change);
    }
}

// Builds the objects the editor needs around it and runs it with a test's steps. The steps are
// written before the editor exists; they reach it through the member and so look at it only when
// they run.
class EditorOnX : public ScriptDialogsOnX {
protected:
    // Runs the editor of the protocol while the steps drive it.
    INT_PTR RunEditor(bool defaultSet, const CString& criteria, std::vector<SStep> steps) {
        // The order follows the dependencies: the manager info takes the group, the list takes
        // both info objects, and the editor takes all of these but the group. Registry settings a
        // test relies on have to be written before this call.
        m_group = &CCtlMonitorSystem::Instance()->GetMonitorGroup(0);
        m_info = std::make_unique<CUIHPMgrInfo>(ConfigKey(), kConfig, m_group, L"Viewing", 0);
        m_dicomInfo = std::make_unique<CVHPsDICOMInfo>(ConfigKey());
        m_list = std::make_unique<CUIDlgHPMgrList>(nullptr, nullptr, L"Viewing", m_info.get(), m_dicomInfo.get());
        m_editor = std::make_unique<CUIDlgHPEditor>(nullptr, L"Viewing", m_info.get(), m_list.get(), &kConfig,
                                                    m_dicomInfo.get(), defaultSet, kAlpha, criteria, -1);
        // The wait for the editor's window is put in front here, which is why the tests can begin
        // with a condition that is simply true.
        steps.insert(steps.begin(), SStep{[&] { return m_editor->m_hWnd && m_editor->IsWindowVisible(); }, [] {}});
        return RunModal(*m_editor, steps);
    }
    // Ends the editor with Cancel; true when it asked first.
    SStep CancelEditor() {
        // Waits until no message box is open. It adds no step to answer a question, so a test that
        // ends with it expects the editor to close at once with IDCANCEL.
        return {[] { return Box() == nullptr; }, [&] { ClickItem(m_editor.get(), IDCANCEL); }};
    }
    // Counts the opening marks "[V " in the current definition: kAlpha gives 2 and kThree gives 3.
    // The closing "V]" and words such as SplitVer do not match.
    int Viewports() const {
        const std::string layout = m_editor->GetLayoutDefinition(CString(), true).ToUtf8();
        int viewports = 0;
        for (std::size_t at = 0; (at = layout.find("[V ", at)) != std::string::npos; ++at) ++viewports;
        return viewports;
    }

    // Declared in the order in which they depend on each other. Members are destroyed in reverse,
    // so the editor goes before the list and the info objects it was given pointers to.
    CCtlMonitorGroup* m_group = nullptr;
    std::unique_ptr<CUIHPMgrInfo> m_info;
    std::unique_ptr<CVHPsDICOMInfo> m_dicomInfo;
    std::unique_ptr<CUIDlgHPMgrList> m_list;
    std::unique_ptr<CUIDlgHPEditor> m_editor;
};

// One usable wizard runs at once; its texts change the protocol, but not
// the modified flag: Cancel does not ask.
TEST_F(EditorOnX, OneUsableWizardRunsAtOnceAndItsChangeIsNoUserChange) {
    // Started before the editor runs, so that it catches what is logged while the wizards are
    // loaded.
    NTest::CLogCapture log(m_dir / "log.txt");
    CGKey one = Wizard(L"A", LV_WIZARD_ONE);
    ASSERT_TRUE(one.SetTagCString(L"Definition", kThree));
    ASSERT_TRUE(one.SetTagCString(L"Criteria", L"\tCheckSelectionCriteria_Alpha = False\r\n"));
    // Registered but not usable, so it must neither be offered nor make the editor open the choice
    // between wizards.
    Wizard(L"B", LV_WIZARD_WITHOUT_INFO);
    const INT_PTR result = RunEditor(false, L"\tCheckSelectionCriteria_Alpha = True\r\n",
                                     {
                                         {[] { return true; },
                                          [&] { ClickItem(m_editor.get(), NHPEditorIds::kWizard); }},
                                         {[&] { return Viewports() == 3; },
                                          [&] {
                                              // Three viewports are there although the choice was
                                              // not opened, so the wizard ran directly.
                                              EXPECT_EQ(ShownWith(CUIDlgHPSelWizard::kList), nullptr);
                                              // The protocol is not one of the default set, so the
                                              // wizard's criteria are taken over together with its
                                              // definition.
                                              EXPECT_EQ(m_editor->GetSelectionCriteria().ToUtf8(),
                                                        "\tCheckSelectionCriteria_Alpha = False\r\n");
                                          }},
                                         CancelEditor(),
                                     });
    EXPECT_EQ(result, IDCANCEL) << "closed without a question";
    EXPECT_EQ(log.Logged(10691).size(), 1u);
    // The wizard leaves its record in the user's key of the same name: it ran once, and it was
    // told 0 for a protocol outside the default set. The fallback of -1 keeps a missing record
    // apart from a recorded 0.
    const CGKey ran = UserKey(L"Wizards\\A");
    CString given;
    EXPECT_EQ(CGKey(ran).GetTagInt(L"Runs", 0), 1);
    EXPECT_EQ(CGKey(ran).GetTagInt(L"GivenDefault", -1), 0);
}

// Two wizards: the choice opens; a protocol of the default set keeps its criteria.
TEST_F(EditorOnX, TwoWizardsAreChosenFromAndADefaultProtocolKeepsItsCriteria) {
    // The libraries are registered the other way round than in the other tests, so the first
    // entry, where the choice starts, is the mirror wizard.
    CGKey two = Wizard(L"A", LV_WIZARD_TWO);
    ASSERT_TRUE(two.SetTagCString(L"Definition", kThree));
    // Differs from the criteria given to the editor, so a wrong take-over would be seen.
    ASSERT_TRUE(two.SetTagCString(L"Criteria", L"\tx = 1\r\n"));
    Wizard(L"B", LV_WIZARD_ONE);
    const CString criteria = L"\tCheckSelectionCriteria_Alpha = True\r\n";
    const INT_PTR result = RunEditor(true, criteria,
                                     {
                                         {[] { return true; },
                                          [&] { ClickItem(m_editor.get(), NHPEditorIds::kWizard); }},
                                         {[] { return ShownWith(CUIDlgHPSelWizard::kList) != nullptr; },
                                          [&] {
                                              CWnd* choice = ShownWith(CUIDlgHPSelWizard::kList);
                                              EXPECT_EQ(TextOf(choice->GetDlgItem(CUIDlgHPSelWizard::kDescription)),
                                                        "Mirror wizard rewrites the protocol.");
                                              ClickItem(choice, IDOK);
                                          }},
                                         {[&] { return Viewports() == 3; },
                                          [&] { EXPECT_EQ(m_editor->GetSelectionCriteria(), criteria); }},
                                         CancelEditor(),
                                     });
    EXPECT_EQ(result, IDCANCEL);
    // Here the wizard was told 1, for a protocol of the default set. The wizard that was not
    // chosen has no run recorded.
    EXPECT_EQ(UserKey(L"Wizards\\A").GetTagInt(L"GivenDefault", -1), 1);
    EXPECT_EQ(UserKey(L"Wizards\\B").GetTagInt(L"Runs", 0), 0);
}

// The fine-tuning dialog from the editor: the help text of an automated
// protocol (the committed text over the configured tags), and OK without
// a change leaves the editor unmodified.
TEST_F(EditorOnX, FineTuningShowsTheHelpTextAndAnUnchangedOkModifiesNothing) {
    // Each number is a DICOM tag with the group in the upper and the element in the lower 16 bits:
    // 0x00180050 is (0018,0050), the slice thickness. The names come before the editor runs,
    // because RunEditor builds the DICOM info from this configuration.
    for (const auto& [modality, description, tag] :
         {std::tuple{L"Default", L"Modality", 0x00080060u}, std::tuple{L"CT", L"SliceThickness", 0x00180050u},
          std::tuple{L"MR", L"EchoTime", 0x00180081u}}) {
        CGKey key;
        ASSERT_TRUE(key.Open(ConfigKey(), CString(L"DICOMTags\\") + modality, true));
        ASSERT_TRUE(key.SetTagDWORD(description, tag));
    }
    std::string help;
    CString criteria, definition;
    // The editor opens this dialog itself, so it is found by its definition field. The same lookup
    // later tells that it has closed.
    auto fine = [] { return ShownWith(CUIDlgHPFineTuning::kDefinition); };
    const INT_PTR result = RunEditor(
        false, CString(),
        {
            {[] { return true; },
             [&] {
                 // Read from the editor before the dialog opens, as the test passes empty criteria
                 // and compares with what the editor made of them.
                 criteria = m_editor->GetSelectionCriteria();
                 definition = m_editor->GetLayoutDefinition(CString(), false);
                 ClickItem(m_editor.get(), NHPEditorIds::kFineTuning);
             }},
            {[&] { return fine() != nullptr; }, [&] { ClickItem(fine(), CUIDlgHPFineTuning::kScriptInfo); }},
            {[] { return ShownWith(CDlgHpScriptInfo::kText) != nullptr; },
             [&] {
                 CWnd* info = ShownWith(CDlgHpScriptInfo::kText);
                 // Kept for the comparison after the editor has closed.
                 help = TextOf(info->GetDlgItem(CDlgHpScriptInfo::kText));
                 ClickItem(info, IDOK);
             }},
            {[&] { return ShownWith(CDlgHpScriptInfo::kText) == nullptr; }, [&] { ClickItem(fine(), IDOK); }},
            {[&] { return fine() == nullptr; },
             [&] {
                 // Both texts are asked for with the same arguments as before, so any difference
                 // would come from the dialog's OK.
                 EXPECT_EQ(m_editor->GetSelectionCriteria(), criteria);
                 EXPECT_EQ(m_editor->GetLayoutDefinition(CString(), false), definition);
             }},
            CancelEditor(),
        });
    EXPECT_EQ(result, IDCANCEL) << "closed without a question";
    // With LV_UPDATE_REFERENCE set, the current text becomes the new reference and the comparison
    // below then reads it back. The temporary stream is closed at the end of this statement, so
    // the file is complete before it is opened for reading. Binary mode on both sides keeps the
    // line ends as they are.
    if (std::getenv("LV_UPDATE_REFERENCE")) std::ofstream(kHelpText, std::ios::binary) << help;
    std::ifstream committed(kHelpText, std::ios::binary);
    std::stringstream expected;
    expected << committed.rdbuf();
    EXPECT_EQ(help, expected.str());
}

} // namespace
