/*
 * Works out display values for an image on first request and keeps them in an object attached to
 * the image as its user data. The static Get finds or creates that object, and a null image gets
 * one shared empty object. Window levels come from the frame's samples or from the stored bit
 * depth, passed through the caller's modality table. Samples that a caller has already decoded can
 * be lent for a scope, which spares the range scan a decode of its own.
 */
#include "pixelvane/imagedata.h"

#include "basecraft/refobject.h"
#include "codec/codecmetadata.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "pixelvane/algorithm.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surface.h"

#include <algorithm>
#include <cmath>

namespace {

// Max prime lies one modality unit above the top value, where a straight
// window of it puts the top value at full brightness, whatever the rescale
// slope.
constexpr double kAboveTop = 1.0;

} // namespace

CVImageData::CVImageData(CDImage* image) : m_image(image), m_autoWindowLevel(WT_AUTO), m_fullRange(WT_FULL_RANGE) {}

CVImageData::~CVImageData() = default;

CVImageData* CVImageData::Get(CDImage* image) {
    if (!image) {
        // Held for the process's life: nobody else takes a reference to it.
        static const ref_ptr<CVImageData> empty(new CVImageData(nullptr));
        return empty.get();
    }
    // User data of another type fails the cast, and a new object is then set in its place.
    if (auto* data = dynamic_cast<CVImageData*>(image->GetUserData())) return data;
    auto* data = new CVImageData(image);
    image->SetUserData(data);
    return data;
}

const CVImageData* CVImageData::Get(const CDImage* image) {
    // The cache belongs to the image's display, not to its content.
    return Get(const_cast<CDImage*>(image));
}

bool CVImageData::ComputeMinMaxPixelValue(int frame, const CDModalityLUT& lut, std::pair<double, double>* range) const {
    if (!m_image) return false;
    const CDMetaPixelData& meta = m_image->GetNormalizedMetaPixelData();
    if (!meta.IsValid()) return false;
    // Colour images get a fixed range without a look at their samples or at the table.
    if (meta.m_ePhotoInterp != PI_MONOCHROME1 && meta.m_ePhotoInterp != PI_MONOCHROME2) {
        *range = {0, 255};
        return true;
    }
    const IAlgorithm* algorithm = IAlgorithm::GetInstance(meta, eDisplayStaticGray);
    if (!algorithm) return false;
    // A frame of padding only gives no smallest value above its largest, and
    // a frame that cannot be decoded neither: no range at all.
    std::pair<int, int> found{0, -1};
    // A loan counts only for its own frame. When its fetch gives null, found stays at {0, -1} and
    // the result is no range; the image is not decoded instead.
    if (m_lent && m_lent->m_frame == frame) {
        if (const CDPixelData* samples = m_lent->m_fetch()) found = algorithm->ComputeMinMax(*samples);
    } else {
        found = algorithm->ComputeMinMax(m_image, frame);
    }
    const auto [lo, hi] = found;
    if (lo > hi) return false;
    // A falling table swaps the ends: samples 0 to 100 under a slope of -1 give 0 and -100, stored
    // as {-100, 0}.
    const double a = lut[lo], b = lut[hi];
    *range = {std::min(a, b), std::max(a, b)};
    return true;
}

// Loans nest: each remembers the one before it in m_outer and takes its place. The initializer of
// m_outer reads m_data, so m_data must stay declared ahead of it in the class. With a null image
// nothing is lent, which keeps the shared empty object unchanged.
CVImageData::CLentSamples::CLentSamples(CDImage* image, int frame, std::function<const CDPixelData*()> fetch)
    : m_data(CVImageData::Get(image)), m_frame(frame), m_fetch(std::move(fetch)), m_outer(m_data->m_lent) {
    if (image) m_data->m_lent = this;
}

CVImageData::CLentSamples::~CLentSamples() {
    if (m_data->m_lent == this) m_data->m_lent = m_outer;
}

CDWindowLevel CVImageData::GetAutoWindowLevel(int frame, const CDModalityLUT& lut) {
    if (!m_image) return CDWindowLevel(WT_AUTO);
    // Only the representative frame's level is kept; other frames are scanned again at each call.
    // A failure is not kept either, so the next call tries again.
    const bool representative = frame == m_image->GetRepresentativeFrame();
    if (representative && m_autoWindowLevel.IsValid()) return m_autoWindowLevel;
    std::pair<double, double> range;
    if (!ComputeMinMaxPixelValue(frame, lut, &range)) return CDWindowLevel(WT_NONE);
    const double maxPrime = range.second + kAboveTop;
    // Written as a negation so that a NaN from the table is turned away too.
    if (!(maxPrime > range.first)) return CDWindowLevel(WT_NONE);
    const CDWindowLevel result(CDMinMaxPrime(range.first, maxPrime), WT_AUTO, CString());
    if (representative) m_autoWindowLevel = result;
    return result;
}

CDWindowLevel CVImageData::GetWindowLevelFullRange(const CDModalityLUT& lut) {
    if (!m_image) return CDWindowLevel(WT_FULL_RANGE);
    if (m_fullRange.IsValid()) return m_fullRange;
    const CDMetaPixelData& meta = m_image->GetEncodedMetaPixelData();
    const int bits = meta.m_nBitsStored;
    // No stored bits (or more than a sample can hold) describe no range.
    if (bits < 1 || bits > 32) return CDWindowLevel(WT_FULL_RANGE);
    // 12 stored bits make half 2048: 0 to 4095 unsigned, -2048 to 2047 signed. For 32 unsigned
    // bits the top value exceeds an int, so it is clamped before the cast, which would otherwise
    // be undefined.
    const double half = std::ldexp(1.0, bits - 1);
    const double rawLo = meta.m_bSigned ? -half : 0;
    const double rawHi = meta.m_bSigned ? half - 1 : 2 * half - 1;
    const double a = lut[static_cast<int>(std::max(rawLo, -2147483648.0))];
    const double b = lut[static_cast<int>(std::min(rawHi, 2147483647.0))];
    m_fullRange = CDWindowLevel(CDMinMaxPrime(std::min(a, b), std::max(a, b) + kAboveTop), WT_FULL_RANGE, CString());
    return m_fullRange;
}

void CVImageData::AccumulateWindowLevelPresets(RGQ<CDWindowLevel>* out) const {
    if (!m_presetsRead && m_image) {
        const int count = m_image->GetWindowLevelCount();
        for (int i = 0; i < count; ++i) m_presets.Add(std::make_unique<CDWindowLevel>(m_image->GetWindowLevel(i)));
        m_presetsRead = true;
    }
    // The caller receives copies appended to its list, so changing them leaves the kept presets
    // alone.
    for (int i = 0; i < m_presets.GetSize(); ++i) out->Add(std::make_unique<CDWindowLevel>(*m_presets[i]));
}

CString CVImageData::GetPermanentAnnotText() {
    // A text put in through SetPermanentAnnotText wins over the derived one until Invalidate
    // clears it. An empty derived text is kept as well, because the flag and not the text tells
    // whether it was set.
    if (m_permanentTextSet || !m_image) return m_permanentText;
    CString derivation;
    if (m_image->GetModality().CompareNoCase(L"MG") == 0) {
        derivation = NVLanguageTable::GetString(LE_NOT_FOR_MAMMOGRAPHY);
    } else {
        derivation = m_image->GetDerivationDescription();
        if (derivation.IsEmpty() && m_image->IsLossyCompressed()) derivation = NVLanguageTable::GetString(LE_LOSSY);
    }
    derivation.Trim();
    CString kind;
    RG<CString> types;
    // Tested first, so a secondary capture that is also derived shows as SC. A description
    // "Averaged" then gives "Averaged (SC)".
    if (m_image->IsSecondaryCapture())
        kind = L"SC";
    else if (m_image->GetImageType(&types) && types.GetSize() > 0 && types[0] == L"DERIVED")
        kind = NVLanguageTable::GetString(LE_DERIVED);
    if (derivation.IsEmpty())
        SetPermanentAnnotText(kind);
    else if (kind.IsEmpty())
        SetPermanentAnnotText(derivation);
    else
        SetPermanentAnnotText(derivation + L" (" + kind + L")");
    return m_permanentText;
}

namespace {
CString OneLine(CString text) {
    text.Replace(L"\n", L" | ");
    return text;
}
} // namespace

void CVImageData::SetPermanentAnnotText(const CString& text) {
    m_permanentText = OneLine(text);
    m_permanentTextSet = true;
}

CString CVImageData::GetUserAnnotText() const { return m_userTextSet ? m_userText : CString(); }

void CVImageData::SetUserAnnotText(const CString& text) {
    m_userText = OneLine(text);
    m_userTextSet = true;
}

// The window levels and the user's text are left as they are; the presets and the permanent text
// are read from the image again when next asked for.
void CVImageData::Invalidate() {
    m_basicAnnots.RemoveAll();
    m_fullAnnots.RemoveAll();
    m_presets.RemoveAll();
    m_presetsRead = false;
    m_permanentTextSet = false;
    m_permanentText.Empty();
}
