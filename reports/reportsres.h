// The resource ids of the reporting module: its menus, dialog templates,
// controls, commands and texts in its language bundles.
#pragma once

#include "platform/types.h"

namespace NReportsRes {

// Commands of the module's menus.
constexpr UINT kCmdReportSelection = 26001;
constexpr UINT kCmdPrintReports = 26003;
constexpr UINT kCmdConfigure = 26004;

// Menus contributed to the host's popup menus: the worklist selection, the
// data selector's desktop menu and the viewer's viewport.
constexpr UINT kMenuWorklistSelection = 26400;
constexpr UINT kMenuSelectorDesktop = 26401;
constexpr UINT kMenuViewport = 26402;

// The information pane of HIS/RIS reports and its text.
constexpr UINT kTemplateDetachedInfo = 26110;
constexpr int kCtrlInfoText = 1010;

// The choice of a profile for one study status.
constexpr UINT kTemplateSelectProfile = 26414;
constexpr int kCtrlSelectProfileText = 1102;
constexpr int kCtrlSelectProfileList = 1092;
constexpr int kCtrlHelp = 57670;
// "Please select a profile for status %1".
constexpr UINT kStrSelectProfileFor = 26245;

// The report editors: the browser editor with its browser, the plain-text
// editor with its edit control.
constexpr UINT kTemplateBrowserEditor = 26109;
constexpr int kCtrlBrowser = 1031;
constexpr UINT kTemplatePlainTextEditor = 26112;
constexpr int kCtrlPlainText = 1030;
// The structured-report editor and its browser.
constexpr UINT kTemplateXmlEditor = 26418;
constexpr int kCtrlXmlBrowser = 1130;
// The structured report pane: the editor's place, the status shown or chosen, a button.
constexpr UINT kTemplateStructuredReport = 26417;
constexpr int kCtrlReportPlaceholder = 1129;
constexpr int kCtrlStatusLabel = 1029;
constexpr int kCtrlStatusCombo = 1028;
constexpr int kCtrlAmend = 1065;
// The structured info pane: the choice of report and the viewer's place.
constexpr UINT kTemplateStructuredInfo = 26419;
constexpr int kCtrlReportChoice = 1136;
constexpr int kCtrlInfoPlaceholder = 1137;
// The report pane of HIS/RIS reports: the caption, the text shown or
// amended in place, the amend button (status controls as above).
constexpr UINT kTemplateDetachedReport = 26111;
constexpr int kCtrlReportCaption = 1030;
constexpr int kCtrlReportText = 1071;
// Captions: a new report, an authorised one, amendment %1.
constexpr UINT kStrNewReport = 26237;
constexpr UINT kStrAuthorizedReport = 26238;
constexpr UINT kStrAmendment = 26239;
// The text of a first report; the text shown when the editor refuses a
// report; the text shown when the reports could not be fetched; the text
// handed on with that load.
constexpr UINT kStrFirstReport = 26241;
constexpr UINT kStrReportNotShown = 26242;
constexpr UINT kStrNotFetchedShown = 26243;
constexpr UINT kStrNotFetched = 26244;
// Message box types of the editors' questions and notes.
constexpr UINT kBoxOk = 0x0;
constexpr UINT kBoxYesNo = 0x4;
constexpr UINT kBoxExclamation = 0x30;
// "The tag values could not be filled into the report page."
constexpr UINT kStrTagsNotSet = 26201;
// "The report text could not be filled into the report page."
constexpr UINT kStrTextNotSet = 26202;
constexpr UINT kStrEditorCaption = 26203;
// "The report has %1 characters ... keep it?" and its caption.
constexpr UINT kStrTextTooLong = 26204;
constexpr UINT kStrTextTooLongCaption = 26205;
// The plain-text editor: the text limit, and printing without a printer or job.
constexpr UINT kStrTextLimit = 26206;
constexpr UINT kStrTextLimitCaption = 26207;
constexpr UINT kStrNoPrinter = 26208;
constexpr UINT kStrPrintCaption = 26209;
constexpr UINT kStrPrintJobFailed = 26210;
// Links of report pages: a malformed image reference, a malformed frame number.
constexpr UINT kStrBadImageReference = 26246;
constexpr UINT kStrBadFrameReference = 26247;

// The report windows: a child dialog holding the tab control of the reports.
constexpr UINT kTemplateReportWindow = 26103;
constexpr int kCtrlReportTabs = 1002;
// The report dialogs: the browser dialog with its browser (kCtrlBrowser),
// the dialog with panes and the placeholder of its panes.
constexpr UINT kTemplateBrowserReport = 26104;
constexpr UINT kTemplateDicomReport = 26108;
constexpr int kCtrlPanePlaceholder = 1026;
// The modal reporting dialog: the report window's place and its buttons.
constexpr UINT kTemplateReportingModal = 26105;
constexpr int kCtrlModalPlaceholder = 1024;
constexpr int kCtrlNextItem = 1032;
constexpr int kCtrlPreviousItem = 1033;
constexpr int kCtrlCloseReports = 1034;
constexpr int kCtrlPrintReport = 1035;
constexpr int kCtrlViewImages = 1077;
// The question whether to save a changed report, and its answers.
constexpr UINT kTemplateSaveReport = 26405;
constexpr int kCtrlSaveIcon = 1074;
constexpr int kCtrlSaveTitle = 1052;
constexpr int kSaveThis = 1047;
constexpr int kSaveAll = 1048;
constexpr int kSaveNotThis = 1049;
constexpr int kSaveNoneLeave = 1050;
constexpr int kSaveCancel = 1051;
// The choice of the reports to print: printer set-up, the list's place, the list.
constexpr UINT kTemplatePrintReport = 26410;
constexpr int kCtrlPrinterSetup = 1077;
constexpr int kCtrlPrintPlaceholder = 1075;
constexpr int kCtrlPrintList = 1076;

// Messages of the reporter and the modal dialog.
constexpr UINT kStrReportingCaption = 26212;
constexpr UINT kStrSaveFailed = 26218; // %1 the title
constexpr UINT kStrSaveCaption = 26219;
constexpr UINT kStrReloadFailed = 26220; // %1 the title
constexpr UINT kStrAddLoadFailed = 26221;
constexpr UINT kStrAddFailed = 26222;
constexpr UINT kStrShowFailed = 26223;
constexpr UINT kStrNoPatient = 26224;
constexpr UINT kStrReportNotSet = 26225;
constexpr UINT kStrModalFailed = 26226;
constexpr UINT kStrPrintReportsCaption = 26227;
constexpr UINT kStrStudyNotPrinted = 26228; // %1 the number, %2 the count
constexpr UINT kStrNonePrinted = 26230;
constexpr UINT kStrSomePrinted = 26229; // %1 how many were printed
constexpr UINT kStrPrintStoppedCaption = 26231;
constexpr UINT kStrReportNotPrinted = 26240;
constexpr UINT kStrBadLink = 26252; // %1 the reason
constexpr UINT kStrLinkCaption = 26253;
constexpr UINT kStrImageNotFound = 26254;
constexpr UINT kStrFrameNotFound = 26255;
constexpr UINT kStrNoPatientInFile = 26256;
constexpr UINT kStrNoDialogForStatus = 26257;
constexpr UINT kStrAddReportFailed = 26258;
constexpr UINT kStrSeveralReports = 26259;
constexpr UINT kStrNoDialogForSet = 26260;
constexpr UINT kStrViewAllImages = 26261;
constexpr UINT kStrViewImages = 26262;
constexpr UINT kStrNoImageLinks = 26263;

// The reporting configuration: the profile name checks (caption, empty
// name, name in use with %1 the name), the delete question (%1 the name)
// and its caption.
constexpr UINT kStrProfileNameCaption = 26232;
constexpr UINT kStrProfileNameEmpty = 26233;
constexpr UINT kStrDeleteProfile = 26234;
constexpr UINT kStrDeleteProfileCaption = 26235;
constexpr UINT kStrProfileNameInUse = 26236;

// Opening the reports of a worklist selection: nothing selected, no study,
// too many studies, no reporter, no next or previous entry; the load-result
// dialogs' title and text, a refused study, a study ready for reporting.
constexpr UINT kStrNothingSelected = 26211;
constexpr UINT kStrNoStudies = 26213;
constexpr UINT kStrTooManyStudies = 26214;
constexpr UINT kStrNoReporter = 26215;
constexpr UINT kStrNoNextItem = 26216;
constexpr UINT kStrNoPreviousItem = 26217;
constexpr UINT kStrLoadResultTitle = 26248;
constexpr UINT kStrLoadResultText = 26249;
constexpr UINT kStrAccessRefused = 26250;
constexpr UINT kStrReadyForReporting = 26251;

} // namespace NReportsRes
