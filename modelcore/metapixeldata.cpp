/*
 * Carries the pixel description between a DICOM object and the codec fields, with one exchange
 * routine serving both directions so that reading and writing use the same tags. A read starts
 * from an invalid description; if the exchange succeeds but the values do not fit together, they
 * go through a repair that logs each correction. Writing takes place only for a valid description
 * and works on a copy.
 */
#include "modelcore/metapixeldata.h"

#include "modelcore/dataexchange.h"
#include "modelcore/dicomiod.h"
#include "modelcore/modellog.h"

#include <sstream>

namespace {

constexpr NDcm::CTag tagPhotometricInterpretation{0x0028, 0x0004};
constexpr NDcm::CTag tagPlanarConfiguration{0x0028, 0x0006};
constexpr NDcm::CTag tagHighBit{0x0028, 0x0102};

// In the order of EPhotoInterp.
constexpr const wchar_t* kPhotoInterps[] = {
    L"MONOCHROME1",  L"MONOCHROME2",     L"PALETTE COLOR",   L"RGB",     L"HSV",     L"ARGB", L"CMYK", L"YBR_FULL",
    L"YBR_FULL_422", L"YBR_PARTIAL_422", L"YBR_PARTIAL_420", L"YBR_ICT", L"YBR_RCT",
};

bool IsMonochrome(EPhotoInterp pi) { return pi == PI_MONOCHROME1 || pi == PI_MONOCHROME2; }

} // namespace

// The cast selects the output operator of the base class, which does the formatting.
CString CDMetaPixelData::ToString() const {
    std::wostringstream text;
    text << static_cast<const CCodecMetaData&>(*this);
    return CString(text.str().c_str());
}

bool CDMetaPixelData::ReadFrom(const CDDicomIOD* object) {
    CDDataExchange dx(object);
    DoDataExchange(&dx);
    // Fields transferred before the exchange failed are discarded here, so a half-read description
    // is not taken for a valid one.
    if (!dx.IsValid()) Invalidate();
    return IsValid();
}

bool CDMetaPixelData::WriteTo(CDDicomIOD* object) const {
    if (!IsValid()) return false;
    // The exchange routine also reads and so is not const; the copy lets this const method use it.
    CDMetaPixelData copy(*this);
    CDDataExchange dx(object, false);
    copy.DoDataExchange(&dx);
    return dx.IsValid();
}

void CDMetaPixelData::SetPaletteColor() {
    m_ePhotoInterp = PI_PALETTE_COLOR;
    m_nSamplesPerPixel = 1;
    m_bPerPlane = false;
}

void CDMetaPixelData::DoDataExchange(CDDataExchange* dx) {
    const bool reading = dx->IsReading();
    if (reading) Invalidate();
    dx->Transfer(NDcm::tagColumns, NDcm::tagRows, &m_size);
    // The enum travels as an index into kPhotoInterps, so "RGB" is 3. A new enum value needs its
    // text at the same position.
    int pi = m_ePhotoInterp;
    dx->TransferEnum(tagPhotometricInterpretation, kPhotoInterps, &pi);
    if (reading) m_ePhotoInterp = static_cast<EPhotoInterp>(pi);
    dx->Transfer(NDcm::tagBitsAllocated, &m_nBitsAllocated);
    dx->Transfer(NDcm::tagBitsStored, &m_nBitsStored);
    dx->Transfer(tagHighBit, &m_nHighBit);
    dx->Transfer(NDcm::tagPixelRepresentation, &m_bSigned);
    dx->Transfer(NDcm::tagSamplesPerPixel, &m_nSamplesPerPixel);
    // This must precede the planar configuration: a monochrome object claiming 3 samples is set to
    // 1 here and then takes the branch that ignores that tag.
    if (reading && IsMonochrome(m_ePhotoInterp) && m_nSamplesPerPixel > 1) {
        NModelLog::Log(NGEventLog::Error, 10214, [] {
            return NGEventLog::CMessage(
                L"invalid meta data: monochrome and samples-per-pixel > 1; ignoring samples-per-pixel");
        });
        m_nSamplesPerPixel = 1;
    }
    if (m_nSamplesPerPixel > 1)
        dx->Transfer(tagPlanarConfiguration, &m_bPerPlane);
    else if (reading)
        m_bPerPlane = false;
    if (reading && dx->IsValid()) Repair();
}

void CDMetaPixelData::Repair() {
    if (IsValid()) return;
    // The text is formed at the time of the call, so a message sent after a correction shows the
    // corrected values.
    auto say = [this](NGEventLog::EKind kind, int id, const wchar_t* text) {
        NModelLog::Log(kind, id, [&] { return NGEventLog::CMessage(text) << ToString(); });
    };
    say(NGEventLog::Error, 10215, L"%1: invalid metadata - attempting repair");
    switch (m_ePhotoInterp) {
    case PI_MONOCHROME1:
    case PI_MONOCHROME2:
    case PI_PALETTE_COLOR:
        m_nSamplesPerPixel = 1;
        say(NGEventLog::Warning, 13567, L"repairing, Sample per pixel set to 1, %1");
        break;
    case PI_YBR_FULL_422:
    case PI_YBR_PARTIAL_422:
        m_bPerPlane = false;
        say(NGEventLog::Warning, 13568, L"repairing, Per Plane set to false, %1");
        // The 4:2:2 forms need three samples per pixel as well as interleaved storage, so they go
        // on into the next case.
        [[fallthrough]];
    case PI_RGB:
    case PI_HSV:
    case PI_YBR_FULL:
        m_nSamplesPerPixel = 3;
        say(NGEventLog::Warning, 13569, L"repairing, Sample per pixel set to 3, %1");
        break;
    default: break;
    }
    // Bits count from 0, so the highest possible is one less than the allocated number: 8 bits
    // allocated with a high bit of 11 gives 7.
    if (m_nHighBit >= m_nBitsAllocated) {
        m_nHighBit = m_nBitsAllocated - 1;
        say(NGEventLog::Warning, 13570, L"repairing, High Bit corrected to Bits Allocated-1, %1");
    }
    if (IsValid())
        say(NGEventLog::Information, 10216, L"%1: metadata repair successful");
    else
        say(NGEventLog::Error, 10217, L"%1: metadata repair failed");
}
