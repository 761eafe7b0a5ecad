// The toolbar command page on a real X display (Xvfb), driven by xdotool:
// a click on a group's button describes it, the arrow keys in the group
// list show one group's toolbar at a time, and the page looks as committed.
#include "common/desktop/lvtoolbarcmdpage.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/framework/uitoolbarmgr.h"
#include "platform/ui/controls.h"
#include "platform/ui/dockframe.h"
#include "qt_dialog_fixture.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Drives a property sheet with real pointer and key input and checks what the page shows
// afterwards. The test builds frame, manager, page and sheet in that order, because each is handed
// to the next. Input reaches the program through the X server, so after a click or key the test
// pumps events until the expected state appears or a time limit passes. The pointer is moved back
// to one fixed spot before a screenshot is compared.
extern const unsigned char kCmdPageTestBundle[];
extern const std::size_t kCmdPageTestBundleSize;

namespace {

constexpr UINT kDeskBar = 59392, kZoomInCmd = 40001, kSilentCmd = 40002, kPreviousCmd = 40003;
UINT g_xZoom[] = {kZoomInCmd, kSilentCmd};
UINT g_xSeries[] = {kPreviousCmd};
// The 0 entry counts as an element: this group is added with a count of 3, not 2.
UINT g_xAll[] = {kZoomInCmd, 0, kPreviousCmd};

class CXvfbCmdPageSheet : public CPropertySheet {
public:
    CXvfbCmdPageSheet() : CPropertySheet(L"Customize") {}
    // Returns once the window exists instead of running a modal loop, so the test itself must pump
    // events while the sheet is open.
    BOOL Open(CWnd* owner) { return CreateIndirect(MakeTemplate(), owner); }
};

class CXvfbPane : public CWnd {
protected:
    // The pane frees itself when its window goes, so it must be made with new and nobody else may
    // delete it. As a child of the frame it goes when TearDown destroys the frame.
    void PostNcDestroy() override { delete this; }
};

class ToolBarCmdPageOnX : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp, so without this check
        // the setup would carry on.
        if (HasFatalFailure()) return;
        // The path of the module that contains this function, so that the string bundle is found
        // beside it and not relative to the working directory.
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        CString error;
        auto common =
            NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "Common_en-us.lvlang").string()), &error);
        ASSERT_TRUE(common) << error.ToUtf8();
        auto strings = NUi::CResourceBundle::FromBytes(kCmdPageTestBundle, kCmdPageTestBundleSize, &error);
        ASSERT_TRUE(strings) << error.ToUtf8();
        for (const auto& bundle : {common, strings}) {
            NUi::AddResourceBundle(bundle);
            // Kept so that TearDown removes exactly the bundles that were registered, even when
            // setup stopped early.
            m_added.push_back(bundle);
        }
        ASSERT_TRUE(NTest::Run("xdotool mousemove 1275 1020") == 0);
    }
    // The sheet's window goes while the page object still exists, and the manager goes last
    // because the page holds work given to it by raw pointer. The checks cover a test that stopped
    // before making everything, including a sheet whose window was never created.
    void TearDown() override {
        if (m_sheet && m_sheet->GetSafeHwnd()) m_sheet->DestroyWindow();
        m_sheet.reset();
        m_page.reset();
        if (m_frame) m_frame->DestroyWindow();
        m_manager.reset();
        for (const auto& bundle : m_added) NUi::RemoveResourceBundle(bundle.get());
        NTest::CQtDialogTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 20) {
        return NTest::PumpUntil(m_app, done, seconds);
    }
    // True only for exit status 0, so a tool that cannot run counts as a failure too.
    static bool Xdo(const std::string& args) { return NTest::Run("xdotool " + args + " 2>&1") == 0; }
    bool Mapped(const char* title) {
        // The anchors make the title match as a whole. It goes into a quoted shell pattern as it
        // stands, so it must hold no quotes or pattern characters.
        return Pump([title] {
            std::string id;
            return NTest::Run(std::string("xdotool search --onlyvisible --name '^") + title + "$' 2>/dev/null", &id) ==
                       0 &&
                   !id.empty();
        });
    }
    CUICustomizeToolBar* GroupBar(int index) const {
        return dynamic_cast<CUICustomizeToolBar*>(m_page->GetGroups().GetAt(index)->m_pWnd);
    }
    std::string Description() const {
        CString text;
        m_page->GetDlgItem(static_cast<int>(CLVToolBarCmdPage::IDC_DESCRIPTION))->GetWindowText(text);
        return text.ToUtf8();
    }
    // Visibility and configuration mode must agree for each group. For index 1 of three groups,
    // bar 1 must be visible and in the mode, bars 0 and 2 neither, and the page must name 1 as
    // current.
    bool OnlyGroupShown(int index) const {
        for (int i = 0; i < m_page->GetGroups().GetSize(); ++i)
            if (GroupBar(i)->IsWindowVisible() != (i == index) || GroupBar(i)->InConfigMode() != (i == index))
                return false;
        return m_page->GetCurrentGroup() == index;
    }
    // The window as the screen shows it, once two grabs agree; the number
    // of pixels (beyond a 10 % fuzz) by which it differs from the committed shot.
    int DiffersFromShot(CWnd* wnd, const std::string& name) {
        CRect r;
        wnd->GetWindowRect(&r);
        const char* out = std::getenv("LV_XVFB_OUT");
        const std::string file = std::string(out ? out : ".") + "/" + name + ".png";
        // The condition is never true, so this simply runs the event loop for 0.2 seconds between
        // grabs and lets waiting paints happen.
        NTest::GrabSettled(r, file, [this] { Pump([] { return false; }, 0.2); });
        const std::string committed = std::string(LV_COMMON_SHOTS) + "/" + name + ".png";
        std::string why;
        const int pixels = NTest::PixelsApart(file, committed, &why);
        // A negative result means that no comparison was possible. It has to fail here, because
        // the callers only test for at most 40 and -1 would pass.
        if (pixels < 0) ADD_FAILURE() << why;
        return pixels;
    }

    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_added;
    SECFrameWnd* m_frame = nullptr;
    std::unique_ptr<CUIToolBarMgr> m_manager;
    std::unique_ptr<CLVToolBarCmdPage> m_page;
    std::unique_ptr<CXvfbCmdPageSheet> m_sheet;
};

TEST_F(ToolBarCmdPageOnX, AClickedButtonIsDescribedAndTheKeysShowOneGroupAtATime) {
    m_frame = new SECFrameWnd;
    ASSERT_TRUE(m_frame->Create(nullptr, L"Desk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 840, 440)));
    m_frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* pane = new CXvfbPane;
    ASSERT_TRUE(pane->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(), m_frame, AFX_IDW_PANE_FIRST));
    m_manager = std::make_unique<CUIToolBarMgr>(m_frame);
    const UINT deskButtons[] = {kPreviousCmd, kZoomInCmd};
    m_manager->DefineDefaultToolBar(kDeskBar, L"Standard", 2, deskButtons, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP);
    m_manager->SetDefaultDockState();

    m_page = std::make_unique<CLVToolBarCmdPage>();
    m_page->AddButtonGroup(L"Zoom", 2, g_xZoom);
    m_page->AddButtonGroup(L"Series", 1, g_xSeries);
    m_page->AddButtonGroup(L"All", 3, g_xAll);
    m_page->SetToolBarManager(m_manager.get());
    m_sheet = std::make_unique<CXvfbCmdPageSheet>();
    m_sheet->AddPage(m_page.get());
    ASSERT_TRUE(m_sheet->Open(m_frame));
    // The frame ends at y 440, so a sheet starting at y 470 is not covered by it. The two zeros
    // are ignored because of SWP_NOSIZE.
    m_sheet->SetWindowPos(nullptr, 60, 470, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_sheet->ShowWindow(SW_SHOW);
    ASSERT_TRUE(Mapped("Customize")) << "the sheet was never mapped";
    ASSERT_TRUE(OnlyGroupShown(0));
    EXPECT_TRUE(m_manager->InConfigMode());

    // A click on the first button of the group gives it the configuration focus.
    CRect button = GroupBar(0)->GetBtn(0)->GetRect();
    // The button's rectangle is relative to its bar, while xdotool moves the pointer in screen
    // coordinates.
    GroupBar(0)->ClientToScreen(&button);
    ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(button.CenterPoint().x) + " " +
                    std::to_string(button.CenterPoint().y) + " click 1"));
    EXPECT_TRUE(Pump([&] { return Description() == "Zooms the image in"; })) << Description();
    EXPECT_EQ(GroupBar(0)->GetButtonIDs(), (std::vector<UINT>{kZoomInCmd, kSilentCmd})) << "the group keeps its buttons";
    ASSERT_TRUE(Xdo("mousemove --sync 1275 1020"));
    EXPECT_LE(DiffersFromShot(m_sheet.get(), "cmdpage_zoom_described"), 40);

    // The keys in the list go from group to group.
    CWnd* list = m_page->GetDlgItem(static_cast<int>(CLVToolBarCmdPage::IDC_GROUP_LIST));
    CRect listRect;
    list->GetWindowRect(&listRect);
    // A point just inside the top left corner hits the first row, so the click gives the list the
    // focus and leaves group 0 chosen.
    ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(listRect.left + 10) + " " + std::to_string(listRect.top + 6) +
                    " click 1"));
    // Keys go to the focused window, so the focus must have arrived before the first one is sent.
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == list; }));
    EXPECT_TRUE(OnlyGroupShown(0));
    // One key at a time, with a wait after each: the first Down goes from group 0 to 1, and the
    // second must start from 1 to reach 2.
    ASSERT_TRUE(Xdo("key --delay 60 Down"));
    EXPECT_TRUE(Pump([&] { return OnlyGroupShown(1); }));
    ASSERT_TRUE(Xdo("key --delay 60 Down"));
    EXPECT_TRUE(Pump([&] { return OnlyGroupShown(2); }));
    ASSERT_TRUE(Xdo("mousemove --sync 1275 1020"));
    EXPECT_LE(DiffersFromShot(m_sheet.get(), "cmdpage_all"), 40);
}

} // namespace
