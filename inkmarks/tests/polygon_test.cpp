// Polygon, freehand and polyline annotations: creation by clicks and by a
// drag, statistics, graphic items of any length, the drawn open or closed
// outline (drawn in shapes_draw_test.cpp), and the polygonal shutter as
// pydicom and DCMTK read it.
#include "inkmarks/annotpolyline.h"
#include "inkmarks/annotroipolygon.h"
#include "inkmarks/annottags.h"
#include "modelcore/presentationstate.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/statistics.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include "shapeitems.h"
#include "testannot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace polygon_test {

// Shutter tests pass ROI_SHUTTER; the others keep the measuring role. The ref_ptr takes the new
// object, so no test deletes one.
ref_ptr<CAnnotROIPolygon> Polygon(NVAnnot::EROIType role = NVAnnot::ROI_MEASURE) {
    return ref_ptr<CAnnotROIPolygon>(new CAnnotROIPolygon(NTest::kPolygonInfo, role));
}

ref_ptr<CAnnotROIFreehand> Freehand() {
    return ref_ptr<CAnnotROIFreehand>(new CAnnotROIFreehand(NTest::kFreehandInfo, NVAnnot::ROI_MEASURE));
}

using NTest::Vertices;

std::unique_ptr<CDPresentationState> State() { return NTest::EmptyState(L"1.2.826.0.1.3680043.2.1125.71.1"); }

// Screen and image coordinates coincide here, so mouse points can be compared with vertices
// directly. The order of calls matters: SetInitialScreenPos starts the outline, then Move drags
// the newest vertex and FixatePoint ends that segment.
TEST(AnnotPolygon, ClicksAddVerticesUntilADragStartsElsewhere) {
    NTest::CShownImage shown;
    auto polygon = Polygon();
    polygon->SetInitialScreenPos(shown.context.get(), CPoint(20, 20), 0);
    // The rubber band follows the mouse; each click fixes it and starts the next.
    polygon->Move(CSize(60, 0), CPoint(20, 20));
    // The click leaves (80,20) in place and starts a new vertex on it. The next Move by (0,50)
    // carries that one to (80,70), and the one after the second click goes from there to (50,80).
    polygon->FixatePoint();
    polygon->Move(CSize(0, 50), CPoint(80, 20));
    polygon->FixatePoint();
    polygon->Move(CSize(-30, 10), CPoint(80, 70));
    EXPECT_EQ(Vertices(*polygon), "20,20 80,20 80,70 50,80") << "three clicked points and the mouse";
    EXPECT_TRUE(polygon->IsClosedContour());
    EXPECT_TRUE(polygon->IsCreating());

    // A drag that starts away from the outline moves the whole; the next click adds nothing.
    polygon->Move(CSize(5, 5), CPoint(55, 45));
    // The rubber vertex was at (50,80), but the last drag started at (55,45), so all four vertices
    // moved by (5,5). This click ends the creation and the count stays at four.
    polygon->FixatePoint();
    EXPECT_FALSE(polygon->IsCreating());
    EXPECT_EQ(Vertices(*polygon), "25,25 85,25 85,75 55,85");
    // A finished polygon's vertex is dragged alone.
    polygon->Move(CSize(-5, 0), CPoint(85, 75));
    // Only the third vertex, where the drag started, differs from the line before: 85 - 5 = 80.
    EXPECT_EQ(Vertices(*polygon), "25,25 85,25 80,75 55,85");
}

// Unlike the polygon, the freehand needs no FixatePoint between steps: every Move during creation
// appends a vertex. OnMoveCompleted ends the creation, and after that no drag may add or bend
// anything.
TEST(AnnotPolygon, AFreehandDragAddsAVertexPerStepAndLaterOnlyMovesWhole) {
    NTest::CShownImage shown;
    auto freehand = Freehand();
    freehand->SetInitialScreenPos(shown.context.get(), CPoint(30, 30), 0);
    CPoint at(30, 30);
    for (CSize step : {CSize(10, 0), CSize(10, 5), CSize(0, 10), CSize(-15, 5)}) {
        freehand->Move(step, at);
        // Keeps the start of each step at the end of the one before, as a real mouse would report
        // it. The polygon test above shows that a drag starting elsewhere can mean a move of the
        // whole.
        at.Offset(step.cx, step.cy);
    }
    // Six vertices come from four steps: two at the start point, then one per step, such as
    // (40,30) + (10,5) = (50,35).
    EXPECT_EQ(Vertices(*freehand), "30,30 30,30 40,30 50,35 50,45 35,50") << "vertex 1 stays at the start";
    freehand->OnMoveCompleted();
    // Wherever a later drag starts, even on the last vertex or the first, the outline moves whole.
    for (CPoint from : {CPoint(35, 50), CPoint(30, 30), CPoint(42, 38)}) {
        SCOPED_TRACE(testing::Message() << from.x << "," << from.y);
        // Taken anew in each round, because the outline keeps the shift of the rounds before.
        // Vertex 3 goes from (50,35) to (52,36), then (54,37), then (56,38). It is none of the
        // drag's starting points, so its shift shows that the rest follows too.
        const NVTransform::CPointImg before = freehand->GetImagePosition(3);
        freehand->Move(CSize(2, 1), from);
        // A click after the creation must not append a vertex as it would for a growing polygon;
        // the count below stays at 6.
        freehand->FixatePoint();
        EXPECT_EQ(freehand->GetVertexCount(), 6);
        EXPECT_EQ(freehand->GetImagePosition(3).x, before.x + 2);
        EXPECT_EQ(freehand->GetImagePosition(3).y, before.y + 1);
        freehand->OnMoveCompleted();
    }
}

// The same polygon is measured without a context, without a spacing and with one. The point list
// repeats its first point at the end to close the outline.
TEST(AnnotPolygon, StatisticsMeasureTheShoelaceAreaInTheSpacing) {
    NTest::CShownImage shown;
    auto polygon = Polygon();
    CVStatistics none;
    EXPECT_FALSE(polygon->ComputeStatistics(&none)) << "no image context";
    polygon->SetImageContext(shown.context.get());
    ASSERT_TRUE(polygon->SetImagePositions(RG<double>{10, 10, 20, 10, 20, 20, 10, 20, 10, 10}));
    CVStatistics uncalibrated;
    ASSERT_TRUE(polygon->ComputeStatistics(&uncalibrated));
    EXPECT_DOUBLE_EQ(uncalibrated.m_perimeter, 40);
    EXPECT_DOUBLE_EQ(uncalibrated.m_area, 100);
    EXPECT_FALSE(uncalibrated.m_areaCalibrated);
    // A filler that took the border pixels on both sides would count 11 x 11 = 121. The sum of
    // 6000 below then means a mean grey of 60.
    EXPECT_EQ(uncalibrated.m_count, 100u) << "the scan filler's pixels of a 10 x 10 square";
    EXPECT_DOUBLE_EQ(uncalibrated.m_sum, 6000);

    // The spacing changes on the context only and the polygon is not told, so the next
    // ComputeStatistics has to read it afresh. Lengths scale by 0.5 (40 to 20), areas by 0.5 x 0.5
    // (100 to 25).
    shown.context->SetPixelSpacing(0.5, 0.5);
    CVStatistics calibrated;
    ASSERT_TRUE(polygon->ComputeStatistics(&calibrated));
    EXPECT_DOUBLE_EQ(calibrated.m_perimeter, 20) << "millimetres";
    EXPECT_DOUBLE_EQ(calibrated.m_area, 25) << "square millimetres";
    EXPECT_TRUE(calibrated.m_perimeterCalibrated);
    EXPECT_TRUE(calibrated.m_areaCalibrated);

    // Clockwise or not, and with a concave corner: the area stays positive.
    ASSERT_TRUE(polygon->SetImagePositions(RG<double>{10, 10, 10, 20, 15, 15, 20, 20, 20, 10, 10, 10}));
    CVStatistics concave;
    ASSERT_TRUE(polygon->ComputeStatistics(&concave));
    // The notch (10,20), (15,15), (20,20) takes 10 x 5 / 2 = 25 from the square's 100, leaving
    // 18.75 after the spacing. This list runs the other way round: its shoelace sum is -150 where
    // the square's was +200, so the sign has to be dropped.
    EXPECT_DOUBLE_EQ(concave.m_area, (100 - 25) * 0.25);
}

// Each case reads a point list into a new annotation and, if that succeeds, writes it back and
// compares the numbers. A polygon insists on a closed list, while a polyline takes either form and
// remembers which it was.
TEST(AnnotPolygon, GraphicItemsOfAnyLength) {
    struct Case {
        const char* name;
        bool polyline;
        int existing; // vertices before reading
        RG<double> data;
        bool read;
        const char* vertices;
        // Compared only after a successful read, as are the vertices; in the failing rows both are
        // mere fillers.
        bool closed;
        // The number of the message expected in the log, or 0 for none.
        int logged;
    };
    // A closing point is not kept as a vertex: four points with the last equal to the first give
    // three vertices and a closed contour. In the third row the last point (0,1) misses the first
    // (0,0) by one, which is enough to refuse it for a polygon.
    const Case cases[] = {
        {"a closed polygon grows", false, 1, {0, 0, 10, 0, 10, 10, 0, 0}, true, "0,0 10,0 10,10", true, 0},
        {"fewer points than vertices fail silently", false, 4, {0, 0, 10, 0, 0, 0}, false, "", true, 0},
        {"an unclosed list for a polygon", false, 1, {0, 0, 10, 0, 10, 10, 0, 1}, false, "", true, 12829},
        {"an open polyline of three points", true, 1, {0, 0, 10, 0, 10, 10}, true, "0,0 10,0 10,10", false, 0},
        {"a polyline whose last point repeats the first", true, 1, {0, 0, 10, 0, 10, 10, 0, 0}, true, "0,0 10,0 10,10",
         true, 0},
        {"a polyline of one point", true, 1, {3, 4}, true, "3,4", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CTempDir dir;
        // Opened before the read, so that its messages are caught. It is declared after the
        // directory and therefore destroyed before it, while the log's folder still exists.
        NTest::CLogCapture log(dir / "log.txt");
        ref_ptr<CAnnotROIPolygon> annot = c.polyline ? ref_ptr<CAnnotROIPolygon>(new CAnnotPolyLine) : Polygon();
        // Five points with the last repeating the first give the four vertices the case asks for.
        // Its list then brings only three points, fewer than the annotation already has.
        if (c.existing > 1) {
            RG<double> square{0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
            ASSERT_TRUE(annot->SetImagePositions(square));
        }
        EXPECT_EQ(annot->ReadFrom(*NTest::PolylineItem(c.data), CVDisplayedArea()), c.read);
        if (c.read) {
            EXPECT_EQ(Vertices(*annot), c.vertices);
            EXPECT_EQ(annot->IsClosedContour(), c.closed);
            // Written back: the same points.
            NDcm::CSet again;
            // Writing has to add the closing point again: three vertices of a closed outline
            // become four points, those of an open one stay three.
            annot->WriteTo(&again, CVOrient(), false);
            RG<double> data;
            ASSERT_TRUE(again.GetValue(NAnnot::tagGraphicData, &data));
            EXPECT_EQ(std::vector<double>(data.begin(), data.end()), std::vector<double>(c.data.begin(), c.data.end()));
        }
        EXPECT_EQ(log.Logged(12829).size(), c.logged ? 1u : 0u);
        // These two messages belong to no case here, not even to the refused lists.
        EXPECT_EQ(log.Logged(12821).size() + log.Logged(12822).size(), 0u);
    }
}

// The mended grey: the value's high byte in, the grey times 257 out.
TEST(AnnotPolygon, PolygonalShutterAsPydicomWritesAndReadsIt) {
    // The shutter goes to a file, through pydicom and back, so both directions are checked against
    // an independent reader. After that pydicom writes files of its own for the reading side,
    // including incomplete ones and other shapes.
    NTest::CTempDir dir;
    auto polygon = Polygon(NVAnnot::ROI_SHUTTER);
    // The stored numbers are whole pixels counted from 1, so a position is rounded down and raised
    // by one: x 3.2 becomes column 4 and y 7.9 becomes row 8. The pair is stored as 8, 4.
    ASSERT_TRUE(polygon->SetImagePositions(RG<double>{3.2, 7.9, 20, 7.9, 12, 30.5, 3.2, 7.9}));
    polygon->SetShutterValue(200);
    auto state = State();
    polygon->WriteShutterTo(state.get());
    const std::string path = dir / "ours.dcm";
    ASSERT_TRUE(state->Save(CString::FromUtf8(path), CGUID(L"1.2.840.10008.1.2.1")));
    std::string out;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 -c \"import pydicom, sys\n"
                         "d = pydicom.dcmread(sys.argv[1])\n"
                         "print(d.ShutterShape, [int(v) for v in d.VerticesOfThePolygonalShutter], d.ShutterPresentationValue)\" '" +
                             path + "' 2>&1",
                         &out),
              0)
        << out;
    EXPECT_EQ(out, "POLYGONAL [8, 4, 8, 21, 31, 13] 51400\n") << "row then column, 1-based; 200 x 257";
    // Reads the saved file rather than the state in memory. Reading turns column 4 into 3.5, so
    // the fraction of 3.2 is lost, and 51400 / 256 gives back the grey 200.
    CDPresentationState saved(CString::FromUtf8(path));
    auto back = Polygon(NVAnnot::ROI_SHUTTER);
    ASSERT_TRUE(back->ReadShutterFrom(&saved));
    EXPECT_EQ(Vertices(*back), "3.5,7.5 20.5,7.5 12.5,30.5") << "the centres of the stored pixels";
    EXPECT_EQ(back->GetShutterValue(), 200);

    struct Case {
        const char* shutter; // pydicom statements
        bool read;
        const char* vertices;
        int value;
        int logged;
    };
    // The lists hold row before column: 1, 9 is row 1, column 9, hence the vertex (8.5,0.5). A
    // value of 0x8000 has the high byte 128, and a missing one reads as 0. A list that is absent
    // or has an odd count logs 12831; a shape not spelled exactly POLYGONAL logs 12830.
    const Case cases[] = {
        {"d.ShutterShape = 'POLYGONAL'; d.VerticesOfThePolygonalShutter = [1, 1, 1, 9, 9, 9]; "
         "d.ShutterPresentationValue = 0x8000",
         true, "0.5,0.5 8.5,0.5 8.5,8.5", 128, 0},
        {"d.ShutterShape = 'POLYGONAL'; d.VerticesOfThePolygonalShutter = [1, 1, 1, 9, 9, 9]", true,
         "0.5,0.5 8.5,0.5 8.5,8.5", 0, 0},
        {"d.ShutterShape = 'POLYGONAL'; d.VerticesOfThePolygonalShutter = [1, 1, 1, 9, 9]", false, "", 0, 12831},
        {"d.ShutterShape = 'POLYGONAL'", false, "", 0, 12831},
        {"d.ShutterShape = 'RECTANGULAR'; d.ShutterLeftVerticalEdge = 1; d.ShutterRightVerticalEdge = 100; "
         "d.ShutterUpperHorizontalEdge = 1; d.ShutterLowerHorizontalEdge = 50",
         false, "", 0, 12830},
        {"d.ShutterShape = 'polygonal'; d.VerticesOfThePolygonalShutter = [1, 1, 1, 9, 9, 9]", false, "", 0, 12830},
    };
    // pydicom writes every case's file in one run.
    std::string script = "import pydicom, sys\n"
                         "from pydicom.dataset import Dataset, FileMetaDataset\n"
                         "from pydicom.uid import ExplicitVRLittleEndian\n"
                         "def save(path, shutter):\n"
                         "    d = Dataset(); d.file_meta = FileMetaDataset()\n"
                         "    d.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
                         "    d.SOPClassUID = d.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.11.1'\n"
                         "    d.SOPInstanceUID = d.file_meta.MediaStorageSOPInstanceUID = '1.2.3.71.2'\n"
                         "    exec(shutter)\n"
                         "    d.is_little_endian = True; d.is_implicit_VR = False\n"
                         "    d.save_as(path, write_like_original=False)\n";
    // The case's index in the array, got from its address, names the file; the loop must therefore
    // run over references, not copies. The statements use single quotes because they are placed
    // inside a double-quoted Python string.
    for (const Case& c : cases)
        script += "save(sys.argv[1] + '/peer" + std::to_string(&c - cases) + ".dcm', \"" + c.shutter + "\")\n";
    {
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before Python starts.
        std::ofstream(dir / "peers.py") << script;
    }
    ASSERT_EQ(NTest::Run("/usr/bin/python3 '" + (dir / "peers.py") + "' '" + dir.Path() + "' 2>&1", &out), 0) << out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shutter);
        const std::string peer = dir / ("peer" + std::to_string(&c - cases) + ".dcm");
        NTest::CLogCapture log(dir / (std::to_string(&c - cases) + ".log"));
        CDPresentationState read(CString::FromUtf8(peer));
        auto shape = Polygon(NVAnnot::ROI_SHUTTER);
        EXPECT_EQ(shape->ReadShutterFrom(&read), c.read);
        EXPECT_EQ(Vertices(*shape), c.vertices) << "a failed read leaves no vertex";
        if (c.read) {
            EXPECT_EQ(shape->GetShutterValue(), c.value);
            EXPECT_EQ(shape->GetText(), L"Shutter");
        }
        if (c.logged) {
            EXPECT_EQ(log.Logged(c.logged).size(), 1u);
        }
    }
}

// DCMTK reads our polygon where we paint it: dcmp2pgm's picture, with what
// lies outside the polygon it read painted by PIL, against our surface.
TEST(AnnotPolygon, DcmtkMasksThePixelsOurSurfaceMasks) {
    ASSERT_EQ(NTest::Run("command -v dcmp2pgm >/dev/null"), 0) << "DCMTK's dcmp2pgm is needed";
    const int size = 80;
    NTest::CShownImage shown(size);
    // Taken before the shutter is painted. It serves as the expected colour of each pixel left
    // open, which works because the picture is uniform.
    const unsigned inside = shown.Pixel(40, 40);
    auto polygon = Polygon(NVAnnot::ROI_SHUTTER);
    polygon->SetImageContext(shown.context.get());
    // A concave outline with vertices off the pixel centres.
    ASSERT_TRUE(polygon->SetImagePositions(
        RG<double>{9.5, 9.5, 60.2, 12.7, 45.5, 40.5, 70.5, 70.5, 20.9, 64.1, 9.5, 9.5}));
    auto state = State();
    polygon->WriteShutterTo(state.get());
    // What our surface paints is what was read back from the stored vertices.
    auto back = Polygon(NVAnnot::ROI_SHUTTER);
    // Reading back moves the vertices to pixel centres, for example (60.2,12.7) to (60.5,12.5).
    // DCMTK gets those same stored points, so both sides fill one outline.
    ASSERT_TRUE(back->ReadShutterFrom(state.get()));
    back->SetImageContext(shown.context.get());
    // The state was written before any grey was set on the polygon, so the value is given to the
    // copy directly.
    back->SetShutterValue(200);
    back->ApplyShutter();

    NTest::CTempDir dir;
    const std::string path = dir / "ours.dcm", masked = dir / "masked.raw";
    polygon->SetShutterValue(200);
    // Writes the shutter again, now with the grey 200, which has to be set first to reach the
    // file.
    polygon->WriteShutterTo(state.get());
    ASSERT_TRUE(state->Save(CString::FromUtf8(path), CGUID(L"1.2.840.10008.1.2.1")));
    std::string out;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_SHUTTER_PEER "' '" + path + "' '" + dir.Path() + "' 80 80 '" + masked +
                             "' 2>&1",
                         &out),
              0)
        << out;
    // DCMTK prints column before row: the vertex (60.2,12.7) appears as 61\13.
    EXPECT_NE(out.find("Polygonal shutter: points=5 coordinates=10\\10, 61\\13, 46\\41, 71\\71, 21\\65"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Shutter presentation value: 0xc8c8"), std::string::npos) << out;
    std::ifstream file(masked, std::ios::binary);
    const std::string theirs((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The peer writes one byte per pixel, row by row. The lookup below indexes without a check, so
    // the size must be right first.
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(size * size));
    // The cast is needed where char is signed: the byte 200 would otherwise read as -56 and never
    // match.
    auto shuttered = [&](int x, int y) { return static_cast<unsigned char>(theirs[static_cast<std::size_t>(y * size + x)]) == 200; };
    int compared = 0, wrong = 0, shut = 0;
    // The outermost rows and columns are left out, so that the neighbours at -1 and +1 stay inside
    // the picture.
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x) {
            // Edges aside: the two fillers may round a border pixel either way.
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) edge |= shuttered(x + dx, y + dy) != shuttered(x, y);
            if (edge) continue;
            ++compared;
            shut += shuttered(x, y);
            const unsigned expected = shuttered(x, y) ? 0xC8C8C8u : inside;
            // The counter rises only on a mismatch. The first four are reported with their place,
            // the rest are just counted for the check after the loop.
            if (shown.Pixel(x, y) != expected && ++wrong < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown.Pixel(x, y);
        }
    EXPECT_EQ(wrong, 0);
    // Keeps the test from passing on too few pixels: of the 78 x 78 = 6084 visited, more than 3200
    // must remain after the edges are skipped.
    EXPECT_GT(compared, size * size / 2);
    EXPECT_GT(shut, 1000) << "most of the picture lies outside";
}

} // namespace polygon_test
