// NAnnot::Unite: the screen rectangle two drawings touched together; an
// empty rectangle (nothing touched) adds nothing.
#pragma once

#include "platform/geometry.h"

namespace NAnnot {

inline CRect Unite(const CRect& a, const CRect& b) {
    if (a.IsRectEmpty()) return b;
    if (b.IsRectEmpty()) return a;
    CRect u;
    u.UnionRect(a, b);
    return u;
}

} // namespace NAnnot
