// The PACS compression ids (cr_ex_type) and their mapping to transfer
// syntaxes and from image descriptions: the functions that the PACS client
// links FinePack for. And the CE image description that every engine of
// FinePack is made on, built from a codec's image description.
#pragma once

#include "basecraft/guid.h"

class CCodecMetaData;
struct CEImageDesc;

// The compression id under which the PACS stores an image. Only the numbers
// are fixed.
enum cr_ex_type : int {
    crexUncompressed = 0,
    crexJpeg = 17,
    crexPressivo20 = 20, // 16-bit unsigned
    crexPressivo21 = 21, // 8-bit unsigned
    crexPressivo22 = 22, // 16-bit signed
    crexPressivo23 = 23, // 8-bit signed
    crexClarivo = 27,
    crexPressivo29 = 29, // planar 8-bit RGB
    crexMpeg2 = 51,
};

namespace NCEUtil {

// The Pressivo id that suits the description: grey and palette images by
// depth and sign, planar RGB 29, every other colour 21.
cr_ex_type GetNorvixCompressionIdFromMetaData(const CCodecMetaData& meta);
// The transfer syntax of an id; CGInvalidDataException "Unknown Norvix
// Compression type: <id>" for an id FinePack does not know.
CGUID NorvixCompressionIdToTransferSyntax(cr_ex_type id);

// Fills the engine description of an image for a compression id; false,
// with log line 13582, for an interpretation no engine knows.
bool BuildImageDesc(const CCodecMetaData& meta, int compressionId, CEImageDesc& desc);

} // namespace NCEUtil
