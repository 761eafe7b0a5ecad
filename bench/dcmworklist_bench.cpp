// The DICOM Modality Worklist list taking 1,000, 5,000 and 20,000 items on
// a loopback port, as as many answers from DCMTK's wlmscpfs (second
// argument 0) or as the requested procedure codes of one answer from the
// tests' scripted C-FIND SCP (1), beside DCMTK's DcmFindSCU (findscu -W)
// asking the same node with the same identifier, in the same run. The worklist files are written once per
// process, one folder (and called AE title) per case; "per_item" is the time
// per item, which stays flat when taking answers is linear. The codes of one
// answer made into items without the network show the same on their own.
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "svcbridge/database/tests/findscpdouble.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tasklane/lists/dcmworklist.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/sources/source.h"

#include <benchmark/benchmark.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmnet/dfindscu.h>
#include <dcmtk/oflog/oflog.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using NDcm::CSet;
using NDcm::CTag;

constexpr int kSizes[] = {1000, 5000, 20000};

std::string Root() { return "/tmp/lv-dcmworklist-bench-" + std::to_string(::getpid()); }
std::string Title(int size) { return "WL" + std::to_string(size); }

std::unique_ptr<NDcm::CSequence> OneItem(std::unique_ptr<CSet> item) {
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(item));
    return sequence;
}

// One worklist entry as a RIS would keep it: patient, order, requested
// procedure codes (one unless said) and one scheduled CT step.
void FillEntry(CSet& set, int size, int i, int codes) {
    const std::wstring n = std::to_wstring(i);
    const CString study = CString::FromUtf8("1.2.826.0.1.3680043.9999.183." + std::to_string(size) + ".") + n.c_str();
    set.InsertValue(NDcm::tagSpecificCharacterSet, L"ISO_IR 100");
    set.InsertValue(CTag(0x0008, 0x0050), CString(L"A") + n.c_str());
    set.InsertValue(NDcm::tagPatientName, CString(L"M\u00fcller^Patient") + n.c_str());
    set.InsertValue(NDcm::tagPatientID, CString(L"P") + n.c_str());
    set.InsertValue(CTag(0x0010, 0x0030), L"19700101");
    set.InsertValue(CTag(0x0010, 0x0040), L"O");
    set.InsertValue(NDcm::tagStudyInstanceUID, study);
    set.InsertValue(CTag(0x0032, 0x1060), L"CT abdomen");
    auto procedures = std::make_unique<NDcm::CSequence>();
    for (int c = 0; c < codes; ++c) {
        auto code = std::make_unique<CSet>();
        code->InsertValue(CTag(0x0008, 0x0100), CString(L"CT") + std::to_wstring(c).c_str());
        code->InsertValue(CTag(0x0008, 0x0102), L"LOCAL");
        code->InsertValue(CTag(0x0008, 0x0104), L"CT abdomen");
        procedures->InsertSet(c, std::move(code));
    }
    set.InsertValue(CTag(0x0032, 0x1064), std::move(procedures));
    auto step = std::make_unique<CSet>();
    step->InsertValue(NDcm::tagModality, L"CT");
    step->InsertValue(CTag(0x0040, 0x0001), L"CTSCANNER");
    step->InsertValue(CTag(0x0040, 0x0002), L"20260101");
    step->InsertValue(CTag(0x0040, 0x0003), L"080000");
    step->InsertValue(CTag(0x0040, 0x0007), L"Abdomen step");
    step->InsertValue(CTag(0x0040, 0x0009), CString(L"SPS") + n.c_str());
    set.InsertValue(CTag(0x0040, 0x0100), OneItem(std::move(step)));
    set.InsertValue(CTag(0x0040, 0x1001), CString(L"RP") + n.c_str());
}

bool WriteEntry(const std::string& path, int size, int i) {
    CSet set;
    FillEntry(set, size, i, 1);
    const NDcm::PART10INFO info{CGUID(L"1.2.276.0.7230010.3.1.0.1"), set.GetUID(NDcm::tagStudyInstanceUID),
                                NDcm::uidTSExplicitLittleEndian};
    NDcm::CStrm strm(NDcm::CStrm::modeWrite);
    return strm.Open(CString::FromUtf8(path)) && strm.WritePart10Header(info, CString()) && strm.WriteSet(set);
}

// A scripted SCP whose one answer brings size requested procedure codes:
// it sends that answer in time linear in its size, as wlmscpfs does not.
NQrTest::CFindScpDouble& CodesScp(int size) {
    static std::map<int, std::unique_ptr<NQrTest::CFindScpDouble>> scps;
    std::unique_ptr<NQrTest::CFindScpDouble>& scp = scps[size];
    if (!scp) {
        NQrTest::SFindScript script;
        script.m_accepted = {CGUID(L"1.2.840.10008.5.1.4.31")};
        script.m_matches.push_back([size](CSet* match) { FillEntry(*match, size, 0, size); });
        scp = std::make_unique<NQrTest::CFindScpDouble>(script);
    }
    return *scp;
}

// wlmscpfs over one folder per size, the identifier of an empty query as
// the file both sides send, and our list's configuration store.
struct SPeer {
    unsigned port = 0;
    std::string identifier;
    std::unique_ptr<NNetTest::CProcess> scp;
    std::string error;

    SPeer() {
        // DcmFindSCU tells of every response otherwise.
        OFLog::configure(OFLogger::WARN_LOG_LEVEL);
        ::setenv("LUMIVUE_ROOT", (Root() + "/root").c_str(), 1);
        std::filesystem::create_directories(Root() + "/root");
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"183");
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        CAuthority::Instance()->Authenticate();
        for (int size : kSizes) {
            const std::string folder = Root() + "/wl/" + Title(size);
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/lockfile");
            for (int i = 0; i < size; ++i) {
                if (!WriteEntry(folder + "/e" + std::to_string(i) + ".wl", size, i)) {
                    error = "cannot write worklist files";
                    return;
                }
            }
        }
        CSet keys;
        CDcmWorkList::BuildQueryKeys(CSet(), &keys);
        identifier = Root() + "/identifier.dcm";
        const NDcm::PART10INFO info{CGUID(L"1.2.840.10008.5.1.4.31"), CGUID(L"1.2.826.0.1.3680043.9999.183.1"),
                                    NDcm::uidTSExplicitLittleEndian};
        NDcm::CStrm strm(NDcm::CStrm::modeWrite);
        if (!strm.Open(CString::FromUtf8(identifier)) || !strm.WritePart10Header(info, CString()) ||
            !strm.WriteSet(keys)) {
            error = "cannot write the identifier";
            return;
        }
        port = NNetTest::FreePort();
        scp = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{"wlmscpfs", "-csk", "-dfp", Root() + "/wl", std::to_string(port)},
            Root() + "/wlmscpfs.log");
        if (!NNetTest::WaitListening(port)) error = "wlmscpfs did not start";
    }
    ~SPeer() { std::filesystem::remove_all(Root()); }
};

SPeer& Peer() {
    static SPeer peer;
    return peer;
}

void SetPerItem(benchmark::State& state, int items) {
    state.counters["items"] = items;
    state.counters["per_item"] =
        benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// range(0): the number of items; range(1): 0 when each comes in an answer
// of its own from wlmscpfs, 1 when one answer of the scripted SCP brings
// them all as procedure codes. The called AE title and the port.
std::pair<std::string, unsigned> Called(const benchmark::State& state, const SPeer& peer) {
    const int size = int(state.range(0));
    if (state.range(1) == 0) return {Title(size), peer.port};
    return {"CODES", CodesScp(size).GetPort()};
}

void BM_DcmWorkList(benchmark::State& state) {
    SPeer& peer = Peer();
    if (!peer.error.empty()) {
        state.SkipWithError(peer.error.c_str());
        return;
    }
    const int size = int(state.range(0));
    ref_ptr<CMetaListItemDWL> definition(new CMetaListItemDWL());
    definition->SetType(RIS_LIST_DICOM_WORKLIST);
    const auto [called, port] = Called(state, peer);
    definition->SetSource(CSource(CString::FromUtf8(called), L"127.0.0.1", port));
    ref_ptr<IRisList> created;
    definition->CreateList(&created);
    ref_ptr<CDcmWorkList> list(dynamic_cast<CDcmWorkList*>(created.get()));
    int items = 0;
    for (auto _ : state) {
        if (!list->DoQuery(CSet(), nullptr) || !list->HasValidQuery()) {
            state.SkipWithError("query failed");
            return;
        }
        items = list->GetSize();
        state.PauseTiming();
        list->RemoveAll();
        state.ResumeTiming();
    }
    SetPerItem(state, items);
    if (items != size) state.SkipWithError("not every entry listed");
}
BENCHMARK(BM_DcmWorkList)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

// Counts the pending responses.
class CCount : public DcmFindSCUCallback {
public:
    void callback(T_DIMSE_C_FindRQ*, int&, T_DIMSE_C_FindRSP*, DcmDataset* identifiers) override {
        if (!identifiers) return;
        ++count;
        DcmSequenceOfItems* codes = nullptr;
        if (identifiers->findAndGetSequence(DcmTagKey(0x0032, 0x1064), codes).good() && codes)
            items += codes->card() > 0 ? int(codes->card()) : 1;
        else
            ++items;
    }
    int count = 0;
    // As the list makes them: one per requested procedure code.
    int items = 0;
};

void BM_FindScuWorklist(benchmark::State& state) {
    SPeer& peer = Peer();
    if (!peer.error.empty()) {
        state.SkipWithError(peer.error.c_str());
        return;
    }
    static DcmFindSCU* find = [] {
        auto* scu = new DcmFindSCU; // lives to the end of the process
        scu->initializeNetwork(30);
        return scu;
    }();
    const int size = int(state.range(0));
    const auto [called, port] = Called(state, peer);
    OFList<OFString> files, noKeys;
    files.push_back(peer.identifier.c_str());
    int items = 0;
    for (auto _ : state) {
        CCount count;
        const OFCondition done = find->performQuery(
            "127.0.0.1", port, "BENCH", called.c_str(), UID_FINDModalityWorklistInformationModel, EXS_Unknown,
            DIMSE_BLOCKING, 0, ASC_DEFAULTMAXPDU, OFFalse, OFFalse, 1, FEM_none, -1, &noKeys, &count, &files);
        if (done.bad()) {
            state.SkipWithError(done.text());
            return;
        }
        items = count.items;
    }
    SetPerItem(state, items);
    if (items != size) state.SkipWithError("not every entry found");
}
BENCHMARK(BM_FindScuWorklist)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

void BM_ProcedureCodes(benchmark::State& state) {
    const int codes = int(state.range(0));
    CSet response;
    response.InsertValue(NDcm::tagSpecificCharacterSet, L"ISO_IR 100");
    response.InsertValue(NDcm::tagPatientName, L"M\u00fcller^Patient");
    response.InsertValue(NDcm::tagStudyInstanceUID, L"1.2.826.0.1.3680043.9999.185.1");
    auto sequence = std::make_unique<NDcm::CSequence>();
    for (int i = 0; i < codes; ++i) {
        auto code = std::make_unique<CSet>();
        code->InsertValue(CTag(0x0008, 0x0100), CString(L"C") + std::to_wstring(i).c_str());
        code->InsertValue(CTag(0x0008, 0x0102), L"LOCAL");
        sequence->InsertSet(i, std::move(code));
    }
    response.InsertValue(CTag(0x0032, 0x1064), std::move(sequence));
    auto step = std::make_unique<CSet>();
    step->InsertValue(NDcm::tagModality, L"CT");
    response.InsertValue(CTag(0x0040, 0x0100), OneItem(std::move(step)));
    ref_ptr<CMetaListItemDWL> definition(new CMetaListItemDWL());
    definition->SetType(RIS_LIST_DICOM_WORKLIST);
    ref_ptr<IRisList> created;
    definition->CreateList(&created);
    ref_ptr<CDcmWorkList> list(dynamic_cast<CDcmWorkList*>(created.get()));
    int items = 0;
    for (auto _ : state) {
        CDcmWorkList::AddWorkListResponse(list.get(), response);
        items = list->GetSize();
        state.PauseTiming();
        list->RemoveAll();
        state.ResumeTiming();
    }
    SetPerItem(state, items);
    if (items != codes) state.SkipWithError("not one item per code");
}
BENCHMARK(BM_ProcedureCodes)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);

} // namespace
