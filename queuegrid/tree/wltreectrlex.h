// CUITreeCtrlEx: the platform tree as a Widgetry control (anchoring in its
// parent), drawing its text in the font of the monitor group that shows it.
#pragma once

#include "platform/ui/treectrl.h"
#include "widgetry/wndmove.h"

class CUITreeCtrlEx : public CUIControl<SECTreeCtrl> {
public:
    void PickTextFont(SECListPaintContext& ctx) override;
};
