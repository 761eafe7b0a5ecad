/*
 * Fills a fixed table of 16 colours, some literal and some read from the system at construction,
 * and checks the index on each later read and write.
 */
#include "thumbsheet/colortable.h"

#include "platform/ui/wnd.h"

// Slots 8 and 11 are not assigned here and keep the zero of the member's initialiser, which is
// black.
CPIColorTable::CPIColorTable() {
    m_colors[0] = RGB(255, 0, 0);
    m_colors[1] = RGB(255, 255, 255);
    m_colors[2] = RGB(255, 128, 0);
    m_colors[3] = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_colors[4] = GetSysColor(COLOR_BTNSHADOW);
    m_colors[5] = GetSysColor(COLOR_3DDKSHADOW);
    m_colors[6] = GetSysColor(COLOR_BTNFACE);
    m_colors[7] = GetSysColor(COLOR_BTNTEXT);
    m_colors[9] = RGB(0, 0, 0);
    m_colors[10] = RGB(128, 128, 128);
    m_colors[12] = GetSysColor(COLOR_INACTIVEBORDER);
    m_colors[13] = GetSysColor(COLOR_INACTIVEBORDER);
    m_colors[14] = GetSysColor(COLOR_BTNSHADOW);
    m_colors[15] = GetSysColor(COLOR_BTNHIGHLIGHT);
}

void CPIColorTable::SetColor(int index, COLORREF color) {
    if (index >= 0 && index < kCount) m_colors[index] = color;
}

COLORREF CPIColorTable::GetColor(int index) const { return index >= 0 && index < kCount ? m_colors[index] : 0; }
