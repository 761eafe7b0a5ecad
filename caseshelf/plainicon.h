// NCaseShelf::MakePlainIcon: the icon image item of an image made from its
// decoded samples alone, for a program that has no display engine.
#pragma once

#include "platform/geometry.h"

#include <memory>

class CDImage;
namespace NDcm {
class CSet;
}

namespace NCaseShelf {

// The image's representative frame through its own modality transform
// (rescale or table) and first window or VOI LUT (its value range when it
// has none), MONOCHROME1 shown inverted, colour as stored, fitted into an
// icon whose width is size.cx and whose height follows the displayed aspect,
// sampled at each icon pixel's centre; the item has the form of the display
// engine's icons (modelcore/iconimageitem.h). Null when the frame cannot be
// decoded or its form is not grey or RGB after decoding.
std::unique_ptr<NDcm::CSet> MakePlainIcon(const CDImage* image, CSize size);

} // namespace NCaseShelf
