// The ids of processes, users and groups as the platform's interfaces take
// them: the system's own types (checked where the platform calls the
// system), without the system's headers.
#pragma once

namespace NPlat {

using UnixProcessId = int;
using UnixUserId = unsigned int;
using UnixGroupId = unsigned int;
// No group: what a call that takes a group leaves to the owner alone.
constexpr UnixGroupId kNoUnixGroup = static_cast<UnixGroupId>(-1);

} // namespace NPlat
