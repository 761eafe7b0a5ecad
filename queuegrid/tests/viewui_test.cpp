// The wait panel of a RIS command and the tip window, over Qt's offscreen
// platform: which parts the command's flags leave, and where the tip goes
// inside its parent.
#include "qt_dialog_fixture.h"

#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlwaitdlg.h"
#include "queuegrid/header/wltooltip.h"

#include "orderlink/listctrl/riscmd.h"
#include "platform/ui/controls.h"

#include <filesystem>

namespace {

class WLViewUi : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIWLFacade::ViewMgr)).ToUtf8();
        CString error;
        m_bundle = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "QueueGrid_en-us.lvlang").string()), &error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        NUi::AddResourceBundle(m_bundle);
        ASSERT_TRUE(m_parent.CreateEx(0, WC_WND, L"", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        NTest::CQtDialogTest::TearDown();
    }
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    CWnd m_parent;
};

TEST_F(WLViewUi, WaitPanelShowsThePartsTheCommandAsksFor) {
    const struct {
        unsigned long flags;
        bool progress;
        bool cancel;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CRCmdState state(4, INFINITE_TICK, L"Query", c.flags, 0);
        CUIWLWaitDlg panel(nullptr, 12);
        EXPECT_FALSE(panel.IsCreated());
        ASSERT_TRUE(panel.Create(&m_parent, &state));
        EXPECT_TRUE(panel.IsCreated());
        EXPECT_EQ(panel.GetFlags(), c.flags);
        EXPECT_EQ((panel.GetStyle() & WAITDLG_PROGRESS) != 0, c.progress);
        EXPECT_EQ((panel.GetStyle() & WAITDLG_REMAINING) != 0, c.progress);
        EXPECT_EQ((panel.GetStyle() & WAITDLG_CANCEL) != 0, c.cancel);
        EXPECT_EQ(panel.GetDlgItem(IDCANCEL)->IsWindowVisible() != FALSE, c.cancel);
        EXPECT_TRUE(panel.GetStyle() & WAITDLG_TEXT);
        panel.DestroyWindow();
    }
    // A plain command state carries no flags.
    CGCmdState plain(1, INFINITE_TICK, L"Plain", 0);
    CUIWLWaitDlg panel(nullptr, 1);
    ASSERT_TRUE(panel.Create(&m_parent, &plain));
    EXPECT_FALSE(panel.GetStyle() & WAITDLG_CANCEL);
    panel.DestroyWindow();
}

TEST_F(WLViewUi, TipFollowsItsPositionAndIsLiftedAtTheParentsBottom) {
    CUIWLToolTip tip;
    EXPECT_FALSE(tip.SetText(L"early")) << "no window yet";
    EXPECT_EQ(tip.GetText().ToUtf8(), "early");
    ASSERT_TRUE(tip.Create(&m_parent));
    EXPECT_TRUE(tip.GetText().IsEmpty());
    EXPECT_TRUE(tip.SetText(L"Doe^J"));
    EXPECT_TRUE(tip.IsWindowVisible());
    CString shown;
    tip.GetDlgItem(IDC_UI_WL_TOOLTIP_TEXT)->GetWindowText(shown);
    EXPECT_EQ(shown.ToUtf8(), "Doe^J");

    RECT client{}, window{};
    m_parent.GetClientRect(&client);
    tip.GetWindowRect(&window);
    const int height = window.bottom - window.top;
    ASSERT_GT(height, 0);
    auto topLeft = [&] {
        RECT r{};
        tip.GetWindowRect(&r);
        POINT p{r.left, r.top};
        m_parent.ScreenToClient(&p);
        return p;
    };
    tip.SetPosition(POINT{20, 40});
    EXPECT_EQ(topLeft().x, 20);
    EXPECT_EQ(topLeft().y, 40);
    tip.SetPosition(POINT{30, client.bottom - height / 2});
    EXPECT_EQ(topLeft().y, client.bottom - height) << "lifted to end at the bottom edge";
    tip.SetOrigin(POINT{10, 5});
    EXPECT_EQ(topLeft().x, 20);
    EXPECT_EQ(topLeft().y, client.bottom - height - 5);
    tip.SetPosition(POINT{30, client.bottom - height});
    EXPECT_EQ(topLeft().y, client.bottom - height - 5) << "a tip that just fits stays";

    EXPECT_TRUE(tip.SetText(CString()));
    EXPECT_FALSE(tip.IsWindowVisible());
    tip.DestroyWindow();
}

} // namespace
