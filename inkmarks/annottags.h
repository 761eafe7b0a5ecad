// The attributes annotations are stored with: the graphic and text object
// items of a presentation state and the workstation's private attributes
// (in dictionary form) for what those items cannot say.
#pragma once

#include "tagstream/tag.h"

namespace NAnnot {

inline constexpr NDcm::CTag tagUnformattedTextValue{0x0070, 0x0006};
inline constexpr NDcm::CTag tagAnchorPointAnnotationUnits{0x0070, 0x0004};
inline constexpr NDcm::CTag tagGraphicAnnotationUnits{0x0070, 0x0005};
inline constexpr NDcm::CTag tagBoundingBoxAnnotationUnits{0x0070, 0x0003};
inline constexpr NDcm::CTag tagBoundingBoxTopLeftHandCorner{0x0070, 0x0010};
inline constexpr NDcm::CTag tagBoundingBoxBottomRightHandCorner{0x0070, 0x0011};
inline constexpr NDcm::CTag tagBoundingBoxTextHorizontalJustification{0x0070, 0x0012};
inline constexpr NDcm::CTag tagAnchorPoint{0x0070, 0x0014};
inline constexpr NDcm::CTag tagAnchorPointVisibility{0x0070, 0x0015};
inline constexpr NDcm::CTag tagGraphicDimensions{0x0070, 0x0020};
inline constexpr NDcm::CTag tagNumberOfGraphicPoints{0x0070, 0x0021};
inline constexpr NDcm::CTag tagGraphicData{0x0070, 0x0022};
inline constexpr NDcm::CTag tagGraphicType{0x0070, 0x0023};
inline constexpr NDcm::CTag tagGraphicFilled{0x0070, 0x0024};

// Group 4105: what the workstation adds to every stored annotation.
inline constexpr NDcm::CTag tagAnnotType{0x4105, 0x1001};       // type keyword
inline constexpr NDcm::CTag tagAnnotText{0x4105, 0x1002};       // own or measured text
inline constexpr NDcm::CTag tagAnnotColor{0x4105, 0x1005};      // red, green, blue
inline constexpr NDcm::CTag tagAnnotLineStyle{0x4105, 0x1006};  // line style keyword
inline constexpr NDcm::CTag tagAnnotLabelPrefix{0x4105, 0x1007};
inline constexpr NDcm::CTag tagAnnotCreator{0x4105, 0x1008};
inline constexpr NDcm::CTag tagAnnotCreationDate{0x4105, 0x1009};
inline constexpr NDcm::CTag tagAnnotCreationTime{0x4105, 0x100A};
inline constexpr NDcm::CTag tagAnnotModifierSequence{0x4105, 0x100B};
inline constexpr NDcm::CTag tagAnnotModifier{0x4105, 0x100C};
inline constexpr NDcm::CTag tagAnnotModificationDate{0x4105, 0x100D};
inline constexpr NDcm::CTag tagAnnotModificationTime{0x4105, 0x100E};
inline constexpr NDcm::CTag tagAnnotLabelNumber{0x4105, 0x1010};
// Group 4113: whether a stored cutline set is shown.
inline constexpr NDcm::CTag tagCutlineSetVisible{0x4113, 0x1012};
// Group 4111: an image's spine label text.
inline constexpr NDcm::CTag tagSpineLabel{0x4111, 0x1001};

// The users entry of a change whose user is not known yet.
inline constexpr const wchar_t kModifiedMarker[] = L"$MODIFIED$";

} // namespace NAnnot
