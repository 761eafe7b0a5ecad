// The 500 CT images (512x512, 16 bits) of one association turned into a
// data file of the store, as the connection service does when they have
// all arrived: each file read, the study saved with the files moved into
// it. Each iteration converts fresh copies of the files, made untimed.
#include "basecraft/guidgen.h"
#include "basecraft/rg.h"
#include "caseshelf/datafileops.h"
#include "ctmedium.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr int kImages = 500;

// The images written once per process in a temporary folder that goes with it.
class CReceivedFiles {
public:
    static CReceivedFiles& Get() {
        static CReceivedFiles files;
        return files;
    }
    ~CReceivedFiles() { fs::remove_all(m_folder); }
    const std::string& Folder() const { return m_folder; }
    std::string Source() const { return m_folder + "/SRC"; }
    // The images, written by our stream.
    std::string Images() const { return Source() + "/CT"; }

private:
    CReceivedFiles() {
        char folder[] = "/tmp/lvconvert.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        m_folder = folder;
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
        if (!NBench::WriteCTMedium(Source(), kImages)) std::abort();
    }

    std::string m_folder;
};

void BM_ConvertReceivedObjects(benchmark::State& state) {
    CReceivedFiles& files = CReceivedFiles::Get();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = files.Folder() + "/received" + std::to_string(++round);
        fs::copy(files.Images(), folder);
        RG<CString> sources;
        for (const auto& entry : fs::directory_iterator(folder)) sources.Add(CString::FromUtf8(entry.path().string()));
        state.ResumeTiming();
        RG<CString> created, failed;
        const bool converted =
            NCaseShelf::ConvertDicomPart10Files(&created, &failed, sources, CString::FromUtf8(folder), nullptr);
        state.PauseTiming();
        if (!converted || created.GetSize() != 1 || !failed.IsEmpty()) {
            state.SkipWithError("the files did not become one data file");
            break;
        }
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["images_per_s"] =
        benchmark::Counter(double(kImages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ConvertReceivedObjects)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
