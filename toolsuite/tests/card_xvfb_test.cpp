// The range bar and the window card on a real X display: xdotool drags of
// the bar's upper end, its middle and its lower end deliver the centre and
// width the bar computes (an upper end dragged below the lower stops one
// above it); the window card in a viewer desktop's tool tabs, over
// pydicom's CT_small and a VOI LUT fixture that dcmmklut writes: typed
// values apply at every keystroke, undo goes back one step, min/max mode
// swaps the fields, the sliders stand as the window function says, VOI LUT
// is offered only for the image whose own window is one, a permission
// change runs the card's update pass, a painted card becomes the active
// one, and the card on show paints nothing at rest.
#include "viewerdesk.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>

namespace {

using namespace NToolSuiteIds::NWindowCard;

using NTest::Xdo;

// ---- the range bar -------------------------------------------------------------------

struct SChange {
    double centre;
    double width;
    bool start;
};

class CChangeRecorder : public IChangeWindow {
public:
    std::vector<SChange> changes;
    void ChangeWindow(double centre, double width, bool start) override { changes.push_back({centre, width, start}); }
};

class RangeBarOnX : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        // The frame goes with its window.
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, L"Range bar", WS_POPUP | WS_VISIBLE, CRect(100, 100, 300, 500)));
        ASSERT_TRUE(m_bar.Create(&m_sink, WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 360), m_frame, kRangeBar));
        m_bar.SetAutoScale(false);
        m_bar.SetScale(0, 1000);
        m_bar.SetRange(300, 700, false);
        ASSERT_TRUE(NTest::PumpUntil(m_app, [this] { return m_bar.IsWindowVisible() != FALSE; }, 20));
        NTest::PumpUntil(m_app, [] { return false; }, 0.3);
    }
    void TearDown() override {
        m_bar.DestroyWindow();
        if (m_frame) m_frame->DestroyWindow();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    // Presses at the bar's client point, moves by dy and lets go; the mode the press chose.
    int Drag(CPoint at, int dy) {
        CPoint screen = at;
        m_bar.ClientToScreen(&screen);
        int mode = -1;
        // (--sync waits for a move: the pointer goes elsewhere first.)
        EXPECT_TRUE(Xdo("mousemove --sync " + std::to_string(screen.x + 300) + " " + std::to_string(screen.y) +
                        " mousemove --sync " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
                        " mousedown 1"));
        EXPECT_TRUE(NTest::PumpUntil(m_app, [&] { return (mode = m_bar.GetDragMode()) != 0; }, 10));
        EXPECT_TRUE(Xdo("mousemove --sync " + std::to_string(screen.x) + " " + std::to_string(screen.y + dy) +
                        " mouseup 1"));
        EXPECT_TRUE(NTest::PumpUntil(m_app, [&] { return m_bar.GetDragMode() == 0; }, 10));
        return mode;
    }
    CRect Client() const {
        CRect client;
        m_bar.GetClientRect(&client);
        return client;
    }

    CWinApp m_app{L"Lumivue range bar"};
    CFrameWnd* m_frame = nullptr;
    CRangeBar m_bar;
    CChangeRecorder m_sink;
};

TEST_F(RangeBarOnX, DragsOfTheEndsAndTheMiddleDeliverTheirWindows) {
    const struct {
        const char* what;
        int mode;
        int dy;
    } cases[] = {{"upper grip up", CRangeBar::DRAG_UPPER, -30},
                 {"middle down", CRangeBar::DRAG_RANGE, 24},
                 {"lower grip up", CRangeBar::DRAG_LOWER, -12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CRect range = m_bar.GetRangeRect(Client());
        // The block's thirds.
        const int y = c.mode == CRangeBar::DRAG_UPPER   ? range.top + range.Height() / 6
                      : c.mode == CRangeBar::DRAG_RANGE ? range.top + range.Height() / 2
                                                        : range.bottom - range.Height() / 6;
        const double lower = m_bar.GetRangeLower();
        const double upper = m_bar.GetRangeUpper();
        m_sink.changes.clear();
        EXPECT_EQ(Drag(CPoint(range.CenterPoint().x, y), c.dy), c.mode);
        // A pixel is the scale's span over the labels' height; up raises the values.
        const double delta = -1000.0 * c.dy / m_bar.GetScaleArea(Client()).Height();
        const double newLower = c.mode == CRangeBar::DRAG_UPPER ? lower : lower + delta;
        const double newUpper = c.mode == CRangeBar::DRAG_LOWER ? upper : upper + delta;
        ASSERT_GE(m_sink.changes.size(), 2u);
        EXPECT_TRUE(m_sink.changes.front().start) << "the press starts the change";
        EXPECT_DOUBLE_EQ(m_sink.changes.front().centre, (lower + upper + 1) / 2);
        EXPECT_FALSE(m_sink.changes.back().start);
        EXPECT_NEAR(m_sink.changes.back().centre, (newLower + newUpper + 1) / 2, 1e-9);
        EXPECT_NEAR(m_sink.changes.back().width, newUpper - newLower + 1, 1e-9);
        EXPECT_NEAR(m_bar.GetRangeLower(), newLower, 1e-9);
        EXPECT_NEAR(m_bar.GetRangeUpper(), newUpper, 1e-9);
    }
}

TEST_F(RangeBarOnX, AnUpperEndDraggedBelowTheLowerStopsOneAboveIt) {
    const CRect range = m_bar.GetRangeRect(Client());
    const double lower = m_bar.GetRangeLower();
    EXPECT_EQ(Drag(CPoint(range.CenterPoint().x, range.top + 2), range.Height() + 80), CRangeBar::DRAG_UPPER);
    EXPECT_DOUBLE_EQ(m_bar.GetRangeLower(), lower) << "the end not dragged keeps its place";
    EXPECT_DOUBLE_EQ(m_bar.GetRangeUpper(), lower + 1);
    EXPECT_DOUBLE_EQ(m_sink.changes.back().width, 2);
    // A press outside the block drags nothing.
    m_sink.changes.clear();
    CPoint outside(Client().right - 3, Client().bottom - 3);
    m_bar.ClientToScreen(&outside);
    ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(outside.x) + " " + std::to_string(outside.y) +
                    " mousedown 1 mousemove --sync " + std::to_string(outside.x) + " " +
                    std::to_string(outside.y - 40) + " mouseup 1"));
    NTest::PumpUntil(m_app, [] { return false; }, 0.3);
    EXPECT_TRUE(m_sink.changes.empty());
}

// ---- the window card -----------------------------------------------------------------


// A desktop's command target that disables the region button while asked to.
class CUpdateProbe : public CCmdTarget {
public:
    bool disable = false;
    int asked = 0;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (code != CN_UPDATE_COMMAND_UI || info || id != kFromRoi || !disable) return FALSE;
        ++asked;
        static_cast<CCmdUI*>(extra)->Enable(FALSE);
        return TRUE;
    }
};

template <class T>
class CNoObjects : public IMapToStringT<T> {
public:
    ref_ptr<const T> FromString(const CString&) const override { return nullptr; }
    CString ToString(const T*) const override { return CString(); }
    ref_ptr<const T> GetDefault(const CDImage*) const override { return nullptr; }
};

class WindowCardOnX : public NTest::CToolSuiteDeskTest {};

TEST_F(WindowCardOnX, TypedValuesApplyAtEveryKeystrokeAndUndoGoesBackOneStep) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    Refresh(viewport);
    EXPECT_EQ(Text(kFirstLabel), CString(L"Center:"));
    EXPECT_EQ(Text(kSecondLabel), CString(L"Width:"));
    const CDWindowLevel shown = m_card->GetWindow();
    ASSERT_TRUE(shown.IsValid());
    int centre = 0;
    ASSERT_EQ(std::swscanf(Text(kFirst).Str().c_str(), L"%d", &centre), 1);
    EXPECT_NEAR(centre, shown.GetCenter(), 1.0) << "the centre in effect";

    ASSERT_NO_FATAL_FAILURE(FocusFrame());
    ASSERT_NO_FATAL_FAILURE(ClickInto(kSecond));
    Key("8", viewport, centre, 8);
    Key("0", viewport, centre, 80);
    ASSERT_NO_FATAL_FAILURE(ClickInto(kFirst));
    Key("4", viewport, 4, 80);
    Key("0", viewport, 40, 80);
    Key("0", viewport, 400, 80);
    EXPECT_EQ(Text(kFirst), CString(L"400"));
    EXPECT_EQ(Window(viewport).GetType(), WT_DERIVED) << "a window the user adjusted";

    // One step back: the window before the last keystroke's.
    viewport->SendMessage(WM_COMMAND, 10974);
    EXPECT_EQ(Window(viewport).GetCenter(), 40);
    EXPECT_EQ(Window(viewport).GetWidth(), 80);

    // A fraction ends the number, and the text stays as typed while the edit has the keyboard.
    ASSERT_NO_FATAL_FAILURE(ClickInto(kFirst));
    Key("4", viewport, 4, 80);
    Key("period", viewport, 4, 80);
    Key("5", viewport, 4, 80);
    // (The window stays as it was: the keys may still be on their way.)
    EXPECT_TRUE(Pump([&] { return Text(kFirst) == CString(L"4.5"); })) << Text(kFirst).ToUtf8();
    EXPECT_EQ(Window(viewport).GetCenter(), 4);
    // Leaving the edit shows the value in effect.
    ASSERT_NO_FATAL_FAILURE(ClickInto(kSecond));
    EXPECT_TRUE(Pump([&] { return Text(kFirst) == CString(L"4"); }));
}

TEST_F(WindowCardOnX, MinMaxModeShowsMaximumFirstAndAStepRaisesTheMinimum) {
    // CT's display settings ask for the window as maximum and minimum.
    CGKey settings;
    ASSERT_TRUE(settings.OpenApp(L"Display\\Modalities\\CT", true));
    ASSERT_TRUE(settings.SetTagCString(L"WindowParameters", L"min/max"));
    CGKey display;
    ASSERT_TRUE(display.OpenApp(L"Display", false));
    const CNoObjects<CVFilter> filters;
    const CNoObjects<CDPaletteColorLUT> palettes;
    CVDisplaySettingsMgr::Instance()->Init(display, &filters, &palettes);
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_TRUE(m_card->ApplyWindowLevel(CDWindowLevel(CDMinMaxPrime(-100, 300), WT_DERIVED, CString()), true));
    Refresh(viewport);
    EXPECT_EQ(Text(kFirstLabel), CString(L"Maximum:"));
    EXPECT_EQ(Text(kSecondLabel), CString(L"Minimum:"));
    EXPECT_EQ(Text(kFirst), CString(L"300"));
    EXPECT_EQ(Text(kSecond), CString(L"-100"));

    // One step of the second spin raises the minimum by one.
    NMUPDOWN step{};
    step.hdr.hwndFrom = m_card->GetDlgItem(static_cast<int>(kSecondSpin))->m_hWnd;
    step.hdr.idFrom = kSecondSpin;
    step.hdr.code = UDN_DELTAPOS;
    step.iDelta = 1;
    EXPECT_EQ(m_card->SendMessage(WM_NOTIFY, kSecondSpin, reinterpret_cast<LPARAM>(&step)), 0);
    EXPECT_EQ(Window(viewport).GetMin(), -99);
    EXPECT_EQ(Window(viewport).GetMaxPrime(), 300);
    Refresh(viewport);
    EXPECT_EQ(Text(kSecond), CString(L"-99"));
}

TEST_F(WindowCardOnX, SlidersFollowTheWindowFunctionAndVoiLutIsOfferedOnlyForItsImage) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* plain = Show(0, 0);
    Refresh(plain);
    // CT_small stores 16 signed bits: their whole range, the scale following the window.
    ASSERT_NE(m_card->GetRangeBar(), nullptr);
    EXPECT_DOUBLE_EQ(m_card->GetRangeBar()->GetScaleMin(), -32768);
    EXPECT_DOUBLE_EQ(m_card->GetRangeBar()->GetScaleMax(), 32767);
    EXPECT_TRUE(m_card->GetRangeBar()->IsAutoScale());
    const CDMinMaxPrime range(-200, 600);
    const struct {
        EDWindowFunction function;
        double slope;
        double param;
        int slopePos;
        int paramPos;
        bool slopeOn;
        bool paramOn;
        const wchar_t* slopeText;
        const wchar_t* paramText;
    } cases[] = {
        {WF_EXPONENTIAL, 5.0, 0, 13, 0, true, false, L"5.0", L"0.00"},
        {WF_SIGMOID1, 4.0, 0, 16, 0, true, false, L"4.0", L"0.00"},
        {WF_SIGMOID2, 7.0, 0.5, 7, 50, true, true, L"7.0", L"0.50"},
        {WF_LINEAR, 0, 0, 1, 0, false, false, L"0.0", L"0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        ASSERT_TRUE(m_card->ApplyWindowLevel(CDWindowLevel(range, c.function, c.slope, c.param, WT_DERIVED, L""), true));
        Refresh(plain);
        auto* slope = Control<CSliderCtrl>(kSlope);
        auto* param = Control<CSliderCtrl>(kParam);
        ASSERT_NE(slope, nullptr);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(slope->GetPos(), c.slopePos);
        EXPECT_EQ(param->GetPos(), c.paramPos);
        EXPECT_EQ(slope->IsWindowEnabled() != FALSE, c.slopeOn);
        EXPECT_EQ(param->IsWindowEnabled() != FALSE, c.paramOn);
        EXPECT_EQ(Text(kSlopeValue), CString(c.slopeText));
        EXPECT_EQ(Text(kParamValue), CString(c.paramText));
        auto* functions = Control<CComboBox>(kFunctions);
        ASSERT_NE(functions, nullptr);
        ASSERT_GE(functions->GetCurSel(), 0);
        EXPECT_EQ(functions->GetItemData(functions->GetCurSel()), static_cast<DWORD_PTR>(c.function));
    }
    // The block shows the window's ends, rounded half up.
    ASSERT_TRUE(m_card->ApplyWindowLevel(CDWindowLevel(CDMinMaxPrime(-200.5, 599.4), WT_DERIVED, CString()), true));
    Refresh(plain);
    EXPECT_DOUBLE_EQ(m_card->GetRangeBar()->GetRangeLower(), -200);
    EXPECT_DOUBLE_EQ(m_card->GetRangeBar()->GetRangeUpper(), 599);
    // A slider step keeps the range and takes the slope of its place.
    ASSERT_TRUE(m_card->ApplyWindowLevel(CDWindowLevel(range, WF_EXPONENTIAL, 5.0, 0, WT_DERIVED, L""), true));
    Refresh(plain);
    Control<CSliderCtrl>(kSlope)->SetPos(25);
    m_card->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(Control<CWnd>(kSlope)->m_hWnd));
    EXPECT_DOUBLE_EQ(Window(plain).GetSlope(), 80.0);
    EXPECT_DOUBLE_EQ(Window(plain).GetMin(), -200);
    EXPECT_DOUBLE_EQ(Window(plain).GetMaxPrime(), 600);

    const auto offered = [&](CUIViewport* viewport) {
        Refresh(viewport);
        std::vector<DWORD_PTR> functions;
        auto* combo = Control<CComboBox>(kFunctions);
        for (int i = 0; combo && i < combo->GetCount(); ++i) functions.push_back(combo->GetItemData(i));
        return functions;
    };
    EXPECT_EQ(offered(plain), (std::vector<DWORD_PTR>{0, 2, 3, 4, 5, 6}));
    CLVViewport* lut = Show(1, 1);
    ASSERT_EQ(Window(lut).GetWindowFunction(), WF_VOILUT) << "the fixture's own window";
    EXPECT_EQ(offered(lut), (std::vector<DWORD_PTR>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(WindowCardOnX, APermissionChangeRunsTheUpdatePassAndAPaintedCardBecomesActive) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    auto* probe = new CUpdateProbe;
    m_desk->AddCommandTarget(probe);
    CWnd* roi = m_card->GetDlgItem(static_cast<int>(kFromRoi));
    ASSERT_NE(roi, nullptr);
    roi->EnableWindow(TRUE);
    probe->disable = true;
    (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(1)))->Send();
    EXPECT_GE(probe->asked, 1);
    EXPECT_FALSE(roi->IsWindowEnabled()) << "the route's rule disabled the button";

    m_desk->wnd->SetActiveTabCard(nullptr);
    ASSERT_TRUE(m_card->ApplyWindowLevel(CDWindowLevel(CDMinMaxPrime(0, 100), WT_DERIVED, CString()), true));
    m_card->SendMessage(WM_PAINT);
    EXPECT_EQ(m_desk->wnd->GetActiveTabCard(), m_card);
    // The viewport's change, shown, brings the active card up to date.
    viewport->SendMessage(WM_PAINT);
    EXPECT_EQ(Text(kFirst), CString(L"50"));
}

// Counts the paints of the widgets that lie in a rectangle of the screen.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(const CRect& area) : m_area(area.left, area.top, area.Width(), area.Height()) {
        qApp->installEventFilter(this);
    }
    ~CPaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* widget = qobject_cast<QWidget*>(object))
                if (m_area.intersects(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()))) ++paints;
        return false;
    }

private:
    QRect m_area;
};

TEST_F(WindowCardOnX, AtRestTheCardOnShowPaintsNothing) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    CLVTabCtrl* tabs = m_tooltabs->GetTabCtrl();
    for (int i = 0; i < tabs->GetItemCount(); ++i)
        if (tabs->GetCardAt(i) == m_card) tabs->ActivateAt(i, false);
    ASSERT_TRUE(Pump([&] { return m_card->IsWindowVisible() != FALSE; }));
    ASSERT_TRUE(m_card->GetWindow().IsValid()) << "choosing the tab brought the card up to date";
    viewport->SendMessage(WM_PAINT);
    CRect area;
    m_card->GetWindowRect(&area);
    CPaintCounter counter(area);
    m_card->Invalidate();
    // Once what the card showed has painted, it rests: half a second
    // without a paint, which a card that repaints itself never has.
    int seen = -1;
    auto quiet = std::chrono::steady_clock::now();
    Pump([&] {
        if (counter.paints != seen) {
            seen = counter.paints;
            quiet = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - quiet > std::chrono::milliseconds(500);
    });
    const int before = counter.paints;
    Pump([] { return false; }, 2);
    EXPECT_EQ(counter.paints - before, 0) << "the card paints at rest";
    EXPECT_GT(seen, 0) << "the card's paint was never counted";
}

} // namespace
