// The worklist tree under the mouse on a real X display, driven by xdotool:
// a study list of pydicom's CT_small and MR_small, the MR study with its two
// series from the RIS layer. Ctrl+click on a series, clicks on the expand
// button, double clicks in the tree part and on the text, the right button's
// popup menu, a busy tree's beeps and wait cursor, a drag below the rows, and
// the wheel in half notches.
#include "xvfb_fixture.h"

#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risseries.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "tagstream/set.h"

#include <QApplication>
#include <QStyleHints>
#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using Ids = std::vector<std::string>;

// Sees the popup menu of the right button: the tree's selection when it
// opens, an item put in so that the menu shows, and Escape typed once the
// menu is on the screen.
class CMenuWatcher : public TIObserver<CUIWLEvent> {
public:
    explicit CMenuWatcher(std::function<Ids()> selection) : m_selection(std::move(selection)) {}
    void OnNotify(const CUIWLEvent& event) override {
        if (event.m_kind == CUIWLEvent::initMenuPopup) ++m_inits;
        if (event.m_kind != CUIWLEvent::popupMenu) return;
        ++m_menus;
        m_atMenu = m_selection();
        reinterpret_cast<CMenu*>(event.m_a)->AppendMenu(MF_STRING, 40001, L"Open");
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            if (!QApplication::activePopupWidget()) return;
            poll->stop();
            poll->deleteLater();
            m_escaped = NTest::Run("xdotool key Escape 2>&1") == 0;
        });
        poll->start(20);
    }
    std::function<Ids()> m_selection;
    Ids m_atMenu;
    int m_menus = 0;
    int m_inits = 0;
    bool m_escaped = false;
};

class InputOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        CQueueGridOnXTest::SetUp();
        if (HasFatalFailure()) return;
        m_ctrl = MakeController();
        m_grid = MakeGrid(CRect(0, 0, 720, 300));
        ASSERT_NE(m_grid, nullptr);
        ASSERT_TRUE(ShowList(m_grid, m_ctrl.get(), NTest::kStudyListUid));
        m_tree = m_grid->GetTree();
        m_grid->AttachObserver(&m_events);
        // Expand buttons at the root level too, as the view's tree style may ask.
        m_grid->ModifyStyle(0, TVS_HASBUTTONS | TVS_LINESATROOT, 0);
        NUi::SetBeepListener([this](UINT type) { m_beeps.push_back(type); });
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(static_cast<int>(kDoubleClickSeconds * 1000));
        // The MR study, whose series the RIS layer gives from the files, and the CT study collapsed.
        for (HTREEITEM root = m_tree->GetRootItem(); root; root = m_tree->GetNextSiblingItem(root)) {
            m_tree->Expand(root, TVE_EXPAND);
            std::vector<HTREEITEM> series;
            for (HTREEITEM child = m_tree->GetChildItem(root); child; child = m_tree->GetNextSiblingItem(child))
                if (m_tree->GetItemRef(child)->GetItemType() == RIS_ITEM_SERIES) series.push_back(child);
            if (series.size() == 2) {
                m_study = root;
                m_series = series;
            } else {
                m_other = root;
                m_tree->Expand(root, TVE_COLLAPSE);
            }
        }
        ASSERT_TRUE(m_study && m_other);
        ASSERT_TRUE(m_tree->IsExpanded(m_study));
    }
    void TearDown() override {
        NUi::SetBeepListener(nullptr);
        if (m_grid) m_grid->DetachObserver(&m_events);
        CQueueGridOnXTest::TearDown();
    }

    // Made-up series under the study, put in through the tree's child-item
    // update, then the study expanded; the series rows.
    std::vector<HTREEITEM> AddSeries(HTREEITEM study, int count) {
        const CString uid = m_tree->GetItemRef(study)->GetDcmSet().GetString(NDcm::CTag(0x0020, 0x000D));
        std::vector<HTREEITEM> rows;
        for (int i = 1; i <= count; ++i) {
            const ref_ptr<IRisBase> item(new CRRisSeries);
            NDcm::CSet& set = item->GetDcmSet();
            const CString number = CString::FromUtf8(std::to_string(i));
            set.InsertValue(NDcm::CTag(0x0020, 0x000E), uid + L"." + number);
            set.InsertValue(NDcm::CTag(0x0020, 0x0011), number);
            set.InsertValue(NDcm::CTag(0x0008, 0x103E), L"Series " + number);
            HTREEITEM row = nullptr;
            EXPECT_TRUE(m_tree->AddRisItem(item, study, &row));
            rows.push_back(row);
        }
        m_tree->ExpandItem(study);
        return rows;
    }

    std::string Id(HTREEITEM item) { return m_tree->GetItemIdentifier(item).ToUtf8(); }
    // The identifiers the tree shows selected, and those the list controller keeps.
    Ids Selected() {
        Ids ids;
        for (HTREEITEM s = m_tree->GetFirstSelectedItem(); s; s = m_tree->GetNextSelectedItem(s)) ids.push_back(Id(s));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    Ids Recorded() {
        Ids ids;
        if (CRRisSelection* shared = m_ctrl->GetSelection())
            for (const CString& id : shared->second) ids.push_back(id.ToUtf8());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    Ids IdsOf(std::vector<HTREEITEM> items) {
        Ids ids;
        for (HTREEITEM item : items) ids.push_back(Id(item));
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The screen point at client x on the item's row, checked to meet the
    // part of the row (hit-test flags) that the case means.
    CPoint At(HTREEITEM item, int x, UINT part) {
        CRect r;
        EXPECT_TRUE(m_tree->GetItemRect(item, &r, FALSE));
        CPoint p(x, r.CenterPoint().y);
        UINT hit = 0;
        EXPECT_EQ(m_tree->HitTest(p, &hit), item);
        EXPECT_EQ(hit, part) << "at x " << x;
        m_tree->ClientToScreen(&p);
        return p;
    }
    CPoint OnText(HTREEITEM item) { return At(item, 250, TVHT_ONITEMLABEL); }
    CPoint OnButton(HTREEITEM item) { return At(item, m_tree->GetIndent() / 2, TVHT_ONITEMBUTTON); }
    // The tree part right of the button: the state icon, inside the level's indentation.
    CPoint InTreePart(HTREEITEM item) { return At(item, m_tree->GetIndent() + 4, TVHT_ONITEMSTATEICON); }

    // xdotool at the point. Double clicks are given time enough on a loaded
    // machine; a click near the last one waits that long first, so that no
    // two clicks make a double click by accident. The pointer comes from
    // beside the point: a move waited for (--sync) must move it.
    void Mouse(CPoint p, const std::string& actions) {
        const double sinceLast = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_lastAt).count();
        if (std::abs(p.x - m_last.x) + std::abs(p.y - m_last.y) < 12 && sinceLast < kDoubleClickSeconds + 0.2)
            Pump([] { return false; }, kDoubleClickSeconds + 0.2 - sinceLast);
        const std::string y = " " + std::to_string(p.y);
        ASSERT_EQ(NTest::Run("xdotool mousemove " + std::to_string(p.x + 3) + y + " mousemove --sync " +
                             std::to_string(p.x) + y + " " + actions + " 2>&1"),
                  0);
        m_last = p;
        m_lastAt = std::chrono::steady_clock::now();
    }
    // A plain click on the row's text, until the controller records it alone.
    void ClickSelect(HTREEITEM item) {
        Mouse(OnText(item), "click 1");
        ASSERT_TRUE(Pump([&] { return Recorded() == Ids{Id(item)}; })) << "recorded " << Recorded().size();
    }

    ref_ptr<CRRisListCtrl> m_ctrl;
    CUIQueueGrid* m_grid = nullptr;
    CUIWLTreeCtrl* m_tree = nullptr;
    HTREEITEM m_study = nullptr;
    HTREEITEM m_other = nullptr;
    std::vector<HTREEITEM> m_series;
    NTest::CGridEvents m_events;
    std::vector<UINT> m_beeps;
    static constexpr double kDoubleClickSeconds = 1.5;
    CPoint m_last{-1000, -1000};
    std::chrono::steady_clock::time_point m_lastAt;
};

TEST_F(InputOnX, CtrlClickOnASeriesOfTheSelectedStudyLeavesOnlyTheSeries) {
    ClickSelect(m_study);
    EXPECT_EQ(Selected(), Ids{Id(m_study)});
    Mouse(OnText(m_series[1]), "keydown ctrl click 1 keyup ctrl");
    ASSERT_TRUE(Pump([&] { return Recorded() == Ids{Id(m_series[1])}; }));
    EXPECT_EQ(Selected(), Ids{Id(m_series[1])});
    EXPECT_EQ(m_tree->GetCaretItem(), m_series[1]);
}

TEST_F(InputOnX, TheExpandButtonTogglesWithoutChangingTheRecordedSelection) {
    const struct {
        const char* name;
        HTREEITEM selected;
    } cases[] = {{"the study itself selected", m_study}, {"the other study selected", m_other}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickSelect(c.selected);
        const Ids before = Recorded();
        for (const bool expanded : {false, true}) {
            Mouse(OnButton(m_study), "click 1");
            ASSERT_TRUE(Pump([&] { return (m_tree->IsExpanded(m_study) != FALSE) == expanded; }));
            EXPECT_EQ(Recorded(), before);
            EXPECT_EQ(Selected(), before);
        }
    }
}

TEST_F(InputOnX, ADoubleClickInTheTreePartTogglesAndOnTheTextActivates) {
    const struct {
        const char* name;
        bool onText;
    } cases[] = {{"in the tree part", false}, {"on the text", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool expanded = m_tree->IsExpanded(m_study) != FALSE;
        const int activations = m_events.Count(CUIWLEvent::enterViewing);
        Mouse(c.onText ? OnText(m_study) : InTreePart(m_study), "click --repeat 2 --delay 60 1");
        ASSERT_TRUE(Pump([&] {
            return m_events.Count(CUIWLEvent::enterViewing) > activations ||
                   (m_tree->IsExpanded(m_study) != FALSE) != expanded;
        }));
        EXPECT_EQ(m_events.Count(CUIWLEvent::enterViewing) - activations, c.onText ? 1 : 0);
        EXPECT_EQ(m_tree->IsExpanded(m_study) != FALSE, c.onText ? expanded : !expanded);
        // The row double-clicked is the selection either way.
        EXPECT_EQ(Recorded(), Ids{Id(m_study)});
    }
    // Return on the focused tree activates too: the control, a dialog of
    // its own, leaves the key to the tree.
    const int activations = m_events.Count(CUIWLEvent::enterViewing);
    ASSERT_EQ(NTest::Run("xdotool key Return 2>&1"), 0);
    ASSERT_TRUE(Pump([&] { return m_events.Count(CUIWLEvent::enterViewing) > activations; }));
    EXPECT_EQ(m_events.Count(CUIWLEvent::enterViewing) - activations, 1);
}

TEST_F(InputOnX, ARightClickSelectsAnUnselectedRowBeforeTheMenuKeepsASelectedOneAndTheMenuKeyOpensItAtTheCaret) {
    const struct {
        const char* name;
        std::vector<HTREEITEM> before;
        std::vector<HTREEITEM> atMenu;
    } cases[] = {
        {"an unselected row", {m_other}, {m_study}},
        {"a row of a multiple selection", {m_study, m_other}, {m_study, m_other}},
    };
    CMenuWatcher watcher([this] { return Selected(); });
    m_grid->AttachObserver(&watcher);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickSelect(c.before[0]);
        for (std::size_t i = 1; i < c.before.size(); ++i) Mouse(OnText(c.before[i]), "keydown ctrl click 1 keyup ctrl");
        ASSERT_TRUE(Pump([&] { return Recorded() == IdsOf(c.before); }));
        const int menus = watcher.m_menus;
        watcher.m_escaped = false;
        Mouse(OnText(m_study), "click 3");
        ASSERT_TRUE(Pump([&] { return watcher.m_escaped && !QApplication::activePopupWidget(); }));
        EXPECT_EQ(watcher.m_menus, menus + 1);
        EXPECT_EQ(watcher.m_atMenu, IdsOf(c.atMenu));
        EXPECT_EQ(Recorded(), IdsOf(c.atMenu));
    }
    // The menu was initialised through the tree, its owner.
    EXPECT_GT(watcher.m_inits, 0);
    // The menu key: the menu of the caret row, which stays the selection.
    ClickSelect(m_other);
    const int menus = watcher.m_menus;
    watcher.m_escaped = false;
    ASSERT_EQ(NTest::Run("xdotool key Menu 2>&1"), 0);
    ASSERT_TRUE(Pump([&] { return watcher.m_escaped && !QApplication::activePopupWidget(); }));
    EXPECT_EQ(watcher.m_menus, menus + 1);
    EXPECT_EQ(watcher.m_atMenu, Ids{Id(m_other)});
    m_grid->DetachObserver(&watcher);
}

TEST_F(InputOnX, WhileACommandRunsClicksBeepChangeNothingAndTheCursorWaits) {
    ClickSelect(m_other);
    const bool expanded = m_tree->IsExpanded(m_study) != FALSE;
    m_tree->CommandStart(1, nullptr);
    ASSERT_TRUE(m_tree->IsBusy());
    const struct {
        const char* name;
        CPoint at;
        const char* actions;
    } cases[] = {
        {"a click on the text", OnText(m_study), "click 1"},
        {"a click on the expand button", OnButton(m_study), "click 1"},
        {"a double click", OnText(m_study), "click --repeat 2 --delay 60 1"},
        {"a right click", OnText(m_study), "click 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_beeps.clear();
        Mouse(c.at, c.actions);
        ASSERT_TRUE(Pump([&] { return !m_beeps.empty(); }));
        Pump([] { return false; }, 0.3);
        EXPECT_TRUE(std::all_of(m_beeps.begin(), m_beeps.end(), [](UINT type) { return type == 0x30; }));
        EXPECT_EQ(Selected(), Ids{Id(m_other)});
        EXPECT_EQ(Recorded(), Ids{Id(m_other)});
        EXPECT_EQ(m_tree->IsExpanded(m_study) != FALSE, expanded);
        EXPECT_EQ(m_events.Count(CUIWLEvent::enterViewing), 0);
        EXPECT_EQ(m_events.Count(CUIWLEvent::popupMenu), 0);
        EXPECT_EQ(NUi::StandardCursorId(GetCursor()), IDC_WAIT);
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        ASSERT_NE(under, nullptr);
        EXPECT_EQ(under->cursor().shape(), Qt::WaitCursor);
    }
    // The command over, the pointer's next move shows the arrow again.
    m_tree->CommandEnd(nullptr);
    const CPoint p = OnText(m_study);
    Mouse(CPoint(p.x + 5, p.y), "");
    ASSERT_TRUE(Pump([&] { return NUi::StandardCursorId(GetCursor()) == IDC_ARROW; }));
}

TEST_F(InputOnX, DraggingBelowTheRowsScrollsOnAndSelectsTheRangeFromThePressedRow) {
    m_tree->CollapseAndClear(m_study);
    m_series = AddSeries(m_study, 12);
    m_grid->MoveWindow(0, 0, 720, 160);
    ASSERT_TRUE(Pump([&] { return (m_tree->GetStyle() & WS_VSCROLL) != 0; }));
    m_tree->SetFirstVisible(0);
    const int rows = m_tree->GetRowCount();
    const HTREEITEM pressed = m_tree->GetItemAt(1);
    const auto range = [&](int last) {
        std::vector<HTREEITEM> items;
        for (int row = 1; row <= last; ++row) items.push_back(m_tree->GetItemAt(row));
        return IdsOf(items);
    };
    Mouse(OnText(pressed), "mousedown 1");
    // Within the rows: the range to the row under the pointer.
    const CPoint next = OnText(m_tree->GetItemAt(2));
    ASSERT_EQ(NTest::Run("xdotool mousemove " + std::to_string(next.x) + " " + std::to_string(next.y) + " 2>&1"), 0);
    ASSERT_TRUE(Pump([&] { return Selected() == range(2); }));
    // Held below the rows: the tree scrolls on by itself down to its last row.
    CRect window;
    m_tree->GetWindowRect(&window);
    ASSERT_EQ(NTest::Run("xdotool mousemove " + std::to_string(next.x) + " " + std::to_string(window.bottom + 40) +
                         " 2>&1"),
              0);
    ASSERT_TRUE(Pump([&] { return Selected() == range(rows - 1); }));
    EXPECT_EQ(m_tree->GetFirstVisibleIndex(), rows - m_tree->GetCountPerPage());
    EXPECT_EQ(m_tree->GetCaretItem(), m_tree->GetItemAt(rows - 1));
    ASSERT_EQ(NTest::Run("xdotool mouseup 1 2>&1"), 0);
    ASSERT_TRUE(Pump([&] { return CWnd::GetCapture() == nullptr; }));
    EXPECT_EQ(Selected(), range(rows - 1));
    EXPECT_EQ(Recorded(), range(rows - 1));
}

TEST_F(InputOnX, TheWheelScrollsOneLineForEachWholeNotch) {
    m_tree->CollapseAndClear(m_study);
    m_series = AddSeries(m_study, 12);
    m_grid->MoveWindow(0, 0, 720, 160);
    ASSERT_TRUE(Pump([&] { return (m_tree->GetStyle() & WS_VSCROLL) != 0; }));
    const struct {
        std::vector<short> deltas;
        int moved; // rows, down positive
    } cases[] = {
        {{-60}, 0}, {{-60, -60}, 1}, {{60, 60}, -1}, {{-240}, 1}, {{-90, -90, -60}, 2}, {{-60, 60, -60}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.deltas));
        m_tree->SetFirstVisible(3);
        const int top = m_tree->GetFirstVisibleIndex();
        ASSERT_EQ(top, 3);
        for (short delta : c.deltas) {
            m_tree->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
        }
        EXPECT_EQ(m_tree->GetFirstVisibleIndex() - top, c.moved);
        // What is left of a notch does not carry into the next case.
        const int rest = [&] {
            int sum = 0;
            for (short d : c.deltas) sum += d;
            return sum % 120;
        }();
        if (rest != 0) m_tree->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-rest)), 0);
    }
    // A real notch of the wheel (button 5: towards the user) scrolls one line down.
    m_tree->SetFirstVisible(3);
    Mouse(OnText(m_tree->GetItemAt(4)), "click 5");
    ASSERT_TRUE(Pump([&] { return m_tree->GetFirstVisibleIndex() == 4; }));
}

} // namespace
