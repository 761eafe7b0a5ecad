// The set-ups of the operation groups beyond lossy JPEG (lossless JPEG,
// JPEG 2000, wavelet with chunking), the image region, the per-operation
// flags of the configuration, and the encodability and header checks.
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "codec/codecinfo.h"
#include "codec/codecpegasus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

using namespace NImaging;

namespace {

bool IsMonochromeMeta(const CCodecMetaData& meta) {
    return meta.m_ePhotoInterp == PI_MONOCHROME1 || meta.m_ePhotoInterp == PI_MONOCHROME2;
}

// The caller has built the message before this test runs, so the test spares only the logging.
void LogInfo(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Information)) NGEventLog::Log(NGEventLog::Information, id, message);
}

// Returns false so that a check can log its reason and refuse in a single return statement.
bool Refuse(int id, const wchar_t* text, const CCodecInfo& info) {
    LogInfo(id, NGEventLog::CMessage(text) << info.GetName());
    return false;
}

bool Refuse(int id, const wchar_t* text, const CCodecInfo& info, const CString& value) {
    LogInfo(id, NGEventLog::CMessage(text) << info.GetName() << value);
    return false;
}

// Plain decimal digits without grouping. ReadPicFlags names registry keys with this text too, so
// another format would look up other keys.
CString Number(long long value) {
    CString text;
    text.Format(L"%lld", value);
    return text;
}

// Interpretations that are not listed give 0.
BYTE ColourKind(EPhotoInterp photo) {
    switch (photo) {
    case PI_MONOCHROME1:
    case PI_MONOCHROME2:
    case PI_PALETTE_COLOR: return 2;
    case PI_RGB:
    case PI_YBR_ICT:
    case PI_YBR_RCT: return 4;
    case PI_YBR_FULL: return 14;
    default: return 0;
    }
}

// The smallest piece not above limit that size splits into evenly, rounded
// up to a multiple of 32.
int Piece(int limit, int size) {
    // The piece shrinks as n grows, so the first fit is the largest one and needs the fewest
    // pieces. Limit 100 and size 512: n = 5 gives 103, rounded up to 128, too large; n = 6 gives
    // 86, rounded up to 96, which is returned.
    for (int n = 1; n <= size; ++n) {
        const int p = ((size + n - 1) / n + 31) / 32 * 32;
        if (p <= limit) return p;
    }
    // Reached only for a limit below 32 or a size below 1, since n = size already gives 32.
    // SetChunking lets neither through.
    return 32;
}

} // namespace

void CCodecPegasus::SetJpegllCompression(int setting) {
    // Added to the flags already in the block, so those given at construction stay.
    m_block.opFlags |= 0x800000;
    m_block.head.biCompression = BI_JPGL;
    m_block.jpegll.kind = 83;
    m_block.jpegll.setting = static_cast<BYTE>(setting);
}

// Writes the mode alone. The target size and the lossy mark keep what the block holds, so start
// from a fresh block rather than one set up for lossy coding.
void CCodecPegasus::SetJpeg2000LosslessCompression(const CCodecMetaData&) { m_block.j2k.mode = 1; }

void CCodecPegasus::SetJpeg2000LossyCompression(double ratio, const CCodecMetaData& meta) {
    // A ratio that is not positive asks for no compression.
    const double target = ratio > 0 ? std::floor(static_cast<double>(meta.GetByteSize()) / ratio + 0.5)
                                    : static_cast<double>(meta.GetByteSize());
    // 524288 bytes at ratio 10 give 52428.8, rounded to 52429. The clamp is needed because a ratio
    // below 1 can push the target past a DWORD, and converting such a double is undefined.
    m_block.j2k.targetSize =
        static_cast<DWORD>(std::clamp(target, 0.0, static_cast<double>(std::numeric_limits<DWORD>::max())));
    m_block.j2k.mode = 1;
    m_block.j2k.lossy = 2;
}

void CCodecPegasus::SetWaveletCompression(int setting, const CCodecMetaData& meta) {
    PIC_WAVELET_PASS& first = m_block.wavelet.pass[0];
    first.setting = static_cast<WORD>(setting);
    m_block.head.biCompression = BI_WAVE;
    const int m = std::min(meta.m_size.cx, meta.m_size.cy);
    // The shorter side decides: 512 x 2000 gets 4 levels, 1024 x 1024 gets 5, and anything above
    // 2560 gets 7.
    first.levels = m <= 640 ? 4 : m <= 1280 ? 5 : m <= 2560 ? 6 : 7;
    first.detail = 0;
    // Copied only once the first pass is complete, so the setting and levels carry over; the third
    // pass below then takes the second one with its detail. A field set on the first pass after
    // this line would miss both.
    m_block.wavelet.pass[1] = first;
    // One short side is enough for 1: an image 512 wide and 300 high gets 1, one of 512 x 512 gets
    // 2.
    m_block.wavelet.pass[1].detail = meta.m_size.cy < 320 || meta.m_size.cx < 240 ? 1 : 2;
    m_block.wavelet.pass[2] = m_block.wavelet.pass[1];
}

void CCodecPegasus::SetRegion(const CCodecMetaData& meta) {
    REGION* region = GetRegionImpl();
    if (!region) return;
    *region = REGION{};
    const bool mono = IsMonochromeMeta(meta);
    const bool j2kCompress = m_block.op == OP_JPEG2000_COMPRESS;
    // The sign is passed on only for monochrome JPEG 2000 compression; every other operation gets
    // the base flag even when the description says signed.
    BYTE flags = j2kCompress && mono && meta.m_bSigned ? RF_BASE | RF_SIGNED : RF_BASE;
    if (meta.m_nBitsAllocated > 8) flags |= RF_WIDE;
    if (!mono) flags |= RF_COLOUR;
    region->flags = flags;
    region->colourKind = ColourKind(meta.m_ePhotoInterp);
    // With 12 bits stored in 16, JPEG 2000 compression is told 12, while its expansion is told 16.
    // RGB with 8-bit samples gives 24.
    region->bitsPerPixel = static_cast<BYTE>(j2kCompress && mono ? meta.m_nBitsStored : GetBitsPerPixel(meta));
    region->width = static_cast<WORD>(meta.m_size.cx);
    region->height = static_cast<WORD>(meta.m_size.cy);
    // Bytes of one unpadded row: 512 pixels of 16 bits give 1024, 512 RGB pixels of 8 bits give
    // 1536. Like width and height it is cut to 16 bits, so each must stay within 65535.
    region->rowBytes = static_cast<WORD>(meta.m_size.cx * meta.m_nBitsAllocated / 8 * meta.m_nSamplesPerPixel);
    m_block.flags |= PF_REGION_SET;
}

void CCodecPegasus::SetChunking(const CSize& chunk, int progressiveSlices, const CSize& image) {
    // Both sides must qualify. This also guarantees Piece a limit of at least 32 and a size above
    // it.
    if (chunk.cx >= 32 && chunk.cy >= 32 && chunk.cx < image.cx && chunk.cy < image.cy) {
        m_block.wavelet.chunkMode = 3;
        if (progressiveSlices > 0) {
            m_block.wavelet.progressiveSlices = static_cast<BYTE>(progressiveSlices);
            LogInfo(11645, NGEventLog::CMessage(L"wavelet (progressive): ChunkProgSlices = %1") << progressiveSlices);
        }
        // The width used may be smaller than the one asked for, as a request of 100 on 512 columns
        // becomes 96; the log line therefore shows both.
        m_block.wavelet.chunkWidth = static_cast<WORD>(Piece(chunk.cx, image.cx));
        m_block.wavelet.chunkHeight = static_cast<WORD>(Piece(chunk.cy, image.cy));
        LogInfo(11646, NGEventLog::CMessage(L"Wavelet: ChunkX = %1 (%2) ChunkY = %3 (%4)")
                           << int(m_block.wavelet.chunkWidth) << chunk.cx << int(m_block.wavelet.chunkHeight)
                           << chunk.cy);
    } else if (chunk.cx > 0 || chunk.cy > 0) {
        // Taken when either side fails the test above, be it under 32 or not smaller than the
        // image. The block is left untouched.
        LogInfo(11647, NGEventLog::CMessage(L"Wavelet: Chunking: None, because of too small chunk dimensions (%1, %2)")
                           << chunk.cx << chunk.cy);
    } else {
        LogInfo(11648, NGEventLog::CMessage(L"Wavelet: Chunking: None"));
    }
}

// Casting const away is harmless here: GetRegionImpl only picks an address, and the result is
// const again.
const REGION* CCodecPegasus::GetRegion() const { return const_cast<CCodecPegasus*>(this)->GetRegionImpl(); }

REGION* CCodecPegasus::GetRegionImpl() {
    if (IsJpegLL()) return &m_block.jpegll.region;
    if (IsJpeg2000()) return &m_block.j2k.region;
    if (IsWavelet()) return &m_block.wavelet.region;
    return nullptr;
}

bool CCodecPegasus::IsJpeg2000() const {
    return m_block.op == OP_JPEG2000_COMPRESS || m_block.op == OP_JPEG2000_EXPAND;
}

bool CCodecPegasus::IsJpegLL() const {
    return m_block.op == OP_JPEG_LOSSLESS_COMPRESS || m_block.op == OP_JPEG_LOSSLESS_EXPAND;
}

bool CCodecPegasus::IsWavelet() const { return m_block.op == OP_WAVELET_COMPRESS || m_block.op == OP_WAVELET_EXPAND; }

// Monochrome wavelet data counts its stored bits, 12 for 12 in 16, except that 8 stored in 16
// counts as 16. Everything else counts whole allocated samples, 3 x 8 = 24 for RGB. CheckHeaderX
// uses the result as an upper limit.
int CCodecPegasus::GetBitsPerPixel(const CCodecMetaData& meta) const {
    if (IsWavelet() && IsMonochromeMeta(meta))
        return meta.m_nBitsAllocated == 16 && meta.m_nBitsStored == 8 ? 16 : meta.m_nBitsStored;
    return (meta.m_nSamplesPerPixel * meta.m_nBitsAllocated) & 0xFF;
}

DWORD CCodecPegasus::ReadPicFlags(DWORD operation, DWORD defaultFlags) {
    CGKey pegasus;
    if (!pegasus.OpenVestral(L"Compression\\Pegasus", true)) return 0;
    CGKey key;
    if (!key.Open(pegasus, Number(operation), true)) return 0;
    return key.GetTagDWORD(L"PicFlags", defaultFlags, true);
}

bool CCodecPegasus::CanEncode(const CCodecInfo& info, const CCodecMetaData& meta) {
    // Low bit is high bit - stored + 1: 12 bits up to bit 11 give 0, 12 bits up to bit 15 give 4
    // and are refused, whatever the interpretation.
    if (meta.m_nHighBit - meta.m_nBitsStored + 1 != 0)
        return Refuse(13509, L"%1: encoding: cannot compress, low bit is not 0", info);
    if (IsMonochromeMeta(meta)) {
        if (meta.m_nBitsStored >= 2 && meta.m_nBitsStored <= 16) return true;
        return Refuse(11639, L"%1: encoding: (monochrome) bits stored must be 2-16 (is %2)", info,
                      Number(meta.m_nBitsStored));
    }
    if (meta.m_ePhotoInterp == PI_RGB) {
        // The helper has already logged its reason, so only the refusal is passed on.
        if (!CanEncodeRGBBitConfiguration(info, meta)) return false;
        if (meta.m_bPerPlane)
            return Refuse(11643, L"%1: encoding: (RGB) planar configuration must be per pixel (is per plane)", info);
        return true;
    }
    return Refuse(11644, L"%1: encoding: photometric interpretation must be MONOCHROME1, MONOCHROME2 or RGB (is %2)",
                  info, PhotoInterpToString(meta.m_ePhotoInterp));
}

bool CCodecPegasus::CanEncodeRGBBitConfiguration(const CCodecInfo& info, const CCodecMetaData& meta) {
    if (meta.m_nBitsAllocated != 8)
        return Refuse(11640, L"%1: encoding: (RGB) bits allocated must be 8 (is %2)", info,
                      Number(meta.m_nBitsAllocated));
    if (meta.m_nBitsStored != 8)
        return Refuse(11641, L"%1: encoding: (RGB) bits stored must be 8 (is %2)", info, Number(meta.m_nBitsStored));
    // After CanEncode's low-bit test, 8 stored bits imply high bit 7, so this refusal arises only
    // for those who call this check directly.
    if (meta.m_nHighBit != 7)
        return Refuse(11642, L"%1: encoding: (RGB) high bit must be 7 (is %2)", info, Number(meta.m_nHighBit));
    return true;
}

void CCodecPegasus::CheckHeaderX(DWORD expectedType, const CFileStore& encoded, const CCodecMetaData& meta,
                                 const CCodec* codec) {
    const BITMAPINFOHEADER head = QueryHeaderX(QUERY_HEADER, encoded, codec);
    if (head.biCompression != expectedType) {
        CString type;
        // The type is four characters with the first in the lowest byte: 0x44434241 reads as ABCD.
        for (int i = 0; i < 4; ++i) type += static_cast<wchar_t>((head.biCompression >> (8 * i)) & 0xFF);
        throw CCodecException(codec, L"bad header, image type '" + type + L"'");
    }
    // A bitmap header marks top-down rows by a negative height. Widening before taking the
    // absolute value keeps the smallest long from overflowing.
    const long long height = std::llabs(static_cast<long long>(head.biHeight));
    // Size must match exactly, but fewer bits than described are accepted. The limit depends on
    // this block's operation, so the check must run on a block made for the right one.
    if (head.biWidth == meta.m_size.cx && height == meta.m_size.cy && head.biBitCount <= GetBitsPerPixel(meta)) return;
    std::wostringstream text;
    text << L"Decoded header (H:" << height << L", W:" << head.biWidth << L", Bits:" << head.biBitCount
         << L") does not match metadata: " << meta;
    throw CCodecException(codec, CString(text.str().c_str()));
}
