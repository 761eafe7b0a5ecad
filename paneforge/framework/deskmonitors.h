// Which monitors a desktop spreads over, from its "MonitorGroups" and
// "Monitor ID(s)" settings: lists of 0-based monitor indexes in the order
// the desktop makes its windows.
#pragma once

#include "platform/cstring.h"

#include <vector>

class CCtlMonitorSystem;

namespace NUIDeskMonitors {

// Every run of digits is a 1-based group number; the monitors of each
// existing group in turn, from the group's first monitor upward.
std::vector<int> FromGroups(const CCtlMonitorSystem& system, const CString& groups);
// "first last" (1-based): first clamped to the monitors, last not below
// first nor beyond the last monitor; one number: that monitor; none: all.
std::vector<int> FromIds(const CCtlMonitorSystem& system, const CString& ids);

} // namespace NUIDeskMonitors
