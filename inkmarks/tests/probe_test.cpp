// The pixel probe's value on grey and colour images and without a surface,
// its text object, and the point that cannot be moved.
#include "inkmarks/annotpoint.h"
#include "inkmarks/annotprobe.h"
#include "inkmarks/annottags.h"
#include "pixelvane/displayedarea.h"
#include "tagstream/set.h"

#include "testannot.h"

#include <gtest/gtest.h>

#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace probe_test {

// The measured value is seen only by writing the annotation out: WriteTo puts it into the label
// text of the item. The item is a scratch one and is dropped afterwards.
std::string Measured(CAnnotImpl& annot) {
    NDcm::CSet item;
    annot.WriteTo(&item, CVOrient(), false);
    return item.GetString(NAnnot::tagAnnotText).ToUtf8();
}

// A 4 x 4 image of 8-bit interleaved RGB, pixel i holding (10 i, 10 i + 1, 10 i + 2).
std::unique_ptr<CDImage> ColourImage() {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7"));
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.3.4.6"));
    auto image = std::make_unique<CDImage>(std::move(set));
    CDMetaPixelData meta;
    meta.m_ePhotoInterp = PI_RGB;
    meta.m_size = CSize(4, 4);
    meta.m_nSamplesPerPixel = 3;
    meta.m_nBitsAllocated = meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    CFileStore store = CFileStore::CreateMemory(4 * 4 * 3);
    // The largest byte is 10 x 15 + 2 = 152, so none overflows. Pixel (1,1) is number 5 and holds
    // 50, 51, 52, three different values that would betray swapped channels.
    for (int i = 0; i < 16; ++i)
        for (int s = 0; s < 3; ++s) store.GetData()[i * 3 + s] = static_cast<BYTE>(10 * i + s);
    image->SetEncodedPixelData(meta, store, NDcm::uidTSExplicitLittleEndian);
    return image;
}

// Shows an image at zoom 1 and keeps alive all that the display needs. The context is built on
// plain pointers to the image and the loader, so the order of the members matters: they are
// destroyed from the last to the first, the surface and context before the image.
struct CShownOther {
    explicit CShownOther(std::unique_ptr<CDImage> shown, const CDModalityLUT& modality = CDModalityLUT())
        : image(std::move(shown)) {
        loader = new NTest::CFakeLoader;
        // The loader must have its rescale and window before the image is drawn at the end of the
        // constructor.
        loader->m_modality = modality;
        loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"test");
        context = new CVImageContext(image.get(), 0, loader.get());
        context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        surface = std::make_unique<CVSurfaceGDI>(nullptr, eDisplayColor);
        const CSize size = image->GetNormalizedMetaPixelData().m_size;
        surface->DrawImage(context.get(), size, 1.0);
    }
    std::unique_ptr<CDImage> image;
    ref_ptr<NTest::CFakeLoader> loader;
    ref_ptr<CVImageContext> context;
    std::unique_ptr<CVSurfaceGDI> surface;
};

TEST(AnnotProbe, ShowsThePixelUnderItsCross) {
    // 12 bits: 1023 at (1, 0); with slope 0.5 and intercept -13, 1 gives -12.5.
    CShownOther grey(NTest::GreyImage({0, 1023, 1, 4095}, 12, false, PI_MONOCHROME2, nullptr, 2));
    CShownOther rescaled(NTest::GreyImage({0, 1023, 1, 4095}, 12, false, PI_MONOCHROME2, nullptr, 2),
                         CDModalityLUT(-13, 0.5));
    CShownOther colour(ColourImage());
    struct Case {
        const char* name;
        CShownOther* shown;
        NVTransform::CPointImg at;
        const char* expected;
    };
    // A position belongs to the pixel it falls in, rounded down: (1.9,0.2) is pixel (1,0) and
    // (0.5,1.99) is pixel (0,1). The grey image is 2 pixels wide, so x = 2.0 is the first position
    // outside. Cutting -0.5 towards zero would wrongly hit pixel 0, and 1e300 fits no integer, so
    // it has to be ruled out as a position.
    const Case cases[] = {
        {"a grey pixel", &grey, {1.9, 0.2}, "1023"},
        {"through the modality rescale", &rescaled, {0.5, 1.99}, "-12.5"},
        {"a colour pixel, red first", &colour, {1.5, 1.5}, "RGB(50,51,52)"},
        {"outside the image", &grey, {2.0, 0.0}, "-"},
        {"left of the image", &grey, {-0.5, 0.0}, "-"},
        {"far beyond any pixel", &grey, {1e300, -1e300}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ref_ptr<CAnnotProbe> probe(new CAnnotProbe);
        probe->SetImageContext(c.shown->context.get());
        probe->SetImagePosition(0, c.at);
        EXPECT_EQ(Measured(*probe), c.expected);
    }
    // Never given an image context, the probe must still write a label instead of failing.
    ref_ptr<CAnnotProbe> unbound(new CAnnotProbe);
    EXPECT_EQ(Measured(*unbound), "-") << "no surface";
}

// Writes a probe, alters the written item and reads it into a second probe. What counts after
// reading is the anchor position; the value is taken from the image again.
TEST(AnnotProbe, IsAVisibleAnchorThatMeasuresAgainWhenRead) {
    CShownOther grey(NTest::GreyImage({0, 1023, 1, 4095}, 12, false, PI_MONOCHROME2, nullptr, 2));
    ref_ptr<CAnnotProbe> probe(new CAnnotProbe);
    probe->SetImageContext(grey.context.get());
    probe->SetImagePosition(0, {1.25, 1.5});
    EXPECT_EQ(probe->GetVertex(0).GetType(), NAnnot::VX_CROSS);
    NDcm::CSet item;
    probe->WriteTo(&item, CVOrient(), false);
    RG<double> anchor;
    ASSERT_TRUE(item.GetValue(NAnnot::tagAnchorPoint, &anchor));
    ASSERT_EQ(anchor.GetSize(), 2);
    EXPECT_EQ(anchor[0], 1.25);
    EXPECT_EQ(anchor[1], 1.5);
    EXPECT_EQ(item.GetString(NAnnot::tagAnchorPointVisibility), L"Y");
    EXPECT_EQ(item.GetString(NAnnot::tagAnchorPointAnnotationUnits), L"PIXEL");
    EXPECT_EQ(item.GetString(NAnnot::tagUnformattedTextValue), L"") << "no text of the user's";
    // Position (1.25,1.5) lies in pixel (1,1), the last of the four values.
    EXPECT_EQ(item.GetString(NAnnot::tagAnnotText), L"4095") << "the label carries the value";
    EXPECT_EQ(item.GetString(NAnnot::tagAnnotType), L"PROBE");

    // The stored text is not what it shows after reading: it measures again.
    item.InsertValue(NAnnot::tagUnformattedTextValue, CString(L"stale"));
    // Moves the stored anchor to pixel (1,0), whose value is 1023. A probe that kept the label
    // written earlier would still say 4095.
    item.InsertValue(NAnnot::tagAnchorPoint, RG<double>{1.0, 0.0});
    ref_ptr<CAnnotProbe> back(new CAnnotProbe);
    ASSERT_TRUE(back->ReadFrom(item, CVDisplayedArea()));
    // The context comes only after the read, so reading has to work without an image; the
    // measuring happens later, when the label is written.
    back->SetImageContext(grey.context.get());
    EXPECT_EQ(back->GetText(), L"");
    EXPECT_EQ(Measured(*back), "1023");
    EXPECT_FALSE(back->IsModified());

    // Without an anchor point (or with three values) it sits at (0, 0).
    for (const RG<double>& values : {RG<double>{}, RG<double>{1.0, 1.0, 1.0}}) {
        NDcm::CSet bare;
        // The empty list stands for an item with no anchor point at all.
        if (values.GetSize()) bare.InsertValue(NAnnot::tagAnchorPoint, values);
        ref_ptr<CAnnotProbe> origin(new CAnnotProbe);
        // Puts the probe somewhere else first, so that the zeros below must come from ReadFrom and
        // not from a new probe's starting position.
        origin->SetImagePosition(0, {7, 7});
        ASSERT_TRUE(origin->ReadFrom(bare, CVDisplayedArea()));
        EXPECT_EQ(origin->GetImagePosition(0).x, 0);
        EXPECT_EQ(origin->GetImagePosition(0).y, 0);
    }
}

// The drag starts exactly on the point, where another annotation's vertex would be caught, and
// still neither moves it nor marks it as modified.
TEST(AnnotPoint, StaysWhereItIsPutAndShowsNoCursor) {
    NTest::CShownImage shown(100);
    ref_ptr<CAnnotPoint> point(new CAnnotPoint);
    point->SetInitialScreenPos(shown.context.get(), CPoint(30, 40), 20);
    EXPECT_EQ(point->GetScreenPosition(0, false), CPoint(30, 40));
    EXPECT_EQ(point->GetCursor(CPoint(30, 40)), nullptr);
    point->Move(CSize(10, 10), CPoint(30, 40));
    EXPECT_EQ(point->GetScreenPosition(0, false), CPoint(30, 40)) << "not moved";
    EXPECT_FALSE(point->IsModified());
    NDcm::CSet item;
    point->WriteTo(&item, CVOrient(), false);
    EXPECT_EQ(item.GetString(NAnnot::tagGraphicType), L"POINT");
    EXPECT_EQ(item.GetString(NAnnot::tagAnnotType), L"POINT");
}

} // namespace probe_test
