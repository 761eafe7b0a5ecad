// The maker of the icon images that a save adds to the directory records of
// images: installed by the library that can draw them, or by a headless
// program (plainicon.h); without one saves add no icons and keep the ones
// they find.
#pragma once

#include "platform/geometry.h"

#include <memory>

class CDImage;
namespace NDcm {
class CSet;
}

namespace NCaseShelf {

// Makes the icon image item of an image at the given size; null when the
// image cannot be drawn.
using IconMaker = std::unique_ptr<NDcm::CSet> (*)(const CDImage* image, CSize size);

void SetIconMaker(IconMaker maker);
// The installed maker; null when none is.
IconMaker GetIconMaker();

} // namespace NCaseShelf
