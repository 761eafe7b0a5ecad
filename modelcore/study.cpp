/*
 * Keeps a study's series findable, sorted and removable, and answers value lookups for the study
 * as a whole. Series live in the inherited child list; four further lists hold the non-image
 * objects, and removal by UID goes through both. While an image batch is open, adding a series
 * only marks the sort as pending and lookups use a UID index; closing the last batch drops the
 * index and does the sorting. Values come from the first object found, except for a few tags that
 * the study computes from its current contents at each request.
 */
#include "modelcore/study.h"

#include "modelcore/image.h"
#include "modelcore/imagestack.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/results.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/studyloader.h"
#include "platform/oledatetime.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <optional>

// Names the tags that FindOverrideValue computes. The list and the switch there belong together: a
// tag added here without its own case would be answered with the highest series number.
CDStudy::CDStudy()
    : m_computed{NDcm::tagStudyFolder,
                 NDcm::tagModalitiesInStudy,
                 NDcm::tagNumberOfStudyRelatedSeries,
                 NDcm::tagNumberOfStudyRelatedInstances,
                 NDcm::tagNumberOfStudyRelatedImages,
                 NDcm::tagHighestSeriesNumber} {}

// Defaulted here because the header only forward-declares the types its owning pointers hold;
// destroying them needs the full definitions included above.
CDStudy::~CDStudy() = default;

void CDStudy::AddSeriesAtEnd(std::unique_ptr<CDSeries> series) {
    series->SetStudy(this);
    // Read before the move below empties the pointer. With no index built yet the UID stays
    // invalid and nothing is indexed; the next lookup in the batch builds the whole index.
    const CGUID uid = InImageBatch() && !m_seriesIndex.empty() ? series->GetInstanceUID() : CGUID();
    m_children.push_back(std::move(series));
    // The place is that of the series just appended: the fourth series gets 3. For a UID already
    // indexed, emplace changes nothing, so the first series of that UID still wins.
    if (uid.IsValid()) m_seriesIndex.emplace(uid, m_children.size() - 1);
}

// Batches may nest; the count lets only the last one to end do the work. It reaches zero before
// the sorting starts, so InImageBatch is already false by then. The series are sorted only if
// AddSeries left a sort pending.
CDStudy::CImageBatch::~CImageBatch() {
    if (--m_study->m_imageBatches > 0) return;
    m_study->m_seriesIndex.clear();
    for (const auto& series : m_study->m_children) series->SortPendingImages();
    if (m_study->m_seriesSortPending) m_study->SortSeries();
}

const CDSeries* CDStudy::FindSeries(const CGUID& uid) const {
    return InImageBatch() ? FindSeriesInBatch(uid) : FindChild(uid);
}

CDSeries* CDStudy::FindSeries(const CGUID& uid) { return InImageBatch() ? FindSeriesInBatch(uid) : FindChild(uid); }

// Const because lookups call it; the index is mutable, so even a const FindSeries can rewrite it
// inside a batch.
void CDStudy::IndexSeries() const {
    m_seriesIndex.clear();
    // The first of equal UIDs, as FindChild finds it.
    for (std::size_t i = 0; i < m_children.size(); ++i) m_seriesIndex.emplace(m_children[i]->GetInstanceUID(), i);
}

CDSeries* CDStudy::FindSeriesInBatch(const CGUID& uid) const {
    // An index of every series, whose places hold series of those UIDs, is
    // what FindChild would find; anything else and it is made again once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A differing count shows that series came or went without the index following.
        if (m_seriesIndex.size() != m_children.size()) IndexSeries();
        const auto found = m_seriesIndex.find(uid);
        if (found == m_seriesIndex.end()) return nullptr;
        // Equal counts do not prove equal places. If A, B, C are reordered to C, B, A, the index
        // still puts A at 0, where C now stands; the mismatch clears the index and the second
        // attempt rebuilds it.
        if (found->second < m_children.size() && m_children[found->second]->GetInstanceUID() == uid)
            return m_children[found->second].get();
        m_seriesIndex.clear();
    }
    return FindChild(uid);
}

void CDStudy::AddSeries(std::unique_ptr<CDSeries> series) {
    AddSeriesAtEnd(std::move(series));
    if (InImageBatch())
        m_seriesSortPending = true;
    else
        SortSeries();
}

std::unique_ptr<CDSeries> CDStudy::RemoveSeries(const CGUID& uid) { return RemoveChild(uid); }

namespace {

bool Listed(const RG<CGUID>& uids, const CGUID& uid) { return std::find(uids.begin(), uids.end(), uid) != uids.end(); }

} // namespace

void CDStudy::RemoveSeries(const RG<CGUID>& uids) {
    // The index advances only when nothing is removed, since a removal moves the next series into
    // the same place.
    for (int i = 0; i < GetChildCount();) {
        if (Listed(uids, GetChild(i)->GetInstanceUID()))
            RemoveChild(i);
        else
            ++i;
    }
    // The objects that belonged to those series go too.
    RemoveNonImages(
        [&uids](const CDNonImageIOD& object) { return Listed(uids, object.GetUID(NDcm::tagSeriesInstanceUID)); });
}

void CDStudy::RemoveInstances(const RG<CGUID>& uids) {
    for (int i = 0; i < GetChildCount();) {
        CDSeries* series = GetChild(i);
        // Remembered so that only a series emptied by this call is removed; one that had no images
        // beforehand stays.
        const bool hadImages = !series->IsEmpty();
        series->RemoveImages(uids);
        if (hadImages && series->IsEmpty())
            RemoveChild(i);
        else
            ++i;
    }
    RemoveNonImages([&uids](const CDNonImageIOD& object) { return Listed(uids, object.GetInstanceUID()); });
}

// One predicate runs over all four lists, which collect the UIDs of what they drop; these are
// recorded together afterwards, leaving out invalid UIDs.
void CDStudy::RemoveNonImages(const std::function<bool(const CDNonImageIOD&)>& drop) {
    RG<CGUID> removed;
    m_states.RemoveIf(drop, &removed);
    m_reports.RemoveIf(drop, &removed);
    m_notes.RemoveIf(drop, &removed);
    m_others.RemoveIf(drop, &removed);
    // The store must learn that they went, as of every other removal.
    for (const CGUID& uid : removed)
        if (uid.IsValid()) AddRemovedItem(uid);
}

void CDStudy::RemoveAllImageSeries() { m_children.clear(); }

void CDStudy::SortSeries() {
    // A sort called directly inside a batch also settles the pending one; a later AddSeries sets
    // the flag again.
    m_seriesSortPending = false;
    // Each number read once, not once per comparison; a date and time only
    // for a number that ties, since it may have to come from a file.
    struct SKey {
        std::optional<int> number;
        // The outer optional tells whether the date was asked for, the inner one whether there is
        // one. A missing or invalid date is thus remembered too and not read again at the next
        // comparison.
        mutable std::optional<std::optional<double>> when;
        std::unique_ptr<CDSeries> series;
        const std::optional<double>& When() const {
            if (!when) {
                COleDateTime value;
                when.emplace();
                if (series->GetDateTime(&value) && value.GetStatus() == COleDateTime::valid) *when = value.m_dt;
            }
            return *when;
        }
    };
    std::vector<SKey> keyed;
    keyed.reserve(m_children.size());
    for (auto& series : m_children) {
        SKey key;
        int number = 0;
        if (series->GetSeriesNumber(&number)) key.number = number;
        // From here until the final loop puts them back, the child list holds null pointers, so
        // nothing called meanwhile may walk the study's series.
        key.series = std::move(series);
        keyed.push_back(std::move(key));
    }
    // A missing number or date-time sorts after every present one.
    const auto before = [](const SKey& a, const SKey& b) {
        // Numbers 3, none, 1 become 1, 3, none. Two missing numbers compare equal and go on to the
        // dates.
        if (a.number != b.number) return a.number && (!b.number || *a.number < *b.number);
        const std::optional<double>& x = a.When();
        const std::optional<double>& y = b.When();
        // With both dates missing neither sorts before the other, and the stable sort keeps their
        // present order.
        return x && (!y || *x < *y);
    };
    std::stable_sort(keyed.begin(), keyed.end(), before);
    for (std::size_t i = 0; i < keyed.size(); ++i) m_children[i] = std::move(keyed[i].series);
}

// The comparison must be a strict ordering, as std::stable_sort requires. The order lasts only
// until the next SortSeries, which includes one still pending when a batch ends.
void CDStudy::OrderSeries(const std::function<bool(const CDSeries&, const CDSeries&)>& less) {
    std::stable_sort(
        m_children.begin(), m_children.end(),
        [&less](const std::unique_ptr<CDSeries>& a, const std::unique_ptr<CDSeries>& b) { return less(*a, *b); });
}

// A series without images still counts as content, so GetFirstIOD can give null for a study that
// is not empty.
bool CDStudy::IsEmpty() const {
    return m_children.empty() && m_states.IsEmpty() && m_reports.IsEmpty() && m_notes.IsEmpty() && m_others.IsEmpty();
}

bool CDStudy::HasRemovedItems() const {
    if (!GetRemovedItems().IsEmpty()) return true;
    return std::any_of(m_children.begin(), m_children.end(), [](const auto& s) { return s->HasRemovedItems(); });
}

CDDicomIOD* CDStudy::GetFirstIOD() const {
    for (const auto& series : m_children)
        if (!series->IsEmpty()) return series->GetChild(0);
    if (!m_states.IsEmpty()) return m_states.Get(0);
    if (!m_reports.IsEmpty()) return m_reports.Get(0);
    if (!m_notes.IsEmpty()) return m_notes.Get(0);
    if (!m_others.IsEmpty()) return m_others.Get(0);
    return nullptr;
}

const CDImage* CDStudy::FindImage(const CGUID& image, bool bySource) const {
    return const_cast<CDStudy*>(this)->FindImage(image, bySource);
}

CDImage* CDStudy::FindImage(const CGUID& image, bool bySource) {
    // The first series with any match ends the search, so with bySource an image made from that
    // UID in an earlier series comes before the image of that very UID in a later one.
    for (const auto& series : m_children)
        if (CDImage* found = series->FindImage(image, bySource)) return found;
    return nullptr;
}

const CDImage* CDStudy::FindImage(const CGUID& series, const CGUID& image) const {
    return const_cast<CDStudy*>(this)->FindImage(series, image);
}

CDImage* CDStudy::FindImage(const CGUID& series, const CGUID& image) {
    CDSeries* found = FindSeries(series);
    return found ? found->FindImage(image, false) : nullptr;
}

CDDicomIOD* CDStudy::FindIOD(const CGUID& series, const CGUID& instance) const {
    // Non-image objects are matched by instance UID alone; the series UID matters only for images.
    if (CDNonImageIOD* object = FindNonImageIOD(instance)) return object;
    return const_cast<CDStudy*>(this)->FindImage(series, instance);
}

const NDcm::CValue* CDStudy::FindValue(NDcm::CTag tag) const {
    if (const CDDicomIOD* first = GetFirstIOD()) return first->FindValue(tag);
    if (m_children.empty()) return FindOverrideValue(tag, nullptr);
    // Reached when there are series but no object at all: the first series answers in place of an
    // image.
    return m_children.front()->FindValue(tag);
}

const NDcm::CValue* CDStudy::FindOverrideValue(NDcm::CTag tag, bool* absent) const {
    if (!m_computed.Holds(tag)) return CDContainerT<StudyTraits>::FindOverrideValue(tag, absent);
    // A computed value exists for each of these tags, so the caller is told it is not absent, even
    // when it is a zero count or an empty path.
    if (absent) *absent = false;
    switch (tag.GetValue()) {
    case NDcm::tagStudyFolder: return m_computed.Store(tag, GetPath());
    case NDcm::tagModalitiesInStudy: return m_computed.Store(tag, GetStudyModality());
    case NDcm::tagNumberOfStudyRelatedSeries: return m_computed.Store(tag, GetDicomSeriesCount());
    case NDcm::tagNumberOfStudyRelatedInstances: return m_computed.Store(tag, GetDicomInstanceCount());
    case NDcm::tagNumberOfStudyRelatedImages: return m_computed.Store(tag, GetImageCount());
    // Only the highest series number is left here. GetNewSeriesNumber gives one more than the
    // highest in use, so 8 yields 7.
    default: return m_computed.Store(tag, GetNewSeriesNumber() - 1);
    }
}

CString CDStudy::GetStudyID() const { return GetString(NDcm::tagStudyID); }
void CDStudy::SetStudyID(const CString& id) { InsertValue(NDcm::tagStudyID, id); }
CString CDStudy::GetStatusID() const { return GetString(NDcm::tagStudyStatusID); }
void CDStudy::SetStatusID(const CString& id) { InsertValue(NDcm::tagStudyStatusID, id); }
CString CDStudy::GetDescription() const { return GetString(NDcm::tagStudyDescription); }
void CDStudy::SetDescription(const CString& description) { InsertValue(NDcm::tagStudyDescription, description); }
bool CDStudy::GetDateTime(COleDateTime* value) const { return GetValue(NDcm::tagStudyDate, NDcm::tagStudyTime, value); }
void CDStudy::SetDateTime(const COleDateTime& value) { InsertValue(NDcm::tagStudyDate, NDcm::tagStudyTime, value); }
