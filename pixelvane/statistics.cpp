#include "pixelvane/statistics.h"

#include "codec/codecmetadata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/pixeldata.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// The running sums of one compute operation. The loops add to these locals,
// which the compiler keeps in registers (stores through the statistics could
// alias the samples), and Store hands them back. Beside the plain sums it
// adds each value less the first one the statistics ever took, so that the
// deviation does not come from two large, nearly equal numbers.
class CVStatisticsSums {
public:
    explicit CVStatisticsSums(CVStatistics* target)
        : m_target(target), m_sum(target->m_sum), m_sumSquares(target->m_sumSquares), m_min(target->m_min),
          m_max(target->m_max) {
        if (target->m_count == 0) {
            target->m_shiftedCount = 0;
            target->m_shiftedSum = target->m_shiftedSquares = 0;
        }
        m_hasShift = target->m_count != 0;
        m_shift = target->m_shift;
        m_shiftedSum = target->m_shiftedSum;
        m_shiftedSquares = target->m_shiftedSquares;
    }

    void Add(double v) {
        if (!m_hasShift) {
            m_shift = v;
            m_hasShift = true;
        }
        ++m_added;
        m_sum += v;
        m_sumSquares += v * v;
        const double d = v - m_shift;
        m_shiftedSum += d;
        m_shiftedSquares += d * d;
        if (v < m_min) m_min = v;
        if (v > m_max) m_max = v;
    }

    void Store() const {
        CVStatistics* t = m_target;
        // Sums written directly by a caller have no shifted twin; they stay apart.
        if (t->m_shiftedCount == t->m_count) t->m_shiftedCount += m_added;
        t->m_count += m_added;
        t->m_sum = m_sum;
        t->m_sumSquares = m_sumSquares;
        t->m_min = m_min;
        t->m_max = m_max;
        t->m_shift = m_shift;
        t->m_shiftedSum = m_shiftedSum;
        t->m_shiftedSquares = m_shiftedSquares;
    }

private:
    CVStatistics* m_target;
    unsigned int m_added = 0;
    double m_sum, m_sumSquares, m_min, m_max;
    bool m_hasShift;
    double m_shift, m_shiftedSum, m_shiftedSquares;
};

namespace {

// The frame a compute operation reads: its samples, format and padding,
// and the modality LUT of the context.
struct CFrame {
    const BYTE* samples = nullptr;
    std::size_t length = 0;
    int columns = 0, rows = 0, samplesPerPixel = 1;
    bool perPlane = false;
    bool grey = true;
    int bytes = 1;
    bool isSigned = false;
    bool padded = false;
    int padding = 0;
    const CDModalityLUT* lut = nullptr;
};

bool GetFrame(const CVSurface* constSurface, CFrame* frame) {
    if (!constSurface) return false;
    // Reading the cached frame does not change what the surface shows.
    CVSurface* surface = const_cast<CVSurface*>(constSurface);
    CVImageContext* context = surface->GetImageContext();
    if (!context || !context->GetImage()) return false;
    const CDPixelData* data = surface->GetFilteredPixelData(0);
    if (!data) return false;
    const CCodecMetaData& md = data->GetCodecMetaData();
    const CFileStore store = data->GetFileStore();
    frame->samples = static_cast<const BYTE*>(store.GetData());
    frame->length = store.GetLength();
    frame->columns = md.m_size.cx;
    frame->rows = md.m_size.cy;
    frame->grey = md.m_ePhotoInterp == PI_MONOCHROME1 || md.m_ePhotoInterp == PI_MONOCHROME2;
    frame->samplesPerPixel = frame->grey ? 1 : 3;
    frame->perPlane = md.m_bPerPlane && !frame->grey;
    frame->bytes = frame->grey && md.m_nBitsAllocated > 8 ? 2 : 1;
    frame->isSigned = frame->grey && md.m_bSigned;
    const std::size_t needed = static_cast<std::size_t>(std::max(frame->columns, 0)) *
                               static_cast<std::size_t>(std::max(frame->rows, 0)) *
                               static_cast<std::size_t>(frame->samplesPerPixel * frame->bytes);
    if (!frame->samples || frame->columns <= 0 || frame->rows <= 0 || frame->length < needed) return false;
    const CPixelPadding padding = data->GetPixelPadding();
    frame->padded = padding.m_bDefined;
    // The padding value has the stored samples' type.
    frame->padding = !frame->isSigned      ? static_cast<int>(padding.m_wValue)
                     : frame->bytes == 2 ? static_cast<int>(static_cast<std::int16_t>(padding.m_wValue))
                                         : static_cast<int>(static_cast<std::int8_t>(padding.m_wValue));
    frame->lut = &context->GetModalityLUT();
    return true;
}

// Reads the value of pixels by index (y * columns + x) in one sample type.
template <class S>
struct CGreyReader {
    const BYTE* samples;
    int Value(std::size_t pixel) const {
        S v;
        std::memcpy(&v, samples + pixel * sizeof(S), sizeof(S));
        return v;
    }
};

struct CRgbReader {
    const BYTE* samples;
    std::size_t planeSize; // 0 for interleaved samples
    int Value(std::size_t pixel) const {
        int r, g, b;
        if (planeSize) {
            r = samples[pixel];
            g = samples[pixel + planeSize];
            b = samples[pixel + 2 * planeSize];
        } else {
            const BYTE* p = samples + pixel * 3;
            r = p[0];
            g = p[1];
            b = p[2];
        }
        return (306 * r + 601 * g + 117 * b) >> 10;
    }
};

// One loop per case, so that no test that cannot apply is made per pixel.
template <class Reader, bool kMask, bool kPadded, bool kIdentity>
void AccumulateArea(CVStatisticsSums* s, const Reader& reader, const CFrame& f, const CRect& clip, const BYTE* mask,
                    std::size_t maskStride) {
    for (int y = clip.top; y < clip.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(f.columns);
        const BYTE* m = kMask ? mask + static_cast<std::size_t>(y - clip.top) * maskStride : nullptr;
        for (int x = clip.left; x < clip.right; ++x) {
            if constexpr (kMask)
                if (!m[x - clip.left]) continue;
            const int v = reader.Value(row + static_cast<std::size_t>(x));
            if constexpr (kPadded)
                if (v == f.padding) continue;
            s->Add(kIdentity ? static_cast<double>(v) : (*f.lut)[v]);
        }
    }
}

template <class Reader>
void AccumulateArea(CVStatistics* statistics, const Reader& reader, const CFrame& f, const CRect& clip,
                    const BYTE* mask, std::size_t maskStride) {
    CVStatisticsSums sums(statistics);
    CVStatisticsSums* s = &sums;
    const bool identity = f.lut->IsIdentity();
    const int which = (mask ? 4 : 0) | (f.padded ? 2 : 0) | (identity ? 1 : 0);
    switch (which) {
    case 0: AccumulateArea<Reader, false, false, false>(s, reader, f, clip, mask, maskStride); break;
    case 1: AccumulateArea<Reader, false, false, true>(s, reader, f, clip, mask, maskStride); break;
    case 2: AccumulateArea<Reader, false, true, false>(s, reader, f, clip, mask, maskStride); break;
    case 3: AccumulateArea<Reader, false, true, true>(s, reader, f, clip, mask, maskStride); break;
    case 4: AccumulateArea<Reader, true, false, false>(s, reader, f, clip, mask, maskStride); break;
    case 5: AccumulateArea<Reader, true, false, true>(s, reader, f, clip, mask, maskStride); break;
    case 6: AccumulateArea<Reader, true, true, false>(s, reader, f, clip, mask, maskStride); break;
    default: AccumulateArea<Reader, true, true, true>(s, reader, f, clip, mask, maskStride); break;
    }
    sums.Store();
}

// The reader of the frame's sample type handed to the work.
template <class Work>
void WithReader(const CFrame& f, Work&& work) {
    if (!f.grey) {
        const std::size_t plane =
            f.perPlane ? static_cast<std::size_t>(f.columns) * static_cast<std::size_t>(f.rows) : 0;
        work(CRgbReader{f.samples, plane});
    } else if (f.bytes == 2) {
        if (f.isSigned) work(CGreyReader<std::int16_t>{f.samples});
        else work(CGreyReader<std::uint16_t>{f.samples});
    } else {
        if (f.isSigned) work(CGreyReader<std::int8_t>{f.samples});
        else work(CGreyReader<std::uint8_t>{f.samples});
    }
}

CString FormatMeasure(double value, bool calibrated, bool imager, ELanguageEntry calibratedUnit,
                      ELanguageEntry plainUnit) {
    CString pattern = NVLanguageTable::GetString(calibrated ? calibratedUnit : plainUnit);
    if (calibrated && imager) pattern += L" " + NVLanguageTable::GetString(LE_IMAGER);
    CString number;
    number.Format(L"%.2lf", value);
    pattern.Replace(L"%1", number);
    return pattern;
}

} // namespace

bool CVStatistics::ComputeArea(const CVSurface* surface, const CRect& rect, const BYTE* mask) {
    CFrame f;
    if (!GetFrame(surface, &f)) return false;
    CRect clip;
    if (!clip.IntersectRect(rect, CRect(0, 0, f.columns, f.rows))) return false;
    // The mask covers the whole rectangle; a clipped corner enters it at its offset.
    const std::size_t maskStride = (static_cast<std::size_t>(rect.Width()) + 3) / 4 * 4;
    const BYTE* start = mask ? mask + static_cast<std::size_t>(clip.top - rect.top) * maskStride +
                                   static_cast<std::size_t>(clip.left - rect.left)
                             : nullptr;
    WithReader(f, [&](const auto& reader) { AccumulateArea(this, reader, f, clip, start, maskStride); });
    return true;
}

bool CVStatistics::ComputeLine(const CVSurface* surface, CPoint start, CPoint end) {
    CFrame f;
    if (!GetFrame(surface, &f)) return false;
    m_profile.RemoveAll();
    const int dx = end.x - start.x, dy = end.y - start.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    std::vector<double> profile;
    profile.reserve(static_cast<std::size_t>(steps) + 1);
    CVStatisticsSums sums(this);
    WithReader(f, [&](const auto& reader) {
        const bool alongX = std::abs(dx) > std::abs(dy);
        const int step = alongX ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1);
        const double slope = steps == 0 ? 0.0 : (alongX ? static_cast<double>(dy) : static_cast<double>(dx)) / steps;
        double exact = alongX ? start.y : start.x;
        int walked = alongX ? start.x : start.y;
        for (int i = 0; i <= steps; ++i, walked += step, exact += slope) {
            const int other = static_cast<int>(std::floor(exact + 0.5));
            const int x = alongX ? walked : other, y = alongX ? other : walked;
            if (x < 0 || y < 0 || x >= f.columns || y >= f.rows) {
                profile.push_back(kNoSample);
                continue;
            }
            const int v = reader.Value(static_cast<std::size_t>(y) * static_cast<std::size_t>(f.columns) +
                                       static_cast<std::size_t>(x));
            if (f.padded && v == f.padding) {
                profile.push_back(kNoSample);
                continue;
            }
            const double mapped = (*f.lut)[v];
            sums.Add(mapped);
            profile.push_back(mapped);
        }
    });
    sums.Store();
    for (double v : profile) m_profile.Add(v);
    return true;
}

double CVStatistics::GetStdDev() const {
    if (m_count == 0) return 0;
    const bool shifted = m_shiftedCount == m_count;
    const double sum = shifted ? m_shiftedSum : m_sum;
    const double squares = shifted ? m_shiftedSquares : m_sumSquares;
    // Rounding can leave a uniform region's radicand a hair below zero.
    const double radicand = (squares - sum * (sum / m_count)) / m_count;
    return radicand > 0 ? std::sqrt(radicand) : 0.0;
}

CString CVStatistics::GetFormattedValue() const {
    using NVLanguageTable::GetString;
    const bool any = m_count != 0;
    CString text;
    text += GetString(LE_PERIMETER) + L": " +
            FormatMeasure(m_perimeter, m_perimeterCalibrated, m_imagerCalibration, LE_UNIT_MM, LE_UNIT_UNITS) + L"\r\n";
    text += GetString(LE_AREA) + L": " +
            FormatMeasure(m_area, m_areaCalibrated, m_imagerCalibration, LE_UNIT_MM2, LE_UNIT_PIXELS) + L"\r\n";
    text += GetString(LE_PIXEL_STATISTICS) + L"\r\n";
    text += GetString(LE_SEPARATOR) + L"\r\n";
    CString line;
    line.Format(L"    %s: %u\r\n", GetString(LE_COUNT), m_count);
    text += line;
    const std::pair<ELanguageEntry, double> values[] = {{LE_MIN, any ? m_min : 0.0},
                                                         {LE_MAX, any ? m_max : 0.0},
                                                         {LE_AVERAGE, any ? m_sum / m_count : 0.0},
                                                         {LE_STD_DEV, GetStdDev()}};
    for (const auto& [label, value] : values) {
        line.Format(L"    %s: %.1lf\r\n", GetString(label), value);
        text += line;
    }
    return text;
}
