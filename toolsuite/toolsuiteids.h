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

// The cards beside the window card: their templates and tab pictures.
inline constexpr unsigned kTemplateCineCard = 30127;
inline constexpr unsigned kTabCineCard = 30122;
inline constexpr unsigned kTemplateZoomCard = 30128;
inline constexpr unsigned kTabZoomCard = 30125;
inline constexpr unsigned kTemplateAnnotationCard = 30130;
inline constexpr unsigned kTabAnnotationCard = 30123;
inline constexpr unsigned kTemplateMaskCard = 30541;
inline constexpr unsigned kTabMaskCard = 30652;
inline constexpr unsigned kTemplateCutlinesCard = 30383;
inline constexpr unsigned kTabCutlinesCard = 30394;

// The cine card's texts: the set speed and the measured speed (one slot
// each) and the measured speed while paused.
inline constexpr unsigned kTextSetSpeed = 30694;
inline constexpr unsigned kTextMeasuredSpeed = 30695;
inline constexpr unsigned kTextPaused = 30696;
// The zoom card's texts: true size, and the factor (one slot).
inline constexpr unsigned kTextTrueSize = 30698;
inline constexpr unsigned kTextZoomFactor = 30699;
// The arrows of the zoom card's flip and rotate buttons.
inline constexpr unsigned kBitmapRotateRight = 30111;
inline constexpr unsigned kBitmapRotateLeft = 30112;
inline constexpr unsigned kBitmapFlipVertical = 30113;
inline constexpr unsigned kBitmapFlipHorizontal = 30114;

namespace NCineCard {
inline constexpr unsigned kStackMode = 10754;
inline constexpr unsigned kLast = 30015;
inline constexpr unsigned kLastLabel = 30014;
inline constexpr unsigned kFirstLabel = 30012;
inline constexpr unsigned kSetSpeed = 30011;
inline constexpr unsigned kMeasured = 30009;
inline constexpr unsigned kPlayGroup = 30005;
inline constexpr unsigned kSweep = 10026;
inline constexpr unsigned kForward = 10027;
inline constexpr unsigned kBackward = 10025;
inline constexpr unsigned kSpeed = 650;
inline constexpr unsigned kFirstSpin = 30019;
inline constexpr unsigned kFirst = 30013;
inline constexpr unsigned kLastSpin = 30021;
inline constexpr unsigned kPlay = 10021;
inline constexpr unsigned kStop = 10024;
inline constexpr unsigned kPause = 10023;
inline constexpr unsigned kTag = 10540;
inline constexpr unsigned kEndLink = 10103;
inline constexpr unsigned kLinkGroup = 569;
} // namespace NCineCard

namespace NZoomCard {
inline constexpr unsigned kZoomGroup = 500;
inline constexpr unsigned kRelative = 501;
inline constexpr unsigned kAbsolute = 502;
inline constexpr unsigned kTrueSize = 10090;
inline constexpr unsigned kPreset1 = 504;
inline constexpr unsigned kPreset4 = 507;
inline constexpr unsigned kSlider = 508;
inline constexpr unsigned kText = 509;
inline constexpr unsigned kMagnifier = 10013;
inline constexpr unsigned kQualityGroup = 510;
inline constexpr unsigned kLinear = 10047;
inline constexpr unsigned kPixel = 10048;
inline constexpr unsigned kOrientGroup = 511;
inline constexpr unsigned kFlipHorizontal = 10028;
inline constexpr unsigned kFlipVertical = 10029;
inline constexpr unsigned kRotateLeft = 10030;
inline constexpr unsigned kRotateRight = 10031;
// The zoom commands a preset becomes: relative and absolute 1x to 4x.
inline constexpr unsigned kCmdRelativeFirst = 10009;
inline constexpr unsigned kCmdAbsoluteFirst = 10014;
} // namespace NZoomCard

namespace NAnnotationCard {
// The buttons in their order; every one is a viewport command but the frames.
inline constexpr unsigned kControls[] = {530,   10088, 10034, 531,   10035, 10036, 10089, 10042,
                                         10049, 532,   10038, 10039, 10040, 10041, 533,   10043,
                                         10044, 10045, 10046, 10536, 10553, 10563};
inline constexpr unsigned kLevelNone = 10043;
inline constexpr unsigned kShowImage = 10046;
inline constexpr unsigned kShowLabels = 10536;
inline constexpr unsigned kShowUserInfo = 10553;
inline constexpr unsigned kDistance = 10036;
} // namespace NAnnotationCard

namespace NMaskCard {
inline constexpr unsigned kTypeLabel = 534;
inline constexpr unsigned kType = 622;
inline constexpr unsigned kCreateFirst = 10541;
inline constexpr unsigned kCreateLast = 10544;
inline constexpr unsigned kStateLabel = 535;
inline constexpr unsigned kStateNone = 10545;
inline constexpr unsigned kStateShow = 10546;
inline constexpr unsigned kStateActivate = 10547;
} // namespace NMaskCard

namespace NCutlinesCard {
inline constexpr unsigned kFrame = 639;
inline constexpr unsigned kList = 640;
inline constexpr unsigned kLabel = 648;
} // namespace NCutlinesCard

// Storing and deleting window presets: the button's two texts, the name
// proposed for a window that is not linear (two slots: maximum, minimum),
// the refusals of an empty or used name, the question whether the
// modality's presets become the body part's (two slots: modality, body
// part), the caption, and the note that deleting changed the preset group
// (two slots: before, after) with its caption.
namespace NWindowPresets {
inline constexpr unsigned kTextAdd = 30819;
inline constexpr unsigned kTextDelete = 30820;
inline constexpr unsigned kTextNonLinearName = 30801;
inline constexpr unsigned kTextEmptyName = 30700;
inline constexpr unsigned kTextCopyQuestion = 30701;
inline constexpr unsigned kTextNameInUse = 30702;
inline constexpr unsigned kTextCaption = 30704;
inline constexpr unsigned kTextGroupChangedCaption = 30706;
inline constexpr unsigned kTextGroupChanged = 30707;
} // namespace NWindowPresets

// The filter card: template, tab picture, its frame and its texts (no set,
// a named set with one slot, the name that counts as none, and the reset
// button's first text); the warning logged for an image without filters.
namespace NFilterCard {
inline constexpr unsigned kTemplate = 30131;
inline constexpr unsigned kTab = 30126;
inline constexpr unsigned kFrame = 540;
inline constexpr unsigned kTextNoSet = 30653;
inline constexpr unsigned kTextSet = 30655;
inline constexpr unsigned kTextUnnamedSet = 30656;
inline constexpr unsigned kTextReset = 30697;
inline constexpr int kLogNoFilters = 31360;
} // namespace NFilterCard

// The layout card: template, tab picture and its controls.
namespace NLayoutCard {
inline constexpr unsigned kTemplate = 30132;
inline constexpr unsigned kTab = 30124;
inline constexpr unsigned kFrame = 552;
inline constexpr unsigned kLayoutName = 200;
inline constexpr unsigned kPresStatesPlace = 666;
inline constexpr unsigned kBarsFrame = 556;
inline constexpr unsigned kShowThumbnails = 30345;
inline constexpr unsigned kShowSelector = 30349;
inline constexpr unsigned kShowReport = 30347;
inline constexpr unsigned kButtonsPlace = 553;
inline constexpr unsigned kKeyImagesPlace = 554;
inline constexpr unsigned kPluginPlace = 555;
} // namespace NLayoutCard

} // namespace NToolSuiteIds
