// NDCompressorFactory: the kinds of compression as the service layer names
// them (a small number and its display text, part of the message format),
// and a codec able to compress data of a description in such a kind.
#pragma once

#include "platform/cstring.h"

#include <memory>

class CCodec;
class CCodecMetaData;

enum ECompressionType : int {
    ctUnspecified = 0,
    ctOstrelNoneRetired = 1,
    ctOstrelJpegRetired = 2,
    ctNone = 3,
    ctZlib = 4,
    ctWaveletDensivaLossyRetired = 5,
    ctJpegLossy = 6,
    ctWaveletClassicRetired = 7,
    ctJpegLossless = 8,
    ctWaveletRetired = 9,
    ctRunLengthEncoding = 10,
    ctWaveletDensivaLosslessRetired = 11,
    ctTrevaneClarivo = 12,
    ctPressivo = 13,
    ctClarivoI = 14,
    ctJpeg2000Lossless = 15,
    ctJpeg2000Lossy = 16,
    ctMpeg2 = 17,
};

namespace NDCompressorFactory {

// The display text; empty outside 0 to 17.
CString GetDescription(ECompressionType type);
// The kind whose text is exactly the given one (case matters); any other
// text is Unspecified.
ECompressionType GetCompressionType(const CString& text);
// A new codec of the kind that accepts the description (as pixel data
// when pixelData, else as an image), the standard syntaxes before the
// private ones; null when none does. The first call must not race another.
std::unique_ptr<CCodec> CreateCodec(ECompressionType type, const CCodecMetaData& meta, bool pixelData);

} // namespace NDCompressorFactory
