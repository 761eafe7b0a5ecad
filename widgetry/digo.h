// Monitor palettes: the named and standard colours that pickers, overlays
// and annotations offer, and CCtlDigo, the logical palette of one monitor
// for 256-colour displays: nine fixed colours, then grey levels laid out
// coarse to fine so that a palette cut short still spans the grey scale.
#pragma once

#include "basecraft/rg.h"
#include "platform/ui/gdi.h"

class CDC;

namespace NCtlDigo {

// Windows colour values (red in the low byte); programs may change them.
extern unsigned long COLOR_BLACK;
extern unsigned long COLOR_WHITE;
extern unsigned long COLOR_GREEN;
extern unsigned long COLOR_GRAY;
extern unsigned long COLOR_LIGHTGRAY;
extern unsigned long COLOR_DARKGRAY;
extern unsigned long COLOR_RED;
extern unsigned long COLOR_YELLOW;
extern unsigned long COLOR_BLUE;
extern unsigned long COLOR_ORANGE;
extern unsigned long COLOR_CYAN;
extern unsigned long COLOR_PURPLE;

// Black, white, green, dark grey, red, blue, orange, yellow, cyan, purple.
const RG<unsigned long>& GetStandardColors();
// Green outside 0 .. 9.
unsigned long GetStandardColor(int index);

} // namespace NCtlDigo

class CCtlDigo {
public:
    // Creates the 256-entry palette.
    CCtlDigo();
    CCtlDigo(const CCtlDigo&) = delete;
    CCtlDigo& operator=(const CCtlDigo&) = delete;

    CPalette* GetPalette() { return &m_palette; }
    // Selects the palette as a background palette; the one selected before.
    CPalette* SelectPalette(CDC* dc);
    // Fills a palette whose entry count is set: the fixed colours, then grey levels.
    static void InitLogicalPalette(LOGPALETTE* palette);

private:
    void CreatePalette(int count);

    CPalette m_palette;
};
