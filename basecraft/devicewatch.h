// NGDeviceWatch: the platform's device monitor, run while someone wants
// device changes; each change reaches the observers of CGMsgDeviceChange
// on the user-interface thread, as the system's device notifications do.
#pragma once

namespace NGDeviceWatch {

// The first holder starts the monitor; false when it could not start.
bool Acquire();
// The last holder stops it.
void Release();

} // namespace NGDeviceWatch
