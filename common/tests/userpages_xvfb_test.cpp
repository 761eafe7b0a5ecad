// The study-status permission page and the user-profile page on a real X
// display (Xvfb), driven by xdotool as a user would: check boxes clicked
// and OK pressed leave the two statuses in the user's store (read with
// sqlite3); a profile chosen in the file dialog and confirmed is the one
// the next start loads, even after another one was chosen and declined.
#include "common/desktop/lvpropstatuspermissions.h"
#include "common/desktop/lvuserprofiles.h"
#include "common/desktop/proplvuserprofiles.h"
#include "langbundles.h"
#include "platform/ui/controls.h"
#include "qt_dialog_fixture.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Opens through CreateIndirect and not a modal call, so the test body runs on after Open and pumps
// the events itself.
class CUserPagesSheet : public CPropertySheet {
public:
    CUserPagesSheet() : CPropertySheet(L"Preferences") {}
    BOOL Open() { return CreateIndirect(MakeTemplate(), nullptr); }
};

// Shared ground of the tests: the sheet under test, a timer that acts as the user while a dialog
// is open, and m_step, which tells the test body how far that timer has got. Mouse and keyboard
// input goes through xdotool, so it reaches the widgets by way of the X server.
class UserPagesOnX : public NTest::CQtDialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool sqlite3 >/dev/null"), 0)
            << "xdotool and sqlite3 are needed: scripts/deps.sh installs them";
    }
    // An ASSERT inside a called function leaves that function alone, so HasFatalFailure is asked
    // after each helper. Without it the set-up would go on with a half-built fixture.
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        if (HasFatalFailure()) return;
        // Parks the pointer far from 80,80, where ShowSheet puts the sheet.
        ASSERT_TRUE(Xdo("mousemove 1275 1020"));
    }
    // The timer stops first because its handler uses the fixture and m_sheet. The window is
    // destroyed before its C++ object goes, and the base class comes last, undoing SetUp in
    // reverse. GetSafeHwnd is asked because the window may already be gone after OK.
    void TearDown() override {
        m_driver.stop();
        if (m_sheet && m_sheet->GetSafeHwnd()) m_sheet->DestroyWindow();
        m_sheet.reset();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 20) { return NTest::PumpUntil(m_app, done, seconds); }
    static bool Xdo(const std::string& args) { return NTest::Run("xdotool " + args + " 2>&1") == 0; }
    static bool ClickAt(int x, int y) {
        // The detour by 0,0 makes a real movement onto the target even if the pointer already
        // rests there. With --sync the click waits until the pointer has arrived.
        return Xdo("mousemove 0 0 mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    // Needs an existing control whose centre is on screen and uncovered: the click lands on
    // whatever window lies at that point.
    static bool ClickOn(CWnd* control) {
        CRect r;
        control->GetWindowRect(&r);
        return ClickAt(r.CenterPoint().x, r.CenterPoint().y);
    }
    // The page is a local of the calling test and is passed as a bare pointer. It has to be
    // constructed and added before Open creates the windows.
    void ShowSheet(CPropertyPage* page) {
        m_sheet = std::make_unique<CUserPagesSheet>();
        m_sheet->AddPage(page);
        ASSERT_TRUE(m_sheet->Open());
        // The two flags make the null window and the zero sizes ignored, so the sheet just moves
        // to 80,80.
        m_sheet->SetWindowPos(nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_sheet->ShowWindow(SW_SHOW);
        // Asks the X server and not the toolkit, since clicks can reach the sheet only once it is
        // mapped there. The anchored name keeps out windows whose title merely contains the word.
        ASSERT_TRUE(Pump([] {
            std::string id;
            return NTest::Run("xdotool search --onlyvisible --name '^Preferences$' 2>/dev/null", &id) == 0 &&
                   !id.empty();
        })) << "the sheet was never mapped";
    }
    // Waits for the sheet to disappear, so the OK has been handled before a test reads the store.
    // If the page kept the sheet open, this returns false after the 20 seconds of Pump.
    bool PressOk() {
        if (!ClickOn(m_sheet->GetDlgItem(IDOK))) return false;
        return Pump([&] { return !m_sheet->IsWindowVisible(); });
    }
    // The values of the user's store under keys whose path ends so, "name=value", as sqlite3 reads them.
    std::vector<std::string> Stored(const std::string& pathEnd, const std::string& name = "%") {
        std::string out;
        // Roots are keys whose parent is no existing id; each deeper level adds '/' and its name.
        // A pathEnd with a leading slash therefore matches whole names: "/Viewing" does not match
        // a key called "PreViewing". Both arguments go into LIKE patterns, where % and _ are
        // wildcards. The sorting gives the tests a fixed order to compare with.
        const std::string query =
            "WITH RECURSIVE p(id, path) AS (SELECT id, name FROM keys WHERE parent NOT IN (SELECT id FROM keys)"
            " UNION ALL SELECT k.id, p.path || '/' || k.name FROM keys k JOIN p ON k.parent = p.id)"
            " SELECT v.name || '=' || CAST(v.data AS TEXT) FROM vals v JOIN p ON v.key = p.id"
            " WHERE p.path LIKE '%" +
            pathEnd + "' AND v.name LIKE '" + name + "' ORDER BY v.name";
        // EXPECT, since ASSERT cannot be used in a function that returns a value. Error text of
        // sqlite3 is merged into out and so shows up in the failure message.
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0) << out;
        std::vector<std::string> values;
        // Splits at line ends without an empty last entry. For "Value000=\nValue003=READ\n" the
        // ends are found at 9 and 23, and at becomes 10, then 24, which is the size and ends the
        // loop. A last line without a line end is taken up to the end of the text.
        for (std::size_t at = 0; at < out.size();) {
            const std::size_t end = out.find('\n', at);
            values.push_back(out.substr(at, end - at));
            at = end == std::string::npos ? out.size() : end + 1;
        }
        return values;
    }
    // A visible top-level window of ours other than the sheet: the question.
    CWnd* OtherWindow() const {
        // Gives the first match in the toolkit's order, or null when the sheet stands alone.
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w != m_sheet.get() && w->IsWindowVisible()) return w;
        return nullptr;
    }
    // Answers the file dialog with the path typed in, then the question with the button.
    void AnswerNextChoice(const std::string& path, UINT button) {
        m_step = 0;
        // Drops the handler of an earlier choice, which would otherwise react to the same ticks
        // with its old path.
        QObject::disconnect(&m_driver, nullptr, nullptr, nullptr);
        QObject::connect(&m_driver, &QTimer::timeout, [this, path, button] {
            if (m_step == 0) {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!files || !files->isVisible()) return;
                // xdotool types into the focused window, so the dialog is activated first and the
                // typing left to a later tick.
                if (!files->isActiveWindow()) {
                    files->activateWindow();
                    return;
                }
                // The step moves on before the typing, so no later tick can type the path a second
                // time.
                m_step = 1;
                Xdo("type --delay 10 '" + path + "'");
                Xdo("key --delay 60 Return");
            } else if (m_step == 1) {
                CWnd* box = OtherWindow();
                CWnd* answer = box ? box->GetDlgItem(static_cast<int>(button)) : nullptr;
                // The window or its button may not be up yet; the next tick, 50 ms later, looks
                // again.
                if (!answer || !answer->IsWindowVisible()) return;
                m_step = 2;
                ClickOn(answer);
            }
        });
        m_driver.start(50);
    }

    NTagWidgetsTest::BundleList m_bundles;
    std::unique_ptr<CUserPagesSheet> m_sheet;
    QTimer m_driver;
    int m_step = 0;
};

TEST_F(UserPagesOnX, ClickedStatusesAreTheModulesOnlyPermissionsAfterOk) {
    CGKey states;
    ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
    int n = 1;
    for (const wchar_t* state : {L"SCHEDULED", L"ARRIVED", L"READ", L"VERIFIED"})
        ASSERT_TRUE(states.SetTagCString(std::to_wstring(n++).c_str(), state));
    MachineKey(L"Modules\\Viewing");
    CGKey module;
    ASSERT_TRUE(module.OpenUser(L"Modules\\Viewing"));
    ASSERT_TRUE(module.SetTagCString(L"Name", L"Viewing"));
    ASSERT_TRUE(module.OpenUser(L"Modules\\Viewing"));
    CGKey stale;
    ASSERT_TRUE(stale.Open(module, L"StudyStatuses\\DICOM", true));
    // ARRIVED is stored in advance as Value002, the number of its row in the list, so the page has
    // to show row 2 checked.
    ASSERT_TRUE(stale.SetTagCString(L"Value002", L"ARRIVED"));
    stale.Close();

    CLVPropStatusPermissions page;
    page.Construct(0, module);
    ShowSheet(&page);
    QListWidget* widget = nullptr;
    // Recognises the list by its five rows, one more than the four statuses: row 0 comes before
    // them, so row 3 is READ.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* list = qobject_cast<QListWidget*>(w); list && list->isVisible() && list->count() == 5) widget = list;
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->count(), 5);
    // Qt toggles an item when its check indicator is clicked, not its text, so the style is asked
    // where the box lies. HasCheckIndicator makes the style reserve that box. The rectangle is
    // relative to the viewport and xdotool needs screen coordinates, hence mapToGlobal.
    auto checkBoxOf = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(widget);
        option.rect = widget->visualItemRect(widget->item(row));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
        return widget->viewport()->mapToGlobal(box.center());
    };
    auto checked = [&](int row) {
        return page.GetStatusList().SendMessage(WM_UI_CHECKLISTBOX, static_cast<WPARAM>(row),
                                                CUICheckListBoxEx::kGetCheck) == BST_CHECKED;
    };
    ASSERT_TRUE(checked(2)) << "the stored status is checked";
    // Rows 0 and 3 become checked and row 2 unchecked. Each toggle is awaited before the next
    // click.
    for (int row : {0, 3, 2}) {
        const bool was = checked(row);
        ASSERT_TRUE(ClickAt(checkBoxOf(row).x(), checkBoxOf(row).y()));
        ASSERT_TRUE(Pump([&] { return checked(row) != was; })) << "a click did not toggle row " << row;
    }
    ASSERT_TRUE(PressOk());
    // Row 0 is stored with empty text and row 3 as READ, while the earlier Value002 has to be
    // gone.
    EXPECT_EQ(Stored("/Modules/Viewing/StudyStatuses/DICOM"), (std::vector<std::string>{"Value000=", "Value003=READ"}));
    // This value lies one level above DICOM; its presence is checked, not its content.
    EXPECT_EQ(Stored("/Modules/Viewing/StudyStatuses", "AllowSetBack").size(), 1u);
}

TEST_F(UserPagesOnX, TheConfirmedProfileIsLoadedNotTheLastOneChosen) {
    const std::string folder = m_dir / "profiles";
    ::mkdir(folder.c_str(), 0755);
    CGKey app = MachineKey();
    ASSERT_TRUE(app.SetTagCString(L"UserProfilesDir", CString::FromUtf8(folder)));
    CGKey user;
    MachineKey(L"Viewer");
    ASSERT_TRUE(user.OpenUser(L"Viewer"));
    ASSERT_TRUE(user.SetTagCString(L"Colour", L"blue"));
    const std::string day = folder + "/Day.xml", night = folder + "/Night.xml";
    ASSERT_TRUE(NLVUserProfiles::SaveUserProfile(CString::FromUtf8(day), L"Day"));
    ASSERT_TRUE(NLVUserProfiles::SaveUserProfile(CString::FromUtf8(night), L"Night"));

    CPropLVUserProfiles page;
    page.Construct(0);
    ShowSheet(&page);
    EXPECT_FALSE(page.GetDlgItem(static_cast<int>(CPropLVUserProfiles::IDC_LOAD_FOR_ALL))->IsWindowVisible())
        << "level 0 does not offer a profile for all users";
    EXPECT_FALSE(page.GetDlgItem(static_cast<int>(CPropLVUserProfiles::IDC_SAVE_AS_DEFAULT))->IsWindowVisible());
    CWnd* name = page.GetDlgItem(static_cast<int>(CPropLVUserProfiles::IDC_PROFILE_NAME));
    auto shown = [&] {
        CString text;
        name->GetWindowText(text);
        return text.ToUtf8();
    };

    // Day is chosen and confirmed.
    AnswerNextChoice(day, IDYES);
    ASSERT_TRUE(ClickOn(page.GetDlgItem(static_cast<int>(CPropLVUserProfiles::IDC_LOAD))));
    // The name appears after the answer has been handled, so both conditions are awaited.
    ASSERT_TRUE(Pump([&] { return m_step == 2 && shown() == "Day"; })) << "step " << m_step << ", shown " << shown();
    // Night is chosen, and declined.
    AnswerNextChoice(night, IDNO);
    ASSERT_TRUE(ClickOn(page.GetDlgItem(static_cast<int>(CPropLVUserProfiles::IDC_LOAD))));
    // Declining leaves the name as it was, so the end is seen by both windows being gone. Step 2
    // is needed too, as no window is open before the file dialog appears either.
    ASSERT_TRUE(Pump([&] { return m_step == 2 && !OtherWindow() && !QApplication::activeModalWidget(); }))
        << "step " << m_step;
    // The page's path follows the last choice, even a declined one, while the name shown and the
    // stored value keep to the confirmed one.
    EXPECT_EQ(page.GetProfilePath().ToUtf8(), night);
    EXPECT_EQ(shown(), "Day");

    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Stored("/Lumivue/8.0", "SelectNewProfile"), (std::vector<std::string>{"SelectNewProfile=" + day}));
}

TEST_F(UserPagesOnX, ASavedProfileBecomesTheDefaultOfAllUsers) {
    const NTest::CTempDir program;
    CGKey::AddExpand(L"PROGRAMDIR", CString::FromUtf8(program.Path()));
    ::mkdir((program / "Registry").c_str(), 0755);
    const std::string folder = m_dir / "profiles";
    CGKey app = MachineKey();
    ASSERT_TRUE(app.SetTagCString(L"UserProfilesDir", CString::FromUtf8(folder)));
    CGKey user;
    MachineKey(L"Viewer");
    ASSERT_TRUE(user.OpenUser(L"Viewer"));
    ASSERT_TRUE(user.SetTagCString(L"Colour", L"amber"));
    const std::string evening = folder + "/Evening.xml";
    const std::string standard = NLVUserProfiles::GetDefaultProfilePath().ToUtf8();
    // Stops the test unless PROGRAMDIR leads to the temporary folder, since the default profile is
    // written to this path later on.
    ASSERT_EQ(standard, program / "Registry/DefaultUserProfile.xml") << "another program folder was registered first";

    CPropLVUserProfiles page;
    page.Construct(1);
    ShowSheet(&page);
    ASSERT_TRUE(page.GetDlgItem(static_cast<int>(CPropLVUserProfiles::IDC_LOAD_FOR_ALL))->IsWindowVisible());

    // Saved under a name typed without extension, in the folder the page made.
    m_step = 0;
    QObject::disconnect(&m_driver, nullptr, nullptr, nullptr);
    // No question is answered when saving, so the step goes straight from 0 to 2. The next
    // AnswerNextChoice replaces this handler.
    QObject::connect(&m_driver, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (m_step != 0 || !files || !files->isVisible()) return;
        if (!files->isActiveWindow()) {
            files->activateWindow();
            return;
        }
        m_step = 2;
        Xdo("type --delay 10 '" + folder + "/Evening'");
        Xdo("key --delay 60 Return");
    });
    m_driver.start(50);
    ASSERT_TRUE(ClickOn(page.GetDlgItem(static_cast<int>(CPropLVUserProfiles::IDC_SAVE))));
    ASSERT_TRUE(Pump([&] { return m_step == 2 && !QApplication::activeModalWidget(); }));
    std::string out;
    // Reads the saved file with a separate tool. XPath string() gives empty text for a missing
    // tag, which the comparison below would catch; xmllint adds the line end.
    ASSERT_EQ(
        NTest::Run("xmllint --xpath 'string(//key[@name=\"Viewer\"]/tag[@name=\"Colour\"])' '" + evening + "' 2>&1",
                   &out),
        0)
        << out;
    EXPECT_EQ(out, "amber\n");

    AnswerNextChoice(evening, IDYES);
    ASSERT_TRUE(ClickOn(page.GetDlgItem(static_cast<int>(CPropLVUserProfiles::IDC_LOAD_FOR_ALL))));
    // Waits until the page has registered the Yes, not just until the button was clicked.
    ASSERT_TRUE(Pump([&] { return m_step == 2 && page.IsLoadForAllConfirmed() && !OtherWindow(); }));
    ASSERT_TRUE(PressOk());
    // After OK the default profile has the same content as the chosen file, and the application's
    // settings name the default's path, not the chosen one.
    EXPECT_EQ(NTest::ReadFile(standard), NTest::ReadFile(evening));
    CGKey settings;
    CString recorded;
    ASSERT_TRUE(settings.OpenApp(L"UserSettings"));
    ASSERT_TRUE(settings.GetTagCString(&recorded, L"0"));
    EXPECT_EQ(recorded.ToUtf8(), standard);
}

} // namespace
