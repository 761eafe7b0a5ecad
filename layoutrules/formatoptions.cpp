#include "layoutrules/formatoptions.h"

const CVTreeDefFormatOptions& CVTreeDefFormatOptions::AreaInfo() {
    static const CVTreeDefFormatOptions options{255, true, CString(L" - ")};
    return options;
}
