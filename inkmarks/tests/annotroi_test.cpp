// Rectangle and ellipse regions: hit tests by role, drags that keep the
// shapes axis-aligned, shutters painted and regions measured through masks
// of the scan filler, ellipse graphic items, and the display-shutter
// attributes read and written, checked with pydicom.
#include "inkmarks/annotcursors.h"
#include "inkmarks/annotroibox.h"
#include "inkmarks/annotroiellipse.h"
#include "inkmarks/annottags.h"
#include "modelcore/image.h"
#include "modelcore/presentationstate.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/statistics.h"
#include "platform/ui/dc.h"
#include "platform/ui/imagecursor.h"
#include "platform/ui/input.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "widgetry/bitmapfile.h"
#include "widgetry/digo.h"

#include "shapeitems.h"
#include "testannot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const NVAnnot::INFO kBoxInfo{NVAnnot::TYPE_RECTANGLE, 127, true, false};
const NVAnnot::INFO kEllipseInfo{NVAnnot::TYPE_ELLIPSE_REGION, 130, true, false};

// The raw pointer goes straight into a ref_ptr, so the shape is owned from its creation on. Each
// call yields a fresh shape without a position: a test has to place it with SetInitialScreenPos,
// SetImagePosition or a read before it asks the shape anything.
ref_ptr<CAnnotROIBox> Box(NVAnnot::EROIType role) { return ref_ptr<CAnnotROIBox>(new CAnnotROIBox(kBoxInfo, role)); }
ref_ptr<CAnnotROIEllipse> Ellipse(NVAnnot::EROIType role) {
    return ref_ptr<CAnnotROIEllipse>(new CAnnotROIEllipse(kEllipseInfo, role));
}

using NTest::Vertices;

// The UID is fixed, so each pass of a loop gets a new state object with the same identity; tests
// that save one give it a temporary directory of its own.
std::unique_ptr<CDPresentationState> State() { return NTest::EmptyState(L"1.2.826.0.1.3680043.2.1125.70.1"); }

// GetDistanceSquare answers in squared pixels near the outline, with 65 for a point that counts as
// inside but lies farther off, and with 0xFFFFFFFF for no hit. (45, 70) is 5 pixels from the edge
// at x = 40, so 25. The centre is 30 pixels from the outline, which would be 900, yet a measured
// box answers 65. For a shutter the inside counts just within 16 pixels of the outline: (52, 70)
// is 12 away and gets 65, (70, 70) gets no hit.
TEST(AnnotROI, HitTestsByRoleInsideAndNearTheOutline) {
    NTest::CShownImage shown;
    struct Case {
        const char* name;
        bool ellipse;
        NVAnnot::EROIType role;
        CPoint p;
        UINT expected;
    };
    // Both shapes span (40, 40) to (100, 100); the circle's centre is (70, 70).
    const Case cases[] = {
        {"box: inside, far from the outline", false, NVAnnot::ROI_MEASURE, {70, 70}, 65},
        {"box: near the left edge", false, NVAnnot::ROI_MEASURE, {45, 70}, 25},
        {"box: outside", false, NVAnnot::ROI_MEASURE, {150, 150}, 0xFFFFFFFF},
        {"box shutter: inside, far from the outline", false, NVAnnot::ROI_SHUTTER, {70, 70}, 0xFFFFFFFF},
        {"box shutter: inside, within 16 pixels", false, NVAnnot::ROI_SHUTTER, {52, 70}, 65},
        {"box shutter: near the outline", false, NVAnnot::ROI_SHUTTER, {45, 70}, 25},
        {"ellipse: inside", true, NVAnnot::ROI_MEASURE, {70, 70}, 65},
        {"ellipse: near the top", true, NVAnnot::ROI_MEASURE, {70, 42}, 4},
        {"ellipse: a box corner outside the circle", true, NVAnnot::ROI_MEASURE, {42, 42}, 0xFFFFFFFF},
        {"ellipse shutter: inside", true, NVAnnot::ROI_SHUTTER, {70, 70}, 0xFFFFFFFF},
        {"ellipse shutter: near the outline", true, NVAnnot::ROI_SHUTTER, {70, 98}, 4},
    };
    // The circle's cases follow the curve and not its bounding box. (70, 42) is 2 pixels below the
    // top vertex, giving 4. (42, 42) is inside the bounding box but 28 pixels from the centre on
    // both axes, about 39.6 in all against a radius of 30, so it misses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast gives both branches one type, which the conditional operator needs. The
        // temporary returned by Ellipse or Box lives until the end of the full expression, so the
        // base pointer takes its own reference before the first one is dropped.
        ref_ptr<CAnnotROIBase> shape = c.ellipse ? ref_ptr<CAnnotROIBase>(Ellipse(c.role).get())
                                                 : ref_ptr<CAnnotROIBase>(Box(c.role).get());
        // The point is the lower right corner and the size runs up and to the left: 100 - 60 = 40
        // on both axes.
        shape->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 60);
        EXPECT_EQ(shape->GetDistanceSquare(c.p), c.expected);
    }
}

// Move takes the offset and the point where the drag starts, and that point decides which part of
// the shape follows. The steps build on each other: the first Move after SetInitialScreenPos acts
// as the creation drag, and later ones grip the shape as the earlier ones left it, so reordering
// them changes the expected strings.
TEST(AnnotROI, DragsKeepTheShapesAxisAligned) {
    NTest::CShownImage shown;
    auto box = Box(NVAnnot::ROI_MEASURE);
    box->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 60);
    // The vertices run clockwise on screen from the top left, since y grows downwards; index 2 is
    // the corner at the mouse.
    EXPECT_EQ(Vertices(*box), "40,40 100,40 100,100 40,100");
    // The creation drag takes corner 2 across corner 0: the order turns.
    box->Move(CSize(-80, -80), CPoint(100, 100));
    // Corner 0 is the fixed anchor at (40, 40). Corner 2 lands on (100 - 80, 100 - 80) = (20, 20),
    // and corners 1 and 3 take one coordinate from each of the two, (20, 40) and (40, 20), which
    // keeps the sides axis-aligned.
    EXPECT_EQ(Vertices(*box), "40,40 20,40 20,20 40,20");
    // The rectangle comes out normalized although the vertices have turned: left and top are the
    // smaller values.
    EXPECT_EQ(box->GetRectImgROI(), CRect(20, 20, 40, 40));
    // The horizontal edge ending at vertex 1 moves down only.
    box->Move(CSize(7, 5), CPoint(30, 40));
    // Of the offset (7, 5) the edge takes just the part across its own direction: y goes from 40
    // to 45, while the 7 is dropped and x stays at 20 and 40.
    EXPECT_EQ(Vertices(*box), "40,45 20,45 20,20 40,20");
    // Inside, away from the outline: the whole moves.
    box->Move(CSize(3, 2), CPoint(30, 30));
    // (30, 30) is at least 10 pixels from each side of (20, 20) to (40, 45), so no edge is gripped
    // and (3, 2) is added to all four sides.
    EXPECT_EQ(box->GetRectImgROI(), CRect(23, 22, 43, 47));

    auto ellipse = Ellipse(NVAnnot::ROI_MEASURE);
    ellipse->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 60);
    // An ellipse keeps its axis ends in the order left, top, right, bottom, not the corners of its
    // bounding box. The point (100, 100), where the next drag begins, is therefore not one of its
    // vertices.
    EXPECT_EQ(Vertices(*ellipse), "40,70 70,40 100,70 70,100");
    // The creation drag is a rubber band from the anchor.
    ellipse->Move(CSize(20, 0), CPoint(100, 100));
    // The bounding box grows from (40, 40)-(100, 100) to (40, 40)-(120, 100). The axis ends are
    // the middles of its sides, so the centre moves to (80, 70).
    EXPECT_EQ(Vertices(*ellipse), "40,70 80,40 120,70 80,100");
    // The right end of the horizontal axis: the vertical axis stays halfway.
    ellipse->Move(CSize(-10, 3), CPoint(120, 70));
    // The right end goes from 120 to 110, the 3 is dropped, and the vertical axis moves to x = (40
    // + 110) / 2 = 75.
    EXPECT_EQ(Vertices(*ellipse), "40,70 75,40 110,70 75,100");
    // The bottom end of the vertical axis.
    ellipse->Move(CSize(4, 20), CPoint(75, 100));
    // Here the 4 is dropped, the bottom goes from 100 to 120, and the horizontal axis settles at y
    // = (40 + 120) / 2 = 80.
    EXPECT_EQ(Vertices(*ellipse), "40,80 75,40 110,80 75,120");
}

// A shutter greys out what lies outside its mask, exactly the scan
// filler's pixels; an inverted-window region inverts what lies inside.
TEST(AnnotROI, ShuttersPaintOutsideTheirMaskAndInvertedRegionsInside) {
    for (bool ellipse : {true, false}) {
        for (NVAnnot::EROIType role : {NVAnnot::ROI_SHUTTER, NVAnnot::ROI_INV_WINDOW}) {
            SCOPED_TRACE(testing::Message() << (ellipse ? "ellipse" : "box") << " role " << role);
            NTest::CShownImage shown(120);
            // Read before the shutter is applied. One pixel can stand for the whole picture
            // because the test image is uniform, and the comparison below depends on that.
            const unsigned before = shown.Pixel(0, 0);
            ref_ptr<CAnnotROIBase> shape = ellipse ? ref_ptr<CAnnotROIBase>(Ellipse(role).get())
                                                   : ref_ptr<CAnnotROIBase>(Box(role).get());
            shape->SetInitialScreenPos(shown.context.get(), CPoint(77, 61), 47); // 47 x 47: an odd circle
            // 200 is 0xC8, so the shutter paints 0xC8C8C8. The value is set for both roles, but it
            // must have no effect on the inverted-window region, whose inside is expected to be
            // the plain complement.
            shape->SetShutterValue(200);
            shape->ApplyShutter();
            const CRect bounds(30, 14, 77, 61);
            // These are the bounds SetInitialScreenPos gave: 77 - 47 = 30 and 61 - 47 = 14. Each
            // span covers one row from left up to but not including right, so the grid needs no
            // rounding of its own and a single wrong pixel on the outline is caught.
            std::vector<NUi::CSpan> spans = ellipse ? NUi::EllipseSpans(bounds) : NUi::RectangleSpans(bounds);
            std::vector<std::string> inside(120, std::string(120, '.'));
            for (const NUi::CSpan& s : spans)
                for (int x = s.left; x < s.right; ++x) inside[static_cast<std::size_t>(s.y)][static_cast<std::size_t>(x)] = '#';
            int wrong = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 120; ++x) {
                    const bool in = inside[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
                    const unsigned got = shown.Pixel(x, y);
                    // The complement of an unsigned value also sets the top byte, so it is masked
                    // to the 24 colour bits before the comparison.
                    const unsigned expected = role == NVAnnot::ROI_SHUTTER ? (in ? before : 0xC8C8C8u)
                                                                           : (in ? (~before & 0xFFFFFFu) : before);
                    // The && leaves the count alone for matching pixels. After the fourth mismatch
                    // the counting goes on but the reports stop, so a completely wrong mask does
                    // not print thousands of lines.
                    if (got != expected && ++wrong < 5) ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Two kinds of result are kept apart: count and sum come from the pixels of the scan filler's
// mask, perimeter and area from the shape's axes. For the circle the area is pi x 900, about
// 2827.4, which a whole number of masked pixels can't equal.
TEST(AnnotROI, StatisticsCountTheMaskedPixelsAndTheGeometry) {
    NTest::CShownImage shown;
    auto ellipse = Ellipse(NVAnnot::ROI_MEASURE);
    ellipse->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 60);
    CVStatistics stats;
    ASSERT_TRUE(ellipse->ComputeStatistics(&stats));
    unsigned count = 0;
    for (const NUi::CSpan& s : NUi::EllipseSpans(CRect(40, 40, 100, 100))) count += static_cast<unsigned>(s.right - s.left);
    EXPECT_EQ(stats.m_count, count);
    // The shown image holds 60 in each pixel, so the sum is 60 times the count. Whole numbers of
    // this size are exact in a double.
    EXPECT_DOUBLE_EQ(stats.m_sum, 60.0 * count);
    EXPECT_NEAR(stats.m_perimeter, 2 * M_PI * 30, 1e-9) << "a circle's is 2 pi r";
    EXPECT_NEAR(stats.m_area, M_PI * 30 * 30, 1e-9);
    EXPECT_FALSE(stats.m_areaCalibrated) << "no pixel spacing";

    auto box = Box(NVAnnot::ROI_MEASURE);
    // (100, 90) with size 60 gives (40, 30) to (100, 90): 60 columns by 60 rows. For a box the
    // pixel count and the geometric area agree at 3600, and the perimeter is 4 x 60 = 240.
    box->SetInitialScreenPos(shown.context.get(), CPoint(100, 90), 60);
    CVStatistics boxStats;
    ASSERT_TRUE(box->ComputeStatistics(&boxStats));
    EXPECT_EQ(boxStats.m_count, 60u * 60u);
    EXPECT_DOUBLE_EQ(boxStats.m_perimeter, 240);
    EXPECT_DOUBLE_EQ(boxStats.m_area, 3600);

    // A flat ellipse (b = 0) has the perimeter of the formula's limit; with both axes 0 there is nothing.
    auto flat = Ellipse(NVAnnot::ROI_MEASURE);
    flat->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 60);
    // Vertices 1 and 3 are the top and bottom ends; putting both on the centre leaves a = 30 and b
    // = 0.
    for (int i : {1, 3}) flat->SetImagePosition(i, NVTransform::CPointImg{70, 70});
    CVStatistics flatStats;
    flat->ComputeStatistics(&flatStats);
    // The exact length would be 4 x 30 = 120. The approximation gives about 119.94 here, so the
    // tolerance of 1e-9 holds against its own limit and would not hold against 120.
    EXPECT_NEAR(flatStats.m_perimeter, M_PI * 30 * std::sqrt(1 + 35.0 / 72 + 2.0 / 15), 1e-9);
    for (int i = 0; i < 4; ++i) flat->SetImagePosition(i, NVTransform::CPointImg{70, 70});
    CVStatistics none;
    // With no extent on either axis the call reports failure, so a caller has to check the result
    // before using the statistics.
    EXPECT_FALSE(flat->ComputeStatistics(&none));
}

TEST(AnnotROI, EllipseGraphicItemsWriteTheMajorAxisFirstAndReadCirclesAsTheirAxes) {
    NTest::CShownImage shown;
    auto tall = Ellipse(NVAnnot::ROI_INV_WINDOW);
    tall->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 60);
    tall->Move(CSize(-30, 0), CPoint(100, 100)); // 30 wide, 60 high
    NDcm::CSet item;
    tall->WriteTo(&item, CVOrient(), false);
    RG<double> data;
    ASSERT_TRUE(item.GetValue(NAnnot::tagGraphicData, &data));
    // ASSERT and not EXPECT, because the indices below would run past the end of a shorter array.
    ASSERT_EQ(data.GetSize(), 8);
    // The vertices are (40, 70), (55, 40), (70, 70), (55, 100). The vertical axis is the longer,
    // 60 against 30, so its ends (55, 40) and (55, 100) are written first. Reading has to sort the
    // axes back to left, top, right, bottom, or the vertices compared below would differ.
    EXPECT_EQ((std::vector<double>{data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7]}),
              (std::vector<double>{55, 40, 55, 100, 40, 70, 70, 70}));
    EXPECT_EQ(item.GetString(NAnnot::tagGraphicType), L"ELLIPSE");
    EXPECT_EQ(item.GetString(NAnnot::tagGraphicFilled), L"N");
    auto back = Ellipse(NVAnnot::ROI_INV_WINDOW);
    ASSERT_TRUE(back->ReadFrom(item, CVDisplayedArea()));
    EXPECT_EQ(Vertices(*back), Vertices(*tall));
    EXPECT_TRUE(back->Equals(tall.get()));

    struct Case {
        const char* type;
        int points;
        RG<double> data;
        const char* vertices; // empty: refused
        int logged;
    };
    // A circle is given by its centre and one point on it: (13, 14) is 3 and 4 away from (10, 10),
    // so the radius is 5 and the axis ends lie 5 to each side. A circle with four points is
    // refused, and so is an ellipse that announces four points but brings six numbers, enough for
    // three. Each refusal has its own log number.
    const Case cases[] = {
        {"CIRCLE", 2, {10, 10, 13, 14}, "5,10 10,5 15,10 10,15", 0},
        {"ELLIPSE", 4, {0, 5, 20, 5, 10, 0, 10, 10}, "0,5 10,0 20,5 10,10", 0},
        {"CIRCLE", 4, {10, 10, 13, 14, 1, 1, 2, 2}, "", 12825},
        {"ELLIPSE", 4, {0, 5, 20, 5, 10, 0}, "", 12826},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + std::string(" ") + std::to_string(c.points));
        NTest::CTempDir dir;
        // Declared after the directory and so destroyed before it, and opened before the read so
        // that the message of a refusal is caught.
        NTest::CLogCapture log(dir / "log.txt");
        NDcm::CSet circle;
        circle.InsertValue(NAnnot::tagGraphicAnnotationUnits, L"PIXEL");
        circle.InsertValue(NAnnot::tagGraphicDimensions, 2);
        circle.InsertValue(NAnnot::tagNumberOfGraphicPoints, c.points);
        circle.InsertValue(NAnnot::tagGraphicData, c.data);
        circle.InsertValue(NAnnot::tagGraphicType, CString::FromUtf8(c.type));
        auto read = Ellipse(NVAnnot::ROI_MEASURE);
        // An empty string begins with its terminating zero, so a nonzero first character means
        // that the item must be accepted.
        EXPECT_EQ(read->ReadFrom(circle, CVDisplayedArea()), *c.vertices != 0);
        if (*c.vertices) {
            EXPECT_EQ(Vertices(*read), c.vertices);
        }
        if (c.logged) {
            EXPECT_EQ(log.Logged(c.logged).size(), 1u);
        }
    }
}

// The display-shutter attributes as a peer reads them, and back.
TEST(AnnotROI, ShutterAttributesAsPydicomReadsThem) {
    NTest::CShownImage shown;
    struct Case {
        const char* name;
        bool ellipse;
        CRect rect; // image pixels, right and bottom exclusive
        BYTE value;
        const char* expected; // what pydicom prints
    };
    // Edges count from 1 and are inclusive, so left and top gain 1 while the exclusive right and
    // bottom keep their numbers: {20, 30, 120, 90} becomes 21 120 31 90. The circle's centre is
    // written row first, (30 + 130) / 2 = 80, then (20 + 120) / 2 = 70. An ellipse with unequal
    // axes is written as its bounding rectangle. The grey fills both bytes: 128 x 257 = 32896.
    const Case cases[] = {
        {"rectangle", false, {0, 0, 100, 50}, 255, "RECTANGULAR 1 100 1 50 65535"},
        {"circle", true, {20, 30, 120, 130}, 128, "CIRCULAR [80, 70] 50 32896"},
        {"ellipse", true, {20, 30, 120, 90}, 0, "RECTANGULAR 21 120 31 90 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ref_ptr<CAnnotROIBase> shape = c.ellipse ? ref_ptr<CAnnotROIBase>(Ellipse(NVAnnot::ROI_SHUTTER).get())
                                                 : ref_ptr<CAnnotROIBase>(Box(NVAnnot::ROI_SHUTTER).get());
        const double l = c.rect.left, t = c.rect.top, r = c.rect.right, b = c.rect.bottom;
        // Each kind has its own vertex order: axis ends starting at the left for the ellipse,
        // corners starting at the top left for the box, both clockwise.
        if (c.ellipse) {
            shape->SetImagePosition(0, {l, (t + b) / 2});
            shape->SetImagePosition(1, {(l + r) / 2, t});
            shape->SetImagePosition(2, {r, (t + b) / 2});
            shape->SetImagePosition(3, {(l + r) / 2, b});
        } else {
            shape->SetImagePosition(0, {l, t});
            shape->SetImagePosition(1, {r, t});
            shape->SetImagePosition(2, {r, b});
            shape->SetImagePosition(3, {l, b});
        }
        shape->SetShutterValue(c.value);
        auto state = State();
        shape->WriteShutterTo(state.get());
        NTest::CTempDir dir;
        const std::string path = dir / "ps.dcm";
        // The UID selects Explicit VR Little Endian. A failed save ends the test, since there
        // would be no file for pydicom to open.
        ASSERT_TRUE(state->Save(CString::FromUtf8(path), CGUID(L"1.2.840.10008.1.2.1")));
        std::string out;
        // The shell sees the script inside double quotes, hence the single quotes in it. With -c,
        // sys.argv[1] is the file's path. Error output is merged into out, so a Python traceback
        // appears in the failure message.
        ASSERT_EQ(NTest::Run("/usr/bin/python3 -c \"import pydicom, sys\n"
                             "d = pydicom.dcmread(sys.argv[1])\n"
                             "s = d.ShutterShape\n"
                             "if s == 'RECTANGULAR': v = [d.ShutterLeftVerticalEdge, d.ShutterRightVerticalEdge, "
                             "d.ShutterUpperHorizontalEdge, d.ShutterLowerHorizontalEdge]\n"
                             "else: v = [[int(x) for x in d.CenterOfCircularShutter], d.RadiusOfCircularShutter]\n"
                             "print(s, *v, d.ShutterPresentationValue)\" '" + path + "' 2>&1",
                             &out),
                  0)
            << out;
        EXPECT_EQ(out, std::string(c.expected) + "\n");
        // Read back: the same rectangle and grey.
        CDPresentationState saved(CString::FromUtf8(path));
        // The reader has the kind of the shape that was written, not the shape named in the file:
        // the ellipse saved as a rectangle is read into an ellipse, which takes that rectangle as
        // its bounds.
        ref_ptr<CAnnotROIBase> back = c.ellipse ? ref_ptr<CAnnotROIBase>(Ellipse(NVAnnot::ROI_SHUTTER).get())
                                                : ref_ptr<CAnnotROIBase>(Box(NVAnnot::ROI_SHUTTER).get());
        ASSERT_TRUE(back->ReadShutterFrom(&saved));
        EXPECT_EQ(back->GetRectImgROI(), c.rect);
        EXPECT_EQ(back->GetShutterValue(), c.value);
        EXPECT_EQ(back->GetColor(), shape->GetColor());
    }
}

// A peer's presentation value is 16 bits: its mid grey is ours.
TEST(AnnotROI, PeerShuttersReadTheirGreyFromTheHighByte) {
    struct Case {
        const char* shutter; // pydicom statements
        bool read;
        int value;
        CRect rect;
        int logged;
    };
    // The low byte has no influence: 0x8000 gives 128, just as 0x8080, which we write for 128,
    // does. The circle's centre is row 60, column 40, so radius 25 spans x 15 to 65 and y 35 to
    // 85. A circle without a radius is refused with 12828, and a polygon, which an ellipse does
    // not take, with 12827. The last shutter has no presentation value and reads as 0.
    const Case cases[] = {
        {"d.ShutterShape = 'RECTANGULAR'; d.ShutterLeftVerticalEdge = 1; d.ShutterRightVerticalEdge = 100; "
         "d.ShutterUpperHorizontalEdge = 1; d.ShutterLowerHorizontalEdge = 50; d.ShutterPresentationValue = 0x8000",
         true, 128, {0, 0, 100, 50}, 0},
        {"d.ShutterShape = 'CIRCULAR'; d.CenterOfCircularShutter = [60, 40]; d.RadiusOfCircularShutter = 25; "
         "d.ShutterPresentationValue = 0xFFFF",
         true, 255, {15, 35, 65, 85}, 0},
        {"d.ShutterShape = 'CIRCULAR'; d.CenterOfCircularShutter = [60, 40]", false, 0, {}, 12828},
        {"d.ShutterShape = 'POLYGONAL'; d.VerticesOfThePolygonalShutter = [1, 1, 1, 9, 9, 9]", false, 0, {}, 12827},
        {"d.ShutterShape = 'RECTANGULAR'; d.ShutterLeftVerticalEdge = 11; d.ShutterRightVerticalEdge = 20; "
         "d.ShutterUpperHorizontalEdge = 31; d.ShutterLowerHorizontalEdge = 40",
         true, 0, {10, 30, 20, 40}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shutter);
        NTest::CTempDir dir;
        const std::string path = dir / "peer.dcm";
        std::string out;
        // The case's statements are spliced into the script, so they must hold no double quote, or
        // the shell would end the script there. The class and instance UIDs are set in the dataset
        // and in the file meta information alike.
        ASSERT_EQ(NTest::Run("/usr/bin/python3 -c \"import pydicom, sys\n"
                             "from pydicom.dataset import Dataset, FileMetaDataset\n"
                             "from pydicom.uid import ExplicitVRLittleEndian\n"
                             "d = Dataset(); d.file_meta = FileMetaDataset()\n"
                             "d.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
                             "d.SOPClassUID = d.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.11.1'\n"
                             "d.SOPInstanceUID = d.file_meta.MediaStorageSOPInstanceUID = '1.2.3.70.2'\n"
                             + std::string(c.shutter) +
                             "\nd.is_little_endian = True; d.is_implicit_VR = False\nd.save_as(sys.argv[1], write_like_original=False)\" '" + path + "' 2>&1",
                             &out),
                  0)
            << out;
        // Capture starts after the file is written and before it is loaded, so messages from
        // loading and from reading are both counted.
        NTest::CLogCapture log(dir / "log.txt");
        CDPresentationState peer(CString::FromUtf8(path));
        auto ellipse = Ellipse(NVAnnot::ROI_SHUTTER);
        EXPECT_EQ(ellipse->ReadShutterFrom(&peer), c.read);
        if (c.read) {
            EXPECT_EQ(ellipse->GetShutterValue(), c.value);
            EXPECT_EQ(ellipse->GetRectImgROI(), c.rect);
            EXPECT_EQ(ellipse->GetColor(), NCtlDigo::COLOR_DARKGRAY) << "no colour of ours";
            EXPECT_EQ(ellipse->GetText(), L"Shutter");
        }
        if (c.logged) {
            EXPECT_EQ(log.Logged(c.logged).size(), 1u);
        }
    }
}

// The cursor images: 32 x 32, the hot spot's pixel drawn, the rest of the
// figure below and to the right of it.
TEST(AnnotROI, CursorImagesComeFromTheBuiltInBundle) {
    for (UINT id : {119u, 121u, 122u, 123u, 124u, 125u, 127u, 129u, 130u, 131u, 132u, 133u, 134u, 135u}) {
        SCOPED_TRACE(id);
        CBitmapFromFile bitmap;
        ASSERT_TRUE(bitmap.LoadResource(id));
        ASSERT_EQ(bitmap.GetSize(), CSize(32, 32));
        EXPECT_EQ(bitmap.GetSourceBits(), 4) << "16 colours";
        const NUi::CPixels* pixels = bitmap.GetPixels();
        // Pixels of this colour are the ones that stay transparent in the cursor. The comparisons
        // drop the top byte, since the 24 colour bits decide.
        const std::uint32_t mask = 0x808000;
        EXPECT_NE(pixels->GetRgb(0, 0) & 0xFFFFFF, mask) << "the hot spot is part of the figure";
        int drawn = 0;
        // Each comparison adds 0 or 1. Starting at (10, 10) leaves out the surroundings of the hot
        // spot, so an image drawn just in that corner would fail.
        for (int y = 10; y < 32; ++y)
            for (int x = 10; x < 32; ++x) drawn += (pixels->GetRgb(x, y) & 0xFFFFFF) != mask;
        EXPECT_GT(drawn, 20) << "the kind's figure";

        // The cursor made of it: the mask colour transparent, the hot spot at the top-left pixel.
        const HCURSOR cursor = NAnnot::LoadAnnotCursor(id);
        ASSERT_NE(cursor, nullptr);
        // The second call must return the same handle. A cursor is thus shared by its users, and
        // one that destroyed it would take it from the others.
        EXPECT_EQ(NAnnot::LoadAnnotCursor(id), cursor) << "made once";
        const NUi::CCursorImage* image = NUi::GetCursorImage(cursor);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->hotSpot, CPoint(0, 0));
        // The top byte is alpha, and 0xFF is opaque. A transparent pixel is zero as a whole,
        // colour included, as the next check shows.
        EXPECT_EQ(image->pixels.At(0, 0) >> 24, 0xFFu);
        EXPECT_EQ(image->pixels.At(31, 0), 0u) << "olive is not drawn";
        EXPECT_EQ(NUi::StandardCursorId(cursor), 0u);
    }
    // The id of a system cursor is passed on to the platform, which returns one shared handle for
    // it. 120 is neither such an id nor a bundled image and yields null, so callers must expect a
    // null cursor.
    EXPECT_EQ(NAnnot::LoadAnnotCursor(IDC_SIZENS), LoadCursor(nullptr, IDC_SIZENS));
    EXPECT_EQ(NAnnot::LoadAnnotCursor(120), nullptr) << "no such image";
}


// DCMTK reads our shutter where we paint it, and its presentation value
// as the grey our surface paints (the value's high byte for 8 bits).
TEST(AnnotROI, DcmtkReadsOurShutterAndItsGrey) {
    struct Case {
        bool ellipse;
        const char* expected; // dcmp2pgm's shutter lines
    };
    // The edges count from 1: left 20 becomes 21 and top 10 becomes 11, while the exclusive 60 and
    // 50 stay. The circle's centre (40, 30) is printed column first, unlike the row-first value
    // pydicom returns. 200 is 0xC8, and in both bytes 0xC8C8. Absent shapes are printed as none,
    // so a second shape written by mistake would show up.
    const Case cases[] = {
        {false, "Rectangular shutter: LV=21 RV=60 UH=11 LH=50\nCircular shutter: none\nPolygonal shutter: none\n"
                "Bitmap shutter: none\nShutter presentation value: 0xc8c8\n"},
        {true, "Rectangular shutter: none\nCircular shutter: center=40\\30 radius=20\nPolygonal shutter: none\n"
               "Bitmap shutter: none\nShutter presentation value: 0xc8c8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ellipse ? "circle" : "rectangle");
        NTest::CShownImage shown(80);
        ref_ptr<CAnnotROIBase> shape = c.ellipse ? ref_ptr<CAnnotROIBase>(Ellipse(NVAnnot::ROI_SHUTTER).get())
                                                 : ref_ptr<CAnnotROIBase>(Box(NVAnnot::ROI_SHUTTER).get());
        shape->SetInitialScreenPos(shown.context.get(), CPoint(60, 50), 40); // (20, 10) to (60, 50)
        shape->SetShutterValue(200);
        shape->ApplyShutter();
        // (2, 2) lies outside the rectangle and the circle alike, so it shows the shutter's grey,
        // the high byte of the presentation value expected above.
        EXPECT_EQ(shown.Pixel(2, 2), 0xC8C8C8u) << "the grey our surface paints";
        auto state = State();
        shape->WriteShutterTo(state.get());
        NTest::CTempDir dir;
        const std::string path = dir / "ours.dcm";
        ASSERT_TRUE(state->Save(CString::FromUtf8(path), CGUID(L"1.2.840.10008.1.2.1")));
        std::string out;
        // The macro has to be a string literal, as it is joined to its neighbours at compile time.
        // 80 80 is the size of the shown image.
        ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_SHUTTER_PEER "' '" + path + "' '" + dir.Path() + "' 80 80 2>&1", &out), 0)
            << out;
        EXPECT_EQ(out, c.expected);
    }
}

// Shutters of other programs with centres, radii, edges and vertices at
// the ends of the integer range, in a presentation state and in an image of
// a class with shutters: each is refused with its error, left out because
// it lies wholly outside the image, or clipped to the image where it
// crosses it. Written back and read again, it stays where it was.
TEST(AnnotROI, ExtremeShuttersAreRefusedOrClipped) {
    struct Case {
        const char* name;
        const wchar_t* shape;
        std::vector<std::pair<NDcm::CTag, const wchar_t*>> values;
        int logged;  // the error of a refused shutter
        bool shown;  // the image's shutter, once over the image
        int hidden;  // pixels of the 120 x 120 image greyed, -1 for those left of column 60
    };
    const NDcm::CTag centre{0x0018, 0x1610}, radius{0x0018, 0x1612}, left{0x0018, 0x1602}, right{0x0018, 0x1604},
        upper{0x0018, 0x1606}, lower{0x0018, 0x1608}, vertices{0x0018, 0x1620};
    // Several cases sit at the edge of 32-bit overflow. With centre and radius both 2147483647 the
    // left and top bounds are 0 and touch the image, yet (0, 0) is about 1.41 radii from the
    // centre, so the whole picture is greyed. About the centre -2147483648 the circle reaches just
    // to -1, one short of the image, and no shutter is shown.
    const Case cases[] = {
        {"a circle of the largest radius", L"CIRCULAR", {{centre, L"60\\60"}, {radius, L"2147483647"}}, 0, true, 0},
        {"a circle about the largest centre", L"CIRCULAR",
         {{centre, L"2147483647\\2147483647"}, {radius, L"2147483647"}}, 0, true, 120 * 120},
        {"a small circle far away", L"CIRCULAR", {{centre, L"2147483647\\2147483647"}, {radius, L"100"}}, 0, false,
         0},
        {"a circle about the smallest centre", L"CIRCULAR",
         {{centre, L"-2147483648\\-2147483648"}, {radius, L"2147483647"}}, 0, false, 0},
        {"a circle whose edge crosses the image", L"CIRCULAR",
         {{centre, L"60\\2147483647"}, {radius, L"2147483587"}}, 0, true, -1},
        {"a negative radius", L"CIRCULAR", {{centre, L"60\\60"}, {radius, L"-5"}}, 12828, false, 0},
        {"the smallest radius", L"CIRCULAR", {{centre, L"60\\60"}, {radius, L"-2147483648"}}, 12828, false, 0},
        {"a rectangle of the whole range", L"RECTANGULAR",
         {{left, L"-2147483648"}, {right, L"2147483647"}, {upper, L"-2147483648"}, {lower, L"2147483647"}}, 0, true,
         0},
        {"a rectangle from the far right", L"RECTANGULAR",
         {{left, L"61"}, {right, L"2147483647"}, {upper, L"-2147483648"}, {lower, L"2147483647"}}, 0, true, -1},
        {"a polygon of the whole range", L"POLYGONAL",
         {{vertices, L"-2147483648\\-2147483648\\-2147483648\\2147483647\\2147483647\\2147483647\\"
                     L"2147483647\\-2147483648"}},
         0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        // Digital X-ray: a class with display shutters.
        std::unique_ptr<CDImage> image = NTest::GreyImage(std::vector<int>(120 * 120, 60), 8, false, PI_MONOCHROME2,
                                                         L"1.2.840.10008.5.1.4.1.1.1.1", 120);
        auto gsps = State();
        // The same attributes go into the image and into the presentation state, so both ways of
        // reading a shutter meet the same numbers. The casts give the braced list one element
        // type.
        for (CDDicomIOD* iod : {static_cast<CDDicomIOD*>(image.get()), static_cast<CDDicomIOD*>(gsps.get())}) {
            iod->InsertValue(NAnnot::tagShutterShape, c.shape);
            for (const auto& [tag, value] : c.values) iod->InsertValue(tag, CString(value));
            iod->InsertValue(NAnnot::tagShutterPresentationValue, CString(L"65535"));
        }
        const ref_ptr<CVAnnot> fromState = CVAnnot::CreateShutterFrom(gsps.get());
        // The state is read without an image, so a shutter lying far outside is still created
        // here, and the image's context is what leaves it out. Null is expected just for the cases
        // that log an error.
        EXPECT_EQ(fromState == nullptr, c.logged != 0);
        ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
        // This window keeps the image's value 60 well below 255, the shutter's grey, so a byte of
        // 255 identifies a greyed pixel.
        context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"test"));
        // Zoom 1 and replication map each image pixel to one surface pixel without blending, which
        // the exact counts below need.
        context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        context->SetQuality(QUALITY_REPLICATION);
        CVAnnot* shutter = context->GetShutter();
        EXPECT_EQ(shutter != nullptr, c.shown);
        if (c.logged) {
            // Two messages, one from reading the state and one from reading the image.
            EXPECT_EQ(log.Logged(c.logged).size(), 2u) << log.Text();
        }
        // A shutter that was refused or left out has nothing to paint or write back. In the cases
        // that go on, no error is expected, so fromState is set and may be dereferenced.
        if (!shutter) continue;
        // The context's rectangle is not cut to the image, since the state, which has none, gives
        // the same one. Clipping takes place in the painting.
        EXPECT_EQ(shutter->GetRectImgROI(), fromState->GetRectImgROI()) << "the state's shutter, read the same";
        // The picture without the outline drawn over it.
        shutter->SetVisibleFlag(false);
        CVSurfaceGDI surface(nullptr, eDisplayColor);
        ASSERT_TRUE(surface.DrawImage(context.get(), CSize(120, 120), 1.0));
        const auto* data = static_cast<const unsigned char*>(surface.GetData());
        int hidden = 0, hiddenLeft = 0;
        // Pixels are 4 bytes wide and rows are GetStride() bytes apart. One byte per pixel is
        // enough because picture and shutter are both grey. The comma joins the two increments
        // into one statement under the if.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (data[y * surface.GetStride() + x * 4] == 255) ++hidden, hiddenLeft += x < 60;
        // Gives back what GetData handed out; data must not be read after this. The cast removes
        // the const that was added for reading.
        surface.ReleaseData(const_cast<unsigned char*>(data));
        if (c.hidden >= 0) {
            EXPECT_EQ(hidden, c.hidden);
        } else {
            // The circle's left edge is 2147483647 - 2147483587 = 60, and at that radius it bends
            // by far less than a pixel over 120 rows. The rectangle's left edge 61 counts from 1,
            // so it is column 60 too. Both grey columns 0 to 59, 7200 pixels.
            EXPECT_EQ(hidden, 60 * 120) << "the columns left of the edge";
            EXPECT_EQ(hiddenLeft, hidden);
        }

        // Its own attributes, written and read again.
        auto state = State();
        // The state is a new one, so what is read back comes from WriteShutterTo and not from the
        // attributes inserted above.
        shutter->WriteShutterTo(state.get());
        const ref_ptr<CVAnnot> again = CVAnnot::CreateShutterFrom(state.get());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetRectImgROI(), shutter->GetRectImgROI());
    }
}
} // namespace
