/*
 * Shows a region's statistics as text: the constructor opens the window through the base class,
 * and each UpdateInfo computes the statistics anew, so nothing is kept between calls.
 */
#include "common/imagesettings/lvinfomeasroi.h"

#include "pixelvane/annot.h"
#include "pixelvane/statistics.h"
#include "widgetry/msgstr.h"

CLVInfoMeasROI::CLVInfoMeasROI(CWnd* viewport, CVAnnot* annot) : CLVDlgInfoMeasurement(viewport, annot) {
    CreateInfoWindow(true, CUIMsgStr(kTitle, 0), 1, 1);
}

void CLVInfoMeasROI::UpdateInfo() {
    CString text = CUIMsgStr(kNoStatistics, 0);
    if (m_annot) {
        CVStatistics statistics;
        if (m_annot->ComputeStatistics(&statistics)) text = statistics.GetFormattedValue();
    }
    if (m_text.GetSafeHwnd()) m_text.SetWindowText(text);
    // Erases and repaints at once, children included, instead of waiting for the next WM_PAINT.
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}
