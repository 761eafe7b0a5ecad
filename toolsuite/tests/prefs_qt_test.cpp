// The preference pages over Qt's offscreen platform, in a sheet of their
// own: the popup-menu page over Common's module information and a
// dispatcher double whose modules fill the worklist's context menu (which
// rows are ticked, what OK stores); the shortcut page over a working table
// tied to a user key (rows, assigning in the key dialog, the reserved keys,
// the reset read back with sqlite3, the export against a committed file and
// to a read-only target); the user preference sheet, also through its
// command as the process's user, once more run as nobody by setpriv.
#include "toolsuite/commands/commoncommandhandler.h"
#include "toolsuite/prefs/dlgsecnewtoolbar.h"
#include "toolsuite/prefs/lvuserpropertysheet.h"
#include "toolsuite/prefs/proplvpopup.h"
#include "toolsuite/prefs/shortcutpropertypage.h"

#include "hostdouble.h"
#include "qt_dialog_driver.h"

#include "common/desktop/lvcustomizeshortcuts.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/popupmenuexclude.h"
#include "paneforge/framework/shortcuttable.h"
#include "platform/ui/assignkey.h"
#include "platform/ui/menu.h"
#include "tagwidgets/tests/langbundles.h"
#include "tagwidgets/username.h"
#include "basecraft/guserinfo.h"
#include "basecraft/security.h"
#include "platform/folders.h"
#include "basecraft/userinfo.h"
#include "testsupport/logcapture.h"
#include "widgetry/messagebox.h"
#include "widgetry/msgstr.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Msg(UINT id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }

class CPrefsSheet : public CPropertySheet {
public:
    CPrefsSheet() : CPropertySheet(L"Preferences") {}
    BOOL Open() { return CreateIndirect(MakeTemplate(), nullptr); }
};

class PrefsOnQt : public NTest::CQtDialogDriveTest {
protected:
    void SetUp() override {
        NTest::CQtDialogDriveTest::SetUp();
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang", "ToolSuite_en-us.lvlang"});
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
        g_pEventDispatcher = &m_host.dispatcher;
    }
    void TearDown() override {
        StopDriving();
        if (m_sheet && m_sheet->GetSafeHwnd()) m_sheet->DestroyWindow();
        m_sheet.reset();
        m_popup.reset();
        m_shortcutPage.reset();
        m_shortcuts.reset();
        g_pEventDispatcher = nullptr;
        CCommonModuleInfo::Instance()->Init(0, nullptr);
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogDriveTest::TearDown();
    }
    void Open(CPropertyPage* page) {
        m_sheet = std::make_unique<CPrefsSheet>();
        m_sheet->AddPage(page);
        ASSERT_TRUE(m_sheet->Open());
        ASSERT_NE(page->GetSafeHwnd(), nullptr);
    }
    void PressOk() { m_sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    // Presses the page's button and answers the message box that follows with the button; its text comes back.
    std::string ClickAnswering(CWnd* page, UINT button, UINT answer) {
        return Answering([&] { page->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }, answer,
                         "button " + std::to_string(button));
    }
    // Runs the action and answers the message box it shows with the button; the box's text comes back.
    std::string Answering(const std::function<void()>& action, UINT answer, const std::string& what) {
        std::string text;
        bool acted = false;
        // The box is found by its class: one owned by no window of the test carries no template id.
        QObject::disconnect(&m_boxes, nullptr, nullptr, nullptr);
        QObject::connect(&m_boxes, &QTimer::timeout, [&] {
            for (CWnd* w : NUi::GetTopLevelWindows()) {
                auto* box = dynamic_cast<CUIMessageBox*>(w);
                if (!box || !box->IsWindowVisible()) continue;
                if (acted) {
                    ADD_FAILURE() << "a second box: " << NTest::WindowText(box);
                    box->PostMessage(WM_COMMAND, IDCANCEL);
                    continue;
                }
                for (CWnd* child = box->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
                    const std::string t = NTest::WindowText(child);
                    if (t.size() > text.size()) text = t;
                }
                acted = true;
                box->PostMessage(WM_COMMAND, answer);
            }
        });
        m_boxes.start(20);
        action();
        m_boxes.stop();
        EXPECT_TRUE(acted) << "no message box after " << what;
        return text;
    }

    QTimer m_boxes;
    NTest::CHostDouble m_host;
    NTagWidgetsTest::BundleList m_bundles;
    std::unique_ptr<CPrefsSheet> m_sheet;
    std::unique_ptr<CPropLVPopup> m_popup;
    std::unique_ptr<CShortcutPropertyPage> m_shortcutPage;
    std::unique_ptr<CCustomizeShortcuts> m_shortcuts;
};

// ---- popup-menu page --------------------------------------------------

class PopupPage : public PrefsOnQt {
protected:
    void SetUp() override {
        PrefsOnQt::SetUp();
        if (HasFatalFailure()) return;
        // What the loaded modules put into the worklist's menu: "Print" twice under two ids, a submenu.
        m_host.dispatcher.fillMenu = [](CMenu* menu) {
            menu->AppendMenu(MF_STRING, 100, L"&Open");
            menu->AppendMenu(MF_SEPARATOR, 0, nullptr);
            CMenu sub;
            sub.CreatePopupMenu();
            sub.AppendMenu(MF_STRING, 110, L"Archive");
            menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"Send &to");
            menu->AppendMenu(MF_STRING, 200, L"Print");
            menu->AppendMenu(MF_STRING, 300, L"Print");
            menu->AppendMenu(MF_STRING, 400, L"Delete");
        };
    }
    static void Store(std::vector<std::pair<unsigned long, CString>> list) {
        RG<unsigned long> ids;
        RG<CString> texts;
        for (const auto& [id, text] : list) {
            ids.Add(id);
            texts.Add(text);
        }
        ASSERT_TRUE(SetPopupmenuExcludes(static_cast<EModuleOrigin>(3), MENU_ORIGIN_QUEUEGRID, ids, texts));
    }
    static std::vector<std::string> Stored() {
        RG<unsigned long> ids;
        RG<CString> texts;
        GetPopupmenuExcludes(static_cast<EModuleOrigin>(3), MENU_ORIGIN_QUEUEGRID, &ids, &texts);
        std::vector<std::string> out;
        for (int i = 0; i < ids.GetSize(); ++i) out.push_back(std::to_string(ids[i]) + " " + texts[i].ToUtf8());
        return out;
    }
    void OpenPage() {
        m_popup = std::make_unique<CPropLVPopup>();
        m_popup->Construct(0);
        Open(m_popup.get());
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        CListBox& list = m_popup->GetCommandList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            const auto check = m_popup->GetCommandList().SendMessage(WM_UI_CHECKLISTBOX, static_cast<WPARAM>(i),
                                                                     CUICheckListBoxEx::kGetCheck);
            rows.push_back((check == 1 ? "[x] " : "[ ] ") + text.ToUtf8());
        }
        return rows;
    }
    void Check(int row, bool on) {
        m_popup->GetCommandList().SendMessage(WM_UI_CHECKLISTBOX, static_cast<WPARAM>(row),
                                              on ? CUICheckListBoxEx::kCheck : CUICheckListBoxEx::kUncheck);
    }
};

TEST_F(PopupPage, ExclusionsTickRowsByTextAndFirstIdAndOkKeepsOnlyWhatTheMenuHolds) {
    // A submenu by its text; "Open" excluded under another id; the second "Print"
    // (300) is the first exclusion of its text; a command of a module not loaded now.
    Store({{4294967295UL, L"Send to"}, {555, L"Open"}, {300, L"Print"}, {200, L"Print"}, {999, L"Unloaded"}});
    OpenPage();
    EXPECT_EQ(m_host.dispatcher.calls.back(), "popup 3 4") << "the unfiltered worklist menu of the data selector";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[x] Open", "[ ] Send to  (menu)", "[x] Print", "[ ] Print",
                                                "[x] Delete"}))
        << "200 is excluded only at the second \"Print\" entry, which is not the first of its text";

    Check(4, false);
    PressOk();
    EXPECT_EQ(Stored(), (std::vector<std::string>{"4294967295 Send to", "300 Print", "400 Delete"}))
        << "the unloaded module's command and the stale entries are dropped";
}

TEST_F(PopupPage, AllCheckedStoresEmptyListsAndCancelStoresNothing) {
    Store({{4294967295UL, L"Send to"}, {400, L"Delete"}});
    OpenPage();
    EXPECT_EQ(Rows()[1], "[ ] Send to  (menu)");
    Check(1, true);
    Check(4, true);
    m_sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"4294967295 Send to", "400 Delete"}));

    m_sheet->DestroyWindow();
    OpenPage();
    Check(1, true);
    Check(4, true);
    PressOk();
    EXPECT_TRUE(Stored().empty());
    RG<CString> raw;
    EXPECT_FALSE(CCommonModuleInfo::Instance()->GetKeyUser().GetTagRGCString(&raw, L"PopupmenuExclude_3_4") &&
                 raw.GetSize() > 0);
}

TEST_F(PopupPage, RowsStayTiedToTheMenuTheyWereMadeOf) {
    OpenPage();
    Check(3, false); // the "Print" of id 300
    // A module loaded meanwhile puts a command in front: OK still stores what the user unchecked.
    m_host.dispatcher.fillMenu = [](CMenu* menu) {
        menu->AppendMenu(MF_STRING, 50, L"New first");
        menu->AppendMenu(MF_STRING, 100, L"Open");
    };
    PressOk();
    EXPECT_EQ(Stored(), (std::vector<std::string>{"300 Print"}));
}

// ---- shortcut page ----------------------------------------------------

ACCEL Accel(BYTE flags, WORD key, WORD cmd) {
    ACCEL a{};
    a.fVirt = static_cast<BYTE>(flags | FVIRTKEY);
    a.key = key;
    a.cmd = cmd;
    return a;
}

class ShortcutPage : public PrefsOnQt {
protected:
    void SetUp() override {
        PrefsOnQt::SetUp();
        if (HasFatalFailure()) return;
        MachineKey(L"Modules\\Viewing\\DeskTop");
        ASSERT_TRUE(m_desk.OpenUser(L"Modules\\Viewing\\DeskTop"));
    }
    void OpenPage(std::vector<ACCEL> accels) {
        CUICommandList commands;
        commands.Add(CUICommand(10001, L"  Open study", L"Opens the selected study", false));
        commands.Add(CUICommand(10002, L"Print", L"Prints the active viewport", false));
        commands.Add(CUICommand(10003, L"   ", L"no row", false));
        commands.Add(CUICommand(10004, L"Delete image", L"Deletes the image", false));
        commands.Add(CUICommand(10005, L"Zoom", L"", false));
        commands.Add(CUICommand(10006, L"Next image", L"Shows the next image", false));
        auto table = std::make_unique<CUIShortcutTable>(&m_desk, CString());
        table->RemoveAll();
        for (const ACCEL& a : accels) table->Add(a);
        m_shortcuts = std::make_unique<CCustomizeShortcuts>(commands, std::move(table));
        m_shortcutPage = std::make_unique<CShortcutPropertyPage>(nullptr, m_shortcuts.get());
        Open(m_shortcutPage.get());
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        CListCtrl& list = m_shortcutPage->GetCommandList();
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetItemText(i, 0).ToUtf8() + "|" + list.GetItemText(i, 1).ToUtf8());
        return rows;
    }
    void Select(int row) {
        CListCtrl& list = m_shortcutPage->GetCommandList();
        for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    std::string Description() {
        CString text;
        m_shortcutPage->GetDlgItemText(static_cast<int>(CShortcutPropertyPage::IDC_DESCRIPTION), text);
        return text.ToUtf8();
    }
    std::string StoredKeys() {
        std::string out;
        const std::string query =
            "SELECT count(*) FROM vals WHERE name = 'AcceleratorKeys'";
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Answers the browser with the path: the first look at it notes where it
    // started; the path is then chosen and typed into the name field each
    // poll until the dialog holds it, and accepted. (Of a file that does not
    // exist yet, selectFile may keep the name the dialog started with while
    // its folder loads, and a typed name may not count until then.)
    void ChooseInBrowser(const std::string& path) {
        QObject::disconnect(&m_poll, nullptr, nullptr, nullptr);
        m_browserStart.clear();
        QObject::connect(&m_poll, &QTimer::timeout, [this, path] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    if (m_browserStart.empty()) m_browserStart = d->selectedFiles().value(0).toStdString();
                    if (d->selectedFiles().value(0).toStdString() != path) {
                        d->selectFile(QString::fromStdString(path));
                        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                            name->setText(QString::fromStdString(path));
                        continue;
                    }
                    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
                    m_poll.stop();
                }
        });
        m_poll.start(20);
    }

    CGKey m_desk;
    QTimer m_poll;
    std::string m_browserStart;
};

TEST_F(ShortcutPage, RowsShowTrimmedNamesAndKeysInTableOrder) {
    OpenPage({Accel(FCONTROL, 'P', 10002), Accel(0, 0x74 /* F5 */, 10002), Accel(0, 0x2E, 10004),
              Accel(FCONTROL, 'O', 10001)});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Open study|Ctrl+O", "Print|Ctrl+P, F5", "Delete image|Delete",
                                                "Zoom|", "Next image|"}));
    EXPECT_EQ(static_cast<UINT>(m_shortcutPage->GetCommandList().GetItemData(2)), 10004u);

    Select(1);
    EXPECT_EQ(Description(), "Prints the active viewport");
    Select(-1);
    EXPECT_EQ(Description(), "");
}

TEST_F(ShortcutPage, AnAssignedKeyShowsInItsRowAndMarksTheShortcutsChanged) {
    OpenPage({Accel(FCONTROL, 'P', 10002)});
    Select(3); // Zoom
    // The kit's key dialog is built from a template of its own, which names no id: it is found by its class.
    bool assigned = false;
    QObject::disconnect(&m_poll, nullptr, nullptr, nullptr);
    QObject::connect(&m_poll, &QTimer::timeout, [&] {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            auto* dialog = dynamic_cast<SECAssignKeyDlg*>(w);
            if (!dialog || !dialog->IsWindowVisible()) continue;
            auto* field = dynamic_cast<SECHotKeyCtrl*>(dialog->GetDlgItem(SECAssignKeyDlg::IDC_HOTKEY));
            if (!field) continue;
            field->SetHotKey(static_cast<DWORD>('Z') | (static_cast<DWORD>(HOTKEYF_ALT) << 8));
            dialog->PostMessage(WM_COMMAND, IDOK);
            assigned = true;
            m_poll.stop();
        }
    });
    m_poll.start(20);
    m_shortcutPage->SendMessage(WM_COMMAND, MAKEWPARAM(CShortcutPropertyPage::IDC_ASSIGN, BN_CLICKED), 0);
    m_poll.stop();
    ASSERT_TRUE(assigned);
    EXPECT_EQ(Rows()[3], "Zoom|Alt+Z");
    EXPECT_TRUE(m_shortcuts->IsChanged());
    EXPECT_EQ(Description(), "");

    // Without a selection the page says so and opens no dialog.
    Select(-1);
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_ASSIGN, IDOK), Msg(10348));
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_REMOVE, IDOK), Msg(10349));
}

TEST_F(ShortcutPage, ReservedKeysAreKeptAndOtherKeysRemoved) {
    // "Next image": Ctrl+N before the reserved plain Right arrow; Delete with Shift is not reserved.
    OpenPage({Accel(0, 0x2E, 10004), Accel(FCONTROL, 'N', 10006), Accel(0, 0x27, 10006),
              Accel(FSHIFT, 0x2E, 10002), Accel(FCONTROL, 'P', 10002)});
    Select(2);
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_REMOVE, IDOK), Msg(10350));
    Select(4);
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_REMOVE, IDOK), Msg(10350));
    EXPECT_EQ(Rows()[2], "Delete image|Delete");
    EXPECT_EQ(Rows()[4], "Next image|Ctrl+N, Right") << "a removal meeting a reserved key removes nothing";
    EXPECT_FALSE(m_shortcuts->IsChanged());

    Select(1);
    m_shortcutPage->SendMessage(WM_COMMAND, MAKEWPARAM(CShortcutPropertyPage::IDC_REMOVE, BN_CLICKED), 0);
    EXPECT_EQ(Rows()[1], "Print|");
    EXPECT_EQ(m_shortcuts->GetShortcutTable()->GetSize(), 3);
    EXPECT_TRUE(m_shortcuts->IsChanged());
}

TEST_F(ShortcutPage, ConfirmedResetDeletesTheStoredShortcutsAtOnce) {
    {
        CUIShortcutTable stored(&m_desk, CString());
        stored.RemoveAll();
        stored.Add(Accel(FCONTROL, 'P', 10002));
        ASSERT_TRUE(stored.Save());
    }
    ASSERT_EQ(StoredKeys(), "1");
    OpenPage({Accel(FCONTROL, 'P', 10002)});
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_RESET, IDCANCEL), Msg(10351));
    EXPECT_EQ(StoredKeys(), "1");
    EXPECT_FALSE(m_shortcuts->IsChanged());

    ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_RESET, IDOK);
    EXPECT_EQ(StoredKeys(), "0") << "before the sheet ends";
    EXPECT_EQ(Rows()[1], "Print|");
    EXPECT_TRUE(m_shortcuts->IsChanged());
}

TEST_F(ShortcutPage, ExportWritesTheCommittedListAndRefusesAReadOnlyTarget) {
    OpenPage({Accel(FCONTROL, 'P', 10002), Accel(0, 0x74, 10002), Accel(0, 0x2E, 10004),
              Accel(FCONTROL | FSHIFT, 'O', 10001)});
    const std::string target = m_dir / "out/list.txt";
    std::filesystem::create_directories(m_dir / "out");

    ChooseInBrowser(target);
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_EXPORT, IDOK), Msg(10212));
    EXPECT_EQ(std::filesystem::path(m_browserStart).filename(), "shortcuts.txt");
    std::string out;
    EXPECT_EQ(NTest::Run("cmp '" + target + "' '" LV_TOOLSUITE_TESTS "/shortcuts_export.txt' 2>&1", &out), 0)
        << out;

    // An existing file is replaced only when the user agrees.
    { std::ofstream(target) << "old"; }
    ChooseInBrowser(target);
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_EXPORT, IDNO),
              CUIMsgStr(10117, 1).operator<<(CString::FromUtf8(target)).ToString().ToUtf8());
    EXPECT_EQ(NTest::ReadLines(target), (std::vector<std::string>{"old"}));

    // Read-only: 10102 and nothing else, the file untouched.
    ::chmod(target.c_str(), 0444);
    ChooseInBrowser(target);
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_EXPORT, IDOK),
              CUIMsgStr(10102, 1).operator<<(CString::FromUtf8(target)).ToString().ToUtf8());
    EXPECT_EQ(NTest::ReadLines(target), (std::vector<std::string>{"old"}));
    ::chmod(target.c_str(), 0644);

    // A folder that cannot take the file: the failure is logged and reported, with no success message after it.
    NTest::CLogCapture log(m_dir / "log.txt");
    ChooseInBrowser(m_dir / "missing/list.txt");
    EXPECT_EQ(ClickAnswering(m_shortcutPage.get(), CShortcutPropertyPage::IDC_EXPORT, IDOK), Msg(10211));
    StopDriving();
    EXPECT_EQ(NTest::ShownDialog(kMessageBox), nullptr);
    EXPECT_NE(log.Text().find("Could not write statistics to file"), std::string::npos) << log.Text();
}

// ---- user preference sheet --------------------------------------------

class COpenUserSheet : public CLVUserPropertySheet {
public:
    explicit COpenUserSheet(int level) : CLVUserPropertySheet(level) {}
    BOOL Open() { return CreateIndirect(MakeTemplate(), nullptr); }
};

class UserSheet : public PrefsOnQt {
protected:
    void SetUp() override {
        PrefsOnQt::SetUp();
        if (HasFatalFailure()) return;
        // A stored name: reading it asks nothing.
        NVevavAzo::SetUserName(L"Doe^Jane");
        NVevavAzo::SetUserOrganization(L"Radiology");
        m_oldData = NGUserInfo::GetApplicationDataURL();
        std::filesystem::create_directories(m_dir / "appdata");
        for (const char* file : {"Common_en-us.lvlang", "Common_de-de.lvlang", "ToolSuite_fr-fr.lvlang",
                                 "Common.lvlang"})
            std::ofstream(m_dir / (std::string("appdata/") + file)) << "x";
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_dir / "appdata"));
    }
    void TearDown() override {
        if (m_user && m_user->GetSafeHwnd()) m_user->DestroyWindow();
        m_user.reset();
        NGUserInfo::SetApplicationDataURL(m_oldData);
        PrefsOnQt::TearDown();
    }
    void OpenSheet(int level) {
        // The modules' keys, as an installation has them.
        MachineKey(L"Modules\\Selector");
        MachineKey(L"Modules\\Connection");
        m_user = std::make_unique<COpenUserSheet>(level);
        ASSERT_TRUE(m_user->Open());
        ASSERT_NE(m_user->GetGeneralPage().GetSafeHwnd(), nullptr);
    }
    // The sheet itself is not shown: a control's own style says whether it would be.
    bool Shown(UINT id) { return (Item(id)->GetStyle() & WS_VISIBLE) != 0; }
    CWnd* Item(UINT id) { return m_user->GetGeneralPage().GetDlgItem(static_cast<int>(id)); }
    // Counts of values of the name, in the user's and in the machine's store.
    std::string Count(const std::string& file, const std::string& value, const std::string& key = "") {
        std::string out;
        std::string query = "SELECT count(*) FROM vals v JOIN keys k ON v.key = k.id WHERE v.name = '" + value + "'";
        if (!key.empty()) query += " AND k.name = '" + key + "'";
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + file + "' \"" + query + "\" 2>&1", &out), 0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    void Lock(bool machine, bool on) {
        CGKey parent, permissions;
        ASSERT_TRUE(machine ? parent.OpenApp(CString(), true) : parent.OpenUser());
        ASSERT_TRUE(permissions.Open(parent, L"Permissions", true));
        if (on) ASSERT_TRUE(permissions.SetBOOL(L"CustomizeUI", TRUE));
        else permissions.DeleteTag(L"CustomizeUI");
    }

    std::unique_ptr<COpenUserSheet> m_user;
    CString m_oldData;
};

TEST_F(UserSheet, CancelWritesNothing) {
    OpenSheet(1);
    // Whatever is in the store now must come from the sheet.
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() +
                         "' \"DELETE FROM vals WHERE name IN ('UserName', 'UserOrganization')\""),
              0);
    m_user->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(Count(UserFile(), "UserName"), "0");
    EXPECT_EQ(Count(UserFile(), "UserOrganization"), "0");
}

TEST_F(UserSheet, OkWritesNameAndBothLockTagsEvenUnchanged) {
    Lock(false, true);
    OpenSheet(1);
    EXPECT_TRUE(m_user->GetGeneralPage().IsUserLocked());
    // The stores now hold the opposite of what the sheet shows, unchanged:
    // only a sheet that writes all it shows puts them right.
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() +
                         "' \"DELETE FROM vals WHERE name IN ('UserName', 'UserOrganization')\""),
              0);
    Lock(false, false);
    Lock(true, true);
    ASSERT_EQ(Count(UserFile(), "CustomizeUI", "Permissions"), "0");
    ASSERT_EQ(Count(MachineFile(), "CustomizeUI", "Permissions"), "1");
    const std::string text = ClickAnswering(m_user.get(), IDOK, IDOK);
    EXPECT_EQ(text, Msg(30833));
    EXPECT_EQ(Count(UserFile(), "UserName"), "1");
    EXPECT_EQ(Count(UserFile(), "UserOrganization"), "1");
    EXPECT_EQ(NVevavAzo::GetUserNameW().ToUtf8(), "Doe^Jane");
    EXPECT_EQ(Count(UserFile(), "CustomizeUI", "Permissions"), "1") << "the lock the sheet shows";
    EXPECT_EQ(Count(MachineFile(), "CustomizeUI", "Permissions"), "0");
}

TEST_F(UserSheet, TheMachineLockBoxIsAnAdministratorsAndLocksTheUsersBox) {
    OpenSheet(0);
    EXPECT_FALSE(Shown(CPropLVUserGeneral::IDC_MACHINE_LOCK));
    EXPECT_FALSE(Item(CPropLVUserGeneral::IDC_MACHINE_LOCK)->IsWindowEnabled());
    EXPECT_TRUE(Item(CPropLVUserGeneral::IDC_USER_LOCK)->IsWindowEnabled());
    m_user->DestroyWindow();

    Lock(true, true);
    OpenSheet(1);
    auto* machine = static_cast<CButton*>(Item(CPropLVUserGeneral::IDC_MACHINE_LOCK));
    EXPECT_TRUE(Shown(CPropLVUserGeneral::IDC_MACHINE_LOCK));
    EXPECT_TRUE(machine->IsWindowEnabled());
    EXPECT_EQ(machine->GetCheck(), 1);
    EXPECT_FALSE(Item(CPropLVUserGeneral::IDC_USER_LOCK)->IsWindowEnabled());
    machine->SetCheck(0);
    m_user->GetGeneralPage().SendMessage(
        WM_COMMAND, MAKEWPARAM(CPropLVUserGeneral::IDC_MACHINE_LOCK, BN_CLICKED),
        reinterpret_cast<LPARAM>(machine->GetSafeHwnd()));
    EXPECT_TRUE(Item(CPropLVUserGeneral::IDC_USER_LOCK)->IsWindowEnabled());
    ClickAnswering(m_user.get(), IDOK, IDOK);
    EXPECT_EQ(Count(MachineFile(), "CustomizeUI", "Permissions"), "0") << "cleared on OK";
}

// The preference command as the process's user is: root is an
// administrator; the run as nobody under setpriv (the CTest entry
// "toolsuite_prefs_qt_tests.AsPlainUser", LV_PLAIN_USER set) is a plain user,
// whose machine store is read-only as an installation's is to such a user.
TEST_F(UserSheet, TheCommandOffersTheMachineLockOnlyToAdministrators) {
    if (std::getenv("LV_PLAIN_USER")) {
        ASSERT_NE(::geteuid(), 0u) << "the plain run runs as another user";
        ASSERT_EQ(CGSecurity::IsAdministrator(), 0) << "nobody without groups is no administrator";
    }
    const bool administrator = CGSecurity::IsAdministrator() != 0;
    MachineKey(L"Modules\\Selector");
    MachineKey(L"Modules\\Connection");
    Lock(true, true);
    if (!administrator) {
        ASSERT_EQ(::chmod(MachineFile().c_str(), 0444), 0);
    }

    struct {
        bool seen = false, shown = false, enabled = false, userBoxEnabled = true;
        int checked = -1;
    } machine;
    Drive({[&] {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            auto* sheet = dynamic_cast<CLVUserPropertySheet*>(w);
            if (!sheet || !sheet->IsWindowVisible()) continue;
            CPropLVUserGeneral& page = sheet->GetGeneralPage();
            auto* box = static_cast<CButton*>(page.GetDlgItem(static_cast<int>(CPropLVUserGeneral::IDC_MACHINE_LOCK)));
            CWnd* userBox = page.GetDlgItem(static_cast<int>(CPropLVUserGeneral::IDC_USER_LOCK));
            if (!box || !userBox) return false;
            machine.seen = true;
            machine.shown = (box->GetStyle() & WS_VISIBLE) != 0;
            machine.enabled = box->IsWindowEnabled() != FALSE;
            machine.checked = box->GetCheck();
            machine.userBoxEnabled = userBox->IsWindowEnabled() != FALSE;
            // Read by now: whatever is stored from here on comes from OK.
            EXPECT_EQ(NTest::Run("sqlite3 '" + UserFile() +
                                 "' \"DELETE FROM vals WHERE name IN ('UserName', 'UserOrganization')\""),
                      0);
            sheet->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return true;
        }
        return false;
    }});
    // The note after OK is the only message: a refused machine write shows nothing.
    EXPECT_EQ(Answering([] { CCommonCommandHandler::Instance()->OnCmdMsg(14033, 0, nullptr, nullptr); }, IDOK,
                        "OK on the sheet"),
              Msg(30833));
    StopDriving();
    ASSERT_TRUE(machine.seen) << "the sheet never showed";
    EXPECT_EQ(machine.shown, administrator);
    EXPECT_EQ(machine.enabled, administrator);
    EXPECT_EQ(machine.checked, 1) << "the box holds the lock either way";
    EXPECT_FALSE(machine.userBoxEnabled) << "the machine lock locks the user's box for everyone";
    EXPECT_EQ(Count(UserFile(), "UserName"), "1") << "the user's own values are written";
    EXPECT_EQ(Count(UserFile(), "UserOrganization"), "1");
    EXPECT_EQ(Count(MachineFile(), "CustomizeUI", "Permissions"), "1") << "the machine lock stays";
}

TEST_F(UserSheet, LanguagesAreCommonsBundlesAndTheStatusPageNeedsItsPermission) {
    OpenSheet(0);
    auto* languages = static_cast<CComboBox*>(Item(CPropLVUserGeneral::IDC_LANGUAGE));
    std::vector<std::string> texts;
    for (int i = 0; i < languages->GetCount(); ++i) {
        CString t;
        languages->GetLBText(i, t);
        texts.push_back(t.ToUtf8());
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"de-de", "en-us"}));
    auto* locales = static_cast<CComboBox*>(Item(CPropLVUserGeneral::IDC_LOCALE));
    EXPECT_EQ(locales->GetCount(), 22);
    EXPECT_FALSE(m_user->HasStatusPage()) << "the installation does not let users set study statuses";
    EXPECT_EQ(m_user->GetPageCount(), 3);
    m_user->DestroyWindow();

    CGKey layer;
    ASSERT_TRUE(layer.OpenVestral(L"StudyStatuses", true));
    ASSERT_TRUE(layer.SetTagBool(L"AllowUserStatusPerm", true));
    OpenSheet(0);
    EXPECT_TRUE(m_user->HasStatusPage());
    EXPECT_EQ(m_user->GetPageCount(), 4);
    m_user->DestroyWindow();

    // Without the user's permission "ConfigStudyStatus" the page is not offered.
    {
        CGKey user, permissions;
        ASSERT_TRUE(user.OpenUser());
        ASSERT_TRUE(permissions.Open(user, L"Permissions", true));
        ASSERT_TRUE(permissions.SetBOOL(L"ConfigStudyStatus", TRUE));
    }
    ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
    ASSERT_EQ(CCommonModuleInfo::Instance()->HasPermission(CCommonModuleInfo::ConfigStudyStatus), 0);
    OpenSheet(0);
    EXPECT_FALSE(m_user->HasStatusPage());
}

// ---- common commands --------------------------------------------------

class CommonCommands : public PrefsOnQt {
protected:
    void SetUp() override {
        PrefsOnQt::SetUp();
        if (HasFatalFailure()) return;
        // An xdg-open of the test's: it notes its arguments and answers what the test asks.
        std::filesystem::create_directories(m_dir / "bin");
        const std::string fake = m_dir / "bin/xdg-open";
        std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (m_dir / "args") << "'\nexit $(cat '"
                            << (m_dir / "exit") << "')\n";
        ::chmod(fake.c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        ::setenv("PATH", ((m_dir / "bin") + ":" + m_oldPath).c_str(), 1);
        m_oldLanguage = CGUserInfo::Instance()->GetLanguage();
        CGUserInfo::Instance()->SetLanguage(L"de-de");
        // As the program does at its start.
        CGKey::AddFolderExpands();
    }
    void TearDown() override {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        CGUserInfo::Instance()->SetLanguage(m_oldLanguage);
        PrefsOnQt::TearDown();
    }
    void Answer(int code) { std::ofstream(m_dir / "exit") << code << "\n"; }
    static void Run(UINT id) { CCommonCommandHandler::Instance()->OnCmdMsg(id, 0, nullptr, nullptr); }

    std::string m_oldPath;
    CString m_oldLanguage;
};

TEST_F(CommonCommands, TheManualOpensByXdgOpenAndItsFailuresAreReported) {
    ASSERT_EQ(::geteuid(), 0u) << "the test runs with administrator rights";
    Answer(0);
    Run(30137);
    EXPECT_EQ(NTest::ShownDialog(kMessageBox), nullptr);
    EXPECT_EQ(NTest::ReadLines(m_dir / "args"),
              (std::vector<std::string>{NPlat::ProgramDir().ToUtf8() + "/DOC/Manual-LV_en-us.pdf"}))
        << "an administrator gets the English manual whatever the language";

    Answer(3);
    EXPECT_EQ(Answering([] { Run(30137); }, IDOK, "no handler"), Msg(30659));
    Answer(1);
    EXPECT_EQ(Answering([] { Run(30137); }, IDOK, "a failure"), Msg(30660));
}

// ---- toolbar name dialog ----------------------------------------------

class ToolbarName : public PrefsOnQt {
protected:
    // Types the text as the user's edit does: the field changes, then tells the dialog.
    static void Type(CDialog* dialog, const std::wstring& text) {
        CWnd* edit = dialog->GetDlgItem(static_cast<int>(CDlgSecNewToolBar::IDC_NAME));
        edit->SetWindowText(text.c_str());
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgSecNewToolBar::IDC_NAME, EN_CHANGE),
                            reinterpret_cast<LPARAM>(edit->GetSafeHwnd()));
    }
    static std::string Text(CDialog* dialog, UINT id) { return NTest::WindowText(dialog->GetDlgItem(static_cast<int>(id))); }
    static bool OkEnabled(CDialog* dialog) { return dialog->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; }
};

TEST_F(ToolbarName, ANameIsCutTo128CharactersAndOkNeedsOne) {
    CDlgSecNewToolBar dialog(nullptr, CString());
    std::vector<std::string> seen;
    WhenShown(
        [&](CDialog* shown) {
            seen.push_back(OkEnabled(shown) ? "ok at start" : "no ok at start");
            Type(shown, std::wstring(129, L'x'));
            seen.push_back(std::to_string(Text(shown, CDlgSecNewToolBar::IDC_NAME).size()) +
                           (OkEnabled(shown) ? " ok" : " no ok"));
            Type(shown, L"");
            seen.push_back(OkEnabled(shown) ? "empty ok" : "empty no ok");
            Type(shown, L"Reading \u00e4");
            shown->PostMessage(WM_COMMAND, IDOK);
        },
        nullptr, CDlgSecNewToolBar::kTemplateId);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"no ok at start", "128 ok", "empty no ok"}));
    EXPECT_EQ(dialog.GetName().ToUtf8(), "Reading \u00e4");
}

TEST_F(ToolbarName, RenamingShowsTheTitleUnderItsOwnCaptionAndCancelKeepsIt) {
    CDlgSecNewToolBar dialog(nullptr, L"Reading");
    std::string caption, name;
    WhenShown(
        [&](CDialog* shown) {
            caption = NTest::WindowText(shown);
            name = Text(shown, CDlgSecNewToolBar::IDC_NAME);
            Type(shown, L"Other");
            shown->PostMessage(WM_COMMAND, IDCANCEL);
        },
        nullptr, CDlgSecNewToolBar::kTemplateId);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(caption, Msg(10356));
    EXPECT_EQ(name, "Reading");
    EXPECT_EQ(dialog.GetName().ToUtf8(), "Reading");
}

} // namespace
