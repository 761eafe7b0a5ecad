// NDIconImage: the form of the icon images that the store keeps in its
// directory records, whoever draws them: the icon's size for a displayed
// aspect, the fixed palette of colour icons, and the item made of the
// icon's 8-bit samples.
#pragma once

#include "basecraft/filestore.h"
#include "platform/geometry.h"
#include "platform/types.h"

#include <memory>

namespace NDcm {
class CSet;
}

namespace NDIconImage {

// Width and height of the icon for a displayed aspect (width over height)
// and the requested width n, which gives the longer side: n x n for an
// aspect of exactly 1; else each side at least 4 and even.
CSize ComputeSize(double aspect, int n);

// The palette index of a colour: one of 40 greys (216 and up) when the
// colour is near its grey, else one of the 6 x 6 x 6 colour cube.
BYTE PaletteIndex(int r, int g, int b);

// The Icon Image Sequence item of size.cx x size.cy samples, rows from the
// top: MONOCHROME2, or with colour PALETTE COLOR with the fixed palette;
// 8 bits, Explicit VR Little Endian. Null when the samples are too few.
std::unique_ptr<NDcm::CSet> MakeItem(const CFileStore& samples, CSize size, bool colour);

} // namespace NDIconImage
