#include "basejfif/basejfif.h"

#include "basecraft/eventlog.h"
#include "codec/codecexception.h"
#include "codec/codeclibpegasus.h"
#include "codec/codecpegasus.h"

#include <cmath>
#include <cwchar>
#include <iostream>
#include <limits>

using namespace NImaging;

namespace {

bool IsMonochrome(const CCodecMetaData& meta) {
    return meta.m_ePhotoInterp == PI_MONOCHROME1 || meta.m_ePhotoInterp == PI_MONOCHROME2;
}

bool Offered(DWORD operation) {
    return CCodecLibPegasus::Instance()->PegasusLoad(static_cast<long>(operation), kVersion, nullptr) == 0;
}

// Plain over encoded size per tenth of the quality scale.
constexpr double kColourRatios[] = {96, 63, 44, 35, 31, 27, 23, 20, 16, 12, 5, 5};
constexpr double kGreyRatios[] = {73, 58, 48, 42, 37, 34, 30, 26, 21, 13, 3, 3};

} // namespace

CBaseJfif::CBaseJfif(const CCodecInfo& info)
    : CCodec(info), m_bEncoder(Offered(OP_JPEG_COMPRESS)), m_bDecoder(Offered(OP_JPEG_EXPAND)) {}

bool CBaseJfif::CanEncodePixelData(const CCodecMetaData& meta) const {
    return m_bEncoder && meta.m_size.cx >= 32 && meta.m_size.cy >= 32;
}

bool CBaseJfif::CanEncodeImage(const CCodecMetaData&) const { return m_bDecoder; }

CCodecMetaData CBaseJfif::GetDecodedMetaData(const CCodecMetaData& encoded) const {
    CCodecMetaData decoded = encoded;
    if (encoded.m_ePhotoInterp == PI_YBR_FULL || encoded.m_ePhotoInterp == PI_YBR_FULL_422) {
        decoded.m_ePhotoInterp = PI_RGB;
        decoded.m_nSamplesPerPixel = 3;
        decoded.m_bPerPlane = false;
        decoded.m_bSigned = false;
    }
    return decoded;
}

CCodecMetaData CBaseJfif::GetEncodedMetaData(const CCodecMetaData& plain) const {
    CCodecMetaData encoded = plain;
    if (!IsMonochrome(plain)) encoded.m_ePhotoInterp = PI_YBR_FULL_422;
    return encoded;
}

bool CBaseJfif::ParseParams(const CString& params, SParams* parsed, CString* reason) const {
    int quality = 0;
    wchar_t first = 0;
    wchar_t second = 0;
    const int items = std::swscanf(params.GetString(), L"%d %lc%lc", &quality, &first, &second);
    if (items < 1 || items > 2) {
        *reason = L"parameters: <quality (int)> [P(rogressive)]";
        return false;
    }
    if (quality < 1 || quality > 100) {
        *reason = L"quality must be 0 < quality < 100";
        return false;
    }
    parsed->quality = quality;
    parsed->progressive = items == 2 && first == L'P';
    return true;
}

CString CBaseJfif::GetQualityString(CString params) const {
    SParams parsed;
    CString reason;
    if (!ParseParams(params, &parsed, &reason)) return CString();
    CString text;
    text.Format(L"Q=%d", parsed.quality);
    return text;
}

double CBaseJfif::GetEstimatedCompressionRatio(const CCodecMetaData& meta, CString params) const {
    SParams parsed;
    CString reason;
    if (!ParseParams(params, &parsed, &reason)) return 1.0;
    const double* table = IsMonochrome(meta) ? kGreyRatios : kColourRatios;
    const int i = parsed.quality / 10;
    const int f = parsed.quality % 10;
    return std::floor(table[i] + (table[i + 1] - table[i]) * f * 0.1 + 0.5);
}

CString CBaseJfif::GetLossyMethod() const { return L"ISO_10918_1"; }

CSize CBaseJfif::QueryImageSize(const CFileStore& encoded) const {
    CCodecPegasus pic(OP_JPEG_EXPAND, 0, 0);
    const BITMAPINFOHEADER head = pic.QueryHeaderX(QUERY_SIZE, encoded, this);
    if (head.biCompression != BI_JPEG_CODE) {
        std::cout << "Pegasus Query returned invalid image type" << std::endl;
        return CSize(0, 0);
    }
    return CSize(head.biWidth, head.biHeight < 0 ? -head.biHeight : head.biHeight);
}

CBaseJfif::SParams CBaseJfif::ParseEncodingParamsX(const CString& params) const {
    SParams parsed;
    CString reason;
    if (!ParseParams(params, &parsed, &reason)) throw CCodecArgumentException(this, params, reason);
    if (!m_bEncoder) throw CCodecException(this, L"Compression: Failed to load dll.");
    if (parsed.progressive) throw CCodecException(this, L"Compression: Progressive not supported");
    return parsed;
}

void CBaseJfif::VerifyDecoderX() const {
    // Without the layer's decoder nothing would be written: the caller is
    // told so instead of being handed pixels nobody decoded.
    if (!m_bDecoder) throw CCodecException(this, L"Decompression: the imaging library cannot decode JPEG");
}

void CBaseJfif::VerifyCodableX(const CCodecMetaData& meta) const {
    // The layer takes grey, or RGB by pixel, in bytes (an 8-bit stream) or
    // in 16-bit words (a 12-bit stream); anything else it would code as one
    // of these, and the stream would hold other pixels than the image.
    const bool grey = IsMonochrome(meta) && meta.m_nSamplesPerPixel == 1;
    const bool rgb = meta.m_ePhotoInterp == PI_RGB && meta.m_nSamplesPerPixel == 3 && !meta.m_bPerPlane;
    if (!grey && !rgb)
        throw CCodecException(this, L"Compression: only grey and RGB by pixel can be coded, not " +
                                        PhotoInterpToString(meta.m_ePhotoInterp));
    if (meta.m_nBitsAllocated != 8 && meta.m_nBitsAllocated != 16)
        throw CCodecException(this, L"Compression: only 8 or 16 bits allocated can be coded");
    if (meta.m_nBitsAllocated == 16 && !TakesTwelveBitStreams())
        throw CCodecException(this, L"Compression: 16-bit samples need a 12-bit stream, which this syntax cannot hold");
}

CFileStore CBaseJfif::Compress(const CFileStore& plain, const CCodecMetaData& meta, int quality) const {
    VerifyCodableX(meta);
    const LONGLONG size = meta.GetByteSize();
    if (size <= 0 || size > std::numeric_limits<DWORD>::max())
        throw CCodecException(this, L"Compression: pixeldata size out of range");
    CFileStore result = AllocX(static_cast<DWORD>(size));
    CCodecPegasus pic(OP_JPEG_COMPRESS, 0, 0);
    pic.SetJpegLossyCompression(quality, meta);
    pic.CallPegasusX(&result, plain, this);
    result.SetLength(pic.GetDstLength());
    return result;
}

void CBaseJfif::Expand(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta) const {
    CCodecPegasus pic(OP_JPEG_EXPAND, 0, 0);
    pic.SetJpegLossyDecompression(encodedMeta);
    pic.CallPegasusX(plain, encoded, this);
}

CFileStore CBaseJfif::EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding,
                                 CString params) const {
    const SParams parsed = ParseEncodingParamsX(params);
    // The coder keeps 12 bits: more would be cut, not coded.
    if (meta.m_nBitsAllocated == 16 && (meta.m_nBitsStored > 12 || meta.m_nHighBit != meta.m_nBitsStored - 1))
        throw CCodecException(this, L"Compression: only samples of at most 12 bits from bit 0 can be coded");
    return Compress(plain, meta, parsed.quality);
}

void CBaseJfif::DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                           CCodecState*) const {
    VerifyDecoderX();
    Expand(plain, encoded, encodedMeta);
}

bool CBaseJfif::Refuse(int id, const wchar_t* text) const {
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, id, NGEventLog::CMessage(text) << GetInfo().ToString());
    return false;
}

bool CBaseJfif8::CanEncodePixelData(const CCodecMetaData& meta) const {
    if (!CBaseJfif::CanEncodePixelData(meta)) return false;
    if (meta.m_bOverlay) return Refuse(12476, L"%1: no overlay support");
    if (meta.m_bSigned) return Refuse(12477, L"%1: only unsigned images supported");
    if (meta.m_nBitsStored != 8 || meta.m_nBitsAllocated != 8)
        return Refuse(12478, L"%1: only 8 bit images (stored/allocated) supported");
    if (IsMonochrome(meta)) return true;
    if (meta.m_ePhotoInterp != PI_RGB) return Refuse(12479, L"%1: color: only RGB supported");
    if (meta.m_nSamplesPerPixel != 3) return Refuse(12480, L"%1: color: only 3 samples per pixel supported");
    if (meta.m_bPerPlane) return Refuse(12481, L"%1: only color per pixel supported");
    return true;
}

bool CBaseJfif8::DecodeToRegion(const CFileStore& encoded, const CCodecMetaData& encodedMeta, BYTE* dst, int stride,
                                const CRect& source, int centre, int width) const {
    const CSize size = encodedMeta.m_size;
    if (!dst || width < 1 || encodedMeta.m_nBitsAllocated != 8 || source.IsRectEmpty() || source.left < 0 ||
        source.top < 0 || source.right > size.cx || source.bottom > size.cy)
        return false;
    const int samples = encodedMeta.m_nSamplesPerPixel;
    if (samples != 1 && samples != 3) return false;
    // Only the rows and columns shown are decoded: the library skips the
    // rows above and the iMCU columns beside them.
    const std::size_t need = static_cast<std::size_t>(source.Width()) * static_cast<std::size_t>(source.Height()) *
                             static_cast<std::size_t>(samples);
    if (need > std::numeric_limits<UINT>::max()) return false;
    CFileStore plain;
    try {
        VerifyDecoderX();
        plain = AllocX(static_cast<DWORD>(need));
        CCodecPegasus pic(OP_JPEG_EXPAND, 0, 0);
        pic.SetJpegLossyDecompression(encodedMeta);
        pic.SetJpegLossyRegion(source);
        pic.CallPegasusX(&plain, encoded, this);
        if (pic.GetDstLength() != need) return false;
    } catch (const CGException&) {
        return false;
    }
    // The linear window of the display, once per sample value.
    BYTE window[256];
    for (int v = 0; v < 256; ++v) {
        const double y = width == 1 ? (v < centre ? 0 : 255)
                                    : ((v - (centre - 0.5)) / (width - 1) + 0.5) * 255;
        window[v] = static_cast<BYTE>(y <= 0 ? 0 : y >= 255 ? 255 : static_cast<int>(y));
    }
    for (int r = source.top; r < source.bottom; ++r) {
        const BYTE* in = plain.GetData() + static_cast<std::size_t>(r - source.top) * source.Width() * samples;
        BYTE* out = dst + static_cast<std::ptrdiff_t>(r - source.top) * stride;
        for (int c = 0; c < source.Width(); ++c, in += samples, out += 4) {
            out[0] = window[in[samples == 3 ? 2 : 0]];
            out[1] = window[in[samples == 3 ? 1 : 0]];
            out[2] = window[in[0]];
            out[3] = 0;
        }
    }
    return true;
}

bool CBaseJfif12::CanEncodePixelData(const CCodecMetaData& meta) const {
    if (!CBaseJfif::CanEncodePixelData(meta)) return false;
    if (meta.m_bOverlay) return Refuse(12469, L"%1: no overlay support");
    // Colour is coded as 12-bit YCbCr, as grey is coded in 12 bits.
    if (!IsMonochrome(meta) && (meta.m_ePhotoInterp != PI_RGB || meta.m_nSamplesPerPixel != 3 || meta.m_bPerPlane))
        return Refuse(12470, L"%1: color: only RGB per pixel supported");
    if (meta.m_nBitsStored != 12) return Refuse(12471, L"%1: only 12 bit images (stored) supported");
    if (meta.m_nHighBit != 11) return Refuse(12472, L"%1: only high bit = 11 supported");
    if (meta.m_bSigned) return Refuse(12473, L"%1: only unsigned images supported");
    return true;
}
