// CLVToolBarMgr: the toolbar manager of a desktop frame window. When the
// toolkit restores a saved layout, the frame window makes the bars it
// knows (tool tabs, thumbnail index) before the toolkit makes its toolbars.
#pragma once

#include "paneforge/framework/uitoolbarmgr.h"

class CLVToolBarMgr : public CUIToolBarMgr {
public:
    explicit CLVToolBarMgr(CFrameWnd* frame);
    ~CLVToolBarMgr() override;

    CControlBar* DynCreateControlBar(SECControlBarInfo* info) override;
};
