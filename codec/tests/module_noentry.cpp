// A module of the factory tests that matches the codec modules' file names
// and links against the codec library but has no GetCodecType of its own:
// the library's entry, reachable through the module's dependencies, must not
// be taken for the module's.
#include "codec/codecinfo.h"

const CCodecInfo& NoEntryInfo() {
    static const CCodecInfo info(L"No entry", L"0.1", true, CGUID(L"1.2.999.31.4107.99.17.3"),
                                 CCodecInfo::CAPABILITY_STANDARD, false);
    return info;
}
