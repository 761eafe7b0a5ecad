// The presentation-state label window on a real X display (Xvfb): keys
// typed into the label combo by xdotool arrive upper-case, a hyphen and a
// 17th character are refused, each change reaches the owner; the
// predefined labels, a label without translation, and the DICOM value the
// owner reads back.
#include "common/desktop/lvpresstatelabelchanged.h"
#include "common/desktop/lvwndpresstatelabel.h"

#include "langbundles.h"
#include "qt_dialog_fixture.h"

#include "tagstream/tag.h"
#include "tagwidgets/translator.h"
#include "testsupport/uipump.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

void PresstateXdotool(const std::string& args) {
    std::string output;
    ASSERT_EQ(NTest::Run("xdotool " + args + " 2>&1", &output), 0) << "xdotool " << args << ": " << output;
}

struct CPresstateOwner : ILVPresstateLabelChanged {
    int changes = 0;
    void OnLabelChanged() override { ++changes; }
};

class PresstateLabelOnX : public NTest::CQtDialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        // Two predefined labels, as the translation tables of the user's language offer them.
        NVevavAzo::AddTranslation(kLabelTag, L"AXIAL", L"Axial view");
        NVevavAzo::AddTranslation(kLabelTag, L"KEY_IMAGES", L"Key images");

        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, L"Presentation state label", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     CRect(60, 60, 560, 260), nullptr, 0));
        ASSERT_TRUE(m_window.Create(&m_frame));
        m_window.MoveWindow(0, 0, 480, 120);
        m_window.ShowWindow(SW_SHOW);
        std::string id;
        ASSERT_TRUE(Pump([&] {
            id.clear();
            return NTest::Run("xdotool search --onlyvisible --name '^Presentation state label$' 2>/dev/null", &id) ==
                       0 &&
                   !id.empty();
        })) << "the window was never mapped";
        PresstateXdotool("windowfocus --sync " + id.substr(0, id.find('\n')));
    }
    void TearDown() override {
        if (m_window.GetSafeHwnd()) m_window.DestroyWindow();
        if (m_frame.GetSafeHwnd()) m_frame.DestroyWindow();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogTest::TearDown();
    }

    bool Pump(const std::function<bool()>& done, double seconds = 10) { return NTest::PumpUntil(m_app, done, seconds); }
    CComboBox* Combo() { return static_cast<CComboBox*>(m_window.GetDlgItem(CLVWndPresstateLabel::kLabelCombo)); }
    CWnd* Description() { return m_window.GetDlgItem(CLVWndPresstateLabel::kDescriptionEdit); }
    std::string ComboText() {
        CString text;
        Combo()->GetWindowText(text);
        return text.ToUtf8();
    }
    std::string Items() {
        std::string out;
        for (int i = 0; i < Combo()->GetCount(); ++i) {
            CString text;
            Combo()->GetLBText(i, text);
            out += (out.empty() ? "" : "|") + text.ToUtf8();
        }
        return out;
    }
    // Clicks into the window's control, as the user does, until it holds the
    // keyboard. (A combo box's rectangle reaches down over its list: the
    // click goes near its top.)
    void ClickInto(CWnd* control, CWnd* focused) {
        CRect r;
        control->GetWindowRect(&r);
        PresstateXdotool("mousemove " + std::to_string(r.left + 8) + " " + std::to_string(r.top + 8) + " click 1");
        ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() && CWnd::GetFocus() == focused; }))
            << "the field never got the keyboard";
    }
    // Types and waits until the combo shows the text.
    void TypeUntil(const std::string& keys, const std::string& shown) {
        PresstateXdotool("type --delay 30 '" + keys + "'");
        EXPECT_TRUE(Pump([&] { return ComboText() == shown; })) << "shows \"" << ComboText() << "\"";
    }

    const NDcm::CTag kLabelTag{0x0070, 0x0080};
    NTagWidgetsTest::BundleList m_bundles;
    CPresstateOwner m_owner;
    CWnd m_frame;
    CLVWndPresstateLabel m_window{&m_owner};
};

TEST_F(PresstateLabelOnX, TypedLabelsFollowTheTemplateAndTheLimit) {
    m_window.Init(L"", L"");
    EXPECT_EQ(Items(), "Axial view|Key images");
    EXPECT_EQ(Combo()->GetCurSel(), -1);
    EXPECT_EQ(ComboText(), "");
    EXPECT_FALSE(m_window.IsValid());

    CWnd* edit = Combo()->GetDlgItem(1001);
    ASSERT_NE(edit, nullptr) << "the combo box has no edit part";
    ClickInto(Combo(), edit);
    ASSERT_FALSE(HasFatalFailure());
    // Lower case arrives upper case; the hyphen is refused.
    TypeUntil("ab-c_1 d", "ABC_1 D");
    EXPECT_TRUE(m_window.IsValid());
    EXPECT_GE(m_owner.changes, 7) << "every accepted key tells the owner";
    // Up to 16 characters; the 17th ("q") is refused, so Backspace takes the 16th.
    TypeUntil("efghijklm", "ABC_1 DEFGHIJKLM");
    PresstateXdotool("type --delay 30 q");
    PresstateXdotool("key BackSpace");
    EXPECT_TRUE(Pump([&] { return ComboText() == "ABC_1 DEFGHIJKL"; })) << "shows \"" << ComboText() << "\"";

    // The owner takes the fields over; the typed label has no translation and is its own DICOM value.
    ASSERT_TRUE(m_window.UpdateData(TRUE));
    EXPECT_EQ(m_window.GetLabel().ToUtf8(), "ABC_1 DEFGHIJKL");

    // Emptied (a blank is trimmed away), the label is invalid and the owner still hears of it.
    PresstateXdotool("key ctrl+a BackSpace");
    const int before = m_owner.changes;
    PresstateXdotool("type --delay 30 ' '");
    EXPECT_TRUE(Pump([&] { return m_owner.changes > before; }));
    EXPECT_FALSE(m_window.IsValid());
}

TEST_F(PresstateLabelOnX, PredefinedAndUntranslatedLabelsAreSelected) {
    struct SCase {
        const wchar_t* label;
        const char* items;
        int selected;
        const char* shown;
        const char* dicom;
        bool valid;
    } const cases[] = {
        {L"KEY_IMAGES", "Axial view|Key images", 1, "Key images", "KEY_IMAGES", true},
        {L"MY LABEL", "Axial view|Key images|MY LABEL", 2, "MY LABEL", "MY LABEL", true},
        {L"", "Axial view|Key images", -1, "", "", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.label).ToUtf8());
        m_window.Init(c.label, L"Lung nodules");
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(Combo()->GetCurSel(), c.selected);
        EXPECT_EQ(ComboText(), c.shown);
        EXPECT_EQ(m_window.IsValid(), c.valid);
        EXPECT_EQ(m_window.GetLabelForDisplay().ToUtf8(), c.shown);
        EXPECT_EQ(m_window.GetLabel().ToUtf8(), c.dicom);
        EXPECT_EQ(m_window.GetDescription().ToUtf8(), "Lung nodules");
    }
}

// Picking a predefined label in the dropped list tells the owner and makes the label valid.
TEST_F(PresstateLabelOnX, PickingAListEntryTellsTheOwner) {
    m_window.Init(L"", L"");
    CWnd* edit = Combo()->GetDlgItem(1001);
    ASSERT_NE(edit, nullptr);
    ClickInto(Combo(), edit);
    ASSERT_FALSE(HasFatalFailure());
    PresstateXdotool("key alt+Down");
    ASSERT_TRUE(Pump([&] { return Combo()->GetDroppedState() != FALSE; })) << "the list never dropped";
    PresstateXdotool("key Down Down Return");
    EXPECT_TRUE(Pump([&] { return ComboText() == "Key images" && m_owner.changes > 0; }))
        << "shows \"" << ComboText() << "\"";
    EXPECT_TRUE(m_window.IsValid());
    ASSERT_TRUE(m_window.UpdateData(TRUE));
    EXPECT_EQ(m_window.GetLabel().ToUtf8(), "KEY_IMAGES");
}

// Enabling gives the label the focus, once: a second enabling leaves it where the user put it.
TEST_F(PresstateLabelOnX, EnablingTwiceMovesTheFocusOnce) {
    m_window.Init(L"AXIAL", L"");
    CWnd* edit = Combo()->GetDlgItem(1001);
    ASSERT_NE(edit, nullptr);
    m_window.SetEnableWindow(false);
    EXPECT_FALSE(Combo()->IsWindowEnabled());
    EXPECT_FALSE(Description()->IsWindowEnabled());
    m_window.SetEnableWindow(true);
    EXPECT_TRUE(Description()->IsWindowEnabled());
    EXPECT_TRUE(Pump([&] { return CWnd::GetFocus() == edit; }));
    ClickInto(Description(), Description());
    ASSERT_FALSE(HasFatalFailure());
    m_window.SetEnableWindow(true);
    EXPECT_EQ(CWnd::GetFocus(), Description());
}

} // namespace
