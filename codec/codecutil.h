// NCodecUtil: sample utilities of the codecs: keeping the stored bits,
// converting between two's complement and offset binary, widening bytes.
// Samples are 8 bits wide when bits allocated is 8 and 16 bits otherwise;
// dst and src may be the same buffer.
#pragma once

class CCodecMetaData;

namespace NCodecUtil {

// Keeps only the stored bits of every sample of a frame (width x height x
// samples per pixel of them, but never more than the description's byte
// size holds).
void MaskBits(void* dst, const void* src, const CCodecMetaData& meta);
// The first count samples: the sign bit of the stored value is inverted and
// the bits outside the stored range are cleared.
void MakeUnsigned(void* dst, const void* src, const CCodecMetaData& meta, int count);
// The reverse: bits outside the stored range cleared, then the sign bit
// inverted; no sign extension above the high bit.
void MakeSigned(void* dst, const void* src, const CCodecMetaData& meta, int count);
// A new array (free it with delete[]) of count 16-bit values, each the
// zero-extended byte at the same index. Throws std::bad_alloc.
unsigned short* ByteToWordBuffer(const unsigned char* bytes, unsigned int count);

} // namespace NCodecUtil
