// The automatic and full-range windows of an image: from the modality values
// its frame holds, and from every value its stored bits can hold. (The image
// data object will keep them per image; until then they are worked out here.)
#pragma once

class CDImage;
class CDModalityLUT;
class CDWindowLevel;

namespace NVImageWindows {

// Unresolved (type automatic, no range) for a colour frame or one that
// cannot be decoded.
CDWindowLevel GetAutoWindowLevel(const CDImage& image, int frame, const CDModalityLUT& modality);
CDWindowLevel GetFullRangeWindowLevel(const CDImage& image, const CDModalityLUT& modality);

} // namespace NVImageWindows
