// A study list of TaskLane filled with 10,000 studies through the database
// service in a process of its own (the tests' service program, its SQLite
// index seeded with the studies), beside DCMTK's DcmFindSCU querying the
// same 10,000 studies at study level from dcmqrscp on a loopback port, in
// the same run, in ms per fill.
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/net/tests/netpeer.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/lists/studylist.h"
#include "tasklane/sources/source.h"

#include <benchmark/benchmark.h>
#include <dcmtk/dcmnet/dfindscu.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Both sides share this count: it is the seed size given to the service, the number of files
// written for dcmqrscp, and the result each benchmark must reach.
constexpr int kStudies = 10000;

// As the service program names its seeded studies.
std::string StudyUid(int i) { return "1.2.826.0.1.3680043.2.114.9." + std::to_string(i + 1); }

// The process id keeps two runs at the same time out of each other's folders.
std::string Root() { return "/tmp/lv-studylist-bench-" + std::to_string(::getpid()); }

// The peer programs, stopped when the benchmark ends.
std::unique_ptr<NNetTest::CProcess>& Peer(int which) {
    // Slot 0 holds our database service and slot 1 dcmqrscp. The array is destroyed at normal
    // exit, unlike the two sides below, which are never deleted.
    static std::unique_ptr<NNetTest::CProcess> peers[2];
    return peers[which];
}

// The constructor does the whole setup and leaves a failure in error instead of throwing. After an
// early return list is still null, so error must be checked before list is used.
struct SOurSide {
    ref_ptr<CStudyList> list;
    std::string error;

    SOurSide() {
        ::setenv("LUMIVUE_ROOT", (Root() + "/root").c_str(), 1);
        std::filesystem::create_directories(Root() + "/root");
        // The same string goes into the configuration and onto the service's command line, which
        // is how client and service meet. Process 4321 gets
        // \\.\pipe\LvStudyListBench4321\Database.
        const std::string pipe = "\\\\.\\pipe\\LvStudyListBench" + std::to_string(::getpid()) + "\\Database";
        CGKey key;
        if (!key.OpenVestral(L"Services", true) ||
            !key.SetTagCString(L"DatabaseClientInterface", CString::FromUtf8(pipe))) {
            error = "no configuration store";
            return;
        }
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"114");
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        CAuthority::Instance()->Authenticate();
        Peer(0) = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_DB_SERVICE, pipe, std::to_string(kStudies)}, Root() + "/service.log");
        ref_ptr<CMetaListItemPSL> definition(new CMetaListItemPSL());
        definition->SetType(RIS_LIST_STUDIES_LOCAL);
        RGQ<CSource> local;
        local.Add(std::make_unique<CSource>());
        definition->SetSource(local);
        list = new CStudyList(*definition);
        // The service needs a moment to index its studies and listen.
        for (int i = 0; i < 300 && !list->Connect(true); ++i) ::usleep(100000);
        // The loop ends alike on success and after 300 failed tries (at least 30 s of sleeping),
        // so the state is asked once more.
        if (!list->IsConnected()) error = "no session with the service";
    }
};

// Built on the first call, before the timed loop. The library may call a benchmark function
// several times, and each call gets the same side, or the same error.
SOurSide& Ours() {
    static SOurSide* side = new SOurSide; // lives to the end of the process
    return *side;
}

// Counts the responses that carry a study.
class CCount : public DcmFindSCUCallback {
public:
    void callback(T_DIMSE_C_FindRQ*, int&, T_DIMSE_C_FindRSP*, DcmDataset* identifiers) override {
        if (identifiers) ++count;
    }
    int count = 0;
};

struct STheirSide {
    unsigned port = 0;
    DcmFindSCU find;
    std::string error;

    STheirSide() {
        const std::string storage = Root() + "/qrscp", files = Root() + "/files";
        std::filesystem::create_directories(storage);
        std::filesystem::create_directories(files);
        // One small object per study, stored into the archive by storescu.
        for (int i = 0; i < kStudies; ++i) {
            NDcm::CSet set;
            // Study 0 gets the UID 1.2.826.0.1.3680043.2.114.9.1, its series adds .1 and its one
            // instance .1.1, so no two files share an instance.
            const CString uid = CString::FromUtf8(StudyUid(i));
            set.InsertValue(NDcm::CTag(0x0008, 0x0016), L"1.2.840.10008.5.1.4.1.1.7");
            set.InsertValue(NDcm::tagSOPInstanceUID, uid + L".1.1");
            set.InsertValue(NDcm::tagStudyDate, L"20240101");
            set.InsertValue(NDcm::tagModality, L"CT");
            // Two studies share a patient: 0 and 1 belong to P0, 9998 and 9999 to P4999.
            set.InsertValue(NDcm::tagPatientID, CString::FromUtf8("P" + std::to_string(i / 2)));
            set.InsertValue(NDcm::tagPatientName, L"Bench^Patient");
            set.InsertValue(NDcm::tagStudyInstanceUID, uid);
            set.InsertValue(NDcm::tagSeriesInstanceUID, uid + L".1");
            const std::string path = files + "/s" + std::to_string(i) + ".dcm";
            // The file header has to name the same SOP class and instance as the data set above.
            const NDcm::PART10INFO info{CGUID(L"1.2.840.10008.5.1.4.1.1.7"), CGUID(uid + L".1.1"),
                                        NDcm::uidTSExplicitLittleEndian};
            NDcm::CStrm strm(NDcm::CStrm::modeWrite);
            if (!strm.Open(CString::FromUtf8(path)) || !strm.WritePart10Header(info, CString()) ||
                !strm.WriteSet(set)) {
                error = "cannot write " + path;
                return;
            }
        }
        // Chosen first because the configuration, the server's command line, storescu and the
        // queries all need the same port.
        port = NNetTest::FreePort();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before dcmqrscp reads it. The quota of 20000 studies leaves room for the
        // 10000 stored.
        std::ofstream(Root() + "/dcmqrscp.cfg")
            << "NetworkTCPPort = " << port << "\nMaxPDUSize = 16384\nMaxAssociations = 16\n"
            << "HostTable BEGIN\nHostTable END\nVendorTable BEGIN\nVendorTable END\nAETable BEGIN\nQRSCP " << storage
            << " RW (20000, 4096mb) ANY\nAETable END\n";
        Peer(1) = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{"dcmqrscp", "-c", Root() + "/dcmqrscp.cfg", std::to_string(port)},
            Root() + "/dcmqrscp.log");
        if (!NNetTest::WaitListening(port)) {
            error = "dcmqrscp did not start";
            return;
        }
        // Blocks until storescu has ended, so the first timed query does not run against a
        // half-filled archive.
        if (std::system(("storescu -aet BENCH -aec QRSCP +sd 127.0.0.1 " + std::to_string(port) + " " + files +
                         " >/dev/null 2>&1").c_str()) != 0) {
            error = "storescu failed";
            return;
        }
        // performQuery needs an initialized network; doing it here keeps it out of the timed loop.
        if (find.initializeNetwork(30).bad()) error = "no DCMTK network";
    }
};

STheirSide& Theirs() {
    static STheirSide* side = new STheirSide;
    return *side;
}

void BM_StudyListFill(benchmark::State& state) {
    SOurSide& side = Ours();
    if (!side.error.empty()) {
        state.SkipWithError(side.error.c_str());
        return;
    }
    NDcm::CSet query;
    query.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
    // A key without a value matches any study and asks for that attribute in the answer.
    query.InsertEmptyValue(NDcm::tagPatientName);
    query.InsertEmptyValue(NDcm::tagPatientID);
    query.InsertEmptyValue(NDcm::tagStudyDate);
    int rows = 0;
    for (auto _ : state) {
        if (!side.list->DoQuery(query, nullptr)) {
            state.SkipWithError("query failed");
            return;
        }
        rows = side.list->GetSize();
    }
    state.counters["rows"] = rows;
    // This sees the last pass's rows. A list that kept rows from earlier passes would exceed 10000
    // and fail here too.
    if (rows != kStudies) state.SkipWithError("not every study listed");
}
// Much of the work happens in the service's process, so wall time is measured; this process's CPU
// time would miss it.
BENCHMARK(BM_StudyListFill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DcmFindScuStudies(benchmark::State& state) {
    STheirSide& side = Theirs();
    if (!side.error.empty()) {
        state.SkipWithError(side.error.c_str());
        return;
    }
    int matches = 0;
    for (auto _ : state) {
        OFList<OFString> keys;
        for (const char* key : {"QueryRetrieveLevel=STUDY", "StudyInstanceUID", "PatientName", "PatientID", "StudyDate"})
            keys.push_back(key);
        // A fresh counter per query, so matches do not add up over the passes.
        CCount count;
        // Each call opens and releases its own association, which is therefore part of the time.
        // DIMSE_BLOCKING waits for answers without a limit, and -1 means the query is not
        // cancelled after some number of responses.
        const OFCondition done = side.find.performQuery(
            "127.0.0.1", side.port, "BENCH", "QRSCP", UID_FINDStudyRootQueryRetrieveInformationModel, EXS_Unknown,
            DIMSE_BLOCKING, 0, ASC_DEFAULTMAXPDU, OFFalse, OFFalse, 1, FEM_none, -1, &keys, &count);
        if (done.bad()) {
            state.SkipWithError(done.text());
            return;
        }
        matches = count.count;
    }
    state.counters["matches"] = matches;
    if (matches != kStudies) state.SkipWithError("not every study found");
}
BENCHMARK(BM_DcmFindScuStudies)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace
