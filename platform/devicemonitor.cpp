/*
 * Turns udev events and mount table changes into callback calls on one worker thread. Start opens
 * what can be watched, takes the present mounts as the baseline and launches Run, which sleeps in
 * poll on a wake pipe, the mount table and the udev socket. Stop writes a byte to the pipe and
 * joins the thread, so the callback must not call it. A later Start uses the same pipe and udev
 * monitor again. Start and Stop take no lock and belong to one controlling thread.
 */
#include "platform/devicemonitor.h"

#include <libudev.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace NPlat {

namespace {

// The mount points of a mountinfo table (the fifth field of each line).
std::set<std::string> ReadMountPoints(const std::string& path) {
    // A set holds a point once, so a second mount over the same point does not show as a change.
    std::set<std::string> points;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point;
        if (fields >> id >> parent >> devno >> root >> point) points.insert(point);
    }
    return points;
}

} // namespace

struct CDeviceMonitor::SImpl {
    Callback callback;
    std::string mountTable;
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int mountFd = -1;
    int wake[2] = {-1, -1};
    std::set<std::string> mounts;
    std::thread thread;

    ~SImpl() {
        // Runs after the thread is joined, since Run uses these descriptors without a lock.
        if (monitor) udev_monitor_unref(monitor);
        if (context) udev_unref(context);
        if (mountFd != -1) ::close(mountFd);
        for (int fd : wake) {
            if (fd != -1) ::close(fd);
        }
    }

    void OpenUdev() {
        context = udev_new();
        if (!context) return;
        monitor = udev_monitor_new_from_netlink(context, "udev");
        if (monitor && udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", nullptr) >= 0 &&
            udev_monitor_enable_receiving(monitor) >= 0)
            return;
        // A half-made monitor is dropped, and the null pointer tells Start and Run to go on with
        // the mount table alone.
        if (monitor) udev_monitor_unref(monitor);
        monitor = nullptr;
    }

    void ReadDevice() {
        udev_device* device = udev_monitor_receive_device(monitor);
        if (!device) return;
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        unsigned event = devNodesChanged;
        if (action && std::strcmp(action, "add") == 0) event = devArrival;
        if (action && std::strcmp(action, "remove") == 0) event = devRemoveComplete;
        if (action && std::strcmp(action, "change") == 0) {
            const char* eject = udev_device_get_property_value(device, "DISK_EJECT_REQUEST");
            if (eject && std::strcmp(eject, "1") == 0) event = devCustomEvent;
        }
        // Copied before the unref, because the node string belongs to the device.
        const std::string name = node ? node : "";
        udev_device_unref(device);
        callback(event, name);
    }

    // Reads the whole table anew and compares it with the last set. With {/, /a} before and {/,
    // /b} now, it reports /b arriving, then /a going.
    void ReadMounts() {
        std::set<std::string> now = ReadMountPoints(mountTable);
        // A table that no longer reads (its namespace gone) is no news of
        // every mount going: it is not watched any more.
        if (now.empty()) {
            ::close(mountFd);
            // poll skips a negative descriptor, so Run goes on with udev only; a later Start tries
            // to open the table again.
            mountFd = -1;
            return;
        }
        for (const std::string& point : now) {
            if (!mounts.count(point)) callback(devArrival, point);
        }
        for (const std::string& point : mounts) {
            if (!now.count(point)) callback(devRemoveComplete, point);
        }
        mounts = std::move(now);
    }

    void Run() {
        for (;;) {
            const int devices = monitor ? udev_monitor_get_fd(monitor) : -1;
            // An absent source has descriptor -1, which poll ignores, leaving its revents at 0.
            pollfd fds[3] = {{wake[0], POLLIN, 0}, {mountFd, POLLPRI, 0}, {devices, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Looked at first, so that a stop wins over device and mount events that are waiting
            // too.
            if (fds[0].revents) return;
            if (fds[1].revents & (POLLPRI | POLLERR)) ReadMounts();
            if (fds[2].revents & POLLIN) ReadDevice();
        }
    }
};

CDeviceMonitor::CDeviceMonitor(Callback callback, std::string mountTable) : m_impl(std::make_unique<SImpl>()) {
    m_impl->callback = std::move(callback);
    m_impl->mountTable = mountTable.empty() ? "/proc/self/mountinfo" : std::move(mountTable);
}

CDeviceMonitor::~CDeviceMonitor() { Stop(); }

bool CDeviceMonitor::Start() {
    SImpl& impl = *m_impl;
    if (impl.thread.joinable()) return true;
    if (impl.wake[0] == -1 && ::pipe2(impl.wake, O_CLOEXEC) != 0) return false;
    if (!impl.context) impl.OpenUdev();
    if (impl.mountFd == -1) impl.mountFd = ::open(impl.mountTable.c_str(), O_RDONLY | O_CLOEXEC);
    if (impl.mountFd == -1 && !impl.monitor) return false;
    // Read after the open, so that a mount made from here on still wakes poll. Mounts already
    // present are not reported, nor are changes made while stopped.
    impl.mounts = ReadMountPoints(impl.mountTable);
    impl.thread = std::thread([&impl] { impl.Run(); });
    return true;
}

void CDeviceMonitor::Stop() {
    SImpl& impl = *m_impl;
    if (!impl.thread.joinable()) return;
    const char byte = 0;
    while (::write(impl.wake[1], &byte, 1) < 0 && errno == EINTR) {}
    impl.thread.join();
    // Takes the wake byte out again; left in the pipe, it would end the next Run at once.
    char drain[16];
    while (::read(impl.wake[0], drain, sizeof drain) < 0 && errno == EINTR) {}
}

bool CDeviceMonitor::WatchesDevices() const { return m_impl->monitor != nullptr; }

} // namespace NPlat
