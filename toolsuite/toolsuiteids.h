// The numbers of ToolSuite's resources and commands: menus, dialog
// templates, bitmaps and texts of its language bundles, and the command ids
// its menu and cards send.
#pragma once

namespace NToolSuiteIds {

// The menu every desktop's menu bar receives.
inline constexpr unsigned kMenuGeneric = 30020;
// Customise toolbars and shortcuts; left out for users who may not customise.
inline constexpr unsigned kCmdCustomize = 30121;

// The window card: its template, its tab's picture and the picture of its
// region-of-interest button.
inline constexpr unsigned kTemplateWindowCard = 30129;
inline constexpr unsigned kTabWindowCard = 30115;
inline constexpr unsigned kBitmapWindowFromRoi = 30138;

// Labels of the window card's two values: width and centre, minimum and maximum.
inline constexpr unsigned kTextWidth = 30708;
inline constexpr unsigned kTextCentre = 30709;
inline constexpr unsigned kTextMinimum = 30710;
inline constexpr unsigned kTextMaximum = 30711;
// The names of the window functions 0 to 6, in that order.
inline constexpr unsigned kTextWindowFunctionFirst = 30789;

// The question before a zoom preset is removed (one slot: its name), its
// caption, and the description of the zoom preset commands.
inline constexpr unsigned kTextRemoveZoomPreset = 30737;
inline constexpr unsigned kTextRemoveZoomPresetCaption = 30738;
inline constexpr unsigned kTextZoomCommand = 10810;

// The cine speed window's template, and the speed text (one slot: the speed).
inline constexpr unsigned kTemplateCineSpeed = 30400;
inline constexpr unsigned kTextCineSpeed = 30951;
namespace NCineSpeed {
inline constexpr unsigned kSlow = 651;
inline constexpr unsigned kFast = 652;
inline constexpr unsigned kSlider = 650;
} // namespace NCineSpeed

// The cine link could not take its master, and the caption.
inline constexpr unsigned kTextCineLinkFailed = 10022;
inline constexpr unsigned kTextCineLinkFailedCaption = 10032;

// The mask types (shutter, inverted window region) and the entry of an empty key note.
inline constexpr unsigned kTextMaskShutter = 30647;
inline constexpr unsigned kTextMaskInvertedRoi = 30649;
inline constexpr unsigned kTextEmptyKeyNote = 30671;

// Commands the window card's buttons send on.
inline constexpr unsigned kCmdPaletteColor = 10116;
inline constexpr unsigned kCmdInvert = 10985;
inline constexpr unsigned kCmdWindowFromRoi = 10100;
// The first of the window-function commands (10110 + function).
inline constexpr unsigned kCmdWindowFunctionFirst = 10110;

// The controls of the window card.
namespace NWindowCard {
inline constexpr unsigned kPaletteName = 658;
inline constexpr unsigned kPaletteButton = 10116;
inline constexpr unsigned kPalette = 634;
inline constexpr unsigned kGroup = 520;
inline constexpr unsigned kInvert = 10985;
inline constexpr unsigned kFromRoi = 10100;
inline constexpr unsigned kPresetGroup = 535;
inline constexpr unsigned kPresets = 30512;
inline constexpr unsigned kAddDelete = 522;
inline constexpr unsigned kFirstLabel = 524;
inline constexpr unsigned kFirst = 523;
inline constexpr unsigned kFirstSpin = 525;
inline constexpr unsigned kSecondLabel = 526;
inline constexpr unsigned kSecond = 527;
inline constexpr unsigned kSecondSpin = 528;
inline constexpr unsigned kFunctionLabel = 530;
inline constexpr unsigned kFunctions = 531;
inline constexpr unsigned kSlopeLabel = 532;
inline constexpr unsigned kSlope = 533;
inline constexpr unsigned kSlopeValue = 668;
inline constexpr unsigned kParamLabel = 534;
inline constexpr unsigned kParam = 536;
inline constexpr unsigned kParamValue = 669;
// The template's place of the range bar, which takes its id.
inline constexpr unsigned kRangeBar = 529;
} // namespace NWindowCard

// The cutline commands: the sets shown and the display mode.
namespace NCutlines {
inline constexpr unsigned kFirstLastOnly = 642;
inline constexpr unsigned kShowAll = 643;
inline constexpr unsigned kHideAll = 644;
inline constexpr unsigned kModeAll = 645;
inline constexpr unsigned kModeDisplayed = 646;
inline constexpr unsigned kModeNone = 647;
// One command per set position, 0 to 99.
inline constexpr unsigned kSetFirst = 30412;
inline constexpr unsigned kSetLast = 30511;
inline constexpr int kSetCount = 100;
} // namespace NCutlines

} // namespace NToolSuiteIds
