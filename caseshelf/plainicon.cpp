#include "caseshelf/plainicon.h"

#include "basecraft/crashhandler_guard.h"
#include "modelcore/iconimageitem.h"
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/modalitylut.h"
#include "modelcore/pixeldata.h"
#include "modelcore/windowlevel.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kTop = 255;

// The grey level 0..255 of a modality value through the window, as the
// display's LUT gives it: LINEAR from min to max prime - 1, LINEAR_EXACT
// over the whole width, a VOI LUT's entry, the standard's sigmoid.
class CGreyLevels {
public:
    CGreyLevels(const CDWindowLevel& window, bool invert) : m_window(window), m_invert(invert) {
        m_function = window.GetWindowFunction();
        if ((m_function == WF_VOILUT && !window.GetTable()) || m_function == WF_PALETTE) m_function = WF_LINEAR;
        m_lower = window.GetMin();
        m_span = window.GetMaxPrime() - (m_function == WF_LINEAR_EXACT ? 0 : 1) - m_lower;
        m_high = std::clamp(Shape(1), 0.0, double(kTop));
    }
    BYTE operator()(double v) const {
        const double t = m_span > 0 ? (v - m_lower) / m_span : v <= m_lower ? 0 : 1;
        const double y = std::clamp(Shape(t), 0.0, double(kTop));
        return static_cast<BYTE>(m_invert ? m_high - y : y);
    }

private:
    double Shape(double t) const {
        switch (m_function) {
        case WF_VOILUT: {
            const CDLookupTable* table = m_window.GetTable();
            return std::floor(table->GetVOILUTEntry(t) / static_cast<double>(table->GetMappedRange()) * kTop);
        }
        case WF_SIGMOID1: return std::floor(kTop / (1 + std::exp(-(t - 0.5) * m_window.GetSlope())));
        default: return std::floor(std::clamp(t, 0.0, 1.0) * kTop);
        }
    }

    const CDWindowLevel& m_window;
    bool m_invert;
    EDWindowFunction m_function = WF_LINEAR;
    double m_lower = 0, m_span = 0, m_high = kTop;
};

// One axis of the picture fitted into the icon, its centre on the icon's
// centre moved by the fraction that keeps sample edges on pixel edges: for
// each icon pixel the sample under its centre, -1 outside the picture
// (left black, as the display leaves its edge).
std::vector<int> Axis(int icon, int samples, double scale) {
    std::vector<int> at(static_cast<std::size_t>(icon), -1);
    const double centre = samples / 2.0, shift = std::fmod(centre - icon / 2.0, 1.0);
    const double start = centre - (shift + icon / 2.0) / scale;
    const double from = icon / 2.0 + shift - centre * scale, to = icon / 2.0 + shift + centre * scale;
    const int first = static_cast<int>(std::floor(from + 1e-10));
    int end = static_cast<int>(std::ceil(to - 1e-10));
    // A half-sample shift at 1:1 does not widen the picture by a pixel.
    if (scale == 1.0) end = std::min(end, first + samples);
    for (int i = std::max(first, 0); i < std::min(end, icon); ++i) {
        const double p = std::floor(start + (i + 0.5) / scale);
        at[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp(p, 0.0, samples - 1.0));
    }
    return at;
}

// The sample at index of a normalised grey frame.
int Sample(const BYTE* data, const CCodecMetaData& meta, std::size_t index) {
    if (meta.m_nBitsAllocated <= 8)
        return meta.m_bSigned ? static_cast<std::int8_t>(data[index]) : data[index];
    std::uint16_t word;
    std::memcpy(&word, data + 2 * index, 2);
    return meta.m_bSigned ? static_cast<std::int16_t>(word) : word;
}

std::unique_ptr<NDcm::CSet> MakeIcon(CDImage* image, CSize size) {
    image->Load();
    const std::unique_ptr<CDPixelData> pixels = image->GetPixelData(image->GetRepresentativeFrame());
    if (!pixels || pixels->IsShortOfSamples() || !pixels->Decode(0) || !pixels->Normalize()) return nullptr;
    const CCodecMetaData& meta = pixels->GetCodecMetaData();
    const CFileStore store = pixels->GetFileStore();
    const bool grey = meta.m_ePhotoInterp == PI_MONOCHROME1 || meta.m_ePhotoInterp == PI_MONOCHROME2;
    if (!grey && (meta.m_ePhotoInterp != PI_RGB || meta.m_nBitsAllocated > 8)) return nullptr;
    const int columns = meta.m_size.cx, rows = meta.m_size.cy;
    if (columns <= 0 || rows <= 0 || size.cx <= 0 || !store.GetData() ||
        static_cast<LONGLONG>(store.GetLength()) < meta.GetByteSize())
        return nullptr;

    // The displayed aspect, and the picture fitted into the icon by it.
    double aspect = 1, x = 0, y = 0;
    CSize ratio;
    if (image->GetPixelSpacing(&x, &y) && x > 0 && y > 0)
        aspect = x / y;
    else if (image->GetPixelAspectRatio(&ratio))
        aspect = static_cast<double>(ratio.cx) / ratio.cy;
    const CSize icon = NDIconImage::ComputeSize(aspect * columns / rows, size.cx);
    double sx = double(icon.cx) / columns, sy = double(icon.cy) / rows;
    if (aspect >= 1) sx /= aspect;
    else sy *= aspect;
    const double s = std::min(sx, sy);
    const std::vector<int> across = Axis(icon.cx, columns, aspect >= 1 ? s * aspect : s);
    const std::vector<int> down = Axis(icon.cy, rows, aspect >= 1 ? s : s / aspect);

    const CDModalityLUT& modality = image->GetModalityLUT();
    const BYTE* data = store.GetData();
    std::vector<double> values;
    if (grey) {
        values.resize(static_cast<std::size_t>(columns) * rows);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = modality[Sample(data, meta, i)];
    }
    // The image's own first window, else the range of its values (of the
    // whole colour scale for colour).
    CDWindowLevel window = image->GetWindowLevelCount() > 0 ? image->GetWindowLevel(0) : CDWindowLevel();
    if (!window.IsValid()) {
        double low = 0, high = kTop;
        if (grey) {
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            low = *lo;
            high = *hi;
        }
        window = CDWindowLevel(CDMinMaxPrime(low, high + 1), WT_AUTO, CString());
    }
    const CGreyLevels level(window, meta.m_ePhotoInterp == PI_MONOCHROME1);

    CFileStore samples = CFileStore::CreateMemory(static_cast<UINT>(icon.cx * icon.cy));
    BYTE* to = samples.GetData();
    for (const int row : down)
        for (const int column : across) {
            if (row < 0 || column < 0) {
                *to++ = grey ? 0 : NDIconImage::PaletteIndex(0, 0, 0);
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(row) * columns + column;
            if (grey) {
                *to++ = level(values[at]);
                continue;
            }
            const BYTE* rgb = data + 3 * at;
            *to++ = NDIconImage::PaletteIndex(level(modality[rgb[0]]), level(modality[rgb[1]]), level(modality[rgb[2]]));
        }
    return NDIconImage::MakeItem(samples, icon, !grey);
}

} // namespace

std::unique_ptr<NDcm::CSet> NCaseShelf::MakePlainIcon(const CDImage* image, CSize size) {
    if (!image) return nullptr;
    std::unique_ptr<NDcm::CSet> icon;
    // Decoding logs its own failures; anything else thrown ends here, logged.
    NGCrashHandler::RunGuarded([&] { icon = MakeIcon(const_cast<CDImage*>(image), size); });
    return icon;
}
