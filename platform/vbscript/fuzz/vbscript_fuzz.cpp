// libFuzzer target: any text parsed and run by the VBScript interpreter,
// its procedures called, each run stopped by the interrupt flag if it
// outlasts a short watch.
#include "platform/vbscript/interp.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    text.reserve(size);
    for (std::size_t k = 0; k < size; ++k) text += static_cast<wchar_t>(data[k]);
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; })) stop = true;
    });
    try {
        vbs::Interp in(&stop);
        in.Run(vbs::Parse(text), 0);
        for (const wchar_t* name : {L"f", L"rule_evaluate"}) {
            if (!in.HasProc(name)) continue;
            std::vector<vbs::Value> args(2);
            try {
                in.Call(name, args);
            } catch (const vbs::RunError&) {}
        }
    } catch (const vbs::SyntaxError&) {
    } catch (const vbs::RunError&) {}
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    watch.join();
    return 0;
}
