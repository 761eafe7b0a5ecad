/*
 * Decides whether images of one series may be dropped into another by comparing Modality and Frame
 * of Reference UID.
 */
#include "paneforge/viewing/thumbnails/pictorialserieshook.h"

#include "paneforge/viewing/thumbnails/risitem.h"
#include "tagstream/tag.h"

bool CUIPictorialSeriesHook::CheckSeries(const CRisItem& sourceSeries, const CRisItem& targetSeries) const {
    if (!sourceSeries.IsValid() || !targetSeries.IsValid()) return false;
    // An empty target accepts before Modality is read, so even a source without one can fill it.
    if (targetSeries.GetChildCount() == 0) return true;
    constexpr NDcm::CTag tagModality{0x0008, 0x0060};
    constexpr NDcm::CTag tagFrameOfReference{0x0020, 0x0052};
    const CString modality = sourceSeries.GetString(tagModality);
    return !modality.IsEmpty() && modality == targetSeries.GetString(tagModality) &&
           sourceSeries.GetUID(tagFrameOfReference) == targetSeries.GetUID(tagFrameOfReference);
}
