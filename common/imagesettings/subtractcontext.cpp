/*
 * Keeps the range masks of one image and derives from them the subtraction filter, the
 * window/level and the frames a cine should play. The masks come either from the image's own mask
 * sequence, through InitFromImage and AddRangeMasks, or from a frame span and settings passed by
 * the caller, through CreateFromParams. SetFilter looks up the mask for the context's current
 * frame, so it has to be called again when the frame changes. The last filter built is kept for
 * reuse.
 */
#include "common/imagesettings/subtractcontext.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "common/imagesettings/filterdsa.h"
#include "common/services/commonmoduleinfo.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/vlutils.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kSubtractLogTamrix = 32219;
constexpr int kSubtractLogMaskFrame = 32220;
const NDcm::CTag kSubtractMaskSequence(0x0028, 0x6100);
const NDcm::CTag kSubtractMaskOperation(0x0028, 0x6101);
const NDcm::CTag kSubtractMaskFrames(0x0028, 0x6110);
const NDcm::CTag kSubtractSubPixelShift(0x0028, 0x6114);
const NDcm::CTag kSubtractFrameRange(0x0028, 0x6102);
const NDcm::CTag kSubtractLandscape(0x0019, 0x101E);
const NDcm::CTag kSubtractViewingMode(0x0028, 0x1090);
const NDcm::CTag kSubtractPrivateViewingMode(0x0019, 0x119D);

// The "DSA" settings of the user's Common key; a closed key without a
// module record, so that every value takes its default.
CGKey SubtractSettingsKey() {
    CGKey key;
    CCommonModuleInfo* info = CCommonModuleInfo::Instance();
    if (info->HasRecord()) key.Open(info->GetKeyUser(), L"DSA", true);
    return key;
}

} // namespace

CSubtractContext::CSubtractContext(CDImage* image) : m_image(image) {}

CSubtractContext::~CSubtractContext() = default;

std::unique_ptr<CSubtractContext> CSubtractContext::CreateInstance(CDImage* image) {
    std::unique_ptr<CSubtractContext> context(new CSubtractContext(image));
    if (!image || !context->InitFromImage()) return nullptr;
    return context;
}

std::unique_ptr<CSubtractContext> CSubtractContext::CreateInstance(CDImage* image, int first, int last,
                                                                   const CDSASettings& settings) {
    // A last frame of -1 asks for the masks the image itself describes, in which case the passed
    // settings are not used. If it describes none, the first frame alone becomes the mask.
    if (last == -1) {
        if (auto own = CreateInstance(image)) return own;
        last = first;
    }
    std::unique_ptr<CSubtractContext> context(new CSubtractContext(image));
    context->CreateFromParams(first, last, settings);
    return context;
}

void CSubtractContext::Update(CDImage* image, int first, int last, const CDSASettings& settings) {
    m_image = image;
    // The old masks point at the previous image and the filter was built from one of them, so both
    // are dropped before the new mask is made.
    m_rangeMasks.RemoveAll();
    m_filter = nullptr;
    CreateFromParams(first, last, settings);
}

// Clamps both indices into the image and puts them in order: with 10 frames, 12 and 4 become 9 and
// 4 and then 4 and 9. An image without frames gives 0 and 0.
void CSubtractContext::NormalizeFrameIndices(int& first, int& last, int frameCount) const {
    const int top = std::max(frameCount - 1, 0);
    first = std::clamp(first, 0, top);
    last = std::clamp(last, 0, top);
    if (last < first) std::swap(first, last);
}

void CSubtractContext::CreateFromParams(int first, int last, const CDSASettings& settings) {
    if (!m_image) return;
    const int frames = m_image->GetFrameCount();
    NormalizeFrameIndices(first, last, frames);
    RG<int> maskFrames;
    for (int i = first; i <= last; ++i) maskFrames.Add(i);
    // The given span only selects the frames to average; the resulting mask applies to every frame
    // of the image.
    m_rangeMasks.Add(std::make_unique<CRangeMask>(0, std::max(frames - 1, 0), maskFrames, settings, m_image));
}

bool CSubtractContext::InitFromImage() {
    const int frames = m_image->GetFrameCount();
    if (!m_image->GetSequence(kSubtractMaskSequence)) return false;
    int landscape = 0;
    m_landscape = m_image->GetSet() && m_image->GetSet()->GetValue(kSubtractLandscape, &landscape) ? landscape : 0;
    // A percentage: a file's value outside 0..100 would weigh the mask
    // negatively or past the contrast frame, and overflow the subtraction.
    m_landscape = std::clamp(m_landscape, 0, 100);

    if (NVLUtils::IsTamrixImage(m_image) && m_image->GetNormalizedMetaPixelData().m_nBitsStored == 12) {
        const CString recommended = m_image->GetString(kSubtractViewingMode).Trim();
        const CString acquired = m_image->GetString(kSubtractPrivateViewingMode).Trim();
        const bool subtracted = recommended == L"NAT" ? (acquired == L"NAT" || acquired == L"BOTH")
                                                      : (acquired == L"SUB" || acquired == L"BOTH");
        // This only writes a warning; the masks are built the same way whether or not it appears.
        if (subtracted)
            NGEventLog::LogIf(NGEventLog::Warning, kSubtractLogTamrix, [] {
                return NGEventLog::CMessage(L"using standard subtraction instead of the Tamrix subtraction operator");
            });
    }
    // Looked up again: the pixel description above may have read the rest of
    // the file, which replaces the data set and the sequences in it.
    const NDcm::CSequence* sequence = m_image->GetSequence(kSubtractMaskSequence);
    if (!sequence) return false;
    // An item that cannot be used adds nothing. When no item yields a mask the result is false,
    // and CreateInstance then returns null.
    for (int i = 0; i < sequence->GetSize(); ++i) AddRangeMasks(sequence->GetAt(i), frames);
    return !m_rangeMasks.IsEmpty();
}

void CSubtractContext::AddRangeMasks(const NDcm::CSet& item, int frameCount) {
    if (item.GetString(kSubtractMaskOperation).Trim() != L"AVG_SUB") return;
    // The numbers are 1-based; one the image does not have would make the
    // mask read a frame that does not exist, so it is left out.
    RG<int> numbers, maskFrames;
    item.GetValue(kSubtractMaskFrames, &numbers);
    for (int i = 0; i < numbers.GetSize(); ++i)
        if (numbers[i] >= 1 && numbers[i] <= frameCount) maskFrames.Add(numbers[i] - 1);
    if (maskFrames.IsEmpty()) return;

    NVTransform::CSizeImg shift;
    RG<double> offsets;
    // The file gives the row offset first and the column offset second, so the values are swapped
    // and the row offset changes sign: 0.5 and -1.25 become x -1.25 and y -0.5. Any other number
    // of values leaves the default shift.
    if (item.GetValue(kSubtractSubPixelShift, &offsets) && offsets.GetSize() == 2) shift = {offsets[1], -offsets[0]};

    RG<int> range;
    item.GetValue(kSubtractFrameRange, &range);
    for (int i = 0; i < range.GetSize(); ++i) range[i] -= 1;
    if (range.IsEmpty()) range = {0, frameCount - 1};
    // The range lists pairs of first and last frames, and each pair gets its own mask made from
    // the same mask frames. 1, 10, 21, 30 gives 0 to 9 and 20 to 29 when the image is long enough;
    // an unpaired last value is ignored. Without a range, one mask covers the whole image.
    for (int i = 0; i + 1 < range.GetSize(); i += 2) {
        int first = range[i], last = range[i + 1];
        NormalizeFrameIndices(first, last, frameCount);
        CDSASettings settings;
        settings.SetPixelShift(shift);
        m_rangeMasks.Add(std::make_unique<CRangeMask>(first, last, maskFrames, settings, m_image));
    }
}

const CRangeMask* CSubtractContext::FindRangeMask(const CVImageContext* context) const {
    if (!context || context->GetImage() != m_image) return nullptr;
    // Where ranges overlap, the first one added wins, which follows the order of the sequence
    // items.
    for (int i = 0; i < m_rangeMasks.GetSize(); ++i)
        if (m_rangeMasks[i]->IsInRange(context->GetFrameIndex())) return m_rangeMasks[i];
    return nullptr;
}

CDWindowLevel CSubtractContext::GetWindowLevel() const {
    if (!m_image) return CDWindowLevel(WT_NONE);
    const CCodecMetaData& meta = m_image->GetNormalizedMetaPixelData();
    // The limits keep both shifts below defined: a signed image with 0 stored bits would otherwise
    // shift by -1.
    const int bits = std::clamp(meta.m_nBitsStored, 1, 31);
    const double max =
        meta.m_bSigned ? static_cast<double>((1LL << (bits - 1)) - 1) : static_cast<double>((1LL << bits) - 1);
    const double range = max + 1;
    const double centre = meta.m_bSigned ? 0 : range / 2;
    CGKey key = SubtractSettingsKey();
    const double base = bits > 10 ? key.GetTagDouble(L"Width10bitHigher", 512, true)
                                  : key.GetTagDouble(L"Width10bitAndSmaller", 256, true);
    // The landscape percentage widens the window from the configured base to the full range. For
    // 12 unsigned bits the range is 4096 and the centre 2048; with the default base of 512 and a
    // landscape of 25, the width is 512 + 3584 * 0.25 = 1408.
    const double width = base + (range - base) * m_landscape / 100.0;
    return CDWindowLevel(CDMinMaxPrime::FromCW(centre, width), WF_LINEAR, 1, 0, WT_DERIVED, CString());
}

void CSubtractContext::SetFilter(CVImageContext* context) {
    if (!context) return;
    const CRangeMask* found = FindRangeMask(context);
    if (!found) {
        // A frame outside every range must lose the filter that an earlier frame may have left in
        // the context.
        context->SetFilter(nullptr);
        return;
    }
    // GetMask computes its buffers on first use and so is not const, while the lookup returns a
    // const pointer.
    CRangeMask* range = const_cast<CRangeMask*>(found);
    const CFileStore mask = range->GetMask();
    // The held filter is reused as long as it reports the same mask and landscape. The
    // ApplyModalityLUT setting is read only when a filter is built, so changing it has no effect
    // on a filter that is still reused.
    if (!m_filter || !m_filter->HasParams(mask, m_landscape)) {
        static const CDModalityLUT identity(0, 1);
        const bool modality = SubtractSettingsKey().GetTagBool(L"ApplyModalityLUT", true, true);
        m_filter = new CFilterDSA(*range, m_landscape, modality ? m_image->GetModalityLUT() : identity);
    }
    context->SetFilter(ref_ptr<const CVFilter>(m_filter.get()));
}

void CSubtractContext::DeselectMaskFramesFromCine(ref_ptr<CVCineContext> cine) const {
    if (!m_image || !cine) return;
    RG<int> flags;
    flags.SetSize(m_image->GetFrameCount());
    for (int i = 0; i < flags.GetSize(); ++i) flags[i] = 1;
    // Each range clears its frames, so the flags left at 1 mark frames that no mask applies to.
    // With ten frames and one range of 2 to 9, frames 0 and 1 are deselected. A mask made by
    // CreateFromParams covers the whole image and deselects nothing.
    for (int i = 0; i < m_rangeMasks.GetSize(); ++i) m_rangeMasks[i]->MarkFrames(&flags);
    for (int i = 0; i < flags.GetSize(); ++i) {
        if (!flags[i]) continue;
        NGEventLog::LogIf(NGEventLog::Information, kSubtractLogMaskFrame, [i] {
            return NGEventLog::CMessage(L"DSA: Removed maskframe %1 from cine") << CString(std::to_wstring(i).c_str());
        });
        cine->SelectFrame(i, false);
    }
}
