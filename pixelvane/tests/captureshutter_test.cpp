// Captures of a context with an applied display shutter, made by InkMarks
// from the image's own shutter attributes: the picture is the shutter's
// rectangle; a rectangular shutter leaves the copy, another shape is kept
// but not drawn, and so is a rectangle combined with a circle, which still
// hides the rectangle's corners; the shown context keeps its shutter
// either way.
#include "inkmarks/annotfactory.h"
#include "modelcore/image.h"
#include "modelcore/presentationstate.h"
#include "tagstream/set.h"
#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/secondarycapture.h"
#include "pixelvane/surfacegdi.h"
#include "tagstream/tags.h"

#include "pixeltest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CaptureWithShutter, ThePictureIsTheShuttersRectangle) {
    RegisterAnnotFactory();
    const struct {
        const wchar_t* shape;
        bool rectangular, circular;
    } cases[] = {{L"RECTANGULAR", true, false}, {L"CIRCULAR", false, true}, {L"RECTANGULAR\\CIRCULAR", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.shape).ToUtf8());
        std::vector<int> samples(600 * 600);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int>(i % 4096);
        auto image = NTest::GreyImage(samples, 12, false, PI_MONOCHROME2, nullptr, 600);
        // The shutter of a presentation state for the image.
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.11.1"));
        set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.826.0.1.3680043.73.6.1"));
        RG<CString> shapes;
        for (const wchar_t* shape : {L"RECTANGULAR", L"CIRCULAR"})
            if (CString(c.shape).Find(shape) >= 0) shapes.Add(shape);
        set->InsertValue(NDcm::CTag(0x0018, 0x1600), shapes);
        if (c.rectangular) {
            // Columns 101 to 400, rows 51 to 250 (1-based, inclusive).
            set->InsertValue(NDcm::CTag(0x0018, 0x1602), CString(L"101"));
            set->InsertValue(NDcm::CTag(0x0018, 0x1604), CString(L"400"));
            set->InsertValue(NDcm::CTag(0x0018, 0x1606), CString(L"51"));
            set->InsertValue(NDcm::CTag(0x0018, 0x1608), CString(L"250"));
        }
        if (c.circular) {
            set->InsertValue(NDcm::CTag(0x0018, 0x1610), RG<CString>{L"300", L"300"});
            set->InsertValue(NDcm::CTag(0x0018, 0x1612), CString(L"100"));
        }
        const CDPresentationState state(std::move(set));
        ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
        ref_ptr<CVAnnot> shutter = CVAnnot::CreateShutterFrom(&state);
        ASSERT_TRUE(shutter);
        context->SetShutter(shutter.get());
        context->SetShutterState(NVAnnot::SHUTTER_ACTIVATE);
        const CRect rect = shutter->GetRectImgROI();
        ASSERT_FALSE(rect.IsRectEmpty());

        const auto surface = NVSecondaryCapture::CreateColorSurface(context.get(), nullptr, false);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->GetSizeDIB(), CSize(rect.Width(), rect.Height()));
        EXPECT_TRUE(surface->GetDrawingErrorText().IsEmpty()) << surface->GetDrawingErrorText().ToUtf8();
        EXPECT_EQ(context->GetShutter(), shutter.get()) << "the shown context keeps its shutter";
        EXPECT_TRUE(shutter->GetVisibleFlag()) << "only the copy's shutter is hidden";
        // The picture's first pixel lies outside the circle: black behind a circle, the image's grey else.
        const auto* data = static_cast<const unsigned char*>(surface->GetData());
        const int corner = data[2];
        surface->ReleaseData(const_cast<unsigned char*>(data));
        if (c.circular)
            EXPECT_EQ(corner, 0);
        else
            EXPECT_GT(corner, 0);
    }
}

} // namespace
