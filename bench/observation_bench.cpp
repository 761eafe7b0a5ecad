// The list controller's observation of a full pass: N matching studies,
// each with its own Study Instance UID, handed to AddObservationItem
// between StartObservation and EndObservation, for 1,000 to 50,000
// studies (the per-item time should stay flat), beside the same
// identities put into a std::unordered_set<std::wstring>, in the same run.
#include "orderlink/listctrl/rislistctrl.h"
#include "orderlink/risstudy.h"
#include "tagstream/set.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

const NDcm::CTag kModality(0x0008, 0x0060);
const NDcm::CTag kStudyUid(0x0020, 0x000D);

std::vector<ref_ptr<IRisBase>> Studies(int count) {
    std::vector<ref_ptr<IRisBase>> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ref_ptr<CRRisStudy> study(new CRRisStudy);
        study->GetDcmSet().InsertValue(kStudyUid, CString(L"1.2.826.0.1.3680043.9.7433." + std::to_wstring(i)));
        study->GetDcmSet().InsertValue(kModality, L"CT");
        out.emplace_back(study.get());
    }
    return out;
}

void BM_ObservationPass(benchmark::State& state) {
    const std::vector<ref_ptr<IRisBase>> studies = Studies(static_cast<int>(state.range(0)));
    ref_ptr<CRRisListCtrl> ctrl(new CRRisListCtrl);
    ctrl->SetObserveTag(0x00080060, L"CT");
    for (auto _ : state) {
        ctrl->StartObservation();
        for (const ref_ptr<IRisBase>& study : studies) ctrl->AddObservationItem(study);
        ctrl->EndObservation();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObservationPass)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The peer: the same identity texts hashed into a set.
void BM_UnorderedSetPeer(benchmark::State& state) {
    std::vector<std::wstring> ids;
    for (int i = 0; i < state.range(0); ++i) ids.push_back(L"1.2.826.0.1.3680043.9.7433." + std::to_wstring(i));
    for (auto _ : state) {
        std::unordered_set<std::wstring> set;
        for (const std::wstring& id : ids) set.insert(id);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedSetPeer)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
