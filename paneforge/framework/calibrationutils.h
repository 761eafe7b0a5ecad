// NCalibrationUtils: the rules that read an image's header and warn when a
// calibration of its pixel spacing would be unreliable: the table or the
// positioner moved during the acquisition, the image is derived, or its
// frames differ in geometry.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"

class CDImage;

namespace NCalibrationUtils {

// True when the attribute holds fewer than two numbers or all are equal.
bool HasVectorSameValues(const CDImage* image, NDcm::CTag tag);
// True when any number of the attribute is greater than the threshold
// (signed: negative increments never count).
bool HasIncrementsInVector(const CDImage* image, NDcm::CTag tag, double threshold);
// Table Motion is "DYNAMIC" and the increments of that axis exceed the threshold.
bool HasVerticalTableMotion(const CDImage* image, double threshold);
bool HasLateralTableMotion(const CDImage* image, double threshold);
bool HasLongitudinalTableMotion(const CDImage* image, double threshold);
bool HasTableMotion(const CDImage* image, double threshold);
// Positioner Motion is "DYNAMIC" and an angle increment exceeds 0.
bool HasSpinMotion(const CDImage* image);
// Appends the geometry and the table warning where they apply.
void GetCalibrationWarnings(const CDImage* image, RG<CString>& warnings);
// The distinct warnings in ascending text order, one per line.
CString ConcatenateWarnings(const RG<CString>& warnings);

} // namespace NCalibrationUtils
