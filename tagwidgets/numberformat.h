// The number format of a tag reference, e.g. "%03d" or "%.2f": flags,
// a width and a precision of at most three digits each, and exactly one
// conversion of "diouxX" (the text read as an integer) or "eEfgG" (read as a
// real number). The format is parsed into its parts; its text is never
// handed to a formatting function.
#pragma once

#include "platform/cstring.h"

namespace NVevavAzo {

class CNumberFormat {
public:
    // False for anything but one accepted conversion.
    bool Parse(const CString& format);
    // The text read as the conversion's kind of number, formatted.
    CString Apply(const CString& text) const;

private:
    char m_flags[6] = {};
    int m_width = -1;
    int m_precision = -1;
    char m_conversion = 0;
};

} // namespace NVevavAzo
