// The sign, bits and invert operations: their samples and the attributes
// that keep the meaning of the new samples.
#include "pixelops/pixelvalueops.h"

#include "basecraft/rg.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelops/opslog.h"
#include "pixelops/samples.h"
#include "tagstream/tag.h"

#include <cmath>

using NGEventLog::CMessage;
using NPixelOpsLog::Log;
namespace S = NPixelOpsSamples;

namespace {

constexpr NDcm::CTag tagWindowCenter{0x0028, 0x1050};
constexpr NDcm::CTag tagWindowWidth{0x0028, 0x1051};
constexpr NDcm::CTag tagRescaleIntercept{0x0028, 0x1052};
constexpr NDcm::CTag tagRescaleSlope{0x0028, 0x1053};
constexpr NDcm::CTag tagModalityLUTSequence{0x0028, 0x3000};
constexpr NDcm::CTag tagVOILUTSequence{0x0028, 0x3010};

bool GetRescale(const CDImage* image, double* slope, double* intercept) {
    return image->GetValue(tagRescaleSlope, slope) && image->GetValue(tagRescaleIntercept, intercept);
}

// The LUT sequences describe the old samples and cannot be moved with them.
void RemoveLUTSequences(CDImage* image, int voiId, int modalityId) {
    if (image->FindValue(tagVOILUTSequence)) {
        image->RemoveValue(tagVOILUTSequence);
        Log(NGEventLog::Error, voiId, L"Removed VOI LUT Sequence");
    }
    if (image->FindValue(tagModalityLUTSequence)) {
        image->RemoveValue(tagModalityLUTSequence);
        Log(NGEventLog::Error, modalityId, L"Removed Modality LUT Sequence");
    }
}

void MapValues(CDImage* image, NDcm::CTag tag, double add, double factor) {
    RG<double> values;
    if (!image->GetValue(tag, &values) || values.GetSize() == 0) return;
    for (double& v : values) v = v * factor + add;
    image->InsertValue(tag, values);
}

// new = a + b x old into the attributes: the rescale keeps every modality
// value; without one the window follows the samples.
bool ReflectLinearChange(CDImage* image, double a, double b) {
    Log(NGEventLog::Information, 10732,
        [&] { return CMessage(L"Reflect pixel change: new_pixel = %1 + %2  * old_pixel") << a << b; });
    if (!image) return true;
    double slope = 0, intercept = 0;
    if (GetRescale(image, &slope, &intercept)) {
        image->InsertValue(tagRescaleSlope, slope / b);
        image->InsertValue(tagRescaleIntercept, intercept - slope * a / b);
        return true;
    }
    MapValues(image, tagWindowCenter, a, b);
    MapValues(image, tagWindowWidth, 0, b);
    RemoveLUTSequences(image, 10733, 10734);
    return true;
}

} // namespace

// Sign change.

bool CChangeSignImage::PreCreatePixelData(CDMetaPixelData* dstMeta) {
    if (dstMeta->m_nBitsStored < 1 || dstMeta->m_nBitsStored > 16) return false;
    m_half = 1 << (dstMeta->m_nBitsStored - 1);
    m_toSigned = !dstMeta->m_bSigned;
    dstMeta->m_bSigned = m_toSigned;
    return true;
}

bool CChangeSignImage::ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                                    const void* src) {
    if (!S::IsGrey(srcMeta)) return RefuseFormat(srcMeta);
    const int bytes = srcMeta.m_nBitsAllocated / 8;
    const int shift = dstMeta.m_bSigned ? -m_half : m_half;
    const std::size_t count = S::PixelCount(srcMeta);
    for (std::size_t i = 0; i < count; ++i) S::Write(dst, i, bytes, S::Read(src, i, bytes, srcMeta.m_bSigned) + shift);
    return true;
}

bool CChangeSignImage::PostProcess(CDImage* dst, const CDImage*) {
    return ReflectLinearChange(dst, m_toSigned ? -m_half : m_half, 1);
}

// Stored bits.

bool CChangeBitsImage::PreCreatePixelData(CDMetaPixelData* dstMeta) {
    if (m_newBits < 1 || m_newBits > 16) return false;
    m_oldBits = dstMeta->m_nBitsStored;
    dstMeta->m_nBitsStored = m_newBits;
    dstMeta->m_nHighBit = m_newBits - 1;
    dstMeta->m_nBitsAllocated = m_newBits < 9 ? 8 : 16;
    return true;
}

bool CChangeBitsImage::ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                                    const void* src) {
    if (!S::IsGrey(srcMeta)) return RefuseFormat(srcMeta);
    const int from = srcMeta.m_nBitsAllocated / 8;
    const int to = dstMeta.m_nBitsAllocated / 8;
    const int d = m_oldBits - m_newBits;
    const std::size_t count = S::PixelCount(srcMeta);
    for (std::size_t i = 0; i < count; ++i) {
        const int v = S::Read(src, i, from, srcMeta.m_bSigned);
        // The read value is exact in its sign, so that shifting right is
        // arithmetic for signed samples and logical for unsigned ones.
        S::Write(dst, i, to, d >= 0 ? v >> d : v * (1 << -d));
    }
    return true;
}

bool CChangeBitsImage::PostProcess(CDImage* dst, const CDImage*) {
    return ReflectLinearChange(dst, 0, std::ldexp(1.0, m_newBits - m_oldBits));
}

// Inversion.

bool CInvertImage::PreCreatePixelData(CDMetaPixelData* dstMeta) {
    switch (dstMeta->m_ePhotoInterp) {
    case PI_MONOCHROME1: dstMeta->m_ePhotoInterp = PI_MONOCHROME2; break;
    case PI_MONOCHROME2: dstMeta->m_ePhotoInterp = PI_MONOCHROME1; break;
    case PI_RGB: break;
    default:
        Log(NGEventLog::Error, 10738, [&] {
            return CMessage(L"Invert not supported for type: %1") << static_cast<int>(dstMeta->m_ePhotoInterp);
        });
        return false;
    }
    if (dstMeta->m_nBitsStored < 1 || dstMeta->m_nBitsStored > 16) return false;
    m_pivot = dstMeta->m_bSigned ? -1 : (1 << dstMeta->m_nBitsStored) - 1;
    return true;
}

bool CInvertImage::ProcessFrame(const CCodecMetaData&, void* dst, const CCodecMetaData& srcMeta, const void* src) {
    if (S::IsRgb8(srcMeta) && !srcMeta.m_bPerPlane) {
        const std::size_t count = S::PixelCount(srcMeta) * 3;
        const auto* from = static_cast<const std::uint8_t*>(src);
        auto* to = static_cast<std::uint8_t*>(dst);
        for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<std::uint8_t>(from[i] ^ m_pivot);
        return true;
    }
    if (!S::IsGrey(srcMeta)) return RefuseFormat(srcMeta);
    // m - v flips every stored bit of an unsigned sample; -1 - v does the
    // same for a signed one and stays inside its range, where -v would not.
    const int bytes = srcMeta.m_nBitsAllocated / 8;
    const std::size_t count = S::PixelCount(srcMeta);
    for (std::size_t i = 0; i < count; ++i) S::Write(dst, i, bytes, m_pivot - S::Read(src, i, bytes, srcMeta.m_bSigned));
    return true;
}

bool CInvertImage::PostProcess(CDImage* dst, const CDImage*) {
    Log(NGEventLog::Information, 10739, L"Reflect pixel change: new_pixel = Invert(old_pixel)");
    if (!dst) return true;
    double slope = 0, intercept = 0;
    if (GetRescale(dst, &slope, &intercept)) {
        // slope' x (p - v) + intercept' = slope x v + intercept for every v.
        dst->InsertValue(tagRescaleSlope, -slope);
        dst->InsertValue(tagRescaleIntercept, intercept + slope * m_pivot);
        return true;
    }
    // A window centre moves like a sample; its width stays.
    MapValues(dst, tagWindowCenter, m_pivot, -1);
    RemoveLUTSequences(dst, 10740, 10741);
    return true;
}
