// The manager and the active desktop: the desktop's worklist thumbnail index
// shows the active control's data, and a popup menu of the active control
// reaches the desktop's window so that its command handlers set the items.
#include "desk_fixture.h"

#include "common/services/commonmoduleinfo.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/systeminfo.h"
#include "hostdouble.h"
#include "paneforge/viewing/thumbnails/pictorialids.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "platform/classreg.h"
#include "platform/ui/menu.h"
#include "queuegrid/control/queuegrid.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// GCC 12 at -O2 guesses a control's type when the fixture lets it go and
// warns, on the path of its wrong guess, that the reference-counting base
// would free a pointer inside the allocation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif

namespace {

// Records the init-menu-popup requests it is sent.
class CMenuDeskTopWnd : public NTest::CTrailDeskTopWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITMENUPOPUP) menus.emplace_back(wParam, lParam);
        return NTest::CTrailDeskTopWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> menus;
};

class CMenuDeskTop : public NTest::CTestDeskTop {
public:
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CMenuDeskTopWnd;
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        made.push_back(wnd);
        return wnd;
    }
};

class ListFacadeDesk : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        UseGroups({L"1 1"});
        ASSERT_EQ(NPlat::RegisterInprocClass(
                      {NUIPictorial::kClsid, NUIPictorial::kProgId, nullptr, CString(LV_THUMB_DOUBLE), L"Apartment"}),
                  S_OK);
        m_desk = NewRoot<CMenuDeskTop>(DeskKey(L"Group 0"));
        ASSERT_GT(m_desk->GetDeskTopWndCount(), 0);
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_host.dispatcher;
        m_mgr = CLVListFacade::Config();
        m_mgr->SetDefault(nullptr);
    }
    void TearDown() override {
        m_mgr->SetDefault(nullptr);
        if (m_selector) m_selector->DestroyWindow();
        m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        g_pEventDispatcher = nullptr;
        CSystemInfo::Init(nullptr);
        CoFreeUnusedLibraries();
        NTest::CDeskTest::TearDown();
    }

    NTest::CHostDouble m_host;
    CMenuDeskTop* m_desk = nullptr;
    CUIThumbSheetSelector* m_selector = nullptr;
    ILVQueueGridMgr* m_mgr = nullptr;
    ref_ptr<CUIQueueGrid> m_a{new CUIQueueGrid}, m_b{new CUIQueueGrid};
};

TEST_F(ListFacadeDesk, TheActiveDesktopFollowsTheActiveControl) {
    CGKey key = m_desk->GetKeyUser();
    m_selector = new CUIThumbSheetSelector(nullptr, &key, CRect(0, 0, 800, 180), m_desk->GetDeskTopWnd(0), nullptr);
    CUIQueueGrid* a = m_a.get();
    CUIQueueGrid* b = m_b.get();

    // Without an active desktop nothing is fed.
    m_mgr->SetActive(a);
    EXPECT_EQ(m_selector->GetDataProvider(), nullptr);

    m_host.SetActiveDeskTop(m_desk);
    m_mgr->SetActive(b);
    EXPECT_EQ(m_selector->GetDataProvider(), static_cast<CRisDataProvider*>(b));
    m_mgr->SetActive(a);
    EXPECT_EQ(m_selector->GetDataProvider(), static_cast<CRisDataProvider*>(a));

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    auto* wnd = static_cast<CMenuDeskTopWnd*>(m_desk->GetWindow());
    ASSERT_NE(wnd, nullptr);
    a->SendEvent(CUIWLEvent::initMenuPopup, reinterpret_cast<std::intptr_t>(&menu), 0x10003);
    a->SendEvent(CUIWLEvent::initMenuPopup, 0, 1);
    b->SendEvent(CUIWLEvent::initMenuPopup, reinterpret_cast<std::intptr_t>(&menu), 2);
    const std::vector<std::pair<WPARAM, LPARAM>> sent{{reinterpret_cast<WPARAM>(menu.GetSafeHmenu()), 3}};
    EXPECT_EQ(wnd->menus, sent);

    m_host.SetActiveDeskTop(nullptr);
    a->SendEvent(CUIWLEvent::initMenuPopup, reinterpret_cast<std::intptr_t>(&menu), 4);
    EXPECT_EQ(wnd->menus, sent);
    menu.DestroyMenu();
}

} // namespace
