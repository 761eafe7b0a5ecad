/*
 * Completes a presentation state in place from the image it belongs to. DoRepair runs the steps in
 * order: study UID, the series UID derived from it, displayed area, modality LUT, presentation
 * LUT, then the text annotations. UIDs, LUT sequences and single LUT tags are taken over just
 * where the state has no usable one, while the displayed area is written in any case. Text objects
 * go through CreateTextAnnot, which needs no repair object and also serves the view state loader.
 * Copied LUT values and dropped text objects are logged as warnings.
 */
#include "pixelvane/pacsrepair.h"

#include "basecraft/eventlog.h"
#include "basecraft/guid.h"
#include "modelcore/image.h"
#include "modelcore/presentationstate.h"
#include "pixelvane/annot.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/orient.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cstdint>
#include <string>

namespace {

const NDcm::CTag kDisplayedAreaSelection{0x0070, 0x005A};
const NDcm::CTag kPresentationPixelSpacing{0x0070, 0x0101};
const NDcm::CTag kPresentationPixelAspectRatio{0x0070, 0x0102};
const NDcm::CTag kModalityLUTSequence{0x0028, 0x3000};
const NDcm::CTag kRescaleIntercept{0x0028, 0x1052};
const NDcm::CTag kRescaleSlope{0x0028, 0x1053};
const NDcm::CTag kRescaleType{0x0028, 0x1054};
const NDcm::CTag kPresentationLUTSequence{0x2050, 0x0010};
const NDcm::CTag kPresentationLUTShape{0x2050, 0x0020};
const NDcm::CTag kGraphicAnnotationSequence{0x0070, 0x0001};
const NDcm::CTag kTextObjectSequence{0x0070, 0x0008};
const NDcm::CTag kUnformattedTextValue{0x0070, 0x0006};
const NDcm::CTag kAnnotType{0x4105, 0x1001};

// Repaired series UIDs live under the system's root in an arc that the
// UID generator never uses (its application ids do not start with 0).
const wchar_t kDerivedSeriesRoot[] = L"1.2.999.31.4107.0.21.";

template <class F>
void Warn(int id, F make) {
    NGEventLog::LogIf(NGEventLog::Warning, id, make);
}

// The product wraps modulo 2^64, which unsigned arithmetic defines. The start value comes from the
// caller, so that one key can give two different numbers.
std::uint64_t Fnv1a(const std::string& bytes, std::uint64_t hash) {
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

bool IsDicomUID(const CString& text) { return CGUID::IsValidDicomUID(CGUID(text)); }

} // namespace

CPacsRepairPR::CPacsRepairPR(CDPresentationState* presentationState, const CDImage* image)
    : m_ps(presentationState), m_image(image) {}

CString CPacsRepairPR::DeriveSeriesUID(const CString& studyUID, const CString& label) {
    if (studyUID.IsEmpty() || label.IsEmpty()) return CString();
    // The separator cannot occur in a UID, so no two pairs give one text.
    const std::string key = studyUID.ToUtf8() + '\\' + label.ToUtf8();
    // Two runs over one key with different start values fill the last two UID components. The
    // length stays within the 64 characters DICOM allows: 21 for the root, at most 20 digits for
    // each number and one dot make 62. Changing the root, the key or a start value would give a
    // known study and label another series.
    const std::uint64_t a = Fnv1a(key, 0xCBF29CE484222325ull);
    const std::uint64_t b = Fnv1a(key, 0x84222325CBF29CE4ull);
    return CString(kDerivedSeriesRoot) + CString::FromUtf8(std::to_string(a)) + L"." +
           CString::FromUtf8(std::to_string(b));
}

bool CPacsRepairPR::DoRepair() {
    if (!m_ps || !m_image) return false;
    // The study UID comes first because the series UID below is derived from the value the state
    // holds by then.
    if (!IsDicomUID(m_ps->GetString(NDcm::tagStudyInstanceUID)))
        m_ps->InsertValue(NDcm::tagStudyInstanceUID, m_image->GetString(NDcm::tagStudyInstanceUID));
    if (!IsDicomUID(m_ps->GetString(NDcm::tagSeriesInstanceUID))) {
        // A label is no UID: a UID made from study and label keeps states of
        // one label together in one series and passes a validator.
        const CString label = m_ps->GetPresentationLabel();
        const CString uid = DeriveSeriesUID(m_ps->GetString(NDcm::tagStudyInstanceUID), label);
        // Without a label or a study UID nothing can be derived, and the state's series UID stays
        // as it was.
        if (!uid.IsEmpty()) m_ps->InsertValue(NDcm::tagSeriesInstanceUID, CGUID(uid));
    }
    // A failure here ends the repair before LUTs and annotations are touched. The LUT steps never
    // end it, so an image without LUT values still gets its annotations repaired.
    if (!InsertDisplayedArea()) return false;
    InsertModalityLUTModule();
    InsertPresentationLUTModule();
    return RepairAnnots();
}

bool CPacsRepairPR::InsertDisplayedArea() {
    CVDisplayedArea area;
    area.ReadFrom(m_image, CVZoom(CVZoom::RELATIVE, 1.0), CVOrient());
    auto item = std::make_unique<NDcm::CSet>();
    area.WriteTo(item.get());
    double x = 0, y = 0;
    CSize ratio;
    bool inserted = false;
    // One of spacing and aspect ratio goes into the item: spacing if the image has it, else its
    // ratio, else 1:1. DICOM puts the vertical value first, so x = 0.25 and y = 0.5 are written as
    // 0.5, 0.25.
    if (m_image->GetPixelSpacing(&x, &y))
        inserted = item->InsertValue(kPresentationPixelSpacing, RG<double>{y, x});
    else if (m_image->GetPixelAspectRatio(&ratio))
        inserted = item->InsertValue(kPresentationPixelAspectRatio, RG<int>{static_cast<int>(ratio.cy), static_cast<int>(ratio.cx)});
    else
        inserted = item->InsertValue(kPresentationPixelAspectRatio, RG<int>{1, 1});
    if (!inserted) return false;
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(item));
    return m_ps->InsertValue(kDisplayedAreaSelection, std::move(sequence));
}

namespace {

// The PS's sequence stays; else the image's is copied with a warning.
// False when neither has one.
bool TakeSequenceFromImage(CDPresentationState* ps, const CDImage* image, NDcm::CTag tag, int id, const wchar_t* text) {
    if (ps->GetSequence(tag)) return true;
    const NDcm::CSequence* sequence = image->GetSequence(tag);
    if (!sequence) return false;
    Warn(id, [text] { return NGEventLog::CMessage(text); });
    auto copy = std::make_unique<NDcm::CSequence>();
    copy->Copy(*sequence);
    ps->InsertValue(tag, std::move(copy));
    return true;
}

} // namespace

bool CPacsRepairPR::InsertModalityLUTModule() {
    if (TakeSequenceFromImage(m_ps, m_image, kModalityLUTSequence, 13264,
                              L"Modality LUT copied from image to presentation state"))
        return true;
    // Reached when neither side has a LUT sequence: a table and rescale values are alternatives in
    // DICOM. Each tag is handled alone, so one the state already has stays and one the image lacks
    // is just logged.
    CopyDcmTag(kRescaleIntercept, kRescaleIntercept);
    CopyDcmTag(kRescaleSlope, kRescaleSlope);
    CopyDcmTag(kRescaleType, kRescaleType);
    return true;
}

bool CPacsRepairPR::InsertPresentationLUTModule() {
    if (TakeSequenceFromImage(m_ps, m_image, kPresentationLUTSequence, 13265,
                              L"Presentation LUT copied from image to presentation state"))
        return true;
    CopyDcmTag(kPresentationLUTShape, kPresentationLUTShape);
    return true;
}

bool CPacsRepairPR::RepairAnnots() {
    const NDcm::CSequence* annotations = m_ps->GetSequence(kGraphicAnnotationSequence);
    if (!annotations) return true;
    auto rebuilt = std::make_unique<NDcm::CSequence>();
    for (int i = 0; i < annotations->GetSize(); ++i) {
        auto copy = std::make_unique<NDcm::CSet>();
        // The state's items are read-only here, so each is copied, changed in the copy and added
        // to a new sequence. Items without text objects pass over as they are.
        copy->Copy(annotations->GetAt(i));
        if (const NDcm::CSequence* texts = copy->GetSequence(kTextObjectSequence)) {
            // The copy's own sequence is replaced while it is read from.
            auto textsCopy = std::make_unique<NDcm::CSequence>();
            textsCopy->Copy(*texts);
            RepairTextAnnots(copy.get(), *textsCopy);
        }
        rebuilt->InsertSet(rebuilt->GetSize(), std::move(copy));
    }
    // This replaces the sequence that annotations points into, so it must come after the loop's
    // last read.
    m_ps->InsertValue(kGraphicAnnotationSequence, std::move(rebuilt));
    return true;
}

bool CPacsRepairPR::RepairTextAnnots(NDcm::CSet* item, const NDcm::CSequence& textObjects) {
    auto rebuilt = std::make_unique<NDcm::CSequence>();
    for (int i = 0; i < textObjects.GetSize(); ++i) {
        // Reading an object into an annotation and writing it out again gives it the form that
        // WriteTo produces. Three objects of which one gives no annotation become two.
        const ref_ptr<CVAnnot> annot = CreateTextAnnot(textObjects.GetAt(i));
        if (!annot) {
            Warn(13266, [] { return NGEventLog::CMessage(L"Could not create Text annotation, annotation is removed"); });
            continue;
        }
        auto written = std::make_unique<NDcm::CSet>();
        annot->WriteTo(written.get(), CVOrient(), false);
        rebuilt->InsertSet(rebuilt->GetSize(), std::move(written));
    }
    return item->InsertValue(kTextObjectSequence, std::move(rebuilt));
}

bool CPacsRepairPR::CopyDcmTag(NDcm::CTag psTag, NDcm::CTag imageTag) {
    if (!m_ps->GetString(psTag).IsEmpty()) return true;
    const CString value = m_image->GetString(imageTag);
    if (value.IsEmpty()) {
        Warn(13261, [&] { return NGEventLog::CMessage(L"CopyDcmTag: cannot get tag %1 from image") << imageTag.ToString(); });
        return false;
    }
    m_ps->InsertValue(psTag, value);
    Warn(13263, [&] {
        return NGEventLog::CMessage(L"CopyDcmTag: copied tag %1, value %2 to tag %3")
               << imageTag.ToString() << value << psTag.ToString();
    });
    return true;
}

ref_ptr<CVAnnot> CPacsRepairPR::CreateTextAnnot(const NDcm::CSet& item) {
    std::pair<NVAnnot::EType, NVAnnot::EROIType> kind = NVAnnot::TypeFromString(item.GetString(kAnnotType));
    if (kind.first == NVAnnot::TYPE_UNKNOWN) kind = {NVAnnot::TYPE_TEXT, NVAnnot::ROI_NONE};
    const CString text = item.GetString(kUnformattedTextValue);
    // Empty text is refused for plain text only, which includes an unknown type keyword; an item
    // of another type goes on to ReadFrom.
    if (text.IsEmpty() && kind.first == NVAnnot::TYPE_TEXT) return nullptr;
    bool second = false;
    CString label;
    // The text decides over the stored keyword: whatever IsSpineLabel accepts becomes a spine
    // label.
    if (NVAnnot::IsSpineLabel(text, &second, &label)) kind = {NVAnnot::TYPE_SPINELABEL, NVAnnot::ROI_NONE};
    ref_ptr<CVAnnot> annot = CVAnnot::CreateInstance(kind.first, kind.second);
    if (!annot || !annot->ReadFrom(item, CVDisplayedArea())) return nullptr;
    annot->SetJustify(NVAnnot::JUSTIFY_CENTER);
    return annot;
}
