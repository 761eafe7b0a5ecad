// NVLUtils: keyword conversions that the display engine and the user
// interfaces share (zoom kind, quality, window/level text) and the test for
// images of the maker's interventional X-ray system.
#pragma once

#include "modelcore/windowlevel.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"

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

} // namespace NVLUtils
