// The annotation kinds in one presentation state: drawn by the mouse on a
// surface of the image, saved, judged by dciodvfy and dcmpschk, read by
// pydicom through our private creators (Graphic Data in PIXEL units,
// closed contours ending on their first point), and read back from the
// file into annotations that equal the saved ones, history included. The
// Qt backend (for text layout) comes with the drawing tests' program.
#include "basecraft/guidgen.h"
#include "basecraft/userinfo.h"
#include "inkmarks/annotcutlineset.h"
#include "inkmarks/annotdistance.h"
#include "inkmarks/annotroibox.h"
#include "inkmarks/annotroiellipse.h"
#include "inkmarks/annottext.h"
#include "modelcore/imagestack.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/surfacegdi.h"

#include "annotstate.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const NVAnnot::INFO kBoxInfo{NVAnnot::TYPE_RECTANGLE, 127, true, false};
const NVAnnot::INFO kEllipseInfo{NVAnnot::TYPE_ELLIPSE_REGION, 130, true, false};

// One row drives both halves of the test: the annotation is drawn and saved from it, and later an
// empty one of the same kind is made from it to read the file into. A null text leaves the
// annotation's own text alone, and a zero drag means a press without movement.
struct CKind {
    const char* name;
    // A factory and not a finished annotation, because the row is used twice and the object read
    // back must share nothing with the one drawn.
    std::function<ref_ptr<CVAnnot>()> make;
    CPoint at;   // where the mouse goes down
    // Keep both components even: the drag is made in two halves by integer division, so an odd
    // value would end one pixel short.
    CSize drag;  // and how far it is dragged
    const wchar_t* text;
    CCtlFontInfo::EOrientation orientation;
};

TEST(AnnotPresentationState, EveryKindPassesThePeersAndReadsBackEqual) {
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"70");
    NTest::CTempDir dir;
    NTest::CAnnotState stored(dir.Path());
    ASSERT_EQ(stored.error, "");
    stored.context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
    stored.context->SetShowImageAnnots(true);
    CVSurfaceGDI surface(nullptr, eDisplayColor);
    // The positions in the table below are pixels of this 200 by 200 picture at zoom 1, so a row's
    // press and its press plus drag have to stay within it.
    ASSERT_TRUE(surface.DrawImage(stored.context.get(), CSize(200, 200), 1.0)) << surface.GetDrawingErrorText().ToUtf8();

    const CKind kinds[] = {
        {"distance", [] { return ref_ptr<CVAnnot>(new CAnnotDistance); }, {20, 20}, {60, 30}, nullptr,
         CCtlFontInfo::ORIENTATION_0},
        {"profile", [] { return ref_ptr<CVAnnot>(new CAnnotDistance(true)); }, {20, 150}, {100, 0}, nullptr,
         CCtlFontInfo::ORIENTATION_0},
        {"rectangle", [] { return ref_ptr<CVAnnot>(new CAnnotROIBox(kBoxInfo, NVAnnot::ROI_MEASURE)); }, {100, 20},
         {50, 40}, nullptr, CCtlFontInfo::ORIENTATION_0},
        {"ellipse", [] { return ref_ptr<CVAnnot>(new CAnnotROIEllipse(kEllipseInfo, NVAnnot::ROI_MEASURE)); },
         {110, 100}, {60, 40}, nullptr, CCtlFontInfo::ORIENTATION_0},
        {"inverted-window rectangle",
         [] { return ref_ptr<CVAnnot>(new CAnnotROIBox(kBoxInfo, NVAnnot::ROI_INV_WINDOW)); }, {30, 60}, {40, 40},
         nullptr, CCtlFontInfo::ORIENTATION_0},
        {"inverted-window ellipse",
         [] { return ref_ptr<CVAnnot>(new CAnnotROIEllipse(kEllipseInfo, NVAnnot::ROI_INV_WINDOW)); }, {120, 150},
         {40, 30}, nullptr, CCtlFontInfo::ORIENTATION_0},
        {"text", [] { return ref_ptr<CVAnnot>(new CAnnotText); }, {40, 120}, {0, 0}, L"Upright",
         CCtlFontInfo::ORIENTATION_0},
        {"turned text", [] { return ref_ptr<CVAnnot>(new CAnnotText); }, {170, 40}, {0, 0}, L"Turned",
         CCtlFontInfo::ORIENTATION_90},
        {"marker", [] { return ref_ptr<CVAnnot>(new CAnnotMarker); }, {68, 132}, {0, 0}, L"M",
         CCtlFontInfo::ORIENTATION_0},
    };
    std::vector<ref_ptr<CVAnnot>> annots;
    std::vector<const CVAnnot*> saved;
    for (const CKind& k : kinds) {
        SCOPED_TRACE(k.name);
        ref_ptr<CVAnnot> annot = k.make();
        // Turned before it is placed; the annotation that reads the file back is prepared the same
        // way.
        if (k.orientation != CCtlFontInfo::ORIENTATION_0) {
            CCtlFontInfo font = annot->GetFontInfo();
            font.SetOrientation(k.orientation);
            annot->SetFontInfo(font);
        }
        annot->SetInitialScreenPos(stored.context.get(), k.at, 0);
        CPoint at = k.at;
        // The distance goes down at 20,20 and moves by 30,15 twice, through 50,35 to 80,50. Either
        // component is enough to count as a drag, as the level profile shows; the texts and the
        // marker skip the loop.
        for (int step = 0; step < 2 && (k.drag.cx || k.drag.cy); ++step) {
            annot->Move(CSize(k.drag.cx / 2, k.drag.cy / 2), at);
            at.Offset(k.drag.cx / 2, k.drag.cy / 2);
        }
        annot->OnMoveCompleted();
        if (k.text) annot->SetText(k.text);
        // Nothing has called Draw on the annotation, so the rectangle must come from the placing,
        // moving and text calls above.
        EXPECT_FALSE(dynamic_cast<CAnnotImpl&>(*annot).GetRectDrawn().IsRectEmpty()) << "drawn where it was made";
        // This vector keeps the annotations alive; the one filled next holds bare pointers to the
        // same objects in the same order.
        annots.push_back(annot);
        saved.push_back(annot.get());
    }

    // A cutline set of sagittal slices through the image.
    CDSeries* sagittal = stored.AddSagittalSeries();
    ASSERT_TRUE(sagittal) << stored.error;
    ref_ptr<CDImageStack> stack(new CDImageStack(sagittal, true));
    ref_ptr<CAnnotCutlineset> cutlines(new CAnnotCutlineset(stack.get()));
    stored.context->SetCutlinesShow(CUTLINES_ALL);
    cutlines->SetImageContext(stored.context.get());
    cutlines->Draw();
    EXPECT_EQ(cutlines->GetCutlineCount(), 5);
    // Two smart pointers made from one bare pointer share the object, which works because the
    // reference count lives in the object itself. The set goes in last, after the table's kinds,
    // since the loop at the end takes an index past the table for the cutline set.
    annots.push_back(ref_ptr<CVAnnot>(cutlines.get()));
    saved.push_back(cutlines.get());

    std::string path, out;
    ASSERT_EQ(stored.Save(saved, "kinds.dcm", &path), "");
    EXPECT_EQ(NTest::CAnnotState::PeerComplaints(path), "");

    // pydicom: every object found through our creator, vertices in PIXEL
    // units, a closed contour's last point its first.
    ASSERT_EQ(NTest::Run(NTest::kAnnotPeer + " read " + path + " 2>&1", &out), 0) << out;
    // The line end is part of the match, so a longer block number would not pass.
    EXPECT_NE(out.find("creator LUMIVUE_4105_10\n"), std::string::npos) << out;
    // The number is the count of points, and the blank after it keeps 2 from matching 20. A
    // rectangle has 5, its four corners and the first again; an ellipse has 4, the ends of its two
    // axes.
    for (const char* line : {"DISTANCE POLYLINE PIXEL 2 ", "PROFILE POLYLINE PIXEL 2 ", "ROI POLYLINE PIXEL 5 ",
                             "ROI_ELLIPSE ELLIPSE PIXEL 4 ", "INV_WIN POLYLINE PIXEL 5 ",
                             "INV_WIN_ELLIPSE ELLIPSE PIXEL 4 ", "text TEXT Upright", "text TEXT Turned",
                             "text MARKER M", "CUTLINESET "})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;

    // Read back from the file into new annotations of the same kinds.
    CDPresentationState loaded{CString::FromUtf8(path)};
    ASSERT_TRUE(loaded.Load());
    const NDcm::CSequence* graphics = NTest::CAnnotState::Objects(loaded, false);
    const NDcm::CSequence* texts = NTest::CAnnotState::Objects(loaded, true);
    ASSERT_TRUE(graphics && texts);
    // Nine kinds and the cutline set make ten objects, so none was dropped or split in two.
    ASSERT_EQ(graphics->GetSize() + texts->GetSize(), static_cast<int>(annots.size()));
    CVDisplayedArea area;
    area.ReadFrom(*stored.context);
    // Texts and graphics lie in separate sequences, each in the order saved, so each has its own
    // counter. The cutline set, tenth in the list, is the seventh graphic after the six drawn
    // ones, at index 6.
    int g = 0, t = 0;
    const std::size_t kindCount = sizeof kinds / sizeof kinds[0];
    for (std::size_t i = 0; i < annots.size(); ++i) {
        const bool isKind = i < kindCount;
        SCOPED_TRACE(isKind ? kinds[i].name : "cutline set");
        // Relies on the order of the type constants: those up to TYPE_PROBE are looked for among
        // the text objects, the others among the graphics.
        const bool text = annots[i]->GetType() <= NVAnnot::TYPE_PROBE;
        ref_ptr<CVAnnot> back = isKind ? kinds[i].make() : ref_ptr<CVAnnot>(new CAnnotCutlineset);
        if (isKind && kinds[i].orientation != CCtlFontInfo::ORIENTATION_0) {
            CCtlFontInfo font = back->GetFontInfo();
            font.SetOrientation(kinds[i].orientation);
            back->SetFontInfo(font);
        }
        ASSERT_TRUE(back->ReadFrom(text ? texts->GetAt(t++) : graphics->GetAt(g++), area));
        EXPECT_TRUE(back->Equals(annots[i].get()));
        EXPECT_EQ(NTest::History(back->GetSettings(), false), NTest::History(annots[i]->GetSettings(), true));
        EXPECT_EQ(back->GetText(), annots[i]->GetText());
    }
}

} // namespace
