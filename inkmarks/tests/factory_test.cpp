// The annotation factory: every type made as its class, a presentation
// state that DCMTK's dcmpsmk made and pydicom filled as other programs
// write annotations (most without the workstation's keyword), display
// shutters of every shape, and the older versions' marks kept inside images,
// placed from patient coordinates onto the pixels the peer put them at.
#include "inkmarks/annotangle.h"
#include "inkmarks/annotcutlineset.h"
#include "inkmarks/annotdistance.h"
#include "inkmarks/annotfactory.h"
#include "inkmarks/annotpoint.h"
#include "inkmarks/annotpolyline.h"
#include "inkmarks/annotprobe.h"
#include "inkmarks/annotroibox.h"
#include "inkmarks/annotroiellipse.h"
#include "inkmarks/annotroipolygon.h"
#include "inkmarks/annottext.h"
#include "modelcore/image.h"
#include "modelcore/presentationstate.h"
#include "pixelvane/displayedarea.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <typeindex>
#include <vector>

namespace {

// The interpreter and the script both come from string macros that the build must define. Peer
// appends the arguments to this prefix.
const std::string kPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_FACTORY_PEER;

// The concrete class, by name.
std::string Kind(const CVAnnot* annot) {
    // A null pointer gets a name of its own, so a refused creation can be compared in the tables
    // like any other result.
    if (!annot) return "none";
    static const std::vector<std::pair<std::type_index, const char*>> kinds = {
        {typeid(CAnnotMarker), "marker"},       {typeid(CAnnotText), "text"},
        {typeid(CAnnotProbe), "probe"},         {typeid(CAnnotDistance), "distance"},
        {typeid(CAnnotAngle), "angle"},         {typeid(CAnnotCOBB), "cobb"},
        {typeid(CAnnotROIBox), "box"},          {typeid(CAnnotROIEllipse), "ellipse"},
        {typeid(CAnnotROIPolygon), "polygon"},  {typeid(CAnnotROIFreehand), "freehand"},
        {typeid(CAnnotCutlineset), "cutlines"}, {typeid(CAnnotSpineLabel), "spinelabel"},
        {typeid(CAnnotPoint), "point"},         {typeid(CAnnotPolyLine), "polyline"},
    };
    // Compares the exact dynamic type, not with dynamic_cast, so an object of a derived class is
    // not taken for its base. A class outside the table gives "other" and fails the comparison.
    for (const auto& [type, name] : kinds)
        if (type == std::type_index(typeid(*annot))) return name;
    return "other";
}

// "x,y x,y ..." of the vertices, to a micro-pixel.
std::string Positions(const CVAnnot* annot) {
    // Vertices are read through CAnnotImpl. An annotation of another class, or a null pointer,
    // gives an empty string.
    const auto* impl = dynamic_cast<const CAnnotImpl*>(annot);
    if (!impl) return "";
    std::string out;
    for (int i = 0; i < impl->GetVertexCount(); ++i) {
        char text[64];
        // Adding 0.0 turns a negative zero into a plain one, so it prints as "0" and not "-0". Six
        // significant digits absorb rounding noise: 49.99999999 prints as 50.
        std::snprintf(text, sizeof text, "%s%.6g,%.6g", i ? " " : "", impl->GetImagePosition(i).x + 0.0,
                      impl->GetImagePosition(i).y + 0.0);
        out += text;
    }
    return out;
}

class AnnotFactory : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. One test takes the first entry of the factory
    // list, which has to be filled by then.
    static void SetUpTestSuite() { RegisterAnnotFactory(); }
    NTest::CTempDir m_dir;

    // Runs the peer script and returns what it printed. Error output is merged in, so a failure
    // shows the script's own message. The check is EXPECT because a fatal ASSERT cannot be used in
    // a function that returns a value, so the calling test goes on after a failure.
    std::string Peer(const std::string& args) {
        std::string out;
        EXPECT_EQ(NTest::Run(kPeer + " " + args + " 2>&1", &out), 0) << out;
        return out;
    }
};

TEST_F(AnnotFactory, EveryTypeIsMadeAsItsClass) {
    struct Case {
        int type;
        NVAnnot::EROIType role;
        const char* kind;
        int madeType; // the identity record's type
        NVAnnot::EROIType madeRole;
    };
    // The type asked for and the type reported can differ: 15 and 16 both make a polyline that
    // reports 9, and 17 and 18 make an ellipse that reports 8. For 18 the shutter role asked for
    // is replaced by the measuring one. 12, 19 and -1 make nothing, so their last two columns are
    // not looked at.
    const Case cases[] = {
        {0, NVAnnot::ROI_NONE, "marker", 0, NVAnnot::ROI_NONE},
        {1, NVAnnot::ROI_NONE, "text", 1, NVAnnot::ROI_NONE},
        {2, NVAnnot::ROI_NONE, "probe", 2, NVAnnot::ROI_NONE},
        {3, NVAnnot::ROI_NONE, "distance", 3, NVAnnot::ROI_NONE},
        {4, NVAnnot::ROI_NONE, "distance", 4, NVAnnot::ROI_NONE},
        {5, NVAnnot::ROI_NONE, "angle", 5, NVAnnot::ROI_NONE},
        {6, NVAnnot::ROI_NONE, "cobb", 6, NVAnnot::ROI_NONE},
        {7, NVAnnot::ROI_INV_WINDOW, "box", 7, NVAnnot::ROI_INV_WINDOW},
        {8, NVAnnot::ROI_SHUTTER, "ellipse", 8, NVAnnot::ROI_SHUTTER},
        {9, NVAnnot::ROI_MEASURE, "polygon", 9, NVAnnot::ROI_MEASURE},
        {10, NVAnnot::ROI_SHUTTER, "freehand", 10, NVAnnot::ROI_SHUTTER},
        {11, NVAnnot::ROI_NONE, "cutlines", 11, NVAnnot::ROI_NONE},
        {12, NVAnnot::ROI_MEASURE, "none", 0, NVAnnot::ROI_NONE},
        {13, NVAnnot::ROI_NONE, "spinelabel", 13, NVAnnot::ROI_NONE},
        {14, NVAnnot::ROI_NONE, "point", 14, NVAnnot::ROI_NONE},
        {15, NVAnnot::ROI_NONE, "polyline", 9, NVAnnot::ROI_NONE},
        {16, NVAnnot::ROI_NONE, "polyline", 9, NVAnnot::ROI_NONE},
        // Circles and ellipses of other programs are measuring regions.
        {17, NVAnnot::ROI_NONE, "ellipse", 8, NVAnnot::ROI_MEASURE},
        {18, NVAnnot::ROI_SHUTTER, "ellipse", 8, NVAnnot::ROI_MEASURE},
        {19, NVAnnot::ROI_NONE, "none", 0, NVAnnot::ROI_NONE},
        {-1, NVAnnot::ROI_NONE, "none", 0, NVAnnot::ROI_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The table holds plain integers and casts them, so it can also ask for -1 and other
        // values that have no class.
        const ref_ptr<CVAnnot> made = CVAnnot::CreateInstance(static_cast<NVAnnot::EType>(c.type), c.role);
        ASSERT_EQ(Kind(made.get()), c.kind);
        if (!made) continue;
        EXPECT_EQ(made->GetType(), c.madeType);
        EXPECT_EQ(made->GetROIType(), c.madeRole);
    }
    // Cut lines also have a creation call of their own on the factory, which must give the same
    // class even when passed null.
    const ref_ptr<CVAnnotCLS> cutlines = NVAnnot::CFactory::GetFactories().front()->CreateCLSInstance(nullptr);
    EXPECT_EQ(Kind(cutlines.get()), "cutlines");
}

// Works in three steps, each needing the file before it: a peer makes an image, dcmpsmk makes a
// presentation state for that image, and the factory peer writes a copy with annotations added.
// The copy is then loaded, and its items are turned into annotations one by one.
TEST_F(AnnotFactory, AnotherProgramsPresentationStateGivesEachItemItsKind) {
    ASSERT_EQ(NTest::Run("command -v dcmpsmk >/dev/null"), 0) << "DCMTK's dcmpsmk is needed";
    const std::string image = m_dir / "img.dcm", made = m_dir / "made.dcm", mixed = m_dir / "mixed.dcm";
    std::string out;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_ANNOT_PEER + " make " + image +
                             " 1.2.826.0.1.3680043.71.1 1.2.826.0.1.3680043.71.1.2 1.2.826.0.1.3680043.71.1.2.1 2>&1",
                         &out),
              0)
        << out;
    ASSERT_EQ(NTest::Run("dcmpsmk " + image + " " + made + " 2>&1", &out), 0) << out;
    Peer("gsps " + made + " " + mixed);
    CDPresentationState state{CString::FromUtf8(mixed)};
    ASSERT_TRUE(state.Load());
    const NDcm::CSequence* annotations = state.GetSet()->GetSequence(NDcm::CTag(0x0070, 0x0001));
    ASSERT_TRUE(annotations);
    ASSERT_EQ(annotations->GetSize(), 1);
    struct Expected {
        const char* kind;
        NVAnnot::EROIType role;
        const char* positions;
    };
    // The rows stand in the order of the items in the file. An item with a private keyword becomes
    // the class the keyword names; the others follow their Graphic Type, and an unknown type falls
    // back to a polyline.
    const Expected graphics[] = {
        {"distance", NVAnnot::ROI_NONE, "10,10 50,30"},                 // private keyword
        {"polyline", NVAnnot::ROI_NONE, "20,20 40,25 60,20"},           // POLYLINE
        {"polyline", NVAnnot::ROI_NONE, "70,70 80,90 100,70 110,90"},   // INTERPOLATED
        {"ellipse", NVAnnot::ROI_MEASURE, "80,100 100,80 120,100 100,120"}, // CIRCLE
        {"ellipse", NVAnnot::ROI_MEASURE, "30,150 50,140 70,150 50,160"},   // ELLIPSE
        {"point", NVAnnot::ROI_NONE, "33,44"},                          // POINT
        {"polyline", NVAnnot::ROI_NONE, "5,5 15,25 25,5"},              // unknown Graphic Type
        {"polygon", NVAnnot::ROI_MEASURE, "120,20 160,20 140,60"},      // private keyword
        {"angle", NVAnnot::ROI_NONE, "150,150 120,150 150,120"},        // private keyword
    };
    // Without a keyword, a visible anchor point decides between a marker and a plain text. A null
    // position means the vertices are not compared.
    const Expected texts[] = {
        {"marker", NVAnnot::ROI_NONE, nullptr}, // Anchor Point Visibility "Y"
        {"text", NVAnnot::ROI_NONE, nullptr},   // "N"
        {"probe", NVAnnot::ROI_NONE, "12,180"}, // private keyword
    };
    const CVDisplayedArea area;
    for (bool text : {false, true}) {
        // Text objects and graphic objects are kept in two separate sequences of the same
        // annotation item, so the loop runs once for each.
        const NDcm::CSequence* items = annotations->GetAt(0).GetSequence(NDcm::CTag(0x0070, text ? 0x0008 : 0x0009));
        ASSERT_TRUE(items);
        // The two arrays differ in length and decay to a pointer here, which loses their size. The
        // counts below therefore have to be kept in step with the tables.
        const auto* expected = text ? texts : graphics;
        const int count = text ? 3 : 9;
        ASSERT_EQ(items->GetSize(), count);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(text ? "text " : "graphic ") + std::to_string(i));
            const ref_ptr<CVAnnot> annot = CVAnnot::CreateAnnotFrom(items->GetAt(i), area);
            ASSERT_EQ(Kind(annot.get()), expected[i].kind);
            EXPECT_EQ(annot->GetROIType(), expected[i].role);
            // Comparing a string with a null pointer would be undefined, so the rows without
            // positions are skipped.
            if (expected[i].positions) {
                EXPECT_EQ(Positions(annot.get()), expected[i].positions);
            }
        }
    }
    // The texts keep what they say.
    const NDcm::CSequence* items = annotations->GetAt(0).GetSequence(NDcm::CTag(0x0070, 0x0008));
    EXPECT_EQ(CVAnnot::CreateAnnotFrom(items->GetAt(0), area)->GetText(), L"arrow");
    EXPECT_EQ(CVAnnot::CreateAnnotFrom(items->GetAt(1), area)->GetText(), L"note");
}

// Stored positions may lie anywhere: a region read from them still gives a
// rectangle in whole pixels (found by the fuzz target).
TEST_F(AnnotFactory, ARegionFarOutsideTheImageStillMeasures) {
    // Builds by hand a closed polyline of five two-dimensional points, the last repeating the
    // first. The keyword makes it a region, and its four corners make it a box.
    NDcm::CSet item;
    item.InsertValue(NDcm::CTag(0x4105, 0x1001), L"ROI");
    item.InsertValue(NDcm::CTag(0x0070, 0x0005), L"PIXEL");
    item.InsertValue(NDcm::CTag(0x0070, 0x0020), 2);
    item.InsertValue(NDcm::CTag(0x0070, 0x0021), 5);
    item.InsertValue(NDcm::CTag(0x0070, 0x0022), RG<double>{-1e18, -1e18, -1e18, 1e18, 1e18, 1e18, 1e18, -1e18,
                                                            -1e18, -1e18});
    item.InsertValue(NDcm::CTag(0x0070, 0x0023), L"POLYLINE");
    const ref_ptr<CVAnnot> region = CVAnnot::CreateAnnotFrom(item, CVDisplayedArea());
    ASSERT_EQ(Kind(region.get()), "box");
    // The corners at 1e18 are far beyond what an int holds, and converting such a double directly
    // is undefined. The sides must keep their signs, and the width must stay positive: a rectangle
    // reaching from the lowest to the highest int would overflow it.
    const CRect rect = region->GetRectImgROI();
    EXPECT_LT(rect.left, 0);
    EXPECT_GT(rect.right, 0);
    EXPECT_GT(rect.Width(), 0);
}

TEST_F(AnnotFactory, ShuttersOfEveryShapeLoadByTheirShapeOrOurKeyword) {
    struct Case {
        const char* shape;
        const char* keyword;
        const char* kind;
        CRect rect; // of the shape made
        int logged;
        const char* further = ""; // the kinds of the further shapes, with their rectangles
    };
    // An empty rectangle means that it is not compared, as for the polygon and freehand shapes. A
    // backslash separates the shapes of a combined shutter, and the first one decides the class
    // unless a keyword names it.
    const Case cases[] = {
        {"RECTANGULAR", nullptr, "box", {10, 20, 40, 50}, 0},
        {"CIRCULAR", nullptr, "ellipse", {15, 35, 65, 85}, 0},
        {"POLYGONAL", nullptr, "polygon", {}, 0},
        // A combined shutter: the first shape with the others as its further shapes.
        {"RECTANGULAR\\CIRCULAR", nullptr, "box", {10, 20, 40, 50}, 0, "ellipse 15,35,65,85"},
        {"CIRCULAR\\POLYGONAL\\RECTANGULAR", nullptr, "ellipse", {15, 35, 65, 85}, 0,
         "polygon 4,8,40,30 box 10,20,40,50"},
        // A further shape this system does not draw is left out, logged.
        {"RECTANGULAR\\TRIANGULAR", nullptr, "box", {10, 20, 40, 50}, 12836},
        // Shapes are compared exactly.
        {"rectangular", nullptr, "none", {}, 12836},
        {"TRIANGULAR", nullptr, "none", {}, 12836},
        // Our keyword names the class that reads the shutter.
        {"POLYGONAL", "SHUTTER_FREEHAND", "freehand", {}, 0},
        {"POLYGONAL\\RECTANGULAR", "SHUTTER_FREEHAND", "freehand", {}, 0, "box 10,20,40,50"},
    };
    int n = 0;
    ref_ptr<CVAnnot> firstBox;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string path = m_dir / "shutter.dcm";
        // The single quotes keep the shell from taking the backslash between two shapes as an
        // escape.
        Peer("shutter " + path + " '" + c.shape + "'" + (c.keyword ? std::string(" ") + c.keyword : ""));
        // Every case gets a log file of its own, so the count of messages below covers this case
        // alone. The capture starts before the state is loaded, to catch messages from loading as
        // well.
        NTest::CLogCapture log(m_dir / ("shutter" + std::to_string(++n) + ".log"));
        CDPresentationState state{CString::FromUtf8(path)};
        ASSERT_TRUE(state.Load());
        const ref_ptr<CVAnnot> shutter = CVAnnot::CreateShutterFrom(&state);
        ASSERT_EQ(Kind(shutter.get()), c.kind);
        if (shutter) {
            EXPECT_EQ(shutter->GetROIType(), NVAnnot::ROI_SHUTTER);
            // The rectangle is that of the first shape alone. RECTANGULAR\CIRCULAR still gives
            // 10,20,40,50 although the circle reaches to 65,85.
            if (!c.rect.IsRectEmpty()) {
                EXPECT_EQ(shutter->GetRectImgROI(), c.rect);
            }
            std::string further;
            // The cast to a reference throws if the shutter is not a region class, which fails the
            // test. The further shapes are joined into one string in their order, so a missing,
            // extra or swapped shape shows up in a single comparison.
            for (const ref_ptr<CAnnotROIBase>& shape : dynamic_cast<CAnnotROIBase&>(*shutter).GetFurtherShapes()) {
                const CRect r = shape->GetRectImgROI();
                EXPECT_EQ(shape->GetROIType(), NVAnnot::ROI_SHUTTER);
                further += (further.empty() ? "" : " ") + Kind(shape.get()) + " " + std::to_string(r.left) + "," +
                           std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
            }
            EXPECT_EQ(further, c.further);
            // Looks at the first character, which is zero just when the string is empty.
            EXPECT_EQ(shutter->HasFurtherShutterShapes(), *c.further != 0);
            // A copy has the further shapes too; the same rectangle without them is another shutter.
            EXPECT_TRUE(shutter->Equals(shutter->CreateCopy().get()));
            if (Kind(shutter.get()) == "box") {
                // The first case is the plain rectangle, and later boxes are compared with it.
                // RECTANGULAR\CIRCULAR must differ, while RECTANGULAR\TRIANGULAR must be equal,
                // because the shape left out leaves no trace in the shutter.
                if (!firstBox) firstBox = shutter;
                EXPECT_EQ(firstBox->Equals(shutter.get()), *c.further == 0);
            }
        }
        // The message is expected once per shutter, both when a further shape is dropped and when
        // nothing can be made at all.
        if (c.logged) {
            const std::vector<std::string> lines = log.Logged(c.logged);
            ASSERT_EQ(lines.size(), 1u) << log.Text();
        }
        EXPECT_TRUE(log.Logged(13216).empty());
    }
    // No presentation state gives no shutter.
    EXPECT_FALSE(CVAnnot::CreateShutterFrom(nullptr));
}

// The four files differ in how their scale is found, yet share one table of expected pixels. An
// error in one way of scaling thus shows up as a shifted position in that kind alone.
TEST_F(AnnotFactory, LegacyMarksLandOnThePixelsThePeerPlacedThemAt) {
    // The same pixels whether the scale comes from Pixel Spacing with a
    // sagittal plane, from an A4 cassette either way round, or (cassette
    // unreadable) is one millimetre per pixel.
    for (const char* kind : {"patient", "portrait", "landscape", "unparsable"}) {
        SCOPED_TRACE(kind);
        const std::string path = m_dir / (std::string(kind) + ".dcm");
        Peer("legacy " + path + " " + kind);
        NTest::CLogCapture log(m_dir / (std::string(kind) + ".log"));
        CDImage image{CString::FromUtf8(path)};
        RGR<CVAnnot> annots;
        ASSERT_TRUE(NVAnnot::CFactory::CreateAnnotsFromLegacy(&image, 0, &annots));
        struct Expected {
            const char* kind;
            const char* positions;
        };
        // The box is given by its four corners and the ellipse by the ends of its axes: 100 to 140
        // across and 40 to 60 down, around the centre (120, 50).
        const Expected expected[] = {
            {"marker", "10,20 30,5"},
            {"distance", "10,10 50,30"},
            {"cobb", "10,60 50,60 50,100 10,90"},
            {"box", "20,30 20,70 60,70 60,30"},
            {"ellipse", "100,50 120,40 140,50 120,60"},
            {"text", "70,80"},
        };
        // Fatal, because the loop and the checks after it index the six entries directly.
        ASSERT_EQ(annots.GetSize(), 6);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Kind(annots[i]), expected[i].kind);
            EXPECT_EQ(Positions(annots[i]), expected[i].positions);
            EXPECT_EQ(annots[i]->GetJustify(), NVAnnot::JUSTIFY_LEFT);
        }
        EXPECT_EQ(annots[0]->GetText(), L"here");
        EXPECT_EQ(annots[0]->GetColor(), RGB(255, 0, 0));
        EXPECT_EQ(annots[0]->GetLineStyle(), 3); // "dash dot"
        EXPECT_EQ(annots[1]->GetLineStyle(), 2);
        EXPECT_EQ(annots[3]->GetColor(), RGB(0, 255, 0));
        EXPECT_EQ(annots[5]->GetText(), L"odd style");
        // The line style "wavy" is unknown, so this mark falls back to style 0 and is kept with
        // its text. The fallback is logged once, as checked next.
        EXPECT_EQ(annots[5]->GetLineStyle(), 0);
        // The messages are counted before the second frame is read, so they belong to frame 0
        // alone.
        EXPECT_EQ(log.Logged(11546).size(), 1u) << log.Text(); // "wavy"
        EXPECT_EQ(log.Logged(11532).size(), 1u) << log.Text(); // empty keyword
        // The unreadable cassette is logged once for the whole frame and not once per mark. The
        // other three kinds find their scale and must not log it.
        EXPECT_EQ(log.Logged(11615).size(), std::string(kind) == "unparsable" ? 1u : 0u)
            << log.Text();

        // The next frame has its own mark only.
        RGR<CVAnnot> second;
        // Frames count from 0. A fresh array is passed, so the single entry cannot be left over
        // from the first frame, and its positions differ from those of that frame's distance.
        ASSERT_TRUE(NVAnnot::CFactory::CreateAnnotsFromLegacy(&image, 1, &second));
        ASSERT_EQ(second.GetSize(), 1);
        EXPECT_EQ(Kind(second[0]), "distance");
        EXPECT_EQ(Positions(second[0]), "0,0 9,9");
    }
}

} // namespace
