// The worklist-control manager against controls of its own and the host
// double's recording dispatcher; the shared database client against the
// service double in a second process.
#include "common/services/commonutils.h"
#include "common/services/lvpopupmenudata.h"
#include "listfacade_fixture.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "platform/ui/menu.h"
#include "queuegrid/control/queuegrid.h"
#include "tagwidgets/tests/langbundles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NListFacadeTest::CListFacadeTest;

// The controls each event of the manager named, "-" for none.
class CMgrEvents : public TIObserver<CLVQueueGridEvent> {
public:
    explicit CMgrEvents(ILVQueueGridMgr* mgr) : m_mgr(mgr) { m_mgr->AttachObserver(this); }
    ~CMgrEvents() { m_mgr->DetachObserver(this); }
    CMgrEvents(const CMgrEvents&) = delete;
    CMgrEvents& operator=(const CMgrEvents&) = delete;
    void OnNotify(const CLVQueueGridEvent& event) override { seen.push_back(event.GetCtrl()); }
    std::vector<CUIQueueGrid*> Take() { return std::exchange(seen, {}); }

    std::vector<CUIQueueGrid*> seen;

private:
    ILVQueueGridMgr* m_mgr;
};

class ListFacadeMgr : public CListFacadeTest {
protected:
    void SetUp() override {
        CListFacadeTest::SetUp();
        m_mgr = CLVListFacade::Config();
        // The manager lives for the process: every test starts without
        // active, default or registered controls.
        m_mgr->SetDefault(nullptr);
        for (const ref_ptr<CUIQueueGrid>& c : std::vector(NListFacadeTest::Manager()->GetControls()))
            m_mgr->Unregister(c.get());
    }
    void TearDown() override {
        m_mgr->SetDefault(nullptr);
        m_mgr->Unregister(m_a.get());
        m_mgr->Unregister(m_b.get());
        CListFacadeTest::TearDown();
    }
    // How often the manager hears the control's events: it republishes
    // view changes with the control.
    int Republished(CUIQueueGrid* ctrl) {
        CMgrEvents events(m_mgr);
        ctrl->SendEvent(CUIWLEvent::viewChanged);
        int n = 0;
        for (CUIQueueGrid* c : events.Take()) n += c == ctrl ? 1 : 0;
        return n;
    }

    ILVQueueGridMgr* m_mgr = nullptr;
    ref_ptr<CUIQueueGrid> m_a{new CUIQueueGrid}, m_b{new CUIQueueGrid};
};

TEST_F(ListFacadeMgr, TheFacadeHandsOutOneManagerAndOneListController) {
    EXPECT_EQ(CLVListFacade::Config(), m_mgr);
    ASSERT_NE(CLVListFacade::LocalListCtrl(), nullptr);
    EXPECT_EQ(CLVListFacade::LocalListCtrl(), CLVListFacade::LocalListCtrl());
    EXPECT_EQ(static_cast<void*>(CLVListFacade::LocalListCtrlSubject()),
              static_cast<void*>(CLVListFacade::LocalListCtrl()));
    // No reference of the caller's: the holder's alone.
    EXPECT_EQ(CLVListFacade::LocalListCtrl()->GetRefCount(), 1);
}

// Activation publishes the new control, or a null control when nothing
// changes; only the active control's events reach the manager.
TEST_F(ListFacadeMgr, ActivationPublishesAndFollowsTheActiveControl) {
    CMgrEvents events(m_mgr);
    EXPECT_TRUE(m_mgr->SetActive(nullptr));
    EXPECT_EQ(events.Take(), std::vector<CUIQueueGrid*>{nullptr});
    EXPECT_EQ(m_mgr->GetActive(), nullptr);

    EXPECT_TRUE(m_mgr->SetActive(m_a.get()));
    EXPECT_EQ(events.Take(), std::vector<CUIQueueGrid*>{m_a.get()});
    EXPECT_EQ(m_mgr->GetActive(), m_a.get());
    EXPECT_EQ(Republished(m_a.get()), 1);
    events.Take();

    // Again: a null event, and the manager still observes it once.
    EXPECT_TRUE(m_mgr->SetActive(m_a.get()));
    EXPECT_EQ(events.Take(), std::vector<CUIQueueGrid*>{nullptr});
    EXPECT_EQ(Republished(m_a.get()), 1);
    events.Take();

    EXPECT_TRUE(m_mgr->SetActive(m_b.get()));
    EXPECT_EQ(events.Take(), std::vector<CUIQueueGrid*>{m_b.get()});
    EXPECT_EQ(Republished(m_a.get()), 0);
    EXPECT_EQ(Republished(m_b.get()), 1);

    // The list controller set on the active control names the active control.
    CMgrEvents listEvents(m_mgr);
    m_b->SendEvent(CUIWLEvent::listChanged);
    m_b->SendEvent(CUIWLEvent::selectionChanged);
    EXPECT_EQ(listEvents.Take(), std::vector<CUIQueueGrid*>{m_b.get()});
}

TEST_F(ListFacadeMgr, TheDefaultControlStandsInForNone) {
    CMgrEvents events(m_mgr);
    EXPECT_TRUE(m_mgr->SetDefault(m_b.get()));
    EXPECT_EQ(m_mgr->GetDefault(), m_b.get());
    EXPECT_EQ(m_mgr->GetActive(), m_b.get());
    EXPECT_EQ(events.Take(), std::vector<CUIQueueGrid*>{m_b.get()});

    m_mgr->SetActive(m_a.get());
    events.Take();
    EXPECT_TRUE(m_mgr->SetActive(nullptr));
    EXPECT_EQ(m_mgr->GetActive(), m_b.get());
    EXPECT_EQ(events.Take(), std::vector<CUIQueueGrid*>{m_b.get()});

    EXPECT_TRUE(m_mgr->SetDefault(nullptr));
    EXPECT_EQ(m_mgr->GetDefault(), nullptr);
    EXPECT_EQ(m_mgr->GetActive(), nullptr);
    EXPECT_EQ(events.Take(), std::vector<CUIQueueGrid*>{nullptr});
    EXPECT_EQ(Republished(m_b.get()), 0);
}

// The manager holds one reference per role and per registration.
TEST_F(ListFacadeMgr, RegistrationKeepsOneEntryPerControl) {
    auto* mgr = NListFacadeTest::Manager();
    const long alone = m_a->GetRefCount();
    m_mgr->Register(m_a.get());
    m_mgr->Register(m_b.get());
    m_mgr->Register(m_a.get());
    m_mgr->Register(nullptr);
    ASSERT_EQ(mgr->GetControls().size(), 2u);
    EXPECT_EQ(mgr->GetControls()[0].get(), m_a.get());
    EXPECT_EQ(mgr->GetControls()[1].get(), m_b.get());
    EXPECT_EQ(m_a->GetRefCount(), alone + 1);

    ref_ptr<CUIQueueGrid> stranger(new CUIQueueGrid);
    m_mgr->Unregister(stranger.get());
    m_mgr->Unregister(nullptr);
    EXPECT_EQ(mgr->GetControls().size(), 2u);

    // Unregistering leaves the active control to its owner.
    m_mgr->SetActive(m_a.get());
    m_mgr->Unregister(m_a.get());
    ASSERT_EQ(mgr->GetControls().size(), 1u);
    EXPECT_EQ(mgr->GetControls()[0].get(), m_b.get());
    EXPECT_EQ(m_mgr->GetActive(), m_a.get());
    EXPECT_EQ(m_a->GetRefCount(), alone + 1);

    // At exit the roles go, the registrations stay.
    m_mgr->SetDefault(m_b.get());
    mgr->Terminate();
    EXPECT_EQ(m_mgr->GetActive(), nullptr);
    EXPECT_EQ(m_mgr->GetDefault(), nullptr);
    EXPECT_EQ(mgr->GetControls().size(), 1u);
    EXPECT_EQ(m_a->GetRefCount(), alone);
    EXPECT_EQ(Republished(m_b.get()), 0);
}

// Every module adds to the active control's context menu through the
// dispatcher, for the worklist-control menu, with the exclusions applied.
TEST_F(ListFacadeMgr, ContextMenusOfTheActiveControlGoToTheDispatcher) {
    m_mgr->SetActive(m_a.get());
    CMenu menu;
    m_host.dispatcher.calls.clear();
    m_a->SendEvent(CUIWLEvent::popupMenu, reinterpret_cast<std::intptr_t>(&menu));
    m_a->SendEvent(CUIWLEvent::popupMenu, 0);
    m_b->SendEvent(CUIWLEvent::popupMenu, reinterpret_cast<std::intptr_t>(&menu));
    EXPECT_EQ(m_host.dispatcher.calls, std::vector<std::string>{"popup 0 4 data exclude"});

    // The modules learn which control the menu is for.
    struct CDataDispatcher : NTest::CRecordingDispatcher {
        void OnInitPopupMenu(int module, int menuOrigin, CMenu* target, IMenuData_01* data, bool exclusions) override {
            auto* popup = dynamic_cast<CLVPopupMenuData*>(data);
            forCtrl = popup ? popup->GetCtrl() : nullptr;
            CRecordingDispatcher::OnInitPopupMenu(module, menuOrigin, target, data, exclusions);
        }
        CUIQueueGrid* forCtrl = nullptr;
    } withData;
    g_pEventDispatcher = &withData;
    m_a->SendEvent(CUIWLEvent::popupMenu, reinterpret_cast<std::intptr_t>(&menu));
    EXPECT_EQ(withData.forCtrl, m_a.get());

    // Without a dispatcher the menu stays as it is.
    g_pEventDispatcher = nullptr;
    m_a->SendEvent(CUIWLEvent::popupMenu, reinterpret_cast<std::intptr_t>(&menu));
    EXPECT_EQ(m_host.dispatcher.calls.size(), 1u);
    // Without an active desktop there is no window to update the menu.
    m_a->SendEvent(CUIWLEvent::initMenuPopup, reinterpret_cast<std::intptr_t>(&menu), 3);
}

// A control made current takes the keyboard focus; one that already was
// leaves the focus where the user put it.
TEST_F(ListFacadeMgr, OnlyANewActiveControlTakesTheFocus) {
    NTagWidgetsTest::BundleList bundles;
    NTagWidgetsTest::AddBundles(bundles, {"QueueGrid_en-us.lvlang", "Widgetry_en-us.lvlang"});
    CWnd parent, elsewhere;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"Worklists", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
    ASSERT_TRUE(elsewhere.CreateEx(0, WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 500, 100, 600), &parent, 77));
    ASSERT_TRUE(m_a->Create(0, &parent, nullptr));
    ASSERT_TRUE(m_b->Create(0, &parent, nullptr));
    const auto focusIn = [](CWnd* wnd) {
        CWnd* focus = CWnd::GetFocus();
        return focus && (focus == wnd || wnd->IsChild(focus));
    };

    elsewhere.SetFocus();
    m_mgr->SetActive(m_a.get());
    EXPECT_TRUE(focusIn(m_a.get()));
    elsewhere.SetFocus();
    m_mgr->SetActive(m_a.get());
    EXPECT_EQ(CWnd::GetFocus(), &elsewhere);
    m_mgr->SetActive(m_b.get());
    EXPECT_TRUE(focusIn(m_b.get()));

    m_mgr->SetDefault(nullptr);
    m_a->DestroyWindow();
    m_b->DestroyWindow();
    parent.DestroyWindow();
    NTagWidgetsTest::RemoveBundles(bundles);
}

} // namespace
