// NDcm::CTagUsage: one entry of a tag-usage list, which says of each tag of
// a fixed structure (a command set, the required attributes of an IOD)
// whether it must be present, must hold a value, or must repeat the value
// of the request it answers. A list is in ascending tag order and ends with
// an entry whose tag is the undefined tag.
#pragma once

#include "tagstream/tag.h"

namespace NDcm {

struct CTagUsage {
    enum EUsage {
        Required = 1, // present and not empty
        RequiredMayBeEmpty = 2, // present
        EqualToRequest = 4, // when present, equal to the request's value of the request tag
    };

    // A request tag given as the undefined tag becomes the entry's own tag.
    constexpr CTagUsage(CTag tag_, int usage_, CTag requestTag_ = CTag())
        : tag(tag_), usage(usage_), requestTag(requestTag_.IsUndefined() ? tag_ : requestTag_) {}

    CTag tag;
    // Any other number: allowed, not tested.
    int usage;
    CTag requestTag;
};

} // namespace NDcm
