// The study store's library draws the icons of its saves through the pixel
// operations: installed when the library loads.
#include "caseshelf/iconmaker.h"
#include "pixelops/pixelops.h"
#include "tagstream/set.h"

namespace {
std::unique_ptr<NDcm::CSet> MakePixelOpsIcon(const CDImage* image, CSize size) {
    return NPixelOps::CreateIconImageSet(image, size);
}

const bool g_installed = [] {
    NCaseShelf::SetIconMaker(&MakePixelOpsIcon);
    return true;
}();
} // namespace
