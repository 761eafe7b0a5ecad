// The image references of a key-image note: image items of the content,
// the evidence sequence kept in step with them, the reference cache and
// the key series.
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/modellog.h"
#include "modelcore/serieskey.h"
#include "modelcore/srcontent.h"
#include "modelcore/study.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <algorithm>

using namespace NSrContent;

namespace {

// The index of the item whose tag holds the UID's text; -1 when none.
int FindReferenceItem(const NDcm::CSequence& sequence, NDcm::CTag tag, const CGUID& uid) {
    // Compares the UIDs as text and stops at the first match.
    for (int i = 0; i < sequence.GetSize(); ++i)
        if (sequence.GetAt(i).GetString(tag) == uid.ToString()) return i;
    return -1;
}

// That item, appended with the UID when none has it.
NDcm::CSet& FindOrAddReferenceItem(NDcm::CSequence* sequence, NDcm::CTag tag, const CGUID& uid) {
    const int index = FindReferenceItem(*sequence, tag, uid);
    // The returned item belongs to the sequence, so the caller has to finish with it before giving
    // the sequence away.
    if (index >= 0) return sequence->GetAt(index);
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(tag, uid);
    Append(sequence, std::move(item));
    return sequence->GetAt(sequence->GetSize() - 1);
}

// The item's sequence under the tag, taken out for change; a new one when it has none.
std::unique_ptr<NDcm::CSequence> TakeSequence(NDcm::CSet* item, NDcm::CTag tag) {
    // The item is without this sequence until the caller inserts it again; a path that forgets to
    // do so loses the references in it.
    std::unique_ptr<NDcm::CSequence> sequence = item->RemoveSequence(tag);
    return sequence ? std::move(sequence) : std::make_unique<NDcm::CSequence>();
}

bool IsImageItem(const NDcm::CSet& item) {
    // Both conditions count: an image item tied to the root by another relationship is not one of
    // the note's key images and is left alone by the edits here.
    return HasValueType(item, L"IMAGE") && item.GetString(tagRelationshipType) == L"CONTAINS";
}

std::unique_ptr<NDcm::CSet> NewImageItem() {
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(tagRelationshipType, L"CONTAINS");
    item->InsertValue(tagValueType, L"IMAGE");
    return item;
}

// Takes the image item that references the instance out of the content. An
// item that references several instances keeps the others in place and
// gives up a new item for this one. Null when no item references it.
std::unique_ptr<NDcm::CSet> ExtractImageEntry(NDcm::CSequence* content, const CGUID& uid) {
    for (int i = 0; i < content->GetSize(); ++i) {
        const NDcm::CSet& item = content->GetAt(i);
        if (!IsImageItem(item)) continue;
        const NDcm::CSequence* references = item.GetSequence(tagReferencedSOPSequence);
        if (!references || references->GetSize() == 0) continue;
        // With a single reference the whole item is handed out, along with whatever other
        // attributes it carries.
        if (references->GetSize() == 1) {
            const CGUID referenced = references->GetAt(0).GetUID(NDcm::tagReferencedSOPInstanceUID);
            if (referenced.IsValid() && referenced == uid) return content->RemoveSet(i);
            continue;
        }
        const int at = FindReferenceItem(*references, NDcm::tagReferencedSOPInstanceUID, uid);
        if (at < 0) continue;
        // Splits a shared item. If it references A, B and C and B is asked for, the old item
        // returns to its index with A and C, and a new item with B alone is handed out. Callers
        // can therefore rely on exactly one reference in the result.
        std::unique_ptr<NDcm::CSet> shared = content->RemoveSet(i);
        std::unique_ptr<NDcm::CSequence> rest = shared->RemoveSequence(tagReferencedSOPSequence);
        std::unique_ptr<NDcm::CSet> moved = rest->RemoveSet(at);
        shared->InsertValue(tagReferencedSOPSequence, std::move(rest));
        content->InsertSet(i, std::move(shared));
        std::unique_ptr<NDcm::CSet> single = NewImageItem();
        auto own = std::make_unique<NDcm::CSequence>();
        Append(own.get(), std::move(moved));
        single->InsertValue(tagReferencedSOPSequence, std::move(own));
        return single;
    }
    return nullptr;
}

// The frame numbers of a reference; false when it names none (all frames).
template <class T>
bool ReadFrameNumbers(const NDcm::CSet& reference, RG<T>* numbers) {
    // Emptied before the test, so a caller that gets false has an empty list to fill and no
    // leftovers.
    numbers->RemoveAll();
    const NDcm::CValue* value = reference.FindValue(tagReferencedFrameNumber);
    if (!value || value->IsEmpty()) return false;
    reference.GetValue(tagReferencedFrameNumber, numbers);
    return true;
}

// The image's series UID, from its series when it has one.
CGUID SeriesUIDOf(const CDImage& image) {
    // Adding to and removing from the evidence both take the series UID from here, so that a
    // removal looks under the same series the insertion used.
    return image.GetSeries() ? image.GetSeries()->GetInstanceUID() : image.GetUID(NDcm::tagSeriesInstanceUID);
}

} // namespace

bool CDKeyNote::IsInStudyOf(const CDImage* image) const {
    // Compares study objects, not UIDs. A note without a study fails the test for any image, which
    // lets the code behind it use GetStudy without a check.
    return image && GetStudy() && image->GetStudy() == GetStudy();
}

bool CDKeyNote::InsertFrameRef(const CDImage* image, int frame) {
    if (!IsInStudyOf(image)) return false;
    // An empty cache is what makes RefreshImageRefCache rebuild; with entries left and the image
    // count unchanged it would return at once and miss the new reference.
    m_refs.RemoveAll();
    AddFrameToEvidence(image);
    AddFrameToContent(image, frame);
    RefreshImageRefCache();
    // The refresh has created the key series and appended the images it could resolve. The image
    // is added here only when it is not among them, so it is not listed twice.
    for (int i = 0; i < m_keySeries->GetImageCount(); ++i)
        if (m_keySeries->GetImage(i) == image) return true;
    m_keySeries->AppendImage(const_cast<CDImage*>(image));
    return true;
}

// The evidence is a tree of study, series and instance. Each level is looked up before it is
// added, so a second frame of the same image leaves the tree as it was.
void CDKeyNote::AddFrameToEvidence(const CDImage* image) {
    std::unique_ptr<NDcm::CSequence> evidence = CopyOf(GetSequence(tagCurrentRequestedProcedureEvidenceSequence));
    NDcm::CSet& study = FindOrAddReferenceItem(evidence.get(), NDcm::tagStudyInstanceUID, GetStudy()->GetInstanceUID());
    std::unique_ptr<NDcm::CSequence> seriesList = TakeSequence(&study, tagReferencedSeriesSequence);
    NDcm::CSet& series = FindOrAddReferenceItem(seriesList.get(), NDcm::tagSeriesInstanceUID, SeriesUIDOf(*image));
    std::unique_ptr<NDcm::CSequence> instances = TakeSequence(&series, tagReferencedSOPSequence);
    NDcm::CSet& instance =
        FindOrAddReferenceItem(instances.get(), NDcm::tagReferencedSOPInstanceUID, image->GetInstanceUID());
    instance.InsertValue(NDcm::tagReferencedSOPClassUID, image->GetClassUID());
    // Put back from the inside out: study and series are items within the outer lists and must be
    // complete before those lists are moved away.
    series.InsertValue(tagReferencedSOPSequence, std::move(instances));
    study.InsertValue(tagReferencedSeriesSequence, std::move(seriesList));
    InsertValue(tagCurrentRequestedProcedureEvidenceSequence, std::move(evidence));
}

void CDKeyNote::AddFrameToContent(const CDImage* image, int frame) {
    std::unique_ptr<NDcm::CSequence> content = CopyOf(GetSequence(tagContentSequence));
    // The entry is taken out and appended again below, so an image that is referenced anew moves
    // to the end of the content.
    std::unique_ptr<NDcm::CSet> item = ExtractImageEntry(content.get(), image->GetInstanceUID());
    std::unique_ptr<NDcm::CSet> reference;
    const bool existing = item != nullptr;
    if (existing) {
        // ExtractImageEntry gives an item with exactly one reference, so index 0 is that of this
        // image.
        reference = item->RemoveSequence(tagReferencedSOPSequence)->RemoveSet(0);
    } else {
        item = NewImageItem();
        reference = std::make_unique<NDcm::CSet>();
        reference->InsertValue(NDcm::tagReferencedSOPClassUID, image->GetClassUID());
        reference->InsertValue(NDcm::tagReferencedSOPInstanceUID, image->GetInstanceUID());
    }
    if (frame < 0) {
        // A reference without frame numbers stands for the whole image, so dropping them widens an
        // entry for single frames.
        reference->RemoveValue(tagReferencedFrameNumber);
    } else {
        // Frames count from 0 in the program and from 1 in the document: frame 0 is stored as 1.
        const unsigned int number = static_cast<unsigned int>(frame) + 1;
        RG<unsigned int> numbers;
        // A reference without numbers that existed already covers all frames.
        const bool listed = ReadFrameNumbers(*reference, &numbers);
        // Numbers are added to a new entry or to one that lists some already. Adding one to an
        // existing whole-image entry would narrow it to that frame.
        if (listed || !existing) {
            std::vector<unsigned int>& v = numbers.Vector();
            if (std::find(v.begin(), v.end(), number) == v.end()) {
                v.push_back(number);
                // For an image of three frames that lists 1 and 3, adding frame index 1 gives 1,
                // 2, 3; the count reaches three, the numbers are removed, and the entry becomes
                // one for the whole image.
                std::sort(v.begin(), v.end());
                v.erase(std::unique(v.begin(), v.end()), v.end());
                // Every frame listed is the whole image, as a one-frame image always is.
                if (numbers.GetSize() >= image->GetFrameCount())
                    reference->RemoveValue(tagReferencedFrameNumber);
                else
                    reference->InsertValue(tagReferencedFrameNumber, numbers);
            }
        }
    }
    auto references = std::make_unique<NDcm::CSequence>();
    Append(references.get(), std::move(reference));
    item->InsertValue(tagReferencedSOPSequence, std::move(references));
    Append(content.get(), std::move(item));
    InsertValue(tagContentSequence, std::move(content));
}

bool CDKeyNote::RemoveFrameRef(const CDImage* image, int frame) {
    if (!IsInStudyOf(image)) return false;
    // Asked before the content changes, because the answer compares the references that still
    // stand with the one about to go. The key series and the evidence both depend on it.
    const bool last = RemovesLastReference(image, frame);
    if (last && m_keySeries) m_keySeries->DropImage(image);
    // Emptied after that question, which filled it again, so that the next query reads the changed
    // content.
    m_refs.RemoveAll();
    RemoveFrameFromContent(image, frame);
    return RemoveImageFromEvidence(image, last);
}

bool CDKeyNote::RemovesLastReference(const CDImage* image, int frame) const {
    // A negative frame means the whole image, and its removal takes all the frame entries along.
    if (frame < 0) return true;
    // The cache of the content as it stands, not as the last change left it.
    RefreshImageRefCache();
    for (const CDImageFrame& entry : m_refs) {
        // An entry for another frame keeps the image referenced. So does a whole-image entry,
        // unless the image has one frame and that frame is removed: taking frame 2 from a fully
        // referenced image of five frames leaves four.
        if (entry.m_image != image) continue;
        if (entry.m_frame >= 0 ? entry.m_frame != frame : (image->GetFrameCount() > 1 || frame != 0)) return false;
    }
    return true;
}

void CDKeyNote::RemoveFrameFromContent(const CDImage* image, int frame) {
    const int frames = image->GetFrameCount();
    // A frame the image does not have leaves the content alone.
    if (frame >= frames) return;
    std::unique_ptr<NDcm::CSequence> content = CopyOf(GetSequence(tagContentSequence));
    std::unique_ptr<NDcm::CSet> item = ExtractImageEntry(content.get(), image->GetInstanceUID());
    // The extraction worked on a copy, so returning here leaves the stored content as it is.
    if (!item) return;
    // For the whole image, or an image of one frame, this block is skipped and the extracted item
    // is simply not put back, which removes the reference.
    if (frame >= 0 && frames > 1) {
        std::unique_ptr<NDcm::CSequence> references = item->RemoveSequence(tagReferencedSOPSequence);
        NDcm::CSet& reference = references->GetAt(0);
        RG<int> numbers;
        // A whole-image entry is first spelled out so that one frame can be taken from it: with
        // four frames, removing index 1 turns 1, 2, 3, 4 into 1, 3, 4.
        if (!ReadFrameNumbers(reference, &numbers))
            for (int n = 1; n <= frames; ++n) numbers.Add(n);
        std::vector<int>& v = numbers.Vector();
        const auto at = std::find(v.begin(), v.end(), frame + 1);
        if (at != v.end()) {
            v.erase(at);
            if (!v.empty()) reference.InsertValue(tagReferencedFrameNumber, numbers);
        }
        item->InsertValue(tagReferencedSOPSequence, std::move(references));
        // The item is dropped once no number is left. Kept with an empty list, it would read as a
        // reference to all frames.
        if (!v.empty()) Append(content.get(), std::move(item));
    }
    InsertValue(tagContentSequence, std::move(content));
}

// Looks the image up level by level without changing anything. An image that is not in the
// evidence counts as success; only a missing sequence gives false.
bool CDKeyNote::RemoveImageFromEvidence(const CDImage* image, bool lastReference) {
    const NDcm::CSequence* stored = GetSequence(tagCurrentRequestedProcedureEvidenceSequence);
    if (!stored) return false;
    std::unique_ptr<NDcm::CSequence> evidence = CopyOf(stored);
    const int studyAt = FindReferenceItem(*evidence, NDcm::tagStudyInstanceUID, GetStudy()->GetInstanceUID());
    if (studyAt < 0) return true;
    NDcm::CSet& study = evidence->GetAt(studyAt);
    const NDcm::CSequence* seriesList = study.GetSequence(tagReferencedSeriesSequence);
    const int seriesAt =
        seriesList ? FindReferenceItem(*seriesList, NDcm::tagSeriesInstanceUID, SeriesUIDOf(*image)) : -1;
    if (seriesAt < 0) return true;
    const NDcm::CSequence* instances = seriesList->GetAt(seriesAt).GetSequence(tagReferencedSOPSequence);
    const int instanceAt =
        instances ? FindReferenceItem(*instances, NDcm::tagReferencedSOPInstanceUID, image->GetInstanceUID()) : -1;
    // The evidence lists instances, not frames, so the entry stays while another frame of the
    // image is still referenced.
    if (instanceAt < 0 || !lastReference) return true;

    // From here on only the indexes found above are used, since the sequences that seriesList and
    // instances point to are being taken out of their items.
    std::unique_ptr<NDcm::CSequence> seriesCopy = study.RemoveSequence(tagReferencedSeriesSequence);
    std::unique_ptr<NDcm::CSequence> instanceCopy =
        seriesCopy->GetAt(seriesAt).RemoveSequence(tagReferencedSOPSequence);
    instanceCopy->RemoveSet(instanceAt);
    // Removal works upwards, so no empty level stays behind: the last instance takes its series
    // item along, and the last series its study item. When the note's only image goes, the
    // evidence ends as an empty sequence.
    if (instanceCopy->GetSize() == 0)
        seriesCopy->RemoveSet(seriesAt);
    else
        seriesCopy->GetAt(seriesAt).InsertValue(tagReferencedSOPSequence, std::move(instanceCopy));
    if (seriesCopy->GetSize() == 0)
        evidence->RemoveSet(studyAt);
    else
        study.InsertValue(tagReferencedSeriesSequence, std::move(seriesCopy));
    InsertValue(tagCurrentRequestedProcedureEvidenceSequence, std::move(evidence));
    return true;
}

void CDKeyNote::RemoveAllRefs() {
    m_refs.RemoveAll();
    if (m_keySeries) m_keySeries->RemoveAllImages();
    std::unique_ptr<NDcm::CSequence> content = CopyOf(GetSequence(tagContentSequence));
    bool removed = false;
    // Runs backwards so that a removal does not shift the items still to be looked at.
    // Description, observer and other items stay.
    for (int i = content->GetSize() - 1; i >= 0; --i) {
        if (!IsImageItem(content->GetAt(i))) continue;
        content->RemoveSet(i);
        removed = true;
    }
    if (removed) InsertValue(tagContentSequence, std::move(content));
    const NDcm::CSequence* evidence = GetSequence(tagCurrentRequestedProcedureEvidenceSequence);
    // An evidence that is already empty is left untouched; a missing one is created, so the
    // sequence is present afterwards.
    if (!evidence || evidence->GetSize() > 0)
        InsertValue(tagCurrentRequestedProcedureEvidenceSequence, std::make_unique<NDcm::CSequence>());
}

// Needs a note that belongs to a study: the study is used unchecked, and each caller tests for it
// first.
void CDKeyNote::RefreshImageRefCache() const {
    const CDStudy* study = GetStudy();
    const int imageCount = study->GetImageCount();
    // The entries are kept while the study's image count stays the same. An image that joins the
    // study later changes the count, and a reference to it that was passed over before is then
    // resolved. An empty cache is rebuilt on each call, which is how the edits force a refresh.
    if (imageCount == m_cachedImageCount && !m_refs.IsEmpty()) return;
    m_cachedImageCount = imageCount;
    m_refs.RemoveAll();
    // Created once and then refilled, so a pointer from GetVirtualSeries keeps its object while
    // the images in it change.
    if (!m_keySeries) m_keySeries = std::make_unique<CDSeriesKey>(GetStudy());
    const CGUID seriesUID = GetUID(NDcm::tagSeriesInstanceUID);
    // The key series carries the series UID of the note itself, not that of the series its images
    // come from.
    if (seriesUID.IsValid()) m_keySeries->InsertValue(NDcm::tagSeriesInstanceUID, seriesUID);
    m_keySeries->RemoveAllImages();

    const NDcm::CSequence* content = GetSequence(tagContentSequence);
    if (!content) {
        NModelLog::Log(NGEventLog::Warning, 10206,
                       [] { return NGEventLog::CMessage(L"missing content sequence (type 1)"); });
        return;
    }
    for (int i = 0; i < content->GetSize(); ++i) {
        const NDcm::CSet& item = content->GetAt(i);
        if (!IsImageItem(item)) continue;
        const NDcm::CSequence* references = item.GetSequence(tagReferencedSOPSequence);
        if (!references) {
            NModelLog::Log(NGEventLog::Error, 10207, [] {
                return NGEventLog::CMessage(
                    L"content sequence's Image Reference Item should have a reference SOP Sequence");
            });
            return;
        }
        for (int r = 0; r < references->GetSize(); ++r) {
            const NDcm::CSet& reference = references->GetAt(r);
            const CGUID uid = reference.GetUID(NDcm::tagReferencedSOPInstanceUID);
            if (!uid.IsValid()) {
                NModelLog::Log(NGEventLog::Error, 10208, [] {
                    return NGEventLog::CMessage(L"SOP Sequence Reference Item should have a SOP Instance UID");
                });
                continue;
            }
            CDImage* image = nullptr;
            for (int s = 0; s < study->GetSeriesCount() && !image; ++s)
                image = const_cast<CDSeries*>(study->GetSeries(s))->FindImage(uid, true);
            // A reference to an image the study does not hold is passed over without a log line;
            // it stays in the content.
            if (!image) continue;
            RG<unsigned int> numbers;
            if (!ReadFrameNumbers(reference, &numbers)) {
                m_refs.Add({image, -1});
            } else {
                // Sorted and freed of duplicates so that the size of found counts distinct frames.
                // For an image of three frames, the numbers 3, 1, 1, 2, 7 become 1, 2, 3, 7; the 7
                // is logged and dropped, and the three left equal the frame count, so one
                // whole-image entry is stored.
                std::vector<unsigned int>& v = numbers.Vector();
                std::sort(v.begin(), v.end());
                v.erase(std::unique(v.begin(), v.end()), v.end());
                const int frames = image->GetFrameCount();
                RG<CDImageFrame> found;
                for (unsigned int n : v) {
                    if (n >= 1 && n <= static_cast<unsigned int>(frames))
                        found.Add({image, static_cast<int>(n) - 1});
                    else
                        NModelLog::Log(NGEventLog::Information, 10209, [n] {
                            return NGEventLog::CMessage(L"Key Note contained frame reference to non-existing frame %1")
                                   << n;
                        });
                }
                // When none of the listed frames exists, the image gets no entry and does not
                // enter the key series through this reference.
                if (found.IsEmpty()) continue;
                if (found.GetSize() == frames)
                    m_refs.Add({image, -1});
                else
                    m_refs.Append(found);
            }
            m_keySeries->AppendImage(image);
        }
    }
}

// ---- queries ------------------------------------------------------------------

CDSeries* CDKeyNote::GetVirtualSeries() const {
    if (!GetStudy()) return nullptr;
    // Brings the series up to date before it is handed out; a later query or edit may refill it,
    // so its list of images should not be assumed to stand still.
    RefreshImageRefCache();
    return m_keySeries.get();
}

void CDKeyNote::GetReferencedFrames(RG<CDImageFrame>* frames) const {
    if (!GetStudy()) return;
    RefreshImageRefCache();
    // Entries for the whole image are stored as frame -1 and spelled out here: an image of three
    // frames gives 0, 1 and 2. What the caller's list already holds is kept.
    for (const CDImageFrame& entry : m_refs) {
        if (entry.m_frame >= 0) {
            frames->Add(entry);
            continue;
        }
        for (int k = 0; k < entry.m_image->GetFrameCount(); ++k) frames->Add({entry.m_image, k});
    }
}

int CDKeyNote::GetKeyFrameCount() const {
    if (!GetStudy()) return 0;
    RefreshImageRefCache();
    // Counts frames, not entries: a whole image of ten frames and two single frames of another
    // make 12.
    int count = 0;
    for (const CDImageFrame& entry : m_refs)
        if (entry.m_image && entry.m_image->GetStudy() == GetStudy())
            count += entry.m_frame >= 0 ? 1 : entry.m_image->GetFrameCount();
    return count;
}

bool CDKeyNote::IsFrameReferenced(const CDImage* image, int frame) const {
    return IsFrameReferenced(image, frame, false);
}

bool CDKeyNote::IsFrameReferenced(const CDImage* image, int frame, bool wholeOnly) const {
    if (!GetStudy()) return false;
    RefreshImageRefCache();
    // A whole-image entry matches whichever frame is asked for. An entry for a single frame
    // matches that frame alone, and not at all with wholeOnly: with just frame 2 referenced, the
    // question for frame 2 gives true, the question for the whole image false.
    for (const CDImageFrame& entry : m_refs)
        if (entry.m_image == image && (entry.m_frame == -1 || (!wholeOnly && entry.m_frame == frame))) return true;
    return false;
}

bool CDKeyNote::IsEmpty() const {
    if (!GetStudy()) return false;
    RefreshImageRefCache();
    // Tells of resolved references: a note whose image items all point to images the study does
    // not hold counts as empty, though its content is not.
    return m_refs.IsEmpty();
}
