// CUIInfoEditReadOnly: a read-only information text (a multi-line edit)
// in a fixed-pitch face at its monitor group's size, with wide tab stops
// so that tabbed columns line up.
#pragma once

#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

class CUIInfoEditReadOnly : public CUIControl<CEdit> {
public:
    // Tab stops every that many dialog units.
    static constexpr int kTabStop = 161;

protected:
    // The group's font in the face "Courier", and the tab stops.
    void Rescale(double factor) override;

private:
    CFont m_font;
};
