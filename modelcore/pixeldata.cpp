#include "modelcore/pixeldata.h"

#include "basecraft/exceptions.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecstate.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modellog.h"

#include <cstring>

namespace {

bool IsGrey(EPhotoInterp pi) { return pi == PI_MONOCHROME1 || pi == PI_MONOCHROME2; }

CString Text(const CCodecMetaData& meta) { return CDMetaPixelData(meta).ToString(); }

const wchar_t* const kRepairMakers[] = {L"TREVANE MEDICAL SYSTEMS", L"MORVALLE MEDICAL SYSTEMS"};

template <class T>
void ShiftAndMask(T* samples, std::size_t count, int up, int down, bool sign) {
    using S = std::make_signed_t<T>;
    for (std::size_t i = 0; i < count; ++i) {
        const T moved = static_cast<T>(samples[i] << up);
        samples[i] = sign ? static_cast<T>(static_cast<S>(moved) >> down) : static_cast<T>(moved >> down);
    }
}

} // namespace

CDPixelData::CDPixelData(const CDImage* image, int frame)
    : m_data(image->GetEncodedPixelData(frame)), m_meta(image->GetEncodedMetaPixelData()) {
    if (!m_meta.IsValid()) return;
    m_padding = image->GetPixelPadding();
    m_codec = image->GetCodec()->Clone();
    m_calculatePadding = NeedToRepairPixelPadding(image);
    m_state = image->GetFrame(frame).GetCodecState(m_data);
}

CDPixelData::CDPixelData(const CCodecMetaData& meta, const CFileStore& data, CPixelPadding padding,
                         std::unique_ptr<CCodec> codec)
    : m_data(data), m_codec(std::move(codec)), m_meta(meta), m_padding(padding) {}

CDPixelData::CDPixelData(const CDPixelData& other)
    : m_data(other.m_data), m_codec(other.m_codec ? other.m_codec->Clone() : nullptr), m_state(other.m_state),
      m_meta(other.m_meta), m_level(other.m_level), m_calculatePadding(other.m_calculatePadding),
      m_padding(other.m_padding) {}

CDPixelData::~CDPixelData() = default;

std::unique_ptr<CCodec> CDPixelData::CreateIdentityCodec() { return CCodec::CreateDefault(); }

bool CDPixelData::NeedToRepairPixelPadding(const CDImage* image) {
    if (!image->FindValue(NDcm::CTag(0x0028, 0x0120))) return false;
    if (image->GetClassUID() != CGUID(L"1.2.840.10008.5.1.4.1.1.2")) return false;
    CString maker = image->GetString(NDcm::CTag(0x0008, 0x0070));
    maker.Trim();
    for (const wchar_t* name : kRepairMakers)
        if (maker.CompareNoCase(name) == 0) return true;
    return false;
}

bool CDPixelData::IsDecoded() const { return m_codec && m_codec->IsIdentity(); }

bool CDPixelData::IsByteTBR() const { return !IsDecoded() || m_meta.m_nBitsAllocated == 8; }

bool CDPixelData::Decode(int level) {
    if (!m_meta.IsValid() || !m_codec) {
        NModelLog::Log(NGEventLog::Error, 13571,
                       [&] { return NGEventLog::CMessage(L"metadata invalid cannot decode, %1") << Text(m_meta); });
        return false;
    }
    try {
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
    CFileStore encoded = codec->EncodeX(m_data, m_meta, GetPixelPadding(), options);
    m_meta = codec->GetEncodedMetaData(m_meta);
    m_data = encoded;
    m_codec = codec->Clone();
    m_state = ref_ptr<CCodecState>();
    m_level = 0;
}

bool CDPixelData::DecodeX(int level) {
    if (IsDecoded()) {
        const LONGLONG needed = m_meta.GetByteSize();
        if (m_data.GetLength() < needed) {
            NModelLog::Log(NGEventLog::Error, -1, [&] {
                return NGEventLog::CMessage(L"Image file smaller than calculated image size: %1")
                       << m_data.GetFilePath();
            });
            return false;
        }
        // A frame of odd length carries a pad byte that is no pixel.
        m_data.SetLength(static_cast<UINT>(needed));
        return true;
    }
    if (!m_data.HasFile()) return false;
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
    m_codec = CreateIdentityCodec();
    m_data = decoded;
    m_meta = decodedMeta;
    return true;
}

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
    const int shift = meta.m_nBitsAllocated - meta.m_nHighBit - 1;
    if (shift == 0 && meta.m_nBitsStored == meta.m_nBitsAllocated) return;
    const int down = meta.m_nBitsAllocated - meta.m_nBitsStored;
    if (shift < 0 || down < 0 || !data->IsMemory()) return;
    const std::size_t bytes = meta.m_nBitsAllocated == 8 ? 1 : 2;
    const std::size_t wanted = static_cast<std::size_t>(meta.m_size.cx) * meta.m_size.cy * meta.m_nSamplesPerPixel;
    // Never past the data, whatever the description claims.
    const std::size_t count = std::min<std::size_t>(wanted, data->GetLength() / bytes);
    if (bytes == 1)
        ShiftAndMask(data->GetData(), count, shift, down, meta.m_bSigned);
    else
        ShiftAndMask(reinterpret_cast<WORD*>(data->GetData()), count, shift, down, meta.m_bSigned);
}

bool CDPixelData::Normalize() {
    if (!IsDecoded()) return false;
    if (IsNormalized()) return true;
    CCodecMetaData target = m_meta;
    NormalizeMetaData(&target);
    if (!target.IsValid() || !IsGrey(m_meta.m_ePhotoInterp)) {
        // Colour data are turned into RGB elsewhere; here they stay as decoded.
        NModelLog::Log(NGEventLog::Warning, 10185,
                       [&] { return NGEventLog::CMessage(L"%1: failed to convert to RGB") << Text(m_meta); });
        return false;
    }
    const LONGLONG sourceBytes = m_meta.GetByteSize();
    const LONGLONG targetBytes = target.GetByteSize();
    if (m_data.GetLength() < sourceBytes) return false;
    CFileStore shifted;
    try {
        shifted = CFileStore::CreateMemory(static_cast<UINT>(sourceBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (m_data.IsMemory())
        std::memcpy(shifted.GetData(), m_data.GetData(), static_cast<std::size_t>(sourceBytes));
    else if (m_data.Read(shifted.GetData()) < sourceBytes)
        return false;
    ShiftAndMaskData(&shifted, m_meta);
    if (targetBytes != sourceBytes) {
        // 16-bit words whose stored bits fit a byte: the low byte of each.
        CFileStore narrow = CFileStore::CreateMemory(static_cast<UINT>(targetBytes));
        const BYTE* from = shifted.GetData();
        BYTE* to = narrow.GetData();
        for (LONGLONG i = 0; i < targetBytes; ++i) to[i] = from[2 * i];
        shifted = narrow;
    }
    m_data = shifted;
    m_meta = target;
    return true;
}
