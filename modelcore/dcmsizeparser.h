// CDcmSizeParser: a Film Size ID (8INX10IN, 8_5INX11IN, 24CMX30CM, A4)
// and a Film Orientation read into the film's size in millimetres, from
// which the annotation tools derive the pixel spacing of a cassette image.
#pragma once

#include "platform/cstring.h"

class CDcmSizeParser {
public:
    // False for an orientation other than PORTRAIT or LANDSCAPE or a size
    // that is not A4 nor <number><unit>X<number><unit> with units CM or IN.
    // A size that fails after its first dimension keeps the new width. The
    // orientation never swaps the dimensions: that is the caller's choice.
    bool Parse(const CString& filmSize, const CString& orientation);

    double m_width = 0;
    double m_height = 0;
    bool m_portrait = true;
};
