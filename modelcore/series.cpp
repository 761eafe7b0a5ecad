/*
 * Keeps a series' images in instance-number order and answers for the series as a whole. Series
 * attributes are read through FindValue, which goes to the first image while there is one, so the
 * order of the list also decides which image speaks for the series. Images enter either one at a
 * time, sorted at once, or in bulk with a flag that a later SortPendingImages call settles. Two
 * values, the image count and the folder, are worked out on request and not stored with the
 * overrides.
 */
#include "modelcore/series.h"

#include "basecraft/fileutils.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "platform/oledatetime.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <algorithm>

CDSeries::CDSeries() : m_computed{NDcm::tagNumberOfSeriesRelatedInstances, NDcm::tagSeriesFolder} {}

// The images go with the list of the base.
CDSeries::~CDSeries() = default;

// Through GetImage, so that a series that lists images it does not own answers too.
CDDicomIOD* CDSeries::GetFirstIOD() const { return IsEmpty() ? nullptr : const_cast<CDImage*>(GetImage(0)); }

CDPatient* CDSeries::GetPatient() const {
    CDStudy* study = GetStudy();
    return study ? study->GetPatient() : nullptr;
}

// Works on the owned images. The whole list is searched by instance UID first, so a source match
// cannot hide an exact match further back. An invalid UID stops before the second pass, where it
// could equal the source UID of an image that names no source.
int CDSeries::FindImageIndex(const CGUID& uid, bool bySource) const {
    const int bySOP = FindChildIndex(uid);
    if (bySOP >= 0 || !bySource || !uid.IsValid()) return bySOP;
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->GetSourceImageUID() == uid) return i;
    return -1;
}

const CDImage* CDSeries::FindImage(const CGUID& uid, bool bySource) const {
    const int index = FindImageIndex(uid, bySource);
    return index < 0 ? nullptr : GetChild(index);
}

CDImage* CDSeries::FindImage(const CGUID& uid, bool bySource) {
    const int index = FindImageIndex(uid, bySource);
    return index < 0 ? nullptr : GetChild(index);
}

namespace {

// A missing number counts as 0, which puts such images ahead of those numbered from 1.
int ImageNumber(const CDImage& image) {
    int number = 0;
    return image.GetImageNumber(&number) ? number : 0;
}

} // namespace

bool CDSeries::IsSorted() const {
    // Comparing neighbours is enough: 1, 3, 3, 7 passes, while 1, 3, 2 fails at the last pair.
    for (int i = 1; i < GetChildCount(); ++i)
        if (ImageNumber(*GetChild(i)) < ImageNumber(*GetChild(i - 1))) return false;
    return true;
}

void CDSeries::AddImageAtEnd(std::unique_ptr<CDImage> image, const CGUID& before) {
    image->SetParent(this);
    const int at = before.IsValid() ? FindChildIndex(before) : -1;
    if (at >= 0)
        m_children.insert(m_children.begin() + at, std::move(image));
    else
        m_children.push_back(std::move(image));
}

void CDSeries::AddImage(std::unique_ptr<CDImage> image, const CGUID& before) {
    // The sort that follows overrides the requested place unless the numbers are equal: in a
    // sorted series, a new image 5 put in front of image 3 still ends up behind it.
    AddImageAtEnd(std::move(image), before);
    SortImages();
}

std::unique_ptr<CDImage> CDSeries::RemoveImage(const CGUID& uid) { return RemoveChild(uid); }

void CDSeries::RemoveImages(const RG<CGUID>& uids) {
    // The index moves on only when nothing was removed; after a removal the next image has slid
    // into the same slot and must be tested too.
    for (int i = 0; i < GetChildCount();) {
        if (std::find(uids.begin(), uids.end(), GetChild(i)->GetInstanceUID()) != uids.end())
            RemoveChild(i);
        else
            ++i;
    }
}

void CDSeries::AddImageSortLater(std::unique_ptr<CDImage> image) {
    AddImageAtEnd(std::move(image), CGUID());
    m_sortPending = true;
}

void CDSeries::SortPendingImages() {
    if (m_sortPending) SortImages();
}

void CDSeries::SortImages() {
    // Cleared even when the list turns out to be in order, since nothing is left pending then
    // either.
    m_sortPending = false;
    if (IsSorted()) return;
    // Each number read once, not once per comparison.
    std::vector<std::pair<int, std::unique_ptr<CDImage>>> keyed;
    keyed.reserve(m_children.size());
    for (auto& image : m_children) {
        // Read before the move on the next line, which leaves the list's own pointer null.
        const int number = ImageNumber(*image);
        keyed.emplace_back(number, std::move(image));
    }
    // Numbers 3, 1, none, 1 become the keys 3, 1, 0, 1 and come out as none, 1, 1, 3, with the two
    // images numbered 1 in their former order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) m_children[i] = std::move(keyed[i].second);
}

int CDSeries::GetNewImageNumber() const {
    // Starting from 0 makes an empty or unnumbered series yield 1; numbers 4, none and 9 yield 10.
    int highest = 0;
    for (const auto& image : m_children) {
        int number = 0;
        if (image->GetImageNumber(&number)) highest = std::max(highest, number);
    }
    return highest + 1;
}

void CDSeries::AddReferenceToStudyComponent(const CGUID& classUID, const CGUID& instanceUID) {
    // The present sequence can only be read, so a copy is extended and then put in its place. The
    // copy starts from what FindValue finds, which is the first image's sequence when the series
    // has images.
    auto references = std::make_unique<NDcm::CSequence>();
    if (const NDcm::CValue* value = FindValue(NDcm::tagReferencedPerformedProcedureStepSequence))
        if (const NDcm::CSequence* present = value->GetSequence()) references->Copy(*present);
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(NDcm::tagReferencedSOPClassUID, classUID);
    item->InsertValue(NDcm::tagReferencedSOPInstanceUID, instanceUID);
    references->InsertSet(references->GetSize(), std::move(item));
    InsertValue(NDcm::tagReferencedPerformedProcedureStepSequence, std::move(references));
}

const NDcm::CValue* CDSeries::FindValue(NDcm::CTag tag) const {
    if (!IsEmpty()) return GetImage(0)->FindValue(tag);
    return FindOverrideValue(tag, nullptr);
}

const NDcm::CValue* CDSeries::FindOverrideValue(NDcm::CTag tag, bool* absent) const {
    if (m_computed.Holds(tag)) {
        if (absent) *absent = false;
        // Computed afresh on each request, so the answer follows images added or removed since. An
        // empty series gives the count 0 and an empty folder text.
        if (tag == NDcm::tagNumberOfSeriesRelatedInstances) return m_computed.Store(tag, GetImageCount());
        return m_computed.Store(tag, IsEmpty() ? CString() : NGFileUtils::GetParent(GetImage(0)->GetURL()));
    }
    return CDContainerT<SeriesTraits>::FindOverrideValue(tag, absent);
}

CString CDSeries::GetModality() const { return GetString(NDcm::tagModality); }
void CDSeries::SetModality(const CString& modality) { InsertValue(NDcm::tagModality, modality); }
CString CDSeries::GetBodyPart() const { return GetString(NDcm::tagBodyPartExamined); }
void CDSeries::SetBodyPart(const CString& bodyPart) { InsertValue(NDcm::tagBodyPartExamined, bodyPart); }
CString CDSeries::GetDescription() const { return GetString(NDcm::tagSeriesDescription); }
void CDSeries::SetDescription(const CString& description) { InsertValue(NDcm::tagSeriesDescription, description); }
CString CDSeries::GetProtocolName() const { return GetString(NDcm::tagProtocolName); }
void CDSeries::SetProtocolName(const CString& name) { InsertValue(NDcm::tagProtocolName, name); }
CString CDSeries::GetOperatorName() const { return GetString(NDcm::tagOperatorsName); }
void CDSeries::SetOperatorName(const CString& name) { InsertValue(NDcm::tagOperatorsName, name); }
CString CDSeries::GetAttendingPhysician() const { return GetString(NDcm::tagPerformingPhysicianName); }
void CDSeries::SetAttendingPhysician(const CString& name) { InsertValue(NDcm::tagPerformingPhysicianName, name); }
bool CDSeries::GetSeriesNumber(int* number) const { return GetValue(NDcm::tagSeriesNumber, number); }
void CDSeries::SetSeriesNumber(int number) { InsertValue(NDcm::tagSeriesNumber, number); }

bool CDSeries::GetDateTime(COleDateTime* value) const {
    return GetValue(NDcm::tagSeriesDate, NDcm::tagSeriesTime, value);
}

void CDSeries::SetDateTime(const COleDateTime& value) { InsertValue(NDcm::tagSeriesDate, NDcm::tagSeriesTime, value); }

CGUID CDSeries::GetFrameOfReferenceUID() const { return GetUID(NDcm::tagFrameOfReferenceUID); }

bool CDSeries::GetPixelValueRange(int* smallest, int* largest) const {
    // When only the largest value is missing, the result is false although the smallest has
    // already been written.
    if (smallest && !GetValue(NDcm::tagSmallestPixelValueInSeries, smallest)) return false;
    if (largest && !GetValue(NDcm::tagLargestPixelValueInSeries, largest)) return false;
    return true;
}
