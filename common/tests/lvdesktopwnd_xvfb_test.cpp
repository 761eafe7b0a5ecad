// The desktop frame window on a real X display: the layout menu's
// control-bar commands per bar kind and what they show and hide on the
// frames of one monitor group, the default shortcut text, shortcuts typed
// with xdotool, a customised table in the registry store (read with
// sqlite3) and in both frames' accelerators, tooltips with their shortcut,
// the toolbar permissions and the automation events of the window.
#include "hostdouble.h"
#include "qt_dialog_fixture.h"
#include "viewarea_fixture.h"

#include "common/desktop/lvbuttonmap.h"
#include "common/desktop/lvcombobtn.h"
#include "common/desktop/lvcustomizeshortcuts.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/dyncommands.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/framework/uitoolbar.h"
#include "platform/ui/accel.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/menu.h"
#include "platform/ui/qtbackend.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/resourcemanager.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The test's own texts, linked in as bytes. SetUpDisplay loads them after the bundles found beside
// the library, and unlike those they have to load or the setup fails.
extern const unsigned char kDeskWndTestBundle[];
extern const std::size_t kDeskWndTestBundleSize;

namespace {

// The bars are created in this order, and the layout menu lists them in the same order after its
// viewing area and layout entries. Positions passed to LayoutCommand therefore depend on it: 2 is
// the Tools bar and 3 the Thumbnails bar.
constexpr UINT kBarPlain = 10969, kBarGroup = 10970, kBarReport = 10971, kBarApart = 10972, kBarHidden = 10980;
// The same number stands in the default shortcut rows as the page down command, so a key bound to
// it ends as a scroll in the viewing area.
constexpr UINT kCmdNextPage = 30518;

// A bar of the test's frames: its kind, name and whether the layout menu offers it.
class CFrameTestBar : public CUIControlBar {
public:
    // The kind is set in the constructor, so the bar already has it when Create and docking run.
    CFrameTestBar(SECToolBarManager* manager, EUIControlBarType type) : CUIControlBar(manager) { SetBarType(type); }
};

// A frame with a menu of two popups (the layout placeholder in the second)
// and four bars of the three kinds, plus one the layout menu leaves out.
class CFrameDoubleWnd : public CLVDeskTopWnd {
protected:
    // The order of the popups is fixed by the tests: index 0 holds the next page command and index
    // 1 is what LayoutMenu returns.
    CMenu* CreateDesktopMenu() override {
        auto* menu = new CMenu;
        menu->CreateMenu();
        CMenu image;
        image.CreatePopupMenu();
        image.AppendMenu(MF_STRING, kCmdNextPage, L"Next page");
        // Detach gives the popup's handle over to the menu bar. Without it the local CMenu would
        // destroy the popup at the end of this method and leave the bar with a dead handle.
        menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(image.Detach()), L"&Image");
        CMenu layout;
        layout.CreatePopupMenu();
        // A single placeholder item is all this popup starts with. The tests read the entries that
        // stand there once the desktop has been created.
        layout.AppendMenu(MF_STRING, kCmdLayoutPlaceholder, L"placeholder");
        menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(layout.Detach()), L"&Layout");
        return menu;
    }
    CControlBar* CreateTooltabs() override { return nullptr; }
    void CreateControlBars() override {
        const struct {
            UINT id;
            const wchar_t* name;
            EUIControlBarType type;
            bool offered;
        } bars[] = {{kBarPlain, L"Tools", UIBarNormal, true},
                    {kBarGroup, L"Thumbnails", UIBarCloseOnGroup, true},
                    {kBarReport, L"Report", UIBarNormal, true},
                    {kBarApart, L"Selector", UIBarApart, true},
                    {kBarHidden, L"Hidden", UIBarNormal, false}};
        // Each bar that was created takes a dock row of its own. A bar whose Create fails is
        // skipped before the increment, so it leaves no gap in the numbering.
        int row = 0;
        for (const auto& b : bars) {
            auto* bar = new CFrameTestBar(GetControlBarManager(), b.type);
            // The bar is created with new and not kept here, so it has to delete itself when its
            // window is destroyed.
            bar->m_bAutoDelete = TRUE;
            if (!bar->Create(this, b.name, WS_CHILD | WS_VISIBLE, b.id)) continue;
            // This style is the only difference in setup between an offered bar and one that is
            // not. The Hidden bar goes without it, and no expected menu text in the tests contains
            // it.
            if (b.offered) bar->SetExBarStyle(SECControlBar::CBRS_EX_GRIPPER_CLOSE);
            bar->EnableDocking(CBRS_ALIGN_ANY);
            DockControlBar(bar, AFX_IDW_DOCKBAR_BOTTOM, row++, 0, 1.0f, 40);
        }
    }
};

// A module's combo that counts Enter pressed in it.
class CEnterComboBtn : public CLVComboBtn {
public:
    // Ties the class name to the factory function. A button map entry refers to this object by
    // address, which is how a toolbar can build this combo from a mere command id.
    static SECButtonClass classCEnterComboBtn;
    static SECStdBtn* CreateButton() { return new CEnterComboBtn; }
    SECButtonClass* GetButtonClass() const override { return &classCEnterComboBtn; }
    // Only counts, so a test can tell one Enter from none or from two.
    void OnNotifyEnterKeyPressed() override { ++enters; }
    void UpdateContents() override {}
    int enters = 0;
};
SECButtonClass CEnterComboBtn::classCEnterComboBtn = {"CEnterComboBtn", &CEnterComboBtn::CreateButton};

// A viewing area that records the scrolling that reaches it.
class CFrameScrollArea : public NTest::CTestViewingArea {
public:
    // Each entry is the step as an integer and whether it went up. A page down is recorded as {2,
    // false}.
    std::vector<std::pair<int, bool>> scrolls;
    void Scroll(EScroll step, bool up) override { scrolls.emplace_back(static_cast<int>(step), up); }
};

// A desktop whose frames are the doubles above. It keeps the frames in the order they were made,
// which the tests use as left and right, and creates a viewing area only on request.
class CFrameTestDesk : public CLVDeskTop {
public:
    explicit CFrameTestDesk(EModuleOrigin origin, bool withArea) : CLVDeskTop(origin), m_withArea(withArea) {}
    std::vector<CFrameDoubleWnd*> made;
    // Stays null without a requested area and also when creating it fails, so tests that look at
    // scrolling assert it first.
    CFrameScrollArea* area = nullptr;

    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CFrameDoubleWnd;
        if (!wnd->Create(this, monitorWnd)) {
            // A frame that could not be created is disposed of through its window call and never
            // gets into the list, so each pointer there was created successfully.
            wnd->DestroyWindow();
            return nullptr;
        }
        made.push_back(wnd);
        return wnd;
    }

protected:
    void CreateViewingArea() override {
        if (!m_withArea) return;
        area = new CFrameScrollArea;
        // The pointer is dropped on failure so that no test reads scrolls from an area that was
        // never created.
        if (!area->Create(this, NTest::ParentsOf(this))) area = nullptr;
    }

private:
    bool m_withArea;
};

// The reporting module's answer for the report area.
class CReportsDouble : public IReportsFactory {
public:
    // Tests set this before they create the desktop, since the Report entries are already expected
    // in the menu right after creation.
    bool available = false;
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    IReportingWnd* GetReporter() override { return nullptr; }
    // The argument is ignored: the answer is the same for whoever asks.
    bool IsReportingAvailable(int) override { return available; }
};

// The automation module: records the Application events.
class CComAppDouble : public ICOMApp, public ILVComApplicationEventDispatcher {
public:
    // Events in the order they came, as "top", "back" or "state N". Tests clear the list first so
    // that events from creating the desktop do not count.
    std::vector<std::string> events;
    int GetLockCount() override { return 1; }
    int Unlock() override { return 0; }
    void SetUIThreadId(unsigned) override {}
    void SetServerMode(bool) override {}
    bool GetServerMode() override { return false; }
    void SetSignalExit(bool) override {}
    bool GetSignalExit() override { return false; }
    int CountEvent(bool) override { return 0; }
    bool IsInEvent() override { return false; }
    void SetEventDispatcher(ILVComApplicationEventDispatcher*) override {}
    // The double is its own dispatcher, so events sent through the application object land in the
    // list above. The setter ignores what it is given, so this cannot be replaced.
    ILVComApplicationEventDispatcher* GetEventDispatcher() override { return this; }
    void SetFlagsLocked(bool) override {}
    void UserEnteredModule(int) override {}
    void ToTop() override { events.push_back("top"); }
    void ToBack() override { events.push_back("back"); }
    void WindowStateChanged(int state) override { events.push_back("state " + std::to_string(state)); }
    bool UserClickedExit() override { return false; }
    void ComEnteredModule(int) override {}
};

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// "text|state" of each item of a menu, popups as "text>" followed by their items in brackets.
std::string MenuItems(CMenu* menu) {
    // Calls itself for popups, so nesting of any depth comes out in one string, for example
    // "&Tools>[Show;Hide;Show or hide]".
    std::string out;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        if (!out.empty()) out += ";";
        if (CMenu* sub = menu->GetSubMenu(i)) {
            out += Utf8(text) + ">[" + MenuItems(sub) + "]";
            // A popup gets no state suffix; only plain items are asked whether they are grayed or
            // checked.
            continue;
        }
        const UINT state = menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        out += Utf8(text);
        // Grayed comes before checked, so an item with both states would read "text|off|checked".
        if (state & MF_GRAYED) out += "|off";
        if (state & MF_CHECKED) out += "|checked";
    }
    return out;
}

// The layout popup of the frame's menu.
CMenu* LayoutMenu(CLVDeskTopWnd* wnd) { return wnd->GetDesktopMenu()->GetSubMenu(1); }

// The command of the layout menu item at that position (popups: in the popup).
UINT LayoutCommand(CLVDeskTopWnd* wnd, int position, int inPopup = -1) {
    CMenu* layout = LayoutMenu(wnd);
    CMenu* popup = inPopup >= 0 ? layout->GetSubMenu(position) : nullptr;
    // Falls back to the item itself when no popup stands at that position. With the reporting area
    // unavailable, (2, 1) is the Hide command of the Tools popup and (4) the single command of the
    // Selector bar.
    return popup ? popup->GetMenuItemID(inPopup) : layout->GetMenuItemID(position);
}

bool BarShown(CLVDeskTopWnd* wnd, UINT barId) {
    CControlBar* bar = wnd->GetControlBar(barId);
    // A bar the frame does not have counts as not shown. IsWindowVisible also takes the parents
    // into account, so the frame itself has to be visible for this to be true.
    return bar && bar->IsWindowVisible();
}

// Shared base of the tests. A derived SetUp runs the base SetUp and then SetUpDisplay; a test then
// calls NewDesk, and either CloseDesk or TearDown ends the desktop. Only one desktop is tracked at
// a time.
class LVDeskTopWndOnX : public NTest::CDeskTest {
protected:
    void SetUpDisplay(const std::vector<const wchar_t*>& groups) {
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            CString name;
            name.Format(L"Group %d", g);
            // One layout string per group, under names counted from zero: two strings give "Group
            // 0" and "Group 1". They are stored before the backend is installed and the monitors
            // are read.
            MonitorsKey(name).SetTagCString(L"MonitorLayout", groups[static_cast<std::size_t>(g)]);
        }
        // Takes out any provider set earlier, so that none stays in place when the backend for the
        // real display comes in.
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        // A failed assertion returns from this helper only, but the test framework then skips the
        // test body and still runs TearDown. TearDown therefore has to cope with a setup that
        // stopped halfway.
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        // The address of a function inside the library leads to the file it was loaded from, and
        // the language bundles are looked up in that file's directory. This way the test does not
        // depend on the working directory.
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        for (const char* name : {"Widgetry_en-us.lvlang", "PaneForge_en-us.lvlang", "Common_en-us.lvlang"}) {
            CString error;
            auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / name).string()), &error);
            if (!bundle) continue; // a library without its own texts
            NUi::AddResourceBundle(bundle);
            // Kept so that TearDown can remove exactly the bundles that were added here, and so
            // that they live until then.
            m_bundles.push_back(bundle);
        }
        CString error;
        auto strings = NUi::CResourceBundle::FromBytes(kDeskWndTestBundle, kDeskWndTestBundleSize, &error);
        ASSERT_TRUE(strings) << error.ToUtf8();
        NUi::AddResourceBundle(strings);
        m_bundles.push_back(strings);
        // The services are registered before CSystemInfo is given the host, so they are in place
        // for whatever asks through it.
        m_host.services[QI_REPORTS_FACTORY] = &m_reports;
        m_host.SetCOMApp(&m_com);
        CSystemInfo::Init(m_host.Host());
        // A global pointer into a member of this fixture. TearDown has to clear it before the
        // fixture object goes away.
        g_pEventDispatcher = &m_host.dispatcher;
    }
    void TearDown() override {
        // Covers tests that leave their desktop open. Those that closed it themselves have a null
        // pointer here.
        if (m_desk) CloseDesk();
        // The condition is never true, so this runs the event loop for the full 0.2 seconds and
        // lets work left over from closing finish while the host and the bundles are still there.
        NTest::PumpUntil(
            m_app, [] { return false; }, 0.2);
        // From here on the order matters: the globals that point into the fixture are cleared
        // first, remaining windows are destroyed while the backend still exists, and the base
        // class comes last.
        g_pEventDispatcher = nullptr;
        CSystemInfo::Init(nullptr);
        for (const auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    CFrameTestDesk* NewDesk(EModuleOrigin origin = MODULE_ORIGIN_VIEWER, bool withArea = false) {
        // Overwrites the pointer without closing anything, so a test that needs a second desktop
        // has to call CloseDesk first.
        m_desk = new CFrameTestDesk(origin, withArea);
        // The program's exit question is not asked of a test.
        EXPECT_TRUE(m_desk->CreatePopup(DeskKey(m_groups), L"Lumivue", nullptr));
        return m_desk;
    }
    // Closes the desktop, answering the program's exit question with OK.
    bool CloseDesk() {
        // CloseDeskTop does not return while its question is open, so the answer has to come from
        // inside the dialog's event loop. The timer ticks there every 10 milliseconds and does
        // nothing as long as no dialog is shown.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (CDialog* box = NTest::ShownDialog()) {
                CWnd* ok = box->GetDlgItem(IDOK);
                // The same message a click on the OK button sends: the button id in the low word,
                // the notification code in the high word and the button's window handle as the
                // last parameter.
                box->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDOK), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(ok ? ok->m_hWnd : nullptr));
            }
        });
        answer.start(10);
        const bool closed = m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        answer.stop();
        // Forgotten whatever the result was, so TearDown does not close it a second time. Callers
        // that care check the returned value.
        m_desk = nullptr;
        NTest::PumpUntil(
            m_app, [] { return false; }, 0.1);
        return closed;
    }
    // Runs the frame's command-UI pass over its layout menu, as opening it does.
    static void OpenLayoutMenu(CLVDeskTopWnd* wnd) {
        // The last parameter is the popup's index in its parent menu, 1 for the layout popup. The
        // loop below does the same for each popup inside it, whose items would otherwise keep
        // their earlier text and state.
        wnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(LayoutMenu(wnd)->GetSafeHmenu()), 1);
        CMenu* layout = LayoutMenu(wnd);
        for (int i = 0; i < layout->GetMenuItemCount(); ++i)
            if (CMenu* popup = layout->GetSubMenu(i))
                wnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->GetSafeHmenu()),
                                 static_cast<LPARAM>(i));
    }
    // A high word of zero marks the command as coming from a menu. SendMessage returns only after
    // the command was handled, so tests check the bars right away without pumping.
    static void Run(CLVDeskTopWnd* wnd, UINT id) { wnd->SendMessage(WM_COMMAND, id, 0); }
    std::string Sql(const std::string& query) {
        std::string out;
        // The query stands between double quotes in a shell command, so it may contain single
        // quotes but not double ones. Error output is read along with the result, so a failure
        // shows its reason.
        EXPECT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0) << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return NTest::PumpUntil(m_app, done, seconds); }
    // A failed assertion leaves only this helper. The calling test goes on, marked as failed.
    static void Xdotool(const std::string& args) { ASSERT_EQ(NTest::Run("xdotool " + args), 0) << args; }
    // Clicks into the frame so that its monitor window has the keyboard.
    void FocusFrame(CLVDeskTopWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        // The click lands in the middle of the width, 60 pixels below the top edge. With --sync
        // xdotool waits for the pointer to have moved, so the click cannot happen at the old
        // position.
        Xdotool("mousemove --sync " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.top + 60) +
                " click 1");
        ASSERT_TRUE(Pump([&] {
            CWnd* focus = CWnd::GetFocus();
            return focus && focus->GetTopLevelParent() == wnd->GetTopLevelParent();
        })) << "the monitor window never got the keyboard";
    }
    // The accelerators of the frame's full table as "flags,key,cmd".
    static std::vector<std::string> Accels(CLVDeskTopWnd* wnd) {
        std::vector<std::string> out;
        const HACCEL table = wnd->GetAccelTable(false);
        // With no buffer the call returns the number of entries, which sizes the vector for the
        // second call. No table gives zero and an empty result.
        const int count = table ? CopyAcceleratorTable(table, nullptr, 0) : 0;
        std::vector<ACCEL> entries(static_cast<std::size_t>(count));
        if (count) CopyAcceleratorTable(table, entries.data(), count);
        // FNOINVERT is masked out because it does not change which key is meant. Ctrl+K for the
        // next page command then reads "9,75,30518": 1 for a virtual key plus 8 for Ctrl, the code
        // of K and the command.
        for (const ACCEL& a : entries)
            out.push_back(std::to_string(a.fVirt & ~FNOINVERT) + "," + std::to_string(a.key) + "," +
                          std::to_string(a.cmd));
        return out;
    }

    NTest::CHostDouble m_host;
    CReportsDouble m_reports;
    CComAppDouble m_com;
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    // Set by NewDesk and cleared by CloseDesk. The fixture does not delete it.
    CFrameTestDesk* m_desk = nullptr;
    // The monitor groups the desktop spans.
    const wchar_t* m_groups = L"1";
};

// Both monitors in one group.
class LVDeskTopWndOneGroup : public LVDeskTopWndOnX {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        SetUpDisplay({L"1 2"});
    }
};

// Each monitor a group of its own.
class LVDeskTopWndTwoGroups : public LVDeskTopWndOnX {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        SetUpDisplay({L"1 1", L"1 1"});
        // Has to be set before NewDesk, which builds the desktop's key from it.
        m_groups = L"1,2";
    }
};

TEST_F(LVDeskTopWndOneGroup, LayoutMenuHoldsTheCommandsOfEachBarKind) {
    for (bool reporting : {false, true}) {
        SCOPED_TRACE(reporting);
        m_reports.available = reporting;
        CFrameTestDesk* desk = NewDesk();
        // One frame for each of the two monitors.
        ASSERT_EQ(desk->made.size(), 2u);
        // The Report popup belongs between the Thumbnails and Selector entries. Without reporting
        // the text is empty and Selector moves up one position.
        const std::string report = reporting ? "&Report>[Show;Hide;Show or hide];" : "";
        for (CFrameDoubleWnd* wnd : desk->made)
            EXPECT_EQ(MenuItems(LayoutMenu(wnd)), "&Viewing area;Layout>[" + MenuItems(LayoutMenu(wnd)->GetSubMenu(1)) +
                                                      "];&Tools>[Show;Hide;Show or hide];Toggle &Thumbnails;" + report +
                                                      "&Selector on this monitor");
        // The names shortcuts bind to.
        std::vector<std::string> names;
        // Commands are compared in order. A plain bar contributes three names, for show, hide and
        // toggle, while the other two kinds contribute one each.
        const RGQ<CLVDynCommand>& commands = desk->made[0]->GetDynCommandMgr()->GetCommands();
        for (int i = 0; i < commands.GetSize(); ++i) names.push_back(Utf8(commands[i]->GetName()));
        std::vector<std::string> expected = {"Layout:Tools:Show/All monitors", "Layout:Tools:Hide/All monitors",
                                             "Layout:Tools:Toggle/This monitor", "Layout:Toggle Thumbnails"};
        if (reporting)
            for (const char* verb : {"Show/All monitors", "Hide/All monitors", "Toggle/This monitor"})
                expected.push_back(std::string("Layout:Report:") + verb);
        expected.push_back("Layout:Toggle Selector");
        EXPECT_EQ(names, expected);
        // The next round creates another desktop, so this one has to be gone first.
        ASSERT_TRUE(CloseDesk());
    }
}

TEST_F(LVDeskTopWndOneGroup, ShowCommandsActOnTheGroupAndTheToggleOnItsOwnFrame) {
    CFrameTestDesk* desk = NewDesk();
    ASSERT_EQ(desk->made.size(), 2u);
    CFrameDoubleWnd* left = desk->made[0];
    CFrameDoubleWnd* right = desk->made[1];
    // Reporting is off here by default, so Tools is at position 2, Thumbnails at 3 and Selector at
    // 4. The ids are read once and stay in use through the whole test.
    const UINT show = LayoutCommand(left, 2, 0), hide = LayoutCommand(left, 2, 1), toggle = LayoutCommand(left, 2, 2);
    ASSERT_TRUE(BarShown(left, kBarPlain) && BarShown(right, kBarPlain));

    // All shown: nothing to show, nothing to restore.
    OpenLayoutMenu(left);
    // The third entry is the toggle, and its text names what it would do next on this frame: Hide
    // while the bar shows, Show while it does not.
    EXPECT_EQ(MenuItems(LayoutMenu(left)->GetSubMenu(2)), "&Show on all monitors|off;&Hide on all monitors;&Hide");

    Run(left, hide);
    EXPECT_FALSE(BarShown(left, kBarPlain));
    EXPECT_FALSE(BarShown(right, kBarPlain));
    OpenLayoutMenu(left);
    // With both copies hidden the second entry reads Restore, which tells the user that the same
    // command now brings the bars back.
    EXPECT_EQ(MenuItems(LayoutMenu(left)->GetSubMenu(2)), "&Show on all monitors;&Restore;&Show");

    // Hiding again would change nothing: the earlier arrangement comes back.
    Run(left, hide);
    EXPECT_TRUE(BarShown(left, kBarPlain));
    EXPECT_TRUE(BarShown(right, kBarPlain));

    // The toggle leaves the other frame alone.
    Run(left, toggle);
    EXPECT_FALSE(BarShown(left, kBarPlain));
    EXPECT_TRUE(BarShown(right, kBarPlain));
    OpenLayoutMenu(left);
    // Left is hidden and right shown, so both group commands have something to do: neither is off,
    // and the second reads Hide again instead of Restore.
    EXPECT_EQ(MenuItems(LayoutMenu(left)->GetSubMenu(2)), "&Show on all monitors;&Hide on all monitors;&Show");

    // Show chosen on one frame shows the bar on both.
    Run(right, LayoutCommand(right, 2, 2));
    // Left is still hidden from the toggle before, so now neither frame shows the bar and the Show
    // command has to bring back both.
    EXPECT_FALSE(BarShown(right, kBarPlain));
    Run(left, show);
    EXPECT_TRUE(BarShown(left, kBarPlain));
    EXPECT_TRUE(BarShown(right, kBarPlain));

    // The group bar's single command: checked while any copy shows, and
    // choosing it hides every copy of the group.
    const UINT group = LayoutCommand(left, 3);
    // The menu is opened on the right frame while the command is run on the left one, so this also
    // checks that the state is that of the group and not of one frame.
    OpenLayoutMenu(right);
    EXPECT_NE(MenuItems(LayoutMenu(right)).find("Toggle &Thumbnails|checked"), std::string::npos);
    Run(left, group);
    EXPECT_FALSE(BarShown(left, kBarGroup));
    EXPECT_FALSE(BarShown(right, kBarGroup));
    OpenLayoutMenu(right);
    // The semicolon directly after the name proves that no state suffix follows, neither checked
    // nor off.
    EXPECT_NE(MenuItems(LayoutMenu(right)).find("Toggle &Thumbnails;"), std::string::npos);

    // The bar kept apart: its own frame only.
    Run(left, LayoutCommand(left, 4));
    EXPECT_FALSE(BarShown(left, kBarApart));
    EXPECT_TRUE(BarShown(right, kBarApart));
}

TEST_F(LVDeskTopWndTwoGroups, OnOneMonitorEveryBarGetsItsOwnFramesCommand) {
    // With the Report bar offered, Selector is at position 5; Tools and Thumbnails keep positions
    // 2 and 3.
    m_reports.available = true;
    CFrameTestDesk* desk = NewDesk();
    ASSERT_EQ(desk->made.size(), 2u);
    for (CFrameDoubleWnd* wnd : desk->made) {
        OpenLayoutMenu(wnd);
        // With one frame per group there is nobody to share with, so each kind of bar is a single
        // checked item and no popup appears for Tools or Report.
        EXPECT_EQ(MenuItems(LayoutMenu(wnd)),
                  "&Viewing area;Layout>[" + MenuItems(LayoutMenu(wnd)->GetSubMenu(1)) +
                      "];&Tools on this monitor|checked;&Thumbnails on this monitor|checked;"
                      "&Report on this monitor|checked;&Selector on this monitor|checked");
    }
    // Each frame's own bar.
    Run(desk->made[0], LayoutCommand(desk->made[0], 3));
    EXPECT_FALSE(BarShown(desk->made[0], kBarGroup));
    // The same bar kind that closes for its whole group elsewhere leaves this frame alone, because
    // the two frames are in different groups.
    EXPECT_TRUE(BarShown(desk->made[1], kBarGroup));
}

TEST_F(LVDeskTopWndOneGroup, ModulesWithoutViewingAreasGetNoViewingAreaEntries) {
    // These are module origins passed as plain numbers. Without the two viewing area entries the
    // Tools popup is the first item, so the positions used in the other tests would be off by two
    // here.
    for (int origin : {3, 4, 6}) {
        SCOPED_TRACE(origin);
        CFrameTestDesk* desk = NewDesk(static_cast<EModuleOrigin>(origin));
        const std::string items = MenuItems(LayoutMenu(desk->made[0]));
        // Searching backwards from position 0 finds the text only at the very start, so this
        // checks the beginning of the string.
        EXPECT_EQ(items.rfind("&Tools>", 0), 0u) << items;
        EXPECT_EQ(items.find("Viewing area"), std::string::npos) << items;
        ASSERT_TRUE(CloseDesk());
    }
}

TEST_F(LVDeskTopWndOneGroup, DefaultShortcutTextByteForByte) {
    CFrameTestDesk* desk = NewDesk();
    // Each row is flags, key code, command and a name. The flag value 1 is a plain virtual key.
    const std::string rows = "1,37,30521,Scroll:Image left\n1,39,30523,Scroll:Image right\n"
                             "1,38,30522,Scroll:Series up\n1,40,30524,Scroll:Series down\n"
                             "1,34,30518,Scroll:Page down\n1,33,30517,Scroll:Page up\n"
                             "1,36,30520,Scroll:Home\n1,35,30519,Scroll:End";
    std::string shifted = rows;
    // Turns the flag 1 of each row into 5, which adds Shift (4): "1,37,30521" becomes
    // "5,37,30521". Going on from the next line feed passes over the "1," at the end of 30521.
    // After the last row there is no line feed, so the search ends.
    for (std::size_t at = 0; (at = shifted.find("1,", at)) != std::string::npos; at = shifted.find('\n', at)) {
        if (at != 0 && shifted[at - 1] != '\n') continue;
        shifted[at] = '5';
    }
    const std::string expected = "11,73,10062\n" + rows + "\n" + shifted;
    EXPECT_EQ(Utf8(desk->GetStrShortcutTableDefault()), expected);
    // Nothing appended stays as it is; appended rows follow one line feed.
    desk->AppendStrShortcutTableDefault(CString());
    EXPECT_EQ(Utf8(desk->GetStrShortcutTableDefault()), expected);
    desk->AppendStrShortcutTableDefault(L"9,75,30518");
    EXPECT_EQ(Utf8(desk->GetStrShortcutTableDefault()), expected + "\n9,75,30518");
}

TEST_F(LVDeskTopWndOneGroup, ShiftPageDownTypedRunsTheNextPageCommand) {
    CFrameTestDesk* desk = NewDesk(MODULE_ORIGIN_VIEWER, true);
    ASSERT_NE(desk->area, nullptr);
    // The first frame keeps its keys when the second applies its own; the
    // menu item names the key.
    CString item;
    desk->made[0]->GetDesktopMenu()->GetSubMenu(0)->GetMenuString(kCmdNextPage, item, MF_BYCOMMAND);
    // The tab divides an item's text from its key, so finding one shows that a key was added to
    // the text given in CreateDesktopMenu.
    EXPECT_NE(item.Find(L'\t'), -1) << Utf8(item);
    FocusFrame(desk->made[0]);
    // Whatever the focusing click caused in the viewing area must not count as the result of the
    // key.
    desk->area->scrolls.clear();
    // Next is the X name of the Page Down key. The shifted default row turns it into the next page
    // command.
    Xdotool("key shift+Next");
    // A page down the viewing area.
    EXPECT_TRUE(Pump([&] { return !desk->area->scrolls.empty(); }, 10)) << "Shift+Page Down ran nothing";
    // Exactly one scroll: a second entry would mean that the key was handled twice.
    EXPECT_EQ(desk->area->scrolls, (std::vector<std::pair<int, bool>>{{2, false}}));
}

TEST_F(LVDeskTopWndOneGroup, ShowMenuOffKeepsTheMenuOffTheWindowButWithItsShortcuts) {
    // The order matters: the first round runs with no ShowMenu value stored and so checks the
    // default, and the second writes the 0.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        CGKey user;
        ASSERT_TRUE(user.OpenUser(DeskKey(L"1"), CString(), true));
        if (!shown) user.SetTagInt(L"ShowMenu", 0);
        CFrameTestDesk* desk = NewDesk();
        for (CFrameDoubleWnd* wnd : desk->made) {
            // The menu is attached to the monitor window around the frame, not to the frame
            // itself. The frame keeps its menu object in both cases, and its items still carry
            // their keys.
            CMenu* attached = wnd->GetParent()->GetMenu();
            EXPECT_EQ(attached ? attached->GetSafeHmenu() : nullptr,
                      shown ? wnd->GetDesktopMenu()->GetSafeHmenu() : nullptr);
            CString item;
            wnd->GetDesktopMenu()->GetSubMenu(0)->GetMenuString(kCmdNextPage, item, MF_BYCOMMAND);
            EXPECT_NE(item.Find(L'\t'), -1) << Utf8(item);
        }
        ASSERT_TRUE(CloseDesk());
    }
}

TEST_F(LVDeskTopWndOneGroup, CustomisedShortcutsReachTheStoreAndBothFrames) {
    CFrameTestDesk* desk = NewDesk(MODULE_ORIGIN_VIEWER, true);
    ASSERT_NE(desk->area, nullptr);
    ASSERT_EQ(desk->made.size(), 2u);
    const std::string ctrlK = std::to_string(FVIRTKEY | FCONTROL) + ",75," + std::to_string(kCmdNextPage);
    // The rows as stored, "|" between them.
    const auto stored = [this] {
        // The stored data contains zero bytes between the rows, so it is read as hexadecimal text,
        // which passes through the shell and the string unharmed.
        const std::string hex = Sql("SELECT hex(data) FROM vals WHERE name='AcceleratorKeys'");
        std::string text;
        // Two digits make one character: "392C" becomes "9,". The bound stops before a lone last
        // digit and makes an empty result give an empty text.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            const char c = static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            text += c == '\0' ? '|' : c;
        }
        return text;
    };
    const std::string before = stored();
    {
        // Edited but never saved (the dialog's Cancel): nothing changes.
        CCustomizeShortcuts cancelled(desk->made[0]);
        // The key goes into the dialog's own table. Leaving the block without saving must leave
        // the store and the accelerators of both frames as they were.
        ACCEL key{static_cast<BYTE>(FVIRTKEY | FCONTROL), 'K', static_cast<WORD>(kCmdNextPage)};
        cancelled.GetShortcutTable()->Add(key);
        cancelled.MarkChanged();
        EXPECT_NE(cancelled.GetCommandList()->Find(kCmdNextPage), -1);
        // The menu's own dynamic commands are not offered.
        for (int i = 0; i < cancelled.GetCommandList()->GetSize(); ++i) {
            // The range from 9000 to 9499 must not turn up in the list of commands a user can bind
            // a key to.
            const UINT id = cancelled.GetCommandList()->GetAt(i).m_nID;
            EXPECT_FALSE(id >= 9000 && id <= 9499) << id;
        }
    }
    EXPECT_EQ(stored(), before);
    for (CFrameDoubleWnd* wnd : desk->made) {
        const auto accels = Accels(wnd);
        EXPECT_EQ(std::find(accels.begin(), accels.end(), ctrlK), accels.end());
    }

    CCustomizeShortcuts changed(desk->made[0]);
    ACCEL key{static_cast<BYTE>(FVIRTKEY | FCONTROL), 'K', static_cast<WORD>(kCmdNextPage)};
    changed.GetShortcutTable()->Add(key);
    changed.MarkChanged();
    // Only this call writes anything: it puts the table into the store, refreshes the frame the
    // dialog was made for and leaves the other frame's table marked as invalid.
    changed.SaveToDesktop();
    EXPECT_NE(stored().find(ctrlK), std::string::npos) << stored();
    // The frame the dialog ran over has it at once; the other when its
    // monitor window is activated again, and then the key typed there runs
    // the command.
    auto accels = Accels(desk->made[0]);
    EXPECT_NE(std::find(accels.begin(), accels.end(), ctrlK), accels.end());
    EXPECT_FALSE(desk->made[1]->IsAccelTableValid());
    FocusFrame(desk->made[1]);
    // The click activates the monitor window, but the frame learns of it through events, so the
    // test pumps until the table is valid again before it reads it.
    ASSERT_TRUE(Pump([&] { return desk->made[1]->IsAccelTableValid(); })) << "no activation reached the frame";
    accels = Accels(desk->made[1]);
    EXPECT_NE(std::find(accels.begin(), accels.end(), ctrlK), accels.end());
    desk->area->scrolls.clear();
    Xdotool("key ctrl+k");
    EXPECT_TRUE(Pump([&] { return !desk->area->scrolls.empty(); }, 10)) << "Ctrl+K ran nothing";
    EXPECT_EQ(desk->area->scrolls, (std::vector<std::pair<int, bool>>{{2, false}}));
}

TEST_F(LVDeskTopWndOneGroup, TooltipsGetTheirShortcutWithinTheBuffer) {
    CFrameTestDesk* desk = NewDesk();
    CLVDeskTopWnd* wnd = desk->made[0];
    // Asserted to be non-empty because the expected tooltip below puts it between parentheses.
    const CString key = desk->GetShortcuts()->GetShortcutString(kCmdNextPage);
    ASSERT_FALSE(key.IsEmpty());
    const struct {
        UINT id;
        std::string text;
    } cases[] = {
        {kCmdNextPage, "Goes forward one page of images through the whole series (" + Utf8(key) + ")"},
        {41010, "A button without a shortcut"},
    };
    for (const auto& c : cases) {
        auto tip = std::make_unique<TOOLTIPTEXTW>();
        tip->hdr.code = TTN_NEEDTEXTW;
        tip->hdr.idFrom = c.id;
        // A marker value. The handler has no business with this field, so it has to come back
        // unchanged.
        tip->lParam = 77;
        wnd->SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(tip.get()));
        // The tooltip buffer holds 80 characters including the terminator, so at most 79 of text
        // arrive. The first text has 58 characters before the key and one after it, so it is cut
        // only if the key's name is longer than 20.
        EXPECT_EQ(Utf8(CString(tip->lpszText)), c.text.substr(0, 79)) << c.id;
        EXPECT_EQ(tip->lParam, 77);
    }
    // A tooltip that fills the buffer: cut, terminated in its last character,
    // nothing written past it (the struct is on the heap for the sanitizer).
    ACCEL longKey{static_cast<BYTE>(FVIRTKEY | FCONTROL), 'L', 41011};
    CUIShortcutTable table(nullptr, CString());
    // The change is made on a copy that then replaces the desktop's table. The frame has to apply
    // it afterwards before the new key can show up in its tooltips.
    table.Copy(*desk->GetShortcuts());
    table.Add(longKey);
    desk->SetShortcuts(table);
    wnd->ApplyFilteredShortcuts();
    auto tip = std::make_unique<TOOLTIPTEXTW>();
    tip->hdr.code = TTN_NEEDTEXTW;
    tip->hdr.idFrom = 41011;
    tip->uFlags = 0;
    tip->lParam = 77;
    wnd->SendMessage(WM_NOTIFY, 41011, reinterpret_cast<LPARAM>(tip.get()));
    // The text must be in the buffer inside the structure, because the checks below read that
    // buffer directly.
    EXPECT_EQ(tip->lpszText, tip->szText);
    EXPECT_EQ(tip->szText[79], L'\0');
    EXPECT_EQ(CString(tip->szText).GetLength(), 79);
    // This field and the flags lie behind the buffer in the structure, so a write past its end
    // would change them.
    EXPECT_EQ(tip->lParam, 77);
    EXPECT_EQ(tip->uFlags, 0u);
}

TEST_F(LVDeskTopWndOneGroup, ToolbarPermissionsKeepSeparatorsAndHideAnEmptiedToolbar) {
    CFrameTestDesk* desk = NewDesk();
    CLVDeskTopWnd* wnd = desk->made[0];
    // Buttons in a default toolbar are the permitted ones. Of the ids used below, 555 and 556 are
    // in none and get removed.
    const UINT defaults[] = {100, 101};
    wnd->DefineDefaultToolBar(59500, L"Standard", 2, defaults, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, 0, TRUE, TRUE);
    EXPECT_TRUE(wnd->IsButtonInAnyDefaultToolbar(101));
    EXPECT_FALSE(wnd->IsButtonInAnyDefaultToolbar(555));
    // No definition without buttons.
    wnd->DefineDefaultToolBar(59501, L"Empty", 0, nullptr, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, 0, TRUE, TRUE);
    // The definition with no buttons was not kept, so only the first one is in the list.
    ASSERT_EQ(wnd->GetDefaultToolBarList().size(), 1u);
    // Zero is a separator. The first toolbar loses only 555, the second loses everything and is
    // hidden, and the third keeps its lone separator and stays visible, since nothing was removed
    // from it.
    const struct {
        UINT id;
        std::vector<UINT> buttons, kept;
        bool shown;
    } cases[] = {
        {59510, {100, 0, 555, 101}, {100, 0, 101}, true}, {59511, {555, 556}, {}, false}, {59512, {0}, {0}, true}};
    std::vector<CUIToolBar*> toolbars;
    for (const auto& c : cases) {
        auto* toolbar = new CUIToolBar;
        toolbar->m_bAutoDelete = TRUE;
        ASSERT_TRUE(toolbar->CreateEx(0, wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, c.id));
        toolbar->SetButtons(c.buttons.data(), static_cast<int>(c.buttons.size()));
        wnd->DockControlBar(toolbar, AFX_IDW_DOCKBAR_TOP, 0, 0, 1.0f, 30);
        // Matched with the cases by index below. That holds because a failed creation ends the
        // test instead of skipping an entry.
        toolbars.push_back(toolbar);
    }
    // Works on all toolbars of the frame in one call, so they have to be docked before it.
    EXPECT_TRUE(wnd->MaintainToolbarPermissions());
    for (std::size_t i = 0; i < toolbars.size(); ++i) {
        EXPECT_EQ(toolbars[i]->GetButtonIDs(), cases[i].kept) << cases[i].id;
        EXPECT_EQ(toolbars[i]->IsWindowVisible() != FALSE, cases[i].shown) << cases[i].id;
    }
}

TEST_F(LVDeskTopWndOneGroup, WindowStateAndActivationEvents) {
    CFrameTestDesk* desk = NewDesk();
    // Creating the desktop may already have sent events, which are not part of this check.
    m_com.events.clear();
    for (UINT state : {0u, 1u, 2u, 3u, 4u}) desk->made[0]->WindowStateChanged(state);
    // States 3 and 4 are passed in as well but reach no listener.
    EXPECT_EQ(m_com.events, (std::vector<std::string>{"state 0", "state 1", "state 2"}));
    m_com.events.clear();
    desk->made[1]->ActivateApp(true);
    desk->made[1]->ActivateApp(false);
    // Without an active desktop an activation is not reported, so the third call adds nothing to
    // "top" and "back". The desktop is made active again before the test ends.
    m_host.SetActiveDeskTop(nullptr);
    desk->made[0]->ActivateApp(true);
    m_host.SetActiveDeskTop(desk);
    EXPECT_EQ(m_com.events, (std::vector<std::string>{"top", "back"}));
}

TEST_F(LVDeskTopWndOneGroup, SavedLayoutNamesCarryTheModuleOrigin) {
    CFrameTestDesk* desk = NewDesk();
    const CString name = desk->made[0]->GetPermanentName();
    // The module origin is the last part of the name. NewDesk uses the viewer origin unless told
    // otherwise, which gives the 2.
    EXPECT_EQ(name.Right(2), CString(L"-2")) << Utf8(name);
    EXPECT_EQ(desk->made[0]->GetFallbackName(), CString(L"CLVDeskTopWnd-1x1-1-2"));
}

} // namespace

namespace {

TEST_F(LVDeskTopWndOneGroup, EnterInAToolbarComboReachesTheCombo) {
    CFrameTestDesk* desk = NewDesk();
    CLVDeskTopWnd* wnd = desk->made[0];
    constexpr UINT kComboId = 30530;
    CLVButtonMap map;
    map.AddWndButton(&CEnterComboBtn::classCEnterComboBtn, kComboId, kComboId, 0, 0x300042, 200, 40, 350);
    // The map has to be known to the frame before the toolbar gets its buttons, because it is what
    // makes the command id stand for the combo class instead of a plain button.
    wnd->SetButtonMap(map.GetMapPtr());
    auto* toolbar = new CUIToolBar;
    toolbar->m_bAutoDelete = TRUE;
    wnd->GetControlBarManager()->SetToolBarInfo(toolbar);
    ASSERT_TRUE(toolbar->CreateEx(0, wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 59520));
    const UINT ids[] = {kComboId};
    ASSERT_TRUE(toolbar->SetButtons(ids, 1));
    wnd->DockControlBar(toolbar, AFX_IDW_DOCKBAR_TOP, 0, 0, 1.0f, 40);
    wnd->RecalcLayout();
    // Gives null unless the toolbar created the button through the factory in the map, so the
    // assertion below also proves that the map was used.
    auto* combo = dynamic_cast<CEnterComboBtn*>(toolbar->GetBtn(0));
    ASSERT_NE(combo, nullptr);
    RG<CComboBox*> found;
    EXPECT_EQ(wnd->GetToolbarCombo(kComboId, &found), 1);
    ASSERT_TRUE(Pump([&] { return combo->IsWindowVisible() != FALSE; }));
    CRect r;
    combo->GetWindowRect(&r);
    // Clicks 10 pixels inside the left edge at half height, well away from the right end of the
    // combo.
    Xdotool("mousemove --sync " + std::to_string(r.left + 10) + " " + std::to_string(r.CenterPoint().y) + " click 1");
    ASSERT_TRUE(Pump([&] {
        CWnd* focus = CWnd::GetFocus();
        // The keyboard may be in a child window of the combo instead of the combo itself, so both
        // count.
        return focus && (focus == combo || combo->IsChild(focus));
    })) << "the combo never got the keyboard";
    // A list opened by the click would take the Enter key for itself, so Escape comes first to
    // close it.
    Xdotool("key Escape");
    Xdotool("key Return");
    // Waits for exactly one call, so an Enter that is reported twice at once does not pass.
    EXPECT_TRUE(Pump([&] { return combo->enters == 1; }, 10)) << combo->enters;
}

} // namespace
