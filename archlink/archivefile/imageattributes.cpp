/*
 * Fills in attributes of a parsed image from values it already holds. CompleteImageAttributes
 * handles the general ones and hands images of modality MG to MapMammographyView. That reads view
 * code, view modifier and laterality, passes them through three lookup functions and stores the
 * results as labels. The lookups keep no state and give an empty string for a code they do not
 * know.
 */
#include "archlink/archivefile/imageattributes.h"

#include "archlink/archivefile/pacstags.h"
#include "basecraft/eventlog.h"
#include "codec/codecmetadata.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

namespace {

const NDcm::CTag kPixelRepresentation(0x0028, 0x0103);
const NDcm::CTag kCodeValue(0x0008, 0x0100);
const NDcm::CTag kCodingSchemeDesignator(0x0008, 0x0102);
const NDcm::CTag kLaterality(0x0020, 0x0060);
const NDcm::CTag kImageLaterality(0x0020, 0x0062);
const NDcm::CTag kViewCodeSequence(0x0054, 0x0220);
const NDcm::CTag kViewModifierCodeSequence(0x0054, 0x0222);
// The odd group number makes the three labels private elements.
const NDcm::CTag kLateralityLabel(0x4109, 0x1001);
const NDcm::CTag kViewLabel(0x4109, 0x1002);
const NDcm::CTag kViewModifierLabel(0x4109, 0x1003);

void LogMissing(int id, const wchar_t* text, NDcm::CTag tag) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(text) << tag.ToString());
}

// The first item of a sequence of the image, or null.
const NDcm::CSet* FirstItem(const NDcm::CSequence* sequence) {
    // Points into the sequence, so it holds only while the sequence is unchanged;
    // MapMammographyView copies what it needs before it inserts a label.
    return sequence && sequence->GetSize() > 0 ? &sequence->GetAt(0) : nullptr;
}

void InsertLabel(CDDicomIOD* image, NDcm::CTag tag, const CString& text) {
    NDcm::CValue value(NDcm::EVR_LO);
    value.Set(text);
    // The labels have no private creator: the tag is stored as it is.
    image->InsertValueFromSet(tag, value, image->GetSet());
}

} // namespace

namespace NPacs {

void CompleteImageAttributes(CDImage* image) {
    int bitsStored = 0;
    // The bits are counted from 0, so 12 bits stored give high bit 11. An existing High Bit is
    // kept, and without Bits Stored nothing is written.
    if (!image->FindValue(tagHighBit) && image->GetValue(NDcm::tagBitsStored, &bitsStored))
        image->InsertValue(tagHighBit, bitsStored - 1);
    // 0 means unsigned samples. Unlike High Bit, it is written without looking for an existing
    // value.
    if (image->GetEncodedMetaPixelData().m_ePhotoInterp == PI_RGB) image->InsertValue(kPixelRepresentation, 0);
    const CString modality = image->GetModality();
    if (image->GetFrameCount() == 1 && (modality == L"US" || modality == L"XA" || modality == L"NM"))
        image->InsertValue(tagNumberOfFrames, 1);
    if (modality == L"MG") MapMammographyView(image);
}

void MapMammographyView(CDDicomIOD* image) {
    const NDcm::CSet* view = FirstItem(image->GetSequence(kViewCodeSequence));
    if (!view) {
        LogMissing(13247, L"missing mandatory View Code Sequence tag %1", kViewCodeSequence);
        return;
    }
    const CString scheme = view->GetString(kCodingSchemeDesignator);
    if (scheme.IsEmpty()) {
        LogMissing(13248, L"MG image: missing mandatory View Coding Scheme Designator tag %1",
                   kCodingSchemeDesignator);
        return;
    }
    // The lookup tables hold codes of this scheme only. Another scheme is no error, so it ends
    // without a log entry and without labels.
    if (scheme != L"SNM3") return;
    const CString viewCode = view->GetString(kCodeValue);
    // The modifier is nested in the view item, not in the image, and is optional: without it the
    // lookups get an empty string.
    const NDcm::CSet* modifierItem = FirstItem(view->GetSequence(kViewModifierCodeSequence));
    const CString modifier = modifierItem ? modifierItem->GetString(kCodeValue) : CString();
    CString laterality = image->GetString(kImageLaterality);
    if (laterality.IsEmpty()) {
        LogMissing(13249, L"MG image: missing mandatory Image Laterality tag %1, reverting to series laterality",
                   kImageLaterality);
        laterality = image->GetString(kLaterality);
    }
    // All three labels are written even when a lookup gives an empty text.
    InsertLabel(image, kLateralityLabel, MammoViewLaterality(laterality, viewCode, modifier));
    InsertLabel(image, kViewLabel, MammoViewName(laterality, viewCode, modifier));
    InsertLabel(image, kViewModifierLabel, MammoViewModifier(modifier));
}

CString MammoViewLaterality(const CString& laterality, const CString& view, const CString& modifier) {
    if (laterality == L"U") return CString();
    // The same three-way test as in MammoViewName, where it gives "CV": change both together, or
    // the label pair no longer matches.
    if (laterality == L"B" && view == L"R-10242" && modifier == L"R-102D2") return CString();
    return laterality;
}

CString MammoViewName(const CString& laterality, const CString& view, const CString& modifier) {
    if (laterality == L"U") return L"NEUTRAL";
    // The combined cases must come before the table, which knows the view code alone: R-10242
    // would give "CC" instead of "CV", and R-10226 "MLO" instead of "AT".
    if (laterality == L"B" && view == L"R-10242" && modifier == L"R-102D2") return L"CV";
    if (view == L"R-10226" && modifier == L"R-102D1") return L"AT";
    static const struct {
        const wchar_t* code;
        const wchar_t* label;
    } kViews[] = {{L"R-10224", L"ML"},  {L"R-10226", L"MLO"}, {L"R-10228", L"LM"},   {L"R-10230", L"LMO"},
                  {L"R-10242", L"CC"},  {L"R-10244", L"FB"},  {L"R-102D0", L"SIO"},  {L"R-102CF", L"XCC"},
                  {L"Y-X1770", L"XCCL"}, {L"Y-X1771", L"XCCM"}};
    for (const auto& entry : kViews)
        if (view == entry.code) return entry.label;
    return CString();
}

CString MammoViewModifier(const CString& modifier) {
    // R-102D1 and R-102D2, which MammoViewName works into the view name, are not listed and give
    // an empty modifier label.
    static const struct {
        const wchar_t* code;
        const wchar_t* label;
    } kModifiers[] = {
        {L"R-102D7", L"S"}, {L"R-102D5", L"ID"}, {L"R-102C2", L"TAN"}, {L"R-102D3", L"RL"}, {L"R-102D4", L"RM"}};
    for (const auto& entry : kModifiers)
        if (modifier == entry.code) return entry.label;
    return CString();
}

} // namespace NPacs
