// The choice of a report pane's editor from the profile and the setting
// "ReportingLocal": plain text, a report page, or none (XML reports get
// their own editor from the pane).
#pragma once

#include <memory>

class CReportEditor;
class CReportSettingProfile;

// A new editor, not yet created as a window; null when the profile asks
// for no editor made here.
std::unique_ptr<CReportEditor> CreateReportEditor(bool readOnly, CReportSettingProfile* profile);
