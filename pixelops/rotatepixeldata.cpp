// NPixelOps::RotateImagePixelData: the orientation a viewport shows baked
// into the image, with the annotations drawn on it following.
#include "basecraft/rgr.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "pixelops/pixelops.h"
#include "pixelops/rotateimage.h"
#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/transform.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cmath>

namespace {

// Bakes the viewport's turns and mirror into the image itself. The rotation writes into a scratch
// image built from a copy of the values, and only when it succeeds are pixels and values carried
// back. The annotations then move by a transform built from the old and new sizes, and the
// context's orientation is reset.
constexpr NDcm::CTag tagRows{0x0028, 0x0010};
constexpr NDcm::CTag tagColumns{0x0028, 0x0011};
constexpr NDcm::CTag tagRotatedDataPixelSpacing{0x0028, 0x0030};
constexpr NDcm::CTag tagIconImageSequence{0x0088, 0x0200};

// Old image positions to new ones: the turned image about its centre.
CVTransform TurnTransform(CSize oldSize, CSize newSize, const CVOrient& orient) {
    const NVTransform::CScale scale = NVTransform::ComputeScale({double(oldSize.cx), double(oldSize.cy)},
                                                                {double(newSize.cx), double(newSize.cy)},
                                                                CVZoom(CVZoom::ABSOLUTE, 1.0), orient, 1.0);
    const NVTransform::CPointScr screenAnchor{newSize.cx / 2.0, newSize.cy / 2.0};
    const NVTransform::CPointImg imageAnchor{oldSize.cx / 2.0, oldSize.cy / 2.0};
    // The anchors can differ by half a pixel: 512 x 511 turned once gives 256 - 255.5 = 0.5 in x
    // and -0.5 in y, since fmod keeps the sign. For 7 x 5 both differences are whole and the
    // remainder is 0.
    const NVTransform::CSizeScr subPixel{std::fmod(imageAnchor.x - screenAnchor.x, 1.0),
                                         std::fmod(imageAnchor.y - screenAnchor.y, 1.0)};
    return CVTransform(scale, screenAnchor, subPixel, imageAnchor);
}

} // namespace

bool NPixelOps::RotateImagePixelData(CVImageContext* context) {
    CDImage* image = context ? context->GetImage() : nullptr;
    if (!image) return false;
    const CVOrient orient = context->GetOrient();
    auto copy = std::make_unique<NDcm::CSet>();
    image->CopyValuesTo(copy.get());
    copy->RemoveValue(tagIconImageSequence);
    // A size or spacing that the series imposes would hide the turned one's.
    if (CDSeries* series = image->GetSeries()) {
        auto& overrides = const_cast<NDcm::CSet&>(series->GetOverrideSet());
        for (NDcm::CTag tag : {tagRows, tagColumns, tagRotatedDataPixelSpacing}) overrides.RemoveValue(tag);
    }
    CDImage turned(std::move(copy));
    // Read before the pixels are replaced, because GetSize describes the turned image from then on
    // and the annotation transform needs both sizes.
    const CSize oldSize = image->GetSize();
    CRotateImage rotate(orient.GetTurns(), orient.GetMirror(), image);
    // A failed rotation returns here, before the image's own pixels, values and annotations are
    // replaced.
    if (!rotate.Process(&turned, image)) return false;

    // The image keeps its identity: everything but its UID and pixels
    // comes from the turned copy.
    auto pixels = std::make_unique<NDcm::CPixelData>();
    pixels->Copy(*turned.GetPixelData());
    image->SetPixelData(std::move(pixels));
    const NDcm::CSet& values = *turned.GetSet();
    for (const NDcm::CElement& element : values) {
        const NDcm::CTag tag = element.GetTag();
        if (tag == NDcm::tagSOPInstanceUID || tag == NDcm::tagPixelData) continue;
        image->InsertValueFromSet(tag, element.GetValue(), &values);
    }
    // The loop above only inserts, so a geometry value that the rotation dropped from the copy
    // would survive on the image and describe the unturned pixels.
    for (NDcm::CTag tag : {NDcm::CTag(0x0020, 0x0020), NDcm::CTag(0x0020, 0x0032), NDcm::CTag(0x0020, 0x0037),
                           tagRotatedDataPixelSpacing, NDcm::CTag(0x3101, 0x1110), NDcm::CTag(0x3101, 0x1020)})
        if (!values.FindValue(tag)) image->RemoveValue(tag);

    const CVTransform transform = TurnTransform(oldSize, image->GetSize(), orient);
    RGR<CVAnnot> annots;
    context->SetImageAnnots(&annots);
    RGR<CVAnnot> moved;
    for (const ref_ptr<CVAnnot>& annot : annots) moved.Add(annot->CreateCopyTransformed(transform).get());
    context->AddImageAnnots(moved);
    // The pixels now carry the turn; keeping the old orientation would apply it a second time on
    // display.
    context->SetOrient(CVOrient());
    return true;
}
