// The docking layout of a frame (rows, columns and shares of its dock bars,
// splitters) and its dock states saved in a private registry.
#include "platform/registry.h"
#include "platform/ui/dockframe.h"
#include "platform/ui/docklayout.h"
#include "platform/ui/dockstate.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Checks that records of dock bars turn into the expected rectangles, that dragging a splitter
// writes back into those records, and that the records survive a trip through the registry. The
// layout tests need no windows: Records builds the input, LayoutDock computes a layout from it,
// and MoveDockSplitter changes the records, so a fresh LayoutDock call is needed to see the
// effect. The DockState tests point the registry at a temporary folder before opening a key, then
// pass states between frames, SECDockState objects and the two registry layers. PrintTo stays
// outside the unnamed namespace because googletest looks it up in the namespace of CRect.
void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

using NUi::CDockLayout;
using NUi::CDockSplitter;
using NUi::LayoutDock;

constexpr UINT T = AFX_IDW_DOCKBAR_TOP, L = AFX_IDW_DOCKBAR_LEFT, R = AFX_IDW_DOCKBAR_RIGHT, B = AFX_IDW_DOCKBAR_BOTTOM;

// A short form of a control bar record for tables of cases. The share is a weight against the
// other bars of the row, not a percentage, and the height is the thickness across the row: for a
// bar at the left or right it becomes the width.
struct CBar {
    UINT id;
    UINT dock;
    int row, column;
    float share;
    int height;
    bool visible = true;
    bool floating = false;
};

// Keeps the order of the input, so a test can address a record by its index in the list it wrote.
// The layout itself goes by row and column: one case lists column 1 ahead of column 0 and still
// expects column 0 first.
std::vector<SECControlBarInfo> Records(const std::vector<CBar>& bars) {
    std::vector<SECControlBarInfo> records;
    for (const CBar& b : bars) {
        SECControlBarInfo info(b.id);
        info.m_nDockBarID = b.dock;
        info.m_nRow = b.row;
        info.m_nColumn = b.column;
        info.m_fPctWidth = b.share;
        info.m_nHeight = b.height;
        info.m_bVisible = b.visible;
        info.m_bFloating = b.floating;
        records.push_back(std::move(info));
    }
    return records;
}

// One frame with its bars and the layout they must give. The status value is the height cut off
// the bottom of the frame before the bars get their places.
struct CLayoutCase {
    const char* name;
    CRect frame;
    int status;
    std::vector<CBar> bars;
    // Compared as a whole map, so a hidden or floating bar that turned up in the layout would fail
    // the case just as a wrong rectangle would.
    std::map<UINT, CRect> expected; // every bar that shows
    CRect client;
};

// Expectations worked out by hand: splitters are 4 pixels, one along the
// inner edge of each row and one between neighbouring bars.
TEST(DockLayout, RowsColumnsAndSharesGiveBarAndClientRectangles) {
    // Worked example, the row shared one to three: 1000 pixels less one splitter of 4 leave 996;
    // the bar of share 1 gets 996 / 4 = 249 and ends at 249, the other starts at 253 and takes the
    // rest. The row is 100 thick, its splitter ends at 104, and there the left column and the
    // client area begin. In the frame that is too small the left bar asks for 400 but gets the 300
    // there are, so the bottom bar and the client area shrink to empty rectangles at x = 300, not
    // to negative ones.
    const std::vector<CLayoutCase> cases = {
        {"one bar at the bottom, above the status bar",
         CRect(0, 0, 1000, 800),
         20,
         {{1, B, 0, 0, 1.0f, 180}},
         {{1, CRect(0, 600, 1000, 780)}},
         CRect(0, 0, 1000, 596)},
        {"a top row shared one to three and a left column",
         CRect(0, 0, 1000, 800),
         20,
         {{2, T, 0, 1, 3.0f, 100}, {1, T, 0, 0, 1.0f, 100}, {3, L, 0, 0, 1.0f, 200}},
         {{1, CRect(0, 0, 249, 100)}, {2, CRect(253, 0, 1000, 100)}, {3, CRect(0, 104, 200, 780)}},
         CRect(204, 104, 1000, 780)},
        {"a row of hidden bars takes no place; floating bars none either",
         CRect(0, 0, 1000, 800),
         0,
         {{1, T, 0, 0, 1.0f, 50},
          {2, T, 1, 0, 1.0f, 70, false},
          {3, T, 2, 0, 1.0f, 60},
          {4, T, 1, 0, 1.0f, 90, true, true}},
         {{1, CRect(0, 0, 1000, 50)}, {3, CRect(0, 54, 1000, 114)}},
         CRect(0, 118, 1000, 800)},
        {"a share of 0 gets no length",
         CRect(0, 0, 1000, 800),
         20,
         {{1, B, 0, 0, 0.0f, 100}, {2, B, 0, 1, 1.0f, 100}},
         {{1, CRect(0, 680, 0, 780)}, {2, CRect(4, 680, 1000, 780)}},
         CRect(0, 0, 1000, 676)},
        {"a row of shares 0 splits evenly; the row is as thick as its thickest bar",
         CRect(0, 0, 1000, 800),
         20,
         {{1, B, 0, 0, 0.0f, 60}, {2, B, 0, 1, 0.0f, 100}},
         {{1, CRect(0, 680, 498, 780)}, {2, CRect(502, 680, 1000, 780)}},
         CRect(0, 0, 1000, 676)},
        {"a right column split top to bottom",
         CRect(0, 0, 1000, 800),
         0,
         {{1, R, 0, 0, 1.0f, 120}, {2, R, 0, 1, 1.0f, 120}},
         {{1, CRect(880, 0, 1000, 398)}, {2, CRect(880, 402, 1000, 800)}},
         CRect(0, 0, 876, 800)},
        {"top spans the frame, sides below it, bottom between the sides",
         CRect(0, 0, 1000, 800),
         0,
         {{1, T, 0, 0, 1.0f, 100}, {2, L, 0, 0, 1.0f, 100}, {3, R, 0, 0, 1.0f, 100}, {4, B, 0, 0, 1.0f, 100}},
         {{1, CRect(0, 0, 1000, 100)},
          {2, CRect(0, 104, 100, 800)},
          {3, CRect(900, 104, 1000, 800)},
          {4, CRect(104, 700, 896, 800)}},
         CRect(104, 104, 896, 696)},
        {"a frame smaller than its bars: cut at the inner edge, nothing inside out",
         CRect(0, 0, 300, 200),
         20,
         {{1, T, 0, 0, 1.0f, 150}, {2, L, 0, 0, 1.0f, 400}, {3, B, 0, 0, 1.0f, 100}},
         {{1, CRect(0, 0, 300, 150)}, {2, CRect(0, 154, 300, 180)}, {3, CRect(300, 154, 300, 180)}},
         CRect(300, 154, 300, 154)},
        {"a frame offset from the origin and no bars", CRect(10, 20, 110, 220), 30, {}, {}, CRect(10, 20, 110, 190)},
    };
    for (const CLayoutCase& c : cases) {
        // Adds the name of the case to each failure below, since all cases share the same lines.
        SCOPED_TRACE(c.name);
        const CDockLayout layout = LayoutDock(Records(c.bars), c.frame, c.status);
        EXPECT_EQ(layout.m_bars, c.expected);
        EXPECT_EQ(layout.m_rectClient, c.client);
        EXPECT_EQ(layout.m_rectStatus, CRect(c.frame.left, c.frame.bottom - c.status, c.frame.right, c.frame.bottom));
        // Checked apart from the area below, where a negative side could be made up for by another
        // rectangle.
        for (const auto& [id, rect] : layout.m_bars) {
            EXPECT_GE(rect.Width(), 0) << id;
            EXPECT_GE(rect.Height(), 0) << id;
        }
        // The status bar, dock bars and client area tile the frame.
        long long area = layout.m_rectStatus.Width() * layout.m_rectStatus.Height() +
                         layout.m_rectClient.Width() * layout.m_rectClient.Height();
        // The dock bar rectangles take in the splitters of their rows, otherwise the sum would
        // fall short. For the single bottom bar: 596 rows of client area, 184 of dock bar (4 +
        // 180) and 20 of status bar make up the 800 of the frame.
        for (const CRect& bar : layout.m_rectDockBar) area += static_cast<long long>(bar.Width()) * bar.Height();
        EXPECT_EQ(area, static_cast<long long>(c.frame.Width()) * c.frame.Height());
    }
}

// Gives the first match, or null if there is none; callers dereference the result at once, so they
// must ask for a splitter the layout has. The pointer leads into the layout's own vector and is
// stale once the layout is assigned anew, which is why tests keep copies.
const CDockSplitter* FindSplitter(const CDockLayout& layout, UINT dock, bool betweenBars) {
    for (const CDockSplitter& s : layout.m_splitters)
        if (s.m_nDockBarID == dock && static_cast<bool>(s.m_bBetweenBars) == betweenBars) return &s;
    return nullptr;
}

TEST(DockLayout, SplittersResizeRowsAndMoveSharesWithinTheirLimits) {
    const CRect frame(0, 0, 1000, 800);
    // The hidden third bar shares the top row: it takes no width and adds no splitter, but it must
    // follow when the thickness of the row changes.
    std::vector<SECControlBarInfo> bars = Records(
        {{1, T, 0, 0, 1.0f, 100}, {2, T, 0, 1, 1.0f, 100}, {3, T, 0, 2, 1.0f, 100, false}, {4, L, 0, 0, 1.0f, 200}});
    // Not const, because the tests read m_bars with the map's operator[]. That operator inserts an
    // empty rectangle for a bar that is not there, so a lost bar shows up as a wrong rectangle.
    CDockLayout layout = LayoutDock(bars, frame, 0);
    ASSERT_EQ(layout.m_splitters.size(), 3u) << "one between the two bars that show, one per row";

    // Between bars: 996 pixels split 498 | 4 | 498; the neighbours may shrink to nothing.
    const CDockSplitter between = *FindSplitter(layout, T, true);
    EXPECT_EQ(between.m_rect, CRect(498, 0, 502, 100));
    EXPECT_EQ(between.m_nMinPos, 0);
    EXPECT_EQ(between.m_nMaxPos, 996);
    // From 498 to 548 the left bar gains 50 pixels and the right one drops to 448. Their shares
    // are redistributed within the old sum of 2, about 1.1 to 0.9, so the proportions to other
    // bars of the row would not shift.
    ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, between, 548));
    EXPECT_FLOAT_EQ(bars[0].m_fPctWidth + bars[1].m_fPctWidth, 2.0f) << "the neighbours keep their shares' sum";
    layout = LayoutDock(bars, frame, 0);
    EXPECT_EQ(layout.m_bars[1], CRect(0, 0, 548, 100));
    EXPECT_EQ(layout.m_bars[2], CRect(552, 0, 1000, 100));
    // The target of -300 lies below the minimum and is held at 0. The move still returns true, and
    // the second bar then starts at 4, right behind the splitter.
    ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, *FindSplitter(layout, T, true), -300));
    layout = LayoutDock(bars, frame, 0);
    EXPECT_EQ(layout.m_bars[1], CRect(0, 0, 0, 100)) << "held at its limit";

    // A row splitter sets the thickness of the whole row, its hidden bar too.
    const CDockSplitter row = *FindSplitter(layout, T, false);
    EXPECT_EQ(row.m_rect, CRect(0, 100, 1000, 104));
    ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, row, 150));
    EXPECT_EQ(bars[2].m_nHeight, 150);
    // The new thickness of 150 moves the client area down to 154, while the left column keeps its
    // 200 pixels plus 4 of splitter.
    layout = LayoutDock(bars, frame, 0);
    EXPECT_EQ(layout.m_bars[2], CRect(4, 0, 1000, 150));
    EXPECT_EQ(layout.m_rectClient, CRect(204, 154, 1000, 800));
}

// Positions are those of the splitter's left or top edge. At the top and left the position equals
// the thickness of the row; at the right and bottom the thickness is the frame's extent less the
// position and the 4 pixels of the splitter, as in 1000 - 846 - 4 = 150.
struct CRowSplitterCase {
    UINT side;
    CRect splitter;
    int kitMin, kitMax; // the row and the client area may shrink to nothing
    int marginMin, marginMax; // both keep 50 pixels
    int grownTo150; // where the splitter makes the row 150 thick
    int furthest; // the row's thickness dragged far towards the middle, within the margins
};

TEST(DockLayout, RowSplittersOfEverySideGrowTheirRowTowardsTheMiddleWithinTheirLimits) {
    const CRect frame(0, 0, 1000, 800);
    const std::vector<CRowSplitterCase> cases = {
        {T, CRect(0, 100, 1000, 104), 0, 800, 50, 750, 150, 750},
        {L, CRect(100, 0, 104, 800), 0, 1000, 50, 950, 150, 950},
        {R, CRect(896, 0, 900, 800), 0, 996, 50, 946, 846, 946},
        {B, CRect(0, 696, 1000, 700), 0, 796, 50, 746, 646, 746},
    };
    for (const CRowSplitterCase& c : cases) {
        SCOPED_TRACE(c.side);
        std::vector<SECControlBarInfo> bars = Records({{1, c.side, 0, 0, 1.0f, 100}});
        const CDockLayout layout = LayoutDock(bars, frame, 0);
        // A copy that can be changed, since LimitRowSplitter narrows the range of the splitter it
        // is given in place.
        CDockSplitter s = *FindSplitter(layout, c.side, false);
        EXPECT_EQ(s.m_rect, c.splitter);
        EXPECT_EQ(std::make_pair(s.m_nMinPos, s.m_nMaxPos), std::make_pair(c.kitMin, c.kitMax));
        // Changes the records alone. The layout is left as it was, so the second drag below again
        // starts from a row of 100 pixels and its result is not added to the 150 set here.
        ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, s, c.grownTo150));
        EXPECT_EQ(bars[0].m_nHeight, 150);
        // The margins apply to later moves through this copy. The ranges checked before it are
        // those LayoutDock gives by itself.
        NUi::LimitRowSplitter(&s, layout.m_rectClient, 50);
        EXPECT_EQ(std::make_pair(s.m_nMinPos, s.m_nMaxPos), std::make_pair(c.marginMin, c.marginMax));
        // Rows at the top and left grow with rising coordinates, those at the right and bottom
        // with falling ones. The targets lie far outside the frame, so the limit decides: at the
        // right the splitter stops at 50 and the row is 1000 - 50 - 4 = 946 thick.
        const bool towardsHigher = c.side == T || c.side == L;
        ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, s, towardsHigher ? 5000 : -5000));
        EXPECT_EQ(bars[0].m_nHeight, c.furthest);
    }
}

// A private registry for each test (both layers below a temporary folder)
// and the keys of dock states in it.
class DockState : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string, because the text getenv returns may change or go
        // once setenv is called. Whether it was set at all is kept apart, so that an empty value
        // and no value are both restored as they were.
        const char* old = std::getenv("LUMIVUE_ROOT");
        m_hadRoot = old != nullptr;
        if (old) m_oldRoot = old;
        ::setenv("LUMIVUE_ROOT", m_dir.Path().c_str(), 1);
        // Opened after the variable is set, so that the key is made below the temporary folder.
        ASSERT_EQ(NPlat::RegCreateKeyEx(HKEY_CURRENT_USER, kStates, KEY_ALL_ACCESS, &m_user), ERROR_SUCCESS);
    }
    void TearDown() override {
        // The keys are closed while the variable still names the temporary folder. The machine key
        // is null in tests that never called Machine().
        for (HKEY key : {m_user, m_machine})
            if (key) NPlat::RegCloseKey(key);
        if (m_hadRoot)
            ::setenv("LUMIVUE_ROOT", m_oldRoot.c_str(), 1);
        else
            ::unsetenv("LUMIVUE_ROOT");
    }
    // Opens the machine layer at first use and keeps the handle for TearDown. It uses EXPECT
    // because googletest's ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    HKEY Machine() {
        if (!m_machine) {
            EXPECT_EQ(NPlat::RegCreateKeyEx(HKEY_LOCAL_MACHINE, kStates, KEY_ALL_ACCESS, &m_machine), ERROR_SUCCESS);
        }
        return m_machine;
    }
    // What the user's layer file holds, as sqlite3 reads it: "key|value|data" lines.
    static std::string Stored(const std::string& where) {
        const std::string file = NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8();
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + file +
                                 "' \"SELECT k.name, v.name, v.data FROM vals v JOIN keys k ON v.key = k.id WHERE " +
                                 where + " ORDER BY k.name, v.id\"",
                             &out),
                  0)
            << "sqlite3 (Debian package sqlite3) is needed";
        return out;
    }

    // Used in both layers, so the same section name relative to it means the same state for the
    // user and the machine.
    static constexpr const wchar_t* kStates = L"Software\\Ostrel\\Lumivue\\8.0\\DockedWindows\\App";
    NTest::CTempDir m_dir;
    HKEY m_user = nullptr;
    HKEY m_machine = nullptr;

private:
    std::string m_oldRoot;
    bool m_hadRoot = false;
};

// A child window that goes with its window, as the frame's status bar and pane.
class CSelfDeletingWnd : public CWnd {
protected:
    void PostNcDestroy() override { delete this; }
};

// A frame of 1000 x 800 client pixels with its dock bars, a status bar of
// 20 pixels, a pane and the bars given, all docked at the bottom.
SECFrameWnd* MakeFrame(const std::vector<UINT>& barIds) {
    auto* frame = new SECFrameWnd;
    EXPECT_TRUE(frame->Create(nullptr, L"Frame", WS_POPUP, CRect(0, 0, 1000, 800)));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* status = new CSelfDeletingWnd;
    EXPECT_TRUE(status->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 20), frame, AFX_IDW_STATUS_BAR));
    auto* pane = new CSelfDeletingWnd;
    EXPECT_TRUE(pane->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(), frame, AFX_IDW_PANE_FIRST));
    for (UINT id : barIds) {
        auto* bar = new SECControlBar;
        bar->m_bAutoDelete = TRUE;
        EXPECT_TRUE(bar->Create(frame, L"Bar", WS_VISIBLE, id));
    }
    // The pane is created with an empty rectangle and gets its place from this call.
    frame->RecalcLayout();
    return frame;
}

// In the client coordinates of the frame, so the result can be compared with the rectangles of a
// layout. A missing window gives a rectangle at -1, which a laid-out window here does not have and
// which is easy to tell from an empty one.
CRect PlaceOf(SECFrameWnd* frame, UINT id) {
    CWnd* wnd = frame->GetDlgItem(static_cast<int>(id));
    if (!wnd) return CRect(-1, -1, -1, -1);
    CRect r;
    wnd->GetWindowRect(&r);
    frame->ScreenToClient(&r);
    return r;
}

// Whether each window shows, and where when it does.
std::map<UINT, std::pair<CRect, bool>> Places(SECFrameWnd* frame, const std::vector<UINT>& ids) {
    std::map<UINT, std::pair<CRect, bool>> places;
    for (UINT id : ids) {
        CWnd* wnd = frame->GetDlgItem(static_cast<int>(id));
        // Tests the window's own style. The frame is created without WS_VISIBLE, so a check that
        // includes the parents, such as IsWindowVisible, would call every child hidden.
        const bool shows = wnd && (wnd->GetStyle() & WS_VISIBLE) != 0;
        // A hidden window may keep an old position that means nothing, so it counts as an empty
        // rectangle. The flag still tells it from a window that shows with no size.
        places[id] = {shows ? PlaceOf(frame, id) : CRect(), shows};
    }
    return places;
}

constexpr UINT kPaneBar = 10970, kToolTabs = 10969, kList = 200, kNotes = 201;

TEST_F(DockState, SavedStateShowsInTheStoreAndRestoresEqualBarRectangles) {
    const std::vector<UINT> ids = {kPaneBar, kToolTabs, kList, kNotes};
    SECFrameWnd* first = MakeFrame(ids);
    // The left bar and its splitter reach to x = 244, the top one with its splitter to y = 64. The
    // bottom row therefore has 756 pixels, 752 without its splitter, first shared 188 to 564.
    first->DockControlBar(first->GetControlBar(kPaneBar), L, 0, 0, 1.0f, 240);
    first->DockControlBar(first->GetControlBar(kToolTabs), T, 0, 0, 1.0f, 60);
    first->DockControlBar(first->GetControlBar(kList), B, 0, 0, 1.0f, 150);
    first->DockControlBar(first->GetControlBar(kNotes), B, 0, 1, 3.0f, 150);
    // The user drags the splitter between list and notes, and closes the notes later.
    std::size_t between = first->GetDockLayout().m_splitters.size();
    for (std::size_t i = 0; i < first->GetDockLayout().m_splitters.size(); ++i)
        if (first->GetDockLayout().m_splitters[i].m_bBetweenBars) between = i;
    // The list now runs from 244 to 644, 400 of the 752 pixels. With a sum of shares of 4 its
    // share becomes 4 * 400 / 752 = 2.12766, the number looked for in the store further down.
    ASSERT_TRUE(first->MoveSplitter(between, 644));
    EXPECT_EQ(PlaceOf(first, kList), CRect(244, 630, 644, 780));
    EXPECT_EQ(PlaceOf(first, AFX_IDW_PANE_FIRST), CRect(244, 64, 1000, 626));
    SECControlBarInfo info;
    ASSERT_TRUE(first->GetControlBar(kPaneBar)->GetBarInfo(&info));
    EXPECT_EQ(std::make_pair(info.m_nDockBarID, info.m_nHeight), std::make_pair(L, 240));
    // Hidden with delay, the row is laid out again at the next idle pass.
    first->ShowControlBar(first->GetControlBar(kNotes), FALSE, TRUE);
    EXPECT_EQ(PlaceOf(first, kList), CRect(244, 630, 644, 780));
    // Sent by hand, because no message loop runs here to reach an idle pass.
    first->SendMessage(WM_IDLEUPDATECMDUI);
    EXPECT_EQ(PlaceOf(first, kList), CRect(244, 630, 1000, 780));
    // Taken with the notes hidden, so the restored frame must bring back the hidden bar as well as
    // the rectangles.
    const auto before = Places(first, {kPaneBar, kToolTabs, kList, kNotes, AFX_IDW_PANE_FIRST, AFX_IDW_STATUS_BAR});

    SECDockState saved;
    first->GetDockState(saved);
    ASSERT_TRUE(saved.SaveState(m_user, L"CUIDeskTopWnd-1x2-1"));
    // Records are numbered in the order the first frame made its bars: Bar0 is the left one, Bar2
    // the list and Bar3 the hidden notes.
    const std::string stored = Stored("k.name LIKE 'CUIDeskTopWnd-1x2-1-%'");
    EXPECT_NE(stored.find("CUIDeskTopWnd-1x2-1-Summary|Bars|4\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("CUIDeskTopWnd-1x2-1-Bar0|BarID|10970\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("CUIDeskTopWnd-1x2-1-Bar0|DockBarID|59420\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("CUIDeskTopWnd-1x2-1-Bar3|BarID|201\nCUIDeskTopWnd-1x2-1-Bar3|Visible|0\n"),
              std::string::npos)
        << stored;
    EXPECT_NE(stored.find("CUIDeskTopWnd-1x2-1-Bar2|PctWidth|2.12765"), std::string::npos) << "shares read as numbers\n"
                                                                                           << stored;
    first->DestroyWindow();

    // A second frame makes the same bars in another order, all at their defaults.
    SECFrameWnd* second = MakeFrame({kNotes, kList, kToolTabs, kPaneBar});
    // Makes sure the defaults differ from the saved places; without this the comparison after
    // SetDockState could pass though nothing was restored.
    EXPECT_NE(Places(second, {kPaneBar, kToolTabs, kList, kNotes, AFX_IDW_PANE_FIRST, AFX_IDW_STATUS_BAR}), before);
    SECDockState loaded;
    ASSERT_TRUE(loaded.LoadState(m_user, L"CUIDeskTopWnd-1x2-1"));
    second->SetDockState(loaded);
    EXPECT_EQ(Places(second, {kPaneBar, kToolTabs, kList, kNotes, AFX_IDW_PANE_FIRST, AFX_IDW_STATUS_BAR}), before);
    SECDockState after;
    second->GetDockState(after);
    // Places gives an empty rectangle for the hidden notes, so the records are compared too. They
    // are matched by id, as the second frame made its bars in another order.
    for (const SECControlBarInfo& info : saved.m_arrBarInfo) {
        ASSERT_NE(after.Find(info.m_nBarID), nullptr);
        EXPECT_TRUE(after.Find(info.m_nBarID)->SamePlace(info)) << info.m_nBarID;
    }
    second->DestroyWindow();
}

TEST_F(DockState, UnknownBarLeavesNoHiddenOrphan) {
    SECDockState stored;
    // The u suffix gives the list a single element type, which a braced list in a range-for needs.
    for (UINT id : {kPaneBar, 999u, kList}) {
        SECControlBarInfo info(id);
        info.m_nDockBarID = id == 999u ? T : B;
        info.m_nHeight = 100;
        // The size before the push: columns 0, 1 and 2. The unknown bar goes to the top alone, so
        // a row kept for it would show as height there.
        info.m_nColumn = static_cast<int>(stored.m_arrBarInfo.size());
        stored.m_arrBarInfo.push_back(std::move(info));
    }
    ASSERT_TRUE(stored.SaveState(m_user, L"Frame"));

    SECFrameWnd* frame = MakeFrame({kPaneBar, kList});
    SECDockState loaded;
    ASSERT_TRUE(loaded.LoadState(m_user, L"Frame"));
    // Loading keeps the record of the unknown bar, as the state knows nothing of windows. It is
    // SetDockState that drops it.
    ASSERT_EQ(loaded.m_arrBarInfo.size(), 3u);
    frame->SetDockState(loaded);
    SECDockState held;
    frame->GetDockState(held);
    EXPECT_EQ(held.m_arrBarInfo.size(), 2u);
    EXPECT_EQ(held.Find(999u), nullptr);
    EXPECT_EQ(frame->GetDockLayout().DockBarRect(T).Height(), 0) << "no row kept for the unknown bar";
    // 800 less 20 for the status bar, 100 for the bottom row and 4 for its splitter; nothing is
    // taken off at the top.
    EXPECT_EQ(PlaceOf(frame, AFX_IDW_PANE_FIRST), CRect(0, 0, 1000, 676));

    // Saved again, nothing of the unknown bar is left in the store.
    ASSERT_TRUE(held.SaveState(m_user, L"Frame"));
    // The first save wrote three records, so this also shows that Bar2 was removed and not just
    // left out of the count.
    EXPECT_EQ(Stored("k.name LIKE 'Frame-%' AND v.name = 'BarID'"), "Frame-Bar0|BarID|10970\nFrame-Bar1|BarID|200\n");
    EXPECT_EQ(Stored("k.name LIKE 'Frame-%' AND v.name = 'Bars' AND k.name LIKE '%Summary'"), "Frame-Summary|Bars|2\n");

    // A bar whose window goes takes its record with it.
    frame->GetControlBar(kList)->DestroyWindow();
    // The same object is filled again: GetDockState replaces the records it held and does not
    // append to them.
    frame->GetDockState(held);
    ASSERT_EQ(held.m_arrBarInfo.size(), 1u);
    EXPECT_EQ(held.m_arrBarInfo[0].m_nBarID, kPaneBar);
    frame->DestroyWindow();
}

TEST_F(DockState, EmptyUserLayerIsCopiedFromTheMachineLayerFirst) {
    SECDockState machine;
    machine.m_arrBarInfo.emplace_back(kPaneBar);
    machine.m_arrBarInfo[0].m_nDockBarID = R;
    // The state name may hold a path; here App is a key and Frame the name of the state below it,
    // which lets the calls below act on the whole of App.
    ASSERT_TRUE(machine.SaveState(Machine(), L"App\\Frame"));
    // The user's key of the application exists but holds no state yet.
    HKEY app = nullptr;
    ASSERT_EQ(NPlat::RegCreateKeyEx(m_user, L"App", KEY_ALL_ACCESS, &app), ERROR_SUCCESS);
    NPlat::RegCloseKey(app);

    // The source comes first, then the target. An existing key without states counts as empty, so
    // the copy is made and the result is true.
    EXPECT_TRUE(NUi::CopyDockStatesWhenEmpty(Machine(), m_user, L"App"));
    SECDockState user;
    ASSERT_TRUE(user.LoadState(m_user, L"App\\Frame"));
    ASSERT_EQ(user.m_arrBarInfo.size(), 1u);
    EXPECT_TRUE(user.m_arrBarInfo[0].SamePlace(machine.m_arrBarInfo[0]));

    // Once the user has states of their own, the machine's are not copied over them.
    machine.m_arrBarInfo[0].m_nDockBarID = L;
    ASSERT_TRUE(machine.SaveState(Machine(), L"App\\Frame"));
    EXPECT_FALSE(NUi::CopyDockStatesWhenEmpty(Machine(), m_user, L"App"));
    ASSERT_TRUE(user.LoadState(m_user, L"App\\Frame"));
    EXPECT_EQ(user.m_arrBarInfo[0].m_nDockBarID, R);
}

TEST_F(DockState, UserStatesReplaceTheMachinesDefaultsWhole) {
    // The machine's defaults: a frame the user no longer has, and another.
    SECDockState old;
    old.m_arrBarInfo.emplace_back(kPaneBar);
    old.m_arrBarInfo[0].m_nDockBarID = L;
    ASSERT_TRUE(old.SaveState(Machine(), L"App\\Gone"));
    ASSERT_TRUE(old.SaveState(Machine(), L"App\\Frame"));
    SECDockState mine;
    mine.m_arrBarInfo.emplace_back(kPaneBar);
    mine.m_arrBarInfo[0].m_nDockBarID = R;
    ASSERT_TRUE(mine.SaveState(m_user, L"App\\Frame"));

    // Here the user's layer is the source and the machine's the target. Unlike the copy above it
    // takes place although the target holds states, and it removes those the source lacks.
    EXPECT_TRUE(NUi::ReplaceDockStates(m_user, Machine(), L"App"));
    SECDockState machine;
    ASSERT_TRUE(machine.LoadState(Machine(), L"App\\Frame"));
    ASSERT_EQ(machine.m_arrBarInfo.size(), 1u);
    EXPECT_EQ(machine.m_arrBarInfo[0].m_nDockBarID, R);
    EXPECT_FALSE(SECDockState::IsStored(Machine(), L"App\\Gone")) << "what the machine held before goes";

    // Without states of the user's the machine keeps its own.
    EXPECT_FALSE(NUi::ReplaceDockStates(m_user, Machine(), L"Other"));
    EXPECT_TRUE(SECDockState::IsStored(Machine(), L"App\\Frame"));
}

// The extra state of a kind of bar, stored beside the kit's members.
class CActiveInfo : public SECControlBarInfoEx {
public:
    bool active = true;
    std::unique_ptr<SECControlBarInfoEx> Clone() const override { return std::make_unique<CActiveInfo>(*this); }
    BOOL LoadState(HKEY section) override {
        active = NUi::GetProfileInt(section, L"Active", 0) != 0;
        return TRUE;
    }
    BOOL SaveState(HKEY section) const override { return NUi::WriteProfileInt(section, L"Active", active ? 1 : 0); }
};

// A save that would store what is stored already stores nothing (the rows
// stay the very rows they were); one that finds any difference, in a value
// or in a value it does not write, stores the state whole.
TEST_F(DockState, ASaveOfTheStoredStateLeavesItsRowsAndAnyDifferenceIsStored) {
    SECDockState state;
    for (UINT id : {1u, 2u}) state.m_arrBarInfo.emplace_back(id);
    ASSERT_TRUE(state.SaveState(m_user, L"S"));
    // The stored values with their rows' numbers.
    const auto rows = [] {
        const std::string file = NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8();
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + file +
                                 "' \"SELECT k.name, v.name, v.data, v.id FROM vals v JOIN keys k ON v.key = k.id"
                                 " WHERE k.name LIKE 'S-%' ORDER BY k.name, v.name\"",
                             &out),
                  0);
        return out;
    };
    const std::string saved = rows();
    ASSERT_TRUE(state.SaveState(m_user, L"S"));
    EXPECT_EQ(rows(), saved) << "saved again as it was";

    // Alters the store behind the state's back, leaving the object in memory as it was. A failed
    // ASSERT in here leaves just the lambda, not the test.
    const auto change = [&](const wchar_t* value, int v) {
        HKEY k = nullptr;
        ASSERT_EQ(NPlat::RegCreateKeyEx(m_user, L"S-Bar1", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
        EXPECT_TRUE(NUi::WriteProfileInt(k, value, v));
        NPlat::RegCloseKey(k);
    };
    // Stops before the row number, which may change when the state is written again. The last bar
    // keeps 0 from matching a longer number.
    const std::string bar1Row = "S-Bar1|Row|0|";
    ASSERT_NE(saved.find(bar1Row), std::string::npos) << saved;
    change(L"Row", 7);
    ASSERT_TRUE(state.SaveState(m_user, L"S"));
    EXPECT_NE(rows().find(bar1Row), std::string::npos) << "a changed value stored again\n" << rows();
    change(L"Stray", 1);
    // The state has no value named Stray, so a comparison of just the values it writes would find
    // no difference and leave it in place.
    ASSERT_TRUE(state.SaveState(m_user, L"S"));
    EXPECT_EQ(rows().find("Stray"), std::string::npos) << "a value it does not write removed\n" << rows();
    state.m_arrBarInfo[0].m_nRow = 3;
    ASSERT_TRUE(state.SaveState(m_user, L"S"));
    EXPECT_NE(rows().find("S-Bar0|Row|3|"), std::string::npos) << "a changed state stored\n" << rows();
}

TEST_F(DockState, DamagedStateLoadsWhatItCanAndAFewerBarSaveLeavesNoStaleKeys) {
    SECDockState state;
    for (UINT id : {1u, 2u, 3u, 4u}) state.m_arrBarInfo.emplace_back(id);
    // Differs from the default of 1, so the test can tell later which of two records for bar 3 was
    // taken.
    state.m_arrBarInfo[2].m_fPctWidth = 0.25f;
    auto extra = std::make_unique<CActiveInfo>();
    // The opposite of the member's initial value: finding false after loading shows that the extra
    // state was really read.
    extra->active = false;
    state.m_arrBarInfo[3].m_pBarInfoEx = std::move(extra);
    ASSERT_TRUE(state.SaveState(m_user, L"F"));

    const auto setInt = [&](const wchar_t* key, const wchar_t* value, int v) {
        HKEY k = nullptr;
        ASSERT_EQ(NPlat::RegCreateKeyEx(m_user, key, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
        EXPECT_TRUE(NUi::WriteProfileInt(k, value, v));
        NPlat::RegCloseKey(k);
    };
    // After these changes Bar0 names no bar, Bar1 and Bar2 both name bar 3, and Bar3 still names
    // bar 4. Loading must skip the first, keep Bar1, drop Bar2 and end at the records there are,
    // not at the count: two records remain.
    setInt(L"F-Summary", L"Bars", 1000000000); // more than are stored
    setInt(L"F-Bar0", L"BarID", 0); // no bar
    setInt(L"F-Bar1", L"BarID", 3); // the same bar twice: the first one counts (its share unreadable)
    HKEY text = nullptr;
    ASSERT_EQ(NPlat::RegCreateKeyEx(m_user, L"F-Bar1", KEY_ALL_ACCESS, &text), ERROR_SUCCESS);
    // A REG_SZ value is stored as UTF-16LE bytes with its terminating null, here the two zero
    // bytes, and the size passed on counts them.
    const std::string share = CString(L"a quarter").ToUtf16LE() + std::string(2, '\0');
    ASSERT_EQ(NPlat::RegSetValueEx(text, L"PctWidth", REG_SZ, reinterpret_cast<const BYTE*>(share.data()),
                                   static_cast<DWORD>(share.size())),
              ERROR_SUCCESS);
    NPlat::RegCloseKey(text);

    SECDockState loaded;
    // Must be set before LoadState, which gets the object for a bar's extra state from it. For
    // other bars it returns null, meaning they have none.
    loaded.m_fnCreateInfoEx = [](UINT id) -> std::unique_ptr<SECControlBarInfoEx> {
        return id == 4 ? std::make_unique<CActiveInfo>() : nullptr;
    };
    ASSERT_TRUE(loaded.LoadState(m_user, L"F"));
    ASSERT_EQ(loaded.m_arrBarInfo.size(), 2u);
    EXPECT_EQ(loaded.m_arrBarInfo[0].m_nBarID, 3u);
    // 1 is the default; 0.25 would mean that the second record of bar 3 had won.
    EXPECT_EQ(loaded.m_arrBarInfo[0].m_fPctWidth, 1.0f)
        << "the first record of the bar, its unreadable share the default";
    EXPECT_EQ(loaded.m_arrBarInfo[1].m_nBarID, 4u);
    auto* active = dynamic_cast<CActiveInfo*>(loaded.m_arrBarInfo[1].m_pBarInfoEx.get());
    ASSERT_NE(active, nullptr);
    EXPECT_FALSE(active->active);
    // Copies between frames carry the extra state as its own kind.
    SECControlBarInfo copy(4);
    // The target starts without extra state, so the object found in it was made by the copy, with
    // its derived type kept.
    copy.CopyDockingData(loaded.m_arrBarInfo[1]);
    ASSERT_NE(dynamic_cast<CActiveInfo*>(copy.m_pBarInfoEx.get()), nullptr);

    // No state under a name: false, and the records stay.
    EXPECT_FALSE(loaded.LoadState(m_user, L"G"));
    EXPECT_EQ(loaded.m_arrBarInfo.size(), 2u);

    // Saved with fewer bars, the keys of the bars beyond are gone.
    ASSERT_TRUE(loaded.SaveState(m_user, L"F"));
    EXPECT_EQ(Stored("k.name LIKE 'F-%' AND (v.name = 'BarID' OR k.name = 'F-Summary')"),
              "F-Bar0|BarID|3\nF-Bar1|BarID|4\nF-Summary|Bars|2\n");
}

} // namespace
