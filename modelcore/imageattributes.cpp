// CDImage: the image attributes that the system reads and writes by name,
// the icon image and the removal of overlay groups.
#include "modelcore/image.h"
#include "modelcore/imageimpl.h"
#include "modelcore/overlay.h"
#include "platform/oledatetime.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr NDcm::CTag tagAcquisitionNumber{0x0020, 0x0012};
constexpr NDcm::CTag tagAcquisitionDate{0x0008, 0x0022};
constexpr NDcm::CTag tagAcquisitionTime{0x0008, 0x0032};
constexpr NDcm::CTag tagDateOfSecondaryCapture{0x0018, 0x1012};
constexpr NDcm::CTag tagTimeOfSecondaryCapture{0x0018, 0x1014};
constexpr NDcm::CTag tagDerivationDescription{0x0008, 0x2111};
constexpr NDcm::CTag tagSliceThickness{0x0018, 0x0050};
constexpr NDcm::CTag tagSliceLocation{0x0020, 0x1041};
constexpr NDcm::CTag tagLargestImagePixelValue{0x0028, 0x0107};
constexpr NDcm::CTag tagPixelPaddingValue{0x0028, 0x0120};
constexpr NDcm::CTag tagIconImageSequence{0x0088, 0x0200};

const wchar_t* const kSecondaryCaptureClasses[] = {
    L"1.2.840.10008.5.1.4.1.1.7",   L"1.2.840.10008.5.1.4.1.1.7.1", L"1.2.840.10008.5.1.4.1.1.7.2",
    L"1.2.840.10008.5.1.4.1.1.7.3", L"1.2.840.10008.5.1.4.1.1.7.4",
};

} // namespace

bool CDImage::GetImageType(RG<CString>* values) const {
    values->RemoveAll();
    return GetValue(NDcm::tagImageType, values);
}

void CDImage::SetImageType(const RG<CString>& values) { InsertValue(NDcm::tagImageType, values); }

bool CDImage::GetImageNumber(int* number) const { return GetValue(NDcm::tagInstanceNumber, number); }

void CDImage::SetImageNumber(int number) { InsertValue(NDcm::tagInstanceNumber, number); }

bool CDImage::GetAcquisitionNumber(int* number) const { return GetValue(tagAcquisitionNumber, number); }

bool CDImage::GetAcquisitionDateTime(COleDateTime* value) const {
    return GetValue(tagAcquisitionDate, tagAcquisitionTime, value);
}

void CDImage::SetCaptureDateTime(const COleDateTime& value) {
    InsertValue(tagDateOfSecondaryCapture, tagTimeOfSecondaryCapture, value);
}

CString CDImage::GetDerivationDescription() const { return GetString(tagDerivationDescription); }

bool CDImage::GetSliceThickness(double* value) const { return GetValue(tagSliceThickness, value); }

bool CDImage::GetSliceLocation(double* value) const { return GetValue(tagSliceLocation, value); }

bool CDImage::GetPixelValueRange(int* smallest, int* largest) const {
    bool ok = true;
    if (smallest) ok = GetValue(NDcm::tagSmallestImagePixelValue, smallest) && ok;
    if (largest) ok = GetValue(tagLargestImagePixelValue, largest) && ok;
    return ok;
}

CPixelPadding CDImage::GetPixelPadding() const {
    CPixelPadding padding;
    int value = 0;
    if (GetValue(tagPixelPaddingValue, &value)) {
        padding.m_bDefined = true;
        // The stored 16-bit sample, whichever sign the value is read with.
        padding.m_wValue = static_cast<WORD>(value);
    }
    return padding;
}

bool CDImage::IsSecondaryCapture() const {
    // (Asked of every image of a stack as it is sorted.)
    static const std::vector<CGUID> classes(std::begin(kSecondaryCaptureClasses), std::end(kSecondaryCaptureClasses));
    const CGUID sopClass = GetClassUID();
    return std::find(classes.begin(), classes.end(), sopClass) != classes.end();
}

const NDcm::CSet* CDImage::GetIconImageSet() const {
    const NDcm::CSequence* icons = GetSequence(tagIconImageSequence);
    return icons && icons->GetSize() == 1 ? &icons->GetAt(0) : nullptr;
}

void CDImage::SetIconImageSet(std::unique_ptr<NDcm::CSet> icon) {
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(icon));
    InsertValue(tagIconImageSequence, std::move(sequence));
}

bool CDImage::HasOverlays() const {
    for (unsigned short group = 0x6000; group <= 0x601E; group += 2)
        if (FindValue(NDcm::CTag(group, 0x0010))) return true;
    return false;
}

void CDImage::ReadOverlays() const {
    if (m_overlaysRead) return;
    m_overlaysRead = true;
    if (!HasOverlays()) return;
    for (int i = 0; i < 16; ++i) {
        ref_ptr<CDOverlay> plane(new CDOverlay(this));
        if (!plane->ReadFromRepeatingGroup(i)) continue;
        if (!plane->IsEmbedded()) {
            m_overlays.push_back(ref_ptr<const CDOverlay>(plane.get()));
            continue;
        }
        // One plane per frame of the pixel data, whatever Number of Frames claims.
        const int frames = MakeFrames() ? GetFrameCount() : 0;
        for (int f = 0; f < frames; ++f) {
            ref_ptr<CDOverlay> framePlane(new CDOverlay(this));
            framePlane->CopyMetaData(*plane);
            if (framePlane->ReadEmbeddedData(f)) m_overlays.push_back(ref_ptr<const CDOverlay>(framePlane.get()));
        }
    }
}

int CDImage::GetOverlayCount() const {
    ReadOverlays();
    return static_cast<int>(m_overlays.size());
}

ref_ptr<const CDOverlay> CDImage::GetOverlay(int index) const {
    ReadOverlays();
    return m_overlays.at(static_cast<std::size_t>(index));
}

void CDImage::ReadOverlaysForFrame(std::vector<ref_ptr<const CDOverlay>>* out, int frame) const {
    out->clear();
    ReadOverlays();
    for (const auto& plane : m_overlays)
        if (plane->RefersFrame(frame)) out->push_back(plane);
}

void CDImage::RemoveAllOverlays() {
    for (const auto& frame : m_impl->m_frames) frame->RemoveOverlays();
    // Every group must be in memory before it can be taken out of it.
    Load();
    std::vector<NDcm::CTag> tags;
    for (const auto& element : *GetSet()) {
        const NDcm::CTag tag = element.GetTag();
        if (tag.GetValue() >= 0x60000000u && tag.GetValue() < 0x61000000u) tags.push_back(tag);
    }
    for (const NDcm::CTag tag : tags) RemoveValue(tag);
    m_overlays.clear();
    m_overlaysRead = true;
}
