#include "pixelvane/algorithm.h"

#include "basecraft/filestore.h"
#include "codec/codecmetadata.h"
#include "modelcore/image.h"
#include "modelcore/pixeldata.h"
#include "pixelvane/langtable.h"
#include "pixelvane/linearramp.h"
#include "pixelvane/lut.h"
#include "platform/processors.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

using NVTransform::CPointImg;
using NVTransform::CPointScr;

void IAlgorithm::CParams::Init(const CRect& dst, CSize src, const CVTransform& transform) {
    m_dst = dst;
    m_topLeft = transform.ToImage(CPointScr{static_cast<double>(dst.left), static_cast<double>(dst.top)});
    m_scale = transform.GetScale();
    m_src = src;
}

bool IAlgorithm::CParams::IsOneToOne() const {
    if (m_scale.swap) return false;
    return std::fabs(m_src.cx * m_scale.x - m_src.cx) < 1 && std::fabs(m_src.cy * m_scale.y - m_src.cy) < 1;
}

bool IAlgorithm::CParams::IsUnitScale() const {
    // Turned a quarter, the screen's x walks along the image's rows.
    const double w = m_scale.swap ? m_src.cy : m_src.cx, h = m_scale.swap ? m_src.cx : m_src.cy;
    return std::fabs(w * std::fabs(m_scale.x) - w) < 1 && std::fabs(h * std::fabs(m_scale.y) - h) < 1;
}

namespace {

// One axis of the templates. Both kinds look at the centre of each
// destination pixel: replication takes the sample under it, so that a
// mirrored axis, whose walk starts on the image's far edge, still meets
// every sample once; interpolation mixes the two samples whose centres
// enclose it, so that at one sample per pixel, in any orientation, every
// centre falls on a sample's and the mix is that sample alone.
void FillAxis(IAlgorithm::CParams::CData* data, int extent, double start, double step, int n, std::ptrdiff_t stride,
              bool pixelRep) {
    const std::size_t count = static_cast<std::size_t>(std::max(extent, 0)) + 1;
    data->m_stride = stride;
    data->m_offsets.assign(count, 0);
    data->m_weights.assign(pixelRep ? 0 : count, 0);
    if (n <= 0) return;
    if (pixelRep && step == 1 && start == std::floor(start) && std::abs(start) < 1 << 30) {
        // At scale 1 from a whole sample the centres fall on whole samples:
        // the loop below without its rounding, which a new window pays for.
        const auto from = static_cast<std::int64_t>(start);
        for (std::size_t i = 0; i < count; ++i)
            data->m_offsets[i] = static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(from + static_cast<std::int64_t>(i), 0, n - 1)) * stride;
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double at = static_cast<double>(i);
        if (pixelRep) {
            const double p = std::floor(start + (at + 0.5) * step);
            const int index = p < 0 ? 0 : p > n - 1 ? n - 1 : static_cast<int>(p);
            data->m_offsets[i] = static_cast<std::ptrdiff_t>(index) * stride;
            continue;
        }
        double q = start + (at + 0.5) * step - 0.5;
        // A centre a rounding error off a sample's is that sample's: the
        // weight it would leave (255 for a hair below) mixes in a neighbour.
        if (const double whole = std::round(q); std::fabs(q - whole) < 1e-9) q = whole;
        const double f = std::floor(q);
        if (f < 0) {
            data->m_offsets[i] = 0;
            data->m_weights[i] = 0;
        } else if (f >= n - 1) {
            data->m_offsets[i] = static_cast<std::ptrdiff_t>(std::max(n - 2, 0)) * stride;
            data->m_weights[i] = 256;
        } else {
            data->m_offsets[i] = static_cast<std::ptrdiff_t>(f) * stride;
            data->m_weights[i] = static_cast<int>((q - f) * 256);
        }
    }
}

} // namespace

void IAlgorithm::CParams::ComputeTemplates(bool pixelRep) {
    m_pixelRep = pixelRep;
    const int w = m_src.cx, h = m_src.cy;
    if (!m_scale.swap) {
        FillAxis(&m_x, m_dst.Width(), m_topLeft.x, 1.0 / m_scale.x, w, 1, pixelRep);
        FillAxis(&m_y, m_dst.Height(), m_topLeft.y, 1.0 / m_scale.y, h, w, pixelRep);
    } else {
        FillAxis(&m_x, m_dst.Width(), m_topLeft.y, 1.0 / m_scale.x, h, w, pixelRep);
        FillAxis(&m_y, m_dst.Height(), m_topLeft.x, 1.0 / m_scale.y, w, 1, pixelRep);
    }
}

namespace {

// The bilinear mix of four samples with 8-bit weights. 256 x 256 x a 16-bit
// sample does not fit an int, so the sums run in 64 bits.
inline std::int64_t Mix(std::int64_t s00, std::int64_t s10, std::int64_t s01, std::int64_t s11, int xw, int yw) {
    const std::int64_t d = 256 * s00 + yw * (s01 - s00);
    const std::int64_t e = 256 * s10 + yw * (s11 - s10);
    return (256 * d + xw * (e - d)) >> 16;
}

// Surface pixel stores: the low byte, the low half or the whole LUT entry.
template <class P>
inline void Put(BYTE* at, std::int32_t entry) {
    const P value = static_cast<P>(entry);
    std::memcpy(at, &value, sizeof(P));
}

// A frame's samples and pixel count from the decoded, normalised frame.
struct CFrameSamples {
    std::unique_ptr<CDPixelData> data;
    CFileStore store;
    bool ok = false;
};

CFrameSamples DecodeFrame(CDImage* image, int frame) {
    CFrameSamples f;
    if (!image || frame < 0 || frame >= image->GetFrameCount()) return f;
    f.data = image->GetPixelData(frame);
    // Samples short of the image are refused by the draw, which logs it
    // once: a window read from every frame of them on each draw would log
    // each frame each time.
    if (!f.data || f.data->IsShortOfSamples() || !f.data->Decode(0) || !f.data->Normalize()) return f;
    f.store = f.data->GetFileStore();
    const CCodecMetaData& meta = f.data->GetCodecMetaData();
    f.ok = f.store.GetData() && static_cast<LONGLONG>(f.store.GetLength()) >= meta.GetByteSize();
    return f;
}

// Grey samples of type S into surface pixels of type P (P = 32 bits: the
// whole LUT entry, which the colour LUT already spreads over R, G and B).
template <class S, class P>
struct TraitsGrey {
    using Sample = S;
    static constexpr bool kColor = false;
    static constexpr int kSampleBytes = sizeof(S);
};

// Interleaved 8-bit R, G, B into a grey surface pixel of type P (a LUT of
// the grey value), or, with P = 32 bits, each channel through the LUT.
template <class P>
struct TraitsRGB {
    using Sample = unsigned char;
    static constexpr bool kColor = true;
    static constexpr int kSampleBytes = 3;
};

// A band of rows computed on a thread of its own holds at least this many
// pixels, about half a millisecond of work, which starting the thread does
// not eat up: interpolated pixels cost some 3 ns, replicated or computed
// ones a tenth of that (a cine's 512 x 512 frames stay on one thread).
constexpr std::size_t kBandPixelsMixed = 128 * 1024;
constexpr std::size_t kBandPixelsPlain = 1024 * 1024;
constexpr unsigned kMaxBands = 4;

template <class Traits, class P>
class CAlgorithmT final : public IAlgorithm {
    using S = typename Traits::Sample;
    static constexpr int kPixelBytes = sizeof(P);

public:
    int GetValue(const void* samples, std::size_t index) const override {
        if constexpr (Traits::kColor) {
            if constexpr (sizeof(P) == 4) {
                const BYTE* p = static_cast<const BYTE*>(samples) + index;
                return p[0] | p[1] << 8 | p[2] << 16;
            }
            return static_cast<const BYTE*>(samples)[index];
        } else {
            S value;
            std::memcpy(&value, static_cast<const BYTE*>(samples) + index * sizeof(S), sizeof(S));
            return value;
        }
    }

    std::pair<int, int> ComputeMinMax(CDImage* image, int frame) const override {
        const CFrameSamples f = DecodeFrame(image, frame);
        if (!f.ok) return {0, -1};
        return ComputeMinMax(*f.data);
    }

    std::pair<int, int> ComputeMinMax(const CDPixelData& data) const override {
        const CFileStore store = data.GetFileStore();
        const CCodecMetaData& meta = data.GetCodecMetaData();
        if (!store.GetData() || static_cast<LONGLONG>(store.GetLength()) < meta.GetByteSize()) return {0, -1};
        const std::size_t count =
            static_cast<std::size_t>(meta.m_size.cx) * static_cast<std::size_t>(meta.m_size.cy) *
            static_cast<std::size_t>(std::max(meta.m_nSamplesPerPixel, 1));
        using Scan = std::conditional_t<Traits::kColor, unsigned char, S>;
        const CPixelPadding padding = data.GetPixelPadding();
        // The padding value is stored as a 16-bit word; compared in the
        // sample's own type, so that a signed padding value matches.
        const auto [lo, hi] = padding.m_bDefined ? ScanMinMax<Scan, true>(store.GetData(), count, static_cast<Scan>(padding.m_wValue))
                                                 : ScanMinMax<Scan, false>(store.GetData(), count, Scan());
        if (lo > hi) return {INT_MAX, INT_MIN}; // padding only
        return {lo, hi};
    }

    void ComputeImageRect(CVSurface* surface, const CVLUT* lut, const CParams& params) const override {
        const CDPixelData* data = surface->GetFilteredPixelData(params.GetLevel());
        CFileStore store = data ? data->GetFileStore() : CFileStore();
        const BYTE* src = store.GetData();
        if (!src || !lut) throw CVDrawingException(LE_DECOMPRESSION_FAILED);
        const CRect& dst = params.GetRectDst();
        if (dst.IsRectEmpty()) return;
        // The templates' offsets count pixels, which must lie in the store.
        const CSize size = params.GetSizeSrc();
        const std::size_t need = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy) *
                                 static_cast<std::size_t>(Traits::kSampleBytes);
        if (store.GetLength() < need || size.cx < 2 || size.cy < 2) throw CVDrawingException(LE_DECOMPRESSION_FAILED);

        // The LUT holds 2^bits stored entries: a value outside them (which
        // normalised samples never are) wraps instead of reading beyond.
        const std::int64_t first = lut->GetFirstValue(), mask = lut->GetEntryCount() - 1;
        if (lut->GetEntryCount() <= 0 || (lut->GetEntryCount() & mask) != 0) throw CVDrawingException(LE_DECOMPRESSION_FAILED);
        const CVSurface::CDataPtr pixels(surface);
        if (!pixels.Get()) throw CVDrawingException(LE_SURFACE_ERROR);
        const int stride = surface->GetStride();
        BYTE* const top = pixels.Get() + static_cast<std::ptrdiff_t>(dst.top) * stride +
                          static_cast<std::ptrdiff_t>(dst.left) * kPixelBytes;
        // The templates decide: those of interpolation are exact at 1:1 too,
        // where their last offset is the last but one sample at full weight.
        const bool rep =
            params.IsPixelRep() || params.GetDataX().m_weights.empty() || params.GetDataY().m_weights.empty();
        const int width = dst.Width();
        // A large rectangle (a first image at a monitor's size) is computed
        // in bands of rows at once; each band writes only its own rows.
        const auto inBands = [&](const auto& rows) {
            const std::size_t bandPixels = rep ? kBandPixelsPlain : kBandPixelsMixed;
            const std::size_t perBand = std::max<std::size_t>(1, bandPixels / static_cast<std::size_t>(width));
            NPlat::RunInParts(static_cast<std::size_t>(dst.Height()), perBand, kMaxBands,
                              [&](std::size_t from, std::size_t to) {
                                  rows(static_cast<int>(from), static_cast<int>(to),
                                       top + static_cast<std::ptrdiff_t>(from) * stride);
                              });
        };
        if constexpr (!Traits::kColor) {
            // A whole new window pays one pass over the LUT to spare the
            // per-pixel offset, and gets entries of the pixel's own width.
            if (static_cast<std::int64_t>(width) * dst.Height() >= lut->GetEntryCount()) {
                // At scale 1 without mirroring each row is one run of samples.
                const std::ptrdiff_t* xo = params.GetDataX().m_offsets.data();
                const bool run = rep && std::adjacent_find(xo, xo + width, [](std::ptrdiff_t a, std::ptrdiff_t b) { return b != a + 1; }) ==
                                            xo + width;
                // A straight window is computed rather than looked up, once
                // its arithmetic has given every entry of the LUT; the LUT
                // keeps both that arithmetic and the table for its next draw.
                const CLinearRamp* ramp = nullptr;
                if constexpr (sizeof(P) <= 2) {
                    if (run || !rep) ramp = lut->GetRamp();
                    if (ramp && run) {
                        const auto* yo = params.GetDataY().m_offsets.data();
                        inBands([&](int from, int to, BYTE* row) {
                            for (int r = from; r < to; ++r, row += stride)
                                ramp->template Row<S, P>(reinterpret_cast<const S*>(src) + yo[r] + xo[0], width, row);
                        });
                        return;
                    }
                }
                const P* table = ramp ? nullptr : lut->template GetPixelTable<P>();
                if (!rep) {
                    const std::uint32_t m = static_cast<std::uint32_t>(mask);
                    inBands([&](int from, int to, BYTE* row) {
                        CMixer mixer(reinterpret_cast<const S*>(src), params);
                        for (int r = from; r < to; ++r, row += stride) {
                            const S* v = mixer.Row(r);
                            if constexpr (sizeof(P) <= 2) {
                                if (ramp) {
                                    ramp->template Row<S, P>(v, width, row);
                                    continue;
                                }
                            }
                            const P* t = table;
                            for (int c = 0; c < width; ++c)
                                Put<P>(row + c * kPixelBytes,
                                       t[static_cast<std::uint32_t>(static_cast<std::int32_t>(v[c])) & m]);
                        }
                    });
                    return;
                }
                inBands([&](int from, int to, BYTE* row) {
                    for (int r = from; r < to; ++r, row += stride)
                        RowReplicateTable(row, src, params, r, table, mask, run);
                });
                return;
            }
        }
        const std::int32_t* entries = lut->GetEntries();
        const auto look = [entries, first, mask](std::int64_t v) { return entries[(v - first) & mask]; };
        inBands([&](int from, int to, BYTE* row) {
            for (int r = from; r < to; ++r, row += stride) {
                if (rep)
                    RowReplicate(row, src, params, r, look);
                else
                    RowInterpolate(row, src, params, r, look);
            }
        });
    }

    void ComputeOverlayRect(CVSurface* surface, const unsigned char* overlay, const CParams& params) const override {
        const CRect& dst = params.GetRectDst();
        if (!overlay || dst.IsRectEmpty()) return;
        const BYTE white = surface->GetLUTToPalette()[255];
        std::uint32_t colour = white;
        if (kPixelBytes == 4) colour = 0x01010101u * white;
        const CVSurface::CDataPtr pixels(surface);
        if (!pixels.Get()) throw CVDrawingException(LE_SURFACE_ERROR);
        const int stride = surface->GetStride();
        BYTE* row = pixels.Get() + static_cast<std::ptrdiff_t>(dst.top) * stride +
                    static_cast<std::ptrdiff_t>(dst.left) * kPixelBytes;
        const auto& x = params.GetDataX();
        const auto& y = params.GetDataY();
        for (int r = 0; r < dst.Height(); ++r, row += stride) {
            const unsigned char* line = overlay + y.m_offsets[static_cast<std::size_t>(r)];
            for (int c = 0; c < dst.Width(); ++c)
                if (line[x.m_offsets[static_cast<std::size_t>(c)]]) Put<P>(row + c * kPixelBytes, static_cast<std::int32_t>(colour));
        }
    }

private:
    // Smallest and largest of count samples, those equal to pad skipped when
    // skipping; (max, lowest) of the type when none counts. In vectors: the
    // pass reads every sample of each new image that an automatic window shows.
    template <class T, bool kSkip>
    static std::pair<int, int> ScanMinMax(const BYTE* bytes, std::size_t count, T pad) {
        constexpr T kMax = std::numeric_limits<T>::max(), kLowest = std::numeric_limits<T>::lowest();
        // Vectors of 16 bytes, which every x86-64 holds in one register (the
        // compiler takes a larger one's selects apart lane by lane), and the
        // padding test as a mask.
        constexpr std::size_t kLanes = 16 / sizeof(T);
        typedef T Vec __attribute__((vector_size(16)));
        Vec lo = Vec{} + kMax, hi = Vec{} + kLowest;
        const Vec pads = Vec{} + pad, tops = Vec{} + kMax, bottoms = Vec{} + kLowest;
        std::size_t i = 0;
        for (; i + kLanes <= count; i += kLanes) {
            Vec v;
            std::memcpy(&v, bytes + i * sizeof(T), sizeof v);
            Vec low = v, high = v;
            if constexpr (kSkip) {
                const Vec padded = reinterpret_cast<Vec>(v == pads);
                low = (v & ~padded) | (tops & padded);
                high = (v & ~padded) | (bottoms & padded);
            }
            lo = low < lo ? low : lo;
            hi = high > hi ? high : hi;
        }
        T l = kMax, h = kLowest;
        for (std::size_t k = 0; k < kLanes; ++k) {
            l = std::min<T>(l, lo[k]);
            h = std::max<T>(h, hi[k]);
        }
        for (; i < count; ++i) {
            T v;
            std::memcpy(&v, bytes + i * sizeof(T), sizeof(T));
            if (kSkip && v == pad) continue;
            l = std::min(l, v);
            h = std::max(h, v);
        }
        return {l, h};
    }

    // Grey replication through a turned table. The loops read only locals:
    // stores through BYTE* may alias anything, which would reload the
    // templates and the table on every pixel.
    static void RowReplicateTable(BYTE* out, const BYTE* src, const CParams& params, int r, const P* table,
                                  std::int64_t mask, bool run) {
        const std::ptrdiff_t* xo = params.GetDataX().m_offsets.data();
        const S* line = reinterpret_cast<const S*>(src) +
                        static_cast<std::size_t>(params.GetDataY().m_offsets[static_cast<std::size_t>(r)]);
        const int width = params.GetRectDst().Width();
        const std::uint32_t m = static_cast<std::uint32_t>(mask);
        const auto at = [table, m](S v) { return table[static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) & m]; };
        if constexpr (sizeof(P) == 1 && std::endian::native == std::endian::little) {
            if (run) {
                const S* s = line + xo[0];
                int c = 0;
                if (sizeof(S) == 2 && m <= 0xffff) {
                    // Four samples a load; the mask, below 2^16, cuts each out.
                    const auto b = [table, m](std::uint64_t four, int k) {
                        return static_cast<std::uint64_t>(table[(four >> (16 * (k & 3))) & m]) << (8 * k);
                    };
                    for (; c + 8 <= width; c += 8) {
                        std::uint64_t lo, hi;
                        std::memcpy(&lo, s + c, 8);
                        std::memcpy(&hi, s + c + 4, 8);
                        const std::uint64_t word =
                            b(lo, 0) | b(lo, 1) | b(lo, 2) | b(lo, 3) | b(hi, 4) | b(hi, 5) | b(hi, 6) | b(hi, 7);
                        std::memcpy(out + c, &word, 8);
                    }
                } else {
                    const auto b = [&](int k) { return static_cast<std::uint64_t>(at(s[c + k])) << (8 * k); };
                    for (; c + 8 <= width; c += 8) {
                        const std::uint64_t word = b(0) | b(1) | b(2) | b(3) | b(4) | b(5) | b(6) | b(7);
                        std::memcpy(out + c, &word, 8);
                    }
                }
                for (; c < width; ++c) out[c] = at(s[c]);
                return;
            }
        }
        if (run) {
            const S* s = line + xo[0];
            for (int c = 0; c < width; ++c) Put<P>(out + c * kPixelBytes, at(s[c]));
            return;
        }
        for (int c = 0; c < width; ++c) Put<P>(out + c * kPixelBytes, at(line[xo[c]]));
    }

    // The bilinear samples of destination rows, mixed across first: each
    // source line's mix along the row, 256 s0 + xw (s1 - s0), is made once
    // for all the destination rows that read it (an enlargement reads each
    // about twice), and each pixel then mixes two such lines down,
    // (256 h0 + yw (h1 - h0)) >> 16, in vectors. No step rounds before the
    // shift, so the sample is Mix's, which mixes down first. The mix down
    // wraps in 32 bits: the true sum, a weighted mean of the lines times
    // 256, fits them (signed where the samples are), so it is what remains.
    class CMixer {
    public:
        CMixer(const S* src, const CParams& params)
            : m_src(src), m_x(params.GetDataX()), m_y(params.GetDataY()), m_width(params.GetRectDst().Width()),
              m_out(static_cast<std::size_t>(m_width)) {
            for (auto& line : m_lines) line.assign(static_cast<std::size_t>(m_width), 0);
        }

        // The samples of destination row r, valid until the next call.
        const S* Row(int r) {
            const std::ptrdiff_t at = m_y.m_offsets[static_cast<std::size_t>(r)], below = at + m_y.m_stride;
            const std::int32_t* h0 = Line(at, below);
            const std::int32_t* h1 = Line(below, at);
            MixDown(h0, h1, m_y.m_weights[static_cast<std::size_t>(r)], m_width, m_out.data());
            return m_out.data();
        }

    private:
        // The mixed line at a source offset, kept with the one made before;
        // keep names the line that the next call needs, which stays.
        const std::int32_t* Line(std::ptrdiff_t offset, std::ptrdiff_t keep) {
            for (int k = 0; k < 2; ++k)
                if (m_keys[k] == offset) return m_lines[k].data();
            const int k = m_keys[0] == keep ? 1 : 0;
            m_keys[k] = offset;
            std::int32_t* h = m_lines[k].data();
            const S* line = m_src + offset;
            const std::ptrdiff_t* xo = m_x.m_offsets.data();
            const int* xw = m_x.m_weights.data();
            const std::ptrdiff_t xs = m_x.m_stride;
            for (int c = 0; c < m_width; ++c) {
                const S* p = line + xo[c];
                const std::int32_t s0 = p[0], s1 = p[xs];
                h[c] = 256 * s0 + xw[c] * (s1 - s0);
            }
            return h;
        }

        static void MixDown(const std::int32_t* h0, const std::int32_t* h1, std::int32_t yw, int width, S* out) {
            constexpr int kLanes = 8;
            typedef std::uint32_t UVec __attribute__((vector_size(kLanes * 4)));
            typedef std::int32_t IVec __attribute__((vector_size(kLanes * 4)));
            typedef S SVec __attribute__((vector_size(kLanes * sizeof(S))));
            const auto w = static_cast<std::uint32_t>(yw);
            int c = 0;
            for (; c + kLanes <= width; c += kLanes) {
                UVec a, b;
                std::memcpy(&a, h0 + c, sizeof a);
                std::memcpy(&b, h1 + c, sizeof b);
                const UVec t = (a << 8) + (b - a) * w;
                SVec v;
                if constexpr (std::is_signed_v<S>)
                    v = __builtin_convertvector(reinterpret_cast<IVec>(t) >> 16, SVec);
                else
                    v = __builtin_convertvector(t >> 16, SVec);
                std::memcpy(out + c, &v, sizeof v);
            }
            for (; c < width; ++c) {
                const std::uint32_t t = (static_cast<std::uint32_t>(h0[c]) << 8) +
                                        (static_cast<std::uint32_t>(h1[c]) - static_cast<std::uint32_t>(h0[c])) * w;
                if constexpr (std::is_signed_v<S>)
                    out[c] = static_cast<S>(static_cast<std::int32_t>(t) >> 16);
                else
                    out[c] = static_cast<S>(t >> 16);
            }
        }

        const S* m_src;
        const CParams::CData& m_x;
        const CParams::CData& m_y;
        int m_width;
        std::vector<std::int32_t> m_lines[2];
        std::ptrdiff_t m_keys[2] = {-1, -1};
        std::vector<S> m_out;
    };

    template <class Look>
    static void RowReplicate(BYTE* out, const BYTE* src, const CParams& params, int r, const Look& look) {
        const auto& x = params.GetDataX();
        const std::size_t yo = static_cast<std::size_t>(params.GetDataY().m_offsets[static_cast<std::size_t>(r)]);
        const int width = params.GetRectDst().Width();
        if constexpr (!Traits::kColor) {
            const S* line = reinterpret_cast<const S*>(src) + yo;
            for (int c = 0; c < width; ++c) Put<P>(out + c * kPixelBytes, look(line[x.m_offsets[static_cast<std::size_t>(c)]]));
        } else {
            const BYTE* line = src + yo * 3;
            for (int c = 0; c < width; ++c) {
                const BYTE* p = line + static_cast<std::size_t>(x.m_offsets[static_cast<std::size_t>(c)]) * 3;
                WriteRGB(out + c * kPixelBytes, p[0], p[1], p[2], look);
            }
        }
    }

    template <class Look>
    static void RowInterpolate(BYTE* out, const BYTE* src, const CParams& params, int r, const Look& look) {
        const auto& x = params.GetDataX();
        const auto& y = params.GetDataY();
        const std::size_t yo = static_cast<std::size_t>(y.m_offsets[static_cast<std::size_t>(r)]);
        const int yw = y.m_weights[static_cast<std::size_t>(r)];
        const std::size_t xs = static_cast<std::size_t>(x.m_stride), ys = static_cast<std::size_t>(y.m_stride);
        const int width = params.GetRectDst().Width();
        for (int c = 0; c < width; ++c) {
            const std::size_t o = yo + static_cast<std::size_t>(x.m_offsets[static_cast<std::size_t>(c)]);
            const int xw = x.m_weights[static_cast<std::size_t>(c)];
            if constexpr (!Traits::kColor) {
                const S* s = reinterpret_cast<const S*>(src);
                const S v = static_cast<S>(Mix(s[o], s[o + xs], s[o + ys], s[o + xs + ys], xw, yw));
                Put<P>(out + c * kPixelBytes, look(v));
            } else {
                BYTE ch[3];
                for (std::size_t k = 0; k < 3; ++k)
                    ch[k] = static_cast<BYTE>(Mix(src[o * 3 + k], src[(o + xs) * 3 + k], src[(o + ys) * 3 + k],
                                                  src[(o + xs + ys) * 3 + k], xw, yw));
                WriteRGB(out + c * kPixelBytes, ch[0], ch[1], ch[2], look);
            }
        }
    }

    template <class Look>
    static void WriteRGB(BYTE* out, BYTE r, BYTE g, BYTE b, const Look& look) {
        if constexpr (sizeof(P) == 4) {
            out[0] = static_cast<BYTE>(look(b));
            out[1] = static_cast<BYTE>(look(g));
            out[2] = static_cast<BYTE>(look(r));
            out[3] = 0;
        } else {
            Put<P>(out, look((306 * r + 601 * g + 117 * b) >> 10));
        }
    }
};

template <class S, class P>
const IAlgorithm* Grey() {
    static const CAlgorithmT<TraitsGrey<S, P>, P> instance;
    return &instance;
}
template <class P>
const IAlgorithm* Colour() {
    static const CAlgorithmT<TraitsRGB<P>, P> instance;
    return &instance;
}

template <class P>
const IAlgorithm* GreyOf(const CCodecMetaData& meta) {
    if (meta.m_nBitsAllocated == 8) return meta.m_bSigned ? Grey<signed char, P>() : Grey<unsigned char, P>();
    return meta.m_bSigned ? Grey<short, P>() : Grey<unsigned short, P>();
}

template <class T>
CFileStore Resample(const T* samples, const IAlgorithm::CParams& params) {
    const CRect& dst = params.GetRectDst();
    const int w = std::max(dst.Width(), 0), h = std::max(dst.Height(), 0);
    CFileStore out = CFileStore::CreateMemory(static_cast<UINT>(static_cast<std::size_t>(w) * h * sizeof(T)));
    if (!samples || !out.GetData()) return out;
    const auto& x = params.GetDataX();
    const auto& y = params.GetDataY();
    const bool rep = x.m_weights.empty() || y.m_weights.empty();
    const std::size_t xs = static_cast<std::size_t>(x.m_stride), ys = static_cast<std::size_t>(y.m_stride);
    T* to = reinterpret_cast<T*>(out.GetData());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const std::size_t o = static_cast<std::size_t>(y.m_offsets[static_cast<std::size_t>(r)]) +
                                  static_cast<std::size_t>(x.m_offsets[static_cast<std::size_t>(c)]);
            *to++ = rep ? samples[o]
                        : static_cast<T>(Mix(samples[o], samples[o + xs], samples[o + ys], samples[o + xs + ys],
                                             x.m_weights[static_cast<std::size_t>(c)],
                                             y.m_weights[static_cast<std::size_t>(r)]));
        }
    return out;
}

} // namespace

const IAlgorithm* IAlgorithm::GetInstance(const CCodecMetaData& meta, EVDisplayMode mode) {
    const bool grey = meta.m_ePhotoInterp == PI_MONOCHROME1 || meta.m_ePhotoInterp == PI_MONOCHROME2;
    switch (mode) {
    case eDisplayColor: return grey ? GreyOf<std::uint32_t>(meta) : Colour<std::uint32_t>();
    case eDisplayGray12:
    case eDisplayGray16: return grey ? GreyOf<std::uint16_t>(meta) : Colour<std::uint16_t>();
    default: return grey ? GreyOf<std::uint8_t>(meta) : Colour<std::uint8_t>();
    }
}

const IAlgorithm* IAlgorithm::GetOverlayInstance(int bitCount) {
    // The writers only differ by the pixel they store for overlay planes.
    if (bitCount == 32) return Colour<std::uint32_t>();
    if (bitCount == 16) return Grey<unsigned char, std::uint16_t>();
    return Grey<unsigned char, std::uint8_t>();
}

CFileStore IAlgorithm::CreateInterpolatedPixelData(const unsigned char* samples, const CParams& params) {
    return Resample(samples, params);
}

CFileStore IAlgorithm::CreateInterpolatedPixelData(const unsigned short* samples, const CParams& params) {
    return Resample(samples, params);
}
