/*
 * Maps image descriptions to compression ids and engine descriptions, and ids to transfer
 * syntaxes. The three functions meet an unknown input differently: the choice of an id falls back
 * to crexPressivo21, the transfer syntax lookup throws, and BuildImageDesc returns false. Each id
 * that GetNorvixCompressionIdFromMetaData returns has a case in the lookup, so the two can be
 * chained without the exception.
 */
#include "finepack/ceutil.h"

#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/guidts.h"
#include "codec/codecmetadata.h"
#include "finepack/engines/ceimagedesc.h"

#include <string>

namespace NCEUtil {

cr_ex_type GetNorvixCompressionIdFromMetaData(const CCodecMetaData& meta) {
    switch (meta.m_ePhotoInterp) {
    case PI_MONOCHROME1:
    case PI_MONOCHROME2:
    case PI_PALETTE_COLOR:
        // Exactly 8 allocated bits count as 8-bit; any other depth takes a 16-bit id, so 16 bits
        // signed gives crexPressivo22.
        if (meta.m_nBitsAllocated == 8) return meta.m_bSigned ? crexPressivo23 : crexPressivo21;
        return meta.m_bSigned ? crexPressivo22 : crexPressivo20;
    case PI_RGB:
        // For RGB the plane layout alone decides; depth and sign are not looked at.
        if (meta.m_bPerPlane) return crexPressivo29;
        return crexPressivo21;
    default: return crexPressivo21;
    }
}

CGUID NorvixCompressionIdToTransferSyntax(cr_ex_type id) {
    // Switched as an int because the id may hold a number without an enumerator; such a number
    // reaches the throw.
    switch (static_cast<int>(id)) {
    case crexUncompressed: return NDcm::uidTSExplicitBigEndian;
    case crexJpeg: return NDcm::uidTSJPEG8BitDefault;
    case crexPressivo20: return NDcm::uidTSOstrelPressivo20;
    case crexPressivo21: return NDcm::uidTSOstrelPressivo21;
    case crexPressivo22: return NDcm::uidTSOstrelPressivo22;
    case crexPressivo23: return NDcm::uidTSOstrelPressivo23;
    case crexClarivo: return NDcm::uidTSOstrelClarivo;
    case crexPressivo29: return NDcm::uidTSOstrelPressivo29;
    case crexMpeg2: return NDcm::uidTSMPEG2MainProfileMainLevel;
    default:
        throw CGInvalidDataException(L"Unknown Norvix Compression type: " +
                                     CString(std::to_wstring(static_cast<int>(id))));
    }
}

bool BuildImageDesc(const CCodecMetaData& meta, int compressionId, CEImageDesc& desc) {
    // Reset first, so no field of an earlier image survives, even when false is returned.
    desc = CEImageDesc();
    switch (meta.m_ePhotoInterp) {
    case PI_MONOCHROME1:
    case PI_MONOCHROME2: desc.photometric = "MONO"; break;
    case PI_PALETTE_COLOR: desc.photometric = "PALETTE"; break;
    case PI_RGB: desc.photometric = "RGB"; break;
    case PI_YBR_FULL:
    case PI_YBR_FULL_422:
    case PI_YBR_PARTIAL_422:
    case PI_YBR_PARTIAL_420: desc.photometric = "YBR"; break;
    default:
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 13582,
                            NGEventLog::CMessage(L"Unsupported photometric interpretation requested %1")
                                << PhotoInterpToString(meta.m_ePhotoInterp));
        return false;
    }
    desc.samplesPerPixel = meta.m_nSamplesPerPixel;
    desc.isSigned = meta.m_bSigned ? 1 : 0;
    desc.columns = meta.m_size.cx;
    desc.rows = meta.m_size.cy;
    desc.bitsAllocated = meta.m_nBitsAllocated;
    desc.bitsStored = meta.m_nBitsStored;
    desc.highBit = meta.m_nHighBit;
    desc.planar = meta.m_bPerPlane ? 1 : 0;
    // Stored as given: the id is not compared with cr_ex_type here.
    desc.compressionType = compressionId;
    desc.cachedByteSize = 0;
    return true;
}

} // namespace NCEUtil
