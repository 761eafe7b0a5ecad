// The device monitor against a real mount: a tmpfs mounted and unmounted
// in a mount namespace of a child's own (so that the computer's mounts stay
// as they are) reaches the callback as a device arriving and going.
#include "platform/devicemonitor.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The parent watches the mounts of a child process through that child's mountinfo file. The child,
// a shell under unshare, waits for a flag file, mounts a tmpfs, unmounts it half a second later
// and then sleeps. The callback stores events under a mutex and wakes the test, which waits for
// two of them. The order counts: the child must be in its own namespace before the monitor starts,
// and the monitor must run before the flag is written, or the mount could pass unseen.
extern char** environ;

namespace {

std::string Link(const std::string& path) {
    char target[256] = {};
    // readlink writes no terminator, so the string is built from the returned length; a failed
    // call gives an empty string.
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

TEST(DeviceMonitor, AMountComingAndGoingReachesTheCallback) {
    NTest::CTempDir dir;
    const std::string flag = dir / "mount-now";
    const std::string point = dir / "point";
    ::mkdir(point.c_str(), 0755);
    // The last exec puts sleep in the shell's place under the same pid, so the later SIGKILL ends
    // it and leaves no orphan behind.
    const std::string script = "while [ ! -e '" + flag + "' ]; do sleep 0.05; done; mount -t tmpfs lvtest '" + point +
                               "' && sleep 0.5 && umount '" + point + "' && exec sleep 60";
    std::vector<const char*> argv = {"unshare", "-m", "--propagation", "private", "sh", "-c", script.c_str(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ), 0);
    const std::string ns = "/proc/" + std::to_string(child) + "/ns/mnt";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The two links name different namespaces once unshare has taken effect; before that the child
    // still shares the test's own mounts.
    while (Link(ns) == Link("/proc/self/ns/mnt") && std::chrono::steady_clock::now() < end) {
        int status = 0;
        // With WNOHANG, waitpid returns the pid only if the child has already ended, as unshare
        // does when it is refused.
        if (::waitpid(child, &status, WNOHANG) == child) GTEST_SKIP() << "no mount namespace may be made here";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<unsigned, std::string>> events;
    {
        NPlat::CDeviceMonitor monitor(
            [&](unsigned event, const std::string& device) {
                std::lock_guard guard(lock);
                events.emplace_back(event, device);
                changed.notify_all();
            },
            "/proc/" + std::to_string(child) + "/mountinfo");
        ASSERT_TRUE(monitor.Start());
        NTest::WriteFile(flag, "");
        bool both = false;
        {
            std::unique_lock guard(lock);
            // The predicate looks at the count first, so events that came before this wait are not
            // missed.
            both = changed.wait_for(guard, std::chrono::seconds(30), [&] { return events.size() >= 2; });
        }
        monitor.Stop();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(both) << events.size();
    }
    const std::vector<std::pair<unsigned, std::string>> expected = {{NPlat::CDeviceMonitor::devArrival, point},
                                                                    {NPlat::CDeviceMonitor::devRemoveComplete, point}};
    // Comparing the whole vector also fails on a third event or on the reverse order.
    EXPECT_EQ(events, expected);
}

} // namespace
