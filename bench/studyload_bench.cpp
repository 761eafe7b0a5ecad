// Loading a stored study into the object tree, beside DCMTK reading the same
// files, in the same run:
// - a 1,000-image CT study (512x512, 16 bits) saved by the store: our load
//   with the images left on disk beside DcmDicomDir reading its DICOMDIR,
//   and our load with every image's header then read beside DcmDicomDir
//   plus a DcmFileFormat header load of every file;
// - single series of 5,000 to 20,000 image records and a study of 300,000
//   (300 series), whose files are empty (never read by the load): the time
//   per image should not grow with the series;
// - studies of 250 to 2,000 series whose files are missing: the time per
//   series should not grow either.
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "caseshelf/storelayout.h"
#include "ctmedium.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/dicomdir.h"
#include "tagstream/strm.h"

#include <benchmark/benchmark.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kImages = 1000;

CString W(const std::string& path) { return CString::FromUtf8(path); }

std::string MakeTempFolder() {
    char folder[] = "/tmp/lvload.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return folder;
}

// Each benchmark may run on its own: whichever comes first starts the
// generator, once.
void InitUIDGenerator() {
    static const bool started = CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
    if (!started) std::abort();
}

// The CT study saved by the store, made once per process in a temporary
// folder that goes with it; the paths of its image files.
class CStoredStudy {
public:
    static CStoredStudy& Get() {
        static CStoredStudy study;
        return study;
    }
    ~CStoredStudy() { fs::remove_all(m_folder); }
    std::string Stored() const { return m_folder + "/STORED"; }
    const std::vector<std::string>& Files() const { return m_files; }

private:
    CStoredStudy() : m_folder(MakeTempFolder()) {
        InitUIDGenerator();
        const std::string source = m_folder + "/SRC";
        if (!NBench::WriteCTMedium(source, kImages) || !NBench::SaveCTMedium(source, Stored())) std::abort();
        fs::remove_all(source);
        for (const auto& entry : fs::recursive_directory_iterator(Stored()))
            if (entry.is_regular_file() && entry.path().filename() != "DICOMDIR") m_files.push_back(entry.path());
        if (m_files.size() != std::size_t(kImages)) std::abort();
    }

    std::string m_folder;
    std::vector<std::string> m_files;
};

std::unique_ptr<CDPatient> LoadAll(const std::string& folder) {
    return NCaseShelf::CLoadStrategy(W(folder), false, false).LoadAll();
}

int CountImages(const CDPatient& patient) {
    int count = 0;
    for (int s = 0; s < patient.GetStudy(0)->GetSeriesCount(); ++s)
        count += patient.GetStudy(0)->GetSeries(s)->GetImageCount();
    return count;
}

void BM_LoadStudy(benchmark::State& state) {
    const std::string folder = CStoredStudy::Get().Stored();
    for (auto _ : state) {
        std::unique_ptr<CDPatient> patient = LoadAll(folder);
        if (!patient || CountImages(*patient) != kImages) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(patient.get());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_LoadStudy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer of the load: DCMTK reading the same DICOMDIR into its records.
void BM_DcmtkDicomDirRead(benchmark::State& state) {
    const std::string path = CStoredStudy::Get().Stored() + "/DICOMDIR";
    for (auto _ : state) {
        DcmDicomDir dir(path.c_str());
        if (dir.error().bad() || dir.getRootRecord().cardSub() != 1) state.SkipWithError("DCMTK failed to read");
        benchmark::DoNotOptimize(&dir);
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_DcmtkDicomDirRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The load, then a value only the file holds asked of every image, which
// reads its header (the pixel data stay on disk).
void BM_LoadStudyThenHeaders(benchmark::State& state) {
    const std::string folder = CStoredStudy::Get().Stored();
    for (auto _ : state) {
        std::unique_ptr<CDPatient> patient = LoadAll(folder);
        if (!patient) state.SkipWithError("load failed");
        int read = 0;
        const CDStudy& study = *patient->GetStudy(0);
        for (int s = 0; s < study.GetSeriesCount(); ++s)
            for (int i = 0; i < study.GetSeries(s)->GetImageCount(); ++i)
                read += !study.GetSeries(s)->GetImage(i)->GetString(NDcm::CTag(0x0018, 0x1100)).IsEmpty();
        if (read != kImages) state.SkipWithError("headers not read");
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_LoadStudyThenHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its peer: DCMTK reading the DICOMDIR, then every file up to its values
// longer than 4 KiB (the pixel data), which it leaves to be read on access.
void BM_DcmtkDicomDirThenHeaders(benchmark::State& state) {
    const CStoredStudy& study = CStoredStudy::Get();
    const std::string path = study.Stored() + "/DICOMDIR";
    for (auto _ : state) {
        DcmDicomDir dir(path.c_str());
        if (dir.error().bad()) state.SkipWithError("DCMTK failed to read");
        int read = 0;
        for (const std::string& file : study.Files()) {
            DcmFileFormat format;
            OFString value;
            read += format.loadFile(file.c_str()).good() &&
                    format.getDataset()->findAndGetOFString(DcmTagKey(0x0018, 0x1100), value).good();
        }
        if (read != kImages) state.SkipWithError("DCMTK failed to read the files");
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_DcmtkDicomDirThenHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();

// The record of image index (File ID fileId) of the series of the study,
// as a store writes it.
void AddImageRecord(NDcm::CDicomDir* dir, const std::wstring& study, const std::wstring& series, int seriesNumber,
                    int instanceNumber, int index, const std::string& fileId) {
    NDcm::CSet set;
    set.InsertValue(NDcm::tagPatientName, CString(L"DOE^JANE"));
    set.InsertValue(NDcm::tagPatientID, CString(L"PID1"));
    set.InsertValue(NDcm::tagStudyInstanceUID, CGUID(CString(study)));
    set.InsertValue(NDcm::tagModality, CString(L"CT"));
    set.InsertValue(NDcm::tagSeriesInstanceUID, CGUID(CString(series)));
    set.InsertValue(NDcm::CTag(0x0020, 0x0011), seriesNumber);
    set.InsertValue(NDcm::CTag(0x0020, 0x0013), instanceNumber);
    NDcm::PART10INFO info{CGUID(L"1.2.840.10008.5.1.4.1.1.2"), CGUID(CString(series + L"." + std::to_wstring(index + 1))),
                          NDcm::uidTSExplicitLittleEndian};
    if (!dir->AddIOD(set, info, W(fileId))) std::abort();
}

// A stored study of the given number of image records in the given number
// of series, with empty files: made once per size.
class CLargeStudy {
public:
    static const std::string& Folder(int images, int series) {
        static std::map<std::pair<int, int>, std::unique_ptr<CLargeStudy>> made;
        auto& study = made[{images, series}];
        if (!study) study.reset(new CLargeStudy(images, series));
        return study->m_folder;
    }
    ~CLargeStudy() { fs::remove_all(m_folder); }

private:
    CLargeStudy(int images, int seriesCount) : m_folder(MakeTempFolder()) {
        // Writing the directory makes a transaction UID.
        InitUIDGenerator();
        NDcm::CDicomDir dir(W(m_folder));
        dir.SetFileSetID(NCaseShelf::STR_FILESET_STUDY);
        const std::wstring study = L"1.2.826.0.1.3680043.2.1125.7";
        const int perSeries = images / seriesCount;
        for (int s = 0; s < seriesCount; ++s) {
            const std::wstring series = study + L"." + std::to_wstring(s + 1);
            const std::string folder = "S" + std::to_string(s);
            fs::create_directory(m_folder + "/" + folder);
            for (int i = 0; i < perSeries; ++i) {
                const std::string name = "I" + std::to_string(i);
                std::ofstream(m_folder + "/" + folder + "/" + name);
                // Numbers reversed, so that every image goes to the front of its series.
                AddImageRecord(&dir, study, series, s + 1, perSeries - i, i, folder + "\\" + name);
            }
        }
        if (!dir.Write()) std::abort();
    }

    std::string m_folder;
};

void BM_LoadLargeStudy(benchmark::State& state) {
    const int images = int(state.range(0)), series = int(state.range(1));
    const std::string& folder = CLargeStudy::Folder(images, series);
    for (auto _ : state) {
        std::unique_ptr<CDPatient> patient = LoadAll(folder);
        if (!patient || CountImages(*patient) != images) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(patient.get());
    }
    state.SetItemsProcessed(state.iterations() * images);
}
BENCHMARK(BM_LoadLargeStudy)
    ->Args({5000, 1})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({300000, 300})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A stored study of the given number of series of two images each whose
// files are all missing, two series to a series number: made once per size.
class CMissingStudy {
public:
    static const std::string& Folder(int series) {
        static std::map<int, std::unique_ptr<CMissingStudy>> made;
        auto& study = made[series];
        if (!study) study.reset(new CMissingStudy(series));
        return study->m_folder;
    }
    ~CMissingStudy() { fs::remove_all(m_folder); }

private:
    explicit CMissingStudy(int seriesCount) : m_folder(MakeTempFolder()) {
        InitUIDGenerator();
        NDcm::CDicomDir dir(W(m_folder));
        dir.SetFileSetID(NCaseShelf::STR_FILESET_STUDY);
        const std::wstring study = L"1.2.826.0.1.3680043.2.1125.8";
        for (int s = 0; s < seriesCount; ++s) {
            const std::wstring series = study + L"." + std::to_wstring(s + 1);
            for (int i = 0; i < 2; ++i)
                AddImageRecord(&dir, study, series, s / 2 + 1, i + 1, i, "S" + std::to_string(s) + "\\I" + std::to_string(i));
        }
        if (!dir.Write()) std::abort();
    }

    std::string m_folder;
};

// The load of a study whose files are gone: a file is tried (and logged)
// at most once per image, so the time per series should not grow.
void BM_LoadMissingFiles(benchmark::State& state) {
    const int series = int(state.range(0));
    const std::string& folder = CMissingStudy::Folder(series);
    for (auto _ : state) {
        std::unique_ptr<CDPatient> patient = LoadAll(folder);
        if (!patient || patient->GetStudy(0)->GetSeriesCount() != series) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(patient.get());
    }
    state.SetItemsProcessed(state.iterations() * series);
}
BENCHMARK(BM_LoadMissingFiles)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
