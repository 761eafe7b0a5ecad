// The measurement information windows of the application viewport: which
// annotations have one, and the process-wide list of the open windows.
#include "common/desktop/lvviewport.h"

#include "common/imagesettings/lvinfomeasprofile.h"
#include "common/imagesettings/lvinfomeasroi.h"
#include "pixelvane/annot.h"

RG<CLVDlgInfoMeasurement*> CLVViewport::s_infoWindows;

bool CLVViewport::HasInfoWindow(CVAnnot* annot) const {
    if (!annot) return false;
    // A plain region only: shutters and window regions show no values.
    return annot->GetType() == NVAnnot::TYPE_PROFILE || annot->GetROIType() == NVAnnot::ROI_MEASURE;
}

std::unique_ptr<CLVDlgInfoMeasurement> CLVViewport::CreateInfoDialog(CVAnnot* annot) {
    if (!annot) return nullptr;
    if (annot->GetType() == NVAnnot::TYPE_PROFILE) return std::make_unique<CLVInfoMeasProfile>(this, annot);
    if (annot->GetROIType() == NVAnnot::ROI_MEASURE) return std::make_unique<CLVInfoMeasROI>(this, annot);
    return nullptr;
}

void CLVViewport::ActivateAnnotInfoWindow(CVAnnot* annot) {
    CLVDlgInfoMeasurement* own = nullptr;
    // Walks a copy: a window leaves the list as it is destroyed.
    const RG<CLVDlgInfoMeasurement*> windows = s_infoWindows;
    for (CLVDlgInfoMeasurement* window : windows) {
        if (window->GetAnnot() == annot) {
            own = window;
        } else if (!window->IsPinned()) {
            OnDestroyAnnotInfoWindow(window);
            // The window deletes itself with its window; one that never got
            // one is deleted here.
            if (window->GetSafeHwnd())
                window->DestroyWindow();
            else
                delete window;
        }
    }
    if (!own) {
        std::unique_ptr<CLVDlgInfoMeasurement> created = CreateInfoDialog(annot);
        // A window that could not be made is not listed: nothing would end it.
        if (!created || !created->GetSafeHwnd()) return;
        own = created.release();
        s_infoWindows.Add(own);
    }
    own->UpdateInfo();
}

void CLVViewport::DestroyAnnotInfoWindow(const CVAnnot* annot) {
    for (CLVDlgInfoMeasurement* window : s_infoWindows) {
        if (window->GetAnnot() != annot) continue;
        if (window->GetSafeHwnd())
            window->DestroyWindow();
        else
            delete window;
        return;
    }
}

void CLVViewport::OnDestroyAnnotInfoWindow(CLVDlgInfoMeasurement* window) {
    for (int i = 0; i < s_infoWindows.GetSize(); ++i) {
        if (s_infoWindows[i] == window) {
            s_infoWindows.RemoveAt(i);
            return;
        }
    }
}

void CLVViewport::UpdateInfoWindows() {
    // A refresh may close a window: the walk goes over a copy of the list
    // and skips windows that have left it meanwhile.
    const RG<CLVDlgInfoMeasurement*> windows = s_infoWindows;
    for (CLVDlgInfoMeasurement* window : windows) {
        bool listed = false;
        for (CLVDlgInfoMeasurement* open : s_infoWindows) listed = listed || open == window;
        if (listed) window->UpdateInfo();
    }
}
