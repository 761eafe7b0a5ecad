// Sending a CT series over one association on the loopback address: 1000
// generated CT images (512x512, 16 bits) from our requester to our storing
// SCP and to DCMTK's storescp, and, for comparison, from DCMTK's storescu
// to storescp. Both SCPs write every object to disk (ours under a temporary
// name, renamed when complete). The time is that of the whole series, in
// seconds; storescp runs with TCP_NODELAY=1 in its environment.
#include "ctimage.h"
#include "tagstream/net/tests/storingscp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace NNetTest;
using NBench::FillCTImage;

namespace {

constexpr int kImages = 1000;

// A temporary folder that goes with the object.
class CTempFolder {
public:
    CTempFolder() {
        char folder[] = "/tmp/lvdimse.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        m_path = folder;
    }
    ~CTempFolder() { std::filesystem::remove_all(m_path); }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& leaf) const { return m_path + "/" + leaf; }
    std::size_t Count() const {
        return std::size_t(
            std::distance(std::filesystem::directory_iterator(m_path), std::filesystem::directory_iterator()));
    }

private:
    std::string m_path;
};

// The series, made once per process; the images share their pixel bytes.
const std::vector<std::unique_ptr<NDcm::CSet>>& Series() {
    static const std::vector<std::unique_ptr<NDcm::CSet>> series = [] {
        std::vector<std::unique_ptr<NDcm::CSet>> sets;
        for (int i = 0; i < kImages; ++i) {
            sets.push_back(std::make_unique<NDcm::CSet>());
            FillCTImage(sets.back().get(), i);
        }
        return sets;
    }();
    return series;
}

// Sends the series over one association, each image answered before the
// next goes; the seconds it took, or a negative number on failure.
double SendSeries(unsigned port, const wchar_t* calledAE) {
    const CGUID ct(L"1.2.840.10008.5.1.4.1.1.2");
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<IDcmAssocRQ> assoc = IDcmListener::CreateAssocRQ(L"127.0.0.1", port, ref_ptr<IDcmFeedback>());
    if (!assoc) return -1;
    assoc->SetTimeout(60);
    if (!assoc->Request(calledAE, L"LUMIVUE", {NDcm::CPresCtxt(ct, CGUID(kExplicitLE))})) return -1;
    for (const auto& set : Series()) {
        NDcm::CCommandRQ store(NDcm::msgCStore, ct, set->GetUID(NDcm::tagSOPInstanceUID));
        NDcm::CCommandRSP rsp;
        if (!assoc->SendCommand(&store, set.get()) || !assoc->ReceiveCommand(&rsp) || rsp.GetStatus().GetValue() != 0)
            return -1;
    }
    if (!assoc->Release()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

static void BM_OurRequesterToOurScp(benchmark::State& state) {
    Series();
    for (auto _ : state) {
        CTempFolder folder;
        CStoreFolder store(folder.Path());
        CScpServer server(&store, 60);
        const double seconds = server.IsListening() ? SendSeries(server.Port(), CString::FromUtf8(kOwnAE)) : -1;
        if (seconds < 0 || !server.WaitIdle(60000) || folder.Count() != kImages) {
            state.SkipWithError("the series did not arrive");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_OurRequesterToOurScp)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

static void BM_OurRequesterToStorescp(benchmark::State& state) {
    Series();
    ::setenv("TCP_NODELAY", "1", 1);
    for (auto _ : state) {
        CTempFolder folder, logs;
        CStoreScp scp(folder.Path(), logs / "storescp.log");
        const double seconds = scp.m_listening ? SendSeries(scp.m_port, L"STORESCP") : -1;
        if (seconds < 0 || folder.Count() != kImages) {
            state.SkipWithError("the series did not arrive");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_OurRequesterToStorescp)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The same series as Part 10 files, sent by storescu in one run.
static void BM_StorescuToStorescp(benchmark::State& state) {
    ::setenv("TCP_NODELAY", "1", 1);
    CTempFolder files;
    std::vector<std::string> argv = {"storescu", "-aec", "STORESCP", "127.0.0.1", "0"};
    for (const auto& set : Series()) {
        const std::string path = files / (set->GetUID(NDcm::tagSOPInstanceUID).ToString().ToUtf8() + ".dcm");
        NDcm::CStrm strm(NDcm::CStrm::modeWrite);
        NDcm::PART10INFO info{set->GetUID(NDcm::tagSOPClassUID), set->GetUID(NDcm::tagSOPInstanceUID),
                              NDcm::uidTSExplicitLittleEndian};
        if (!strm.Open(CString::FromUtf8(path)) || !strm.WritePart10Header(info, CString()) || !strm.WriteSet(*set))
            std::abort();
        argv.push_back(path);
    }
    for (auto _ : state) {
        CTempFolder folder, logs;
        CStoreScp scp(folder.Path(), logs / "storescp.log");
        argv[4] = std::to_string(scp.m_port);
        const auto start = std::chrono::steady_clock::now();
        CProcess storescu(argv, logs / "storescu.log");
        const int result = storescu.Wait(300000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != 0 || folder.Count() != kImages) {
            state.SkipWithError("the series did not arrive");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StorescuToStorescp)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
