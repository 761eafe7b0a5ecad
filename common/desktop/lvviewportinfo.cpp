// The measurement information windows of the application viewport: which
// annotations have one, and the process-wide list of the open windows.
#include "common/desktop/lvviewport.h"

RG<CLVDlgInfoMeasurement*> CLVViewport::s_infoWindows;

bool CLVViewport::HasInfoWindow(CVAnnot* annot) const {
    (void)annot;
    return false;
}

// CreateInfoDialog is defined with the information windows, whose class it
// needs complete; nothing calls it while there are none.

void CLVViewport::ActivateAnnotInfoWindow(CVAnnot* annot) { (void)annot; }

void CLVViewport::DestroyAnnotInfoWindow(const CVAnnot* annot) { (void)annot; }

void CLVViewport::OnDestroyAnnotInfoWindow(CLVDlgInfoMeasurement* window) { (void)window; }

void CLVViewport::UpdateInfoWindows() {}
