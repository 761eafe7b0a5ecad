// The list dialog, the list pane and the worklist window on a real X display
// (Xvfb, two monitors), driven by xdotool: a click into a list makes its
// control the manager's active one, and a list that goes hands the manager
// back its default control.
#include "xvfb_fixture.h"

#include "common/services/lvlistdlg.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvlistwnd.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvworklistwnd.h"
#include "platform/ui/dockframe.h"
#include "queuegrid/control/wlviewmgr.h"
#include "widgetry/wndutils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A list dialog whose protected operations the tests call.
class CListDlgProbe : public CLVListDlg {
public:
    using CLVListDlg::CLVListDlg;
    using CLVListDlg::CreateQueueGrid;
    using CLVListDlg::GetRisMetaListItem;
    using CLVListDlg::RemoveQueueGrid;
    using CLVListDlg::SetInitialView;
};

// The controls the manager published, in order.
class CPublished : public TIObserver<CLVQueueGridEvent> {
public:
    // The pointers are only compared, never followed, so an entry may outlive its control. Null is
    // recorded as well, for an event without a control.
    void OnNotify(const CLVQueueGridEvent& event) override { ctrls.push_back(event.GetCtrl()); }
    std::vector<CUIQueueGrid*> ctrls;
};

// The kinds of a view's events, in order.
class CViewKinds : public TIObserver<CUIWLViewEvent> {
public:
    void OnNotify(const CUIWLViewEvent& event) override { kinds.push_back(event.GetKind()); }
    std::vector<int> kinds;
};

// Each test gets an empty manager default and an observer on the manager. Dialogs and the worklist
// window belong to the fixture, so the raw pointers the helpers return are for use, not for
// deletion.
class ListWindowsOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        NTest::CQueueGridOnXTest::SetUp();
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        m_mgr = CLVListFacade::Config();
        // Cleared before the observer is attached, so this change does not show up in m_published.
        m_mgr->SetDefault(nullptr);
        m_mgr->AttachObserver(&m_published);
    }
    void TearDown() override {
        // Detached first, because removing the dialogs and the worklist window below makes the
        // manager publish again. Those windows must then go before the base class takes down what
        // they were created in.
        m_mgr->DetachObserver(&m_published);
        m_dialogs.clear();
        m_worklist.reset();
        m_mgr->SetDefault(nullptr);
        NTest::CQueueGridOnXTest::TearDown();
    }

    // A list dialog in the parent window at the place, shown.
    CListDlgProbe* NewListDlg(const CRect& place, ref_ptr<IUIWLView> view = {}) {
        // The dialog joins m_dialogs only after its window exists; if Create fails, the local
        // owner destroys it. The returned pointer stays valid when the vector grows, since only
        // the owning pointers move, and ends with RemoveListDlg or TearDown.
        auto dlg = std::make_unique<CListDlgProbe>(std::move(view));
        if (!dlg->Create(CLVListDlg::kTemplateId, &m_parent)) return nullptr;
        dlg->MoveWindow(&place);
        m_dialogs.push_back(std::move(dlg));
        return m_dialogs.back().get();
    }
    void RemoveListDlg(CLVListDlg* dlg) {
        for (auto it = m_dialogs.begin(); it != m_dialogs.end(); ++it)
            if (it->get() == dlg) {
                // Erasing destroys the dialog and invalidates the iterator, so the loop has to end
                // here. A pointer that is not in the list changes nothing.
                m_dialogs.erase(it);
                return;
            }
    }
    // The worklist window across the parent's foot.
    CLVWorklistWnd* NewWorklistWnd() {
        // There is one worklist window at a time: a second call would destroy the first. If Create
        // fails, the object stays in m_worklist until TearDown.
        m_worklist = std::make_unique<CLVWorklistWnd>();
        if (!m_worklist->Create(&m_parent, CRect(0, 400, 800, 600), 77, nullptr)) return nullptr;
        return m_worklist.get();
    }

    // A click (xdotool) in the middle of the control's tree, which is empty.
    static void ClickInto(CUIQueueGrid* grid) {
        CRect r;
        grid->GetTree()->GetWindowRect(&r);
        const std::string at = std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y);
        // The pointer first goes 5 pixels to the right, so the synchronised move is a real one
        // even if it already rests in the middle. For a centre of 200, 200 the command is
        // "mousemove 205 200 mousemove --sync 200 200 click 1". A failed assertion leaves only
        // this helper; the calling test goes on.
        ASSERT_TRUE(Xdo("mousemove " + std::to_string(r.CenterPoint().x + 5) + " " +
                        std::to_string(r.CenterPoint().y) + " mousemove --sync " + at + " click 1"));
    }
    // The click comes from another process through the X server and arrives some time later, so
    // the state is awaited with Pump instead of being read once.
    bool ActiveBecomes(CUIQueueGrid* grid) {
        return Pump([&] { return m_mgr->GetActive() == grid; });
    }
    static HWND Focus() { return CWnd::GetFocus() ? CWnd::GetFocus()->GetSafeHwnd() : nullptr; }
    // Counts entries instead of looking for one, so a double registration shows up as 2. Only the
    // address is compared, which lets tests ask about a control that has already been destroyed.
    int Registered(CUIQueueGrid* grid) const {
        int n = 0;
        for (const auto& c : dynamic_cast<CLVQueueGridMgr*>(m_mgr)->GetControls()) n += c.get() == grid;
        return n;
    }

    ILVQueueGridMgr* m_mgr = nullptr;
    CPublished m_published;
    std::vector<std::unique_ptr<CListDlgProbe>> m_dialogs;
    std::unique_ptr<CLVWorklistWnd> m_worklist;
};

TEST_F(ListWindowsOnX, AClickActivatesItsListAndARemovedListHandsBackTheDefault) {
    CListDlgProbe* first = NewListDlg(CRect(0, 0, 400, 400));
    ASSERT_NE(first, nullptr);
    CUIQueueGrid* a = first->GetQueueGrid();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m_mgr->GetActive(), a) << "a new list is the active one";
    // The dialogs lie side by side in the upper 400 pixels and the worklist window starts below
    // them at 400, so each later click falls into exactly one control.
    CListDlgProbe* second = NewListDlg(CRect(400, 0, 800, 400));
    ASSERT_NE(second, nullptr);
    CUIQueueGrid* b = second->GetQueueGrid();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m_mgr->GetActive(), b);
    EXPECT_EQ(Registered(a), 1);
    EXPECT_EQ(Registered(b), 1);
    // The control fills its dialog and follows the dialog's size.
    CRect client, grid;
    second->GetClientRect(&client);
    b->GetWindowRect(&grid);
    // GetWindowRect yields screen coordinates; they are brought into the dialog's own before the
    // comparison with its client area.
    second->ScreenToClient(&grid);
    EXPECT_EQ(grid, client);

    CLVWorklistWnd* worklist = NewWorklistWnd();
    ASSERT_NE(worklist, nullptr);
    CUIQueueGrid* fallback = worklist->GetQueueGrid();
    // Setting a default also makes it active at once, although the second list was active until
    // now. The clicks below therefore start from a control that is neither list.
    m_mgr->SetDefault(fallback);
    ASSERT_EQ(m_mgr->GetActive(), fallback);
    FocusParent();

    ClickInto(b);
    EXPECT_TRUE(ActiveBecomes(b)) << "a click into the second list";
    ClickInto(a);
    EXPECT_TRUE(ActiveBecomes(a)) << "a click into the first list";
    ClickInto(b);
    EXPECT_TRUE(ActiveBecomes(b)) << "a click into the second list again";

    // The active list goes: the default takes over, the parent the focus.
    m_published.ctrls.clear();
    // From here on b is only an address to compare; its dialog is gone.
    RemoveListDlg(second);
    EXPECT_EQ(m_mgr->GetActive(), fallback);
    EXPECT_EQ(Registered(b), 0);
    // (The default's own activation that follows publishes no change.)
    ASSERT_FALSE(m_published.ctrls.empty());
    EXPECT_EQ(m_published.ctrls.front(), fallback);
    EXPECT_EQ(Focus(), m_parent.GetSafeHwnd());

    // A list that is not the active one goes without a change.
    ClickInto(a);
    EXPECT_TRUE(ActiveBecomes(a));
    ClickInto(fallback);
    EXPECT_TRUE(ActiveBecomes(fallback)) << "a click into the worklist window";
    m_published.ctrls.clear();
    RemoveListDlg(first);
    EXPECT_EQ(m_mgr->GetActive(), fallback);
    // An empty record passes, and so do null entries; what must not appear is any control, the
    // default included.
    for (CUIQueueGrid* published : m_published.ctrls) EXPECT_EQ(published, nullptr);
}

TEST_F(ListWindowsOnX, WithoutADefaultNoListIsActiveOnceTheActiveOneGoes) {
    CListDlgProbe* dlg = NewListDlg(CRect(0, 0, 400, 400));
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(m_mgr->GetActive(), dlg->GetQueueGrid());
    // Removes only the control and leaves the dialog standing. SetUp cleared the default, so the
    // manager has nothing to fall back on and the active control becomes null.
    dlg->RemoveQueueGrid();
    EXPECT_EQ(dlg->GetQueueGrid(), nullptr);
    EXPECT_EQ(m_mgr->GetActive(), nullptr);
    EXPECT_EQ(Focus(), m_parent.GetSafeHwnd());
    // Removing again, and the dialog's own end, change nothing.
    dlg->RemoveQueueGrid();
    RemoveListDlg(dlg);
    EXPECT_EQ(m_mgr->GetActive(), nullptr);
}

TEST_F(ListWindowsOnX, AControlWithoutAWindowIsStillRegisteredAndLetGo) {
    // Create is never called on this dialog, so the control exists as an object without a window
    // handle. Registration and activation must not depend on one, and the dialog's destructor has
    // to undo both without any window being destroyed.
    auto dlg = std::make_unique<CListDlgProbe>(ref_ptr<IUIWLView>());
    dlg->CreateQueueGrid();
    CUIQueueGrid* grid = dlg->GetQueueGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetSafeHwnd(), nullptr);
    EXPECT_EQ(Registered(grid), 1);
    EXPECT_EQ(m_mgr->GetActive(), grid);
    dlg.reset();
    EXPECT_EQ(Registered(grid), 0);
    EXPECT_EQ(m_mgr->GetActive(), nullptr);
}

TEST_F(ListWindowsOnX, CreatingTheControlAgainOnlyActivatesIt) {
    CListDlgProbe* dlg = NewListDlg(CRect(0, 0, 400, 400));
    ASSERT_NE(dlg, nullptr);
    CUIQueueGrid* grid = dlg->GetQueueGrid();
    CListDlgProbe* other = NewListDlg(CRect(400, 0, 800, 400));
    ASSERT_NE(other, nullptr);
    // The other list is active before the repeated call, so the change seen afterwards can only
    // come from that call.
    ASSERT_EQ(m_mgr->GetActive(), other->GetQueueGrid());
    dlg->CreateQueueGrid();
    EXPECT_EQ(dlg->GetQueueGrid(), grid);
    EXPECT_EQ(m_mgr->GetActive(), grid);
    EXPECT_EQ(Registered(grid), 1);
    // Its children are the one control.
    int children = 0;
    // Walks the dialog's direct children; a second control made by the repeated call would bring
    // the count to 2.
    for (CWnd* c = dlg->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) ++children;
    EXPECT_EQ(children, 1);
}

TEST_F(ListWindowsOnX, TheInitialViewIsFoundInAnyCaseAndNamesTheMetaList) {
    MachineKey(L"Worklists");
    CGKey worklists;
    ASSERT_TRUE(worklists.OpenUser(L"Worklists"));
    CGKeyEnumParent viewsKey;
    ASSERT_TRUE(viewsKey.SetKey(worklists, L"Views"));
    // Each view pairs a description, by which the dialog looks it up, with the UID of the list it
    // shows. The views get the UIDs 1.2.999.98.1 and 1.2.999.98.2 and are stored before the view
    // manager is initialised with their key.
    const std::pair<const wchar_t*, const wchar_t*> stored[] = {{L"Studies of the day", NTest::kStudyListUid},
                                                                {L"Patients", NTest::kPatientListUid}};
    int n = 0;
    for (const auto& [description, listUid] : stored) {
        const ref_ptr<CUIWLView> view(new CUIWLView());
        const CString uid = CString(L"1.2.999.98.") + CString::FromUtf8(std::to_string(++n));
        ASSERT_TRUE(view->InitEx(&viewsKey, description, CGUID(uid), CGUID(listUid), nullptr));
        ASSERT_TRUE(view->Store());
    }
    ASSERT_TRUE(CUIWLViewMgr::Instance()->Init(viewsKey));

    auto dlg = std::make_unique<CListDlgProbe>(ref_ptr<IUIWLView>());
    // The default view names no list.
    EXPECT_FALSE(dlg->GetRisMetaListItem());
    // "Studies" is only the beginning of a stored description: the lookup wants the whole text,
    // and a miss leaves the dialog without a list as before.
    EXPECT_FALSE(dlg->SetInitialView(L"Studies"));
    EXPECT_FALSE(dlg->GetRisMetaListItem());
    ASSERT_TRUE(dlg->SetInitialView(L"STUDIES OF THE DAY"));
    const ref_ptr<IRisMetaListItem> any = dlg->GetRisMetaListItem();
    ASSERT_TRUE(any);
    EXPECT_EQ(any->GetUID(), CGUID(NTest::kStudyListUid));
    // With a type given, the item is returned only if its list has that type: the study list
    // matches, while asking for patients yields null.
    EXPECT_EQ(dlg->GetRisMetaListItem(RIS_LIST_STUDIES_LOCAL), any);
    EXPECT_FALSE(dlg->GetRisMetaListItem(RIS_LIST_PATIENTS_LOCAL));

    // The view reaches the control made afterwards; the control keeps it.
    ASSERT_TRUE(dlg->Create(CLVListDlg::kTemplateId, &m_parent));
    ASSERT_NE(dlg->GetQueueGrid(), nullptr);
    EXPECT_EQ(dlg->GetQueueGrid()->GetView()->GetDescription(), CString(L"Studies of the day"));
    ASSERT_TRUE(dlg->SetInitialView(L"patients"));
    EXPECT_EQ(dlg->GetQueueGrid()->GetView()->GetDescription(), CString(L"Studies of the day"));
    // The dialog's meta list follows the new initial view while the existing control still shows
    // the old one, so the two can differ once the control has been made.
    EXPECT_EQ(dlg->GetRisMetaListItem()->GetUID(), CGUID(NTest::kPatientListUid));
    // The dialog and its control still hold views, so they go before the view manager is
    // terminated.
    dlg.reset();
    CUIWLViewMgr::Instance()->Terminate();
}

TEST_F(ListWindowsOnX, TheListPaneHoldsItsDialogAndLetsItGoWithItself) {
    {
        // A pane may be made without a parent and without ever getting a window; it must then
        // report no control and be destroyed without trouble.
        CLVListWnd empty(nullptr);
        EXPECT_EQ(empty.GetQueueGrid(), nullptr);
    }
    // The frame deletes itself with its window.
    auto* frame = new SECFrameWnd;
    ASSERT_TRUE(frame->CreateEx(0, WC_WND, L"List panes", WS_POPUP | WS_VISIBLE, CRect(100, 100, 700, 600), nullptr, 0));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* pane = new CLVListWnd(nullptr);
    ASSERT_TRUE(pane->Create(frame, L"List", WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 901));
    frame->DockControlBar(pane, AFX_IDW_DOCKBAR_BOTTOM, 0, 0, 1.0f, 300);
    // The layout is worked out before the dialog is added, so the pane already has its docked size
    // when the dialog is fitted into it.
    frame->RecalcLayout();
    EXPECT_EQ(pane->GetQueueGrid(), nullptr);
    // A null dialog is refused, and the pane remains usable for the real one below.
    EXPECT_FALSE(pane->CreateListDlg(nullptr));

    // The dialog is handed over to the pane, which ends it together with itself; the test must not
    // delete it.
    auto* dlg = new CListDlgProbe(ref_ptr<IUIWLView>());
    ASSERT_TRUE(pane->CreateListDlg(dlg));
    CUIQueueGrid* grid = pane->GetQueueGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid, dlg->GetQueueGrid());
    EXPECT_EQ(m_mgr->GetActive(), grid);
    EXPECT_EQ(dlg->GetParent(), static_cast<CWnd*>(pane));
    // The dialog fills the pane inside its gripper.
    CRect inside = pane->GetInsideRect(), placed;
    dlg->GetWindowRect(&placed);
    pane->ScreenToClient(&placed);
    EXPECT_EQ(placed, inside);

    // The pane goes with its dialog: nothing is active then.
    pane->DestroyWindow();
    EXPECT_EQ(m_mgr->GetActive(), nullptr);
    EXPECT_EQ(Registered(grid), 0);
    frame->DestroyWindow();
}

TEST_F(ListWindowsOnX, AColumnChangeReachesTheViewOnlyWithAListController) {
    CLVWorklistWnd* worklist = NewWorklistWnd();
    ASSERT_NE(worklist, nullptr);
    CUIQueueGrid* grid = worklist->GetQueueGrid();
    EXPECT_EQ(Registered(grid), 1);
    const ref_ptr<IUIWLView> view = grid->GetView();
    // This observer is a local variable, so it has to be detached from the view before the test
    // ends.
    CViewKinds kinds;
    view->AttachObserver(&kinds);
    // The event is sent straight to the control, standing in for a user's change to the columns.
    grid->SendEvent(CUIWLEvent::columnsChanged);
    EXPECT_TRUE(kinds.kinds.empty()) << "no list controller";
    const ref_ptr<CRRisListCtrl> ctrl = MakeController();
    ASSERT_TRUE(worklist->SetListCtrl(ctrl.get()));
    EXPECT_EQ(worklist->GetListCtrl(), ctrl.get());
    // Attaching the controller may itself have sent view events; they are dropped so that the
    // comparison below sees just the one Changed caused by the column event.
    kinds.kinds.clear();
    grid->SendEvent(CUIWLEvent::columnsChanged);
    EXPECT_EQ(kinds.kinds, std::vector<int>{CUIWLViewEvent::Changed});
    view->DetachObserver(&kinds);

    // Activation makes it the active control; its end hands back the default.
    grid->SendEvent(CUIWLEvent::activated);
    EXPECT_EQ(m_mgr->GetActive(), grid);
    // The controller is taken off while the window still exists; destroying the window then has to
    // unregister the control, and with no default set nothing stays active.
    worklist->SetListCtrl(nullptr);
    m_worklist.reset();
    EXPECT_EQ(m_mgr->GetActive(), nullptr);
    EXPECT_EQ(Registered(grid), 0);
}

TEST_F(ListWindowsOnX, TheWorklistWindowFramesItsControlInTheFaceColour) {
    CLVWorklistWnd* worklist = NewWorklistWnd();
    ASSERT_NE(worklist, nullptr);
    CRect client, grid;
    worklist->GetClientRect(&client);
    worklist->GetQueueGrid()->GetWindowRect(&grid);
    worklist->ScreenToClient(&grid);
    CRect inner = client;
    // Takes the border off all four sides: with a border of 4, a client area of 800 by 200 leaves
    // the control the rectangle from 4, 4 to 796, 196.
    inner.DeflateRect(CLVWorklistWnd::kBorder, CLVWorklistWnd::kBorder);
    EXPECT_EQ(grid, inner);
    CString text;
    worklist->GetWindowText(text);
    EXPECT_EQ(text, CString(L"Worklist Wnd"));

    const std::string file = Grab(worklist, "worklistwnd");
    const COLORREF face = NUIWndUtils::GetSkinSysColor(15);
    char expected[16];
    // A COLORREF keeps red in its lowest byte, so printing it as one number would reverse the
    // channels. Taken apart, 0x00C8D0D4 becomes "D4D0C8", the order in which the image tool prints
    // a pixel.
    std::snprintf(expected, sizeof expected, "%02X%02X%02X", GetRValue(face), GetGValue(face), GetBValue(face));
    const int midX = client.Width() / 2, midY = client.Height() / 2;
    // Each of the four rings at the middle of every side.
    for (int ring = 0; ring < CLVWorklistWnd::kBorder; ++ring) {
        // One point on each side, moving inwards with the ring. In an area of 800 by 200, ring 0
        // gives 400,0 and 400,199 and 0,100 and 799,100; ring 3 gives 400,3 and 400,196 and 3,100
        // and 796,100, the last pixels before the control.
        const std::pair<int, int> points[] = {{midX, ring},
                                              {midX, client.Height() - 1 - ring},
                                              {ring, midY},
                                              {client.Width() - 1 - ring, midY}};
        for (const auto& [x, y] : points) {
            std::string colour;
            NTest::Run("convert '" + file + "' -format '%[hex:p{" + std::to_string(x) + "," + std::to_string(y) +
                           "}]' info: 2>&1",
                       &colour);
            // Only the first six digits are compared, because the output can go on after them, for
            // example with an alpha value.
            EXPECT_EQ(colour.substr(0, 6), std::string(expected)) << "at " << x << "," << y;
        }
    }
}

} // namespace
