// NVLUtils: keyword conversions that the display engine and the user
// interfaces share (zoom kind, quality, window/level text) and the test for
// images of the maker's interventional X-ray system, and the plane of an
// X-ray image.
#pragma once

#include "modelcore/windowlevel.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"

class CDDicomIOD;
class CDImage;

namespace NVLUtils {

CString ToString(CVZoom::EType type);
// Exactly "TRUE SIZE" or "ABSOLUTE"; anything else is relative.
CVZoom::EType ToZoomType(const CString& text);
CString ToString(EVQuality quality);
// Exactly "REPLICATION"; anything else is interpolation.
EVQuality ToQuality(const CString& text);
// "AUTO", "FULLRANGE", "centre width" or "centre width FUNCTION slope
// parameter"; empty for an invalid window/level.
CString ToString(const CDWindowLevel& window);
// The text form read back with the given type; unresolved (type 0) when
// it is none of the forms.
CDWindowLevel ToWindowLevel(const CString& text, EDWindowType type);
bool IsTamrixImage(const CDImage* image);

// Which view of a monoplane or biplane X-ray system an image shows.
enum EBiplaneType : int {
    BIPLANE_UNKNOWN = 0,
    MONOPLANE_FRONTAL = 1,
    MONOPLANE_LATERAL = 2,
    BIPLANE_FRONTAL = 3,
    BIPLANE_LATERAL = 4,
    BIPLANE_A = 5,
    BIPLANE_B = 6,
};
// From the maker's private plane attribute, else the third value of Image
// Type; unknown for a null object.
EBiplaneType GetBiplaneType(const CDDicomIOD* iod);

} // namespace NVLUtils
