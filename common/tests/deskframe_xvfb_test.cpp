// A whole module desktop frame on a real X display of two monitors in one
// group: its menu with the layout submenu, the default viewing toolbars,
// the status bar with the user's name (given by nss_wrapper) and the tool
// tabs docked at the right with two cards, one of them with the layout
// buttons of the default hanging protocols. Each monitor's frame is
// grabbed with ImageMagick's import and compared with its committed shot.
#include "common/tests/deskclose.h"
#include "hostdouble.h"
#include "hptest.h"
#include "qt_dialog_fixture.h"
#include "viewarea_fixture.h"

#include "basecraft/userinfo.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvlayoutbuttons.h"
#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtabctrl.h"
#include "common/desktop/lvtooltabs.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "layoutrules/hpmgr.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/uitoolbar.h"
#include "platform/ui/menu.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/statusbar.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/resourcemanager.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern const unsigned char kDeskFrameTabBundle[];
extern const std::size_t kDeskFrameTabBundleSize;

namespace {

constexpr UINT kFrameShotCardTemplate = 30408; // an empty child form of Common's
constexpr UINT kFrameShotFirstToolbar = 59396, kFrameShotSecondToolbar = 59403, kFrameShotScrollToolbar = 59402,
               kFrameShotFourthToolbar = 59405;
// The cards' tab bitmaps, in the test's own bundle.
constexpr UINT kFrameShotLevelBitmap = 42101, kFrameShotLayoutBitmap = 42102;
constexpr DWORD kFrameShotToolbarFlags = 0x0001 | 0x0002 | 0x0400 | 0x0004;

// The hanging-protocol manager the layout card's buttons show; set by the fixture.
CUIHPMgr* g_frameShotHPs = nullptr;

// A card with nothing on it but its form.
class CFrameShotPlainCard : public CLVTabCard {
public:
    CFrameShotPlainCard(ETabType kind, UINT bitmap) : m_kind(kind), m_bitmap(bitmap) {}
    bool Create(CLVTabCtrl* tabCtrl) override { return CreateImpl(tabCtrl, kFrameShotCardTemplate, m_bitmap); }
    ETabType GetTabType() const override { return m_kind; }
    void UpdateFromViewport(CUIViewport*) override {}

private:
    ETabType m_kind;
    UINT m_bitmap;
};

// The layout card: the miniatures of the default hanging protocols.
class CFrameShotLayoutCard : public CFrameShotPlainCard {
public:
    CFrameShotLayoutCard()
        : CFrameShotPlainCard(TAB_LAYOUT, kFrameShotLayoutBitmap), buttons(g_frameShotHPs, false, true) {}
    bool Create(CLVTabCtrl* tabCtrl) override {
        if (!CFrameShotPlainCard::Create(tabCtrl)) return false;
        if (!buttons.Create(this, nullptr)) return false;
        buttons.MoveWindow(0, 0, 280, 200);
        buttons.ShowWindow(SW_SHOW);
        SetHeightToFit(&buttons);
        return true;
    }
    CLVLayoutButtonsWnd buttons;
};

// A module's frame: a menu of three popups (the layout placeholder in the
// third), the tool tabs with two cards docked by the bar's own defaults.
class CFrameShotWnd : public CLVDeskTopWnd {
public:
    CLVTooltabs* tooltabs = nullptr;
    CFrameShotLayoutCard* layoutCard = nullptr;

protected:
    CMenu* CreateDesktopMenu() override {
        auto* menu = new CMenu;
        menu->CreateMenu();
        const auto popup = [menu](const wchar_t* title, std::initializer_list<std::pair<UINT, const wchar_t*>> items) {
            CMenu sub;
            sub.CreatePopupMenu();
            for (const auto& [id, text] : items) sub.AppendMenu(MF_STRING, id, text);
            menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), title);
        };
        popup(L"&File", {{57601, L"&Open..."}, {57665, L"E&xit"}});
        popup(L"&Image", {{30517, L"Previous page"}, {30518, L"Next page"}});
        popup(L"&Layout", {{kCmdLayoutPlaceholder, L"placeholder"}});
        return menu;
    }
    CControlBar* CreateTooltabs() override {
        auto made = std::make_unique<CLVTooltabs>(GetLVDeskTop(), this);
        CLVTooltabs* raw = made.get();
        std::unique_ptr<CControlBar> bar = CLVTooltabs::CreateControlbar(this, std::move(made));
        if (!bar) return nullptr;
        auto layout = std::make_unique<CFrameShotLayoutCard>();
        layoutCard = layout.get();
        raw->AddTab(std::make_unique<CFrameShotPlainCard>(TAB_WINDOW_LEVEL, kFrameShotLevelBitmap), nullptr);
        raw->AddTab(std::move(layout), nullptr);
        RG<ETabType> order;
        order.Add(TAB_LAYOUT);
        order.Add(TAB_WINDOW_LEVEL);
        raw->SetTabOrder(order);
        raw->ShowTooltabs();
        tooltabs = raw;
        return bar.release();
    }
    void CreateControlBars() override {
        auto* bar = dynamic_cast<CUIControlBar*>(CreateTooltabs());
        if (!bar) return;
        bar->m_bAutoDelete = TRUE;
        DockControlBar(bar, bar->GetDefaultDockPosition(), bar->GetDefaultRowPosition(),
                       bar->GetDefaultColumnPosition(), static_cast<float>(bar->GetDefaultPctWidth()),
                       bar->GetDefaultHeight());
    }
};

class CFrameShotDesk : public CLVDeskTop {
public:
    CFrameShotDesk() : CLVDeskTop(MODULE_ORIGIN_VIEWER) {}
    std::vector<CFrameShotWnd*> made;
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CFrameShotWnd;
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        made.push_back(wnd);
        return wnd;
    }
    // The module's toolbars are defined before its frames are completed.
    bool FinalizeCreate() override {
        DefineDefaultViewingToolBars(kFrameShotToolbarFlags, 0);
        return CLVDeskTop::FinalizeCreate();
    }

protected:
    void CreateViewingArea() override {
        auto* area = new NTest::CTestViewingArea;
        if (!area->Create(this, NTest::ParentsOf(this))) return;
    }
};

struct CFrameShotHPStore : NTest::CHPRegistryTest {
    using NTest::CHPRegistryTest::ConfigKey;
    using NTest::CHPRegistryTest::StoreSet;
};

class DeskFrameOnX : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        // One group over both monitors of the display.
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        NTagWidgetsTest::AddBundles(m_bundles, {"Widgetry_en-us.lvlang", "Common_en-us.lvlang"});
        CString error;
        auto tabs = NUi::CResourceBundle::FromBytes(kDeskFrameTabBundle, kDeskFrameTabBundleSize, &error);
        ASSERT_TRUE(tabs) << error.ToUtf8();
        NUi::AddResourceBundle(tabs);
        m_bundles.push_back(tabs);
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_host.dispatcher;
        // A few default layouts for the layout card.
        MachineKey(L"Modules\\Viewing\\HangingProtocols");
        std::vector<std::unique_ptr<CVHangingProtocol>> hps;
        hps.push_back(NTest::MakeHP(L"One", 0));
        hps.push_back(NTest::MakeHP(L"Two", 1));
        hps.push_back(NTest::MakeHP(L"Three", 2));
        CFrameShotHPStore::StoreSet(L"Buttons 1x2", std::move(hps));
        m_hps = std::make_unique<CUIHPMgr>(
            CUIHPMgrInfo(CFrameShotHPStore::ConfigKey(), CCtlMonitorConfig{1, 2}, nullptr, L"Viewing", 0));
        g_frameShotHPs = m_hps.get();
        m_desk = new CFrameShotDesk;
        ASSERT_TRUE(m_desk->CreatePopup(DeskKey(L"1"), L"Lumivue", nullptr));
    }
    void TearDown() override {
        if (m_desk) NTest::CloseDeskTopAnsweringOk(m_desk);
        NTest::PumpUntil(
            m_app, [] { return false; }, 0.1);
        g_frameShotHPs = nullptr;
        m_hps.reset();
        g_pEventDispatcher = nullptr;
        CSystemInfo::Init(nullptr);
        for (const auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 20) { return NTest::PumpUntil(m_app, done, seconds); }

    // The rectangle of the screen as the monitor shows it, once two grabs
    // agree, in "<name>.png" of the output folder.
    std::string Grab(const CRect& r, const std::string& name) {
        const char* out = std::getenv("LV_XVFB_OUT");
        const std::string file = std::string(out ? out : ".") + "/" + name + ".png";
        NTest::GrabSettled(r, file, [this] { Pump([] { return false; }, 0.2); });
        return file;
    }
    // The grab matches the committed shot within 400 pixels (beyond a 10 %
    // fuzz). With LV_WRITE_SHOTS set a missing shot is written from the grab.
    testing::AssertionResult LooksAsShot(const std::string& grab, const std::string& name) {
        const std::string committed = std::string(LV_COMMON_SHOTS) + "/" + name + ".png";
        if (std::getenv("LV_WRITE_SHOTS") && !std::filesystem::exists(committed))
            std::filesystem::copy_file(grab, committed);
        return NTest::ShotWithin(grab, committed, 400);
    }

    NTest::CHostDouble m_host;
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    std::unique_ptr<CUIHPMgr> m_hps;
    CFrameShotDesk* m_desk = nullptr;
};

// The frames' parts lie where a reading workstation has them: the tool
// tabs at the right edge, 300 high by their bar's rule; the default
// viewing toolbars on top in one row in the table's order; the user's
// name in the fourth status pane.
TEST_F(DeskFrameOnX, EachFrameHasItsBarsWhereTheModuleDesktopPutsThem) {
    ASSERT_EQ(m_desk->made.size(), 2u);
    const std::string user = std::getenv("NSS_WRAPPER_PASSWD") ? "mreader" : NGUserInfo::GetUserNameW().ToUtf8();
    for (CFrameShotWnd* wnd : m_desk->made) {
        SCOPED_TRACE(m_desk->made.front() == wnd ? "first frame" : "second frame");
        ASSERT_NE(wnd->tooltabs, nullptr);
        // The layout placeholder made way for the control-bar commands.
        CMenu* layout = wnd->GetDesktopMenu()->GetSubMenu(2);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->GetMenuState(CLVDeskTopWnd::kCmdLayoutPlaceholder, MF_BYCOMMAND), kMenuError);
        EXPECT_GT(layout->GetMenuItemCount(), 0);

        const SECControlBarInfo* tabs = wnd->FindBarInfo(CLVControlBar::kBarId);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->m_nDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_RIGHT));
        EXPECT_FALSE(tabs->m_bFloating);
        EXPECT_EQ(tabs->m_nHeight, 300);
        CControlBar* tabBar = wnd->GetControlBar(CLVControlBar::kBarId);
        ASSERT_NE(tabBar, nullptr);
        EXPECT_TRUE(tabBar->IsWindowVisible());
        CRect frame, bar;
        wnd->GetWindowRect(&frame);
        tabBar->GetWindowRect(&bar);
        EXPECT_LE(frame.right - bar.right, 8) << "the tool tabs stand at the right edge";
        EXPECT_GT(bar.left, frame.CenterPoint().x);
        ASSERT_NE(wnd->tooltabs->GetTabCtrl(), nullptr);
        EXPECT_EQ(wnd->tooltabs->GetTabCtrl()->GetItemCount(), 2);
        // The bitmap tabs stand one under the other at the right edge of the tab control.
        CRect client, firstTab, secondTab;
        wnd->tooltabs->GetTabCtrl()->GetClientRect(&client);
        ASSERT_TRUE(wnd->tooltabs->GetTabCtrl()->GetItemRect(0, &firstTab));
        ASSERT_TRUE(wnd->tooltabs->GetTabCtrl()->GetItemRect(1, &secondTab));
        EXPECT_EQ(firstTab.right, client.right);
        EXPECT_EQ(secondTab.top, firstTab.bottom);
        EXPECT_EQ(wnd->layoutCard->buttons.GetButtonCount(), 3);

        // Top dock bar, one row, in the order of the table; each toolbar has images of 24 pixels.
        // Common's resources give the scroll and the fourth toolbar no buttons: they are left out.
        EXPECT_EQ(wnd->FindBarInfo(kFrameShotScrollToolbar), nullptr);
        EXPECT_EQ(wnd->FindBarInfo(kFrameShotFourthToolbar), nullptr);
        std::vector<std::pair<int, UINT>> topRow;
        const UINT expected[] = {kFrameShotFirstToolbar, kFrameShotSecondToolbar};
        for (UINT id : expected) {
            const SECControlBarInfo* info = wnd->FindBarInfo(id);
            ASSERT_NE(info, nullptr) << id;
            EXPECT_EQ(info->m_nDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_TOP)) << id;
            EXPECT_EQ(info->m_nRow, wnd->FindBarInfo(kFrameShotFirstToolbar)->m_nRow) << id;
            EXPECT_TRUE(info->m_bVisible) << id;
            topRow.emplace_back(info->m_nColumn, id);
        }
        std::sort(topRow.begin(), topRow.end());
        std::vector<UINT> order;
        for (const auto& entry : topRow) order.push_back(entry.second);
        EXPECT_EQ(order, std::vector<UINT>(std::begin(expected), std::end(expected)));
        EXPECT_EQ(wnd->GetControlBarManager()->GetBmpMgr()->GetImageSize(), CSize(24, 24));
        EXPECT_GE(wnd->GetControlBarManager()->GetBmpMgr()->IDToBmpIndex(10009), 0);

        CStatusBar* status = wnd->GetStatusBar();
        EXPECT_EQ(status->GetPaneText(3).ToUtf8(), user);
    }
}

// Each monitor's frame looks as committed: menu, toolbars with their
// images, the tool tabs with bitmap tabs and layout miniatures, the status bar.
TEST_F(DeskFrameOnX, EachMonitorsFrameLooksAsCommitted) {
    ASSERT_EQ(m_desk->made.size(), 2u);
    for (std::size_t i = 0; i < m_desk->made.size(); ++i) {
        CFrameShotWnd* wnd = m_desk->made[i];
        ASSERT_TRUE(Pump([wnd] { return wnd->IsWindowVisible() != FALSE; }));
        CWnd* top = wnd->GetParent() ? wnd->GetParent() : wnd;
        CRect r;
        top->GetWindowRect(&r);
        const std::string name = "desk_frame_monitor" + std::to_string(i + 1);
        const std::string grab = Grab(r, name);
        EXPECT_TRUE(LooksAsShot(grab, name)) << "monitor " << i + 1;
        // The verdict can fail: a solid green picture of the frame's size is
        // no frame (over a million pixels apart, which compare writes as
        // "1.31072e+06").
        const char* out = std::getenv("LV_XVFB_OUT");
        const std::string green = std::string(out ? out : ".") + "/" + name + "_green.png";
        ASSERT_EQ(NTest::Run("convert -size " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) +
                             " xc:'#00FF00' '" + green + "'"),
                  0);
        EXPECT_FALSE(NTest::ShotWithin(grab, green, 400)) << "monitor " << i + 1;
    }
}

// A saved layout that names the tool tabs gets them from the frame through
// the desktop's toolbar manager: a real bar of the tool tabs.
TEST_F(DeskFrameOnX, RestoringALayoutAsksTheFrameForTheToolTabs) {
    ASSERT_FALSE(m_desk->made.empty());
    CFrameShotWnd* wnd = m_desk->made.front();
    CLVTooltabs* before = wnd->tooltabs;
    SECControlBarInfo info(CLVControlBar::kBarId);
    CControlBar* made = wnd->GetControlBarManager()->DynCreateControlBar(&info);
    auto* bar = dynamic_cast<CLVControlBar*>(made);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(wnd->tooltabs, before);
    EXPECT_EQ(bar->GetChild(), wnd->tooltabs);
    EXPECT_EQ(wnd->tooltabs->GetTabCtrl()->GetItemCount(), 2);
    bar->DestroyWindow();
    wnd->tooltabs = before;
}

} // namespace
