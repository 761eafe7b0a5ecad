// NPixelOps::ChangePixelData: an image brought to a target description by
// the resize, sign, bits and invert operations in turn.
#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelops/opslog.h"
#include "pixelops/pixelops.h"
#include "pixelops/pixelvalueops.h"

using NGEventLog::CMessage;
using NPixelOpsLog::Log;

bool NPixelOps::ChangePixelData(CDImage* dst, const CDImage* src, const CCodecMetaData& target) {
    // Works in place only: each step rewrites the same image. A false return from a later step
    // leaves the earlier ones applied, for instance the new size.
    if (!dst || dst != src) return false;
    CDImage* image = dst;
    const CDMetaPixelData& current = image->GetNormalizedMetaPixelData();
    if (current.m_size != target.m_size && !ResizeImage(image, image, target.m_size)) return false;
    {
        const CDMetaPixelData& meta = image->GetNormalizedMetaPixelData();
        if (meta.m_bSigned != target.m_bSigned || meta.m_nBitsStored != target.m_nBitsStored) {
            // Checked only when sign or depth differ, so a colour image that already matches in
            // both can still be resized.
            if (meta.m_nSamplesPerPixel != 1) {
                Log(NGEventLog::Error, 10735,
                    L"Bitdepth conversion only supported on images with SamplesPerPixel = 1");
                return false;
            }
            if (meta.m_bSigned != target.m_bSigned) {
                CChangeSignImage sign;
                if (!sign.Process(image, image)) return false;
            }
            // Fetched again because the sign step may just have rewritten the image.
            if (image->GetNormalizedMetaPixelData().m_nBitsStored != target.m_nBitsStored) {
                CChangeBitsImage bits(target.m_nBitsStored);
                if (!bits.Process(image, image)) return false;
            }
        }
    }
    const EPhotoInterp have = image->GetNormalizedMetaPixelData().m_ePhotoInterp;
    if (have == target.m_ePhotoInterp) return true;
    // MONOCHROME1 shows its lowest value as white and MONOCHROME2 as black, so inverting the
    // pixels while swapping the interpretation keeps the picture looking the same. No other pair
    // is handled.
    const bool greyPair = (have == PI_MONOCHROME1 && target.m_ePhotoInterp == PI_MONOCHROME2) ||
                          (have == PI_MONOCHROME2 && target.m_ePhotoInterp == PI_MONOCHROME1);
    if (!greyPair) {
        Log(NGEventLog::Error, 10736, [&] {
            return CMessage(L"Conversion not supported : %1 -> %2")
                   << static_cast<int>(target.m_ePhotoInterp) << static_cast<int>(have);
        });
        return false;
    }
    CInvertImage invert;
    return invert.Process(image, image);
}
