// The root of the area tree without a window: the orientation and thumbnail
// size chosen for a window, the whole layout with its scroll-bar room, the
// drop marker, range selection, and the host's content operations by UID.
#include "areafake.h"
#include "picturefake.h"

#include "platform/comvariant.h"
#include "platform/ui/wnd.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/pictorial.h"
#include "thumbsheet/areas/series.h"
#include "thumbsheet/areas/zoom.h"
#include "thumbsheet/variantbytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PIPictorial : public testing::Test {
protected:
    PIPictorial() {
        // No headers or summaries: a series is its cells, 4 pixels of box and the 8-pixel gap.
        host.options.m_nStudyHeader = host.options.m_nSeriesHeader = 2;
        host.options.m_bSeriesSummary = host.options.m_bMultiFrameSummary = false;
    }
    // A study of one series of n single-frame images "<study>.<i>".
    void AddStudy(const CString& uid, int n) {
        ASSERT_TRUE(root.AddStudy(uid, L"first"));
        ASSERT_TRUE(root.AddSeries(uid, uid + L".s", L""));
        CString uids;
        for (int i = 0; i < n; ++i) uids += (i ? L"\\" : L"") + uid + L"." + CString::FromUtf8(std::to_string(i));
        ASSERT_TRUE(root.AddImages(uid + L".s", uids, 1, L"", L""));
        host.studies = root.GetStudyCount();
    }
    CString Selected() { return root.GetSelectedImages(); }

    CFakeHost host;
    CPIPictorial root{&host};
};

} // namespace

TEST_F(PIPictorial, WindowShapeChoosesOrientationAndSizeFitsTheContent) {
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    struct SCase {
        const char* what;
        int images; // in one study; -1: no study
        int minSize; // option 109
        int cx, cy;
        bool vertical;
        int size;
        CRect rect; // the root's rectangle
    };
    // One study of n cells in a series box: height 4 + rows * size (the gap
    // dropped). The vertical search halves its step and may stop a little
    // short of the largest size that fits, or past the window without content.
    const SCase cases[] = {
        {"square: vertical, no study: empty content", -1, 0, 300, 300, true, 303, CRect(0, 0, 300, 0)},
        {"one image nearly fills the window", 1, 0, 300, 300, true, 295, CRect(0, 0, 300, 299)},
        {"four images in two rows", 4, 0, 300, 300, true, 147, CRect(0, 0, 300, 298)},
        {"the minimum overflows: room for the scroll bar", 400, 20, 200, 300, true, 20,
         CRect(0, 0, 200 - bar, 4 + (400 + (200 - bar - 2) / 20 - 1) / ((200 - bar - 2) / 20) * 20)},
        {"wider than high: horizontal", 2, 0, 400, 300, false, 198, CRect(0, 0, 400, 300)},
        {"below the minimum across: the rounds go under it", -1, 0, 500, 6, false, 7, CRect(0, 0, 0, 6)},
    };
    for (const SCase& c : cases) {
        root.ClearAll();
        host.options.m_nMinThumbnailSize = c.minSize;
        if (c.images >= 0) AddStudy(L"st", c.images);
        root.Rebuild();
        root.Resize(c.cx, c.cy);
        EXPECT_EQ(host.vertical, c.vertical) << c.what;
        EXPECT_EQ(root.GetThumbSize(), c.size) << c.what;
        EXPECT_EQ(root.GetRect(), c.rect) << c.what;
    }
}

// Past 65,535 pixels of content a scroll position still lands on the cell drawn there.
TEST_F(PIPictorial, ContentTallerThan16BitsScrollsExactly) {
    host.options.m_nMinThumbnailSize = 100;
    AddStudy(L"st", 1500); // one column of 100-pixel cells: 150,004 pixels
    root.Rebuild();
    root.LayoutVertical(100 + GetSystemMetrics(SM_CXVSCROLL), 500);
    ASSERT_EQ(root.GetRect().Height(), 4 + 1500 * 100);
    for (int pos : {65535, 65536, 70001, 149504}) {
        host.scroll = pos;
        const int y = 250; // client point
        CPIAreaFrame* cell = root.HitTestCell(50, y);
        ASSERT_NE(cell, nullptr) << pos;
        const int expected = (pos + y - 1) / 100; // the series box starts 1 pixel down
        EXPECT_EQ(cell->GetFrame()->GetImage()->GetUid(), L"st." + CString::FromUtf8(std::to_string(expected))) << pos;
        RECT r{};
        ASSERT_TRUE(root.GetAreaRect(L"st." + CString::FromUtf8(std::to_string(expected)), 9, &r)) << pos;
        EXPECT_LE(r.top, y);
        EXPECT_GT(r.bottom, y);
    }
}

TEST_F(PIPictorial, DropMarkerFollowsCellsAndStaysOverEmptySpace) {
    AddStudy(L"st", 3);
    root.Rebuild();
    root.LayoutVertical(300, 1000);
    root.ShowDropMarker(10, 10);
    ASSERT_TRUE(root.IsDropMarkerShown());
    const CRect first = root.GetDropMarker();
    EXPECT_EQ(first.Width(), 10);
    root.ShowDropMarker(5000, 5000);
    EXPECT_EQ(root.GetDropMarker(), first) << "empty space keeps the marker";
    root.HideDropMarker();
    EXPECT_FALSE(root.IsDropMarkerShown());
}

TEST_F(PIPictorial, RangesSelectVisibleImagesBetweenTheTwoInTreeOrder) {
    AddStudy(L"a", 3);
    AddStudy(L"b", 3);
    root.FindImage(L"b.0")->SetVisible(false);
    struct SCase {
        const wchar_t *anchor, *image;
        const wchar_t* selected;
    } cases[] = {
        {L"a.1", L"b.2", L"a.1,a.2,b.1,b.2"}, // across studies, the hidden one left
        {L"b.1", L"a.2", L"a.2,b.1"}, // whichever comes first starts
        {L"a.2", L"a.2", L"a.2"},
        {nullptr, L"b.1", L"b.1,b.2"}, // the other not in the tree: to the end
    };
    for (const auto& c : cases) {
        root.SetAllSelected(false);
        root.SelectRange(c.anchor ? root.FindImage(c.anchor) : nullptr, root.FindImage(c.image));
        EXPECT_EQ(Selected(), c.selected) << CString(c.selected).ToUtf8();
    }
}

// The host's operations on the content, each with the answer it gives.
TEST_F(PIPictorial, ContentOperationsByUid) {
    AddStudy(L"st", 0);
    ASSERT_TRUE(root.AddImages(L"st.s", L"a\\b\\c", 2, L"", L"one\\two"));
    ASSERT_TRUE(root.AddImages(L"st.s", L"mf", 6, L"0,5,7", L""));
    root.Rebuild();
    root.LayoutVertical(300, 1000);
    RECT r{};
    const struct {
        const char* what;
        bool result;
        bool expected;
    } cases[] = {
        {"a study UID twice", root.AddStudy(L"st", L"other"), false},
        {"a study differing in case is another", root.AddStudy(L"ST", L""), true},
        {"a series in an absent study", root.AddSeries(L"none", L"x", L""), false},
        {"images in an absent series", root.AddImages(L"none", L"x", 1, L"", L""), false},
        {"an empty selection list", root.SelectImages(L"", true), true},
        {"a frame number in a selection is ignored", root.SelectImages(L"a/3,b,x/1/2,nothing", true), true},
        {"collapse of an absent study", root.SetStudyCollapsed(L"none", true), false},
        {"area of a series without header", root.GetAreaRect(L"st.s", 4, &r), false},
        {"area of a single-image frame group", root.GetAreaRect(L"st.s", 3, &r), true},
        {"a multi-frame group without its summary", root.GetAreaRect(L"a", 7, &r), false},
        {"cell of frame 5 of the multi-frame image", root.GetAreaRect(L"mf/5", 9, &r), true},
        {"cell of a frame number not there", root.GetAreaRect(L"mf/6", 9, &r), false},
        {"type 9 with two entries", root.GetAreaRect(L"mf/5,mf/7", 9, &r), false},
        {"type 9 with three pieces", root.GetAreaRect(L"mf/5/1", 9, &r), false},
        {"an unknown area type", root.GetAreaRect(L"st", 10, &r), false},
        {"remove an absent series", root.RemoveSeries(L"none"), false},
        {"clear an absent study", root.ClearStudy(L"none"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

    EXPECT_EQ(Selected(), L"a,b");
    EXPECT_EQ(root.GetImagesInSeries(L"st.s"), L"a,b,c,mf");
    EXPECT_EQ(root.GetStudiesInPictorial(), L"st,ST");
    EXPECT_EQ(root.GetSeriesInStudy(L"none"), L"");
    EXPECT_EQ(root.GetImageFrameCount(L"none"), -1);
    EXPECT_EQ(root.GetImageFrameCount(L"mf"), 3) << "the listed frame numbers, not the count";
    EXPECT_EQ(root.GetSeriesDisplayMode(L"none"), -1);
    EXPECT_EQ(root.FindImage(L"c")->GetFrame(0)->GetCaption(), L"") << "fewer descriptions than images";
    EXPECT_EQ(root.FindStudy(L"st")->GetDescription(), L"first") << "the first description kept";

    // An image alone marks its first frame; "image/n" the frame numbered n.
    root.HighlightFrames(L"a,mf/5,st.s,nothing/1", true);
    EXPECT_TRUE(root.FindImage(L"a")->GetFrame(0)->IsHighlighted());
    EXPECT_TRUE(root.FindFrame(L"mf", 5)->IsHighlighted());
    EXPECT_FALSE(root.FindImage(L"mf")->GetFrame(2)->IsHighlighted());
    EXPECT_TRUE(root.FindSeries(L"st.s")->IsHighlighted());
    EXPECT_EQ(root.GetHighlightedFrames(), L"st.s,a/0,mf/1");

    // Structural changes drop the selection anchor and rebuild.
    host.mouse.anchor = root.FindImage(L"a");
    const int before = host.relayouts;
    EXPECT_TRUE(root.RemoveStudy(L"ST"));
    EXPECT_EQ(host.mouse.anchor, nullptr);
    EXPECT_GT(host.relayouts, before);
    EXPECT_TRUE(root.ClearSeries(L"st.s"));
    EXPECT_EQ(root.GetImagesInSeries(L"st.s"), L"");
    EXPECT_TRUE(root.RemoveSeries(L"st.s"));
    EXPECT_EQ(root.GetSeriesInStudy(L"st"), L"");
    root.ClearAll();
    EXPECT_EQ(root.GetStudiesInPictorial(), L"");
}

// Pictures as the host sends them: bytes in a VARIANT array, to a frame by
// its number or to the zoom window.
TEST_F(PIPictorial, DeliveredPicturesGoToTheirFrameOrTheZoomWindow) {
    AddStudy(L"st", 0);
    ASSERT_TRUE(root.AddImages(L"st.s", L"mf", 3, L"4,9", L""));
    const std::unique_ptr<std::vector<BYTE>> picture = Picture(2, 2);
    const auto array = [&](VARTYPE type, UINT dims) {
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(picture->size()), 0}, {1, 0}};
        CComVariant v;
        v.vt = VT_ARRAY | type;
        v.parray = SafeArrayCreate(type, dims, bounds);
        if (type == VT_UI1 && dims == 1)
            std::copy(picture->begin(), picture->end(), static_cast<BYTE*>(v.parray->pvData));
        return v;
    };
    EXPECT_EQ(NPIVariant::ByteArray(array(VT_UI1, 2)), nullptr) << "two dimensions";
    EXPECT_EQ(NPIVariant::ByteArray(array(VT_I2, 1)), nullptr) << "16-bit elements";
    EXPECT_EQ(NPIVariant::ByteArray(CComVariant(L"text")), nullptr);
    CComVariant bytes = array(VT_UI1, 1);
    CComVariant byRef;
    byRef.vt = VT_VARIANT | VT_BYREF;
    byRef.pvarVal = &bytes;
    ASSERT_NE(NPIVariant::ByteArray(byRef), nullptr);
    EXPECT_EQ(*NPIVariant::ByteArray(bytes), *picture);
    byRef.vt = VT_EMPTY; // it owns nothing

    EXPECT_TRUE(root.SetThumbnail(L"mf", 9, NPIVariant::ByteArray(bytes), 0));
    EXPECT_TRUE(root.FindFrame(L"mf", 9)->HasPicture());
    EXPECT_FALSE(root.SetThumbnail(L"mf", 1, NPIVariant::ByteArray(bytes), 0)) << "a position is no frame number";
    EXPECT_FALSE(root.SetThumbnail(L"none", 4, NPIVariant::ByteArray(bytes), 0));
    EXPECT_FALSE(root.SetThumbnail(L"mf", 4, NPIVariant::ByteArray(bytes), 1)) << "no zoom window open";
    root.Rebuild();
    root.LayoutVertical(300, 1000);
    root.StartZoom(5, 5); // over the cell of frame 4
    ASSERT_NE(root.GetZoom(), nullptr);
    EXPECT_FALSE(root.SetThumbnail(L"mf", 9, NPIVariant::ByteArray(bytes), 1)) << "not the frame it shows";
    EXPECT_TRUE(root.SetThumbnail(L"mf", 4, NPIVariant::ByteArray(bytes), 1));
    EXPECT_FALSE(root.FindFrame(L"mf", 4)->HasPicture()) << "the zoom picture is not the frame's";
    root.EndZoom();
    EXPECT_EQ(root.GetZoom(), nullptr);
}

// The zoom window opens only over a cell, its corner at the cell's centre,
// and stays on the monitor (one 1280 x 1024 screen without a display).
TEST_F(PIPictorial, ZoomRectanglesStayOnTheMonitor) {
    AddStudy(L"st", 2);
    root.Rebuild();
    root.LayoutVertical(300, 1000);
    root.StartZoom(5000, 5000);
    EXPECT_EQ(root.GetZoom(), nullptr);
    CPIAreaFrame* cell = root.HitTestCell(5, 5);
    ASSERT_NE(cell, nullptr);
    const CRect c = cell->GetScrolledRect();
    const CPoint centre((c.left + c.right) / 2, (c.top + c.bottom) / 2);
    EXPECT_EQ(root.GetZoomRect(cell, 200), CRect(centre.x, centre.y, centre.x + 200, centre.y + 200));
    host.scroll = centre.y - 1000; // the centre at y 1000, near the screen's bottom: moved up onto it
    EXPECT_EQ(root.GetZoomRect(cell, 200).bottom, 1024);
    host.scroll = 0;
    EXPECT_EQ(root.GetZoomRect(cell, 1200).left, 80) << "moved left to keep it on the screen";
    root.StartZoom(5, 5);
    ASSERT_NE(root.GetZoom(), nullptr);
    root.MoveZoom(5, c.bottom + 5); // the second cell
    EXPECT_EQ(root.GetZoom()->GetArea(), root.HitTestCell(5, c.bottom + 5));
    EXPECT_NE(root.GetZoom()->GetArea(), cell);
    root.ForgetArea(root.GetZoom()->GetArea());
    EXPECT_EQ(root.GetZoom()->GetArea(), nullptr);
    root.EndZoom();
}
