// The toolbar command page in a customise sheet: its groups' toolbars, one
// shown in configuration mode at a time, the sheet beside its desktop while
// the page is active, the description of the button with the
// configuration focus, and the groups following the manager's look.
#include "common/desktop/lvtoolbarcmdpage.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/uitoolbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/dockframe.h"
#include "monitor_fixture.h"
#include "tagwidgets/tests/langbundles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The bundle's bytes are defined elsewhere with no length in this declaration, so sizeof cannot be
// used and the size comes as its own constant.
extern const unsigned char kCmdPageTestBundle[];
extern const std::size_t kCmdPageTestBundleSize;

namespace {

// kZoomIn and kPrevious have descriptions in the test bundle; kNoText has none, for the case of a
// button without a string.
constexpr UINT kFrameBar = 59392, kZoomIn = 40001, kNoText = 40002, kPrevious = 40003;
UINT g_groupA[] = {kZoomIn, kNoText};
UINT g_groupB[] = {kPrevious};
// The 0 takes a place of its own: the group is added with a count of 3, and GetButtonIDs gives the
// 0 back between the two commands.
UINT g_groupC[] = {kZoomIn, 0, kPrevious};

// A sheet shown without a modal loop, so the test drives it message by message.
class CCmdPageSheet : public CPropertySheet {
public:
    CCmdPageSheet() : CPropertySheet(L"Customize") {}
    // Returns as soon as the windows exist, so the pages must have been added before.
    BOOL Open(CWnd* owner) { return CreateIndirect(MakeTemplate(), owner); }
};

// Nobody keeps a pointer to this pane. It deletes itself after its window's last message, so it
// must be created with new.
class CSelfDeletingPane : public CWnd {
protected:
    void PostNcDestroy() override { delete this; }
};

// Builds a monitor window, its desktop child and a toolbar manager on the desktop, then opens the
// sheet owned by the monitor window. Tests call OpenSheet themselves, so they can set up the
// manager's look first.
class ToolBarCmdPage : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        if (HasFatalFailure()) return;
        // A single fixed screen, large enough for the 1000 by 700 monitor window, keeps the
        // positions independent of the machine.
        UseScreens({CRect(0, 0, 1280, 1024)});
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        CString error;
        auto strings = NUi::CResourceBundle::FromBytes(kCmdPageTestBundle, kCmdPageTestBundleSize, &error);
        ASSERT_TRUE(strings) << error.ToUtf8();
        CString probe;
        // Looks one string up before the bundle is registered, so that a broken bundle fails here
        // and not as an empty description in a test.
        ASSERT_TRUE(strings->FindString(kZoomIn, &probe));
        NUi::AddResourceBundle(strings);
        m_bundles.push_back(strings);

        // The monitor window with its desktop window, which is the toolbars' frame.
        m_monitor = new CUIMonitorWnd;
        ASSERT_TRUE(m_monitor->CFrameWnd::Create(nullptr, L"Monitor", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700)));
        m_desk = new CUIDeskTopWnd;
        ASSERT_TRUE(m_desk->CFrameWnd::Create(nullptr, L"Desk", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 700),
                                              m_monitor));
        m_monitor->SetDeskTopWnd(m_desk);
        m_desk->EnableDocking(CBRS_ALIGN_ANY);
        auto* pane = new CSelfDeletingPane;
        // The empty rectangle does not matter: the AFX_IDW_PANE_FIRST id marks the pane that the
        // frame's layout stretches over the area the bars leave free.
        ASSERT_TRUE(pane->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(), m_desk, AFX_IDW_PANE_FIRST));
        m_manager = std::make_unique<SECToolBarManager>(m_desk);
        // The order counts: button 0 of the frame bar is kPrevious, and the description test
        // relies on it.
        const UINT frameButtons[] = {kPrevious, kZoomIn};
        m_manager->DefineDefaultToolBar(kFrameBar, L"Standard", 2, frameButtons, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP);
        m_manager->SetDefaultDockState();
        ASSERT_NE(m_manager->ToolBarFromID(kFrameBar), nullptr);
    }
    void TearDown() override {
        // The sheet goes first, while its owner window and its pages still exist.
        m_sheet.reset();
        // Still null if SetUp stopped before the windows were made.
        if (m_monitor) {
            // Undoes the link before the desktop window is destroyed as a child of the monitor
            // window.
            m_monitor->SetDeskTopWnd(nullptr);
            static_cast<CWnd*>(m_monitor)->DestroyWindow();
        }
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CMonitorTest::TearDown();
    }
    // The sheet with a page of the three groups and a page of none.
    void OpenSheet(bool withManager = true) {
        m_page = new CLVToolBarCmdPage;
        m_empty = new CLVToolBarCmdPage;
        m_page->AddButtonGroup(L"Zoom", 2, g_groupA);
        m_page->AddButtonGroup(L"Series", 1, g_groupB);
        m_page->AddButtonGroup(L"All", 3, g_groupC);
        // The manager is handed over before the sheet opens, so the pages already have it when
        // their windows are created.
        if (withManager) {
            m_page->SetToolBarManager(m_manager.get());
            m_empty->SetToolBarManager(m_manager.get());
        }
        // From here m_pages owns the pages; m_page, m_empty and the sheet only point to them.
        m_pages.emplace_back(m_page);
        m_pages.emplace_back(m_empty);
        m_sheet = std::make_unique<CCmdPageSheet>();
        m_sheet->AddPage(m_page);
        m_sheet->AddPage(m_empty);
        ASSERT_TRUE(m_sheet->Open(m_monitor));
        ASSERT_NE(m_page->GetSafeHwnd(), nullptr);
    }
    CUICustomizeToolBar* GroupBar(int index) const {
        // Null if the group has no window or one of another type. GroupStates reports such a group
        // as neither shown nor in configuration mode.
        return dynamic_cast<CUICustomizeToolBar*>(m_page->GetGroups().GetAt(index)->m_pWnd);
    }
    // For each group: shown, in configuration mode.
    std::vector<std::pair<bool, bool>> GroupStates() const {
        std::vector<std::pair<bool, bool>> states;
        for (int i = 0; i < m_page->GetGroups().GetSize(); ++i) {
            CUICustomizeToolBar* bar = GroupBar(i);
            // Reads the bar's own style bit. IsWindowVisible would also ask the parents and call
            // every bar hidden while its page is not the active one.
            states.emplace_back(bar && (bar->GetStyle() & WS_VISIBLE) != 0, bar && bar->InConfigMode());
        }
        return states;
    }
    void Select(int index) {
        auto* list = static_cast<CListBox*>(m_page->GetDlgItem(static_cast<int>(CLVToolBarCmdPage::IDC_GROUP_LIST)));
        list->SetCurSel(index);
        // SetCurSel does not notify the parent, so the message a user's click would cause is sent
        // by hand. SendMessage returns after the page has handled it, so tests can check the
        // result at once.
        m_page->SendMessage(WM_COMMAND, MAKEWPARAM(CLVToolBarCmdPage::IDC_GROUP_LIST, LBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(list->m_hWnd));
    }
    std::wstring Description() const {
        CString text;
        m_page->GetDlgItem(static_cast<int>(CLVToolBarCmdPage::IDC_DESCRIPTION))->GetWindowText(text);
        return text.Str();
    }

    NTagWidgetsTest::BundleList m_bundles;
    CUIMonitorWnd* m_monitor = nullptr;
    CUIDeskTopWnd* m_desk = nullptr;
    std::unique_ptr<SECToolBarManager> m_manager;
    // The pages outlive their sheet, as the customisation sheet's do.
    std::vector<std::unique_ptr<CLVToolBarCmdPage>> m_pages;
    CLVToolBarCmdPage* m_page = nullptr;
    CLVToolBarCmdPage* m_empty = nullptr;
    // Declared after m_pages and so destroyed before it, even if TearDown did not reset it.
    std::unique_ptr<CCmdPageSheet> m_sheet;
};

using States = std::vector<std::pair<bool, bool>>;

TEST_F(ToolBarCmdPage, ShowsOneGroupToolbarAtATimeInConfigurationMode) {
    ASSERT_NO_FATAL_FAILURE(OpenSheet());
    auto* list = static_cast<CListBox*>(m_page->GetDlgItem(static_cast<int>(CLVToolBarCmdPage::IDC_GROUP_LIST)));
    ASSERT_EQ(list->GetCount(), 3);
    CString title;
    list->GetText(2, title);
    EXPECT_EQ(title, CString(L"All"));
    // The ids count down in group order, from 59567 for the first group to 59565 for the third.
    const UINT ids[] = {59567, 59566, 59565};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(GroupBar(i), nullptr);
        EXPECT_EQ(static_cast<UINT>(GroupBar(i)->GetDlgCtrlID()), ids[i]);
        EXPECT_EQ(GroupBar(i)->GetManager(), m_manager.get());
    }
    EXPECT_EQ(GroupBar(2)->GetButtonIDs(), (std::vector<UINT>{kZoomIn, 0, kPrevious}));
    // Inside the placeholder, 6 and 8 dialog units in from its sides.
    CRect place, margin(0, 0, 6, 8), bar;
    m_page->GetDlgItem(static_cast<int>(CLVToolBarCmdPage::IDC_TOOLBAR_PLACE))->GetWindowRect(&place);
    // With left and top 0, the mapped width and height are the 6 and 8 dialog units in pixels.
    // DeflateRect then takes them off both sides in each direction.
    m_page->MapDialogRect(&margin);
    place.DeflateRect(margin.Width(), margin.Height());
    GroupBar(0)->GetWindowRect(&bar);
    EXPECT_EQ(bar, place);

    EXPECT_EQ(States({{true, true}, {false, false}, {false, false}}), GroupStates());
    EXPECT_EQ(m_page->GetCurrentGroup(), 0);
    EXPECT_TRUE(m_manager->InConfigMode());
    // Configuration mode spreads through the manager, so the desktop's own toolbar is in it as
    // well as the group shown.
    EXPECT_TRUE(m_manager->ToolBarFromID(kFrameBar)->InConfigMode());

    Select(2);
    EXPECT_EQ(States({{false, false}, {false, false}, {true, true}}), GroupStates());
    EXPECT_EQ(m_page->GetCurrentGroup(), 2);
    // The current entry again changes nothing.
    m_page->GetGroups().GetAt(2)->EnableConfigMode(FALSE);
    // The mode was switched off by hand as a marker: had the page selected the group afresh, the
    // bar would be back to {true, true}.
    Select(2);
    EXPECT_EQ(States({{false, false}, {false, false}, {true, false}}), GroupStates());
    Select(1);
    EXPECT_EQ(States({{false, false}, {true, true}, {false, false}}), GroupStates());

    // The page of no groups: an empty list, no toolbar, and still configuration mode.
    ASSERT_TRUE(m_sheet->SetActivePage(1));
    // A page that is not active has no current group, and its bar has left configuration mode.
    // Coming back below restores group 1, the last one chosen, not the first.
    EXPECT_EQ(m_page->GetCurrentGroup(), -1);
    EXPECT_FALSE(GroupBar(1)->InConfigMode());
    EXPECT_EQ(static_cast<CListBox*>(m_empty->GetDlgItem(static_cast<int>(CLVToolBarCmdPage::IDC_GROUP_LIST)))
                  ->GetCount(),
              0);
    EXPECT_TRUE(m_empty->GetGroups().IsEmpty());
    EXPECT_TRUE(m_manager->InConfigMode());
    ASSERT_TRUE(m_sheet->SetActivePage(0));
    EXPECT_EQ(m_page->GetCurrentGroup(), 1);
    EXPECT_TRUE(GroupBar(1)->InConfigMode());
}

// While the page is active, the manager's no-drop area is exactly the sheet's rectangle, and the
// monitor window, the desktop and the sheet all take input.
TEST_F(ToolBarCmdPage, TheSheetWorksBesideItsDesktopUntilCancelled) {
    ASSERT_NO_FATAL_FAILURE(OpenSheet());
    CRect noDrop, sheetRect;
    ASSERT_TRUE(m_manager->GetNoDropRect(&noDrop));
    m_sheet->GetWindowRect(&sheetRect);
    EXPECT_EQ(noDrop, sheetRect);
    EXPECT_TRUE(m_monitor->IsWindowEnabled());
    EXPECT_TRUE(m_desk->IsWindowEnabled()) << "the toolbars' frame takes input beside the sheet";
    EXPECT_TRUE(m_sheet->IsWindowEnabled());

    // No modal loop runs here, so the command goes directly to the sheet. Its window still exists
    // afterwards and can be asked for its state.
    m_sheet->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_FALSE(m_manager->InConfigMode());
    EXPECT_FALSE(m_manager->ToolBarFromID(kFrameBar)->InConfigMode());
    // False now means that no such area is set; the rectangle left in noDrop is not looked at.
    EXPECT_FALSE(m_manager->GetNoDropRect(&noDrop));
    EXPECT_FALSE(m_monitor->IsWindowEnabled());
    EXPECT_TRUE(m_desk->IsWindowEnabled());
    EXPECT_TRUE(m_sheet->IsWindowEnabled());
}

TEST_F(ToolBarCmdPage, ABarNotificationShowsTheDescriptionUpToItsLineFeed) {
    ASSERT_NO_FATAL_FAILURE(OpenSheet());
    CUICustomizeToolBar* group = GroupBar(0);
    SECCustomToolBar* frameBar = m_manager->ToolBarFromID(kFrameBar);
    // The order of the rows matters, because the text stays until something replaces it. The empty
    // results stand after non-empty ones, so a text that was not cleared would show.
    const struct {
        SECCustomToolBar* bar;
        int button; // -1: none
        const wchar_t* description;
    } cases[] = {
        {group, 0, L"Zooms the image in"},
        {group, 1, L""}, // no string
        {frameBar, 0, L"Shows the previous series"},
        {group, 0, L"Zooms the image in"},
        {group, -1, L""},
    };
    for (const auto& c : cases) {
        // The test sends no message here: moving the configuration focus makes the bar notify the
        // page. A null button takes the focus away and empties the text.
        c.bar->SetConfigFocus(c.button < 0 ? nullptr : c.bar->GetBtn(c.button));
        EXPECT_EQ(Description(), c.description) << c.button;
    }
    // Another code, or a bar the page does not know, leaves the text.
    group->SetConfigFocus(group->GetBtn(0));
    ASSERT_EQ(Description(), L"Zooms the image in");
    // Each message has one thing wrong: the first names a known bar, 59567, with another code, the
    // second has the right code with an unknown bar, 12345.
    EXPECT_EQ(m_page->SendMessage(CLVToolBarCmdPage::BarNotifyMessage(), 59567, SECToolBarManager::NotifyButtonsChanged), 0);
    EXPECT_EQ(m_page->SendMessage(CLVToolBarCmdPage::BarNotifyMessage(), 12345, SECToolBarManager::NotifyCurBtn), 0);
    EXPECT_EQ(Description(), L"Zooms the image in");
}

TEST_F(ToolBarCmdPage, GroupsFollowTheManagersLook) {
    // Set before the sheet opens, to show that new group bars take on the manager's look without a
    // message.
    m_manager->EnableFlyBy(TRUE);
    m_manager->EnableCoolLook(TRUE);
    ASSERT_NO_FATAL_FAILURE(OpenSheet());
    // Comparing with the whole mask demands both the borders and the gripper; comparing with 0
    // demands that neither is left.
    constexpr DWORD cool = SECCustomToolBar::CBRS_EX_COOLBORDERS | SECCustomToolBar::CBRS_EX_GRIPPER;
    EXPECT_EQ(GroupBar(0)->GetExBarStyle() & cool, cool);
    m_manager->EnableCoolLook(FALSE);
    // Changing the manager does not reach the group bars until the page gets this message. Here 2
    // passes on the look, and 1 below passes on settings such as large buttons.
    m_page->SendMessage(CLVToolBarCmdPage::ToolBarStyleChangingMessage(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GroupBar(i)->GetExBarStyle() & cool, 0u) << i;
    m_manager->EnableCoolLook(TRUE);
    m_page->SendMessage(CLVToolBarCmdPage::ToolBarStyleChangingMessage(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GroupBar(i)->GetExBarStyle() & cool, cool) << i;
    // The manager's settings: large buttons reach the groups.
    m_manager->EnableLargeBtns(TRUE);
    EXPECT_FALSE(GroupBar(0)->IsLargeBtns());
    m_page->SendMessage(CLVToolBarCmdPage::ToolBarStyleChangingMessage(), 1);
    EXPECT_TRUE(GroupBar(0)->IsLargeBtns());
}

// The fixture still has a manager, but the page is not given it. The first group is shown in
// configuration mode all the same, while the manager stays out of it and the bars have no extended
// style.
TEST_F(ToolBarCmdPage, WithoutAManagerTheGroupsAreShownAndNotificationsIgnored) {
    ASSERT_NO_FATAL_FAILURE(OpenSheet(false));
    EXPECT_EQ(States({{true, true}, {false, false}, {false, false}}), GroupStates());
    EXPECT_EQ(GroupBar(0)->GetManager(), nullptr);
    EXPECT_EQ(GroupBar(0)->GetExBarStyle(), 0u);
    EXPECT_FALSE(m_manager->InConfigMode());
    // A marker text: this notification, for a known bar and with the right code, would replace it
    // if the page had a manager.
    m_page->SetDlgItemText(static_cast<int>(CLVToolBarCmdPage::IDC_DESCRIPTION), L"kept");
    m_page->SendMessage(CLVToolBarCmdPage::BarNotifyMessage(), 59567, SECToolBarManager::NotifyCurBtn);
    EXPECT_EQ(Description(), L"kept");
}

} // namespace
