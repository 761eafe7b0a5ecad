// Runs an application's message loop in a test until a condition holds.
#pragma once

#include "platform/ui/winapp.h"

#include <chrono>
#include <functional>
#include <thread>

namespace NTest {

// Pumps the application's messages (the toolkit's events with them) until
// done() holds: false when the time ran out first.
inline bool PumpUntil(CWinApp& app, const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (app.GetMessagePump().PeekMessage(app))
            app.PumpMessage();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace NTest
