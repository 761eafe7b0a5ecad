// CUIDockBar: the dock bar on each side of a desktop window. Its splitters
// leave both the row they size and the window's free area at least 50
// pixels.
#pragma once

#include "platform/ui/dockframe.h"

class CUIDockBar : public SECDockBar {
public:
    CUIDockBar(int, int) {}
    CUIDockBar() : CUIDockBar(0, 0) {}

    void CalcTrackingLimits(Splitter* splitter) override;
    static void SyncDockState(CUIDockBar*, CUIDockBar*) {}

    // The limits for a splitter of a dock bar on side dockBarId (splitter,
    // row height and free area all in the dock bar's coordinates).
    static void TrackingLimits(UINT dockBarId, const CRect& splitter, int rowHeight, const CRect& free, int* min,
                               int* max);
};
