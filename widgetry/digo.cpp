/*
 * Defines the shared named colours and builds a monitor's logical palette. The CCtlDigo
 * constructor calls CreatePalette, which has InitLogicalPalette fill a record and then hands that
 * record to GDI.
 */
#include "widgetry/digo.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "platform/ui/dc.h"

#include <algorithm>
#include <memory>

namespace NCtlDigo {

unsigned long COLOR_BLACK = RGB(0, 0, 0);
unsigned long COLOR_WHITE = RGB(255, 255, 255);
unsigned long COLOR_GREEN = RGB(0, 255, 0);
unsigned long COLOR_GRAY = RGB(128, 128, 128);
unsigned long COLOR_LIGHTGRAY = RGB(192, 192, 192);
unsigned long COLOR_DARKGRAY = RGB(64, 64, 64);
unsigned long COLOR_RED = RGB(255, 0, 0);
unsigned long COLOR_YELLOW = RGB(255, 255, 0);
unsigned long COLOR_BLUE = RGB(0, 0, 255);
unsigned long COLOR_ORANGE = RGB(255, 128, 0);
unsigned long COLOR_CYAN = RGB(0, 255, 255);
unsigned long COLOR_PURPLE = RGB(255, 0, 255);

const RG<unsigned long>& GetStandardColors() {
    // The values are copied at the first call; a named colour changed after that keeps its old
    // value in this list.
    static const RG<unsigned long> colors{COLOR_BLACK, COLOR_WHITE,  COLOR_GREEN,  COLOR_DARKGRAY, COLOR_RED,
                                          COLOR_BLUE,  COLOR_ORANGE, COLOR_YELLOW, COLOR_CYAN,     COLOR_PURPLE};
    return colors;
}

unsigned long GetStandardColor(int index) {
    const RG<unsigned long>& colors = GetStandardColors();
    // The fallback reads the variable itself, so it follows a later change to COLOR_GREEN while
    // entry 2 of the list does not.
    return index >= 0 && index < colors.GetSize() ? colors[index] : COLOR_GREEN;
}

} // namespace NCtlDigo

CCtlDigo::CCtlDigo() { CreatePalette(kMaxPaletteEntries); }

CPalette* CCtlDigo::SelectPalette(CDC* dc) { return dc ? dc->SelectPalette(&m_palette, TRUE) : nullptr; }

void CCtlDigo::InitLogicalPalette(LOGPALETTE* palette) {
    const int count = std::min<int>(palette->palNumEntries, kMaxPaletteEntries);
    // PC_NOCOLLAPSE asks Windows to give these colours free system palette entries of their own
    // instead of matching them to existing ones.
    const BYTE fixed[9][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                              {255, 255, 0}, {0, 255, 255},   {255, 0, 255}, {255, 128, 0}};
    // The fixed colours are written whatever the count: the record has room for them.
    for (int i = 0; i < 9; ++i)
        palette->palPalEntry[i] = PALETTEENTRY{fixed[i][0], fixed[i][1], fixed[i][2], PC_NOCOLLAPSE};
    bool taken[256] = {};
    taken[0] = taken[255] = true; // black and white
    int next = 9;
    // Each pass halves the step and adds the levels in between: 128, then 64 and 192, then 32, 96,
    // 160 and 224. A count of 12 therefore ends with 128, 64 and 192. With 256 entries 247 greys
    // fit, and the last pass stops at 239, leaving out the odd levels from 241 to 253.
    for (int step = 128; step >= 1; step /= 2)
        for (int level = 0; level <= 255 && next < count; level += step) {
            if (taken[level]) continue;
            taken[level] = true;
            const auto v = static_cast<BYTE>(level);
            palette->palPalEntry[next++] = PALETTEENTRY{v, v, v, 0};
        }
}

void CCtlDigo::CreatePalette(int count) {
    auto palette = std::make_unique<LOGPALETTE>();
    palette->palVersion = 0x300;
    // Must be set before InitLogicalPalette, which takes its limit from this field.
    palette->palNumEntries = static_cast<WORD>(count);
    InitLogicalPalette(palette.get());
    // A failure is only logged, and only while errors are being logged; the constructor still
    // completes.
    if (!m_palette.CreatePalette(palette.get()) && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10547,
                        NGEventLog::CMessage(L"CreatePalette failed %1") << NGUtil::FormatLastError());
}
