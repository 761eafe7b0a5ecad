// Costs that every log call pays: the level gate, composing a message and
// writing a line to a file; the cost of a throw under an exception hook.
#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "basecraft/logstream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

static void BM_DisabledLevelGate(benchmark::State& state) {
    CGLogStream s;
    s.SetLevel(CGLogStream::LOW);
    for (auto _ : state) benchmark::DoNotOptimize(s.IsBeingLogged(NGEventLog::Information));
}
BENCHMARK(BM_DisabledLevelGate);

static void BM_ComposeMessage(benchmark::State& state) {
    for (auto _ : state) {
        NGEventLog::CMessage m(L"%1: failed to create directory: %2 (%3)");
        m << L"/data/studies/1.2.3" << 12 << 3.5;
        benchmark::DoNotOptimize(m.ComposeMessage());
    }
}
BENCHMARK(BM_ComposeMessage);

static void BM_LogLineToFile(benchmark::State& state) {
    char dir[] = "/tmp/lvbench.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = std::string(dir) + "/bench.log";
    {
        CGLogStream s;
        s.SetFileName(CString::FromUtf8(path));
        s.SetType(CGLogStream::FILE);
        s.SetLevel(CGLogStream::ALL);
        s.SetSizeMac(1024);
        for (auto _ : state) s.Log(NGEventLog::Information, 10000, L"a typical line of about sixty characters of text");
    }
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}
BENCHMARK(BM_LogLineToFile);

// A throw caught a few frames further up under an exception hook, as the
// association threads catch theirs: what the crash handler's capture of the
// throw site adds to the runtime's own cost (compare BM_ThrowCaught).
namespace {

__attribute__((noinline)) int ThrowAt(int depth) {
    if (depth == 0) throw std::runtime_error("value length unknown");
    return ThrowAt(depth - 1) + 1;
}

int CatchOne(int depth) {
    try {
        return ThrowAt(depth);
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

static void BM_ThrowCaught(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CatchOne(int(state.range(0))));
}
BENCHMARK(BM_ThrowCaught)->Arg(4)->Arg(20);

static void BM_ThrowCaughtUnderHook(benchmark::State& state) {
    const CExceptionHook hook;
    for (auto _ : state) benchmark::DoNotOptimize(CatchOne(int(state.range(0))));
}
BENCHMARK(BM_ThrowCaughtUnderHook)->Arg(4)->Arg(20);
