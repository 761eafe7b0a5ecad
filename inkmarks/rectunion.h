// The rectangle arithmetic of drawn annotations: unions in which an empty
// rectangle adds nothing, and a rectangle with its corners in order.
#pragma once

#include "platform/geometry.h"

#include <algorithm>

namespace NAnnot {

inline CRect Unite(const CRect& a, const CRect& b) {
    if (a.IsRectEmpty()) return b;
    if (b.IsRectEmpty()) return a;
    CRect u;
    u.UnionRect(a, b);
    return u;
}

inline CRect Normalized(const CRect& r) {
    return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

} // namespace NAnnot
