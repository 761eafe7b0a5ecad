// Keeps another program's X window stacked just above this process's main top-level window.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace NPlat {

// Without a window manager nothing raises a window again once ours are
// mapped or restacked over it: a thread of its own watches the screen's
// top-level windows and puts the kept window back above ours each time one
// of them is mapped or restacked. Ours are the windows whose _NET_WM_PID is
// this process, neither override-redirect (menus, tips) nor transient for
// another (dialogs, which stay above). For a window manager the kept window
// is also made transient for ours.
class CXKeepAbove {
public:
    CXKeepAbove();
    ~CXKeepAbove();
    CXKeepAbove(const CXKeepAbove&) = delete;
    CXKeepAbove& operator=(const CXKeepAbove&) = delete;

    // The window kept above ours (0: none), restacked at once.
    void Keep(std::uint32_t window);
    // No window kept if that one was (a closed document's).
    void Forget(std::uint32_t window);

private:
    void Run();
    std::atomic<std::uint32_t> m_window{0};
    std::atomic<bool> m_stop{false};
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace NPlat
