// The upgrade of report settings of older versions, which kept one set of
// report settings as values of the module key, into the default profile
// (the sub-key "Default" of "Profiles"). It runs before the settings are
// first read: that reading makes the default profile's key, which marks
// the upgrade as done.
#pragma once

class CGKey;

namespace NReportsUpgrade {

// Moves the old values of the module key into the default profile and
// derives "ReportingLocal" and the profile's remote type from the old
// "ControlType". True when upgraded now or before; false when the default
// profile's key cannot be made (31766) or the move could not be stored. The
// whole move is stored in one step, or nothing of it.
bool UpgradeReportSettings(const CGKey& moduleKey);

} // namespace NReportsUpgrade
