// A study-level query (one date, about 120 matches; one patient ID, two)
// through CSDB_QR_Client, a session over local pipes and the SQLite study
// index of the database-service double holding 10,000 studies, in ms per
// query, beside DCMTK's findscu against Orthanc holding the same studies
// on a loopback port, process start included, in the same run. Orthanc's
// store is kept between runs: seed it once with
//   bench/qrindex_orthanc.py seed /var/tmp/lv-qrindex-orthanc
// (another folder through LV_QRINDEX_ORTHANC).
#include "bench/findscu.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/database/tests/studyindexdouble.h"
#include "tagstream/net/tests/netpeer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace NQrIndexTest;

// The listener and the client are both given this one name, so they have to change together. The
// Windows form of a pipe name is kept although the program runs on POSIX calls such as getpid.
const wchar_t* const kPipe = L"\\\\.\\pipe\\LvQrIndexBench\\Database";
constexpr int kStudies = 10000;
// Study i gets day i % 83, so this date belongs to i = 0, 83, 166 and so on up to 9960, which
// makes 121 studies.
const char* const kDate = "20240101";
// Patient numbers are i / 2, so this one belongs to studies 84 and 85 alone.
const char* const kPatient = "P00042";

// Gives study i its date as YYYYMMDD. The same rule has to hold in the seeding script, or the two
// sides would answer the date query with different numbers of matches.
std::string StudyDate(int i) {
    // 2024-01-01 plus i % 83 days, as the seeding script counts them.
    static const int days[] = {31, 29, 31};
    // The loop takes off whole months until the rest fits into one. For i = 45, 45 - 31 leaves 14
    // in month 1, which prints as 20240215. The largest day, 82, ends as 20240323, so month stays
    // within the three entries; a modulus above 91 would run past them.
    int day = i % 83, month = 0;
    while (day >= days[month]) day -= days[month++];
    char text[32]; // room for any int, which the compiler cannot rule out
    std::snprintf(text, sizeof text, "2024%02d%02d", month + 1, day + 1);
    return text;
}

struct SOurSide {
    SStudyIndex index;
    ref_ptr<CIndexListener> listener;
    ref_ptr<CSDB_QR_Client> client;
    // Turns true only when the session is open. While it is false, client may still be null, so
    // Ours checks it before the first query.
    bool ok = false;

    SOurSide() {
        // The process number keeps the folders of two runs at the same time apart.
        const std::string root = "/tmp/lv-qrindex-bench-" + std::to_string(::getpid());
        ::setenv("LUMIVUE_ROOT", root.c_str(), 1);
        std::filesystem::create_directories(root);
        // BEGIN leaves a transaction open over all the inserts below, so that 10,000 rows are
        // committed once and not one by one.
        index.db.Exec("CREATE INDEX StudyDate ON Study (Date); CREATE INDEX StudyPatient ON Study (PatientId);"
                      " BEGIN");
        for (int i = 0; i < kStudies; ++i) {
            char patient[16];
            std::snprintf(patient, sizeof patient, "P%05d", i / 2);
            index.Put(CString::FromUtf8("1.2.826.0.1.3680043.9999.1." + std::to_string(i)), CString::FromUtf8(patient),
                      CString::FromUtf8(StudyDate(i)), L"CT");
        }
        // The commit comes before the listener starts, so the first session already finds the full
        // index.
        index.db.Exec("COMMIT");
        listener = new CIndexListener(kPipe, &index);
        if (!listener->CreateThreadEx(nullptr, false)) return;
        client = new CSDB_QR_Client(L"work", nullptr);
        ok = client->OpenOstrelConnection(kPipe, 10000);
    }
};

SOurSide& Ours() {
    // It is never deleted, so no destructor takes down the listener and the session while the
    // process exits.
    static SOurSide* side = new SOurSide; // lives to the end of the process
    return *side;
}

struct SOrthanc {
    std::string store;
    unsigned port = 0;
    std::unique_ptr<NNetTest::CProcess> process;
    // Empty means the server is up and can be queried; otherwise it holds the text the benchmark
    // is skipped with.
    std::string error;

    SOrthanc() {
        const char* env = std::getenv("LV_QRINDEX_ORTHANC");
        store = env ? env : "/var/tmp/lv-qrindex-orthanc";
        // The marker file is checked before anything is started, so a folder that was never seeded
        // gives an error that names the command to run, not a query without matches.
        if (!std::filesystem::exists(store + "/seeded")) {
            error = "no Orthanc store: run bench/qrindex_orthanc.py seed " + store;
            return;
        }
        port = NNetTest::FreePort();
        process = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_QRINDEX_ORTHANC_SCRIPT, "serve", store, std::to_string(port)},
            store + "/orthanc.log");
        // Waiting here keeps the server's own start out of the measured time, which covers only
        // the findscu calls.
        if (!NNetTest::WaitListening(port)) error = "Orthanc did not start";
    }
    // The callers take a negative result as a failure and any other as the number of matches. The
    // timed calls leave out the folder.
    int Find(const std::string& key, const std::string& out = std::string()) const {
        return NBench::FindStudies(port, key, out);
    }
};

SOrthanc& Orthanc() {
    static SOrthanc side;
    return side;
}

void Ours(benchmark::State& state, CTag tag, const char* value) {
    SOurSide& side = Ours();
    if (!side.ok) {
        state.SkipWithError("no session with the double");
        return;
    }
    CSet query;
    PutText(&query, kLevel, L"STUDY");
    // In a DICOM query an empty key matches every value and asks for the attribute to be returned,
    // so only the key after it narrows the result.
    PutText(&query, NDcm::tagStudyInstanceUID, CString());
    PutText(&query, tag, CString::FromUtf8(value));
    int matches = 0;
    for (auto _ : state) {
        // A new list for each query keeps matches from adding up over the iterations; making and
        // freeing it is part of the measured time.
        RGQ<CSet> results;
        if (!side.client->Query(query, &results, 0)) {
            state.SkipWithError("query failed");
            return;
        }
        matches = results.GetSize();
    }
    state.counters["matches"] = matches;
}

void Theirs(benchmark::State& state, const std::string& key) {
    SOrthanc& side = Orthanc();
    if (!side.error.empty()) {
        state.SkipWithError(side.error.c_str());
        return;
    }
    // This first query is not timed. It supplies the number of matches and shows that the store
    // answers at all. The folder is cleared before and after, since the library may call this
    // function several times in one process.
    const std::string out = "/tmp/lv-qrindex-bench-findscu-" + std::to_string(::getpid());
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const int matches = side.Find(key, out);
    std::filesystem::remove_all(out);
    if (matches <= 0) {
        state.SkipWithError("findscu found nothing: see the store's orthanc.log");
        return;
    }
    for (auto _ : state) {
        // Zero matches were ruled out above, so only a failed call ends the loop here.
        if (side.Find(key) < 0) {
            state.SkipWithError("findscu failed");
            return;
        }
    }
    state.counters["matches"] = matches;
}

void BM_Lumivue_StudiesOfOneDate(benchmark::State& state) { Ours(state, NDcm::tagStudyDate, kDate); }
void BM_Lumivue_StudiesOfOnePatient(benchmark::State& state) { Ours(state, NDcm::tagPatientID, kPatient); }
void BM_FindscuOrthanc_StudiesOfOneDate(benchmark::State& state) { Theirs(state, std::string("StudyDate=") + kDate); }
void BM_FindscuOrthanc_StudiesOfOnePatient(benchmark::State& state) {
    Theirs(state, std::string("PatientID=") + kPatient);
}

// Registered in pairs, so that the two sides of each query stand next to each other in the report.
BENCHMARK(BM_Lumivue_StudiesOfOneDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindscuOrthanc_StudiesOfOneDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lumivue_StudiesOfOnePatient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindscuOrthanc_StudiesOfOnePatient)->Unit(benchmark::kMillisecond);

} // namespace
