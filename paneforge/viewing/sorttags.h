// The attributes the sort keys and sort positions read beyond the
// toolkit's named tags; private to the viewing sources.
#pragma once

#include "tagstream/tag.h"

namespace NSortTags {

inline constexpr NDcm::CTag tagContentTime{0x0008, 0x0033};
inline constexpr NDcm::CTag tagAcquisitionDateTime{0x0008, 0x002A};
inline constexpr NDcm::CTag tagStageNumber{0x0008, 0x2122};
inline constexpr NDcm::CTag tagViewNumber{0x0008, 0x2128};

} // namespace NSortTags
