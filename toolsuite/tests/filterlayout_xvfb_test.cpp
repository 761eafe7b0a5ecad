// The filter and layout cards of a desktop's tool tabs on a real X display:
// the filter buttons of CT_small's set and of DCMTK-modified copies with
// other modalities (a button pressed by xdotool), and the layout card with
// its protocol name, control-bar toggles, embedded cards during a cine and
// a plug-in module's window.
#include "viewerdesk.h"

#include "toolsuite/cards/lvtabfilter.h"
#include "toolsuite/cards/lvtablayout.h"

#include "layoutrules/layout.h"
#include "paneforge/viewing/viewingarea.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/imagecontext.h"
#include "testsupport/logcapture.h"
#include "widgetry/msgstr.h"

namespace {

using NTest::Xdo;

// It applies the filter commands of the image's filter set, as the viewer's viewports do.
class CFilterViewport : public NTest::CCineViewport {
public:
    void OnFilter(UINT id) {
        CVImageContext* context = GetImageContext();
        if (!context) return;
        const CLVFilterSet* set = CLVFilterMgr::Instance()->FindFilterSet(context->GetImage());
        context->SetFilter(ref_ptr<const CVFilter>(set->FindFilter(static_cast<unsigned long>(id))));
        ++filterCommands;
    }
    void OnUpdateFilter(CCmdUI* ui) {
        CVImageContext* context = GetImageContext();
        const ref_ptr<const CVFilter> now = context ? context->GetFilter() : ref_ptr<const CVFilter>();
        const CLVFilterSet* set = CLVFilterMgr::Instance()->FindFilterSet(context ? context->GetImage() : nullptr);
        ui->Enable(context != nullptr);
        ui->SetCheck(now ? set->FindFilter(static_cast<unsigned long>(ui->m_nID)) == now.get()
                         : ui->m_nID == CLVFilterSet::kFilterResetId);
    }
    int filterCommands = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFilterViewport, NTest::CCineViewport)
ON_COMMAND_RANGE(30244, 30343, OnFilter)
ON_UPDATE_COMMAND_UI_RANGE(30244, 30343, OnUpdateFilter)
END_MESSAGE_MAP()

class FilterLayoutOnX : public NTest::CToolSuiteDeskTest {
protected:
    void SetUp() override {
        NTest::CToolSuiteDeskTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(WriteViewportFixture());
        NTest::CCardArea::makeViewport = [] { return std::make_unique<CFilterViewport>(); };
    }
    void TearDown() override {
        NTest::CToolSuiteDeskTest::TearDown();
        NTest::CCardArea::makeViewport = nullptr;
    }
    // A copy of the CT multi-frame as another modality, a study of its own (DCMTK's dcmodify).
    void WriteAs(const std::string& name, const std::string& modality) {
        const std::string path = m_dir / name;
        std::string out;
        ASSERT_EQ(NTest::Run("cp '" + (m_dir / "ct.dcm") + "' '" + path + "' && dcmodify -nb -gst -gse -gin -m 'Modality=" +
                                 modality + "' '" + path + "' 2>&1",
                             &out),
                  0)
            << out;
    }
    template <class TCard>
    TCard* Front() {
        auto* card = Card<TCard>();
        EXPECT_NE(card, nullptr);
        if (!card) return nullptr;
        CLVTabCtrl* tabs = m_tooltabs->GetTabCtrl();
        for (int i = 0; i < tabs->GetItemCount(); ++i)
            if (tabs->GetChildWindowAt(i)->GetControl()->GetWindow(GW_CHILD) == card) tabs->ActivateAt(i, false);
        tabs->SetActiveToolTab(card);
        EXPECT_TRUE(Pump([&] { return card->IsWindowVisible() != FALSE; }));
        return card;
    }
    static CString TextOf(CWnd* wnd) {
        CString text;
        if (wnd) wnd->GetWindowText(text);
        return text;
    }
    static CRect InCard(CWnd* card, CWnd* control) {
        CRect r;
        control->GetWindowRect(&r);
        card->ScreenToClient(&r);
        return r;
    }
};

ref_ptr<const CVFilter> Kernel(const wchar_t* name, int centre) {
    RG<int> k;
    for (int c : {0, 1, 0, 1, centre, 1, 0, 1, 0}) k.Add(c);
    return CVFilterFactory::Instance()->CreateKernelFilter(name, 3, 3, k);
}

// Replaces the sets of the manager by CT with three filters and MR with one.
void UseFilterSets() {
    CLVFilterMgr* mgr = CLVFilterMgr::Instance();
    while (mgr->GetFilterSetCount() > 0) mgr->DeleteFilterSet(mgr->GetFilterSet(0)->GetName());
    auto ct = std::make_unique<CLVFilterSet>(CString(L"CT"), CString());
    for (const wchar_t* name : {L"Sharp", L"Soft", L"Edges"}) ct->AddFilter(Kernel(name, 4));
    mgr->AddSortedFilterSet(std::move(ct));
    auto mr = std::make_unique<CLVFilterSet>(CString(L"MR"), CString());
    mr->AddFilter(Kernel(L"Smooth", 2));
    mgr->AddSortedFilterSet(std::move(mr));
}

TEST_F(FilterLayoutOnX, FilterButtonsFollowTheSetOfTheActiveImage) {
    ASSERT_NO_FATAL_FAILURE(WriteAs("mr.dcm", "MR"));
    ASSERT_NO_FATAL_FAILURE(WriteAs("us.dcm", "US"));
    UseFilterSets();
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "mr.dcm", m_dir / "us.dcm"}));
    NTest::CLogCapture log(m_dir / "filter.log");
    CLVTabFilter* card = Front<CLVTabFilter>();
    ASSERT_NE(card, nullptr);
    const CSize initial = card->GetInitialSize();
    const int step = card->GetStep();
    ASSERT_GT(step, 0);
    EXPECT_EQ(card->GetCardSize(), initial) << "no image yet";

    // CT_small: reset and three filters, one step apart; the card two steps taller.
    CLVViewport* ct = Show(0, 0);
    card->UpdateFromViewport(ct);
    ASSERT_EQ(card->GetButtonCount(), 4);
    EXPECT_EQ(card->GetCardSize(), CSize(initial.cx, initial.cy + 2 * step));
    const std::vector<std::string> texts = {"Reset", "Sharp", "Soft", "Edges"};
    const CLVFilterSet* set = CLVFilterMgr::Instance()->FindFilterSet(ct->GetImageContext()->GetImage());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CButton* button = card->GetButton(i);
        EXPECT_EQ(TextOf(button).ToUtf8(), texts[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(button->IsWindowVisible());
        EXPECT_EQ(static_cast<unsigned long>(button->GetDlgCtrlID()), i == 0 ? 30244ul : set->GetFilterId(i - 1));
        if (i > 0) {
            EXPECT_EQ(InCard(card, button).top - InCard(card, card->GetButton(i - 1)).top, step);
        }
    }
    EXPECT_EQ(TextOf(card->GetDlgItem(540)).ToUtf8(), "Filters: CT");

    // A notice of the filter manager for the same image builds nothing again.
    card->GetButton(2)->SetWindowText(L"kept");
    CLVFilterMgr::Instance()->NotifyObservers();
    EXPECT_EQ(TextOf(card->GetButton(2)).ToUtf8(), "kept");
    card->GetButton(2)->SetWindowText(L"Soft");

    // Pressing a button (xdotool) filters the viewport and marks the button.
    auto* viewport = static_cast<CFilterViewport*>(ct);
    Pump([] { return false; }, 0.3);
    CRect r;
    card->GetButton(3)->GetWindowRect(&r);
    const CPoint c = r.CenterPoint();
    ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(c.x + 3) + " " + std::to_string(c.y + 3) + " mousemove --sync " +
                    std::to_string(c.x) + " " + std::to_string(c.y) + " click 1"));
    ASSERT_TRUE(Pump([&] { return viewport->filterCommands > 0; }, 3)) << "the click never reached the viewport " << r.left << "," << r.top << " en " << card->GetButton(3)->IsWindowEnabled() << " vis " << card->GetButton(3)->IsWindowVisible();
    ASSERT_TRUE(ct->GetImageContext()->GetFilter());
    EXPECT_EQ(ct->GetImageContext()->GetFilter()->GetFilterName().ToUtf8(), "Edges");
    card->UpdateFromViewport(ct);
    EXPECT_EQ(card->GetButton(3)->GetCheck(), BST_CHECKED);
    EXPECT_EQ(card->GetButton(1)->GetCheck(), BST_UNCHECKED);

    // MR: one filter; buttons 2 and 3 go, the first stays and is reused.
    const HWND first = card->GetButton(1)->m_hWnd;
    CLVViewport* mr = Show(2, 1);
    card->UpdateFromViewport(mr);
    ASSERT_EQ(card->GetButtonCount(), 2);
    EXPECT_EQ(card->GetButton(1)->m_hWnd, first);
    EXPECT_EQ(TextOf(card->GetButton(1)).ToUtf8(), "Smooth");
    EXPECT_EQ(card->GetCardSize(), initial);
    EXPECT_TRUE(log.Logged(31360).empty());

    // US: no filters; the reset button hides, the size is the first, 31360 is logged.
    CLVViewport* us = Show(3, 2);
    card->UpdateFromViewport(us);
    EXPECT_EQ(card->GetButtonCount(), 1);
    EXPECT_FALSE(card->GetButton(0)->IsWindowVisible());
    EXPECT_EQ(card->GetCardSize(), initial);
    EXPECT_EQ(TextOf(card->GetDlgItem(540)), CUIMsgStr(30653, 0).ToString());
    const std::vector<std::string> warnings = log.Logged(31360);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("No filters are defined"), std::string::npos) << warnings[0];

}

// On a monitor group of factor 150 the filter buttons lie 1.5 steps apart
// (30 for a step of 20), the step itself measured at factor 1.
TEST_F(FilterLayoutOnX, AtFactorOneAndAHalfTheButtonsLieOneAndAHalfStepsApart) {
    EXPECT_EQ(CLVTabFilter::ButtonOffset(20, 1.5), 30);
    EXPECT_EQ(CLVTabFilter::ButtonOffset(15, 1.5), 22);
    MonitorsKey(L"Group 0").SetTagInt(L"RescaleFactor", 150);
    Reset();
    UseFilterSets();
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVTabFilter* card = Front<CLVTabFilter>();
    ASSERT_NE(card, nullptr);
    const int step = card->GetStep();
    // The card follows its monitor group's factor, as a desktop's windows do when they rescale.
    card->SendMessage(WM_UI_RESCALE, 0, 150);
    CLVViewport* ct = Show(0, 0);
    card->UpdateFromViewport(ct);
    ASSERT_EQ(card->GetButtonCount(), 4);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(InCard(card, card->GetButton(i)).top - InCard(card, card->GetButton(i - 1)).top,
                    CLVTabFilter::ButtonOffset(step, 1.5), 1);
    }
}

// A desktop's key-image card stand-in: it counts its updates.
class CCountingCard : public CLVTabCard {
public:
    bool Create(CLVTabCtrl* tabCtrl) override { return CreateImpl(tabCtrl, NToolSuiteIds::kTemplateCutlinesCard, 0); }
    ETabType GetTabType() const override { return TAB_KEY_IMAGES; }
    void UpdateFromViewport(CUIViewport*) override { ++updates; }
    int updates = 0;
};

// The plug-in module under id 16: one static window.
class CPluginModule : public ILVPluginModule {
public:
    IGUnknown* QueryInterface(EQueryInterface id) override { return id == QI_PLUGIN_MODULE ? this : nullptr; }
    std::unique_ptr<CUIWndMove> CreatePluginWindow(CWnd* parent) override {
        auto wnd = std::make_unique<CUIControl<CStatic>>();
        if (!wnd->Create(L"plug-in", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), parent, 4711)) return nullptr;
        ++made;
        return wnd;
    }
    int made = 0;
};

class CReports : public IReportsFactory {
public:
    IGUnknown* QueryInterface(EQueryInterface id) override { return id == QI_REPORTS_FACTORY ? this : nullptr; }
    IReportingWnd* GetReporter() override { return nullptr; }
    bool IsReportingAvailable(int origin) override { return available && origin == MODULE_ORIGIN_VIEWER; }
    bool available = true;
};

class LayoutCardOnX : public FilterLayoutOnX {
protected:
    void TearDown() override {
        m_host.services.erase(QI_REPORTS_FACTORY);
        m_host.services.erase(QI_PLUGIN_MODULE);
        FilterLayoutOnX::TearDown();
    }
    CReports m_reports;
    CPluginModule m_plugin;
};

TEST_F(LayoutCardOnX, ProtocolNameBarTogglesEmbeddedCardsAndPlugin) {
    m_host.services[QI_REPORTS_FACTORY] = &m_reports;
    m_host.services[QI_PLUGIN_MODULE] = &m_plugin;
    CCountingCard* keyImages = nullptr;
    CCountingCard* presStates = nullptr;
    const auto maker = [](CCountingCard** made) {
        return [made](CLVTabCtrl* tabs, CWnd* parent) -> std::unique_ptr<CLVTabCard> {
            auto card = std::make_unique<CCountingCard>();
            if (!card->Create(tabs)) return nullptr;
            card->SetParent(parent);
            *made = card.get();
            return card;
        };
    };
    m_keyImages = maker(&keyImages);
    m_presStates = maker(&presStates);
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "ct.dcm"}));
    CLVTabLayout* card = Front<CLVTabLayout>();
    ASSERT_NE(card, nullptr);

    // The embedded cards took their places; the plug-in's window took 555's.
    ASSERT_EQ(card->GetKeyImagesCard(), keyImages);
    ASSERT_EQ(card->GetPresStatesCard(), presStates);
    ASSERT_NE(keyImages, nullptr);
    EXPECT_EQ(keyImages->GetParent(), card);
    EXPECT_FALSE(card->GetDlgItem(554)->IsWindowVisible());
    EXPECT_FALSE(card->GetDlgItem(666)->IsWindowVisible());
    ASSERT_EQ(m_plugin.made, 1);
    ASSERT_NE(card->GetPluginWindow(), nullptr);
    CWnd* plugin = card->GetPluginWindow()->GetControl();
    CWnd* place = card->GetDlgItem(555);
    EXPECT_FALSE(place->IsWindowVisible());
    EXPECT_EQ(InCard(card, plugin), InCard(card, place));

    // Viewer desktop, reporting available: both buttons show.
    EXPECT_TRUE(card->GetDlgItem(30349)->IsWindowVisible());
    EXPECT_TRUE(card->GetDlgItem(30349)->IsWindowEnabled()) << "no data selector shows";
    EXPECT_TRUE(card->GetDlgItem(30347)->IsWindowVisible());

    // A protocol applied: new layout buttons and its name.
    CLVLayoutButtonsWnd* before = card->GetLayoutButtons();
    ASSERT_NE(before, nullptr);
    ref_ptr<CVLayout> layout(new CVLayout(CString(), CCtlMonitorConfig{1, 1}));
    layout->SetName(L"Chest two by two");
    m_desk->area->TSubject<CUIMsgHangingProtocolApplied>::NotifyObservers(CUIMsgHangingProtocolApplied{layout});
    EXPECT_NE(card->GetLayoutButtons(), before);
    EXPECT_EQ(TextOf(card->GetDlgItem(200)).ToUtf8(), "Chest two by two");

    // Control-bar notices check the toggles by the bar's visibility.
    auto* thumbs = new CLVControlBar(m_desk->wnd->GetControlBarManager());
    ASSERT_TRUE(thumbs->SECControlBar::Create(m_desk->wnd, L"Thumbnails", WS_CHILD | WS_VISIBLE, CLVDeskTopWnd::kBarThumbSheet));
    thumbs->m_bAutoDelete = TRUE;
    auto* selector = new CLVControlBar(m_desk->wnd->GetControlBarManager());
    ASSERT_TRUE(selector->SECControlBar::Create(m_desk->wnd, L"Selector", WS_CHILD | WS_VISIBLE,
                                                CLVDeskTopWnd::kBarDataSelector));
    selector->m_bAutoDelete = TRUE;
    auto checked = [&](UINT id) { return static_cast<CButton*>(card->GetDlgItem(static_cast<int>(id)))->GetCheck(); };
    m_desk->TSubject<CUIMsgControlBarActivated>::NotifyObservers(CUIMsgControlBarActivated(10970, true));
    EXPECT_EQ(checked(30345), BST_CHECKED);
    m_desk->TSubject<CUIMsgControlBarActivated>::NotifyObservers(CUIMsgControlBarActivated(10972, true));
    EXPECT_EQ(checked(30349), BST_CHECKED);
    EXPECT_TRUE(card->GetDlgItem(30349)->IsWindowEnabled());
    thumbs->ShowWindow(SW_HIDE);
    selector->ShowWindow(SW_HIDE);
    m_desk->TSubject<CUIMsgControlBarActivated>::NotifyObservers(CUIMsgControlBarActivated(10752, false));
    EXPECT_EQ(checked(30345), BST_UNCHECKED);
    m_desk->TSubject<CUIMsgControlBarActivated>::NotifyObservers(CUIMsgControlBarActivated(10972, false));
    EXPECT_EQ(checked(30349), BST_UNCHECKED);
    EXPECT_TRUE(card->GetDlgItem(30349)->IsWindowEnabled()) << "no other data selector shows";

    // A cine: the embedded cards follow, the card's own update pass waits.
    CLVViewport* viewport = Show(2, 0);
    m_desk->wnd->countedUpdateId = 30345;
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(keyImages->updates, 1);
    EXPECT_EQ(presStates->updates, 1);
    EXPECT_GT(m_desk->wnd->countedUpdates, 0) << "a still image gets the update pass";
    ASSERT_TRUE(m_lastSeries->StartCine(viewport));
    m_desk->OnCmdMsg(10021, CN_COMMAND, nullptr, nullptr);
    ASSERT_FALSE(viewport->IsStatic()) << "the cine plays";
    m_desk->wnd->countedUpdates = 0;
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(keyImages->updates, 2);
    EXPECT_EQ(presStates->updates, 2);
    EXPECT_EQ(m_desk->wnd->countedUpdates, 0) << "no update pass during a cine";
    m_desk->OnCmdMsg(10024, CN_COMMAND, nullptr, nullptr);
}

// Reporting unavailable, no plug-in module, and a module other than the viewer.
TEST_F(LayoutCardOnX, ButtonsAndPlaceHoldersWithoutTheServices) {
    m_reports.available = false;
    m_host.services[QI_REPORTS_FACTORY] = &m_reports;
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVTabLayout* card = Front<CLVTabLayout>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->GetDlgItem(30349)->IsWindowVisible());
    EXPECT_FALSE(card->GetDlgItem(30347)->IsWindowVisible());
    EXPECT_EQ(card->GetPluginWindow(), nullptr);
    EXPECT_EQ(card->GetKeyImagesCard(), nullptr);
}

TEST_F(LayoutCardOnX, OutsideTheViewerNoSelectorButtonNorPlugin) {
    m_host.services[QI_REPORTS_FACTORY] = &m_reports;
    m_host.services[QI_PLUGIN_MODULE] = &m_plugin;
    m_origin = MODULE_ORIGIN_QC;
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVTabLayout* card = Front<CLVTabLayout>();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->GetDlgItem(30349)->IsWindowVisible());
    EXPECT_FALSE(card->GetDlgItem(30347)->IsWindowVisible()) << "reporting is the viewer's here";
    EXPECT_EQ(m_plugin.made, 0);
}

} // namespace
