// The control ids of the protocol editor's dialog (template 19471).
#pragma once

namespace NHPEditorIds {

// The four ids after this one have no constants of their own. A sixth frame would collide with
// kLevelSeries at 19479.
constexpr int kFrameFirst = 19474; // the five group frames, to 19478
constexpr int kLevelSeries = 19479;
constexpr int kLevelViewports = 19480;
constexpr int kShowTooltabs = 19481;
constexpr int kShowThumbnails = 19482;
constexpr int kShowSelector = 19483;
constexpr int kShowReports = 19484;
constexpr int kPinGiven = 19485;
constexpr int kKeyImagesOnly = 19486;
constexpr int kScopeGiven = 19487;
constexpr int kUndo = 19488;
constexpr int kWizard = 19489;
constexpr int kFineTuning = 19490;
// A button's position in the group is its id minus this one: kModeWindow is 19498 - 19491 = 7, the
// eighth button, and kModeTimeOrder is 15, the last.
constexpr int kModeFirst = 19491; // the sixteen mode buttons, to 19506
constexpr int kModeLast = 19506;
constexpr int kModeWindow = 19498;
constexpr int kModeOrientation = 19501;
constexpr int kModePlugIn = 19502;
constexpr int kModePin = 19503;
constexpr int kModeCine = 19504;
constexpr int kModeCriterion = 19505;
// This is the same id as kModeLast. The next number belongs to kScope, so the range cannot grow at
// its end without renumbering.
constexpr int kModeTimeOrder = 19506;
constexpr int kScope = 19507;
constexpr int kWindowKind = 19508;
constexpr int kWindowFunction = 19509;
constexpr int kZoomType = 19510;
constexpr int kAnnotation = 19511;
constexpr int kPinSets = 19512;
constexpr int kCineType = 19513;
constexpr int kCineDirection = 19514;
constexpr int kTag = 19515;
constexpr int kOperator = 19516;
constexpr int kRowLetters = 19517;
constexpr int kColumnLetters = 19518;
constexpr int kPlugIn = 19519;
constexpr int kTimeOrder = 19520;
constexpr int kAreaInfo = 19521;
constexpr int kName = 19522;
constexpr int kGridRows = 19523;
constexpr int kGridColumns = 19524;
constexpr int kCentre = 19525;
constexpr int kWidth = 19526;
constexpr int kParameter1 = 19527;
constexpr int kParameter2 = 19528;
constexpr int kZoomFactor = 19529;
constexpr int kCineSpeed = 19530;
constexpr int kValues = 19531;
constexpr int kSpinRows = 19532;
constexpr int kSpinColumns = 19533;
// Width comes before centre here, but after it among the fields above. The distance from field to
// spin is thus 8 for the width, 10 for the centre and 9 for the others, so a spin id cannot be
// computed with one fixed offset.
constexpr int kSpinWidth = 19534;
constexpr int kSpinCentre = 19535;
constexpr int kSpinParameter1 = 19536;
constexpr int kSpinParameter2 = 19537;
constexpr int kSpinZoomFactor = 19538;
constexpr int kSpinCineSpeed = 19539;
constexpr int kMiniatureFrame = 19540;
constexpr int kLabelFirst = 19541; // the labels, to 19549, and 19551
constexpr int kLabelCentre = 19544;
constexpr int kLabelWidth = 19545;
constexpr int kLabelFunction = 19546;
constexpr int kLabelParameter1 = 19547;
constexpr int kLabelParameter2 = 19548;
constexpr int kLabelZoomFactor = 19549;
// The number 19550 is skipped, so a loop over the labels needs this id as a separate case.
constexpr int kLabelCineSpeed = 19551;
// This is the value of MFC's ID_HELP, and the fine-tuning dialog uses it too.
constexpr int kHelp = 57670;
// This id and the next lie far outside the block above, so a loop over that block does not reach
// them.
constexpr int kCineGiven = 33144;
constexpr int kCineNotGiven = 33145;

} // namespace NHPEditorIds
