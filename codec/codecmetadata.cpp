#include "codec/codecmetadata.h"

#include "basecraft/eventlog.h"

#include <ostream>

namespace {

struct SPhotoInterp {
    const wchar_t* text;
    int samplesPerPixel;
};

// Indexed by EPhotoInterp.
constexpr SPhotoInterp kPhotoInterps[] = {
    {L"MONOCHROME1", 1},
    {L"MONOCHROME2", 1},
    {L"PALETTE COLOR", 1},
    {L"RGB", 3},
    {L"HSV", 3},
    {L"ARGB", 4},
    {L"CMYK", 4},
    {L"YBR_FULL", 3},
    {L"YBR_FULL_422", 3},
    {L"YBR_PARTIAL_422", 3},
    {L"YBR_PARTIAL_420", 3},
    {L"YBR_ICT", 3},
    {L"YBR_RCT", 3},
};
constexpr int kPhotoInterpCount = static_cast<int>(sizeof kPhotoInterps / sizeof kPhotoInterps[0]);

bool IsKnown(EPhotoInterp photoInterp) { return photoInterp >= 0 && photoInterp < kPhotoInterpCount; }

bool Is422(EPhotoInterp photoInterp) { return photoInterp == PI_YBR_FULL_422 || photoInterp == PI_YBR_PARTIAL_422; }

bool Refuse(int id, const wchar_t* text, const CCodecMetaData& meta) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
        NGEventLog::Log(NGEventLog::Warning, id, NGEventLog::CMessage(text) << meta);
    return false;
}

} // namespace

CString PhotoInterpToString(EPhotoInterp photoInterp) {
    return IsKnown(photoInterp) ? CString(kPhotoInterps[photoInterp].text) : CString(L"<unknown>");
}

EPhotoInterp PhotoInterpFromString(const CString& text) {
    for (int i = 0; i < kPhotoInterpCount; ++i)
        if (text == kPhotoInterps[i].text) return static_cast<EPhotoInterp>(i);
    return PI_UNKNOWN;
}

bool CCodecMetaData::IsValid() const {
    if (m_nBitsAllocated == 0 && m_nBitsStored == 0 && m_nHighBit == 0) return false;
    if (m_nBitsAllocated != 8 && m_nBitsAllocated != 16)
        return Refuse(13560, L"validation metadata, Bits Allocated not 8 or 16: %1", *this);
    if (m_nBitsStored < 1 || m_nBitsStored > m_nBitsAllocated)
        return Refuse(13561, L"validation metadata, Bits Stored <= 0 or Bits Stored > Bits Allocated: %1", *this);
    if (m_nHighBit < m_nBitsStored - 1)
        return Refuse(13562, L"validation metadata, High Bit < Bits Stored - 1: %1", *this);
    if (m_nHighBit >= m_nBitsAllocated)
        return Refuse(13563, L"validation metadata, High Bit >= Bits Allocated: %1", *this);
    if (Is422(m_ePhotoInterp) && m_bPerPlane)
        return Refuse(13565, L"validation metadata, invalid Per Plane for Photo Interpretation: %1", *this);
    if (m_ePhotoInterp == PI_UNKNOWN)
        return Refuse(13564, L"validation metadata, Unknown Photo interpretation: %1", *this);
    if (!IsKnown(m_ePhotoInterp) || kPhotoInterps[m_ePhotoInterp].samplesPerPixel != m_nSamplesPerPixel)
        return Refuse(13566,
                      L"validation metadata, local samples per pixel for photo interpretation does not match sample "
                      L"per pixel: %1",
                      *this);
    return true;
}

LONGLONG CCodecMetaData::GetByteSize() const {
    const LONGLONG bytes = m_nBitsAllocated / 8;
    const LONGLONG height = m_size.cy;
    if (Is422(m_ePhotoInterp)) {
        const LONGLONG evenWidth = (static_cast<LONGLONG>(m_size.cx) + 1) / 2 * 2;
        return evenWidth * height * bytes * 2;
    }
    return static_cast<LONGLONG>(m_size.cx) * height * m_nSamplesPerPixel * bytes;
}

void CCodecMetaData::Invalidate() { m_nBitsAllocated = m_nBitsStored = m_nHighBit = 0; }

bool operator==(const CCodecMetaData& a, const CCodecMetaData& b) {
    return a.m_ePhotoInterp == b.m_ePhotoInterp && a.m_nBitsAllocated == b.m_nBitsAllocated &&
           a.m_nBitsStored == b.m_nBitsStored && a.m_nHighBit == b.m_nHighBit && a.m_bSigned == b.m_bSigned &&
           a.m_size == b.m_size && a.m_nSamplesPerPixel == b.m_nSamplesPerPixel && a.m_bPerPlane == b.m_bPerPlane;
}

std::wostream& operator<<(std::wostream& os, const CCodecMetaData& meta) {
    return os << L"size = (" << meta.m_size.cx << L"," << meta.m_size.cy << L"), photo interpretation = "
              << PhotoInterpToString(meta.m_ePhotoInterp).GetString() << L", spp = " << meta.m_nSamplesPerPixel
              << L", allocated = " << meta.m_nBitsAllocated << L", stored = " << meta.m_nBitsStored << L", high = "
              << meta.m_nHighBit << L", " << (meta.m_bPerPlane ? L"per plane" : L"per pixel") << L", "
              << (meta.m_bSigned ? L"signed" : L"unsigned");
}
