// The local store's service (lumivue_dbservice) over its SQLite index of
// 100,000 images in 10,000 study folders beside Orthanc over its own SQLite
// index of the same images, in the same run: from process start to the
// first answered study-level query (ours through CSDB_QR_Client, Orthanc's
// through findscu), and a study-level query by Patient's Name with a
// trailing '*' (20 matches). The data are kept between runs: seed them once
// with
//   bench/storeindex_data.py seed /var/tmp/lv-storeindex
// (another folder through LV_STOREINDEX_DATA). The service's first start
// makes its index from the folders; that start is timed alone, once.
#include "bench/findscu.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/database/querykeys.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using NSvcBridge::NQueryKeys::PutText;

const char* const kPipe = "\\\\.\\pipe\\LvStoreIndexBench\\Database";
const char* const kName = "BENCH^0004*";
constexpr NDcm::CTag kLevel{0x0008, 0x0052};

std::string DataRoot() {
    const char* env = std::getenv("LV_STOREINDEX_DATA");
    return env ? env : "/var/tmp/lv-storeindex";
}

std::unique_ptr<NDcm::CSet> StudyQuery(NDcm::CTag tag, const char* value) {
    auto query = std::make_unique<NDcm::CSet>();
    PutText(query.get(), kLevel, L"STUDY");
    PutText(query.get(), NDcm::tagStudyInstanceUID, CString());
    PutText(query.get(), NDcm::tagPatientName, CString());
    PutText(query.get(), tag, CString::FromUtf8(value));
    return query;
}

// The service started on the index, and a client's session once it answers.
struct SOurs {
    std::unique_ptr<NNetTest::CProcess> process;
    ref_ptr<CSDB_QR_Client> client;

    bool Start() {
        const std::string root = "/tmp/lv-storeindex-bench-" + std::to_string(::getpid());
        ::setenv("LUMIVUE_ROOT", root.c_str(), 1);
        std::filesystem::create_directories(root);
        process = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_DB_SERVICE, kPipe, "--folders", DataRoot() + "/store/folders.db"},
            root + "/service.log");
        client = new CSDB_QR_Client(L"bench", nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (std::chrono::steady_clock::now() < end) {
            if (client->OpenOstrelConnection(CString::FromUtf8(kPipe), 200)) return true;
            if (!process->IsRunning()) return false;
        }
        return false;
    }
    void Stop() {
        if (client) client->Close();
        client = nullptr;
        process.reset();
    }
    int Query(const NDcm::CSet& query) {
        RGQ<NDcm::CSet> results;
        return client->Query(query, &results, 0) ? results.GetSize() : -1;
    }
};

struct SOrthanc {
    unsigned port = 0;
    std::unique_ptr<NNetTest::CProcess> process;

    void Start() {
        // Debian's DCMTK, in Orthanc and findscu alike, keeps Nagle's
        // algorithm on without this, as our sockets do not.
        ::setenv("TCP_NODELAY", "1", 1);
        port = NNetTest::FreePort();
        process = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_STOREINDEX_DATA_SCRIPT, "serve", DataRoot(), std::to_string(port)},
            DataRoot() + "/orthanc.log");
    }
    int Find(const std::string& key, const std::string& out = std::string()) const {
        return NBench::FindStudies(port, key, out);
    }
};

// Whether the seeding got that far: "folders-seeded" for our side,
// "orthanc/seeded" for Orthanc's.
bool Seeded(benchmark::State& state, const char* marker) {
    if (std::filesystem::exists(DataRoot() + "/" + marker)) return true;
    state.SkipWithError(("no data: run bench/storeindex_data.py seed " + DataRoot()).c_str());
    return false;
}

void BM_Lumivue_FirstStartMakesTheIndex(benchmark::State& state) {
    if (!Seeded(state, "folders-seeded")) return;
    for (auto _ : state) {
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(DataRoot() + "/store/folders.db" + end);
        SOurs ours;
        if (!ours.Start() || ours.Query(*StudyQuery(NDcm::tagPatientName, kName)) != 20) {
            state.SkipWithError("the service did not answer");
            return;
        }
        ours.Stop();
    }
}

void BM_Lumivue_StartToFirstAnswer(benchmark::State& state) {
    if (!Seeded(state, "folders-seeded")) return;
    for (auto _ : state) {
        SOurs ours;
        if (!ours.Start() || ours.Query(*StudyQuery(NDcm::tagPatientID, "P00042")) != 2) {
            state.SkipWithError("the service did not answer");
            return;
        }
        state.PauseTiming();
        ours.Stop();
        state.ResumeTiming();
    }
}

void BM_Orthanc_StartToFirstAnswer(benchmark::State& state) {
    if (!Seeded(state, "orthanc/seeded")) return;
    for (auto _ : state) {
        SOrthanc orthanc;
        orthanc.Start();
        // Until its first C-FIND answer: connection refused before it listens.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (orthanc.Find("PatientID=P00042") != 0)
            if (std::chrono::steady_clock::now() > end) {
                state.SkipWithError("Orthanc did not answer: see its orthanc.log");
                return;
            }
        state.PauseTiming();
        orthanc.process.reset();
        state.ResumeTiming();
    }
}

void BM_Lumivue_PatientNameTrailingStar(benchmark::State& state) {
    if (!Seeded(state, "folders-seeded")) return;
    SOurs ours;
    if (!ours.Start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const std::unique_ptr<NDcm::CSet> query = StudyQuery(NDcm::tagPatientName, kName);
    int matches = 0;
    for (auto _ : state) matches = ours.Query(*query);
    state.counters["matches"] = matches;
    ours.Stop();
}

void BM_FindscuOrthanc_PatientNameTrailingStar(benchmark::State& state) {
    if (!Seeded(state, "orthanc/seeded")) return;
    SOrthanc orthanc;
    orthanc.Start();
    if (!NNetTest::WaitListening(orthanc.port, 600000)) {
        state.SkipWithError("Orthanc did not start");
        return;
    }
    const std::string out = "/tmp/lv-storeindex-bench-findscu-" + std::to_string(::getpid());
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const int matches = orthanc.Find(std::string("PatientName=") + kName, out);
    std::filesystem::remove_all(out);
    for (auto _ : state)
        if (orthanc.Find(std::string("PatientName=") + kName) < 0) {
            state.SkipWithError("findscu failed");
            return;
        }
    state.counters["matches"] = matches;
}

BENCHMARK(BM_Lumivue_FirstStartMakesTheIndex)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lumivue_StartToFirstAnswer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Orthanc_StartToFirstAnswer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Lumivue_PatientNameTrailingStar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindscuOrthanc_PatientNameTrailingStar)->Unit(benchmark::kMillisecond);

} // namespace
