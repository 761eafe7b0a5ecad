// Cutline sets on pydicom's axial CT image for a stack of five sagittal
// slices: the lines each display mode draws in the colours of their states,
// the image a click names, dragging the window of shown images; and texts at
// 0 and 90 degrees, a marker and a cutline set written into dcmpsmk's
// presentation state, judged by dciodvfy and dcmpschk, read back equal.
#include "basecraft/userinfo.h"
#include "inkmarks/annotcutlineset.h"
#include "inkmarks/annottags.h"
#include "inkmarks/annottext.h"
#include "modelcore/imagestack.h"
#include "pixelvane/displayedarea.h"
#include "tagstream/sequence.h"

#include "modeltest.h"
#include "shapestest.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The series UID of the sagittal slices. The slices' own UIDs extend it by their number, and the
// files made for the fixture have to agree with both.
const wchar_t kStack[] = L"1.2.826.0.1.3680043.70.1.3";

// Slice numbers run from 1 while cutline indexes run from 0, so cutline i belongs to Slice(i + 1).
CGUID Slice(int n) { return CGUID(FormatString(L"1.2.826.0.1.3680043.70.1.3.%d", n)); }

// The study's stacks: one per series, described by the series.
class CSeriesStacks : public CDImageStack::CFactory {
public:
    // Gives each series the same description, whatever it holds. The list keeps its own reference,
    // so the stack outlives the local one.
    void CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) override {
        for (int i = 0; i < study->GetSeriesCount(); ++i) {
            ref_ptr<CDImageStack> stack(new CDImageStack(study->GetSeries(i), true));
            stack->SetDescription(L"Sagittal");
            stacks->Add(stack.get());
        }
    }
};

// The peer's reference image and the stack of its sagittal slices, in a study.
class CutlineSet : public NTest::CPeerFilesTest {
protected:
    // The order counts: the reference goes in first and becomes series 0, which leaves the slices
    // as series 1 for the stack. The background is sampled before a cutline is drawn.
    void SetUp() override {
        auto study = std::make_unique<CDStudy>();
        m_study = study.get();
        m_patient.AddStudy(std::move(study));
        m_reference = Add(L"1.2.826.0.1.3680043.70.1.2", *s_dir / "ref.dcm");
        for (int i = 1; i <= 5; ++i) Add(kStack, *s_dir / ("sag" + std::to_string(i) + ".dcm"));
        m_stack = new CDImageStack(m_reference->GetStudy()->GetSeries(1), true);
        // Stops here if slices are missing, since the tests index five cutlines without checking
        // again.
        ASSERT_EQ(m_stack->GetImageCount(), 5);
        m_shown = std::make_unique<NTest::CShownContext>(m_reference, CSize(64, 64));
        // The bottom left corner, clear of the cutlines, which stand at x = 10 to 50.
        m_background = m_shown->Pixel(0, 63);
        // The styles are set on the class and not on one set, so they hold for the sets drawn
        // afterwards.
        for (int kind = 0; kind < 4; ++kind)
            CVAnnotCLS::SetColorStyle(static_cast<CVAnnotCLS::ECutlineType>(kind), {kColours[kind], PS_SOLID});
        CVAnnotCLS::SetShowCutlineLabels(false);
    }
    // Files the image under the series with this UID, making the series when the study has none
    // yet. The returned pointer is borrowed: the series owns the image.
    CDImage* Add(const wchar_t* seriesUID, const std::string& path) {
        CDSeries* series = nullptr;
        for (int i = 0; i < m_study->GetSeriesCount(); ++i)
            if (m_study->GetSeries(i)->GetInstanceUID() == CGUID(seriesUID)) series = m_study->GetSeries(i);
        if (!series) {
            auto made = std::make_unique<CDSeries>();
            made->SetInstanceUID(CGUID(seriesUID));
            series = made.get();
            m_study->AddSeries(std::move(made));
        }
        auto image = std::make_unique<CDImage>(CString::FromUtf8(path));
        CDImage* raw = image.get();
        series->AddImage(std::move(image));
        return raw;
    }
    // A drawn set of the stack on the reference image.
    ref_ptr<CAnnotCutlineset> Drawn() {
        // The set gets its context and its desktop before it draws: the context carries the
        // display mode, the desktop the images that are shown. The tests ask for hits, states and
        // labels only after this.
        ref_ptr<CAnnotCutlineset> set(new CAnnotCutlineset(m_stack.get()));
        set->SetImageContext(m_shown->context.get());
        set->SetDesktop(&m_desktop);
        set->Draw();
        return set;
    }
    // What the surface shows on cutline i (at x = 10 (i + 1)): the index of
    // the state's colour, or -1 for the background.
    int Shown(int i) {
        const unsigned pixel = m_shown->Pixel(10 * (i + 1), 20);
        for (int kind = 0; kind < 4; ++kind)
            if (pixel == kRGB[kind]) return kind;
        // A colour that is neither a state's nor the background fails here, so it can't pass as a
        // line that wasn't drawn.
        EXPECT_EQ(pixel, m_background) << "cutline " << i;
        return -1;
    }

    // The same four colours as in the next table, in the same order, but with the bytes reversed:
    // a COLORREF keeps red in the low byte, so RGB(255, 0, 0) is 0x0000FF, while the surface's
    // pixel reads 0xFF0000. Change both tables together.
    static constexpr COLORREF kColours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    static constexpr unsigned kRGB[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};
    CSeriesStacks m_stacks;
    // Owns the study, and through it the series and images that the plain pointers refer to. It
    // stands before the stack and the shown context so that it is destroyed after them.
    CDPatient m_patient;
    CDStudy* m_study = nullptr;
    CDImage* m_reference = nullptr;
    ref_ptr<CDImageStack> m_stack;
    std::unique_ptr<NTest::CShownContext> m_shown;
    unsigned m_background = 0;
    NTest::CTestDesktop m_desktop;
};

TEST_F(CutlineSet, EachDisplayModeDrawsItsLinesInTheirStatesColours) {
    m_desktop.Show(Slice(2));
    // Slice 2 is cutline 1 and is expected in state 2; slice 3, shown with true, is cutline 2 and
    // is expected in state 3. State 1 marks the first and last lines, and 0 the rest.
    m_desktop.Show(Slice(3), true);
    struct Case {
        EVCutlinesShow mode;
        int shown[5]; // colour per cutline, -1 not drawn
    } const cases[] = {
        {CUTLINES_ALL, {0, 2, 3, 0, 0}},
        {CUTLINES_DISPLAYED, {-1, 2, 3, -1, -1}},
        {CUTLINES_DISPLAYED_FIRST_LAST, {1, 2, 3, -1, 1}},
        // The first and last are drawn as such even though neither is shown.
        {CUTLINES_FIRST_LAST, {1, 2, 3, -1, 1}},
        {CUTLINES_NONE, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_shown->context->SetCutlinesShow(c.mode);
        // Paints the image afresh, which removes the lines of the mode before. Otherwise the last
        // case, which draws none, would still find them.
        m_shown->surface->DrawImage(m_shown->context.get(), CSize(64, 64), 1.0);
        ref_ptr<CAnnotCutlineset> set = Drawn();
        // The count covers the lines of the stack, not just the drawn ones: a mode that draws two
        // of them still has five.
        EXPECT_EQ(set->GetCutlineCount(), c.mode == CUTLINES_NONE ? 0 : 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Shown(i), c.shown[i]) << "cutline " << i;
        // A click names the image of a drawn line only.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(set->GetIntersectImageUID(CPoint(10 * (i + 1) + 2, 30)),
                      c.shown[i] >= 0 ? Slice(i + 1) : CGUID(CString()))
                << "cutline " << i;
    }
    EXPECT_EQ(m_desktop.GetRegistered().size(), 0u) << "a set leaves its desktop when it goes";
}

TEST_F(CutlineSet, DraggingMovesTheWindowOfShownImages) {
    m_desktop.Show(Slice(2));
    m_desktop.Show(Slice(3), true);
    m_shown->context->SetCutlinesShow(CUTLINES_DISPLAYED);
    ref_ptr<CAnnotCutlineset> set = Drawn();
    // Halfway between the lines at 40 and 50, neither of which this mode draws; the shown ones
    // stand at 20 and 30.
    EXPECT_EQ(set->StartDrag(CPoint(45, 30)), CGUID(CString())) << "no drawn line there";
    // Grabbing the second of the two shown lines: the window starts one before.
    EXPECT_EQ(set->StartDrag(CPoint(31, 30)), Slice(2));
    // The point is where the mouse was before the step, so it ends at 31 + 10 = 41, next to the
    // line at 40 (slice 4). The second image of the window was grabbed, so the window now starts
    // at slice 3.
    set->Move(CSize(10, 0), CPoint(31, 30));
    EXPECT_EQ(set->GetCutlineState(3), 2) << "the window follows the mouse";
    EXPECT_EQ(set->GetCutlineState(0), 0);
    // With false the drag stays open and the set can be moved on.
    EXPECT_EQ(set->EndDrag(false), Slice(3));
    // From 41 to 71, past the last line at 50.
    set->Move(CSize(30, 0), CPoint(41, 30));
    EXPECT_EQ(set->EndDrag(false), Slice(3)) << "no line under the mouse: the window stays";
    // Back from 71 to 51, next to the line of slice 5, which puts the start of the window at slice
    // 4.
    set->Move(CSize(-20, 0), CPoint(71, 30));
    EXPECT_EQ(set->EndDrag(true), Slice(4));
    EXPECT_EQ(set->EndDrag(true), CGUID(CString())) << "the drag is over";
    // The desktop still shows slices 2 and 3, so once the drag has ended slice 4 loses the state
    // that the window had lent it.
    EXPECT_EQ(set->GetCutlineState(3), 0);
}

TEST_F(CutlineSet, NumbersLabelEveryStepThatKeepsClear) {
    // This switch belongs to the class, not to a set, and is turned off again at the end.
    CVAnnotCLS::SetShowCutlineLabels(true);
    m_shown->context->SetCutlinesShow(CUTLINES_ALL);
    // The lines are 10 image pixels apart. At zoom 1 each label has room; at 0.25 the lines are
    // 2.5 pixels apart and the labels at indexes 1 and 3 remain, 5 pixels from each other.
    struct Case {
        double zoom;
        bool labelled[5];
    } const cases[] = {
        {1.0, {true, true, true, true, true}},
        // Lines 2.5 pixels apart: every second label keeps clear of the next.
        {0.25, {false, true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        m_shown->context->SetZoom(CVZoom(CVZoom::ABSOLUTE, c.zoom));
        m_shown->surface->DrawImage(m_shown->context.get(), CSize(64, 64), 1.0);
        ref_ptr<CAnnotCutlineset> set = Drawn();
        for (int i = 0; i < 5; ++i) {
            const CRect label = set->GetLabelRect(i);
            EXPECT_EQ(!label.IsRectEmpty(), c.labelled[i]) << "cutline " << i;
            // An empty rectangle means no label, so there is no position to check.
            if (label.IsRectEmpty()) continue;
            // Below the end of the vertical line, centred on it.
            const CPoint end = set->GetScreenPosition(2 * i + 1, false);
            EXPECT_EQ(label.top, end.y + 2);
            // The centre may be off by one pixel, because halving an odd width rounds.
            EXPECT_LE(std::abs(label.CenterPoint().x - end.x), 1);
        }
    }
    CVAnnotCLS::SetShowCutlineLabels(false);
}

TEST_F(CutlineSet, TextsMarkerAndCutlinesRoundTripThroughAPresentationState) {
    ASSERT_EQ(NTest::Run("command -v dcmpsmk >/dev/null && command -v dcmpschk >/dev/null"), 0)
        << "DCMTK's dcmpsmk and dcmpschk are needed";
    std::string out;
    const std::string made = *s_dir / "made.dcm", path = *s_dir / "annotated.dcm";
    // The division binds tighter than the plus, so the path is joined before it is added to the
    // command.
    ASSERT_EQ(NTest::Run("dcmpsmk " + *s_dir / "ref.dcm" + " " + made + " 2>&1", &out), 0) << out;
    CVOrient upright;
    m_shown->context->SetCutlinesShow(CUTLINES_ALL);

    ref_ptr<CAnnotText> zero(new CAnnotText), ninety(new CAnnotText);
    zero->SetText(L"zero");
    zero->SetInitialScreenPos(m_shown->context.get(), CPoint(40, 12), 0);
    // A copy, so the turned font takes effect only once it is set back. That happens before the
    // text is placed.
    CCtlFontInfo turned = ninety->GetFontInfo();
    turned.SetOrientation(CCtlFontInfo::ORIENTATION_90);
    ninety->SetFontInfo(turned);
    ninety->SetText(L"ninety");
    ninety->SetInitialScreenPos(m_shown->context.get(), CPoint(8, 60), 0);
    ref_ptr<CAnnotMarker> marker(new CAnnotMarker);
    marker->SetText(L"here");
    marker->SetInitialScreenPos(m_shown->context.get(), CPoint(50, 20), 16);
    ref_ptr<CAnnotCutlineset> cutlines = Drawn();
    // Five lines with two ends each.
    ASSERT_EQ(cutlines->GetVertexCount(), 10);

    auto state = NTest::ReadPart10(made);
    ASSERT_TRUE(state);
    state->InsertValue(NDcm::CTag(0x0020, 0x0060), CString()); // Laterality, which dciodvfy asks for
    // Despite its name this is the graphic annotation item, which holds the image reference, the
    // texts and the graphics. The item describing the layer itself is made further down, and the
    // two are tied together by the layer name MARKS, which must be the same in both.
    auto layer = std::make_unique<NDcm::CSet>();
    auto reference = std::make_unique<NDcm::CSet>();
    // Class and instance UID of the reference image, which the annotations apply to.
    reference->InsertValue(NDcm::CTag(0x0008, 0x1150), m_reference->GetClassUID());
    reference->InsertValue(NDcm::CTag(0x0008, 0x1155), m_reference->GetInstanceUID());
    auto references = std::make_unique<NDcm::CSequence>();
    references->InsertSet(0, std::move(reference));
    layer->InsertValue(NDcm::CTag(0x0008, 0x1140), std::move(references));
    layer->InsertValue(NDcm::CTag(0x0070, 0x0002), L"MARKS");
    auto texts = std::make_unique<NDcm::CSequence>();
    // The cast gives the list a single element type. The order fixes the indexes used on reading:
    // 0 and 1 for the texts, 2 for the marker.
    for (CAnnotText* text : {zero.get(), ninety.get(), static_cast<CAnnotText*>(marker.get())}) {
        auto item = std::make_unique<NDcm::CSet>();
        // With true the user's name is stored in place of the marker, as the check of the creator
        // below expects.
        text->WriteTo(item.get(), upright, true);
        texts->InsertSet(texts->GetSize(), std::move(item));
    }
    layer->InsertValue(NDcm::CTag(0x0070, 0x0008), std::move(texts));
    auto graphics = std::make_unique<NDcm::CSequence>();
    auto graphic = std::make_unique<NDcm::CSet>();
    cutlines->WriteTo(graphic.get(), upright, true);
    graphics->InsertSet(0, std::move(graphic));
    layer->InsertValue(NDcm::CTag(0x0070, 0x0009), std::move(graphics));
    auto annotations = std::make_unique<NDcm::CSequence>();
    annotations->InsertSet(0, std::move(layer));
    state->InsertValue(NDcm::CTag(0x0070, 0x0001), std::move(annotations));
    auto layerItem = std::make_unique<NDcm::CSet>();
    layerItem->InsertValue(NDcm::CTag(0x0070, 0x0002), L"MARKS");
    layerItem->InsertValue(NDcm::CTag(0x0070, 0x0062), 1);
    auto layers = std::make_unique<NDcm::CSequence>();
    layers->InsertSet(0, std::move(layerItem));
    state->InsertValue(NDcm::CTag(0x0070, 0x0060), std::move(layers));
    ASSERT_TRUE(NTest::WritePart10(*state, path));

    const NTest::SIodVerdict verdict = NTest::Dciodvfy(path);
    EXPECT_TRUE(verdict.errors.empty()) << verdict.ErrorText();
    EXPECT_EQ(NTest::Run("dcmpschk " + path + " 2>&1", &out), 0) << out;
    // Reads the private creator elements directly: group 4105 in the first text, group 4113 in the
    // cutline set.
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"import pydicom, sys; ds = pydicom.dcmread(sys.argv[1]); "
                                                           "item = ds.GraphicAnnotationSequence[0]; "
                                                           "print(item.TextObjectSequence[0][0x4105, 0x0010].value, "
                                                           "item.GraphicObjectSequence[0][0x4113, 0x0010].value)\" " +
                             path + " 2>&1",
                         &out),
              0)
        << out;
    EXPECT_EQ(out, "LUMIVUE_4105_10 LUMIVUE_4113_10\n") << "pydicom finds our private creators";

    auto read = NTest::ReadPart10(path);
    ASSERT_TRUE(read);
    // Refers into the set just read, as do the two sequences taken from it, so that set must stay
    // alive to the end of the test.
    const NDcm::CSet& item = read->GetSequence(NDcm::CTag(0x0070, 0x0001))->GetAt(0);
    const NDcm::CSequence* readTexts = item.GetSequence(NDcm::CTag(0x0070, 0x0008));
    const NDcm::CSequence* readGraphics = item.GetSequence(NDcm::CTag(0x0070, 0x0009));
    ASSERT_TRUE(readTexts && readGraphics);
    ASSERT_EQ(readTexts->GetSize(), 3);
    CVDisplayedArea area;
    // Taken from the same context that the annotations were placed in.
    area.ReadFrom(*m_shown->context);
    ref_ptr<CAnnotText> zeroBack(new CAnnotText), ninetyBack(new CAnnotText);
    ref_ptr<CAnnotMarker> markerBack(new CAnnotMarker);
    ASSERT_TRUE(zeroBack->ReadFrom(readTexts->GetAt(0), area));
    ASSERT_TRUE(ninetyBack->ReadFrom(readTexts->GetAt(1), area));
    ASSERT_TRUE(markerBack->ReadFrom(readTexts->GetAt(2), area));
    EXPECT_TRUE(zeroBack->Equals(zero.get()));
    EXPECT_TRUE(ninetyBack->Equals(ninety.get())) << ninetyBack->GetImagePosition(0).x << ","
                                                  << ninetyBack->GetImagePosition(0).y;
    EXPECT_TRUE(markerBack->Equals(marker.get()));
    EXPECT_EQ(ninetyBack->GetFontInfo().GetOrientation(), CCtlFontInfo::ORIENTATION_90);
    EXPECT_EQ(zeroBack->GetFontInfo().GetOrientation(), CCtlFontInfo::ORIENTATION_0);
    EXPECT_EQ(ninetyBack->GetText(), CString(L"ninety"));
    ASSERT_EQ(ninetyBack->GetSettings().users.size(), 1u) << "the creator, saved under the user's name";
    EXPECT_EQ(ninetyBack->GetSettings().users[0], NGUserInfo::GetUserNameW());
    // Writing recorded the time in the original as well, so the two lists can be compared as they
    // are.
    EXPECT_EQ(ninetyBack->GetSettings().times, ninety->GetSettings().times);

    // Made without a stack: its series UID and its lines have to come from the item alone.
    ref_ptr<CAnnotCutlineset> cutlinesBack(new CAnnotCutlineset);
    ASSERT_TRUE(cutlinesBack->ReadFrom(readGraphics->GetAt(0), area));
    EXPECT_TRUE(cutlinesBack->Equals(cutlines.get()));
    EXPECT_EQ(cutlinesBack->GetSeriesUID(), CGUID(kStack));
    EXPECT_TRUE(cutlinesBack->GetVisibleFlag());
    // Bound to the image, it finds its stack in the study and draws again.
    cutlinesBack->SetImageContext(m_shown->context.get());
    cutlinesBack->SetDesktop(&m_desktop);
    cutlinesBack->Draw();
    // Asserted because the stack is used in the next line.
    ASSERT_TRUE(cutlinesBack->GetStack());
    EXPECT_EQ(cutlinesBack->GetStack()->GetSeriesUID(), CGUID(kStack));
    // In this file only the stack factory sets this description, so it shows that the stack came
    // from the study and not from the fixture's own stack, which has none set here.
    EXPECT_EQ(cutlinesBack->GetDescription(), CString(L"Sagittal"));
    // Binding to the image and drawing again must not change what was read.
    EXPECT_TRUE(cutlinesBack->Equals(cutlines.get()));

    // Without the visibility it reads as hidden; without a series it fails.
    NDcm::CSet bare;
    // The series UID is the one attribute that reading can't do without.
    bare.InsertValue(NDcm::CTag(0x0020, 0x000E), CGUID(kStack));
    ref_ptr<CAnnotCutlineset> hidden(new CAnnotCutlineset);
    ASSERT_TRUE(hidden->ReadFrom(bare, area));
    EXPECT_FALSE(hidden->GetVisibleFlag());
    EXPECT_FALSE(hidden->ReadFrom(NDcm::CSet(), area));
}

} // namespace
