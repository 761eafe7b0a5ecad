// Transmit events of 100 running jobs pushed by the connection service's
// test double (listener and session in this process, over a local pipe)
// into the client's cache, in events per second, beside the images per
// second of DCMTK's storescu to storescp in the same run: the client must
// keep up with far more progress than the transfers it reports produce.
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/connection/tests/cnservicedouble.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Two independent benchmarks share one process and one scratch folder, and their rates are meant
// to be read side by side. The first opens a session to a listener thread; each iteration then
// makes one request and waits until the client subclass has counted the whole burst of events. The
// second starts storescp through the shell and times complete storescu runs against it.
const wchar_t* const kPipe = L"\\\\.\\pipe\\LvCnBench\\ClientInterface";
const std::string kCt = std::string(LV_PYDICOM_TEST_FILES) + "/CT_small.dcm";

// The static initialiser runs once, on the first call, so either benchmark can come first or run
// alone and both get the same folder.
std::string OwnRoot() {
    static const std::string root = [] {
        const std::string path = "/tmp/lv-cnevents-bench-" + std::to_string(::getpid());
        ::setenv("LUMIVUE_ROOT", path.c_str(), 1);
        std::filesystem::create_directories(path);
        return path;
    }();
    return root;
}

class CCountingClient : public CSCN_CIClient {
public:
    std::atomic<long long> m_events{0};

protected:
    bool OnEvent(const CSCNTransmitEventInfo& info) override {
        // The base class handles the event before it is counted. With the release here and the
        // acquire in the waiting loop, a count that has been reached means those events are
        // already through the base handler.
        const bool result = CSCN_CIClient::OnEvent(info);
        m_events.fetch_add(1, std::memory_order_release);
        return result;
    }
};

void BM_TransmitEventsIntoTheClientCache(benchmark::State& state) {
    OwnRoot();
    ref_ptr<NCnTest::CServiceDoubleListener> listener(new NCnTest::CServiceDoubleListener(kPipe));
    if (!listener->CreateThreadEx(nullptr, false)) {
        state.SkipWithError("listener did not start");
        return;
    }
    ref_ptr<CCountingClient> client(new CCountingClient());
    if (client->Open(CSProtocol::typeNamedPipe, kPipe, 10000) != 1) {
        state.SkipWithError("no session");
        return;
    }
    NCnTest::BurstRounds() = 10;
    // 100 jobs times 10 rounds is 1000 events per request. The client's counter is never reset, so
    // the target accumulates: 3000 by the third iteration.
    const long long perBurst = 100LL * NCnTest::BurstRounds();
    long long expected = 0;
    for (auto _ : state) {
        expected += perBurst;
        if (!client->UpdateForwardiaMgr()) {
            state.SkipWithError("request failed");
            break;
        }
        while (client->m_events.load(std::memory_order_acquire) < expected) std::this_thread::yield();
    }
    RG<CGUID> jobs;
    // However many bursts ran, repeated events must have updated the same 100 jobs rather than
    // added entries.
    client->GetOngoingTransmList(&jobs);
    if (jobs.GetSize() != 100) state.SkipWithError("the cache does not hold the 100 jobs");
    state.SetItemsProcessed(state.iterations() * perBurst);
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * perBurst), benchmark::Counter::kIsRate);
    client->Close();
    listener->TerminateThread(COstrelTick(0));
}
// Wall time is needed because the waiting thread's CPU time would not measure the delivery; the
// rate counter divides by it too.
BENCHMARK(BM_TransmitEventsIntoTheClientCache)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer: 20 images in one storescu association to a storescp.
void BM_StorescuToStorescp(benchmark::State& state) {
    const std::string folder = OwnRoot() + "/received";
    std::filesystem::create_directories(folder);
    // Gives a port from 30000 to 49999; process 41234 gets 31234.
    const std::string port = std::to_string(30000 + ::getpid() % 20000);
    // The shell returns at once and leaves the background process id in a file, which the kill at
    // the end reads.
    const std::string scp = "storescp -aet STORE -od " + folder + " " + port + " >/dev/null 2>&1 & echo $! > " +
                            OwnRoot() + "/storescp.pid";
    if (std::system(scp.c_str()) != 0) {
        state.SkipWithError("no storescp");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string files;
    for (int i = 0; i < 20; ++i) files += " " + kCt;
    const std::string command = "storescu -aec STORE 127.0.0.1 " + port + files + " >/dev/null 2>&1";
    // Each timed pass includes starting the shell and storescu and opening the association, spread
    // over 20 images.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("storescu failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * 20);
    state.counters["images/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * 20), benchmark::Counter::kIsRate);
    std::system(("kill $(cat " + OwnRoot() + "/storescp.pid)").c_str());
}
BENCHMARK(BM_StorescuToStorescp)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
