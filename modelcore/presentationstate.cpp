/*
 * Creates, copies, reads and edits a DICOM presentation state, which describes how images are to
 * be shown without touching their pixels. The data set holds the content, and the display shutter,
 * modality LUT and presentation table are parsed from it on first use and then kept. Whether a
 * setting applies to an image is decided in one place, by the image references inside a sequence
 * item, and both the series queries and the item searches go through that test. Writers follow the
 * same conventions as the readers: an item without image references applies to every image, and a
 * presentation table excludes a shape.
 */
#include "modelcore/presentationstate.h"

#include "basecraft/guidgen.h"
#include "modelcore/displayshutter.h"
#include "modelcore/equipment.h"
#include "modelcore/image.h"
#include "modelcore/instanceinfo.h"
#include "modelcore/loadiod.h"
#include "modelcore/lookuptable.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/modellog.h"
#include "modelcore/study.h"
#include "modelcore/voitags.h"
#include "modelcore/windowlevel.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/dicomxml.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <algorithm>

using namespace NVoiTags;

namespace {

const CGUID kGrayscaleSoftcopyPresentationState(L"1.2.840.10008.5.1.4.1.1.11.1");

} // namespace

CDPresentationState::CDPresentationState(std::unique_ptr<NDcm::CSet> set)
    : CDNonImageIOD(NDDicomIOD::typePresentationState, std::move(set)) {}

CDPresentationState::CDPresentationState(const CString& path)
    : CDNonImageIOD(NDDicomIOD::typePresentationState, std::make_unique<CDLoadIODFromFile>(path, nullptr)) {}

CDPresentationState::~CDPresentationState() = default;

// Parsed at the first call and kept, so later calls return the same object.
const CDDisplayShutter& CDPresentationState::GetDisplayShutter() const {
    if (!m_shutter) {
        m_shutter = std::make_unique<CDDisplayShutter>();
        m_shutter->ReadFrom(this);
    }
    return *m_shutter;
}

bool CDPresentationState::AddToStudy(CDStudy* study) {
    // Ownership of this very object passes to the study, so it must have been created with new and
    // have no other owner when this is called.
    return study->AddPresentationState(std::unique_ptr<CDPresentationState>(this));
}

CGUID CDPresentationState::CreateInstanceUID() {
    return CreateInstanceUIDOfKind(OSTREL_UID_DATA_PRESSTATE, 10226, L"failed to create presentation state UID");
}

std::unique_ptr<CDPresentationState> CDPresentationState::CreateInstance(int seriesNumber, int instanceNumber,
                                                                         const CString& label) {
    const CGUID series = CGUID::GenerateUID(OSTREL_UID_DATA_SERIES);
    const CGUID instance = CGUID::GenerateUID(OSTREL_UID_DATA_PRESSTATE);
    // Both UIDs are checked before anything is built, so a failure returns null with no
    // half-filled state.
    if (!series.IsValid() || !instance.IsValid()) {
        NModelLog::Log(NGEventLog::Error, 10222, [] {
            return NGEventLog::CMessage(L"presentation state: failed to create SOP or series Instance UID");
        });
        return nullptr;
    }
    auto set = std::make_unique<NDcm::CSet>();
    NData::SetSeriesInfo(set.get(), L"PR", series, seriesNumber);
    // A presentation state performs no procedure step, and the sequence may
    // not stand empty.
    set->RemoveValue(NDcm::tagReferencedPerformedProcedureStepSequence);
    // Unknown until images are referred to, and required, if empty, by the
    // series module whenever a paired body part could be shown.
    set->InsertEmptyValue(tagLaterality);
    NData::SetInstanceInfo(set.get(), kGrayscaleSoftcopyPresentationState, instance, instanceNumber);
    set->InsertValue(tagContentLabel, label);
    // Description and creator name are type 2 attributes of the standard: they must be present,
    // though they may be empty.
    set->InsertEmptyValue(tagContentDescription);
    SYSTEMTIME local;
    // The clock is read once for both date and time; two readings around midnight could give a
    // pair that is a day off.
    NPlat::GetLocalTime(&local);
    const COleDateTime now(local);
    set->InsertValue(tagPresentationCreationDate, now);
    set->InsertValue(tagPresentationCreationTime, now);
    set->InsertEmptyValue(tagContentCreatorName);
    // Starts with no items, so RefersSeries() is false for every series until references are
    // added.
    set->InsertValue(tagReferencedSeriesSequence, std::make_unique<NDcm::CSequence>());
    auto state = std::make_unique<CDPresentationState>(std::move(set));
    // Written through the finished state, which by now owns the set.
    CDEquipment().WriteTo(state.get());
    return state;
}

std::unique_ptr<CDPresentationState> CDPresentationState::CreateInstance(IXMLDOMElementPtr element) {
    // A missing element and XML that yields no set both end in a null result.
    std::unique_ptr<NDcm::CSet> set = element ? NDcm::Xml2Dcm(element) : nullptr;
    if (!set) return nullptr;
    return std::make_unique<CDPresentationState>(std::move(set));
}

std::unique_ptr<CDPresentationState> CDPresentationState::CreateCopy() const {
    // The copy holds all the data in memory, so that a file that changes
    // later cannot make the two differ.
    if (!const_cast<CDPresentationState*>(this)->Load()) return nullptr;
    auto set = std::make_unique<NDcm::CSet>();
    set->Copy(*GetSet());
    auto copy = std::make_unique<CDPresentationState>(std::move(set));
    // A state that came from a file gives its copy a loader of its own, so the two share no loader
    // object.
    if (const auto* file = dynamic_cast<const CDLoadIODFromFile*>(GetLoader()))
        copy->SetLoader(std::make_unique<CDLoadIODFromFile>(*file), false);
    // A source with status dataCreated leaves the copy's status as its constructor set it;
    // otherwise the copy is marked as changed or unchanged like the source.
    if (GetDataStatus() != NDcm::dataCreated) copy->MarkChanged(GetDataStatus() == NDcm::dataChanged);
    // The table is const and shared by reference count, while the modality LUT has a single owner
    // and must be duplicated.
    copy->m_presentationTable = m_presentationTable;
    if (m_modalityLUT) copy->m_modalityLUT = std::make_unique<CDModalityLUT>(*m_modalityLUT);
    // A shutter read earlier must still be what the data say: a copy that
    // would show a different one is no copy.
    if (m_shutter) {
        // Read from the copy's own data rather than duplicated from m_shutter, since otherwise the
        // comparison would prove nothing.
        auto shutter = std::make_unique<CDDisplayShutter>();
        shutter->ReadFrom(copy.get());
        if (!(*shutter == *m_shutter)) return nullptr;
        copy->m_shutter = std::move(shutter);
    }
    return copy;
}

CString CDPresentationState::GetPresentationLabel() const { return GetString(tagContentLabel); }
void CDPresentationState::SetPresentationLabel(const CString& label) { InsertValue(tagContentLabel, label); }
CString CDPresentationState::GetDescription() const { return GetString(tagContentDescription); }
void CDPresentationState::SetDescription(const CString& description) {
    InsertValue(tagContentDescription, description);
}
CString CDPresentationState::GetCreatorName() const { return GetString(tagContentCreatorName); }
void CDPresentationState::SetCreatorName(const CString& name) { InsertValue(tagContentCreatorName, name); }

COleDateTime CDPresentationState::GetCreationDateTime() const {
    COleDateTime value;
    // A date without a time does not count as a creation time, so the time is tested on its own
    // first.
    if (!GetString(tagPresentationCreationTime).IsEmpty() &&
        GetValue(tagPresentationCreationDate, tagPresentationCreationTime, &value))
        return value;
    // A fresh value is returned, so nothing that a failed read left in the local reaches the
    // caller.
    return COleDateTime();
}

void CDPresentationState::SetCreationDateTime(const COleDateTime& value) {
    InsertValue(tagPresentationCreationDate, tagPresentationCreationTime, value);
}

// Yields the order for a layer to be placed above all existing ones: orders 1, 4 and 2 give 5, and
// no layers give 0. A layer without an order counts as 0.
int CDPresentationState::GetGraphicLayerOrderMac() const {
    const NDcm::CSequence* layers = GetSequence(tagGraphicLayerSequence);
    if (!layers || layers->GetSize() == 0) return 0;
    int highest = 0;
    for (int i = 0; i < layers->GetSize(); ++i) {
        int order = 0;
        if (!layers->GetAt(i).GetValue(tagGraphicLayerOrder, &order)) order = 0;
        // The first layer sets the value instead of being compared with 0, so negative orders work
        // too: a single layer at -3 gives -2.
        highest = i == 0 ? order : std::max(highest, order);
    }
    return highest + 1;
}

// The pointer leads into this state's own sequence and must not be kept across changes to it. If a
// series is listed twice, the first item is the one found.
const NDcm::CSet* CDPresentationState::FindSeriesItem(const CGUID& series) const {
    const NDcm::CSequence* sequence = GetSequence(tagReferencedSeriesSequence);
    if (!sequence) return nullptr;
    for (int i = 0; i < sequence->GetSize(); ++i)
        if (sequence->GetAt(i).GetUID(NDcm::tagSeriesInstanceUID) == series) return &sequence->GetAt(i);
    return nullptr;
}

bool CDPresentationState::RefersSeries(const CGUID& series) const { return FindSeriesItem(series) != nullptr; }

// Only the first item of the series is examined for the image.
bool CDPresentationState::RefersImage(const CGUID& series, const CGUID& image, int frame) const {
    const NDcm::CSet* item = FindSeriesItem(series);
    return item && IsImageFrameReferredBySet(*item, image, frame);
}

// The frame counts from 0, with -1 for any frame, while Referenced Frame Number counts from 1.
// Frame 0 therefore matches a reference that lists 1.
bool CDPresentationState::IsImageFrameReferredBySet(const NDcm::CSet& item, const CGUID& image, int frame) {
    const NDcm::CValue* value = item.FindValue(NDcm::tagReferencedImageSequence);
    const NDcm::CSequence* images = value ? value->GetSequence() : nullptr;
    // An item with no Referenced Image Sequence at all applies to every image. One whose sequence
    // is present but empty falls through the loop and applies to none.
    if (!value) return true;
    if (!images) return false;
    for (int i = 0; i < images->GetSize(); ++i) {
        const NDcm::CSet& reference = images->GetAt(i);
        // The search goes on after a reference whose frames do not match, because the same image
        // may be listed again with other frames.
        if (!(reference.GetUID(NDcm::tagReferencedSOPInstanceUID) == image)) continue;
        if (frame == -1) return true;
        RG<int> numbers;
        // A reference without frame numbers covers the whole image.
        if (!reference.GetValue(tagReferencedFrameNumber, &numbers) || numbers.GetSize() == 0) return true;
        if (std::find(numbers.begin(), numbers.end(), frame + 1) != numbers.end()) return true;
    }
    return false;
}

void CDPresentationState::FindImageItems(RG<const NDcm::CSet*>* items, NDcm::CTag sequenceTag, const CDImage* image,
                                         int frame, bool firstOnly) const {
    // Cleared before any test, so the caller never sees results of an earlier search, even when
    // the sequence or the image is missing.
    items->RemoveAll();
    const NDcm::CSequence* sequence = GetSequence(sequenceTag);
    if (!sequence || !image) return;
    const CGUID uid = image->GetInstanceUID();
    for (int i = 0; i < sequence->GetSize(); ++i) {
        // The items here are settings rather than series, but they carry image references of the
        // same form. A setting without references is therefore found for every image.
        if (!IsImageFrameReferredBySet(sequence->GetAt(i), uid, frame)) continue;
        items->Add(&sequence->GetAt(i));
        // Sequence order decides which item wins when several apply to the same frame.
        if (firstOnly) return;
    }
}

// Null means that no item applies. The pointer leads into the sequence, as in FindSeriesItem().
const NDcm::CSet* CDPresentationState::FindImageItem(NDcm::CTag sequence, const CDImage* image, int frame) const {
    RG<const NDcm::CSet*> items;
    FindImageItems(&items, sequence, image, frame, true);
    return items.GetSize() > 0 ? items[0] : nullptr;
}

void CDPresentationState::FindAllImageItems(RG<const NDcm::CSet*>* items, NDcm::CTag sequence, const CDImage* image,
                                            int frame) const {
    FindImageItems(items, sequence, image, frame, false);
}

void CDPresentationState::InsertWindowLevel(const CDWindowLevel& setting, const CDImage* image, int frame) {
    // Automatic windowing is not written, nor is an invalid setting; the call then leaves the data
    // as they are.
    if (!setting.IsValid() || setting.GetType() == WT_AUTO) return;
    auto item = std::make_unique<NDcm::CSet>();
    // Without an image no reference is written here, and the search functions take such an item as
    // applying to all images.
    if (image) image->WriteImageFrameReferenceTo(item.get(), frame);
    setting.WriteTo(item.get());
    AddItemToSequence(tagSoftcopyVOILUTSequence, std::move(item));
}

void CDPresentationState::InsertModalityLUT(const CDModalityLUT& lut) {
    // An identity LUT is not written, and a LUT already in the data is not removed by passing one.
    if (!lut.IsIdentity()) lut.WriteTo(this);
}

// The image matters only at the first call, where its normalised description guides the reading.
// Later calls return the kept LUT whatever image they pass.
const CDModalityLUT& CDPresentationState::GetModalityLUT(const CDImage* image) const {
    if (!m_modalityLUT) {
        auto lut = std::make_unique<CDModalityLUT>();
        lut->ReadFrom(this, image ? static_cast<const CCodecMetaData&>(image->GetNormalizedMetaPixelData())
                                  : CCodecMetaData());
        // Kept only after ReadFrom has returned, so an exception leaves the cache empty and the
        // next call tries again.
        m_modalityLUT = std::move(lut);
    }
    return *m_modalityLUT;
}

void CDPresentationState::InsertPresentationLUT(bool inverse, const CDLookupTable* table) {
    // The parsed table is dropped first, so that GetPresentationTable() reads the new data instead
    // of returning the old table.
    m_presentationTable = ref_ptr<const CDLookupTable>();
    if (!table) {
        // Shape and table exclude each other: whichever is written, the other is removed.
        if (FindValue(tagPresentationLUTSequence)) RemoveValue(tagPresentationLUTSequence);
        InsertValue(tagPresentationLUTShape, inverse ? L"INVERSE" : L"IDENTITY");
        return;
    }
    if (FindValue(tagPresentationLUTShape)) RemoveValue(tagPresentationLUTShape);
    auto item = std::make_unique<NDcm::CSet>();
    // The inversion is put into the table's entries, because GetInverted() reports false as soon
    // as a table exists.
    if (inverse)
        table->CreateInvertedCopy()->WriteTo(item.get());
    else
        table->WriteTo(item.get());
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(item));
    InsertValue(tagPresentationLUTSequence, std::move(sequence));
}

// A null result means that there is no usable table; without a Presentation LUT Sequence,
// GetInverted() gives the answer from the shape instead.
ref_ptr<const CDLookupTable> CDPresentationState::GetPresentationTable() const {
    if (m_presentationTable) return m_presentationTable;
    const NDcm::CSequence* sequence = GetSequence(tagPresentationLUTSequence);
    if (!sequence) return nullptr;
    // Exactly one item is accepted, because with several there would be no rule for choosing
    // between them.
    if (sequence->GetSize() != 1) {
        NModelLog::Log(NGEventLog::Error, 13526, [this] {
            return NGEventLog::CMessage(L"%1: %2: Presentation LUT Sequence with none or more than one item")
                   << GetInstanceUID().ToString() << tagPresentationLUTSequence.ToString();
        });
        return nullptr;
    }
    // Only a table that was read is remembered; after a failure each further call reads, and logs,
    // again.
    m_presentationTable = CDLookupTable::ReadFrom(sequence->GetAt(0), false, false, true);
    if (!m_presentationTable)
        NModelLog::Log(NGEventLog::Error, 13527, [this] {
            return NGEventLog::CMessage(L"%1: failed to read Presentation LUT") << GetInstanceUID().ToString();
        });
    return m_presentationTable;
}

bool CDPresentationState::GetInverted() const {
    // A table says all there is; a shape beside it would be a second answer.
    if (m_presentationTable || FindValue(tagPresentationLUTSequence)) return false;
    const CString shape = GetString(tagPresentationLUTShape);
    if (shape == L"INVERSE") return true;
    // A missing shape arrives here as an empty string, so it is logged as well and treated as not
    // inverted.
    if (shape != L"IDENTITY")
        NModelLog::Log(NGEventLog::Warning, 11590, [&shape] {
            return NGEventLog::CMessage(L"incorrect Presentation LUT shape found: %1") << shape;
        });
    return false;
}

// The outputs count only when the result is true; on false the rotation may already have been
// written.
bool CDPresentationState::GetSpatialTransformation(unsigned int* rotation, bool* flip) const {
    int value = 0;
    if (!GetValue(tagImageRotation, &value)) return false;
    *rotation = static_cast<unsigned int>(value);
    // Only quarter turns are accepted: 270 leaves no remainder, while 45 leaves 45 and is refused.
    if (value % 90 != 0) {
        NModelLog::Log(NGEventLog::Warning, 10223, [] {
            return NGEventLog::CMessage(L"Incorrect Image Rotation value in Presentation State object");
        });
        return false;
    }
    const CString flipText = GetString(tagImageHorizontalFlip);
    // Rotation and flip are used as a pair, so a rotation without a flip value is not reported as
    // a transformation.
    if (flipText.IsEmpty()) return false;
    *flip = flipText == L"Y";
    return true;
}

void CDPresentationState::AddItemToSequence(NDcm::CTag tag, std::unique_ptr<NDcm::CSet> item) {
    // An item that received no values is dropped, so no empty item enters the sequence.
    if (!item || item->IsEmpty()) return;
    if (NDcm::CSequence* sequence = GetWritableSequence(tag)) {
        sequence->InsertSet(sequence->GetSize(), std::move(item));
        // The item was put straight into the existing sequence, not through InsertValue, so the
        // change has to be announced here.
        OnDcmSetChanged(tag);
        return;
    }
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(item));
    InsertValue(tag, std::move(sequence));
}

// Checks identity and modality only; the content, such as references or LUTs, is not examined.
bool CDPresentationState::IsValid() const {
    if (!GetInstanceUID().IsValid()) {
        NModelLog::Log(NGEventLog::Error, 10224,
                       [] { return NGEventLog::CMessage(L"presentation state has no Instance UID"); });
        return false;
    }
    if (GetModality() != L"PR") {
        NModelLog::Log(NGEventLog::Error, 10225,
                       [] { return NGEventLog::CMessage(L"presentation state has modality other than PR"); });
        return false;
    }
    return true;
}
