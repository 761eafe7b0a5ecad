// libFuzzer target over the screen-layout definition: the input, byte by
// byte as characters (so that characters above 127 occur), is parsed and
// laid out into three areas at the root, a root cell and a cell below it;
// the counts must agree with the rectangles.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh layout_fuzz).
#include "svcbridge/print/layoutdef.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CSLayoutDef layout{CString::FromLatin1(std::string_view(reinterpret_cast<const char*>(data), size))};
    const int total = layout.GetTotalSize();
    const CSLayoutDef copy = layout;
    if (copy.GetTotalSize() != total) __builtin_trap();
    const int cells = layout.GetSize(-1, -1);
    if ((total < 0) != (cells < 0)) __builtin_trap();
    const CRect areas[] = {CRect(0, 0, 1000, 800), CRect(-7, 3, 1921, 1081), CRect(-2147483647, 0, 2147483647, 1)};
    for (const CRect& area : areas) {
        RG<CRect> rects;
        layout.GetRect(&rects, area, -1, -1);
        if (total < 0 && rects.GetSize() != 0) __builtin_trap();
        layout.GetRect(&rects, area, 0, -1);
        layout.GetRect(&rects, area, 0, 0);
        if (layout.GetSize(0, 0) >= 0 && rects.GetSize() != layout.GetSize(0, 0)) __builtin_trap();
        layout.GetRect(&rects, area, cells, cells);
        if (rects.GetSize() != 0) __builtin_trap();
    }
    return 0;
}
