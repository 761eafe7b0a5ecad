// A study of 500 CT images (512 x 512, 16 bits, written by pydicom when the
// program starts and stored into Orthanc by storescu) moved from Orthanc to
// DCMTK's storescp by the connection service's C-MOVE SCU (NCnMove) beside
// DCMTK's movescu doing the same move, in the same run; the last benchmark
// prints the ratio ours / movescu. Both ends are the same processes for
// both, so the ratio shows what the SCU itself costs on top of Orthanc's
// sending and storescp's writing.
//
// Then the same study imported into the store through the connection
// service (lumivue_cnservice asked by its client's ImportData, the move's
// destination its own AE title, beside the real database service), each
// iteration into an empty store, timed from the request until the database
// service lists all 500 images, against movescu moving it to storescp.
#include "basecraft/gkey.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/connection/service/move/moveimport.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/tags.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kImages = 500;
const char* const kStudy = "1.2.826.0.1.3680043.9999.204.500";

// The run's Orthanc holding the study and the storescp it moves to, made
// once; the folder is removed when the program ends.
struct SPeers {
    std::string dir = "/tmp/lv-cmove-bench-" + std::to_string(::getpid());
    std::unique_ptr<NNetTest::CStoreScp> receiver;
    std::unique_ptr<NNetTest::CProcess> orthanc;
    unsigned orthancPort = 0;
    // The connection service's port, known to Orthanc as "LVCN".
    unsigned servicePort = NNetTest::FreePort();
    std::string failure;

    SPeers() {
        // Debian's DCMTK, in Orthanc, storescu, storescp and movescu alike,
        // keeps Nagle's algorithm on without this, as our sockets do not.
        ::setenv("TCP_NODELAY", "1", 1);
        for (const char* sub : {"source", "received", "orthanc"}) std::filesystem::create_directories(dir + "/" + sub);
        const std::string script =
            "import numpy\n"
            "from pydicom.dataset import Dataset, FileMetaDataset\n"
            "from pydicom.uid import ExplicitVRLittleEndian\n"
            "pixels = (numpy.arange(512 * 512, dtype=numpy.uint16) % 4096).reshape(512, 512)\n"
            "for i in range(1, " +
            std::to_string(kImages + 1) +
            "):\n"
            "    ds = Dataset()\n"
            "    ds.SOPClassUID = '1.2.840.10008.5.1.4.1.1.2'\n"
            "    ds.StudyInstanceUID = '" +
            kStudy +
            "'\n"
            "    ds.SeriesInstanceUID = ds.StudyInstanceUID + '.1'\n"
            "    ds.SOPInstanceUID = ds.SeriesInstanceUID + '.%d' % i\n"
            "    ds.PatientID = 'BENCH500'; ds.PatientName = 'BENCH^MOVE'; ds.Modality = 'CT'\n"
            "    ds.SeriesNumber = 1; ds.InstanceNumber = i; ds.ImagePositionPatient = [0, 0, i]\n"
            "    ds.Rows = 512; ds.Columns = 512; ds.SamplesPerPixel = 1\n"
            "    ds.PhotometricInterpretation = 'MONOCHROME2'\n"
            "    ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11; ds.PixelRepresentation = 0\n"
            "    ds.PixelData = ((pixels + i) % 4096).astype(numpy.uint16).tobytes()\n"
            "    ds.file_meta = FileMetaDataset()\n"
            "    ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID\n"
            "    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
            "    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
            "    ds.is_little_endian = True; ds.is_implicit_VR = False\n"
            "    ds.save_as('" +
            dir + "/source/%04d.dcm' % i, write_like_original=False)\n";
        if (!Run("/usr/bin/python3 -c \"" + script + "\"")) {
            failure = "pydicom could not write the study";
            return;
        }
        receiver = std::make_unique<NNetTest::CStoreScp>(dir + "/received", dir + "/storescp.log",
                                                          std::vector<std::string>{"-aet", "LVDEST"});
        orthancPort = NNetTest::FreePort();
        std::FILE* config = std::fopen((dir + "/orthanc.json").c_str(), "w");
        if (!config) {
            failure = "no Orthanc configuration";
            return;
        }
        std::fprintf(config,
                     "{\"Name\": \"LvMoveBench\", \"StorageDirectory\": \"%s/orthanc\", \"IndexDirectory\": "
                     "\"%s/orthanc\", \"DicomAet\": \"ORTHANC\", \"DicomPort\": %u, \"HttpServerEnabled\": false, "
                     "\"DicomCheckCalledAet\": false, \"RemoteAccessAllowed\": false, \"DicomAlwaysAllowStore\": "
                     "true, \"DicomAlwaysAllowMove\": true, \"Plugins\": [], \"DicomModalities\": {\"lvdest\": "
                     "[\"LVDEST\", \"127.0.0.1\", %u], \"lumivue\": [\"LUMIVUE\", \"127.0.0.1\", 104], "
                     "\"lvcn\": [\"LVCN\", \"127.0.0.1\", %u]}}\n",
                     dir.c_str(), dir.c_str(), orthancPort, receiver->m_port, servicePort);
        std::fclose(config);
        orthanc = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{"/usr/sbin/Orthanc", dir + "/orthanc.json"}, dir + "/orthanc.log");
        if (!receiver->m_listening || !NNetTest::WaitListening(orthancPort, 120000) ||
            !Run("storescu +sd -aec ORTHANC 127.0.0.1 " + std::to_string(orthancPort) + " '" + dir + "/source'")) {
            failure = "the peers did not start or Orthanc did not take the study: see " + dir;
            return;
        }
        // One move before the timed ones, so that neither side pays for
        // Orthanc's first reading of its storage.
        if (!Move() || TakeReceived() != std::size_t(kImages)) failure = "movescu did not move the study: see " + dir;
    }

    // DCMTK's movescu moving the study.
    bool Move() const {
        return Run("movescu -S -aet LUMIVUE -aec ORTHANC -aem LVDEST -k QueryRetrieveLevel=STUDY -k StudyInstanceUID=" +
                   std::string(kStudy) + " 127.0.0.1 " + std::to_string(orthancPort));
    }
    ~SPeers() {
        orthanc.reset();
        receiver.reset();
        std::filesystem::remove_all(dir);
    }

    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    // Files storescp wrote, removed; the count.
    std::size_t TakeReceived() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/received")) {
            std::filesystem::remove(entry.path());
            ++count;
        }
        return count;
    }
};

SPeers& Peers() {
    static SPeers peers;
    return peers;
}

double g_ours = 0;
double g_movescu = 0;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times each iteration by hand and keeps the mean; false, with the error
// given to the state, when a move did not bring the whole study.
template <class Move>
bool TimeMoves(benchmark::State& state, Move move, double* mean) {
    SPeers& peers = Peers();
    if (!peers.failure.empty()) {
        state.SkipWithError(peers.failure.c_str());
        return false;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool moved = move(peers);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        total += seconds;
        if (!moved || peers.TakeReceived() != std::size_t(kImages)) {
            state.SkipWithError("the move did not bring the whole study");
            return false;
        }
    }
    *mean = total / double(state.iterations());
    state.counters["images_per_s"] = double(kImages) / *mean;
    return true;
}

void BM_CnMoveScu_OrthancToStorescp(benchmark::State& state) {
    NDcm::CSet identifier;
    identifier.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
    identifier.InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(kStudy));
    TimeMoves(
        state,
        [&](SPeers& peers) {
            NCnMove::SMoveRequest request;
            request.calledAeTitle = L"ORTHANC";
            request.host = L"127.0.0.1";
            request.port = peers.orthancPort;
            request.callingAeTitle = L"LUMIVUE";
            request.moveDestination = L"LVDEST";
            request.identifier = &identifier;
            NCnMove::CMoveImport import(request);
            return import.Run().GetValue() == 0;
        },
        &g_ours);
}

void BM_Movescu_OrthancToStorescp(benchmark::State& state) {
    TimeMoves(
        state,
        [](SPeers& peers) { return peers.Move(); },
        &g_movescu);
}

// The images the database service lists; -1 when it does not answer.
int ListedImages(const std::string& pipe) {
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(CString()));
    if (!client->OpenOstrelConnection(CString::FromUtf8(pipe), 2000)) return -1;
    NDcm::CSet query;
    query.InsertValue(NDcm::CTag(0x0008, 0x0052), L"IMAGE");
    query.InsertValue(NDcm::tagSOPInstanceUID, CString());
    RGQ<NDcm::CSet> results;
    const int count = client->Query(query, &results, 0) ? results.GetSize() : -1;
    client->Close();
    return count;
}

template <class Condition>
bool Within(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

double g_import = 0;

void BM_CnServiceImport_OrthancIntoStore(benchmark::State& state) {
    SPeers& peers = Peers();
    if (!peers.failure.empty()) return state.SkipWithError(peers.failure.c_str());
    ::setenv("LUMIVUE_ROOT", (peers.dir + "/root").c_str(), 1);
    // The keys the workstation and the service programs use.
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    {
        CGKey app, service, origin;
        if (!app.OpenApp(CString(), true, false) || !service.Open(app, L"ConnectionService", true) ||
            !service.SetTagCString(L"AETitle", L"LVCN") || !service.SetTagDWORD(L"Port", peers.servicePort) ||
            !origin.Open(app, L"ConnectionService\\Origins\\Orthanc", true) ||
            !origin.SetTagCString(L"Name", L"Orthanc") || !origin.SetTagCString(L"AETitle", L"ORTHANC") ||
            !origin.SetTagCString(L"HostName", L"") || !origin.SetTagDWORD(L"Port", peers.orthancPort))
            return state.SkipWithError("the settings cannot be written");
    }
    NDcm::CSet identifier;
    identifier.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
    identifier.InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(kStudy));
    double total = 0;
    int round = 0;
    for (auto _ : state) {
        // An empty store and fresh services, not timed.
        const std::string root = peers.dir + "/import" + std::to_string(++round);
        const std::string store = root + "/store";
        std::filesystem::create_directories(store);
        const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(round);
        const std::string dbPipe = "\\\\.\\pipe\\LvImportBench" + tag + "\\Database";
        const std::string cnPipe = "\\\\.\\pipe\\LvImportBench" + tag + "\\Connect";
        auto database = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_DB_SERVICE, dbPipe, "--serial", "31337", "--folders", store + "/folders.db"},
            root + "/database.log");
        auto service = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_CN_SERVICE, cnPipe, "--database", dbPipe, "--store", store, "--spool",
                                     root + "/spool", "--serial", "31337"},
            root + "/service.log");
        ref_ptr<CSCN_CIClient> client;
        const bool up = Within(
            [&] {
                client = ref_ptr<CSCN_CIClient>(new CSCN_CIClient());
                return client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(cnPipe).GetString(), 2000) == 1 &&
                       ListedImages(dbPipe) == 0 && NNetTest::WaitListening(peers.servicePort, 100);
            },
            std::chrono::seconds(60));
        if (!up) return state.SkipWithError(("the services did not start: see " + root).c_str());
        const auto start = std::chrono::steady_clock::now();
        const CGUID job(CString(L"1.2.826.0.1.3680043.2.1125.204.") + CString::FromUtf8(std::to_string(round)));
        const bool moved = client->ImportData(L"ORTHANC", L"127.0.0.1", peers.orthancPort, L"LVCN",
                                              NDcm::CCommandRQ::EPriority(0), identifier, job)
                               .GetValue() == 0;
        const bool listed =
            moved && Within([&] { return ListedImages(dbPipe) == kImages; }, std::chrono::seconds(120));
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        total += seconds;
        client->Close();
        if (!listed) return state.SkipWithError(("the import did not bring the whole study: see " + root).c_str());
        service.reset();
        database.reset();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    g_import = total / double(state.iterations());
    state.counters["images_per_s"] = double(kImages) / g_import;
}

void BM_Ratio_OursToMovescu(benchmark::State& state) {
    for (auto _ : state) {
    }
    if (g_ours <= 0 || g_movescu <= 0) {
        state.SkipWithError("a move above failed");
        return;
    }
    state.counters["ours_s"] = g_ours;
    state.counters["movescu_s"] = g_movescu;
    state.counters["ratio"] = g_ours / g_movescu;
    std::printf("C-MOVE of %d images from Orthanc to storescp: ours %.3f s, movescu %.3f s, ratio %.2f\n", kImages,
                g_ours, g_movescu, g_ours / g_movescu);
    if (g_import > 0) {
        state.counters["import_s"] = g_import;
        state.counters["import_ratio"] = g_import / g_movescu;
        std::printf("Import of %d images from Orthanc into the store (listed by the database service): %.3f s, "
                    "movescu + storescp %.3f s, ratio %.2f\n",
                    kImages, g_import, g_movescu, g_import / g_movescu);
    }
}

BENCHMARK(BM_CnMoveScu_OrthancToStorescp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Movescu_OrthancToStorescp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CnServiceImport_OrthancIntoStore)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio_OursToMovescu)->Iterations(1);

} // namespace
