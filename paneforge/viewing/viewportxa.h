// What a viewport asks before measuring on an X-ray angiography image,
// whose pixel spacing lies at the detector rather than at the patient.
#pragma once

class CDImage;
class CWnd;

namespace NViewportAnnot {

// The single-plane and biplane X-ray angiography classes.
bool IsAngiography(const CDImage* image);
// Shows the image's calibration warnings, when it has any; false when the
// user stops there.
bool ConfirmCalibrationWarnings(const CDImage* image, CWnd* parent);

} // namespace NViewportAnnot
