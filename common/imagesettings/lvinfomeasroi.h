// CLVInfoMeasROI: the information window of a region of interest, which
// shows the region's statistics as text.
#pragma once

#include "common/imagesettings/lvinfomeasurement.h"

class CLVInfoMeasROI : public CLVDlgInfoMeasurement {
public:
    static constexpr UINT kTitle = 30678;

    // Opens the window beside the viewport.
    CLVInfoMeasROI(CWnd* viewport, CVAnnot* annot);

    // The statistics, or message 30679 when they cannot be computed.
    void UpdateInfo() override;
};
