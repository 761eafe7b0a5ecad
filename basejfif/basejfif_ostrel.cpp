// The private JPEG syntaxes: grey data that the standard codecs refuse
// (signed 8-bit, 8-bit with fewer than 8 bits stored, 16-bit other than
// unsigned 12 bits stored) is mapped into the coder's range, and the
// mapping goes into an 8-byte header before the JPEG stream.
#include "basecraft/eventlog.h"
#include "basejfif/basejfif.h"
#include "codec/codecexception.h"
#include "codec/codecutil.h"

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The header has the same size on both sides: EncodeImpl allocates it in front of the stream, and
// DecodeImpl refuses shorter data and skips this many bytes before it expands the JPEG stream.
constexpr DWORD kHeaderBytes = 8;
// No coder shift leaves fewer than 12 of 16 bits; a header asking for more
// than 16 is not ours.
constexpr int kMaxShift = 16;

bool IsMonochromeMeta(const CCodecMetaData& meta) {
    return meta.m_ePhotoInterp == PI_MONOCHROME1 || meta.m_ePhotoInterp == PI_MONOCHROME2;
}

// Samples and header words are put together byte by byte, low byte first, so the result does not
// depend on the host's byte order: the bytes 34 12 give 0x1234.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

void PutWord(BYTE* p, unsigned v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

// The stored bits of a 16-bit sample at their position.
struct SBits {
    unsigned mask;
    int low; // position of the lowest stored bit
};

// With 12 bits stored and high bit 11 the mask is 0x0FFF and low is 0; with high bit 15 they are
// 0xFFF0 and 4. A lowest bit outside 0 to 15 gives an empty mask and position 0, so no shift gets
// a bad count.
SBits BitsOf(const CCodecMetaData& meta) {
    const int low = meta.m_nHighBit - meta.m_nBitsStored + 1;
    const unsigned ones = meta.m_nBitsStored >= 16 ? 0xFFFFu : (1u << meta.m_nBitsStored) - 1;
    return {low >= 0 && low < 16 ? (ones << low) & 0xFFFFu : 0u, low >= 0 && low < 16 ? low : 0};
}

} // namespace

// Turns the samples into unsigned values, finds their range if they are 16-bit, subtracts a base
// and drops low bits until the range fits 12 bits, then compresses the result and writes shift and
// base in front. Samples of 8 bits skip the range step, so their header holds zeros. The dropped
// bits are lost before JPEG adds its own error.
CFileStore CBaseJfifOstrel::EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                                       CString params) const {
    const SParams parsed = ParseEncodingParamsX(params);
    const LONGLONG size = meta.GetByteSize();
    // The size is checked as a 64-bit number, before the cast to DWORD could cut it down to a
    // small, wrong buffer size.
    if (size <= 0 || size > std::numeric_limits<DWORD>::max())
        throw CCodecException(this, L"Compression: pixeldata size out of range");
    const DWORD bytes = static_cast<DWORD>(size);
    // The samples are mapped here, so the whole image must be at hand.
    std::vector<BYTE> samples(bytes);
    const BYTE* source = plain.GetData();
    const UINT available = source ? plain.GetLength() : plain.Read(samples.data());
    if (available < bytes) throw CCodecException(this, L"Compression: pixeldata too small");
    if (source) std::memcpy(samples.data(), source, bytes);
    const int count = static_cast<int>(bytes / (meta.m_nBitsAllocated == 8 ? 1 : 2));
    // This must come before the range scan, which compares the samples as unsigned words.
    if (meta.m_bSigned) NCodecUtil::MakeUnsigned(samples.data(), samples.data(), meta, count);

    unsigned shift = 0;
    unsigned offset = 0;
    if (meta.m_nBitsAllocated != 8) {
        const SBits bits = BitsOf(meta);
        bool padded = padding.m_bDefined;
        unsigned padValue = padding.m_wValue;
        // The padding value goes through the same conversion as the samples, or it would no longer
        // match them in the scan.
        if (meta.m_bSigned) {
            BYTE pad[2];
            PutWord(pad, padValue);
            NCodecUtil::MakeUnsigned(pad, pad, meta, 1);
            padValue = Word(pad);
        }
        unsigned low = 65535;
        unsigned high = 0;
        for (int i = 0; i < count; ++i) {
            const unsigned v = Word(&samples[2 * i]) & bits.mask;
            if (padded && v == padValue) continue;
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
        low >>= bits.low;
        high >>= bits.low;
        if (low <= padValue || low == 0) padded = false;
        unsigned base = low;
        // With padding 0 and other samples from 1000 to 3000, the base is 999: padding maps to 0
        // and the samples to 1 to 2001. Decoding then returns the padding as 999, not 0. If bits
        // are dropped as well, the lowest samples can share code 0 with the padding.
        if (padded) {
            base = low - 1;
            if (NGEventLog::IsBeingLogged(NGEventLog::Information))
                NGEventLog::Log(NGEventLog::Information, 13296,
                                NGEventLog::CMessage(L"%1: padding values (%2) replaced by minimum - 1 (%3) to achieve "
                                                     L"better compression")
                                    << GetInfo().ToString() << int(padValue) << int(base));
        }
        shift = static_cast<unsigned>(bits.low);
        const unsigned range = (high - base) & 0xFFFFu;
        // A range of 5000 needs 13 bits, so one bit is dropped and the largest code is 2500. The
        // widest range, 65535, loses four bits and ends at 4095.
        if (range >= 4096) {
            // The bits the range needs beyond the coder's 12.
            const int extra = std::bit_width(range) - 12;
            if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
                NGEventLog::Log(NGEventLog::Warning, 13297,
                                NGEventLog::CMessage(L"%1: compression throwing away %2 bits")
                                    << GetInfo().ToString() << extra);
            shift += static_cast<unsigned>(extra);
        }
        // The header's shift includes the position of the lowest stored bit. The loop removes that
        // position before it subtracts the base, so only the remaining bits are dropped
        // afterwards.
        const unsigned drop = shift - static_cast<unsigned>(bits.low);
        for (int i = 0; i < count; ++i) {
            const unsigned v = Word(&samples[2 * i]) & bits.mask;
            unsigned mapped = 0;
            if (!(padded && v == padValue)) mapped = (((v >> bits.low) - base) & 0xFFFFu) >> drop;
            PutWord(&samples[2 * i], mapped);
        }
        offset = base;
    }

    CFileStore prepared = AllocX(bytes);
    std::memcpy(prepared.GetData(), samples.data(), bytes);
    const CFileStore stream = Compress(prepared, meta, parsed.quality);
    CFileStore result = AllocX(stream.GetLength() + kHeaderBytes);
    BYTE* out = result.GetData();
    PutWord(out, 0);
    PutWord(out + 2, shift);
    PutWord(out + 4, offset);
    PutWord(out + 6, 0);
    std::memcpy(out + kHeaderBytes, stream.GetData(), stream.GetLength());
    return result;
}

// Undoes EncodeImpl in reverse order: read the header, expand the stream, add the base back to
// 16-bit samples, and restore the sign last.
void CBaseJfifOstrel::DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                                 CCodecState*) const {
    VerifyDecoderX();
    // A store shorter than its header holds no stream to decode.
    if (encoded.GetLength() < kHeaderBytes)
        throw CCodecException(this, L"Decompression error: data shorter than the private header");
    BYTE header[kHeaderBytes];
    if (encoded.GetData()) {
        std::memcpy(header, encoded.GetData(), kHeaderBytes);
    } else {
        CFileStore head = encoded;
        // Read takes no length, so a copy of the store is cut to the header's size to keep the
        // read within the 8-byte buffer.
        head.SetLength(kHeaderBytes);
        if (head.Read(header) != kHeaderBytes)
            throw CCodecException(this, L"Decompression error: data shorter than the private header");
    }
    const unsigned shift = Word(header + 2);
    const unsigned offset = Word(header + 4);
    // The shift comes from the data and is used as a shift count below, where a count as wide as
    // the type or wider would be undefined.
    if (shift > kMaxShift) throw CCodecException(this, L"Decompression error: bad shift in the private header");
    Expand(plain, encoded.Skip(kHeaderBytes), encodedMeta);

    const LONGLONG decoded = GetDecodedMetaData(encodedMeta).GetByteSize();
    const int count = static_cast<int>(decoded / (encodedMeta.m_nBitsAllocated == 8 ? 1 : 2));
    BYTE* data = plain->GetData();
    // For 8-bit samples the header's shift and offset are ignored, matching the zeros that
    // EncodeImpl writes.
    if (encodedMeta.m_nBitsAllocated != 8 && (shift != 0 || offset != 0)) {
        const int highBit = encodedMeta.m_nHighBit < 16 ? encodedMeta.m_nHighBit : 15;
        const long top = (1L << (highBit + 1)) - 1;
        // Codes from the limit upwards become the top value, so JPEG error cannot carry a sample
        // past the high bit. With high bit 11, offset 1000 and shift 1, the limit is 1547: code
        // 1500 gives 4000, code 1547 gives 4095. An offset above the top makes the limit negative,
        // and every sample becomes the top value.
        const long limit = (top - static_cast<long>(offset)) >> shift;
        for (int i = 0; i < count; ++i) {
            const long f = Word(data + 2 * i);
            PutWord(data + 2 * i, static_cast<unsigned>(f < limit ? static_cast<long>(offset) + (f << shift) : top));
        }
    }
    // The offset was taken from unsigned samples, so the sign may return only after it has been
    // added back.
    if (encodedMeta.m_bSigned) NCodecUtil::MakeSigned(data, data, encodedMeta, count);
}

bool CBaseJfifOstrel8::CanEncodePixelData(const CCodecMetaData& meta) const {
    if (!CBaseJfif::CanEncodePixelData(meta)) return false;
    if (meta.m_bOverlay) return Refuse(12488, L"%1: no overlay support");
    if (!IsMonochromeMeta(meta)) return Refuse(12489, L"%1: color not supported");
    if (meta.m_nBitsAllocated != 8) return Refuse(12490, L"%1: only 8 bits allocated supported");
    // 8-bit samples are coded as they are, so their stored bits must start
    // at bit 0: decoding clips to the stored range.
    if (meta.m_nHighBit != meta.m_nBitsStored - 1) return Refuse(12487, L"%1: high bit >= bits stored not supported");
    if (meta.m_bSigned) {
        if (meta.m_nBitsStored <= 8) return true;
        return Refuse(12491, L"%1: signed: only <= 8 bits stored supported");
    }
    // Unsigned samples with all 8 bits stored are refused here; they fit the baseline syntax.
    if (meta.m_nBitsStored < 8) return true;
    return Refuse(12492, L"%1: unsigned: only < 8 bits stored supported");
}

bool CBaseJfifOstrel12::CanEncodePixelData(const CCodecMetaData& meta) const {
    if (!CBaseJfif::CanEncodePixelData(meta)) return false;
    if (meta.m_bOverlay) return Refuse(12482, L"%1: no overlay support");
    if (!IsMonochromeMeta(meta)) return Refuse(12483, L"%1: color not supported");
    if (meta.m_nBitsStored >= 17) return Refuse(12484, L"%1: only <= 16 bits stored supported");
    if (meta.m_nBitsAllocated != 16) return Refuse(12485, L"%1: only 16 bits allocated supported");
    // This is the one 16-bit grey layout left to the standard 12-bit syntax.
    if (!meta.m_bSigned && meta.m_nBitsStored == 12 && meta.m_nHighBit == 11)
        return Refuse(12486, L"%1: unsigned monochrome 12 bits stored high bit 11 not supported");
    // Stored bits must start at bit 0, so 12 bits stored with high bit 15 are refused. For
    // accepted data the header's shift is therefore just the number of dropped bits.
    if (meta.m_nHighBit == meta.m_nBitsStored - 1) return true;
    return Refuse(12487, L"%1: high bit >= bits stored not supported");
}
