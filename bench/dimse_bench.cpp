// Sending a CT series over one association on the loopback address: 1000
// generated CT images (512x512, 16 bits) from our requester to our storing
// SCP and to DCMTK's storescp, and, for comparison, from DCMTK's storescu
// to storescp and to our SCP. Both SCPs write every object to disk (ours
// under a temporary name, renamed when complete); every run checks that each
// file that arrived holds its source's data set byte for byte. The time is
// that of the whole series, in seconds; storescu and storescp run with
// TCP_NODELAY=1 in their environment, as our sockets have it.
#include "ctimage.h"
#include "tagstream/net/tests/storingscp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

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

// The hash of a data set's bytes: of a Part 10 file's, after its meta information.
std::size_t HashOf(std::string_view bytes) { return std::hash<std::string_view>()(bytes); }

std::size_t DataSetHashOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 144 || bytes.compare(128, 4, "DICM") != 0) return 0;
    const auto* length = reinterpret_cast<const unsigned char*>(bytes.data() + 140);
    const std::size_t start = 144 + (length[0] | length[1] << 8 | length[2] << 16 | std::size_t(length[3]) << 24);
    return start <= bytes.size() ? HashOf(std::string_view(bytes).substr(start)) : 0;
}

// The hashes of the series' data sets as the requesters send them.
const std::vector<std::size_t>& SourceHashes() {
    static const std::vector<std::size_t> hashes = [] {
        std::vector<std::size_t> all;
        for (const auto& set : Series()) {
            auto memory = std::make_shared<CMemFile2>();
            NDcm::CStrm strm(NDcm::CStrm::modeWrite, memory);
            strm.SetTransferSyntax(NDcm::uidTSExplicitLittleEndian);
            if (!strm.WriteSet(*set)) std::abort();
            all.push_back(HashOf(std::string_view(reinterpret_cast<const char*>(memory->GetData()),
                                                  static_cast<std::size_t>(memory->GetLength()))));
        }
        std::sort(all.begin(), all.end());
        return all;
    }();
    return hashes;
}

// Every file in the folder holds one of the series' data sets, each once.
bool ArrivedEqual(const CTempFolder& folder) {
    std::vector<std::size_t> arrived;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        arrived.push_back(DataSetHashOfFile(entry.path().string()));
    std::sort(arrived.begin(), arrived.end());
    return arrived == SourceHashes();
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
        if (!assoc->SendCommand(&store, set.get()) || !assoc->ReceiveCommand(&rsp) || rsp.GetStatus().GetValue() != 0) {
            return -1;
        }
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
        if (seconds < 0 || !server.WaitIdle(60000) || folder.Count() != kImages || !ArrivedEqual(folder)) {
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
        if (seconds < 0 || folder.Count() != kImages || !ArrivedEqual(folder)) {
            state.SkipWithError("the series did not arrive");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_OurRequesterToStorescp)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

namespace {

// The same series as Part 10 files, written once, sent by storescu in one run.
const std::vector<std::string>& SeriesFiles() {
    static const CTempFolder files;
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> all;
        for (const auto& set : Series()) {
            const std::string path = files / (set->GetUID(NDcm::tagSOPInstanceUID).ToString().ToUtf8() + ".dcm");
            NDcm::CStrm strm(NDcm::CStrm::modeWrite);
            NDcm::PART10INFO info{set->GetUID(NDcm::tagSOPClassUID), set->GetUID(NDcm::tagSOPInstanceUID),
                                  NDcm::uidTSExplicitLittleEndian};
            if (!strm.Open(CString::FromUtf8(path)) || !strm.WritePart10Header(info, CString()) || !strm.WriteSet(*set))
                std::abort();
            all.push_back(path);
        }
        return all;
    }();
    return paths;
}

// Runs storescu on the series against the port; the seconds it took, or a
// negative number on failure.
double RunStorescu(unsigned port, const char* calledAE, const CTempFolder& logs) {
    std::vector<std::string> argv = {"storescu", "-aec", calledAE, "127.0.0.1", std::to_string(port)};
    const std::vector<std::string>& files = SeriesFiles();
    argv.insert(argv.end(), files.begin(), files.end());
    const auto start = std::chrono::steady_clock::now();
    CProcess storescu(argv, logs / "storescu.log");
    const int result = storescu.Wait(300000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result == 0 ? seconds : -1;
}

} // namespace

static void BM_StorescuToStorescp(benchmark::State& state) {
    ::setenv("TCP_NODELAY", "1", 1);
    SeriesFiles();
    SourceHashes();
    for (auto _ : state) {
        CTempFolder folder, logs;
        CStoreScp scp(folder.Path(), logs / "storescp.log");
        const double seconds = scp.m_listening ? RunStorescu(scp.m_port, "STORESCP", logs) : -1;
        if (seconds < 0 || folder.Count() != kImages || !ArrivedEqual(folder)) {
            state.SkipWithError("the series did not arrive");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StorescuToStorescp)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

static void BM_StorescuToOurScp(benchmark::State& state) {
    ::setenv("TCP_NODELAY", "1", 1);
    SeriesFiles();
    SourceHashes();
    for (auto _ : state) {
        CTempFolder folder, logs;
        CStoreFolder store(folder.Path());
        CScpServer server(&store, 60);
        const double seconds = server.IsListening() ? RunStorescu(server.Port(), kOwnAE, logs) : -1;
        if (seconds < 0 || !server.WaitIdle(60000) || folder.Count() != kImages || !ArrivedEqual(folder)) {
            state.SkipWithError("the series did not arrive");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StorescuToOurScp)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
