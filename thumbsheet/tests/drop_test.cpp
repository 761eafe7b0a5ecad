// Drops on the thumbnail index without a display: which drags are put to
// the host, where a drop lands (the image the dropped ones go in front
// of), how the dragged text is read, and scrolling near the view's ends.
#include "areafake.h"

#include "platform/ui/input.h"
#include "platform/ui/wnd.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/drop.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/pictorial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PIDrop : public testing::Test {
protected:
    PIDrop() {
        host.options.m_nStudyHeader = host.options.m_nSeriesHeader = 2;
        host.options.m_bSeriesSummary = host.options.m_bMultiFrameSummary = false;
        host.options.m_bDragDrop = true;
    }
    // A series "s" of n single-frame images "i0" .. in a 300 x 1000 view.
    void Build(int n, int height = 1000) {
        ASSERT_TRUE(root.AddStudy(L"st", L""));
        ASSERT_TRUE(root.AddSeries(L"st", L"s", L""));
        CString uids;
        for (int i = 0; i < n; ++i) uids += (i ? L"\\i" : L"i") + CString::FromUtf8(std::to_string(i));
        ASSERT_TRUE(root.AddImages(L"s", uids, 1, L"", L""));
        root.Rebuild();
        root.LayoutVertical(300, height);
    }
    // The cell of image i (the cells in tree order).
    CRect Cell(int i) {
        std::vector<CPIArea*> cells;
        Cells(&root, &cells);
        EXPECT_LT(i, static_cast<int>(cells.size()));
        return cells[static_cast<std::size_t>(i)]->GetScrolledRect();
    }
    static void Cells(CPIArea* area, std::vector<CPIArea*>* out) {
        if (area->GetType() == kAreaFrame) out->push_back(area);
        for (const auto& child : area->GetChildren()) Cells(child.get(), out);
    }
    static COleDataObject Drag(const std::string& bytes) {
        COleDataObject data;
        data.SetData(NPIDrag::Format(), std::vector<BYTE>(bytes.begin(), bytes.end()));
        return data;
    }

    CFakeHost host;
    CPIPictorial root{&host};
    CPIDropTarget target{&root};
};

TEST_F(PIDrop, DragsAreRefusedWithoutEventUnlessOnAndOverASeries) {
    Build(3);
    const COleDataObject ours = Drag(NPIDrag::Payload(L"a,b"));
    COleDataObject other;
    other.SetData(RegisterClipboardFormatW(L"Something else"), {'x', 0});
    const CPoint inCell = Cell(0).CenterPoint();
    EXPECT_FALSE(target.CheckDropAt(other, inCell)) << "another format";
    EXPECT_FALSE(target.CheckDropAt(ours, CPoint(5000, 5000))) << "no series there";
    host.options.m_bDragDrop = false;
    EXPECT_FALSE(target.CheckDropAt(ours, inCell)) << "drags off";
    EXPECT_EQ(host.events, "");

    host.options.m_bDragDrop = true;
    EXPECT_FALSE(target.CheckDropAt(ours, inCell)) << "the host did not allow it";
    host.allowDrop = true;
    EXPECT_TRUE(target.CheckDropAt(ours, inCell));
    EXPECT_EQ(host.events, "checkdrop(a,b,s) checkdrop(a,b,s) ");
}

// The drop lands in front of the image under the pointer, or of the next
// one from the middle of the cell on; an empty text means the end.
TEST_F(PIDrop, DropNamesTheImageTheDroppedOnesGoInFrontOf) {
    Build(3);
    const COleDataObject data = Drag(NPIDrag::Payload(L"x"));
    struct Case {
        const char* name;
        int cell;
        bool rightHalf;
        const char* after;
    } const cases[] = {
        {"left half of the first", 0, false, "i0"},
        {"right half of the first", 0, true, "i1"},
        {"left half of the last", 2, false, "i2"},
        {"right half of the last", 2, true, ""},
    };
    for (const Case& c : cases) {
        host.events.clear();
        const CRect r = Cell(c.cell);
        const CPoint at(c.rightHalf ? r.left + r.Width() / 2 : r.left + r.Width() / 2 - 1, r.top + 2);
        EXPECT_TRUE(target.DoDropAt(data, at)) << c.name;
        EXPECT_EQ(host.events, std::string("dodrop(x,s,") + c.after + ") ") << c.name;
    }
    host.events.clear();
    EXPECT_FALSE(target.DoDropAt(data, CPoint(5000, 5000)));
    COleDataObject other;
    EXPECT_FALSE(target.DoDropAt(other, Cell(0).CenterPoint()));
    EXPECT_EQ(host.events, "");
}

TEST_F(PIDrop, DropBetweenCellsUsesTheGroupsFirstCell) {
    Build(4, 200); // rows of three: two empty places after the fourth cell
    const CRect last = Cell(3);
    const CPoint empty(last.right + 10, last.top + 10);
    ASSERT_EQ(root.HitTestCell(empty.x, empty.y), nullptr);
    ASSERT_NE(root.HitTestGroup(empty.x, empty.y), nullptr);
    EXPECT_TRUE(target.DoDropAt(Drag(NPIDrag::Payload(L"x")), empty));
    EXPECT_EQ(host.events, "dodrop(x,s,i1) ") << "right of the first cell's middle";
}

// The drag text comes from another process: UTF-8, ending at its zero or
// with the data, whatever follows.
TEST_F(PIDrop, DraggedTextIsUtf8BoundedByTheData) {
    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* text;
    } const cases[] = {
        {"as a cell drags it", NPIDrag::Payload(L"1.2.\u00fc,3.\u4e2d"), L"1.2.\u00fc,3.\u4e2d"},
        {"no zero at the end", std::string("1.2,3.4"), L"1.2,3.4"},
        {"bytes after the zero", std::string("1.2\0garbage", 11), L"1.2"},
        {"empty", std::string(), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(NPIDrag::ReadText(Drag(c.bytes)), CString(c.text)) << c.name;
    EXPECT_EQ(NPIDrag::ReadText(COleDataObject()), CString()) << "no data in the format";
}

TEST_F(PIDrop, DragsNearTheEndsScrollOneLineAndHideTheMarker) {
    Build(3);
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    host.window = &wnd;
    struct Case {
        bool vertical;
        CPoint at;
        const char* events;
    } const cases[] = {
        {true, CPoint(100, 195), "scroll+ "}, {true, CPoint(100, 190), "scroll+ "}, {true, CPoint(100, 5), "scroll- "},
        {true, CPoint(100, 100), ""},         {false, CPoint(295, 100), "scroll+ "}, {false, CPoint(5, 100), "scroll- "},
        {false, CPoint(100, 195), ""},
    };
    for (const Case& c : cases) {
        host.vertical = c.vertical;
        host.events.clear();
        root.ShowDropMarker(Cell(0).left + 1, Cell(0).top + 1);
        EXPECT_EQ(target.OnDragScroll(&wnd, 0, c.at), DROPEFFECT_NONE);
        EXPECT_EQ(host.events, c.events) << c.at.x << "," << c.at.y;
        EXPECT_EQ(root.IsDropMarkerShown(), *c.events == 0) << c.at.x << "," << c.at.y;
    }
    host.window = nullptr;
    wnd.DestroyWindow();
}

// Through the target's entry points as the toolkit calls them: the marker
// between an allowed drag-over and the drop; the drag-over the toolkit
// repeats right after entering asks nothing again.
TEST_F(PIDrop, EachPlaceIsAskedOnceAndTheMarkerGoesWithTheDrop) {
    Build(3);
    COleDataObject data = Drag(NPIDrag::Payload(L"x"));
    host.allowDrop = true;
    const CPoint at = Cell(1).CenterPoint();
    EXPECT_EQ(target.DragEnter(&data, MK_LBUTTON, at), DROPEFFECT_MOVE);
    EXPECT_TRUE(root.IsDropMarkerShown());
    EXPECT_EQ(target.DragOver(&data, MK_LBUTTON, at), DROPEFFECT_MOVE);
    EXPECT_EQ(host.events, "checkdrop(x,s) ");
    host.allowDrop = false;
    EXPECT_EQ(target.DragOver(&data, MK_LBUTTON, CPoint(at.x + 1, at.y)), DROPEFFECT_NONE);
    EXPECT_FALSE(root.IsDropMarkerShown()) << "refused: no marker";
    host.allowDrop = true;
    EXPECT_EQ(target.DragOver(&data, MK_LBUTTON, at), DROPEFFECT_MOVE);
    EXPECT_TRUE(target.Drop(&data, DROPEFFECT_MOVE, at));
    EXPECT_FALSE(root.IsDropMarkerShown());
    EXPECT_EQ(host.events, "checkdrop(x,s) checkdrop(x,s) checkdrop(x,s) dodrop(x,s,i2) ");
}

} // namespace
