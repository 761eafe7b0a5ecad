// Costs that every log call pays: the level gate, composing a message and
// writing a line to a file; the cost of a throw under an exception hook;
// writes to the configuration store and reads of it.
#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "basecraft/logstream.h"
#include "basecraft/registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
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

// A data root of its own, and so a configuration store of its own, for the
// benchmark's run; removed with it.
class CBenchRoot {
public:
    CBenchRoot() {
        if (!mkdtemp(m_dir)) {
            m_dir[0] = '\0';
            return;
        }
        setenv("LUMIVUE_ROOT", m_dir, 1);
    }
    ~CBenchRoot() {
        if (m_dir[0]) std::system(("rm -rf '" + std::string(m_dir) + "'").c_str());
    }
    CBenchRoot(const CBenchRoot&) = delete;
    CBenchRoot& operator=(const CBenchRoot&) = delete;
    bool Made() const { return m_dir[0] != '\0'; }
    std::string Path() const { return m_dir; }

private:
    char m_dir[20] = "/tmp/lvbench.XXXXXX";
};

// One value written to the configuration store, with the key held open and
// with the key opened and closed around each write (the last connection to
// the file closing every time). The second may cost at most twice the first
// and must leave the journal small, whatever the number of writes.
static void RegistryWrites(benchmark::State& state, bool perWrite) {
    const CBenchRoot root;
    if (!root.Made()) return state.SkipWithError("mkdtemp failed");
    {
        CGRegKey held;
        held.Open(HKEY_LOCAL_MACHINE, L"Bench", KEY_ALL_ACCESS, true);
        // A key held open keeps the file's connection open too.
        if (perWrite) held.Close();
        DWORD i = 0;
        for (auto _ : state) {
            if (perWrite) {
                CGRegKey key;
                key.Open(HKEY_LOCAL_MACHINE, L"Bench", KEY_ALL_ACCESS);
                key.SetValue(L"counter", ++i);
            } else {
                held.SetValue(L"counter", ++i);
            }
        }
    }
    struct stat st {};
    const std::string wal = root.Path() + "/registry/machine.db-wal";
    state.counters["journal_kB"] = ::stat(wal.c_str(), &st) == 0 ? double(st.st_size) / 1024 : 0;
}
static void BM_RegistryWriteKeyHeldOpen(benchmark::State& state) { RegistryWrites(state, false); }
static void BM_RegistryWriteKeyOpenedPerWrite(benchmark::State& state) { RegistryWrites(state, true); }
BENCHMARK(BM_RegistryWriteKeyHeldOpen)->Iterations(9000);
BENCHMARK(BM_RegistryWriteKeyOpenedPerWrite)->Iterations(9000);

// A setting read as a window's code reads one: its key opened three levels
// down, the value read, the key closed, with nothing written in between.
static void BM_RegistryReadKeyOpenedPerRead(benchmark::State& state) {
    const CBenchRoot root;
    if (!root.Made()) return state.SkipWithError("mkdtemp failed");
    CGRegKey made;
    made.Open(HKEY_LOCAL_MACHINE, L"Bench\\Desk\\Bars", KEY_ALL_ACCESS, true);
    made.SetValue(L"Visible", DWORD{1});
    made.Close();
    for (auto _ : state) {
        CGRegKey key;
        key.Open(HKEY_LOCAL_MACHINE, L"Bench\\Desk\\Bars", KEY_READ);
        DWORD visible = 0;
        key.GetValue(&visible, L"Visible");
        benchmark::DoNotOptimize(visible);
    }
}
BENCHMARK(BM_RegistryReadKeyOpenedPerRead);
