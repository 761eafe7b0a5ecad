// CVTreeDefFormatOptions: what every writer of layout text is told, which
// optional parts to write, in the definition or the readable form, and how
// a line (or, readable, an item) ends.
#pragma once

#include "platform/cstring.h"

class CVTreeDefFormatOptions {
public:
    // Bits of `parts`.
    static constexpr unsigned long kCriteria = 2; // hang criteria and time order
    static constexpr unsigned long kProperties = 4; // display properties
    static constexpr unsigned long kModes = 8; // layout modes

    bool Has(unsigned long part) const { return (parts & part) != 0; }

    // Every part, readable, items separated by " - ": what an area says of
    // itself.
    static const CVTreeDefFormatOptions& AreaInfo();

    unsigned long parts = 0;
    bool readable = false;
    CString lineEnd;
};
