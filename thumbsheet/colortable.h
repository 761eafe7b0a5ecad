// CPIColorTable: the 16 colours a thumbnail index paints with, named by
// index (marks, 3-D edges, backgrounds, text, summary cells, cell lines);
// the system's colours are read when the table is made.
#pragma once

#include "platform/ui/uitypes.h"

class CPIColorTable {
public:
    static constexpr int kCount = 16;

    CPIColorTable();
    // Indices outside 0 to 15 are ignored.
    void SetColor(int index, COLORREF color);
    // 0 for an index outside 0 to 15.
    COLORREF GetColor(int index) const;

private:
    COLORREF m_colors[kCount] = {};
};
