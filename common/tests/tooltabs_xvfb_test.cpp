// The tool tabs and the controls of their cards on a real X display: the
// tab order of the cards and the active card, the size of the information
// pane read from the user's key (checked with sqlite3), a card's combo box
// that takes back a cancelled choice and keeps the desktop's shortcuts
// (keys typed with xdotool), and the layout buttons' geometry and tooltips;
// each card's widgets are made once, in its page.
#include "common/tests/deskclose.h"
#include "hostdouble.h"
#include "hptest.h"
#include "qt_dialog_fixture.h"
#include "viewarea_fixture.h"

#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvlayoutbuttons.h"
#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtabcontrols.h"
#include "common/desktop/lvtabctrl.h"
#include "common/desktop/lvtooltabs.h"
#include "common/desktop/lvtooltabsinfo.h"
#include "common/imagesettings/lvviewcmds.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "layoutrules/hpmgr.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "platform/ui/accel.h"
#include "platform/ui/backend.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/tooltipctrl.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/resourcemanager.h"
#include "widgetry/scrollwndex.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr UINT kCardTemplate = 30408; // an empty child form of Common's

// Records the window-type commands (10110 on) that reach it.
class CTabDeskWnd : public CLVDeskTopWnd {
public:
    std::vector<UINT> windowTypes;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (code == CN_COMMAND && !info && id >= 10110 && id < 10200) {
            windowTypes.push_back(id);
            return TRUE;
        }
        return CLVDeskTopWnd::OnCmdMsg(id, code, extra, info);
    }

protected:
    CMenu* CreateDesktopMenu() override { return nullptr; }
    CControlBar* CreateTooltabs() override { return nullptr; }
    void CreateControlBars() override {}
};

// Records the view commands handed to it.
class CCommandViewport : public NTest::CTestViewport {
public:
    std::vector<IVContextLoader*> loaders;
    bool ProcessScopedCommand(std::unique_ptr<CUIViewContextCmdBase> command) override {
        auto* switchLoader = dynamic_cast<CLVViewCmdContextLoader*>(command.get());
        loaders.push_back(switchLoader ? switchLoader->GetLoader() : nullptr);
        return true;
    }
};

class CScrollArea : public NTest::CTestViewingArea {
public:
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CCommandViewport>();
    }
    std::vector<std::pair<int, bool>> scrolls;
    void Scroll(EScroll step, bool up) override { scrolls.emplace_back(static_cast<int>(step), up); }
};

class CTabDesk : public CLVDeskTop {
public:
    CTabDesk() : CLVDeskTop(MODULE_ORIGIN_VIEWER) {}
    std::vector<CTabDeskWnd*> made;
    CScrollArea* area = nullptr;
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CTabDeskWnd;
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        made.push_back(wnd);
        return wnd;
    }

protected:
    void CreateViewingArea() override {
        area = new CScrollArea;
        if (!area->Create(this, NTest::ParentsOf(this))) area = nullptr;
    }
};

// A card of a given kind with one combo box of a given id.
class CTestCard : public CLVTabCard {
public:
    CTestCard(ETabType kind, std::vector<std::string>* trail, std::string name, UINT comboId = 4711)
        : m_kind(kind), m_trail(trail), m_name(std::move(name)), m_comboId(comboId) {}
    bool Create(CLVTabCtrl* tabCtrl) override {
        if (!CreateImpl(tabCtrl, kCardTemplate, CLVTabCard::kDefaultBitmap)) return false;
        if (m_trail) m_trail->push_back("create " + m_name);
        if (!combo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x3, CRect(10, 10, 150, 150), this, m_comboId))
            return false;
        for (const wchar_t* item : {L"Zero", L"One", L"Two", L"Three"}) combo.AddString(item, 0);
        return true;
    }
    ETabType GetTabType() const override { return m_kind; }
    void UpdateFromViewport(CUIViewport*) override {}
    CLVTabComboBox combo;

private:
    ETabType m_kind;
    std::vector<std::string>* m_trail;
    std::string m_name;
    UINT m_comboId;
};

// The toolkit's backend of the test, counting the widgets it makes for each
// window while it stands in for it.
class CCountingBackend : public NUi::IUiBackend {
public:
    CCountingBackend() : m_inner(NUi::GetBackend()) { NUi::SetBackend(this); }
    ~CCountingBackend() override { NUi::SetBackend(m_inner); }
    CCountingBackend(const CCountingBackend&) = delete;
    CCountingBackend& operator=(const CCountingBackend&) = delete;
    // The windows whose widget was made more than once.
    int MadeAgain() const {
        int again = 0;
        for (const auto& [hwnd, count] : made) again += count > 1 ? 1 : 0;
        return again;
    }

    std::unique_ptr<NUi::IWndPeer> CreatePeer(CWnd* wnd) override {
        ++made[wnd->m_hWnd];
        return m_inner->CreatePeer(wnd);
    }
    std::unique_ptr<NUi::IDCImpl> CreateDCImpl(NUi::CPixels* pixels) override { return m_inner->CreateDCImpl(pixels); }
    CSize TextExtent(const LOGFONTW& font, const CString& text) override { return m_inner->TextExtent(font, text); }
    TEXTMETRICW Metrics(const LOGFONTW& font) override { return m_inner->Metrics(font); }
    std::vector<CRect> GetScreens() override { return m_inner->GetScreens(); }
    std::vector<NUi::CScreenMode> GetScreenModes() override { return m_inner->GetScreenModes(); }
    COLORREF GetSysColor(int index) override { return m_inner->GetSysColor(index); }
    UINT TrackPopupMenu(HMENU menu, int x, int y, CWnd* owner) override {
        return m_inner->TrackPopupMenu(menu, x, y, owner);
    }
    std::unique_ptr<IGMessagePump> CreatePump() override { return m_inner->CreatePump(); }
    void PaintWaiting() override { m_inner->PaintWaiting(); }
    bool IsKeyDown(int key) override { return m_inner->IsKeyDown(key); }
    bool WasKeyDownAtInput(int key) override { return m_inner->WasKeyDownAtInput(key); }
    bool IsKeyToggled(int key) override { return m_inner->IsKeyToggled(key); }
    void SetCursor(UINT id) override { m_inner->SetCursor(id); }

    std::map<HWND, int> made;

private:
    NUi::IUiBackend* m_inner;
};

class ToolTabsOnX : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        NTagWidgetsTest::AddBundles(m_bundles, {"Widgetry_en-us.lvlang", "Common_en-us.lvlang"});
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_host.dispatcher;
        m_desk = new CTabDesk;
        ASSERT_TRUE(m_desk->CreatePopup(DeskKey(L"0"), L"Lumivue", nullptr));
        ASSERT_FALSE(m_desk->made.empty());
        m_wnd = m_desk->made.front();
    }
    void TearDown() override {
        if (m_desk) NTest::CloseDeskTopAnsweringOk(m_desk);
        NTest::PumpUntil(
            m_app, [] { return false; }, 0.1);
        g_pEventDispatcher = nullptr;
        CSystemInfo::Init(nullptr);
        for (const auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    // The tool tabs in a bar of the first window, over the given user key.
    CLVTooltabs* MakeTooltabs(const CGKey& key) {
        m_bar = new CLVControlBar(m_wnd->GetControlBarManager());
        EXPECT_TRUE(m_bar->SECControlBar::Create(m_wnd, L"Tool tabs", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                                 CLVControlBar::kBarId));
        m_bar->m_bAutoDelete = TRUE; // goes with the window
        auto* tooltabs = new CLVTooltabs(m_desk, m_wnd);
        EXPECT_TRUE(tooltabs->Create(m_bar, key));
        m_bar->SetChild(tooltabs);
        m_bar->MoveWindow(0, 0, 300, 500);
        return tooltabs;
    }
    CGKey TooltabsUserKey() { return m_host.record.GetKeyUser(0); }
    // The user's key opened anew, so that sub-keys made since are seen.
    CGKey FreshUserKey() {
        m_host.record.GetKeyUser(0);
        CGKey key;
        EXPECT_TRUE(key.OpenUser(L"Modules\\Common"));
        return key;
    }
    bool Pump(const std::function<bool()>& done, double seconds = 20) { return NTest::PumpUntil(m_app, done, seconds); }
    static bool Xdo(const std::string& args) { return NTest::Run("xdotool " + args + " 2>&1") == 0; }
    // The first window shown and holding the keyboard.
    void FocusFrame() {
        std::string id;
        ASSERT_TRUE(Pump([&] {
            id.clear();
            return NTest::Run("xdotool search --onlyvisible --name '^Lumivue' 2>/dev/null", &id) == 0 && !id.empty();
        })) << "the window was never mapped";
        ASSERT_TRUE(Xdo("windowfocus --sync " + id.substr(0, id.find('\n'))));
    }
    std::string RegistryValue(const char* name) {
        std::string out;
        NTest::Run("sqlite3 '" + UserFile() + "' \"SELECT data FROM vals WHERE name='" + name + "'\"", &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    NTest::CHostDouble m_host;
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    CTabDesk* m_desk = nullptr;
    CTabDeskWnd* m_wnd = nullptr;
    CLVControlBar* m_bar = nullptr;
};

TEST_F(ToolTabsOnX, CardsAppearInTabOrderAndOtherKindsStayPending) {
    std::vector<std::string> trail;
    CLVTooltabs* tooltabs = MakeTooltabs(TooltabsUserKey());
    ASSERT_NE(tooltabs->GetTabCtrl(), nullptr);
    // The modules were asked for their cards while the tool tabs were made.
    EXPECT_EQ(m_host.dispatcher.calls.back(), "tooltabs 2");
    auto first = std::make_unique<CTestCard>(TAB_WINDOW_LEVEL, &trail, "first 15");
    auto key = std::make_unique<CTestCard>(TAB_KEY_IMAGES, &trail, "key images 7");
    auto second = std::make_unique<CTestCard>(TAB_WINDOW_LEVEL, &trail, "second 15");
    auto cine = std::make_unique<CTestCard>(TAB_CINE, &trail, "cine 18");
    CTestCard* cards[] = {first.get(), second.get(), cine.get()};
    tooltabs->AddTab(std::move(first), nullptr);
    tooltabs->AddTab(std::move(key), nullptr);
    tooltabs->AddTab(std::move(cine), nullptr);
    tooltabs->AddTab(std::move(second), nullptr);
    // No window before the tabs are shown.
    EXPECT_TRUE(trail.empty());
    RG<ETabType> order;
    order.Add(TAB_CINE);
    order.Add(TAB_WINDOW_LEVEL);
    order.Add(TAB_LAYOUT);
    tooltabs->SetTabOrder(order);
    {
        // Each card is made in its page: moved there after it was made, its
        // window and its combo box would have their widgets made again.
        CCountingBackend counting;
        tooltabs->ShowTooltabs();
        EXPECT_EQ(counting.MadeAgain(), 0);
        EXPECT_GE(counting.made.size(), 9u) << "three pages, three cards, three combo boxes";
    }
    EXPECT_EQ(trail, (std::vector<std::string>{"create cine 18", "create first 15", "create second 15"}));
    CLVTabCtrl* tabs = tooltabs->GetTabCtrl();
    ASSERT_EQ(tabs->GetItemCount(), 3);
    const CTestCard* expected[] = {cards[2], cards[0], cards[1]};
    for (int i = 0; i < 3; ++i) {
        // Each card lives in its own scrolling page, a child of the tool tabs.
        CUIWndMove* page = tabs->GetChildWindowAt(i);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(dynamic_cast<CUIScrollWndEx*>(page), nullptr);
        EXPECT_EQ(expected[i]->GetParent(), page->GetControl()) << i;
        EXPECT_EQ(page->GetControl()->GetParent(), tooltabs);
        EXPECT_EQ(cards[0]->combo.GetCount(), 4) << i;
    }
    EXPECT_EQ(tooltabs->GetPendingCount(), 1);
    // The card of the chosen tab is the active card of its window, as is a
    // card that paints; it forgets itself when it goes, and the card on show
    // is the active one again.
    EXPECT_EQ(m_wnd->GetActiveTabCard(), cards[2]);
    EXPECT_EQ(tabs->GetCardAt(0), cards[2]);
    EXPECT_TRUE(tabs->ActivateAt(2, false));
    EXPECT_EQ(m_wnd->GetActiveTabCard(), cards[1]);
    cards[0]->SendMessage(WM_PAINT);
    EXPECT_EQ(m_wnd->GetActiveTabCard(), cards[0]);
    EXPECT_TRUE(tabs->RemoveTab(tabs->GetChildWindowAt(1)->GetControl()->m_hWnd));
    EXPECT_EQ(m_wnd->GetActiveTabCard(), cards[1]);
    EXPECT_FALSE(tabs->RemoveTab(nullptr));
}

TEST_F(ToolTabsOnX, TheBarOfTheToolTabsDocksRight) {
    auto tooltabs = std::make_unique<CLVTooltabs>(m_desk, m_wnd);
    CLVTooltabs* raw = tooltabs.get();
    std::unique_ptr<CControlBar> made = CLVTooltabs::CreateControlbar(m_wnd, std::move(tooltabs));
    ASSERT_NE(made, nullptr);
    auto* bar = dynamic_cast<CLVControlBar*>(made.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetDlgCtrlID(), 10969);
    EXPECT_EQ(bar->GetChild(), raw);
    EXPECT_EQ(raw->GetParent(), bar);
    EXPECT_EQ(bar->GetDefaultDockPosition(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(bar->GetDefaultHeight(), 300);
    // Docking only at the left and right edges.
    EXPECT_EQ(bar->m_dwDockStyle & 0xF000, static_cast<DWORD>(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT));
    CString title;
    bar->GetWindowText(title);
    CString expected;
    ASSERT_TRUE(NUi::LoadStringW(30835, &expected));
    EXPECT_EQ(title, expected);
    made.release()->DestroyWindow();
}

TEST_F(ToolTabsOnX, InformationPaneHeightFromTheUsersKey) {
    const struct {
        const char* stored;
        int height;
    } cases[] = {{"20", 50}, {"1000", 300}, {nullptr, 80}};
    for (const auto& c : cases) {
        const std::string name = c.stored ? c.stored : "absent";
        {
            CGKey sub;
            ASSERT_TRUE(sub.Open(FreshUserKey(), L"Tooltabs", true));
            sub.DeleteTag(L"InfoSize");
            if (c.stored) sub.SetTagDWORD(L"InfoSize", static_cast<DWORD>(std::stoul(c.stored)));
        }
        CLVTooltabs* tooltabs = MakeTooltabs(FreshUserKey());
        CWnd* info = tooltabs->GetInfoWnd();
        ASSERT_NE(info, nullptr) << name;
        CRect r;
        info->GetWindowRect(&r);
        EXPECT_EQ(r.Height(), c.height) << name;
        // The tabs start 6 pixels below the pane.
        CRect tabs;
        tooltabs->GetTabCtrl()->GetWindowRect(&tabs);
        EXPECT_EQ(tabs.top, r.bottom + 6) << name;
        // The default is written back for the user; a stored value stays as it was.
        EXPECT_EQ(RegistryValue("InfoSize"), c.stored ? c.stored : "80") << name;
        m_bar->DestroyWindow();
    }
    // Without the sub-key there is no pane and the tabs start 6 pixels below the top.
    CGKey user = FreshUserKey();
    user.DeleteSubKey(L"Tooltabs");
    CLVTooltabs* tooltabs = MakeTooltabs(FreshUserKey());
    EXPECT_EQ(tooltabs->GetInfoWnd(), nullptr);
    CRect dialog, tabs;
    tooltabs->GetWindowRect(&dialog);
    tooltabs->GetTabCtrl()->GetWindowRect(&tabs);
    EXPECT_EQ(tabs.top, dialog.top + 6);
}

TEST_F(ToolTabsOnX, CardComboTakesBackACancelledChoiceAndKeepsTheDesktopShortcuts) {
    ASSERT_NE(m_desk->area, nullptr);
    // The window's shortcuts: Ctrl+K scrolls down.
    ACCEL entry{static_cast<BYTE>(FVIRTKEY | FCONTROL), static_cast<WORD>('K'), static_cast<WORD>(30518)};
    m_wnd->SetBothAccelTables(CreateAcceleratorTable(&entry, 1), CreateAcceleratorTable(&entry, 1));
    CLVTooltabs* tooltabs = MakeTooltabs(TooltabsUserKey());
    auto owned = std::make_unique<CTestCard>(TAB_WINDOW_LEVEL, nullptr, "wl");
    CTestCard* card = owned.get();
    tooltabs->AddTab(std::move(owned), nullptr);
    RG<ETabType> order;
    order.Add(TAB_WINDOW_LEVEL);
    tooltabs->SetTabOrder(order);
    tooltabs->ShowTooltabs();
    ASSERT_TRUE(card->combo.m_hWnd);
    card->combo.SetCurSel(1);
    FocusFrame();

    // The box gets the focus and its list drops down; Down moves the choice, Escape cancels it.
    card->combo.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &card->combo);
    card->combo.ShowDropDown(TRUE);
    ASSERT_TRUE(Pump([&] { return card->combo.GetDroppedState() != FALSE; }));
    ASSERT_TRUE(Xdo("key Down"));
    ASSERT_TRUE(Pump([&] { return card->combo.GetCurSel() == 2; }));
    ASSERT_TRUE(Xdo("key Escape"));
    ASSERT_TRUE(Pump([&] { return card->combo.IsCancel(); }));
    EXPECT_EQ(card->combo.GetCurSel(), 1);
    EXPECT_FALSE(card->combo.GetDroppedState());
    // A cancelled box reports no choice to the desktop's handlers.
    EXPECT_EQ(CLVDeskTop::GetCurSelOfActiveCombo(), -1);

    // With the focus still in the box, the desktop's shortcut runs.
    m_desk->area->scrolls.clear();
    ASSERT_TRUE(Xdo("key ctrl+k"));
    ASSERT_TRUE(Pump([&] { return !m_desk->area->scrolls.empty(); }));
    EXPECT_EQ(m_desk->area->scrolls, (std::vector<std::pair<int, bool>>{{2, false}}));
    EXPECT_EQ(CWnd::GetFocus(), &card->combo);
}

TEST_F(ToolTabsOnX, CardCombosOfWindowTypesAndPresentationStatesReachTheDesktop) {
    auto* series = new CUISeriesArea;
    m_desk->area->GetViewingSubArea(0)->AddSeriesArea(series);
    ASSERT_TRUE(series->Create(CRect(400, 100, 800, 300), {CRect(400, 100, 600, 300), CRect(600, 100, 800, 300)}));
    auto* viewport = static_cast<CCommandViewport*>(series->GetViewportAt(0));
    viewport->Activate(true);
    CLVTooltabs* tooltabs = MakeTooltabs(TooltabsUserKey());
    auto types = std::make_unique<CTestCard>(TAB_WINDOW_LEVEL, nullptr, "types", 531);
    auto states = std::make_unique<CTestCard>(TAB_PRESENTATION_STATES, nullptr, "states", 654);
    CTestCard* typeCard = types.get();
    CTestCard* stateCard = states.get();
    tooltabs->AddTab(std::move(types), nullptr);
    tooltabs->AddTab(std::move(states), nullptr);
    RG<ETabType> order;
    order.Add(TAB_WINDOW_LEVEL);
    order.Add(TAB_PRESENTATION_STATES);
    tooltabs->SetTabOrder(order);
    tooltabs->ShowTooltabs();
    FocusFrame();

    // The window types: the item data of the choice plus 10110, posted to the first window.
    for (int i = 0; i < typeCard->combo.GetCount(); ++i) typeCard->combo.SetItemData(i, static_cast<DWORD_PTR>(i + 3));
    typeCard->combo.SetCurSel(0);
    typeCard->combo.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &typeCard->combo);
    ASSERT_TRUE(Xdo("key Down"));
    ASSERT_TRUE(Pump([&] { return !m_wnd->windowTypes.empty(); }));
    EXPECT_EQ(m_wnd->windowTypes, (std::vector<UINT>{10114}));

    // The presentation states: the chosen group's loader switches the active viewport's context.
    tooltabs->GetTabCtrl()->ActivateAt(1, false);
    std::unique_ptr<CDStudy> ct = NTest::CtStudy();
    ref_ptr<IVContextLoader> groups[] = {
        ref_ptr<IVContextLoader>(new CVPresentationStateGroup(ct->GetInstanceUID(), L"FIRST", L"", L"Tester")),
        ref_ptr<IVContextLoader>(new CVPresentationStateGroup(ct->GetInstanceUID(), L"SECOND", L"", L"Tester"))};
    stateCard->combo.SetItemData(0, reinterpret_cast<DWORD_PTR>(groups[0].get()));
    stateCard->combo.SetItemData(1, reinterpret_cast<DWORD_PTR>(groups[1].get()));
    stateCard->combo.SetCurSel(0);
    stateCard->combo.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &stateCard->combo);
    ASSERT_TRUE(Xdo("key Down"));
    ASSERT_TRUE(Pump([&] { return !viewport->loaders.empty(); }));
    EXPECT_EQ(viewport->loaders, (std::vector<IVContextLoader*>{groups[1].get()}));
    // An item without a loader hands nothing on.
    viewport->loaders.clear();
    ASSERT_TRUE(Xdo("key Down"));
    Pump([&] { return stateCard->combo.GetCurSel() == 2; });
    EXPECT_EQ(stateCard->combo.GetCurSel(), 2);
    EXPECT_TRUE(viewport->loaders.empty());
}

// Lets the test reach the box's edit part.
class CTipCombo : public CLVTabTTComboBox {
public:
    CLVTTEdit& Edit() { return m_edit; }
};

TEST_F(ToolTabsOnX, TooltipComboTakesOverItsEditPartAndGivesItsText) {
    CTipCombo box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | 0x2, CRect(300, 200, 500, 330), m_wnd, 4713));
    box.SetTooltipText(L"The whole entry");
    // The box's edit field asks for its colours: the box takes it over once.
    auto field = std::make_unique<CEdit>();
    ASSERT_TRUE(field->Create(WS_CHILD | WS_VISIBLE, CRect(2, 2, 150, 20), &box, 1001));
    const HWND fieldWnd = field->m_hWnd;
    box.SendMessage(WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(fieldWnd));
    ASSERT_EQ(box.Edit().m_hWnd, fieldWnd);
    box.SendMessage(WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(fieldWnd));
    EXPECT_EQ(box.Edit().m_hWnd, fieldWnd);
    // Over the field the tip asks the box for its text; outside it, it goes.
    box.Edit().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(box.Edit().GetToolTip().GetShownText(), CString(L"The whole entry"));
    box.Edit().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(500, 5));
    EXPECT_TRUE(box.Edit().GetToolTip().GetShownText().IsEmpty());
    // A tip of another window is not the box's to answer.
    NMTTDISPINFOW other;
    other.hdr.code = TTN_NEEDTEXTW;
    other.hdr.idFrom = reinterpret_cast<UINT_PTR>(m_wnd->m_hWnd);
    other.uFlags = TTF_IDISHWND;
    box.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(other.lpszText, nullptr);
    // Going, the box hands the field back.
    box.DestroyWindow();
    EXPECT_EQ(box.Edit().m_hWnd, nullptr);
}

// What dcmdump reads of a tag of the file: the text between the brackets.
std::string DumpedValue(const std::string& file, const char* tag) {
    std::string out;
    EXPECT_EQ(NTest::Run("dcmdump +P " + std::string(tag) + " '" + file + "'", &out), 0) << out;
    const auto open = out.find('['), close = out.find(']');
    return open == std::string::npos || close == std::string::npos ? std::string()
                                                                   : out.substr(open + 1, close - open - 1);
}

TEST_F(ToolTabsOnX, InformationPaneGoesFromPagesToTheSingleDisplay) {
    {
        CGKey sub;
        ASSERT_TRUE(sub.Open(FreshUserKey(), L"Tooltabs", true));
        RG<CString> format;
        format.Add(L"Study @00200010@");
        format.Add(L"ID @00100020@");
        sub.SetTagRGCString(L"InfoFormat", format);
    }
    CLVTooltabs* tooltabs = MakeTooltabs(FreshUserKey());
    auto* pane = dynamic_cast<CLVTooltabsInfo*>(tooltabs->GetInfoWnd());
    ASSERT_NE(pane, nullptr);
    std::unique_ptr<CDStudy> studies[] = {NTest::CtStudy(), NTest::FileStudy("MR_small.dcm"), NTest::CtStudy()};

    CUIMsgSelectStudy three;
    for (auto& study : studies) three.m_studies.Add(study.get());
    // (Given to the pane alone: the test's viewing area would hang the studies.)
    pane->OnNotify(three);
    EXPECT_EQ(pane->GetPages().GetItemCount(), 3);
    EXPECT_TRUE(pane->GetPages().IsWindowVisible());
    EXPECT_FALSE(pane->GetSingleDisplay().IsWindowVisible());
    // The viewport of the second study shows its page.
    ref_ptr<CVImageContext> context(
        new CVImageContext(NTest::FirstImage(studies[1].get()), 0, static_cast<IVContextLoader*>(nullptr)));
    (new CVMsgActiveViewingContext(context.get()))->Send();
    EXPECT_EQ(pane->GetPages().GetCurSel(), 1);

    CUIMsgSelectStudy one;
    one.m_studies.Add(studies[1].get());
    pane->OnNotify(one);
    EXPECT_EQ(pane->GetPages().GetItemCount(), 0);
    EXPECT_TRUE(pane->GetStudyList().IsEmpty());
    EXPECT_TRUE(pane->GetSingleDisplay().IsWindowVisible());
    EXPECT_FALSE(pane->GetPages().IsWindowVisible());
    CString text;
    pane->GetSingleDisplay().GetWindowText(text);
    const std::string file = NTest::kPydicomTestFiles + "MR_small.dcm";
    EXPECT_EQ(text.ToUtf8(), "Study " + DumpedValue(file, "0020,0010") + "\r\nID " + DumpedValue(file, "0010,0020"));
    // A context of a study without a page changes nothing now.
    (new CVMsgActiveViewingContext(context.get()))->Send();
    EXPECT_EQ(pane->GetPages().GetItemCount(), 0);
}

TEST_F(ToolTabsOnX, EnterInACardGivesTheKeyboardToTheActiveViewport) {
    auto* series = new CUISeriesArea;
    m_desk->area->GetViewingSubArea(0)->AddSeriesArea(series);
    ASSERT_TRUE(series->Create(CRect(400, 100, 800, 300), {CRect(400, 100, 600, 300), CRect(600, 100, 800, 300)}));
    auto* viewport = static_cast<CUIViewport*>(series->GetViewportAt(1));
    viewport->Activate(true);
    ASSERT_EQ(m_desk->GetActiveViewport(), viewport);
    CLVTooltabs* tooltabs = MakeTooltabs(TooltabsUserKey());
    auto owned = std::make_unique<CTestCard>(TAB_FILTER, nullptr, "filter");
    CTestCard* card = owned.get();
    tooltabs->AddTab(std::move(owned), nullptr);
    RG<ETabType> order;
    order.Add(TAB_FILTER);
    tooltabs->SetTabOrder(order);
    tooltabs->ShowTooltabs();
    CLVTabEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 60, 150, 80), card, 4712));
    FocusFrame();
    for (const char* key : {"Return", "Escape"}) {
        edit.SetFocus();
        ASSERT_EQ(CWnd::GetFocus(), &edit);
        ASSERT_TRUE(Xdo(std::string("key ") + key));
        EXPECT_TRUE(Pump([&] { return CWnd::GetFocus() == viewport; })) << key;
    }
    edit.DestroyWindow();
}

// Writes hanging-protocol sets as the protocol editor does.
struct CTabHPStore : NTest::CHPRegistryTest {
    using NTest::CHPRegistryTest::ConfigKey;
    using NTest::CHPRegistryTest::StoreSet;
};

TEST_F(ToolTabsOnX, LayoutButtonsOfTheDefaultProtocolsCarryTheirCommandIds) {
    MachineKey(L"Modules\\Viewing\\HangingProtocols");
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(NTest::MakeHP(L"One", 0));
    hps.push_back(NTest::MakeHP(L"Two", 1));
    CTabHPStore::StoreSet(L"Buttons 1x2", std::move(hps));
    CUIHPMgr manager(CUIHPMgrInfo(CTabHPStore::ConfigKey(), CCtlMonitorConfig{1, 2}, nullptr, L"Viewing", 0));
    RGR<CVLayout> defaults;
    manager.GetDefaultHPs(&defaults);
    ASSERT_GE(defaults.GetSize(), 2);
    const RGR<CVLayout>& automated = m_desk->area->GetAutomatedHangingProtocols();

    CLVLayoutButtonsWnd buttons(&manager, true, true);
    ASSERT_TRUE(buttons.Create(m_wnd, nullptr));
    ASSERT_EQ(buttons.GetButtonCount(), automated.GetSize() + defaults.GetSize());
    // The automated protocols' layouts first, from 19785, then the defaults from 19885.
    for (int i = 0; i < buttons.GetButtonCount(); ++i) {
        const bool isAutomated = i < automated.GetSize();
        const int id = isAutomated ? 19785 + i : 19885 + i - automated.GetSize();
        const CVLayout* layout = isAutomated ? automated.GetAt(i) : defaults.GetAt(i - automated.GetSize());
        CLVLayoutButton* button = buttons.GetButton(i);
        EXPECT_EQ(button->GetDlgCtrlID(), id);
        EXPECT_EQ(buttons.GetLayout(id).get(), layout);
        CString text;
        button->GetWindowText(text);
        EXPECT_EQ(text, layout->GetName());
    }
    CString last;
    buttons.GetButton(buttons.GetButtonCount() - 1)->GetWindowText(last);
    EXPECT_EQ(last, L"Two");
    EXPECT_FALSE(buttons.GetLayout(19885 + defaults.GetSize()));
    EXPECT_FALSE(buttons.GetLayout(100));
    buttons.DestroyWindow();
}

TEST_F(ToolTabsOnX, HoveringALayoutButtonShowsItsNameInTheStatusBar) {
    CLVLayoutButtonsWnd buttons(nullptr, false, false);
    ASSERT_TRUE(buttons.Create(m_wnd, nullptr));
    buttons.MoveWindow(300, 200, 200, 100);
    buttons.ShowWindow(SW_SHOW);
    ref_ptr<CVLayout> layout(new CVLayout(CString(), CCtlMonitorConfig{1, 1}));
    layout->SetName(L"Two by two");
    CLVLayoutButton button;
    ASSERT_TRUE(button.Create(layout.get(), nullptr, CRect(10, 10, 70, 70), &buttons, 19785));
    FocusFrame();
    CStatusBar* status = m_wnd->GetStatusBar();
    const auto statusText = [status] {
        CString text;
        status->GetWindowText(text);
        return text;
    };
    CRect r;
    button.GetWindowRect(&r);
    ASSERT_TRUE(Xdo("mousemove " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y)));
    EXPECT_TRUE(Pump([&] { return statusText() == L"Two by two"; })) << statusText().ToUtf8();
    EXPECT_TRUE(button.IsHovering());
    ASSERT_TRUE(Xdo("mousemove " + std::to_string(r.right + 100) + " " + std::to_string(r.bottom + 100)));
    EXPECT_TRUE(Pump([&] { return statusText().IsEmpty(); })) << statusText().ToUtf8();
    EXPECT_FALSE(button.IsHovering());
    button.DestroyWindow();
    buttons.DestroyWindow();
}

// Exposes the geometry of the buttons.
class CGeometryButtons : public CLVLayoutButtonsWnd {
public:
    CGeometryButtons() : CLVLayoutButtonsWnd(nullptr, false, false) {}
    void SetButtons(int count, int width, int height) {
        m_buttonCount = count;
        m_buttonWidth = width;
        m_buttonHeight = height;
    }
    int BaseHeight() const { return m_nTemplateHeight; }
};

TEST_F(ToolTabsOnX, LayoutButtonsFillRowsOfTheClientWidth) {
    CGeometryButtons buttons;
    ASSERT_TRUE(buttons.Create(m_wnd, nullptr));
    const struct {
        int clientWidth;
        CRect last;
        int baseHeight;
    } cases[] = {
        // Two columns, three rows (the third holds one button), margin 5.
        {130, CRect(5, 80, 65, 120), 120},
        // Narrower than a button: one column of buttons 40 wide, their height in proportion.
        {40, CRect(0, 108, 40, 135), 135},
    };
    for (const auto& c : cases) {
        buttons.SetButtons(5, 60, 40);
        RG<CRect> positions;
        ASSERT_TRUE(buttons.CalculatePositions(&positions, CRect(0, 0, c.clientWidth, 300)));
        ASSERT_EQ(positions.GetSize(), 5);
        EXPECT_EQ(positions[0], CRect(c.last.left, 0, c.last.right, c.last.Height())) << c.clientWidth;
        EXPECT_EQ(positions[4], c.last) << c.clientWidth;
        EXPECT_EQ(buttons.BaseHeight(), c.baseHeight) << c.clientWidth;
    }
    // Without a button size nothing is placed.
    buttons.SetButtons(5, 0, 0);
    RG<CRect> none;
    EXPECT_FALSE(buttons.CalculatePositions(&none, CRect(0, 0, 130, 300)));
    // A shape twice as wide as high makes a 40 x 40 placeholder 20 high; no shape keeps it.
    EXPECT_EQ(CLVLayoutButtonsWnd::ButtonHeightFor(CRect(0, 0, 200, 100), 40), 20);
    EXPECT_EQ(CLVLayoutButtonsWnd::ButtonHeightFor(CRect(), 40), 40);
    buttons.DestroyWindow();
}

TEST_F(ToolTabsOnX, LayoutButtonTooltipsShowAtMost79Characters) {
    CLVLayoutButtonsWnd buttons(nullptr, false, false);
    ASSERT_TRUE(buttons.Create(m_wnd, nullptr));
    const std::wstring longName(100, L'x');
    const struct {
        std::wstring name;
        UINT id;
        std::wstring shown;
    } cases[] = {
        {longName, 19785, std::wstring(79, L'x')},
        {L"Two by two", 19984, L"Two by two"},
        {L"Not a layout button", 19985, L""},
    };
    for (const auto& c : cases) {
        ref_ptr<CVLayout> layout(new CVLayout(CString(), CCtlMonitorConfig{1, 1}));
        layout->SetName(c.name.c_str());
        CLVLayoutButton button;
        ASSERT_TRUE(button.Create(layout.get(), nullptr, CRect(0, 0, 40, 40), &buttons, c.id));
        // A real tooltip of the buttons asks the window for the text.
        CToolTipCtrl tip;
        ASSERT_TRUE(tip.Create(&buttons));
        TOOLINFOW tool;
        tool.uFlags = TTF_IDISHWND;
        tool.uId = reinterpret_cast<UINT_PTR>(button.m_hWnd);
        tool.hwnd = buttons.m_hWnd;
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        tip.AddTool(tool);
        tip.Update();
        EXPECT_EQ(std::wstring(tip.GetShownText().GetString()), c.shown) << c.id;
        tip.DestroyWindow();
    }
    buttons.DestroyWindow();
}

} // namespace
