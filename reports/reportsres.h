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

} // namespace NReportsRes
