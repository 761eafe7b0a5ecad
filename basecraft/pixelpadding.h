// CPixelPadding: whether an image has a pixel padding value, and that value
// (the stored 16-bit sample that marks padding), as encoders are given it.
#pragma once

#include "platform/types.h"

struct CPixelPadding {
    bool m_bDefined = false;
    WORD m_wValue = 0;
};
