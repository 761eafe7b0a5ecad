// NPlat::CDeviceMonitor: watches block devices (udev) and the mount table
// on a thread of its own and reports each change to a callback, in the
// shape of the system's device notifications: a device arriving, a device
// going, the device nodes changed (a medium changed, a mount came or went),
// or a drive asked to eject its medium.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace NPlat {

class CDeviceMonitor {
public:
    // The event codes of the system's device notifications; devCustomEvent
    // is a drive's eject button pressed while its tray is locked (udev's
    // change event with DISK_EJECT_REQUEST).
    enum EEvent : unsigned {
        devNodesChanged = 0x0007,
        devArrival = 0x8000,
        devRemoveComplete = 0x8004,
        devCustomEvent = 0x8006
    };

    // Called on the monitor's thread: the event code and the device's node
    // ("/dev/sr0") or the mount point; empty when the change names none.
    using Callback = std::function<void(unsigned event, const std::string& device)>;

    // mountTable: the mount table watched ("/proc/self/mountinfo" unless given).
    explicit CDeviceMonitor(Callback callback, std::string mountTable = std::string());
    // Stops and joins the thread.
    ~CDeviceMonitor();
    CDeviceMonitor(const CDeviceMonitor&) = delete;
    CDeviceMonitor& operator=(const CDeviceMonitor&) = delete;

    // Starts the thread; false when neither udev nor the mount table can be
    // watched. The udev monitor is optional: without it (a system without
    // udev) the mount table alone is watched.
    bool Start();
    void Stop();
    // Whether block devices are watched as well as the mount table.
    bool WatchesDevices() const;

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};

} // namespace NPlat
