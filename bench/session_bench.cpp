// Round trips of a small request over a service session (client, listener
// and server session in this process, over a local pipe) beside a plain
// Unix-domain socket echo between two threads, in the same run.
#include "svcbridge/tests/sessiontesting.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

using namespace NSessionTest;

namespace {

const wchar_t* const kPipe = L"\\\\.\\pipe\\LvBench\\ClientInterface";

// The sockets and settings of the run go to a folder of its own.
void UseOwnRoot() {
    static const bool done = [] {
        const std::string root = "/tmp/lv-session-bench-" + std::to_string(::getpid());
        ::setenv("LUMIVUE_ROOT", root.c_str(), 1);
        return true;
    }();
    (void)done;
}

void BM_SessionRoundTrip(benchmark::State& state) {
    UseOwnRoot();
    ref_ptr<CTestListener> listener(new CTestListener(kPipe));
    if (!listener->CreateThreadEx(nullptr, false)) {
        state.SkipWithError("listener did not start");
        return;
    }
    ref_ptr<CTestClient> client(new CTestClient());
    if (client->Open(CSProtocol::typeNamedPipe, kPipe, 10000) != 1) {
        state.SkipWithError("no session");
        return;
    }
    const COstrelBlock request = MakeBlock("Echo", 16);
    for (auto _ : state) {
        OSTREL_ID* reply = nullptr;
        if (!client->SendMsg(request.get(), &reply, INFINITE_TICK)) {
            state.SkipWithError("request failed");
            break;
        }
        OstrelFreeBlock(reply);
    }
    state.SetItemsProcessed(state.iterations());
    client->Close();
    listener->TerminateThread(COstrelTick(0));
}
BENCHMARK(BM_SessionRoundTrip)->UseRealTime();

// The peer: 16 bytes to a thread that sends them back.
void BM_UnixSocketEcho(benchmark::State& state) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    std::thread echo([fd = fds[1]] {
        char buffer[16];
        for (;;) {
            std::size_t got = 0;
            while (got < sizeof buffer) {
                const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
                if (n <= 0) return;
                got += static_cast<std::size_t>(n);
            }
            if (::write(fd, buffer, sizeof buffer) != static_cast<ssize_t>(sizeof buffer)) return;
        }
    });
    char buffer[16] = {};
    for (auto _ : state) {
        if (::write(fds[0], buffer, sizeof buffer) != static_cast<ssize_t>(sizeof buffer)) break;
        std::size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = ::read(fds[0], buffer + got, sizeof buffer - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::shutdown(fds[0], SHUT_RDWR);
    echo.join();
    ::close(fds[0]);
    ::close(fds[1]);
}
BENCHMARK(BM_UnixSocketEcho)->UseRealTime();

} // namespace
