// Storing and deleting window presets from the window card of a viewer
// desktop on a real X display: the add dialog driven while it runs
// modally, the answers to its questions, the stored presets read back with
// sqlite3 from the user's registry file, over a DCMTK-modified copy of
// pydicom's CT_small with body part CHEST.
#include "viewerdesk.h"

#include "toolsuite/dialogs/dlgaddwindowlevel.h"

#include "paneforge/framework/shortcuttable.h"
#include "platform/ui/assignkey.h"

#include "modelcore/windowlevel.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/vlutils.h"
#include "qt_dialog_fixture.h"
#include "widgetry/msgstr.h"

#include <QTimer>

#include <chrono>

namespace {

constexpr UINT kMessageBox = 19001;
constexpr int kMessageText = 1001;

class PresetsOnX : public NTest::CToolSuiteDeskTest {
protected:
    void SetUp() override {
        NTest::CToolSuiteDeskTest::SetUp();
        std::string out;
        ASSERT_EQ(NTest::Run("cp '" + NTest::kPydicomTestFiles + "CT_small.dcm' '" + (m_dir / "chest.dcm") +
                                 "' && dcmodify -nb -gst -gse -gin -i '(0018,0015)=CHEST' '" + (m_dir / "chest.dcm") +
                                 "' 2>&1",
                             &out),
                  0)
            << out;
        // A preset of the modality that a copy to the body part takes along.
        NVLUtils::AddWindowLevelPreset(CDWindowLevel(CDMinMaxPrime::FromCW(-600, 1500), WT_USER, L"Lung"), L"CT", L"");
    }
    void TearDown() override {
        m_timer.stop();
        NTest::CToolSuiteDeskTest::TearDown();
        NTest::CCardDeskWnd::withMenu = false;
    }
    // Runs the steps one per tick while a modal loop runs; each is tried
    // again until it returns true. A run that stalls has its dialogs
    // cancelled after a generous while, so that the test ends.
    void Drive(std::vector<std::function<bool()>> steps) {
        m_steps = std::move(steps);
        m_step = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, deadline] {
            if (m_step < m_steps.size() && m_steps[m_step]()) ++m_step;
            if (std::chrono::steady_clock::now() < deadline) return;
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (dynamic_cast<CDialog*>(w) && w->IsWindowVisible()) {
                    if (!m_stalled) ADD_FAILURE() << "the dialogs stalled at step " << m_step;
                    m_stalled = true;
                    w->PostMessage(WM_COMMAND, IDCANCEL);
                }
        });
        m_timer.start(20);
    }
    bool Done() const { return m_step == m_steps.size(); }
    static CString TextOf(CWnd* wnd) {
        CString text;
        if (wnd) wnd->GetWindowText(text);
        return text;
    }
    // Posted: a press that opens a message box must not run it inside the step.
    static void Press(CDialog* dialog, int id) {
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(id) ? dialog->GetDlgItem(id)->m_hWnd : nullptr));
    }
    // Answers the next message box with the button and keeps its text.
    std::function<bool()> Answer(int button, std::string* text) {
        return [button, text] {
            CDialog* box = NTest::ShownDialog(kMessageBox);
            if (!box) return false;
            if (text) *text = TextOf(box->GetDlgItem(kMessageText)).ToUtf8();
            Press(box, button);
            return true;
        };
    }
    // In the add dialog: the name typed, the body-part box ticked when asked, OK.
    std::function<bool()> Name(const wchar_t* name, bool tick) {
        return [name, tick] {
            CDialog* dialog = NTest::ShownDialog(CDlgAddWindowLevel::kTemplate);
            if (!dialog || NTest::ShownDialog(kMessageBox)) return false;
            dialog->GetDlgItem(CDlgAddWindowLevel::kName)->SetWindowText(name);
            auto* box = static_cast<CButton*>(dialog->GetDlgItem(CDlgAddWindowLevel::kBodyPartOnly));
            if (tick && box->GetCheck() != BST_CHECKED) box->SendMessage(BM_CLICK);
            Press(dialog, IDOK);
            return true;
        };
    }
    // The active viewport's window made one the user adjusted, the card up to date.
    void Adjust(CUIViewport* viewport, double centre, double width) {
        viewport->GetImageContext()->SetWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(centre, width), WT_DERIVED, CString()));
        Refresh(viewport);
        ASSERT_TRUE(m_card->CanAddPreset());
    }
    // The names of the presets stored for the modality (and body part), one a line, as sqlite3 reads them.
    std::string Stored(const std::string& modality, const std::string& bodyPart = std::string()) {
        std::string key = "(select id from keys where name='" + modality +
                          "' and parent=(select id from keys where name='Window Levels'))";
        if (!bodyPart.empty()) key = "(select id from keys where name='" + bodyPart + "' and parent=" + key + ")";
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"select name from vals where key=" + key +
                                 " order by name\" 2>&1",
                             &out),
                  0)
            << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    static std::string Msg(UINT id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }
    // The texts of the card's button as its update gives it.
    std::string ButtonText() { return Text(522).ToUtf8(); }
    bool ButtonEnabled() { return m_card->GetDlgItem(522)->IsWindowEnabled() != FALSE; }
    // The image's own preset (type 3) of the VOI LUT fixture made the window.
    void UseImagePreset(CUIViewport* viewport) {
        RGQ<CDWindowLevel> presets;
        viewport->GetWindowLevelPresets(&presets);
        for (int i = 0; i < presets.GetSize(); ++i)
            if (presets[i]->GetType() == WT_DICOM) {
                viewport->GetImageContext()->SetWindowLevel(*presets[i]);
                Refresh(viewport);
                return;
            }
        ADD_FAILURE() << "the fixture has no preset of its own";
    }

    QTimer m_timer;
    std::vector<std::function<bool()>> m_steps;
    std::size_t m_step = 0;
    bool m_stalled = false;
};

// CT presets not kept per body part: the body-part box asks whether CT's
// presets become CHEST's. No stores the preset alone, without a name check;
// deleting it (the last of CHEST) tells that CT's presets apply again and
// leaves the values unnamed; Yes copies CT's presets first, so a CT name is refused.
TEST_F(PresetsOnX, AddingForTheBodyPartAnswersNoAndYesThenDeleting) {
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "chest.dcm"}));
    CLVViewport* viewport = Show(2, 0);
    ASSERT_NO_FATAL_FAILURE(Adjust(viewport, 40, 400));
    EXPECT_EQ(ButtonText(), Msg(30819));
    EXPECT_TRUE(ButtonEnabled());
    std::string proposed, question, caption;
    std::vector<std::string> groups;
    bool enabled = false;
    int checked = -1;
    Drive({[&] {
               CDialog* dialog = NTest::ShownDialog(CDlgAddWindowLevel::kTemplate);
               if (!dialog) return false;
               proposed = TextOf(dialog->GetDlgItem(CDlgAddWindowLevel::kName)).ToUtf8();
               caption = TextOf(dialog).ToUtf8();
               auto* box = static_cast<CButton*>(dialog->GetDlgItem(CDlgAddWindowLevel::kBodyPartOnly));
               enabled = box->IsWindowEnabled() != FALSE;
               checked = box->GetCheck();
               for (int k = 0; k < 3; ++k) {
                   groups.push_back(TextOf(dialog->GetDlgItem(CDlgAddWindowLevel::kGroup)).ToUtf8());
                   box->SendMessage(BM_CLICK);
               }
               // Ticked again, and the proposal kept through the exchanges.
               Press(dialog, IDOK);
               return true;
           },
           Answer(IDNO, &question)});
    m_card->AddPreset();
    EXPECT_TRUE(Done());
    EXPECT_EQ(proposed, "40/400");
    EXPECT_EQ(caption, (CUIMsgStr(30683, 1) << L"CT").ToString().ToUtf8());
    EXPECT_TRUE(enabled);
    EXPECT_EQ(checked, BST_UNCHECKED) << "CT keeps no presets per body part yet";
    EXPECT_EQ(groups, (std::vector<std::string>{"CT", "CT, CHEST", "CT"}));
    EXPECT_EQ(question, (CUIMsgStr(30701, 2) << L"CT" << L"CHEST").ToString().ToUtf8());
    EXPECT_EQ(Stored("CT", "CHEST"), "40_400") << "No: the preset alone";
    EXPECT_EQ(Stored("CT"), "Lung");

    // The stored preset chosen: the button deletes it.
    RGQ<CDWindowLevel> presets;
    viewport->GetWindowLevelPresets(&presets);
    const int stored = NVLUtils::FindWindowLevelByDisplayName(presets, L"40_400");
    ASSERT_GE(stored, 0) << "a stored preset reads back under its registry name";
    viewport->GetImageContext()->SetWindowLevel(*presets[stored]);
    Refresh(viewport);
    ASSERT_EQ(m_card->GetWindow().GetType(), WT_USER);
    EXPECT_EQ(ButtonText(), Msg(30820));
    std::string note;
    Drive({Answer(IDOK, &note)});
    m_card->GetDlgItem(522)->SendMessage(BM_CLICK);
    EXPECT_TRUE(Done());
    EXPECT_EQ(note, (CUIMsgStr(30707, 2) << L"CT, CHEST" << L"CT").ToString().ToUtf8());
    const CDWindowLevel kept = Window(viewport);
    EXPECT_EQ(kept.GetType(), WT_DERIVED);
    EXPECT_EQ(kept.GetCenter(), 40);
    EXPECT_EQ(kept.GetWidth(), 400);
    EXPECT_EQ(Stored("CT", "CHEST"), "");
    EXPECT_FALSE(NVLUtils::IsBodyPartSpecific(L"CT", L"CHEST"));

    // Yes: CT's presets are compared, so "Lung" is in use; "Soft" is stored beside the copy.
    ASSERT_NO_FATAL_FAILURE(Adjust(viewport, 50, 350));
    std::string inUse;
    Drive({Name(L"Lung", true), Answer(IDYES, nullptr), Answer(IDOK, &inUse), Name(L" Soft ", true),
           Answer(IDYES, nullptr)});
    m_card->AddPreset();
    EXPECT_TRUE(Done());
    EXPECT_EQ(inUse, Msg(30702));
    EXPECT_EQ(Stored("CT", "CHEST"), "Lung\nSoft");
    EXPECT_EQ(Stored("CT"), "Lung");
    EXPECT_TRUE(NVLUtils::IsBodyPartSpecific(L"CT", L"CHEST"));
}

// An image without body part: the box is disabled and unchecked; an empty
// name stays in the dialog (30684), blanks pass it and the card refuses them
// (30700); Cancel stores nothing.
TEST_F(PresetsOnX, RefusedNamesAndAnImageWithoutBodyPart) {
    {
        CDlgAddWindowLevel dialog(nullptr, L" CT ", L"  ", true);
        EXPECT_FALSE(dialog.IsBodyPartOnly()) << "nothing to keep the preset to";
    }
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_NO_FATAL_FAILURE(Adjust(viewport, 40, 400));
    bool enabled = true;
    int checked = -1;
    std::string group, empty, blank;
    bool stillOpen = false;
    Drive({[&] {
               CDialog* dialog = NTest::ShownDialog(CDlgAddWindowLevel::kTemplate);
               if (!dialog) return false;
               auto* box = static_cast<CButton*>(dialog->GetDlgItem(CDlgAddWindowLevel::kBodyPartOnly));
               enabled = box->IsWindowEnabled() != FALSE;
               checked = box->GetCheck();
               group = TextOf(dialog->GetDlgItem(CDlgAddWindowLevel::kGroup)).ToUtf8();
               dialog->GetDlgItem(CDlgAddWindowLevel::kName)->SetWindowText(L"");
               Press(dialog, IDOK);
               return true;
           },
           Answer(IDOK, &empty),
           [&] {
               stillOpen = NTest::ShownDialog(CDlgAddWindowLevel::kTemplate) != nullptr;
               return true;
           },
           Name(L"   ", false), Answer(IDOK, &blank),
           [&] {
               CDialog* dialog = NTest::ShownDialog(CDlgAddWindowLevel::kTemplate);
               if (!dialog || NTest::ShownDialog(kMessageBox)) return false;
               Press(dialog, IDCANCEL);
               return true;
           }});
    m_card->AddPreset();
    EXPECT_TRUE(Done());
    EXPECT_FALSE(enabled);
    EXPECT_EQ(checked, BST_UNCHECKED);
    EXPECT_EQ(group, "CT");
    EXPECT_EQ(empty, Msg(30684));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(blank, Msg(30700));
    EXPECT_EQ(Stored("CT"), "Lung");
    EXPECT_TRUE(m_card->CanAddPreset()) << "the window is still the unnamed one";
}

// The delete text shows for a user's preset everywhere, for an image's own
// preset (type 3) only on a QC desktop; elsewhere that window offers adding, disabled.
TEST_F(PresetsOnX, AnImagesOwnPresetIsDeletedOnlyOnQualityControlDesktops) {
    for (EModuleOrigin origin : {MODULE_ORIGIN_VIEWER, MODULE_ORIGIN_QC}) {
        SCOPED_TRACE(origin);
        if (m_desk) {
            NTest::CloseDeskTopAnsweringOk(m_desk);
            m_desk = nullptr;
        }
        m_origin = origin;
        ASSERT_NO_FATAL_FAILURE(NewDesk());
        CLVViewport* viewport = Show(1, 0);
        ASSERT_NO_FATAL_FAILURE(UseImagePreset(viewport));
        ASSERT_EQ(m_card->GetWindow().GetType(), WT_DICOM);
        const bool qc = origin == MODULE_ORIGIN_QC;
        EXPECT_EQ(m_card->CanDeletePreset(), qc);
        EXPECT_FALSE(m_card->CanAddPreset());
        EXPECT_EQ(ButtonText(), Msg(qc ? 30820 : 30819));
        EXPECT_EQ(ButtonEnabled(), qc);
    }
}

SECAssignKeyDlg* ShownKeyDialog() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (auto* dialog = dynamic_cast<SECAssignKeyDlg*>(w))
            if (dialog->IsWindowVisible()) return dialog;
    return nullptr;
}

// A key picked in the key dialog by xdotool goes to the new preset's command:
// pressing it in the desktop window gives the viewport the preset.
TEST_F(PresetsOnX, AShortcutPickedForANewPresetAppliesIt) {
    NTest::CCardDeskWnd::withMenu = true;
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_NO_FATAL_FAILURE(Adjust(viewport, 40, 400));
    ASSERT_NO_FATAL_FAILURE(FocusFrame());
    DWORD picked = 0;
    bool clicked = false;
    Drive({[&] {
               CDialog* dialog = NTest::ShownDialog(CDlgAddWindowLevel::kTemplate);
               if (!dialog || !dialog->IsWindowVisible()) return false;
               Press(dialog, CDlgAddWindowLevel::kShortcut);
               return true;
           },
           [&] {
               SECAssignKeyDlg* keys = ShownKeyDialog();
               if (!keys) return false;
               CWnd* field = keys->GetDlgItem(SECAssignKeyDlg::IDC_HOTKEY);
               if (!clicked) {
                   CRect r;
                   field->GetWindowRect(&r);
                   const CPoint c = r.CenterPoint();
                   NTest::Xdo("mousemove --sync " + std::to_string(c.x + 2) + " " + std::to_string(c.y + 2) +
                              " mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
                   clicked = true;
                   return false;
               }
               const CWnd* focus = CWnd::GetFocus();
               if (!focus || focus->m_hWnd != field->m_hWnd) return false;
               NTest::Xdo("key --clearmodifiers ctrl+F9");
               return true;
           },
           [&] {
               SECAssignKeyDlg* keys = ShownKeyDialog();
               auto* field = keys ? dynamic_cast<SECHotKeyCtrl*>(keys->GetDlgItem(SECAssignKeyDlg::IDC_HOTKEY)) : nullptr;
               if (!field || !field->GetHotKey()) return false;
               picked = field->GetHotKey();
               Press(keys, IDOK);
               return true;
           },
           Name(L"Soft tissue", false)});
    m_card->AddPreset();
    EXPECT_TRUE(Done());
    ASSERT_NE(picked, 0u);
    EXPECT_EQ(Stored("CT"), "Lung\nSoft tissue");
    CUIShortcutTable* table = NShortcut::GetCurrentShortCutTable();
    ASSERT_NE(table, nullptr) << "the desktop's shortcuts";
    const int at = table->FindAccel(picked);
    ASSERT_GE(at, 0) << "the key is bound to the preset's command";
    EXPECT_GE((*table)[at].cmd, 10298u);
    EXPECT_LE((*table)[at].cmd, 10397u);

    // Another window, then the key in the desktop window.
    ASSERT_NO_FATAL_FAILURE(Adjust(viewport, 10, 100));
    ASSERT_NO_FATAL_FAILURE(FocusFrame());
    ASSERT_TRUE(NTest::Xdo("key --clearmodifiers ctrl+F9"));
    EXPECT_TRUE(Pump([&] { return Window(viewport).GetCenter() == 40 && Window(viewport).GetWidth() == 400; }))
        << Window(viewport).GetCenter() << "/" << Window(viewport).GetWidth();
}

} // namespace
