/*
 * Carries one frame's pixel data between its encoded and decoded forms and looks after the padding
 * value that goes with it. The bytes, their description and their codec belong together, and an
 * identity codec is what marks the bytes as decoded. Decoding and encoding therefore build their
 * results in locals and replace the members only once nothing more can fail. The padding value can
 * be repaired on demand, by decoding a copy and looking at its first samples, and it can be moved
 * closer to the real samples before lossy compression.
 */
#include "modelcore/pixeldata.h"

#include "basecraft/exceptions.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecstate.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modellog.h"
#include "modelcore/palettecolorlut.h"

#include <algorithm>
#include <cstring>

namespace {

CString Text(const CCodecMetaData& meta) { return CDMetaPixelData(meta).ToString(); }

// Compared without regard to case with a trimmed value, so an entry must have no spaces at its
// ends.
const wchar_t* const kRepairMakers[] = {L"TREVANE MEDICAL SYSTEMS", L"MORVALLE MEDICAL SYSTEMS"};

} // namespace

CDPixelData::CDPixelData(const CDImage* image, int frame)
    : m_data(image->GetEncodedPixelData(frame)), m_meta(image->GetEncodedMetaPixelData()) {
    // Leaving here keeps m_codec null, which IsDecoded() reads as not decoded and Decode()
    // refuses.
    if (!m_meta.IsValid()) return;
    m_padding = image->GetPixelPadding();
    m_codec = image->GetCodec()->Clone();
    m_calculatePadding = NeedToRepairPixelPadding(image);
    if (m_meta.m_ePhotoInterp == PI_PALETTE_COLOR) {
        // The reference-counted member takes the table before it is filled, so an exception from
        // ReadFrom cannot leak it. The local pointer is needed because the member gives const
        // access only.
        auto* palette = new CDPaletteColorLUT;
        m_palette = palette;
        palette->ReadFrom(image);
    }
    m_state = image->GetFrame(frame).GetCodecState(m_data);
}

// Data made this way have neither a frame state nor a palette: DecodeX() then asks the codec
// itself for the decoded description, and Normalize() refuses palette colour.
CDPixelData::CDPixelData(const CCodecMetaData& meta, const CFileStore& data, CPixelPadding padding,
                         std::unique_ptr<CCodec> codec)
    : m_data(data), m_codec(std::move(codec)), m_meta(meta), m_padding(padding) {}

// The codec is cloned because each object owns its own, while the decoding state and the palette
// are shared by reference count.
CDPixelData::CDPixelData(const CDPixelData& other)
    : m_data(other.m_data), m_codec(other.m_codec ? other.m_codec->Clone() : nullptr), m_state(other.m_state),
      m_palette(other.m_palette), m_meta(other.m_meta), m_level(other.m_level),
      m_calculatePadding(other.m_calculatePadding), m_padding(other.m_padding) {}

// Defined here because the header only forward-declares CCodec, and unique_ptr needs the complete
// type to delete it.
CDPixelData::~CDPixelData() = default;

std::unique_ptr<CCodec> CDPixelData::CreateIdentityCodec() { return CCodec::CreateDefault(); }

bool CDPixelData::NeedToRepairPixelPadding(const CDImage* image) {
    // Without a Pixel Padding Value in the image there is nothing to repair.
    if (!image->FindValue(NDcm::CTag(0x0028, 0x0120))) return false;
    if (image->GetClassUID() != CGUID(L"1.2.840.10008.5.1.4.1.1.2")) return false;
    // The value may carry spaces around the name, which would defeat the comparison.
    CString maker = image->GetString(NDcm::CTag(0x0008, 0x0070));
    maker.Trim();
    for (const wchar_t* name : kRepairMakers)
        if (maker.CompareNoCase(name) == 0) return true;
    return false;
}

bool CDPixelData::IsDecoded() const { return m_codec && m_codec->IsIdentity(); }

// Tells apart data that are decoded yet truncated; encoded data give false, since their length
// says nothing about the number of samples.
bool CDPixelData::IsShortOfSamples() const {
    return IsDecoded() && static_cast<LONGLONG>(m_data.GetLength()) < m_meta.GetByteSize();
}

bool CDPixelData::IsByteTBR() const { return !IsDecoded() || m_meta.m_nBitsAllocated == 8; }

bool CDPixelData::Decode(int level) {
    if (!m_meta.IsValid() || !m_codec) {
        NModelLog::Log(NGEventLog::Error, 13571,
                       [&] { return NGEventLog::CMessage(L"metadata invalid cannot decode, %1") << Text(m_meta); });
        return false;
    }
    try {
        // Only CGException is turned into false here; other exceptions, such as std::bad_alloc,
        // pass through to the caller.
        return DecodeX(level);
    } catch (const CGException& e) {
        // Codec failures and file errors under a frame alike: a broken image
        // is refused, never half decoded.
        NModelLog::Log(NGEventLog::Error, 10180,
                       [&] { return NGEventLog::CMessage(L"cannot decompress image: %1") << e.ToString(); });
        return false;
    }
}

void CDPixelData::EncodeX(const CCodec* codec, const CString& options) {
    // If the codec throws here, no member has been assigned yet. GetPixelPadding() may first work
    // out the repaired padding, so the codec receives the value that matches the samples.
    CFileStore encoded = codec->EncodeX(m_data, m_meta, GetPixelPadding(), options);
    m_meta = codec->GetEncodedMetaData(m_meta);
    m_data = encoded;
    m_codec = codec->Clone();
    // The state and level belonged to the earlier encoded bytes and mean nothing for the new ones.
    m_state = ref_ptr<CCodecState>();
    m_level = 0;
}

bool CDPixelData::DecodeX(int level) {
    // Data already decoded are only checked and trimmed; the level asked for has no effect on
    // them.
    if (IsDecoded()) {
        const LONGLONG needed = m_meta.GetByteSize();
        if (m_data.GetLength() < needed) {
            NModelLog::Log(NGEventLog::Error, -1, [&] {
                return NGEventLog::CMessage(L"Image file smaller than calculated image size: %1 bytes of %2 x %3 "
                                            L"pixels of %4 bits, %5 bytes needed (%6)")
                       << static_cast<long long>(m_data.GetLength()) << m_meta.m_size.cx << m_meta.m_size.cy
                       << m_meta.m_nBitsAllocated << static_cast<long long>(needed) << m_data.GetFilePath();
            });
            return false;
        }
        // A frame of odd length carries a pad byte that is no pixel.
        m_data.SetLength(static_cast<UINT>(needed));
        return true;
    }
    if (!m_data.HasFile()) return false;
    // The level must be set before the codec runs, because the codec is handed this state and the
    // decoded description is later taken from it.
    if (m_state) m_state->SetLevel(level);
    m_level = level;
    CFileStore decoded;
    m_codec->DecodeX(&decoded, m_data, m_meta, m_state.get());
    const CCodecMetaData decodedMeta =
        m_state ? m_state->GetDecodedMetaData(m_codec.get(), m_meta) : m_codec->GetDecodedMetaData(m_meta);
    // Checked at every level: a reduced level has a smaller description,
    // and its data must fill that one too.
    const LONGLONG needed = decodedMeta.GetByteSize();
    if (decoded.GetLength() < needed) {
        NModelLog::Log(NGEventLog::Error, 10181, [&] {
            return NGEventLog::CMessage(L"frame data in file store had invalid size: %1 bytes, expected %2 bytes")
                   << static_cast<long long>(decoded.GetLength()) << static_cast<long long>(needed);
        });
        return false;
    }
    decoded.SetLength(static_cast<UINT>(needed));
    // From here on IsDecoded() is true. The codec, bytes and description change together, after
    // the length check, so a refused frame keeps its encoded form.
    m_codec = CreateIdentityCodec();
    m_data = decoded;
    m_meta = decodedMeta;
    return true;
}

bool CDPixelData::Encode(const CCodec* codec, const CString& params) {
    if (!IsDecoded()) return false;
    // Unlike EncodeX(), the clone itself does the encoding and is then kept.
    std::unique_ptr<CCodec> clone = codec->Clone();
    CFileStore encoded = clone->EncodeX(m_data, m_meta, GetPixelPadding(), params);
    m_meta = clone->GetEncodedMetaData(m_meta);
    m_data = encoded;
    m_codec = std::move(clone);
    return true;
}

namespace {

// The 16-bit sample at i, as the description reads it.
int Sample(const BYTE* data, std::size_t i, bool sign) {
    // The low byte comes first: bytes 0x18 0xFC give 0xFC18, which is 64536 unsigned and -1000
    // signed.
    const WORD word = static_cast<WORD>(data[2 * i] | (data[2 * i + 1] << 8));
    return sign ? static_cast<short>(word) : word;
}

// Reads the stored word with the samples' own signedness, so both can be compared as int: 0xF830
// is 63536 unsigned but -2000 signed.
int PaddingValue(CPixelPadding padding, bool sign) {
    return sign ? static_cast<short>(padding.m_wValue) : padding.m_wValue;
}

} // namespace

CPixelPadding CDPixelData::GetPixelPadding() const {
    if (!m_calculatePadding) return m_padding;
    // Cleared before the copy is made, so the work is done once per request, even if it fails, and
    // the copy does not inherit the request.
    m_calculatePadding = false;
    CDPixelData copy(*this);
    if (!copy.Decode(0)) return m_padding;
    copy.Normalize();
    const CCodecMetaData& meta = copy.m_meta;
    const CFileStore& data = copy.m_data;
    // Three 16-bit samples take 6 bytes, and they must be in memory to be read through a pointer.
    if (meta.m_nBitsAllocated == 8 || data.GetLength() < 6 || !data.IsMemory()) return m_padding;
    const BYTE* bytes = data.GetData();
    const int v = Sample(bytes, 0, meta.m_bSigned);
    // The first three samples must agree before they count as padding: -2000, -2000, -2000 is
    // accepted, while -2000, -2000, -1998 leaves the value alone.
    if (Sample(bytes, 1, meta.m_bSigned) != v || Sample(bytes, 2, meta.m_bSigned) != v) return m_padding;
    const int old = PaddingValue(m_padding, meta.m_bSigned);
    if (m_padding.m_bDefined && v == old) return m_padding;
    NModelLog::Log(NGEventLog::Warning, 13306, [&] {
        return NGEventLog::CMessage(L"Pixel padding of Trevane CT image repaired. (Original: %1, Repaired: %2)")
               << old << v;
    });
    m_padding.m_bDefined = true;
    m_padding.m_wValue = static_cast<WORD>(v);
    return m_padding;
}

void CDPixelData::ChangePixelPaddingForLossyCompression() {
    if (!m_padding.m_bDefined || m_meta.m_nBitsAllocated == 8 || !IsDecoded()) return;
    const std::size_t wanted = static_cast<std::size_t>(m_meta.m_size.cx) * static_cast<std::size_t>(m_meta.m_size.cy);
    // The loops below read two bytes for each pixel, so shorter data are left untouched.
    if (wanted == 0 || m_data.GetLength() < 2 * wanted) return;
    CFileStore copy;
    try {
        // The work is done in a new buffer that replaces m_data only at the end, so an early
        // return changes nothing.
        copy = CFileStore::CreateMemoryForOverwrite(m_data.GetLength());
    } catch (const std::bad_alloc&) {
        return;
    }
    if (m_data.IsMemory())
        std::memcpy(copy.GetData(), m_data.GetData(), m_data.GetLength());
    else if (m_data.Read(copy.GetData()) < m_data.GetLength())
        return;
    ShiftAndMaskData(&copy, m_meta);
    const bool sign = m_meta.m_bSigned;
    const int padding = PaddingValue(m_padding, sign);
    BYTE* bytes = copy.GetData();
    // Starts at the top of the type's range, so that the first sample that is not padding takes
    // its place.
    int smallest = sign ? 32767 : 65535;
    for (std::size_t i = 0; i < wanted; ++i) {
        const int v = Sample(bytes, i, sign);
        if (v != padding) smallest = std::min(smallest, v);
    }
    // Below the type's range the smallest itself is taken.
    const int replacement = smallest == (sign ? -32768 : 0) ? smallest : smallest - 1;
    // With signed samples, padding -2000 and a smallest other sample of -1024, the replacement is
    // -1025, written as bytes 0xFF 0xFB.
    for (std::size_t i = 0; i < wanted; ++i) {
        if (Sample(bytes, i, sign) != padding) continue;
        bytes[2 * i] = static_cast<BYTE>(replacement & 0xFF);
        bytes[2 * i + 1] = static_cast<BYTE>((replacement >> 8) & 0xFF);
    }
    NModelLog::Log(NGEventLog::Information, 12508, [&] {
        return NGEventLog::CMessage(L"padding values (%1) replaced by minimum - 1 (%2) to achieve better compression")
               << padding << replacement;
    });
    // The samples and the padding value must change together, or the replaced samples would no
    // longer be recognised as padding.
    m_data = copy;
    m_padding.m_wValue = static_cast<WORD>(replacement);
}
