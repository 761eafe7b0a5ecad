// CDPixelData: decoded pixels into the form the display reads: grey
// samples with their stored bits at the bottom of 8- or 16-bit words, and
// colour as interleaved 8-bit RGB. One pass over the frame for each layout.
#include "codec/codec.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modellog.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/pixeldata.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

bool IsGrey(EPhotoInterp pi) { return pi == PI_MONOCHROME1 || pi == PI_MONOCHROME2; }

CString MetaText(const CCodecMetaData& meta) { return CDMetaPixelData(meta).ToString(); }

// Samples of type From with their stored bits moved to the bottom, written
// as type To (the low byte of a word when To is a byte); from and to may be
// the same buffer. The frame passes through a small block of its own, so
// that the compiler need not prove the buffers apart to vectorise: a cine
// normalises every frame it shows.
template <class From, class To>
To Shifted(From sample, int up, int down, bool sign) {
    using S = std::make_signed_t<From>;
    const From high = static_cast<From>(sample << up);
    return sign ? static_cast<To>(static_cast<S>(high) >> down) : static_cast<To>(high >> down);
}

template <class From, class To>
void ShiftAndMask(const From* from, To* to, std::size_t count, int up, int down, bool sign) {
    constexpr std::size_t kBlock = 64;
    From in[kBlock];
    To out[kBlock];
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        std::memcpy(in, from + i, sizeof in);
        if (sign)
            for (std::size_t k = 0; k < kBlock; ++k) out[k] = Shifted<From, To>(in[k], up, down, true);
        else
            for (std::size_t k = 0; k < kBlock; ++k) out[k] = Shifted<From, To>(in[k], up, down, false);
        std::memcpy(to + i, out, sizeof out);
    }
    for (; i < count; ++i) to[i] = Shifted<From, To>(from[i], up, down, sign);
}

template <class From, class To>
void ShiftAndMaskSamples(const BYTE* from, BYTE* to, std::size_t count, const CCodecMetaData& meta) {
    const int up = meta.m_nBitsAllocated - meta.m_nHighBit - 1;
    const int down = meta.m_nBitsAllocated - meta.m_nBitsStored;
    ShiftAndMask(reinterpret_cast<const From*>(from), reinterpret_cast<To*>(to), count, up, down, meta.m_bSigned);
}

// The grey words need moving: stored bits not at the bottom of full words.
bool NeedsShift(const CCodecMetaData& meta) {
    return meta.m_nHighBit != meta.m_nBitsAllocated - 1 || meta.m_nBitsStored != meta.m_nBitsAllocated;
}

// Whether shifting by the description stays inside the sample.
bool ShiftFits(const CCodecMetaData& meta) {
    const int up = meta.m_nBitsAllocated - meta.m_nHighBit - 1;
    const int down = meta.m_nBitsAllocated - meta.m_nBitsStored;
    return (meta.m_nBitsAllocated == 8 || meta.m_nBitsAllocated == 16) && up >= 0 && down >= 0 &&
           up < meta.m_nBitsAllocated && down < meta.m_nBitsAllocated;
}

inline BYTE Clamp(int value) { return static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value); }

// One YBR_FULL triple as RGB, in fixed point.
inline void YbrToRgb(int y, int cb, int cr, BYTE* rgb) {
    const int luma = 1024 * y;
    rgb[0] = Clamp((luma + 1436 * cr - 183756) >> 10);
    rgb[1] = Clamp((luma - 352 * cb - 731 * cr + 138703) >> 10);
    rgb[2] = Clamp((luma + 1815 * cb - 232239) >> 10);
}

bool PaletteToRgb(const BYTE* from, BYTE* to, std::size_t pixels, const CCodecMetaData& meta,
                  const CDPaletteColorLUT* palette) {
    const int bits = meta.m_nBitsAllocated;
    if (!palette || palette->GetSize() == 0 || bits != meta.m_nBitsStored || (bits != 8 && bits != 16)) return false;
    const int last = palette->GetSize() - 1;
    const int offset = meta.m_bSigned ? (bits == 8 ? 128 : 32768) : 0;
    for (std::size_t i = 0; i < pixels; ++i, to += 3) {
        int index;
        if (bits == 8)
            index = meta.m_bSigned ? static_cast<signed char>(from[i]) : from[i];
        else {
            const int word = from[2 * i] | (from[2 * i + 1] << 8);
            index = meta.m_bSigned ? static_cast<short>(word) : word;
        }
        const RGB_VAL colour = palette->GetEntry(std::clamp(index + offset, 0, last));
        to[0] = colour.red;
        to[1] = colour.green;
        to[2] = colour.blue;
    }
    return true;
}

// Colour of the description into RGB triples; false when the layout has no
// conversion.
bool ColourToRgb(const BYTE* from, BYTE* to, const CCodecMetaData& meta, const CDPaletteColorLUT* palette) {
    const std::size_t width = static_cast<std::size_t>(meta.m_size.cx);
    const std::size_t pixels = width * static_cast<std::size_t>(meta.m_size.cy);
    const bool eightBit = meta.m_nBitsStored == 8 && meta.m_nHighBit == 7;
    switch (meta.m_ePhotoInterp) {
    case PI_PALETTE_COLOR: return PaletteToRgb(from, to, pixels, meta, palette);
    case PI_RGB: {
        if (meta.m_nBitsStored > 8 || !meta.m_bPerPlane) return false;
        const BYTE *r = from, *g = from + pixels, *b = from + 2 * pixels;
        for (std::size_t i = 0; i < pixels; ++i, to += 3) {
            to[0] = r[i];
            to[1] = g[i];
            to[2] = b[i];
        }
        return true;
    }
    case PI_YBR_FULL: {
        if (!eightBit) return false;
        if (meta.m_bPerPlane) {
            const BYTE *y = from, *cb = from + pixels, *cr = from + 2 * pixels;
            for (std::size_t i = 0; i < pixels; ++i, to += 3) YbrToRgb(y[i], cb[i], cr[i], to);
        } else {
            for (std::size_t i = 0; i < pixels; ++i, to += 3, from += 3) YbrToRgb(from[0], from[1], from[2], to);
        }
        return true;
    }
    case PI_YBR_FULL_422: {
        if (!eightBit) return false;
        const std::size_t rows = static_cast<std::size_t>(meta.m_size.cy);
        const std::size_t pairs = width / 2;
        for (std::size_t row = 0; row < rows; ++row) {
            for (std::size_t p = 0; p < pairs; ++p, from += 4, to += 6) {
                YbrToRgb(from[0], from[2], from[3], to);
                YbrToRgb(from[1], from[2], from[3], to + 3);
            }
            // An odd row ends in a group of which only the first luma is used.
            if (width & 1) {
                YbrToRgb(from[0], from[2], from[3], to);
                from += 4;
                to += 3;
            }
        }
        return true;
    }
    default: return false;
    }
}

} // namespace

void CDPixelData::NormalizeMetaData(CCodecMetaData* meta) {
    if (!meta->IsValid()) {
        meta->Invalidate();
        return;
    }
    meta->m_nHighBit = meta->m_nBitsStored - 1;
    meta->m_nBitsAllocated = meta->m_nBitsStored <= 8 ? 8 : 16;
    switch (meta->m_ePhotoInterp) {
    case PI_MONOCHROME1:
    case PI_MONOCHROME2: return;
    case PI_PALETTE_COLOR:
    case PI_RGB:
    case PI_YBR_FULL:
    case PI_YBR_FULL_422: {
        const bool wasRGB = meta->m_ePhotoInterp == PI_RGB;
        meta->m_ePhotoInterp = PI_RGB;
        meta->m_nSamplesPerPixel = 3;
        meta->m_bPerPlane = false;
        meta->m_bSigned = false;
        if (!wasRGB) {
            meta->m_nBitsAllocated = meta->m_nBitsStored = 8;
            meta->m_nHighBit = 7;
        }
        return;
    }
    default: meta->Invalidate();
    }
}

bool CDPixelData::IsNormalized() const {
    if (!IsDecoded()) return false;
    const CCodecMetaData& m = m_meta;
    if (IsGrey(m.m_ePhotoInterp))
        return (m.m_nBitsAllocated == 8 || m.m_nBitsStored > 8) && m.m_nHighBit == m.m_nBitsAllocated - 1 &&
               m.m_nBitsStored == m.m_nBitsAllocated;
    return m.m_ePhotoInterp == PI_RGB && !m.m_bPerPlane;
}

void CDPixelData::ShiftAndMaskData(CFileStore* data, const CCodecMetaData& meta) {
    if (!NeedsShift(meta) || !ShiftFits(meta) || !data->IsMemory()) return;
    const std::size_t bytes = meta.m_nBitsAllocated == 8 ? 1 : 2;
    const std::size_t wanted = static_cast<std::size_t>(meta.m_size.cx) * meta.m_size.cy * meta.m_nSamplesPerPixel;
    // Never past the data, whatever the description claims.
    const std::size_t count = std::min<std::size_t>(wanted, data->GetLength() / bytes);
    BYTE* samples = data->GetData();
    if (bytes == 1)
        ShiftAndMaskSamples<BYTE, BYTE>(samples, samples, count, meta);
    else
        ShiftAndMaskSamples<WORD, WORD>(samples, samples, count, meta);
}

bool CDPixelData::Normalize() {
    if (!IsDecoded()) return false;
    if (IsNormalized()) return true;
    CCodecMetaData target = m_meta;
    NormalizeMetaData(&target);
    const bool grey = IsGrey(m_meta.m_ePhotoInterp);
    const LONGLONG sourceBytes = m_meta.GetByteSize();
    const LONGLONG targetBytes = target.GetByteSize();
    auto refuse = [&] {
        NModelLog::Log(NGEventLog::Warning, 10185,
                       [&] { return NGEventLog::CMessage(L"%1: failed to convert to RGB") << MetaText(m_meta); });
        return false;
    };
    if (!target.IsValid()) return grey ? false : refuse();
    if (grey && !ShiftFits(m_meta)) return false;
    // Sizes beyond a store, or data shorter than their description: nothing
    // is read past the decoded bytes.
    if (sourceBytes <= 0 || targetBytes <= 0 || sourceBytes > 0xFFFFFFFFll || targetBytes > 0xFFFFFFFFll ||
        m_data.GetLength() < sourceBytes)
        return grey ? false : refuse();
    CFileStore source = m_data;
    CFileStore result;
    try {
        if (!source.IsMemory()) {
            source = CFileStore::CreateMemoryForOverwrite(static_cast<UINT>(sourceBytes));
            if (m_data.Read(source.GetData()) < sourceBytes) return false;
        }
        result = CFileStore::CreateMemoryForOverwrite(static_cast<UINT>(targetBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const BYTE* from = source.GetData();
    BYTE* to = result.GetData();
    if (grey) {
        const std::size_t count = static_cast<std::size_t>(targetBytes / (target.m_nBitsAllocated / 8));
        if (m_meta.m_nBitsAllocated == 8)
            ShiftAndMaskSamples<BYTE, BYTE>(from, to, count, m_meta);
        else if (target.m_nBitsAllocated == 8)
            ShiftAndMaskSamples<WORD, BYTE>(from, to, count, m_meta);
        else
            ShiftAndMaskSamples<WORD, WORD>(from, to, count, m_meta);
    } else if (!ColourToRgb(from, to, m_meta, m_palette.get())) {
        return refuse();
    }
    m_palette = nullptr;
    m_data = result;
    m_meta = target;
    return true;
}
