// CUIPictorialSeriesHook: what an owner of the thumbnail index adds to it:
// which series may take images dropped from another, menu items of its own
// and the commands behind them. Without a hook no drop is allowed.
#pragma once

#include "basecraft/guid.h"

class CMenu;
class CRisItem;

class CUIPictorialSeriesHook {
public:
    virtual ~CUIPictorialSeriesHook() = default;
    // Both valid, and the target empty or of the same non-empty Modality and Frame of Reference UID.
    virtual bool CheckSeries(const CRisItem& sourceSeries, const CRisItem& targetSeries) const;
    virtual void DisplayPopupMenu(CMenu* menu) { (void)menu; }
    virtual void HandleCommand(CGUID studyUID, CGUID seriesUID, int command) {
        (void)studyUID;
        (void)seriesUID;
        (void)command;
    }
};
