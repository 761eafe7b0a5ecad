// The study store with a generated CT study of 1,000 images (512x512, 16
// bits): saved into a new folder, saved again in place and loaded, beside
// DCMTK's dcmmkdir indexing the same files in the same run. Each reports
// images per second. Then series of 1,000, 10,000 and 50,000 small images
// saved into one folder each and loaded back, whose time per image should
// stay the same.
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "ctimage.h"
#include "ctmedium.h"
#include "modelcore/dicomiod.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "tagstream/strm.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr int kImages = 1000;

CString W(const std::string& path) { return CString::FromUtf8(path); }

// The files and a stored copy of them, made once per process in a
// temporary folder that goes with it.
class CStudyFiles {
public:
    static CStudyFiles& Get() {
        static CStudyFiles files;
        return files;
    }
    ~CStudyFiles() { fs::remove_all(m_folder); }
    const std::string& Folder() const { return m_folder; }
    std::string Source() const { return m_folder + "/SRC"; }
    std::string Stored() const { return m_folder + "/STORED"; }

private:
    CStudyFiles() {
        char folder[] = "/tmp/lvstore.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        m_folder = folder;
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
        // The source as a medium, indexed by DCMTK: what our load starts from.
        if (!NBench::WriteCTMedium(Source(), kImages)) std::abort();
        if (!Save(Source(), Stored())) std::abort();
    }

public:
    static std::unique_ptr<CDPatient> LoadMedium(const std::string& source) { return NBench::LoadCTMedium(source); }
    static bool Save(const std::string& source, const std::string& folder) {
        return NBench::SaveCTMedium(source, folder);
    }

private:
    std::string m_folder;
};

void BM_SaveIntoNewFolder(benchmark::State& state) {
    CStudyFiles& files = CStudyFiles::Get();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDPatient> patient = CStudyFiles::LoadMedium(files.Source());
        const std::string folder = files.Folder() + "/NEW" + std::to_string(n++);
        state.ResumeTiming();
        if (!NCaseShelf::CSaveStrategy(W(folder), NCaseShelf::CSaveStrategy::typeStudy, CString())
                 .SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick()))
            state.SkipWithError("save failed");
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_SaveIntoNewFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResaveInPlace(benchmark::State& state) {
    CStudyFiles& files = CStudyFiles::Get();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDPatient> patient = NCaseShelf::CLoadStrategy(W(files.Stored()), false, false).LoadAll();
        state.ResumeTiming();
        if (!patient || !NCaseShelf::CSaveStrategy(W(files.Stored()), NCaseShelf::CSaveStrategy::typeStudy, CString())
                             .SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick()))
            state.SkipWithError("re-save failed");
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_ResaveInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStored(benchmark::State& state) {
    CStudyFiles& files = CStudyFiles::Get();
    for (auto _ : state) {
        std::unique_ptr<CDPatient> patient = NCaseShelf::CLoadStrategy(W(files.Stored()), false, false).LoadAll();
        if (!patient) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(patient.get());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_LoadStored)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: DCMTK indexing the same 1,000 files into a new DICOMDIR.
void BM_Dcmmkdir(benchmark::State& state) {
    CStudyFiles& files = CStudyFiles::Get();
    const std::string command =
        "cd " + files.Source() + " && dcmmkdir -q +r +id . +D DCMTKDIR CT >/dev/null 2>&1 && rm DCMTKDIR";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("dcmmkdir failed");
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_Dcmmkdir)->Unit(benchmark::kMillisecond)->UseRealTime();

// A series of the given number of small images (16 x 16, in memory) saved
// by the store into a new folder: every image file goes into one series
// folder, and the time per image should not grow with the series.
std::unique_ptr<CDStudy> MakeSmallSeries(int images) {
    auto study = std::make_unique<CDStudy>();
    const CDStudy::CImageBatch batch(study.get());
    for (int i = 0; i < images; ++i) {
        auto set = std::make_unique<NDcm::CSet>();
        NBench::FillCTImage(set.get(), i, 16);
        if (!study->AddIOD(CDDicomIOD::CreateInstance(std::move(set), NDcm::uidTSExplicitLittleEndian))) return nullptr;
    }
    return study;
}

void BM_SaveOneFolder(benchmark::State& state) {
    const int images = static_cast<int>(state.range(0));
    CStudyFiles& files = CStudyFiles::Get();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDStudy> study = MakeSmallSeries(images);
        const std::string folder = files.Folder() + "/ONE" + std::to_string(n++);
        state.ResumeTiming();
        if (!study || !NCaseShelf::CSaveStrategy(W(folder), NCaseShelf::CSaveStrategy::typeStudy, CString())
                           .SaveStudy(*study, nullptr, COstrelTick()))
            state.SkipWithError("save failed");
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * images);
}
// 50,000 images take a minute or two each way: --benchmark_filter=/50000 runs
// them alone.
BENCHMARK(BM_SaveOneFolder)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same series loaded back from the folder the store saved it into,
// saved once per size before the timing.
void BM_LoadOneFolder(benchmark::State& state) {
    const int images = static_cast<int>(state.range(0));
    CStudyFiles& files = CStudyFiles::Get();
    const std::string folder = files.Folder() + "/LOAD" + std::to_string(images);
    {
        std::unique_ptr<CDStudy> study = MakeSmallSeries(images);
        if (!study || !NCaseShelf::CSaveStrategy(W(folder), NCaseShelf::CSaveStrategy::typeStudy, CString())
                           .SaveStudy(*study, nullptr, COstrelTick())) {
            state.SkipWithError("save failed");
            return;
        }
    }
    for (auto _ : state) {
        std::unique_ptr<CDPatient> patient = NCaseShelf::CLoadStrategy(W(folder), false, false).LoadAll();
        if (!patient || patient->GetStudyCount() != 1) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(patient.get());
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * images);
}
BENCHMARK(BM_LoadOneFolder)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
