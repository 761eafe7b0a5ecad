// The tag chooser and the add-to-study dialog on a real X display (Xvfb),
// driven by xdotool while they run modally: the tag typed into the tag edit
// and confirmed or cancelled, the add-to-study check boxes clicked with and
// without Shift held, the question answered, the remembered choices read
// from the configuration store with sqlite3, and both dialogs compared with
// their committed grabs.
#include "common/desktop/dlgaddtostudy.h"
#include "common/imagesettings/lvchoosetagdlg.h"

#include "qt_dialog_driver.h"

#include "basecraft/gkey.h"
#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// Check boxes take a click on their box or text only: they are clicked near their left edge.
void ClickOn(CWnd* wnd, bool checkBox = false) {
    // The rectangle is in screen coordinates, the same ones xdotool takes, so the real pointer
    // lands on the control.
    CRect r;
    wnd->GetWindowRect(&r);
    CPoint c = r.CenterPoint();
    // A box 200 pixels wide starting at x = 100 is clicked at 108, not at its centre 200. One only
    // 10 wide is clicked at 105, so the point stays inside even a narrow control.
    if (checkBox) c.x = r.left + std::min(8, r.Width() / 2);
    // The click comes back to the dialog as ordinary X input, handled only once its message loop
    // runs again. Steps therefore check its effect in a later step, not straight after this call.
    NTest::Run("xdotool mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
}

// The child of the dialog that holds the tag edit's group field.
CWnd* TagEditOf(CWnd* dialog) {
    // Only direct children are searched, and both the group field (1234) and the element field
    // (1235) must be there. Null tells the calling step to try again.
    for (CWnd* c = dialog->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
        if (c->GetDlgItem(1234) && c->GetDlgItem(1235)) return c;
    return nullptr;
}

// Loads the language bundles the dialogs need and withdraws them afterwards. The tests queue
// steps, then open the dialog modally; a step that returns false is tried again, one that returns
// true gives way to the next.
class TagAddStudyOnX : public NTest::CQtDialogDriveTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool sqlite3 import compare >/dev/null"), 0)
            << "xdotool, sqlite3 and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CQtDialogDriveTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure()) return;
        // The bundles lie beside the library that holds this function, so its address finds them
        // wherever the tests are run from.
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        for (const char* name : {"Common_en-us.lvlang", "TagWidgets_en-us.lvlang"}) {
            CString error;
            auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / name).string()), &error);
            ASSERT_TRUE(bundle) << name << ": " << error.ToUtf8();
            NUi::AddResourceBundle(bundle);
            // Recorded one by one: if the second bundle fails to load, TearDown still runs and
            // withdraws the first.
            m_bundles.push_back(bundle);
        }
    }
    void TearDown() override {
        // The key state belongs to the X server and outlives the test. Shift left down by a test
        // that ended early would change how the next dialog opens.
        NTest::Run("xdotool keyup shift");
        StopDriving();
        for (auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        NTest::CQtDialogDriveTest::TearDown();
    }

    static void ExpectLikeCommitted(const std::string& file, const std::string& name) {
        const std::string committed = std::string(LV_COMMON_SHOTS) + "/" + name;
        std::string why;
        // A negative count means that the comparison itself failed, with the reason in why. Up to
        // 40 differing pixels still pass.
        const int pixels = NTest::PixelsApart(file, committed, &why);
        ASSERT_GE(pixels, 0) << why;
        EXPECT_LE(pixels, 40) << file;
    }

    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
};

// Typed tags come back as one number; Cancel gives 0 whatever was typed,
// and so does OK without a tag. The dialog holding (0010,0010) looks as committed.
TEST_F(TagAddStudyOnX, TheTagChooserGivesTheTypedTagOrZero) {
    // One run of the chooser: the keys for each field, the button that closes it, the number
    // expected, and the committed grab to compare with, or null for none.
    struct SCase {
        const char* name;
        const char* group;
        const char* element;
        UINT button;
        // The group is the high 16 bits and the element the low 16: "7fe0" and "10" give
        // 0x7FE00010, so a short element needs no leading zeros.
        unsigned long result;
        const char* shot;
    };
    const SCase cases[] = {
        {"patient's name", "0010", "0010", IDOK, 0x00100010ul, "choose_tag.png"},
        {"cancelled", "0010", "0010", IDCANCEL, 0, nullptr},
        {"typed in lower case", "7fe0", "10", IDOK, 0x7FE00010ul, nullptr},
        {"no tag", "", "", IDOK, 0, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit shows hexadecimal letters in upper case, so after typing "7fe0" the step waits
        // for "7FE0". The unsigned char parameter keeps toupper's argument in its valid range.
        auto upper = [](std::string s) {
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::toupper(ch); });
            return s;
        };
        // Declared outside the steps because they share them by reference: the first step fills
        // both in, once the modal call below has created the dialog.
        CWnd* dialog = nullptr;
        CWnd* edit = nullptr;
        std::vector<std::function<bool()>> steps = {[&] {
            dialog = NTest::ShownDialog(CLVChooseTagDlg::kTemplate);
            edit = dialog ? TagEditOf(dialog) : nullptr;
            return edit && edit->IsWindowVisible();
        }};
        for (const auto& [field, keys] : {std::pair{1234, c.group}, std::pair{1235, c.element}}) {
            // An empty field gets no steps, so the "no tag" case goes straight from the shown
            // dialog to OK.
            if (!*keys) continue;
            // The steps run after this loop has ended, so they need their own copies of the field
            // and its text. Only what lives for the whole case is captured by reference.
            const int id = field;
            const std::string typed = keys;
            steps.push_back([&, id] {
                ClickOn(edit->GetDlgItem(id));
                return true;
            });
            steps.push_back([&, id, typed] {
                // xdotool types into whatever window has the focus, so nothing is typed until the
                // click has moved the focus to this field.
                if (CWnd::GetFocus() != edit->GetDlgItem(id)) return false;
                NTest::Run("xdotool type --delay 40 '" + typed + "'");
                return true;
            });
            // Waits for the whole text before the next click; otherwise the button could be
            // pressed with half a tag entered.
            steps.push_back([&, id, typed] { return NTest::WindowText(edit->GetDlgItem(id)) == upper(typed); });
        }
        const std::string grab = NTest::XvfbOutDir() + "/" + (c.shot ? c.shot : "");
        if (c.shot) steps.push_back([&] { return GrabSettled(dialog, grab); });
        steps.push_back([&] {
            ClickOn(dialog->GetDlgItem(static_cast<int>(c.button)));
            return true;
        });
        // The steps must be queued first, because the next call does not return until the dialog
        // has closed.
        Drive(std::move(steps));
        const unsigned long result = DwSelectTagModal(nullptr);
        const bool done = AllStepsDone();
        StopDriving();
        EXPECT_TRUE(done) << "the dialog closed before its steps";
        EXPECT_EQ(result, c.result) << std::hex << result;
        if (c.shot) ExpectLikeCommitted(grab, c.shot);
    }
}

// The cases of the add-to-study dialog, each on a fresh key: what the
// check boxes start as, what the caller is answered and what the
// configuration store holds afterwards.
TEST_F(TagAddStudyOnX, AddToStudyAnswersAndRemembersChoices) {
    // Each case uses the sub-key AddToStudy below this key, so other remembered dialogs are left
    // alone.
    CGKey base;
    ASSERT_TRUE(base.OpenVestral(L"Dialogs", true));
    struct SPreset {
        const wchar_t* name;
        bool value;
    };
    // One run of the dialog: the stored values it starts from, what the user does, and what must
    // come back to the caller and stay in the store.
    struct SCase {
        const char* name;
        std::vector<SPreset> preset;
        // Shift is down while the dialog is opened, which makes it appear even though ShowDialog
        // is stored as off.
        bool shift;
        bool shows; // the dialog waits for the user
        bool formsEnabled;
        std::vector<int> clicks;
        UINT button;
        int question; // the button pressed in the question box; 0: no question expected
        INT_PTR result;
        // The expected answers of AddDataAsSC and AddDataAsSR, which can differ from the stored
        // boxes: with add-data off both are false while AddSC=1 and AddSR=1 stay stored.
        bool sc, sr;
        const char* stored; // AddData AddSC AddSR ShowDialog
        const char* shot;
    };
    // A value missing from the preset counts as on: the first case stores only AddData=0, yet ends
    // with AddSC=1, AddSR=1 and ShowDialog=1. In the cancelled case the caller is told true for
    // both forms although both are stored as 0, and the cleared add-data box is not written.
    const SCase cases[] = {
        {"add-data off: the forms start disabled, its box enables them",
         {{L"AddData", false}},
         false,
         true,
         false,
         {CDlgAddToStudy::kAddData},
         IDOK,
         0,
         IDOK,
         true,
         true,
         "AddData=1 AddSC=1 AddSR=1 ShowDialog=1",
         nullptr},
        {"add-data unchecked: no form whatever the form boxes say",
         {},
         false,
         true,
         true,
         {CDlgAddToStudy::kAddData},
         IDOK,
         0,
         IDOK,
         false,
         false,
         "AddData=0 AddSC=1 AddSR=1 ShowDialog=1",
         "add_to_study.png"},
        {"one form unchecked",
         {},
         false,
         true,
         true,
         {CDlgAddToStudy::kAsSR},
         IDOK,
         0,
         IDOK,
         true,
         false,
         "AddData=1 AddSC=1 AddSR=0 ShowDialog=1",
         nullptr},
        {"skipped, Shift held, changed, No: the old choices stay",
         {{L"ShowDialog", false}},
         true,
         true,
         true,
         {CDlgAddToStudy::kAsSR},
         IDOK,
         IDNO,
         IDOK,
         true,
         false,
         "AddData=1 AddSC=1 AddSR=1 ShowDialog=0",
         nullptr},
        {"skipped, Shift held, changed, Yes: the new choices stay",
         {{L"ShowDialog", false}},
         true,
         true,
         true,
         {CDlgAddToStudy::kAsSR},
         IDOK,
         IDYES,
         IDOK,
         true,
         false,
         "AddData=1 AddSC=1 AddSR=0 ShowDialog=0",
         nullptr},
        {"skipped, Shift held, unchanged: no question",
         {{L"ShowDialog", false}, {L"AddSC", false}},
         true,
         true,
         true,
         {},
         IDOK,
         0,
         IDOK,
         false,
         true,
         "AddData=1 AddSC=0 AddSR=1 ShowDialog=0",
         nullptr},
        {"skipped, Shift held, shown again: remembered without a question",
         {{L"ShowDialog", false}},
         true,
         true,
         true,
         {CDlgAddToStudy::kAsSC, static_cast<int>(IDC_UI_SKIP_DIALOG)},
         IDOK,
         0,
         IDOK,
         false,
         true,
         "AddData=1 AddSC=0 AddSR=1 ShowDialog=1",
         nullptr},
        {"skipped: confirmed at once with the remembered choices",
         {{L"ShowDialog", false}, {L"AddSC", false}},
         false,
         false,
         true,
         {},
         IDOK,
         0,
         IDOK,
         false,
         true,
         "AddData=1 AddSC=0 AddSR=1 ShowDialog=0",
         nullptr},
        {"cancelled: the constructed answer, the choices written unchanged",
         {{L"AddSC", false}, {L"AddSR", false}},
         false,
         true,
         true,
         {CDlgAddToStudy::kAddData},
         IDCANCEL,
         0,
         IDCANCEL,
         true,
         true,
         "AddData=1 AddSC=0 AddSR=0 ShowDialog=1",
         nullptr},
    };
    // The inner query sorts by name, so the values come out in the fixed order that the cases
    // spell out, joined by spaces into one string.
    const std::string stored = "SELECT group_concat(v.name || '=' || v.data, ' ') FROM (SELECT v.name, v.data FROM vals"
                               " v JOIN keys k ON v.key = k.id WHERE k.name = 'AddToStudy' AND v.name IN ('AddData',"
                               " 'AddSC', 'AddSR', 'ShowDialog') ORDER BY v.name) v;";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, choices written by one case would act as presets of the next: "one form
        // unchecked" leaves AddSR=0 behind.
        base.DeleteSubKey(L"AddToStudy", true);
        {
            CGKey key;
            ASSERT_TRUE(key.Open(base, L"AddToStudy", true));
            for (const SPreset& p : c.preset) key.SetTagBool(p.name, p.value);
        }
        CDialog* dialog = nullptr;
        // Starts as the opposite of what is expected, so the check below fails if the first step
        // never runs.
        bool formsEnabled = !c.formsEnabled;
        bool asked = false;
        std::vector<std::function<bool()>> steps;
        if (c.shows) {
            steps.push_back([&] {
                dialog = NTest::ShownDialog(CDlgAddToStudy::kTemplate);
                if (!dialog) return false;
                // Shift matters only while the dialog opens, so it is let go before the grab and
                // the clicks.
                if (c.shift) NTest::Run("xdotool keyup shift");
                formsEnabled = dialog->GetDlgItem(CDlgAddToStudy::kAsSC)->IsWindowEnabled() &&
                               dialog->GetDlgItem(CDlgAddToStudy::kAsSR)->IsWindowEnabled();
                return true;
            });
            const std::string grab = NTest::XvfbOutDir() + "/" + (c.shot ? c.shot : "");
            // The grab path is copied because it goes out of scope at the end of this block,
            // before DoModal runs the steps.
            if (c.shot) steps.push_back([&, grab] { return GrabSettled(dialog, grab); });
            for (const int id : c.clicks) {
                // The click step stores the old state and the next step compares with it. Both
                // hold the shared pointer, since a local of this loop would be gone by then.
                auto checked = std::make_shared<int>(0);
                steps.push_back([&, id, checked] {
                    *checked = static_cast<int>(dialog->IsDlgButtonChecked(id));
                    ClickOn(dialog->GetDlgItem(id), true);
                    return true;
                });
                steps.push_back([&, id, checked] {
                    const int now = static_cast<int>(dialog->IsDlgButtonChecked(id));
                    // An unchanged state means that the click has not been handled yet, so the
                    // step is tried again.
                    if (now == *checked) return false;
                    if (id != CDlgAddToStudy::kAddData) return true;
                    // The forms follow the add-data box.
                    const BOOL adding = now == BST_CHECKED;
                    return dialog->GetDlgItem(CDlgAddToStudy::kAsSC)->IsWindowEnabled() == adding &&
                           dialog->GetDlgItem(CDlgAddToStudy::kAsSR)->IsWindowEnabled() == adding;
                });
            }
            steps.push_back([&] {
                ClickOn(dialog->GetDlgItem(static_cast<int>(c.button)));
                return true;
            });
            if (c.question)
                steps.push_back([&] {
                    CDialog* box = NTest::ShownDialog(kMessageBox);
                    // Waits until a box that really has the expected button is up; a different box
                    // leaves the step unfinished.
                    if (!box || !box->GetDlgItem(c.question)) return false;
                    // Noted here because the click closes the box before the last step could see
                    // it.
                    asked = true;
                    ClickOn(box->GetDlgItem(c.question));
                    return true;
                });
        }
        // A question nobody expects is noted (and left to the watchdog).
        steps.push_back([&] {
            if (NTest::ShownDialog(kMessageBox)) asked = true;
            // This step never finishes. It keeps watching until the dialog closes by itself or is
            // closed from outside.
            return false;
        });
        if (c.shift) NTest::Run("xdotool keydown shift");
        Drive(std::move(steps));
        CDlgAddToStudy add(base, L"AddToStudy", CDlgAddToStudy::kKeepCaption, nullptr);
        const INT_PTR result = add.DoModal();
        // The watching step always remains, so being done means having reached it. One click
        // without a grab makes five steps (shown, click, changed, button, watch), and m_step must
        // be 4. A skipped dialog has the watch alone and is done at 0.
        const bool done = m_step + 1 >= m_steps.size();
        StopDriving();
        // Needed again in case the dialog never appeared and its first step could not release the
        // key.
        NTest::Run("xdotool keyup shift");
        EXPECT_TRUE(done) << "closed at step " << m_step << " of " << m_steps.size();
        if (c.shows) {
            EXPECT_EQ(formsEnabled, c.formsEnabled);
        }
        EXPECT_EQ(asked, c.question != 0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(add.AddDataAsSC(), c.sc);
        EXPECT_EQ(add.AddDataAsSR(), c.sr);
        EXPECT_EQ(Sql(stored), c.stored);
        if (c.shot) ExpectLikeCommitted(NTest::XvfbOutDir() + "/" + c.shot, c.shot);
    }
}

} // namespace
