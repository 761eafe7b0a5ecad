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

} // namespace NReportsRes
