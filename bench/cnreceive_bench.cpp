// Receiving 1,000 CT images (two studies of two series, made by pydicom)
// from DCMTK's storescu, one association, in the same run: into the store
// through the connection service (lumivue_cnservice, which writes each
// object into its association's folder, synced, and once the association
// has ended makes its studies data files of the store, added to the real
// database service's index), beside Orthanc receiving them into its own
// storage and index, and storescp writing plain files. Each iteration sends
// all of them, from storescu's start to its end (every object answered).
#include "basecraft/gkey.h"
#include "svcbridge/connection/cnclient.h"
#include "tagstream/net/tests/netpeer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

const std::string kRoot = "/tmp/lv-cnreceive-bench-" + std::to_string(::getpid());

// The images, made once.
const std::string& Source() {
    static const std::string folder = [] {
        const std::string f = kRoot + "/source";
        const std::string command = std::string(LV_MAKE_STUDIES) + " '" + f + "' 1000 2 2";
        if (std::system(command.c_str()) != 0) std::abort();
        return f;
    }();
    return folder;
}

bool Send(unsigned port, const char* calledAe) {
    const std::string command = "TCP_NODELAY=1 storescu +sd -aet MODALITY -aec " + std::string(calledAe) +
                                " localhost " + std::to_string(port) + " '" + Source() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Waits until the receiver takes associations called with the AE title.
bool Listens(unsigned port, const char* calledAe) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        const std::string command = "TCP_NODELAY=1 echoscu -aet MODALITY -aec " + std::string(calledAe) +
                                    " localhost " + std::to_string(port) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void Run(benchmark::State& state, unsigned port, const char* calledAe) {
    if (!Listens(port, calledAe)) return state.SkipWithError("the receiver does not listen");
    Source();
    for (auto _ : state)
        if (!Send(port, calledAe)) return state.SkipWithError("storescu failed");
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_ConnectionServiceIntoStore(benchmark::State& state) {
    const std::string root = kRoot + "/ours";
    const std::string store = root + "/store";
    std::filesystem::create_directories(store);
    ::setenv("LUMIVUE_ROOT", (root + "/root").c_str(), 1);
    const unsigned port = NNetTest::FreePort();
    {
        // The workstation's application key, which the service reads: the
        // sender is an origin of its settings.
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
        CGKey app, service, origin;
        if (!app.OpenApp(CString(), true, false) || !service.Open(app, L"ConnectionService", true) ||
            !service.SetTagCString(L"AETitle", L"LVCN") || !service.SetTagDWORD(L"Port", port) ||
            !origin.Open(app, L"ConnectionService\\Origins\\Modality", true) ||
            !origin.SetTagCString(L"Name", L"Modality") || !origin.SetTagCString(L"AETitle", L"MODALITY"))
            return state.SkipWithError("the settings cannot be written");
    }
    const std::string tag = std::to_string(::getpid());
    const std::string dbPipe = "\\\\.\\pipe\\LvCnBench" + tag + "\\Database";
    NNetTest::CProcess database({LV_DB_SERVICE, dbPipe, "--serial", "31337", "--folders", store + "/folders.db"},
                                root + "/database.log");
    NNetTest::CProcess service({LV_CN_SERVICE, "\\\\.\\pipe\\LvCnBench" + tag + "\\Connect", "--database", dbPipe,
                                "--store", store, "--spool", root + "/spool", "--serial", "31337"},
                               root + "/service.log");
    Run(state, port, "LVCN");
}

void BM_OrthancIntoItsStore(benchmark::State& state) {
    const std::string root = kRoot + "/orthanc";
    std::filesystem::create_directories(root);
    const unsigned port = NNetTest::FreePort();
    std::ofstream(root + "/orthanc.json")
        << "{ \"Name\": \"bench\", \"StorageDirectory\": \"" << root << "/db\", \"IndexDirectory\": \"" << root
        << "/db\", \"DicomAet\": \"ORTHANC\", \"DicomPort\": " << port << ", \"HttpPort\": " << NNetTest::FreePort()
        << ", \"RemoteAccessAllowed\": false, \"DicomCheckCalledAet\": false,"
           " \"Plugins\": [] }\n";
    NNetTest::CProcess orthanc({"/usr/sbin/Orthanc", root + "/orthanc.json"}, root + "/orthanc.log");
    Run(state, port, "ORTHANC");
}

void BM_StorescpPlainFiles(benchmark::State& state) {
    const std::string root = kRoot + "/storescp";
    std::filesystem::create_directories(root + "/out");
    const unsigned port = NNetTest::FreePort();
    NNetTest::CProcess storescp({"storescp", "-od", root + "/out", std::to_string(port)}, root + "/storescp.log");
    Run(state, port, "ANY");
}

BENCHMARK(BM_ConnectionServiceIntoStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OrthancIntoItsStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StorescpPlainFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Debian's DCMTK (storescp's, Orthanc's, storescu's) waits out a delayed
    // ACK after each C-STORE without it.
    ::setenv("TCP_NODELAY", "1", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(kRoot, error);
}
