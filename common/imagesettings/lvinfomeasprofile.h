// CLVInfoMeasProfile: the information window of a profile line, which draws
// the grey values along the line as a step graph with their minimum, mean
// and maximum.
#pragma once

#include "common/imagesettings/lvinfomeasurement.h"

class CLVInfoMeasProfile : public CLVDlgInfoMeasurement {
public:
    static constexpr UINT kTitle = 30677;

    // Opens the window (twice the template's size) beside the viewport.
    CLVInfoMeasProfile(CWnd* viewport, CVAnnot* annot);

    // Repaints the whole window at once.
    void UpdateInfo() override;

protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};
