// Annotations and display shutters kept by presentation-state groups: drawn
// on a CT slice that DCMTK's dump2dcm made, saved through a group (judged by
// dcmpschk, dciodvfy and dcmdump) and loaded again through a group; and a
// state of dcmpsmk's with pydicom's POLYLINE objects and circular shutter,
// shown beside numpy's mask of dcm2pnm's picture. The Qt backend (for
// text layout) comes with the drawing tests' program.
#include "basecraft/guidgen.h"
#include "inkmarks/annotcutlineset.h"
#include "inkmarks/annotdistance.h"
#include "inkmarks/annotpolyline.h"
#include "inkmarks/annotroibox.h"
#include "inkmarks/annotroiellipse.h"
#include "inkmarks/annottext.h"
#include "pixelvane/surfacegdi.h"

#include "annotstate.h"
#include "testsupport/pnm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kGroupPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_GROUPANNOTS_PEER;
const NVAnnot::INFO kGroupBoxInfo{NVAnnot::TYPE_RECTANGLE, 127, true, false};
const NVAnnot::INFO kGroupEllipseInfo{NVAnnot::TYPE_ELLIPSE_REGION, 130, true, false};
const CGUID kGroupStudy(CString(L"1.2.826.0.1.3680043.144.1"));
constexpr int kCtColumns = 96, kCtRows = 80;

// The peer's CT slice in a study of its own, shown 1:1 on a surface.
class GroupAnnots : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"144"); }

    void SetUp() override {
        std::string out;
        ASSERT_EQ(NTest::Run("command -v dump2dcm >/dev/null && command -v dcmpsmk >/dev/null"), 0)
            << "DCMTK is needed";
        ASSERT_EQ(NTest::Run(kGroupPeer + " ct " + m_dir.Path() + " 2>&1", &out), 0) << out;
        auto image = std::make_unique<CDImage>(CString::FromUtf8(m_dir / "ct.dcm"));
        m_image = image.get();
        m_patient.SetPatientName(L"Shutter^Test");
        m_patient.SetPatientID(L"P144");
        auto study = std::make_unique<CDStudy>();
        study->SetInstanceUID(kGroupStudy);
        m_study = study.get();
        m_patient.AddStudy(std::move(study));
        auto series = std::make_unique<CDSeries>();
        series->SetInstanceUID(CGUID(image->GetString(NDcm::tagSeriesInstanceUID)));
        series->AddImage(std::move(image));
        m_study->AddSeries(std::move(series));
    }

    ref_ptr<CVImageContext> Show(IVContextLoader* loader) {
        ref_ptr<CVImageContext> context(new CVImageContext(m_image, 0, loader));
        context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        context->SetQuality(QUALITY_REPLICATION);
        context->SetShowImageAnnots(true);
        m_surface = std::make_unique<CVSurfaceGDI>(nullptr, eDisplayColor);
        EXPECT_TRUE(m_surface->DrawImage(context.get(), CSize(kCtColumns, kCtRows), 1.0))
            << m_surface->GetDrawingErrorText().ToUtf8();
        return context;
    }

    // The surface's grey at the pixel (the red byte).
    int Grey(int x, int y) const {
        const auto* data = static_cast<const unsigned char*>(m_surface->GetData());
        const int grey = data[y * m_surface->GetStride() + x * 4 + 2];
        m_surface->ReleaseData(const_cast<unsigned char*>(data));
        return grey;
    }

    // The context saved through the group into a new state of the study,
    // written to a file of its own; empty when any step fails.
    std::string SavedAgain(CVPresentationStateGroup* group, CVImageContext* context) {
        RGR<CVImageContext> contexts;
        contexts.Add(context);
        if (!group->ForceSaveAllImageContexts(contexts, true) || !group->WriteTo(m_study)) return {};
        const std::string path = m_dir / ("saved" + std::to_string(++m_saved) + ".dcm");
        return m_study->GetPresentationState(m_study->GetPresentationStateCount() - 1)
                       ->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian)
                   ? path
                   : std::string();
    }

    // A group read from the stored state, as the viewer makes one.
    static ref_ptr<CVPresentationStateGroup> GroupOf(const CDPresentationState& state) {
        ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(&state));
        group->AddPresentationState(&state);
        return group;
    }

    NTest::CTempDir m_dir;
    CDPatient m_patient;
    CDStudy* m_study = nullptr;
    CDImage* m_image = nullptr;
    std::unique_ptr<CVSurfaceGDI> m_surface;
    int m_saved = 0;
};

// Drawn by a press, a drag in two steps and a release.
ref_ptr<CVAnnot> Drawn(ref_ptr<CVAnnot> annot, CVImageContext* context, CPoint at, CSize drag) {
    annot->SetInitialScreenPos(context, at, 0);
    for (int step = 0; step < 2 && (drag.cx || drag.cy); ++step) {
        annot->Move(CSize(drag.cx / 2, drag.cy / 2), at);
        at.Offset(drag.cx / 2, drag.cy / 2);
    }
    annot->OnMoveCompleted();
    return annot;
}

std::string Dump(const std::string& path) {
    std::string out;
    EXPECT_EQ(NTest::Run("dcmdump " + path + " 2>&1", &out), 0) << out;
    return out;
}

TEST_F(GroupAnnots, DrawnAnnotationsAndShutterSavedThroughTheGroupLoadBackEqual) {
    ref_ptr<CVImageContext> drawn = Show(nullptr);
    const ref_ptr<CVAnnot> text = Drawn(new CAnnotText, drawn.get(), {20, 60}, {});
    text->SetText(L"Lesion");
    const ref_ptr<CVAnnot> annots[] = {
        text,
        Drawn(new CAnnotDistance, drawn.get(), {10, 10}, {40, 24}),
        Drawn(new CAnnotROIEllipse(kGroupEllipseInfo, NVAnnot::ROI_MEASURE), drawn.get(), {50, 30}, {30, 20}),
    };
    for (const ref_ptr<CVAnnot>& annot : annots) drawn->AddImageAnnot(annot.get());
    const ref_ptr<CAnnotROIBox> shutter(new CAnnotROIBox(kGroupBoxInfo, NVAnnot::ROI_SHUTTER));
    Drawn(shutter.get(), drawn.get(), {4, 6}, {84, 66});
    shutter->SetShutterValue(128);
    drawn->SetShutter(shutter.get());
    drawn->SetShutterState(NVAnnot::SHUTTER_ACTIVATE);
    ASSERT_TRUE(drawn->IsModified());

    RGR<CVImageContext> contexts;
    contexts.Add(drawn.get());
    ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(kGroupStudy, L"MARKS", L"Marks", L"Tester"));
    group->SetSeriesInfo(CGUID(CString(L"1.2.826.0.1.3680043.144.1.9")), 99, L"Marks");
    ASSERT_TRUE(group->SaveImageContexts(contexts, false));
    ASSERT_TRUE(group->WriteTo(m_study));
    ASSERT_EQ(m_study->GetPresentationStateCount(), 1);
    const std::string path = m_dir / "marks.dcm";
    ASSERT_TRUE(m_study->GetPresentationState(0)->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian));

    EXPECT_EQ(NTest::CAnnotState::PeerComplaints(path), "");
    const std::string dump = Dump(path);
    for (const char* line : {"(0018,1600) CS [RECTANGULAR]", "(0018,1602) IS [5]", "(0018,1604) IS [88]",
                             "(0018,1606) IS [7]", "(0018,1608) IS [72]", "(0018,1622) US 32896",
                             "(0070,0002) CS [OSTREL_0]", "(0070,0062) IS [0]",
                             "(0070,0068) LO [Ostrel Annotations - Order level: 0]", "(0070,0006) ST [Lesion]",
                             "(0070,0023) CS [POLYLINE]", "(0070,0023) CS [ELLIPSE]", "[DISTANCE]", "[ROI_ELLIPSE]",
                             "[SHUTTER]"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << " in\n" << dump;

    CDPresentationState stored{CString::FromUtf8(path)};
    ASSERT_TRUE(stored.Load());
    ref_ptr<CVImageContext> loaded = Show(GroupOf(stored).get());
    // Texts come before graphics, each in the order drawn.
    ASSERT_EQ(loaded->GetImageAnnots().GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CVAnnot* back = loaded->GetImageAnnots()[i];
        EXPECT_TRUE(back->Equals(annots[i].get()));
        EXPECT_FALSE(back->IsModified());
        EXPECT_EQ(back->GetText(), annots[i]->GetText());
        EXPECT_EQ(NTest::History(back->GetSettings(), false), NTest::History(annots[i]->GetSettings(), true));
    }
    auto* back = dynamic_cast<CAnnotROIBox*>(loaded->GetShutter());
    ASSERT_TRUE(back) << "the rectangular shutter";
    // The stored edges keep the rectangle, not the order the drag left its corners in.
    EXPECT_EQ(back->GetRectImgROI(), shutter->GetRectImgROI());
    EXPECT_EQ(back->GetShutterValue(), 128);
    EXPECT_EQ(loaded->GetShutterState(), NVAnnot::SHUTTER_ACTIVATE);
    EXPECT_FALSE(back->IsModified());
    EXPECT_EQ(Grey(2, 2), 128) << "shown greyed";

    // Saved again, the loaded context gives the same objects, none twice.
    contexts.RemoveAll();
    contexts.Add(loaded.get());
    ASSERT_TRUE(group->ForceSaveAllImageContexts(contexts, true));
    ASSERT_EQ(group->GetPresentationStateCount(), 2);
    const NDcm::CSequence* items = group->GetPresentationState(1)->GetSequence(NDcm::CTag(0x0070, 0x0001));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->GetSize(), 1);
    EXPECT_EQ(items->GetAt(0).GetSequence(NDcm::CTag(0x0070, 0x0008))->GetSize(), 1);
    EXPECT_EQ(items->GetAt(0).GetSequence(NDcm::CTag(0x0070, 0x0009))->GetSize(), 2);
    EXPECT_EQ(items->GetAt(0).GetString(NDcm::CTag(0x0070, 0x0002)), L"OSTREL_1") << "a layer above the first save's";
}

// What has nothing to store is left out: a cutline set that cuts nothing
// (an object without points, which dciodvfy refuses), a window/level
// region, a shutter that is off; with nothing else, no graphic item and no
// layer are written at all.
TEST_F(GroupAnnots, WhatHasNothingToStoreIsLeftOut) {
    for (bool withDistance : {true, false}) {
        SCOPED_TRACE(withDistance ? "beside a distance" : "alone");
        ref_ptr<CVImageContext> context = Show(nullptr);
        if (withDistance) context->AddImageAnnot(Drawn(new CAnnotDistance, context.get(), {10, 10}, {40, 24}).get());
        context->AddImageAnnot(ref_ptr<CVAnnot>(new CAnnotCutlineset(nullptr)).get());
        context->AddImageAnnot(
            Drawn(new CAnnotROIBox(kGroupBoxInfo, NVAnnot::ROI_WINDOW), context.get(), {10, 10}, {20, 20}).get());
        context->SetShutter(
            Drawn(new CAnnotROIBox(kGroupBoxInfo, NVAnnot::ROI_SHUTTER), context.get(), {4, 4}, {40, 40}).get());
        context->SetShutterState(NVAnnot::SHUTTER_NONE);
        RGR<CVImageContext> contexts;
        contexts.Add(context.get());
        ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(kGroupStudy, L"SOME", L"Some", L"Tester"));
        group->SetSeriesInfo(CGUID(CString(L"1.2.826.0.1.3680043.144.1.9")), 99, L"Marks");
        ASSERT_TRUE(group->ForceSaveAllImageContexts(contexts, true));
        ASSERT_EQ(group->GetPresentationStateCount(), 1);
        const CDPresentationState* state = group->GetPresentationState(0);
        const NDcm::CSequence* items = state->GetSequence(NDcm::CTag(0x0070, 0x0001));
        const NDcm::CSequence* layers = state->GetSequence(NDcm::CTag(0x0070, 0x0060));
        EXPECT_FALSE(state->FindValue(NDcm::CTag(0x0018, 0x1600))) << "no shutter";
        if (withDistance) {
            ASSERT_TRUE(items && layers);
            EXPECT_EQ(items->GetSize(), 1);
            EXPECT_EQ(layers->GetSize(), 1);
            EXPECT_EQ(items->GetAt(0).GetSequence(NDcm::CTag(0x0070, 0x0009))->GetSize(), 1) << "the distance alone";
            EXPECT_FALSE(items->GetAt(0).GetSequence(NDcm::CTag(0x0070, 0x0008)));
        } else {
            EXPECT_FALSE(items);
            EXPECT_FALSE(layers);
        }
        ASSERT_TRUE(group->WriteTo(m_study));
        const std::string path = m_dir / "some.dcm";
        ASSERT_TRUE(m_study->GetPresentationState(m_study->GetPresentationStateCount() - 1)
                        ->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian));
        EXPECT_EQ(NTest::CAnnotState::PeerComplaints(path), "");
    }
}

// A shutter of a rectangle and a circle together hides what lies outside
// either: the picture is dcmp2pgm's of the same state with both shapes that
// dcmp2pgm read from it applied (it leaves shutters to the viewer), but on
// the shapes' outlines; and the state saved again keeps both shapes
// (dcmpschk and pydicom read them back).
TEST_F(GroupAnnots, ACombinedShutterHidesWhatLiesOutsideEitherShape) {
    std::string out;
    ASSERT_EQ(NTest::Run("dcmpsmk " + m_dir / "ct.dcm" + " " + m_dir / "mk.dcm" + " 2>&1", &out), 0) << out;
    ASSERT_EQ(NTest::Run(kGroupPeer + " combined " + m_dir.Path() + " 2>&1", &out), 0) << out;
    ASSERT_EQ(NTest::Run("dcmp2pgm -v -p " + m_dir / "combined.dcm" + " " + m_dir / "ct.dcm" + " " +
                             m_dir / "theirs.pgm" + " >" + m_dir / "read.txt" + " 2>&1"),
              0)
        << NTest::ReadFile(m_dir / "read.txt");
    ASSERT_EQ(NTest::Run(kGroupPeer + " shuttered " + m_dir / "theirs.pgm" + " " + m_dir / "read.txt" + " " +
                             m_dir.Path() + " 2>&1",
                         &out),
              0)
        << out;
    CDPresentationState peer{CString::FromUtf8(m_dir / "combined.dcm")};
    ASSERT_TRUE(peer.Load());
    ref_ptr<CVPresentationStateGroup> group = GroupOf(peer);
    ref_ptr<CVImageContext> context = Show(group.get());
    CVAnnot* shutter = context->GetShutter();
    ASSERT_TRUE(shutter);
    EXPECT_TRUE(shutter->HasFurtherShutterShapes());
    shutter->SetVisibleFlag(false);
    ASSERT_TRUE(m_surface->DrawImage(context.get(), CSize(kCtColumns, kCtRows), 1.0));
    const std::string theirs = NTest::ReadFile(m_dir / "shuttered.raw"), outline = NTest::ReadFile(m_dir / "outline.raw");
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(kCtColumns * kCtRows));
    ASSERT_EQ(outline.size(), theirs.size());
    int wrong = 0, hidden = 0;
    for (int y = 0; y < kCtRows; ++y)
        for (int x = 0; x < kCtColumns; ++x) {
            const std::size_t k = static_cast<std::size_t>(y * kCtColumns + x);
            const int got = Grey(x, y), expected = static_cast<unsigned char>(theirs[k]);
            if (outline[k]) continue;
            hidden += expected == 255;
            if (std::abs(got - expected) > 1 && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << got << ", dcmp2pgm " << expected;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(hidden, kCtColumns * kCtRows / 4) << "both shapes hide";

    const std::string path = SavedAgain(group.get(), context.get());
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(NTest::CAnnotState::PeerComplaints(path), "");
    ASSERT_EQ(NTest::Run(kGroupPeer + " differences " + m_dir / "combined.dcm" + " " + path + " 2>&1", &out), 0) << out;
    EXPECT_EQ(out, "");
}

// Another program's state loaded and saved unchanged keeps its values:
// pydicom finds the shutter, the text object (its box of 100 x 30 pixels
// included) and the graphic object of the copy equal to the source's, the
// presentation value that no grey of 8 bits gives too.
TEST_F(GroupAnnots, APeersStateSavedUnchangedKeepsItsValues) {
    std::string out;
    ASSERT_EQ(NTest::Run("dcmpsmk " + m_dir / "ct.dcm" + " " + m_dir / "mk.dcm" + " 2>&1", &out), 0) << out;
    ASSERT_EQ(NTest::Run(kGroupPeer + " kept " + m_dir.Path() + " 2>&1", &out), 0) << out;
    CDPresentationState peer{CString::FromUtf8(m_dir / "kept.dcm")};
    ASSERT_TRUE(peer.Load());
    ref_ptr<CVPresentationStateGroup> group = GroupOf(peer);
    ref_ptr<CVImageContext> loaded = Show(group.get());
    ASSERT_EQ(loaded->GetImageAnnots().GetSize(), 2);
    ASSERT_TRUE(loaded->GetShutter());

    std::string path = SavedAgain(group.get(), loaded.get());
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(NTest::CAnnotState::PeerComplaints(path), "");
    ASSERT_EQ(NTest::Run(kGroupPeer + " differences " + m_dir / "kept.dcm" + " " + path + " 2>&1", &out), 0) << out;
    EXPECT_EQ(out, "");

    // A text changed since gets the box of its new text laid out.
    CVAnnot* text = nullptr;
    for (const ref_ptr<CVAnnot>& annot : loaded->GetImageAnnots())
        if (annot->GetType() == NVAnnot::TYPE_TEXT) text = annot.get();
    ASSERT_TRUE(text);
    text->SetText(L"N");
    ASSERT_TRUE(m_surface->DrawImage(loaded.get(), CSize(kCtColumns, kCtRows), 1.0));
    path = SavedAgain(group.get(), loaded.get());
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(NTest::Run(kGroupPeer + " differences " + m_dir / "kept.dcm" + " " + path + " 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("UnformattedTextValue: Nodule != N"), std::string::npos) << out;
    EXPECT_NE(out.find("BoundingBoxBottomRightHandCorner: [110.0, 50.0]"), std::string::npos) << out;
}

// Another program's objects come in as polylines; its circular shutter
// hides what lies outside it: inside, the picture is dcm2pnm's in the
// state's window, outside white, but for the rim a rasteriser may place
// either way.
TEST_F(GroupAnnots, APeersPolylinesLoadAndItsCircularShutterHidesThePixelsOutside) {
    std::string out, objects;
    ASSERT_EQ(NTest::Run("dcmpsmk " + m_dir / "ct.dcm" + " " + m_dir / "mk.dcm" + " 2>&1", &out), 0) << out;
    ASSERT_EQ(NTest::Run(kGroupPeer + " gsps " + m_dir.Path(), &objects), 0) << objects;
    ASSERT_EQ(NTest::Run("dcm2pnm --write-raw-pnm +Ww 0 1600 " + m_dir / "ct.dcm" + " " + m_dir / "ct.pgm" + " 2>&1",
                         &out),
              0)
        << out;
    ASSERT_EQ(NTest::Run(kGroupPeer + " mask " + m_dir / "ct.pgm" + " " + m_dir.Path() + " 2>&1", &out), 0) << out;

    CDPresentationState peer{CString::FromUtf8(m_dir / "peer.dcm")};
    ASSERT_TRUE(peer.Load());
    ref_ptr<CVImageContext> context = Show(GroupOf(peer).get());
    std::string lines;
    for (const ref_ptr<CVAnnot>& annot : context->GetImageAnnots()) {
        const auto* line = dynamic_cast<const CAnnotPolyLine*>(annot.get());
        ASSERT_TRUE(line);
        std::ostringstream points;
        points << "POLYLINE";
        for (int i = 0; i <= line->GetVertexCount(); ++i) {
            if (i == line->GetVertexCount() && !line->IsClosedContour()) break;
            const NVTransform::CPointImg p = line->GetImagePosition(i % line->GetVertexCount());
            points << " " << p.x << "," << p.y;
        }
        lines += points.str() + "\n";
    }
    EXPECT_EQ(lines, objects);

    CVAnnot* shutter = context->GetShutter();
    ASSERT_TRUE(shutter);
    EXPECT_EQ(shutter->GetType(), NVAnnot::TYPE_ELLIPSE_REGION);
    // The picture without the lines and the shutter's outline over it.
    context->SetShowImageAnnots(false);
    shutter->SetVisibleFlag(false);
    ASSERT_TRUE(m_surface->DrawImage(context.get(), CSize(kCtColumns, kCtRows), 1.0));
    const std::string masked = NTest::ReadFile(m_dir / "masked.raw"), rim = NTest::ReadFile(m_dir / "rim.raw");
    ASSERT_EQ(masked.size(), static_cast<std::size_t>(kCtColumns * kCtRows));
    ASSERT_EQ(rim.size(), masked.size());
    const std::string picture = NTest::PnmSamples(m_dir / "ct.pgm");
    int wrong = 0, hidden = 0;
    for (int y = 0; y < kCtRows; ++y)
        for (int x = 0; x < kCtColumns; ++x) {
            const std::size_t k = static_cast<std::size_t>(y * kCtColumns + x);
            const int got = Grey(x, y), expected = static_cast<unsigned char>(masked[k]);
            const int shown = static_cast<unsigned char>(picture[k]);
            const bool ok = std::abs(got - expected) <= 1 || (rim[k] && (got == 255 || std::abs(got - shown) <= 1));
            hidden += got == 255 && expected == 255;
            if (!ok && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << got << ", numpy " << expected;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(hidden, kCtColumns * kCtRows / 3) << "most of what lies outside is hidden";
}

} // namespace
