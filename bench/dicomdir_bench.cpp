// Reading a large DICOMDIR: 20 patients with one study each, 5 series per
// study and 99 images per series (10,040 records), built with AddIOD and
// written by our writer into a temporary folder, then read whole into a
// record tree by our reader and by DCMTK's DcmDicomDir in the same run.
// Writing the file and an image-level query over one series are measured
// too.
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "tagstream/dicomdir.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <benchmark/benchmark.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace NDcm;

namespace {

// The benchmarks share one index, which CIndex builds and writes when it is first asked for, ahead
// of the asking benchmark's timed loop. ReadOurs and ReadDcmtk parse the written file afresh in
// each iteration and walk the tree, so their record counters show whether both readers saw the
// same number of records. WriteOurs writes the in-memory index again, and QueryImages reads the
// file once and times the queries alone. The UIDs in QueryImages follow from these counts and the
// numbering in CIndex's constructor, so they must change together.
constexpr int kPatients = 20, kSeries = 5, kImages = 99;

// Decimal without padding, as UID components need: DICOM allows no leading zeros in them.
std::wstring Number(int n) { return std::to_wstring(n); }

// The file set's index, built and written once per process into a
// temporary folder that goes with it.
class CIndex {
public:
    static CIndex& Instance() {
        static CIndex index;
        return index;
    }
    const std::string& Folder() const { return m_folder; }
    CDicomDir& Dir() { return m_dir; }
    ~CIndex() { std::filesystem::remove_all(m_folder); }

private:
    CIndex() {
        // mkdtemp replaces the X's in place, so the template must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/lvbench.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        m_folder = folder;
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
        m_dir.SetDirRoot(CString::FromUtf8(m_folder));
        for (int p = 0; p < kPatients; ++p) {
            const std::wstring study = L"1.2.826.0.1.3680043.2.1125.9." + Number(p + 1);
            for (int s = 0; s < kSeries; ++s) {
                const std::wstring series = study + L"." + Number(s + 1);
                for (int i = 0; i < kImages; ++i) {
                    // Each image repeats the values of its patient, study and series. The tree has
                    // 20 patient, 20 study, 100 series and 9,900 image records.
                    CSet set;
                    set.InsertValue(tagSpecificCharacterSet, CString(L"ISO_IR 100"));
                    set.InsertValue(tagPatientName, CString(L"DOE^PATIENT" + Number(p)));
                    set.InsertValue(tagPatientID, CString(L"PID" + Number(p)));
                    set.InsertValue(tagStudyDate, CString(L"20240115"));
                    set.InsertValue(CTag(0x0008, 0x0030), CString(L"101500"));
                    set.InsertValue(CTag(0x0008, 0x0050), CString(L"ACC" + Number(p)));
                    set.InsertValue(CTag(0x0008, 0x1030), CString(L"CT HEAD WITHOUT CONTRAST"));
                    set.InsertValue(tagStudyInstanceUID, CGUID(CString(study)));
                    set.InsertValue(CTag(0x0020, 0x0010), CString(Number(p)));
                    set.InsertValue(tagModality, CString(L"CT"));
                    set.InsertValue(tagSeriesInstanceUID, CGUID(CString(series)));
                    set.InsertValue(CTag(0x0020, 0x0011), s + 1);
                    set.InsertValue(CTag(0x0020, 0x0013), i + 1);
                    PART10INFO info;
                    info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.2");
                    info.m_sopInstanceUID = CGUID(CString(series + L"." + Number(i + 1)));
                    info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
                    // UIDs count from 1, file IDs from 0: p = 19, s = 4, i = 98 gives an instance
                    // UID ending in .20.5.99 and the file ID DICOMDAT\SDY19\SRS4\IMG98. The image
                    // files themselves are not created here.
                    const std::wstring fileId = L"DICOMDAT\\SDY" + Number(p) + L"\\SRS" + Number(s) + L"\\IMG" + Number(i);
                    if (!m_dir.AddIOD(set, info, CString(fileId))) std::abort();
                }
            }
        }
        if (!m_dir.Write()) std::abort();
    }

    std::string m_folder;
    CDicomDir m_dir;
};

// Counts the records below the node, not the node itself. A series gives 99, a study 5 + 5 * 99 =
// 500, a patient 1 + 500 = 501, the root 20 + 20 * 501 = 10,040.
int CountOurs(const CDicomDir::CNode& node) {
    int count = node.GetChildCount();
    for (int i = 0; i < node.GetChildCount(); ++i) count += CountOurs(*node.GetChild(i));
    return count;
}

int CountDcmtk(DcmDirectoryRecord* record) {
    int count = 0;
    for (unsigned long i = 0; i < record->cardSub(); ++i) count += 1 + CountDcmtk(record->getSub(i));
    return count;
}

void ReadOurs(benchmark::State& state) {
    const CString folder = CString::FromUtf8(CIndex::Instance().Folder());
    int records = 0;
    for (auto _ : state) {
        CDicomDir dir(folder);
        if (!dir.Read()) state.SkipWithError("read failed");
        // The walk is part of the measured time here and in ReadDcmtk, so the two stay comparable.
        records = CountOurs(*dir.GetRootNode());
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
}

void ReadDcmtk(benchmark::State& state) {
    const std::string path = CIndex::Instance().Folder() + "/DICOMDIR";
    int records = 0;
    for (auto _ : state) {
        DcmDicomDir dir(path.c_str());
        if (dir.error().bad()) state.SkipWithError("DCMTK failed to read");
        records = CountDcmtk(&dir.getRootRecord());
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
}

void WriteOurs(benchmark::State& state) {
    CDicomDir& dir = CIndex::Instance().Dir();
    for (auto _ : state)
        if (!dir.Write()) state.SkipWithError("write failed");
}

void QueryImages(benchmark::State& state) {
    CDicomDir dir(CString::FromUtf8(CIndex::Instance().Folder()));
    if (!dir.Read()) state.SkipWithError("read failed");
    CSet keys;
    keys.InsertValue(CTag(0x0008, 0x0052), CString(L"IMAGE"));
    // The last patient's study (p = 19) and its last series (s = 4), which holds kImages images.
    keys.InsertValue(tagStudyInstanceUID, CGUID(L"1.2.826.0.1.3680043.2.1125.9.20"));
    keys.InsertValue(tagSeriesInstanceUID, CGUID(L"1.2.826.0.1.3680043.2.1125.9.20.5"));
    // The stored names are in upper case, DOE^PATIENT19 for this study, so this key finds them
    // only if matching ignores case.
    keys.InsertValue(tagPatientName, CString(L"doe*"));
    keys.InsertEmptyValue(CTag(0x0004, 0x1511));
    keys.InsertValue(CTag(0x3109, 0x1045), CString());
    std::size_t found = 0;
    for (auto _ : state) {
        // A new vector per iteration, so making and freeing the result sets is timed too.
        std::vector<std::unique_ptr<CSet>> results;
        dir.Query(&results, keys);
        found = results.size();
    }
    state.counters["results"] = static_cast<double>(found);
}

} // namespace

BENCHMARK(ReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDcmtk)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(QueryImages)->Unit(benchmark::kMillisecond);
