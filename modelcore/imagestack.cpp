/*
 * Collects the slice planes of a series and works out where another image's plane cuts them.
 * Building a stack skips images that give no plane and tracks which slices have the lowest and
 * highest location. The intersection queries build a plane for the target image and test it
 * against the slices in order. The registered factory and the description format are shared by the
 * whole process, the first through an atomic pointer, the second under a lock.
 */
#include "modelcore/imagestack.h"

#include "modelcore/image.h"
#include "modelcore/series.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

constexpr NDcm::CTag tagFrameOfReferenceUID{0x0020, 0x0052};

// A static inside the function exists from its first use, so a factory that is itself a global
// object can register whatever the initialization order.
std::atomic<CDImageStack::CFactory*>& Registered() {
    static std::atomic<CDImageStack::CFactory*> factory{nullptr};
    return factory;
}

// The viewer writes the format while display code may read it.
std::mutex& FormatLock() {
    static std::mutex lock;
    return lock;
}

// Callers must hold FormatLock for as long as they use the reference.
CDImageStack::FORMAT& Format() {
    static CDImageStack::FORMAT format;
    return format;
}

bool IsLocalizer(const CDImage& image) {
    RG<CString> types;
    if (!image.GetImageType(&types)) return false;
    for (const CString& type : types)
        if (type == L"LOCALIZER") return true;
    return false;
}

} // namespace

CDImageStack::CFactory::CFactory() { Registered().store(this); }

CDImageStack::CFactory::~CFactory() {
    // The exchange needs a variable it can overwrite when it fails. If factory B has replaced A,
    // destroying A leaves B registered.
    CFactory* self = this;
    Registered().compare_exchange_strong(self, nullptr);
}

void CDImageStack::ComputeImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) {
    if (CFactory* factory = Registered().load()) factory->CreateImageStacks(stacks, study);
}

CDImageStack::FORMAT CDImageStack::GetDescriptionFormat() {
    std::lock_guard<std::mutex> guard(FormatLock());
    // The copy is made while the guard is still held.
    return Format();
}

void CDImageStack::SetDescriptionFormat(const CString& description, const CString& singleImage,
                                        const CString& multipleImages, const CString& imageNumber) {
    std::lock_guard<std::mutex> guard(FormatLock());
    Format() = FORMAT{description, singleImage, multipleImages, imageNumber};
}

CDImageStack::CDImageStack(const CDSeries* series, bool checkFrameOfReference)
    : m_checkFrameOfReference(checkFrameOfReference), m_seriesUID(series->GetInstanceUID()),
      m_frameOfReferenceUID(series->GetFrameOfReferenceUID()) {
    CLocations locations;
    for (int i = 0; i < series->GetImageCount(); ++i) {
        const CDImage& image = *series->GetImage(i);
        auto plane = std::make_unique<CDSlicePlane>();
        // The plane keeps the series index i, so slice positions and image indices can differ: if
        // the second of three images is unusable, slices 0 and 1 have image indices 0 and 2.
        if (!plane->Build(image, i)) continue;
        double location = 0;
        if (locations.m_available) {
            // A localizer belongs to the stack but not to its range of locations.
            if (IsLocalizer(image)) {
                m_slices.Add(std::move(plane));
                continue;
            }
            locations.m_available = image.GetSliceLocation(&location);
        }
        // The size before adding is the slice's own position. Locations 10, 5 and 20 give lowest
        // position 1 and highest 2; a localizer in front makes them 2 and 3.
        locations.Add(location, m_slices.GetSize());
        m_slices.Add(std::move(plane));
    }
    locations.Finish(this);
}

bool CDImageStack::CheckFrameOfReference(const CDImage* image) const {
    if (!m_checkFrameOfReference) return true;
    const CGUID series = image->GetUID(NDcm::tagSeriesInstanceUID);
    // Without both series UIDs the answer is no, even if the frames of reference agree.
    if (!m_seriesUID.IsValid() || !series.IsValid()) return false;
    if (series == m_seriesUID) return true;
    const CGUID frame = image->GetUID(tagFrameOfReferenceUID);
    return m_frameOfReferenceUID.IsValid() && frame.IsValid() && frame == m_frameOfReferenceUID;
}

bool CDImageStack::IntersectsWith(const CDImage* image) const {
    CDSlicePlane target;
    if (!target.Build(*image, -1)) return false;
    double ends[4];
    for (int i = 0; i < m_slices.GetSize(); ++i)
        if (m_slices[i]->CutBy(target, ends)) return true;
    return false;
}

bool CDImageStack::ComputeIntersectionsWith(RGQ<CDIntersectionData>* lines, const CDImage* image) const {
    lines->RemoveAll();
    CDSlicePlane target;
    if (!target.Build(*image, -1)) return false;
    double ends[4];
    for (int i = 0; i < m_slices.GetSize(); ++i) {
        const CDSlicePlane& slice = *m_slices[i];
        if (!slice.CutBy(target, ends)) continue;
        auto line = std::make_unique<CDIntersectionData>();
        line->m_instanceUID = slice.m_instanceUID;
        line->m_x1 = ends[0];
        line->m_y1 = ends[1];
        line->m_x2 = ends[2];
        line->m_y2 = ends[3];
        lines->Add(std::move(line));
    }
    // True with an empty list means that the plane is usable but cuts no slice.
    return true;
}
