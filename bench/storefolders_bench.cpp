// The store folders of 1,000 and 10,000 studies asked of a database session
// over local pipes (a recording session double, in process), as a view of
// many studies asks them: one GetFilename request per study, beside
// GetFilenames in lists of 500 studies, in the same run. Its time per study
// must stay flat as the count grows.
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/tests/localserverdouble.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const wchar_t* const kPipe = L"\\\\.\\pipe\\LvStoreFoldersBench\\Database";
constexpr int kBatch = 500;

struct SSession {
    ref_ptr<NLocalServerTest::CListener> listener;
    ref_ptr<CSDB_Local_Client> client;
    bool ok = false;

    SSession() {
        const std::string root = "/tmp/lv-storefolders-bench-" + std::to_string(::getpid());
        ::setenv("LUMIVUE_ROOT", root.c_str(), 1);
        std::filesystem::create_directories(root);
        listener = new NLocalServerTest::CListener(kPipe, std::make_shared<NLocalServerTest::SServerState>());
        if (!listener->CreateThreadEx(nullptr, false)) return;
        client = new CSDB_Local_Client(L"work", nullptr);
        ok = client->OpenOstrelConnection(kPipe, 10000);
    }
};

SSession& Session() {
    static SSession* session = new SSession; // lives to the end of the process
    return *session;
}

RG<CGUID> Studies(int count) {
    RG<CGUID> studies;
    for (int i = 0; i < count; ++i) studies.Add(CGUID(CString::FromUtf8("1.2.826.0.1.3680043.9.7134." + std::to_string(i))));
    return studies;
}

void PerStudy(benchmark::State& state) {
    state.counters["per_study"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GetFilenameEach(benchmark::State& state) {
    if (!Session().ok) return state.SkipWithError("the session did not open");
    const RG<CGUID> studies = Studies(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const CGUID& study : studies) {
            CString folder;
            if (!Session().client->GetFilename(study, &folder)) return state.SkipWithError("GetFilename failed");
        }
    PerStudy(state);
}
BENCHMARK(BM_GetFilenameEach)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GetFilenamesBatched(benchmark::State& state) {
    if (!Session().ok) return state.SkipWithError("the session did not open");
    const RG<CGUID> studies = Studies(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int from = 0; from < studies.GetSize(); from += kBatch) {
            RG<CGUID> batch;
            for (int i = from; i < studies.GetSize() && i < from + kBatch; ++i) batch.Add(studies[i]);
            RG<CString> folders;
            if (!Session().client->GetFilenames(batch, &folders)) return state.SkipWithError("GetFilenames failed");
        }
    PerStudy(state);
}
BENCHMARK(BM_GetFilenamesBatched)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
