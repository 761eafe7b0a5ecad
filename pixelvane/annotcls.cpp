/*
 * Keeps one process-wide set of cutline colours, line styles and the label switch, which the
 * static getters and setters read and change in place, and asks the registered annotation
 * factories for the cutline set of an image stack.
 */
#include "pixelvane/annotcls.h"

#include "widgetry/digo.h"

#include <array>

namespace {
struct CCutlineStyles {
    // The palette's colours are set by the time the first set draws.
    std::array<CVAnnotCLS::COLORSTYLE, 4> styles{{{static_cast<COLORREF>(NCtlDigo::COLOR_WHITE), 0},
                                                  {static_cast<COLORREF>(NCtlDigo::COLOR_WHITE), 2},
                                                  {static_cast<COLORREF>(NCtlDigo::COLOR_YELLOW), 0},
                                                  {static_cast<COLORREF>(NCtlDigo::COLOR_RED), 0}}};
    bool showLabels = true;
};

// Built on the first call, so the palette is read then and a later palette change does not reach
// the stored colours.
CCutlineStyles& CutlineStyles() {
    static CCutlineStyles styles;
    return styles;
}

// A kind outside 0 to 3 falls back to 0; -1 becomes a huge unsigned value and so fails the same
// test.
std::size_t Kind(CVAnnotCLS::ECutlineType kind) {
    return static_cast<std::size_t>(kind) < 4 ? static_cast<std::size_t>(kind) : 0;
}
} // namespace

ref_ptr<CVAnnotCLS> CVAnnotCLS::CreateInstance(CDImageStack* stack) {
    for (NVAnnot::CFactory* factory : NVAnnot::CFactory::GetFactories())
        if (ref_ptr<CVAnnotCLS> made = factory->CreateCLSInstance(stack)) return made;
    return ref_ptr<CVAnnotCLS>();
}

CVAnnotCLS::COLORSTYLE CVAnnotCLS::GetColorStyle(ECutlineType kind) { return CutlineStyles().styles[Kind(kind)]; }

void CVAnnotCLS::SetColorStyle(ECutlineType kind, COLORSTYLE style) { CutlineStyles().styles[Kind(kind)] = style; }

bool CVAnnotCLS::ShowCutlineLabels() { return CutlineStyles().showLabels; }

void CVAnnotCLS::SetShowCutlineLabels(bool show) { CutlineStyles().showLabels = show; }
