#include "pixelvane/fastcolour.h"

#include "pixelvane/imagecontext.h"

#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/pixeldata.h"
#include "pixelvane/langtable.h"
#include "pixelvane/lut.h"
#include "pixelvane/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The four bytes of a pixel as lanes.
struct CLanes {
    int v[4];
};

inline CLanes Unpack(std::uint32_t p) { return {{int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), int(p >> 24)}}; }

// a + (((b - a) x 16) x w16) >> 16 per lane: the signed high half of a
// 16 x 16 product, with w16 = 16 x weight.
inline CLanes MixLanes(const CLanes& a, const CLanes& b, int w16) {
    CLanes r;
    for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] + (((b.v[k] - a.v[k]) * 16 * w16) >> 16);
    return r;
}

inline std::uint32_t Pack(const CLanes& l) {
    std::uint32_t p = 0;
    for (int k = 0; k < 4; ++k) p |= static_cast<std::uint32_t>(std::clamp(l.v[k], 0, 255)) << (8 * k);
    return p;
}

} // namespace

bool NVFastColour::TryOneToOne(CVSurface* surface, const IAlgorithm::CParams& params) {
    CVImageContext* context = surface ? surface->GetImageContext() : nullptr;
    CDImage* image = context ? context->GetImage() : nullptr;
    if (!image || !params.IsOneToOne() || image->GetTransferSyntax() != NDcm::uidTSJPEG8BitDefault) return false;
    if (!image->GetModalityLUT().IsIdentity() || context->GetInverted() || context->GetPresentationTable())
        return false;
    const CDWindowLevel& window = context->GetWindowLevel(true);
    if (window.GetType() == WT_NONE || window.GetWindowFunction() != WF_LINEAR || !(window.GetMin() < window.GetMaxPrime()))
        return false;
    const std::unique_ptr<CCodec> codec = CCodec::CreateInstance(image->GetTransferSyntax());
    if (!codec) return false;

    CRect dst = params.GetRectDst();
    const auto& corner = params.GetTopLeft();
    CRect source(CPoint(static_cast<int>(std::floor(corner.x + 0.5)), static_cast<int>(std::floor(corner.y + 0.5))),
                 dst.Size());
    if (source.Width() < 2 && source.left != 0) {
        // A strip one column wide: the decoder wants two, so both start a
        // column further left, which a strip at the surface's left edge
        // cannot.
        if (dst.left <= 0) return false;
        source.left -= 1;
        dst.left -= 1;
    }
    const int frame = context->GetFrameIndex();
    if (frame < 0 || frame >= image->GetFrameCount() || dst.IsRectEmpty()) return false;
    const CSize size = surface->GetSizeDIB();
    if (dst.left < 0 || dst.top < 0 || dst.right > size.cx || dst.bottom > size.cy) return false;
    const CFileStore encoded = image->GetFrame(frame).ReadEncodedData();
    if (!encoded.GetData()) return false;
    const CVSurface::CDataPtr pixels(surface);
    BYTE* base = pixels.Get();
    if (!base || surface->GetBitCount() != 32) return false;
    BYTE* at = base + static_cast<std::ptrdiff_t>(dst.top) * surface->GetStride() + dst.left * 4;
    return codec->DecodeToRegion(encoded, image->GetEncodedMetaPixelData(), at, surface->GetStride(), source,
                                 static_cast<int>(std::floor(window.GetCenter() + 0.5)),
                                 static_cast<int>(std::floor(window.GetWidth() + 0.5)));
}

bool NVFastColour::TryInterpolated(CVSurface* surface, const CVLUT* lut, const IAlgorithm::CParams& params,
                                   CFileStore* buffer) {
    if (!surface || !lut || !surface->GetImageContext() || params.IsPixelRep() || params.IsOneToOne() ||
        std::fabs(params.GetScale().x) <= 1)
        return false;
    const auto& x = params.GetDataX();
    const auto& y = params.GetDataY();
    if (x.m_weights.empty() || y.m_weights.empty()) return false;
    const CSize size = params.GetSizeSrc();
    if (size.cx < 2 || size.cy < 2) return false;
    const std::size_t pixels = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);

    const CDPixelData* data = surface->GetFilteredPixelData(params.GetLevel());
    const CFileStore samples = data ? data->GetFileStore() : CFileStore();
    if (!samples.GetData() || samples.GetLength() < pixels * 3) throw CVDrawingException(LE_DECOMPRESSION_FAILED);
    if (buffer->GetLength() != pixels * 4 || !buffer->GetData())
        *buffer = CFileStore::CreateMemoryForOverwrite(static_cast<UINT>(pixels * 4));

    // The LUT once per source pixel.
    const std::int32_t* entries = lut->GetEntries();
    const int first = lut->GetFirstValue(), last = first + lut->GetEntryCount() - 1;
    const auto look = [&](int v) { return static_cast<std::uint32_t>(entries[std::clamp(v, first, last) - first]) & 0xFF; };
    const BYTE* rgb = samples.GetData();
    auto* frame = reinterpret_cast<std::uint32_t*>(buffer->GetData());
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3) frame[i] = look(rgb[0]) << 16 | look(rgb[1]) << 8 | look(rgb[2]);

    const CRect& dst = params.GetRectDst();
    const std::ptrdiff_t xs = x.m_stride, ys = y.m_stride;
    const CVSurface::CDataPtr locked(surface);
    BYTE* base = locked.Get();
    if (!base) throw CVDrawingException(LE_SURFACE_ERROR);
    const int stride = surface->GetStride();
    for (int r = 0; r < dst.Height(); ++r) {
        auto* out = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(dst.top + r) * stride) + dst.left;
        const std::ptrdiff_t yo = y.m_offsets[static_cast<std::size_t>(r)];
        const int yw16 = 16 * y.m_weights[static_cast<std::size_t>(r)];
        // The vertical mixes of a column pair, shared by the run of target
        // pixels that falls between the same two source columns.
        std::ptrdiff_t column = -1;
        CLanes left{}, right{};
        for (int c = 0; c < dst.Width(); ++c) {
            const std::ptrdiff_t xo = x.m_offsets[static_cast<std::size_t>(c)];
            if (xo != column) {
                column = xo;
                const std::uint32_t* top = frame + yo + xo;
                left = MixLanes(Unpack(top[0]), Unpack(top[ys]), yw16);
                right = MixLanes(Unpack(top[xs]), Unpack(top[xs + ys]), yw16);
            }
            out[c] = Pack(MixLanes(left, right, 16 * x.m_weights[static_cast<std::size_t>(c)]));
        }
    }
    return true;
}
