// CFilterDSA: the display engine's filter that subtracts a range mask from
// the frame being shown, faded towards the native frame by a landscape
// factor, through the image's modality LUT.
#pragma once

#include "common/imagesettings/rangemask.h"
#include "pixelvane/filter.h"

#include <mutex>
#include <vector>

class CDModalityLUT;
class CVImageContext;

class CFilterDSA : public CVFilter {
public:
    // The LUT is referenced, not copied: it must outlive the filter.
    CFilterDSA(const CRangeMask& rangeMask, int landscape, const CDModalityLUT& lut);

    bool IsDigitalSubtraction() const override { return true; }

    CFileStore GetMask() const { return m_mask; }
    const CRangeMask& GetRangeMask() const { return m_rangeMask; }
    // The same mask buffer and the same landscape factor: the filter can stay.
    bool HasParams(CFileStore mask, int landscape) const;
    // 2 to the power of the bits stored of the context's image; 0 without one.
    static int GetRange(CVImageContext* context);

private:
    ~CFilterDSA() override = default;
    bool DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const override;

    CRangeMask m_rangeMask;
    // Fetched once, so that frames filtered on several threads never make
    // the range mask compute (a split mask is rebuilt on every request).
    CFileStore m_mask;
    int m_landscape;
    const CDModalityLUT& m_lut;
    // The LUT's value of every sample, rounded and held within limits, made
    // once: frames are then subtracted with a look-up per sample.
    std::vector<long long> m_table;
    bool m_identity = false;
    // The contrast frame's weight of 256 at the landscape factor.
    int m_weight = 0;
    // The table as int when no value lies beyond +-2^21 (and the LUT is not
    // the identity); else empty. Then the LUT's rescale may give the same
    // values without the table.
    std::vector<int> m_values;
    bool m_rescale = false;
    // The mask's samples, read as bytes [0] or words [1], times the mask's
    // weight, negated: made on first use, once.
    const std::vector<int>& MaskTerms(bool words) const;
    mutable std::once_flag m_maskTermsMade[2];
    mutable std::vector<int> m_maskTerms[2];
    // The bits set in any of the mask's samples, read as bytes and as words:
    // with the identity LUT and samples within the range, no limits are needed.
    unsigned m_maskBits8 = 0;
    unsigned m_maskBits16 = 0;
};
