// Transfer-syntax predicates: whether a transfer syntax compresses pixel
// data and whether it is little endian. Unknown syntaxes count as
// compressed and little endian.
#pragma once

#include "basecraft/guid.h"

namespace NDcm {

// False only for the native syntaxes: implicit and explicit VR little
// endian, explicit VR big endian and the private implicit big endian.
bool IsCompressedTS(const CGUID& ts);
// False only for explicit VR big endian, the private implicit big endian
// and the private Pressivo syntax.
bool IsLittleEndianTS(const CGUID& ts);
// The video syntaxes (MPEG-2, MPEG-4 AVC, HEVC): all fragments of the pixel
// data are one stream, and the basic offset table stays empty.
bool IsVideoTS(const CGUID& ts);

} // namespace NDcm
