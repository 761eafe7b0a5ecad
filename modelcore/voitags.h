// Internal: the tags of the lookup tables, window settings, palettes and
// presentation states that the object model reads and writes.
#pragma once

#include "tagstream/tag.h"

namespace NVoiTags {

using NDcm::CTag;

inline constexpr CTag tagWindowCenter{0x0028, 0x1050};
inline constexpr CTag tagWindowWidth{0x0028, 0x1051};
inline constexpr CTag tagRescaleIntercept{0x0028, 0x1052};
inline constexpr CTag tagRescaleSlope{0x0028, 0x1053};
inline constexpr CTag tagRescaleType{0x0028, 0x1054};
inline constexpr CTag tagWindowExplanation{0x0028, 0x1055};
inline constexpr CTag tagVOILUTFunction{0x0028, 0x1056};
inline constexpr CTag tagRedDescriptor{0x0028, 0x1101};
inline constexpr CTag tagGreenDescriptor{0x0028, 0x1102};
inline constexpr CTag tagBlueDescriptor{0x0028, 0x1103};
inline constexpr CTag tagPaletteUID{0x0028, 0x1199};
inline constexpr CTag tagRedData{0x0028, 0x1201};
inline constexpr CTag tagGreenData{0x0028, 0x1202};
inline constexpr CTag tagBlueData{0x0028, 0x1203};
inline constexpr CTag tagModalityLUTSequence{0x0028, 0x3000};
inline constexpr CTag tagLUTDescriptor{0x0028, 0x3002};
inline constexpr CTag tagLUTExplanation{0x0028, 0x3003};
inline constexpr CTag tagModalityLUTType{0x0028, 0x3004};
inline constexpr CTag tagLUTData{0x0028, 0x3006};
inline constexpr CTag tagVOILUTSequence{0x0028, 0x3010};
inline constexpr CTag tagSoftcopyVOILUTSequence{0x0028, 0x3110};
inline constexpr CTag tagPresentationLUTSequence{0x2050, 0x0010};
inline constexpr CTag tagPresentationLUTShape{0x2050, 0x0020};
inline constexpr CTag tagImageHorizontalFlip{0x0070, 0x0041};
inline constexpr CTag tagImageRotation{0x0070, 0x0042};
inline constexpr CTag tagGraphicLayerSequence{0x0070, 0x0060};
inline constexpr CTag tagGraphicLayerOrder{0x0070, 0x0062};
inline constexpr CTag tagContentLabel{0x0070, 0x0080};
inline constexpr CTag tagContentDescription{0x0070, 0x0081};
inline constexpr CTag tagPresentationCreationDate{0x0070, 0x0082};
inline constexpr CTag tagPresentationCreationTime{0x0070, 0x0083};
inline constexpr CTag tagContentCreatorName{0x0070, 0x0084};
inline constexpr CTag tagDisplayedAreaTopLeft{0x0070, 0x0052};
inline constexpr CTag tagDisplayedAreaBottomRight{0x0070, 0x0053};
inline constexpr CTag tagDisplayedAreaSelectionSequence{0x0070, 0x005A};
inline constexpr CTag tagPresentationSizeMode{0x0070, 0x0100};
inline constexpr CTag tagPresentationPixelSpacing{0x0070, 0x0101};
inline constexpr CTag tagPresentationPixelAspectRatio{0x0070, 0x0102};
inline constexpr CTag tagPhotometricInterpretation{0x0028, 0x0004};
inline constexpr CTag tagPixelSpacing{0x0028, 0x0030};
inline constexpr CTag tagPixelAspectRatio{0x0028, 0x0034};
inline constexpr CTag tagReferencedSeriesSequence{0x0008, 0x1115};
inline constexpr CTag tagLaterality{0x0020, 0x0060};
inline constexpr CTag tagReferencedFrameNumber{0x0008, 0x1160};
// The workstation's private palette of a window setting and its name.
inline constexpr CTag tagPrivatePaletteSequence{0x4107, 0x1001};
inline constexpr CTag tagPrivatePaletteName{0x4105, 0x100F};

} // namespace NVoiTags
