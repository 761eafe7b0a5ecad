// CDPresentationState: the images a state refers to and what each of them
// needs to be shown as its modality shows it: one state per modality
// transform, a displayed area per image, and the corners of every area
// turned with the state's rotation and flip.
#include "modelcore/presentationstate.h"

#include "modelcore/image.h"
#include "modelcore/modalitylut.h"
#include "modelcore/modellog.h"
#include "modelcore/voitags.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <algorithm>
#include <array>
#include <map>

using namespace NVoiTags;

namespace {

// A point of the image, column and row, as the state's spatial
// transformation shows it: turned clockwise, then flipped horizontally.
// Only the order of the results matters, so no offset is added.
std::array<int, 2> Shown(int column, int row, unsigned int rotation, bool flip) {
    int x = column, y = row;
    switch (rotation % 360) {
    case 90: x = -row, y = column; break;
    case 180: x = -column, y = -row; break;
    case 270: x = row, y = -column; break;
    default: break;
    }
    return {flip ? -x : x, y};
}

// The corners of the rectangle of the image between the columns and rows
// given that show at the top left and the bottom right after the turn and
// the flip: what the Displayed Area corners name.
void TurnedCorners(int left, int top, int right, int bottom, unsigned int rotation, bool flip, RG<int>* topLeft,
                   RG<int>* bottomRight) {
    const std::array<std::array<int, 2>, 4> corners{{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
    const auto shownLess = [&](const std::array<int, 2>& a, const std::array<int, 2>& b) {
        return Shown(a[0], a[1], rotation, flip) < Shown(b[0], b[1], rotation, flip);
    };
    const auto [first, last] = std::minmax_element(corners.begin(), corners.end(), shownLess);
    *topLeft = RG<int>{(*first)[0], (*first)[1]};
    *bottomRight = RG<int>{(*last)[0], (*last)[1]};
}

// Whether an item of a Referenced Image Sequence names one of the images.
bool NamesOneOf(const NDcm::CSet& reference, const RG<CGUID>& images) {
    const CGUID uid = reference.GetUID(NDcm::tagReferencedSOPInstanceUID);
    return std::find(images.begin(), images.end(), uid) != images.end();
}

} // namespace

std::vector<std::unique_ptr<CDPresentationState>>
CDPresentationState::InsertImageReferences(const RG<CDImageFrame>& frames) {
    // A state's modality transform applies to every image it refers to:
    // images that need different ones each get a state of their own, unless
    // the caller gave this state its transform.
    std::vector<RG<CDImageFrame>> groups;
    if (FindValue(tagRescaleSlope) || FindValue(tagModalityLUTSequence)) {
        groups.push_back(frames);
    } else {
        std::vector<CDModalityLUT> transforms;
        for (const CDImageFrame& f : frames) {
            if (!f.m_image) continue;
            const CDModalityLUT& lut = f.m_image->GetModalityLUT();
            std::size_t g = 0;
            while (g < transforms.size() && !(transforms[g] == lut || (transforms[g].IsIdentity() && lut.IsIdentity())))
                ++g;
            if (g == transforms.size()) {
                transforms.push_back(lut);
                groups.emplace_back();
            }
            groups[g].Add(f);
        }
        if (groups.empty()) groups.emplace_back();
    }
    std::vector<std::unique_ptr<CDPresentationState>> others;
    for (std::size_t g = 1; g < groups.size(); ++g) {
        std::unique_ptr<CDPresentationState> copy = CreateCopy();
        if (!copy || !copy->CreateInstanceUID().IsValid()) {
            NModelLog::Log(NGEventLog::Error, 13528, [this] {
                return NGEventLog::CMessage(L"%1: no state of its own for images of another modality transform: "
                                            L"their transforms differ from the state's")
                       << GetInstanceUID().ToString();
            });
            // All the images stay here, as one state, rather than lost.
            others.clear();
            groups.assign(1, frames);
            break;
        }
        copy->ReferFrames(groups[g], groups.size() > 1);
        others.push_back(std::move(copy));
    }
    ReferFrames(groups[0], groups.size() > 1);
    return others;
}

void CDPresentationState::ReferFrames(const RG<CDImageFrame>& frames, bool dropOthers) {
    // Images in the order they first appear, each with its frame numbers.
    std::vector<std::pair<const CDImage*, std::vector<int>>> images;
    for (const CDImageFrame& f : frames) {
        if (!f.m_image) continue;
        auto it = std::find_if(images.begin(), images.end(), [&f](const auto& e) { return e.first == f.m_image; });
        if (it == images.end()) it = images.insert(images.end(), {f.m_image, {}});
        it->second.push_back(f.m_frame + 1);
    }
    // Items of the state that name other images only are not this state's.
    if (dropOthers) {
        RG<CGUID> uids;
        for (const auto& entry : images) uids.Add(entry.first->GetInstanceUID());
        KeepImageItemsOf(uids);
    }
    std::map<CGUID, std::unique_ptr<NDcm::CSequence>> bySeries;
    for (auto& [image, numbers] : images) {
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::tagReferencedSOPClassUID, image->GetClassUID());
        item->InsertValue(NDcm::tagReferencedSOPInstanceUID, image->GetInstanceUID());
        if (static_cast<int>(numbers.size()) < image->GetFrameCount()) {
            RG<int> list;
            for (int n : numbers) list.Add(n);
            item->InsertValue(tagReferencedFrameNumber, list);
        }
        InsertDisplayedArea(*image, *item);
        auto& sequence = bySeries[image->GetUID(NDcm::tagSeriesInstanceUID)];
        if (!sequence) sequence = std::make_unique<NDcm::CSequence>();
        sequence->InsertSet(sequence->GetSize(), std::move(item));
    }
    auto series = std::make_unique<NDcm::CSequence>();
    for (auto& [uid, imageItems] : bySeries) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::tagSeriesInstanceUID, uid);
        item->InsertValue(NDcm::tagReferencedImageSequence, std::move(imageItems));
        series->InsertSet(series->GetSize(), std::move(item));
    }
    InsertValue(tagReferencedSeriesSequence, std::move(series));
    std::vector<const CDImage*> referenced;
    for (const auto& entry : images) referenced.push_back(entry.first);
    InsertImageTransforms(referenced);
}

void CDPresentationState::KeepImageItemsOf(const RG<CGUID>& images) {
    RG<NDcm::CTag> tags;
    for (const NDcm::CElement& element : *GetSet())
        if (element.GetVR() == NDcm::EVR_SQ && element.GetTag() != tagReferencedSeriesSequence)
            tags.Add(element.GetTag());
    for (const NDcm::CTag tag : tags) {
        const NDcm::CSequence* items = GetSequence(tag);
        if (!items) continue;
        // Unchanged sequences are left alone: nothing to write back.
        bool changes = false;
        for (int i = 0; i < items->GetSize() && !changes; ++i) {
            const NDcm::CSequence* references = items->GetAt(i).GetSequence(NDcm::tagReferencedImageSequence);
            for (int r = 0; references && r < references->GetSize(); ++r)
                if (!NamesOneOf(references->GetAt(r), images)) changes = true;
        }
        if (!changes) continue;
        NDcm::CSequence* writable = GetWritableSequence(tag);
        for (int i = writable->GetSize() - 1; i >= 0; --i) {
            NDcm::CSet& item = writable->GetAt(i);
            const NDcm::CSequence* references = item.GetSequence(NDcm::tagReferencedImageSequence);
            // An item for every image, or for none, stays as it is.
            if (!references || references->GetSize() == 0) continue;
            auto kept = std::make_unique<NDcm::CSequence>();
            for (int r = 0; r < references->GetSize(); ++r) {
                if (!NamesOneOf(references->GetAt(r), images)) continue;
                auto reference = std::make_unique<NDcm::CSet>();
                reference->Copy(references->GetAt(r));
                kept->InsertSet(kept->GetSize(), std::move(reference));
            }
            if (kept->GetSize() == 0)
                writable->RemoveSet(i);
            else
                item.InsertValue(NDcm::tagReferencedImageSequence, std::move(kept));
        }
        if (writable->GetSize() == 0)
            RemoveValue(tag);
        else
            OnDcmSetChanged(tag);
    }
}

void CDPresentationState::InsertDisplayedArea(const CDImage& image, const NDcm::CSet& reference) {
    RG<const NDcm::CSet*> covering;
    FindAllImageItems(&covering, tagDisplayedAreaSelectionSequence, &image, -1);
    if (covering.GetSize() > 0) return;
    int columns = 0, rows = 0;
    if (!image.GetValue(NDcm::tagColumns, &columns) || !image.GetValue(NDcm::tagRows, &rows) || columns < 1 || rows < 1)
        return;
    auto area = std::make_unique<NDcm::CSet>();
    auto references = std::make_unique<NDcm::CSequence>();
    auto copy = std::make_unique<NDcm::CSet>();
    copy->Copy(reference);
    references->InsertSet(0, std::move(copy));
    area->InsertValue(NDcm::tagReferencedImageSequence, std::move(references));
    unsigned int rotation = 0;
    bool flip = false;
    ReadSpatialTransformation(&rotation, &flip);
    RG<int> topLeft, bottomRight;
    TurnedCorners(1, 1, columns, rows, rotation, flip, &topLeft, &bottomRight);
    area->InsertValue(tagDisplayedAreaTopLeft, topLeft);
    area->InsertValue(tagDisplayedAreaBottomRight, bottomRight);
    area->InsertValue(tagPresentationSizeMode, L"SCALE TO FIT");
    // The image's own proportions: its spacing when it has one, else its aspect ratio, else square pixels.
    RG<double> spacing;
    RG<int> ratio;
    if (image.GetValue(tagPixelSpacing, &spacing) && spacing.GetSize() == 2 && spacing[0] > 0 && spacing[1] > 0)
        area->InsertValue(tagPresentationPixelSpacing, spacing);
    else if (image.GetValue(tagPixelAspectRatio, &ratio) && ratio.GetSize() == 2 && ratio[0] > 0 && ratio[1] > 0)
        area->InsertValue(tagPresentationPixelAspectRatio, ratio);
    else
        area->InsertValue(tagPresentationPixelAspectRatio, RG<int>{1, 1});
    AddItemToSequence(tagDisplayedAreaSelectionSequence, std::move(area));
}

void CDPresentationState::InsertImageTransforms(const std::vector<const CDImage*>& images) {
    if (images.empty()) return;
    // The images' modality transform goes before the state's window, which
    // is in its output values. A state that has one keeps it.
    if (!FindValue(tagRescaleSlope) && !FindValue(tagModalityLUTSequence)) {
        for (const CDImage* image : images) {
            const CDModalityLUT& lut = image->GetModalityLUT();
            if (lut.IsIdentity()) continue;
            InsertModalityLUT(lut);
            m_modalityLUT.reset();
            break;
        }
    }
    // Without a presentation LUT the state shows what the images mean:
    // MONOCHROME1 images, low values white, through the inverse shape.
    if (FindValue(tagPresentationLUTShape) || FindValue(tagPresentationLUTSequence)) return;
    bool allInverse = true;
    for (const CDImage* image : images) {
        CString photometric = image->GetString(tagPhotometricInterpretation);
        photometric.Trim();
        if (photometric != L"MONOCHROME1") allInverse = false;
    }
    InsertValue(tagPresentationLUTShape, allInverse ? L"INVERSE" : L"IDENTITY");
}

void CDPresentationState::SetSpatialTransformation(unsigned int rotation, bool flip) {
    InsertValue(tagImageRotation, rotation);
    InsertValue(tagImageHorizontalFlip, flip ? L"Y" : L"N");
    // The corners of a displayed area name what shows at the top left and
    // the bottom right: after a turn or a flip other corners of the same
    // rectangle do.
    const NDcm::CSequence* areas = GetSequence(tagDisplayedAreaSelectionSequence);
    if (!areas || areas->GetSize() == 0 || rotation % 90 != 0) return;
    NDcm::CSequence* writable = GetWritableSequence(tagDisplayedAreaSelectionSequence);
    for (int i = 0; i < writable->GetSize(); ++i) {
        NDcm::CSet& area = writable->GetAt(i);
        RG<int> a, b;
        if (!area.GetValue(tagDisplayedAreaTopLeft, &a) || !area.GetValue(tagDisplayedAreaBottomRight, &b) ||
            a.GetSize() != 2 || b.GetSize() != 2)
            continue;
        RG<int> topLeft, bottomRight;
        TurnedCorners(std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1]), rotation,
                      flip, &topLeft, &bottomRight);
        area.InsertValue(tagDisplayedAreaTopLeft, topLeft);
        area.InsertValue(tagDisplayedAreaBottomRight, bottomRight);
    }
    OnDcmSetChanged(tagDisplayedAreaSelectionSequence);
}

void CDPresentationState::ReadSpatialTransformation(unsigned int* rotation, bool* flip) const {
    int value = 0;
    *rotation = GetValue(tagImageRotation, &value) && value >= 0 && value % 90 == 0 ? static_cast<unsigned>(value) : 0;
    *flip = GetString(tagImageHorizontalFlip) == L"Y";
}
