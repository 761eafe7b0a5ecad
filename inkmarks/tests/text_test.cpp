// Texts, markers and spine labels: pydicom's text objects (boxes of each
// quarter turn and justification, anchor-only texts and markers, DISPLAY
// units) read where their boxes say; the text's edit area and the one-pixel
// box of another orientation; spine labels shown, hidden and malformed.
#include "inkmarks/annottags.h"
#include "inkmarks/annottext.h"
#include "pixelvane/displayedarea.h"
#include "tagstream/sequence.h"

#include "modeltest.h"
#include "shapestest.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {


// The text objects of the first Graphic Annotation Sequence item of a file.
struct CPeerTexts {
    explicit CPeerTexts(const std::string& file) {
        set = NTest::ReadPart10(file);
        EXPECT_TRUE(set) << file;
        if (!set) return;
        const NDcm::CSequence* layers = set->GetSequence(NDcm::CTag(0x0070, 0x0001));
        EXPECT_TRUE(layers && layers->GetSize() == 1);
        if (layers) texts = layers->GetAt(0).GetSequence(NDcm::CTag(0x0070, 0x0008));
        EXPECT_TRUE(texts) << file;
    }
    std::unique_ptr<NDcm::CSet> set;
    const NDcm::CSequence* texts = nullptr;
};

using TextAnnot = NTest::CPeerFilesTest;

TEST_F(TextAnnot, PeerTextObjectsLandWhereTheirBoxesSay) {
    NTest::CShownGrey shown(64);
    CVDisplayedArea area;
    area.ReadFrom(shown.image, CVZoom(), CVOrient());
    CPeerTexts peer(*s_dir / "texts.dcm");
    ASSERT_TRUE(peer.texts);
    struct Expected {
        const char* text;
        double x, y;
        int orientation;
        NVAnnot::EJustify justify;
    } const expected[] = {
        {"upright", 100, 50, 0, NVAnnot::JUSTIFY_LEFT},
        {"up", 100, 50, 900, NVAnnot::JUSTIFY_LEFT},
        {"upside down", 100, 50, 1800, NVAnnot::JUSTIFY_LEFT},
        {"down", 100, 50, 2700, NVAnnot::JUSTIFY_LEFT},
        // A right-justified text turned upwards ends its 40 pixels at the box's top.
        {"up right", 100, 130, 900, NVAnnot::JUSTIFY_RIGHT},
        {"anchored", 100, 100, 0, NVAnnot::JUSTIFY_LEFT},
        {"display", 16, 32, 0, NVAnnot::JUSTIFY_LEFT},
    };
    ASSERT_EQ(peer.texts->GetSize(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < peer.texts->GetSize(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.text);
        ref_ptr<CAnnotText> text(new CAnnotText);
        ASSERT_TRUE(text->ReadFrom(peer.texts->GetAt(i), area));
        EXPECT_EQ(text->GetText().ToUtf8(), e.text);
        EXPECT_EQ(text->GetImagePosition(0), (NVTransform::CPointImg{e.x, e.y}));
        EXPECT_EQ(text->GetFontInfo().GetOrientation(), e.orientation);
        EXPECT_EQ(text->GetJustify(), e.justify);
        EXPECT_FALSE(text->IsModified());
    }

    // A marker's text without a box sits below left of the spot it points at.
    CPeerTexts markers(*s_dir / "marker.dcm");
    ASSERT_TRUE(markers.texts);
    ref_ptr<CAnnotMarker> marker(new CAnnotMarker);
    ASSERT_TRUE(marker->ReadFrom(markers.texts->GetAt(0), area));
    EXPECT_EQ(marker->GetImagePosition(0), (NVTransform::CPointImg{68, 132}));
    EXPECT_EQ(marker->GetImagePosition(1), (NVTransform::CPointImg{100, 100}));
    EXPECT_EQ(marker->GetVertex(1).GetType(), NAnnot::VX_ARROW);
}

TEST_F(TextAnnot, EditAreaAndTheBoxOfAnotherOrientation) {
    NTest::CShownGrey shown(200);
    ref_ptr<CAnnotText> text(new CAnnotText);
    text->SetText(L"Edit me");
    text->SetJustify(NVAnnot::JUSTIFY_LEFT);
    text->SetInitialScreenPos(shown.context.get(), CPoint(50, 60), 0);
    const CRect box = text->GetTextRect();
    EXPECT_EQ(box.TopLeft(), CPoint(50, 60)) << "left justified: the box starts at the text's place";
    EXPECT_GT(box.Width(), 10);
    EXPECT_TRUE(text->IsInTextEditArea(CPoint(52, 62)));
    EXPECT_FALSE(text->IsInTextEditArea(CPoint(48, 62)));
    EXPECT_TRUE(text->GetRectLabelDrawn().PtInRect(CPoint(52, 62))) << "drawn inside its box";

    // Written for the orientation it is shown in: the box as laid out.
    NDcm::CSet same, other;
    text->WriteTo(&same, CVOrient(), false);
    RG<double> tl, br;
    ASSERT_TRUE(same.GetValue(NAnnot::tagBoundingBoxTopLeftHandCorner, &tl));
    ASSERT_TRUE(same.GetValue(NAnnot::tagBoundingBoxBottomRightHandCorner, &br));
    EXPECT_EQ(tl[0], 50.0);
    EXPECT_EQ(br[0], 50.0 + box.Width());
    EXPECT_EQ(same.GetString(NAnnot::tagBoundingBoxTextHorizontalJustification), CString(L"LEFT"));
    // For another orientation only one pixel at its place is known.
    text->WriteTo(&other, CVOrient(1), false);
    ASSERT_TRUE(other.GetValue(NAnnot::tagBoundingBoxTopLeftHandCorner, &tl));
    ASSERT_TRUE(other.GetValue(NAnnot::tagBoundingBoxBottomRightHandCorner, &br));
    EXPECT_EQ(std::abs(br[0] - tl[0]), 1.0);
    EXPECT_EQ(std::abs(br[1] - tl[1]), 1.0);

    // Turned text keeps its corners in reverse order: no point is inside.
    ref_ptr<CAnnotText> turned(new CAnnotText);
    CCtlFontInfo font = turned->GetFontInfo();
    font.SetOrientation(CCtlFontInfo::ORIENTATION_90);
    turned->SetFontInfo(font);
    turned->SetText(L"Turned");
    turned->SetColor(RGB(255, 0, 0), false);
    turned->SetInitialScreenPos(shown.context.get(), CPoint(100, 150), 0);
    const CRect r = turned->GetTextRect();
    EXPECT_LT(r.bottom, r.top);
    EXPECT_FALSE(turned->IsInTextEditArea(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
    // Right-justified and turned upwards, it is written inside its box (a
    // text's width above its place): none of its colour lies outside.
    const CRect inside(r.left, r.bottom, r.right, r.top);
    EXPECT_EQ(inside.bottom, 150 - inside.Height());
    int red = 0, outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (shown.Pixel(x, y) == 0xFF0000u) ++(inside.PtInRect(CPoint(x, y)) ? red : outside);
    EXPECT_GT(red, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(TextAnnot, SpineLabelsShowTheirFirstPart) {
    struct Case {
        const wchar_t* stored;
        const char* label;
        bool shown;
        const wchar_t* written; // into the bound image; null: nothing
    } const cases[] = {
        {L"L3:~:0:~:a:~:b", "L3", true, nullptr},
        {L"L3:~:1:~:a:~:b", "L3", false, L"L3"},
        {L"L3:~:0:~:a", "", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.stored).ToUtf8());
        NTest::CShownGrey shown(200);
        NDcm::CSet item;
        item.InsertValue(NAnnot::tagUnformattedTextValue, CString(c.stored));
        item.InsertValue(NAnnot::tagAnchorPoint, RG<double>{40, 50});
        item.InsertValue(NAnnot::tagAnchorPointAnnotationUnits, L"PIXEL");
        ref_ptr<CAnnotSpineLabel> spine(new CAnnotSpineLabel);
        ASSERT_TRUE(spine->ReadFrom(item, CVDisplayedArea()));
        EXPECT_EQ(spine->GetText().ToUtf8(), c.label);
        EXPECT_EQ(spine->IsShown(), c.shown);
        EXPECT_FALSE(spine->IsEditable());

        spine->SetImageContext(shown.context.get());
        const CString written = shown.image->GetString(NAnnot::tagSpineLabel);
        if (c.written) {
            EXPECT_EQ(written, CString(c.written));
        } else {
            EXPECT_TRUE(written.IsEmpty());
        }
        spine->Draw();
        EXPECT_EQ(spine->GetRectDrawn().IsRectEmpty(), !c.shown);

        NDcm::CSet out;
        spine->WriteTo(&out, CVOrient(), false);
        EXPECT_EQ(out.GetString(NAnnot::tagUnformattedTextValue), CString(c.stored)) << "the whole stored text";
    }
}

} // namespace
