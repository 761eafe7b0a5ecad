// Annotations in viewports on a real X display (Xvfb), drawn by xdotool at
// zoom 1:1 over pydicom's CT_small (and a series made from it): a distance
// drawn by press, drag and release is created undoably and one released
// outside the viewport deleted undoably; a window region sets the window to
// the range numpy finds over pydicom's modality-LUT pixels; pastes onto the
// own image step aside by 10 pixels each and land unmoved elsewhere; a
// paste to a series asks once, and No stores nothing; cut all is undone in
// order; and on an XA image made by dcmodify a short calibration line asks
// first, a typed length scales the spacing a later distance measures with.
#include "bundle_fixture.h"
#include "deskonx_fixture.h"
#include "editors_fixture.h"
#include "hanging_fixture.h"
#include "viewarea_fixture.h"
#include "viewerauthority_fixture.h"

#include "authority/authority.h"
#include "authority/noauthority.h"
#include "authority/authorityimpl.h"
#include "inkmarks/annotdistance.h"
#include "modelcore/windowlevel.h"
#include "paneforge/viewing/annotclipboard.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewportids.h"
#include "pixelvane/annot.h"
#include "pixelvane/langtable.h"
#include "testsupport/tempdir.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace Ids = NViewportIds;

// A viewport whose interaction state a test can set, as the annotation's
// own popup menu leaves it.
class CAnnotViewport : public CUIViewport {
public:
    using CUIViewport::GetState;
    void Hold(CVAnnot* annot) { SetState(stateAnnotMenu, POINT_NIL, annot); }
};

class CAnnotArea : public NTest::CTestViewingArea {
public:
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CAnnotViewport>();
    }
};

// The image position of an annotation's vertex.
NVTransform::CPointImg Vertex(CVAnnot* annot, int index) {
    auto* impl = dynamic_cast<CAnnotImpl*>(annot);
    EXPECT_TRUE(impl);
    return impl ? impl->GetImagePosition(index) : NVTransform::CPointImg{};
}

class ViewportAnnotOnX : public NTest::CDeskOnXTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_EQ(NTest::Run("command -v xdotool dcmodify >/dev/null"), 0)
            << "xdotool and dcmtk are needed: scripts/deps.sh installs them";
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        LogOn(new CNoAuthority);
        MachineKey();
        NTest::SortCtBySliceLocation();
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        StartOnX();
        CString error;
        m_bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        // The message box that remembers its answer is the controls library's.
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        m_controls = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "Widgetry_en-us.lvlang").string()), &error);
        ASSERT_TRUE(m_controls) << error.ToUtf8();
        NUi::AddResourceBundle(m_controls);
        m_desk = NewRoot(DeskKey(L"1"));
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new CAnnotArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_TRUE(Pump([&] { return m_desk->GetDeskTopWnd(0)->IsWindowVisible(); }));
        NUIAnnotClipboard::Clear();
    }
    void TearDown() override {
        m_timer.stop();
        NUIAnnotClipboard::Clear();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        if (m_controls) NUi::RemoveResourceBundle(m_controls.get());
        NTest::CDeskOnXTest::TearDown();
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
    }
    static void LogOn(IAuthorityImpl* authority) {
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(authority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    }

    // The study's first stack in two 256-pixel viewports side by side, at zoom 1:1.
    void Show(std::unique_ptr<CDStudy> study) {
        m_study = std::move(study);
        RG<CDStudy*> list;
        list.Add(m_study.get());
        ASSERT_TRUE(m_area->SetStudyList(list));
        CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);
        const CRect monitor = sub->GetVirtualRect();
        auto* series = new CUISeriesArea;
        sub->AddSeriesArea(series);
        RG<CRect> rects;
        rects.Add(CRect(monitor.left + 100, 200, monitor.left + 356, 456));
        rects.Add(CRect(monitor.left + 400, 200, monitor.left + 656, 456));
        ASSERT_TRUE(series->Create(CRect(), rects));
        RGR<CUIContextStack> stacks;
        m_area->GetViewingMgr()->GetStudyInfo(*m_study).GetStacks(&stacks);
        ASSERT_FALSE(stacks.IsEmpty());
        m_stack = stacks[0];
        series->DisplayStack(m_stack, 0);
        for (int i = 0; i < 2; ++i) m_viewports[i] = static_cast<CAnnotViewport*>(series->GetViewportAt(i));
        ASSERT_TRUE(Pump([&] { return m_viewports[0]->IsWindowEnabled() && m_viewports[0]->GetSurface(); }));
        for (CAnnotViewport* viewport : m_viewports)
            if (viewport->GetImageContext()) viewport->SendMessage(WM_COMMAND, Ids::ZOOM_ABSOLUTE_FIRST);
        m_viewports[0]->Activate(true);
        Pump([] { return false; }, 0.3);
    }
    CVImageContext* Context(int viewport) const { return m_viewports[viewport]->GetImageContext(); }

    static void Xdo(const std::string& args) {
        std::string out;
        EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << args << ": " << out;
    }
    static std::string At(CPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    // Press at from, drag through the middle to to and release there (client
    // points of the viewport), then wait until the viewport is idle again.
    void Drag(CAnnotViewport* viewport, CPoint from, CPoint to) {
        viewport->ClientToScreen(&from);
        viewport->ClientToScreen(&to);
        const CPoint middle((from.x + to.x) / 2, (from.y + to.y) / 2);
        // A move to where the pointer already is would wait for nothing.
        Xdo("mousemove --sync " + At(CPoint(from.x + 1, from.y + 1)) + " mousemove --sync " + At(from));
        Pump([] { return false; }, 0.1);
        Xdo("mousedown 1");
        Pump([] { return false; }, 0.1);
        Xdo("mousemove --sync " + At(middle));
        Pump([] { return false; }, 0.1);
        Xdo("mousemove --sync " + At(to));
        Pump([] { return false; }, 0.1);
        Xdo("mouseup 1");
        EXPECT_TRUE(Pump([&] { return viewport->GetState() == CUIViewport::stateIdle; }));
        Pump([] { return false; }, 0.1);
    }
    // Draws a distance by the command and the mouse; the new annotation.
    CVAnnot* DrawDistance(int viewport, CPoint from, CPoint to) {
        const int before = Context(viewport)->GetImageAnnots().GetSize();
        m_viewports[viewport]->SendMessage(WM_COMMAND, Ids::ANNOT_DISTANCE);
        EXPECT_EQ(m_viewports[viewport]->GetState(), CUIViewport::stateAnnotWaiting);
        Drag(m_viewports[viewport], from, to);
        const RGR<CVAnnot>& annots = Context(viewport)->GetImageAnnots();
        EXPECT_EQ(annots.GetSize(), before + 1);
        return annots.GetSize() > before ? annots[annots.GetSize() - 1] : nullptr;
    }
    // A mask drawn in code onto the image context, as a reader would leave it.
    static ref_ptr<CVAnnot> Shutter(CVImageContext* context, CPoint at) {
        ref_ptr<CVAnnot> mask = CVAnnot::CreateInstance(NVAnnot::TYPE_RECTANGLE, NVAnnot::ROI_SHUTTER);
        EXPECT_TRUE(mask);
        if (!mask) return mask;
        mask->SetInitialScreenPos(context, at, 0);
        mask->Move(CSize(40, 30), at);
        context->SetShutter(mask.get());
        return mask;
    }
    // Answers the message boxes that show, one answer each in turn (the
    // last answer for any beyond), noting "caption: text" of each.
    void AnswerBoxes(std::vector<int> answers) {
        m_boxes.clear();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answers] {
            CWnd* box = NTest::VisibleMessageBox();
            // A box answered may linger for a moment; a new one may take its address.
            if (!box || box->GetProp(L"LvAnswered")) return;
            box->SetProp(L"LvAnswered", box);
            const std::size_t n = m_boxes.size();
            m_boxes.push_back(NTest::MessageBoxText(box));
            const int button = answers[std::min(n, answers.size() - 1)];
            CWnd* pressed = box->GetDlgItem(button);
            box->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED),
                             reinterpret_cast<LPARAM>(pressed ? pressed->m_hWnd : nullptr));
        });
        m_timer.start(50);
    }
    static CWnd* CalibrationDialog() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            void* id = w->GetProp(L"ID");
            if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == 10533) return w;
        }
        return nullptr;
    }
    // Types the length into the calibration dialog when it shows and presses OK.
    void TypeCalibration(const std::string& length) {
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, length] {
            CWnd* dialog = CalibrationDialog();
            if (!dialog) return;
            m_timer.stop();
            m_calibrationShown = true;
            dialog->GetDlgItem(1086)->SetWindowText(CString::FromUtf8(length));
            dialog->PostMessage(WM_COMMAND, IDOK);
        });
        m_timer.start(50);
    }
    std::string Python(const std::string& code) {
        std::string out;
        EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"" + code + "\" 2>&1", &out), 0) << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    int Undoable() { return m_area->GetViewCmdProcessor()->CanUndoLastCommand() ? 1 : 0; }
    void Undo(int viewport = 0) { m_viewports[viewport]->SendMessage(WM_COMMAND, Ids::UNDO_LAST); }

    CAnnotArea* m_area = nullptr;
    CAnnotViewport* m_viewports[2] = {};
    std::unique_ptr<CDStudy> m_study;
    ref_ptr<CUIContextStack> m_stack;
    std::shared_ptr<const NUi::CResourceBundle> m_bundle, m_controls;
    QTimer m_timer;
    std::vector<std::string> m_boxes;
    bool m_calibrationShown = false;
    NTest::CTempDir m_dir;
};

TEST_F(ViewportAnnotOnX, ADistanceIsDrawnUndoablyAndOneReleasedOutsideIsDeletedUndoably) {
    Show(NTest::CtStudy());
    CVImageContext* context = Context(0);
    CVAnnot* distance = DrawDistance(0, CPoint(40, 40), CPoint(100, 80));
    ASSERT_TRUE(distance);
    EXPECT_EQ(distance->GetType(), NVAnnot::TYPE_DISTANCE);
    // Zoom 1:1: the screen drag is the line's extent in image pixels.
    const NVTransform::CSizeImg size = distance->GetSizeImg();
    EXPECT_NEAR(size.cx, 60, 1.0);
    EXPECT_NEAR(size.cy, 40, 1.0);
    EXPECT_EQ(Undoable(), 1);
    Undo();
    EXPECT_EQ(context->GetImageAnnots().GetSize(), 0);

    // Released left of the viewport, on the desktop's background.
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::ANNOT_DISTANCE);
    Drag(m_viewports[0], CPoint(40, 40), CPoint(-50, 60));
    EXPECT_EQ(context->GetImageAnnots().GetSize(), 0);
    EXPECT_EQ(Undoable(), 1);
    Undo();
    EXPECT_EQ(context->GetImageAnnots().GetSize(), 1) << "the deleted line comes back";

    // Creating asks for the right to change studies.
    for (const auto& [authority, enabled] :
         std::vector<std::pair<IAuthorityImpl*, bool>>{{new NTest::CViewerOnlyAuthority, false}, {new CNoAuthority, true}}) {
        LogOn(authority);
        for (UINT id : {Ids::ANNOT_DISTANCE, Ids::ANNOT_ROI_BOX, Ids::ANNOT_MARKER}) {
            NTest::CProbeCmdUI probe(id);
            probe.DoUpdate(m_viewports[0], FALSE);
            EXPECT_EQ(probe.enabled, enabled) << id;
        }
    }
}

TEST_F(ViewportAnnotOnX, AWindowRegionSetsTheWindowToTheRangeNumpyFindsUnderIt) {
    // CT_small's 128 pixels lie in the middle of the viewport, 64 to 192.
    Show(NTest::CtStudy());
    m_viewports[1]->Activate(false);
    m_viewports[0]->Activate(true);
    // The viewport that is not active draws no region.
    m_viewports[1]->SendMessage(WM_COMMAND, Ids::WINDOW_ROI);
    EXPECT_EQ(m_viewports[1]->GetState(), CUIViewport::stateIdle);

    m_viewports[0]->SendMessage(WM_COMMAND, Ids::WINDOW_ROI);
    ASSERT_EQ(m_viewports[0]->GetState(), CUIViewport::stateAnnotWaiting);
    Drag(m_viewports[0], CPoint(80, 80), CPoint(150, 130));
    const RGR<CVAnnot>& annots = Context(0)->GetImageAnnots();
    ASSERT_EQ(annots.GetSize(), 1);
    EXPECT_EQ(annots[0]->GetROIType(), NVAnnot::ROI_WINDOW);
    const CRect r = annots[0]->GetRectImgROI();
    ASSERT_FALSE(r.IsRectEmpty());
    const std::string range = Python(
        "import pydicom; from pydicom.pixel_data_handlers.util import apply_modality_lut; "
        "ds = pydicom.dcmread('" + NTest::kPydicomTestFiles + "CT_small.dcm'); "
        "a = apply_modality_lut(ds.pixel_array, ds)[" + std::to_string(r.top) + ":" + std::to_string(r.bottom) + ", " +
        std::to_string(r.left) + ":" + std::to_string(r.right) + "]; "
        "print(float(a.min()), float(a.max()) + 1)");
    double minimum = 0, maxPrime = 0;
    ASSERT_EQ(std::sscanf(range.c_str(), "%lf %lf", &minimum, &maxPrime), 2) << range;
    const CDWindowLevel& level = Context(0)->GetWindowLevel(false);
    EXPECT_DOUBLE_EQ(level.GetMin(), minimum);
    EXPECT_DOUBLE_EQ(level.GetMaxPrime(), maxPrime);
}

TEST_F(ViewportAnnotOnX, PastesOntoTheOwnImageStepAsideByTenPixelsAndLandUnmovedElsewhere) {
    Show(NTest::LoadGenerated(NTest::Generated(3, 1)));
    ASSERT_TRUE(Context(1));
    CVAnnot* original = DrawDistance(0, CPoint(50, 60), CPoint(120, 90));
    ASSERT_TRUE(original);
    const NVTransform::CPointImg start = Vertex(original, 0);
    m_viewports[0]->Hold(original);
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::ANNOT_COPY);
    EXPECT_FALSE(NUIAnnotClipboard::IsEmpty());
    // A paste to the series first: it counts no paste, so its copy stays put.
    AnswerBoxes({IDYES});
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::PASTE_SERIES);
    m_timer.stop();
    for (int i = 0; i < 3; ++i) m_viewports[0]->SendMessage(WM_COMMAND, Ids::PASTE);
    const RGR<CVAnnot>& own = Context(0)->GetImageAnnots();
    ASSERT_EQ(own.GetSize(), 5);
    for (int i = 1; i <= 4; ++i) {
        const NVTransform::CPointImg at = Vertex(own[i], 0);
        EXPECT_NEAR(at.x - start.x, 10.0 * (i - 1), 0.01) << i;
        EXPECT_NEAR(at.y - start.y, 10.0 * (i - 1), 0.01) << i;
    }
    m_viewports[1]->SendMessage(WM_COMMAND, Ids::PASTE);
    const RGR<CVAnnot>& other = Context(1)->GetImageAnnots();
    ASSERT_EQ(other.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(Vertex(other[i], 0).x, start.x, 0.01);
        EXPECT_NEAR(Vertex(other[i], 0).y, start.y, 0.01);
    }
    // One paste is one step of undo.
    Undo(1);
    EXPECT_EQ(Context(1)->GetImageAnnots().GetSize(), 1);
    EXPECT_EQ(Context(0)->GetImageAnnots().GetSize(), 5);
}

TEST_F(ViewportAnnotOnX, PastingToASeriesAsksOnceAndNoStoresNothing) {
    Show(NTest::LoadGenerated(NTest::Generated(3, 1)));
    const RGR<CVImageContext>& contexts = m_stack->GetImageContexts();
    ASSERT_EQ(contexts.GetSize(), 3);
    auto counts = [&] {
        std::vector<int> n;
        for (const auto& context : contexts) n.push_back(context->GetImageAnnots().GetSize());
        return n;
    };
    CVAnnot* line = DrawDistance(0, CPoint(50, 60), CPoint(120, 90));
    ASSERT_TRUE(line);
    m_viewports[0]->Hold(line);
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::ANNOT_COPY);
    Undo(); // the drawing itself, so that only pastes can be undone below
    const std::vector<int> before = counts();

    AnswerBoxes({IDNO});
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::PASTE_SERIES);
    m_timer.stop();
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Paste to Series: Paste the copied annotations onto every image of the series?"});
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(Undoable(), 0);

    AnswerBoxes({IDYES});
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::PASTE_SERIES);
    m_timer.stop();
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(counts(), (std::vector<int>{before[0] + 1, before[1] + 1, before[2] + 1}));
    Undo();
    EXPECT_EQ(counts(), before);

    // A mask onto a series where the third image has its own: asked once
    // at that image; No leaves every image as it was.
    ref_ptr<CVAnnot> mask = Shutter(contexts[0], CPoint(30, 30));
    ref_ptr<CVAnnot> third = Shutter(contexts[2], CPoint(60, 60));
    m_viewports[0]->Hold(mask.get());
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::ANNOT_COPY);
    ASSERT_TRUE(NUIAnnotClipboard::HoldsShutter());
    const std::string overwrite =
        "Paste to Series: Some of the images already have a mask. Paste the mask to the images without one and "
        "leave the others as they are?";
    AnswerBoxes({IDYES, IDNO});
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::PASTE_SERIES);
    m_timer.stop();
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Paste to Series: Paste the copied mask onto every image of the series?",
                                                 overwrite}));
    EXPECT_FALSE(contexts[1]->GetShutter());
    EXPECT_EQ(contexts[2]->GetShutter(), third.get());

    AnswerBoxes({IDYES});
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::PASTE_SERIES);
    m_timer.stop();
    EXPECT_EQ(m_boxes.size(), 2u) << "the question about masks comes once";
    EXPECT_EQ(contexts[0]->GetShutter(), mask.get());
    ASSERT_TRUE(contexts[1]->GetShutter());
    EXPECT_TRUE(contexts[1]->GetShutter()->Equals(mask.get()));
    EXPECT_EQ(contexts[2]->GetShutter(), third.get());
    // A single paste onto an image that has a mask is refused.
    AnswerBoxes({IDOK});
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::PASTE);
    m_timer.stop();
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Paste: The image already has a mask; the mask cannot be pasted."});
}

TEST_F(ViewportAnnotOnX, MasksFollowTheMaskTypeAndCalibrationWaitsForImagesWithoutSpacing) {
    Show(NTest::CtStudy());
    CVImageContext* context = Context(0);
    NTest::CProbeCmdUI calibrate(Ids::CALIBRATE);
    calibrate.DoUpdate(m_viewports[0], FALSE);
    EXPECT_FALSE(calibrate.enabled) << "CT_small has a pixel spacing";

    // With the masks hidden none can be drawn.
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::MASK_STATE_NONE);
    NTest::CProbeCmdUI mask(Ids::MASK_BOX);
    mask.DoUpdate(m_viewports[0], FALSE);
    EXPECT_FALSE(mask.enabled);
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::MASK_STATE_NONE + 1);
    mask.DoUpdate(m_viewports[0], FALSE);
    EXPECT_TRUE(mask.enabled);

    m_viewports[0]->SendMessage(WM_COMMAND, Ids::MASK_TYPE_INV_WINDOW);
    EXPECT_EQ(m_area->GetViewingMgr()->GetViewportMaskType(), maskInvertedWindowROI);
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::MASK_BOX);
    ASSERT_EQ(m_viewports[0]->GetState(), CUIViewport::stateAnnotWaiting);
    Drag(m_viewports[0], CPoint(80, 80), CPoint(150, 130));
    CVAnnot* drawn = context->GetShutter();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->GetROIType(), NVAnnot::ROI_INV_WINDOW);
    EXPECT_EQ(drawn->GetText(), NVLanguageTable::GetString(LE_INVERTED_WINDOW));
    // One mask an image.
    mask.DoUpdate(m_viewports[0], FALSE);
    EXPECT_FALSE(mask.enabled);
    Undo();
    EXPECT_FALSE(context->GetShutter());
}

TEST_F(ViewportAnnotOnX, CutAllAndCutAreUndoneWithTheOrderKept) {
    Show(NTest::CtStudy());
    CVImageContext* context = Context(0);
    std::vector<CVAnnot*> drawn;
    for (int i = 0; i < 3; ++i) drawn.push_back(DrawDistance(0, CPoint(30, 30 + 30 * i), CPoint(100, 40 + 30 * i)));
    auto listed = [&] {
        std::vector<CVAnnot*> annots;
        for (const auto& annot : context->GetImageAnnots()) annots.push_back(annot.get());
        return annots;
    };
    ASSERT_EQ(listed(), drawn);
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::ANNOT_CUT_ALL);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(NUIAnnotClipboard::Get().GetSize(), 3);
    Undo();
    EXPECT_EQ(listed(), drawn);

    m_viewports[0]->Hold(drawn[1]);
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::ANNOT_CUT);
    EXPECT_EQ(listed(), (std::vector<CVAnnot*>{drawn[0], drawn[2]}));
    EXPECT_EQ(NUIAnnotClipboard::Get().GetSize(), 1);
    Undo();
    EXPECT_EQ(listed().size(), 3u);

    // Nothing held: cut says so and changes nothing.
    AnswerBoxes({IDOK});
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::ANNOT_CUT);
    m_timer.stop();
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Cut Annotations: No annotation is selected."});
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(ViewportAnnotOnX, CalibratingAnAngiogramAsksForShortLinesAndScalesTheSpacing) {
    const std::string xa = m_dir / "xa.dcm";
    std::string out;
    ASSERT_EQ(NTest::Run("cp '" + NTest::kPydicomTestFiles + "CT_small.dcm' '" + xa + "' && dcmodify -nb -m " +
                             "'(0008,0016)=1.2.840.10008.5.1.4.1.1.12.1' -m '(0008,0060)=XA' '" + xa + "' 2>&1",
                         &out),
              0)
        << out;
    auto study = std::make_unique<CDStudy>();
    ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(xa))));
    Show(std::move(study));
    CVImageContext* context = Context(0);
    NTest::CProbeCmdUI probe(Ids::CALIBRATE);
    probe.DoUpdate(m_viewports[0], FALSE);
    EXPECT_TRUE(probe.enabled) << "an angiogram may always be calibrated";
    double sx = 0, sy = 0;
    const bool hadSpacing = context->GetPixelSpacing(&sx, &sy);

    // 20 pixels: asked first; No keeps the spacing.
    AnswerBoxes({IDNO});
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::CALIBRATE);
    Drag(m_viewports[0], CPoint(80, 80), CPoint(100, 80));
    m_timer.stop();
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes[0], "Short Calibration Line: The line is shorter than 32 pixels, so the calibration may be "
                          "inexact. Calibrate anyway?");
    double x = 0, y = 0;
    EXPECT_EQ(context->GetPixelSpacing(&x, &y), hadSpacing);
    if (hadSpacing) {
        EXPECT_DOUBLE_EQ(x, sx);
    }
    EXPECT_EQ(context->GetImageAnnots().GetSize(), 0) << "the calibration line goes again";

    // 100 pixels, 50 mm typed: 0.5 mm a pixel.
    m_calibrationShown = false;
    TypeCalibration("50");
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::CALIBRATE);
    Drag(m_viewports[0], CPoint(75, 100), CPoint(175, 100));
    m_timer.stop();
    EXPECT_TRUE(m_calibrationShown);
    EXPECT_EQ(context->GetImageAnnots().GetSize(), 0);
    ASSERT_TRUE(context->GetPixelSpacing(&x, &y));
    EXPECT_NEAR(x, 0.5, 0.006);
    EXPECT_NEAR(y, 0.5, 0.006);

    // A later distance measures with it, as numpy's length of its pixels tells.
    CVAnnot* distance = DrawDistance(0, CPoint(80, 70), CPoint(140, 150));
    ASSERT_TRUE(distance);
    const NVTransform::CPointImg a = Vertex(distance, 0), b = Vertex(distance, 1);
    const std::string length = Python("import numpy; print(repr(float(numpy.hypot(" + std::to_string(b.x - a.x) +
                                      ", " + std::to_string(b.y - a.y) + ") * " + std::to_string(x) + ")))");
    auto* measured = dynamic_cast<CAnnotDistance*>(distance);
    ASSERT_TRUE(measured);
    EXPECT_NEAR(measured->GetLastLength().m_value, std::stod(length), 1e-4);
}

} // namespace
