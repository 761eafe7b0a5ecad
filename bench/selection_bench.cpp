// An automation request's selection of 10,000 and 100,000 study UIDs that
// no source knows: parsed into UID entries and made into study items, the
// studies of a query source asked for in lists of UIDs (a double that
// answers nothing and counts its queries). Beside it DCMTK does the same
// work per UID: an identifier data set for each study, found again by its
// UID through a hash map, in the same run. Its cost per UID must stay flat
// as the count grows.
#include "common/services/comqueryitem.h"
#include "svcbridge/database/qrclient.h"
#include "tagstream/set.h"
#include "viewing/core/selectioncreator.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::vector<std::string> Uids(int count) {
    std::vector<std::string> uids;
    for (int i = 0; i < count; ++i) uids.push_back("1.2.826.0.1.3680043.9.7133." + std::to_string(i));
    return uids;
}

// A DICOM query source that knows no study and counts what it is asked.
class CEmptySource : public CSDB_QR_Client {
public:
    CEmptySource() { OpenDICOMConnection(L"NOBODY", L"127.0.0.1", 1, L"VIEWER"); }
    bool Query(const NDcm::CSet&, RGQ<NDcm::CSet>*, int) override {
        ++queries;
        return true;
    }
    int queries = 0;
};

void BM_Selection(benchmark::State& state) {
    const std::vector<std::string> uids = Uids(static_cast<int>(state.range(0)));
    ref_ptr<CEmptySource> source(new CEmptySource);
    for (auto _ : state) {
        RGQ<CComQueryItem> items;
        for (const std::string& uid : uids) {
            auto item = std::make_unique<CComQueryItem>();
            item->Init(CString::FromUtf8(uid));
            items.Add(std::move(item));
        }
        CSelectionCreator creator;
        creator.AddItems(items, ref_ptr<CSDB_QR_Client>(source.get()));
        RGR<IRisBase> selection;
        creator.Collect(&selection);
        benchmark::DoNotOptimize(selection.GetSize());
    }
    state.counters["queries_per_run"] = benchmark::Counter(source->queries / static_cast<double>(state.iterations()));
    state.counters["per_uid"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(uids.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Selection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DcmtkIdentifiers(benchmark::State& state) {
    const std::vector<std::string> uids = Uids(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string, std::unique_ptr<DcmItem>> studies;
        for (const std::string& uid : uids) {
            std::unique_ptr<DcmItem>& study = studies[uid];
            if (study) continue;
            study = std::make_unique<DcmItem>();
            study->putAndInsertString(DCM_StudyInstanceUID, uid.c_str());
            study->putAndInsertString(DCM_RetrieveAETitle, "");
        }
        benchmark::DoNotOptimize(studies.size());
    }
    state.counters["per_uid"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(uids.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DcmtkIdentifiers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
