// Loading a CT series: 300 Part 10 files of 512x512 16-bit images with
// about 80 elements each, written by our own writer into a temporary
// folder, are read into data sets one after another in one process, pixel
// data left in the files. The time per iteration is the time per file.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "tagstream/dictionary.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"

#include "ctimage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace NDcm;
using NBench::FillCTImage;

namespace {

constexpr int kFiles = 300;

// The series, written once per process into a temporary folder that goes with it.
class CSeries {
public:
    static const CSeries& Instance() {
        static const CSeries series;
        return series;
    }
    const std::vector<std::string>& Paths() const { return m_paths; }
    int Elements() const { return m_elements; }
    ~CSeries() { std::filesystem::remove_all(m_folder); }

private:
    CSeries() {
        char folder[] = "/tmp/lvbench.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        m_folder = folder;
        for (int i = 0; i < kFiles; ++i) {
            CSet set;
            FillCTImage(&set, i);
            m_elements = set.GetSize();
            const std::string path = m_folder + "/CT" + std::to_string(i) + ".dcm";
            CStrm strm(CStrm::modeWrite);
            PART10INFO info;
            info.m_sopClassUID = set.GetUID(tagSOPClassUID);
            info.m_sopInstanceUID = set.GetUID(tagSOPInstanceUID);
            info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
            if (!strm.Open(CString::FromUtf8(path)) || !strm.WritePart10Header(info, CString()) || !strm.WriteSet(set))
                std::abort();
            m_paths.push_back(path);
        }
    }

    std::string m_folder;
    std::vector<std::string> m_paths;
    int m_elements = 0;
};

bool Load(const std::string& path, CSet* set) {
    CStrm strm(CStrm::modeRead);
    PART10INFO info;
    return strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(set, 0xFFFFFFFF);
}

} // namespace

// The first use of the dictionary in a process (reported once, not repeated).
static void BM_DictionaryFirstUse(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(GetVR(tagPatientName, true, nullptr));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_DictionaryFirstUse)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_LoadCTSeries(benchmark::State& state) {
    const CSeries& series = CSeries::Instance();
    std::size_t next = 0;
    for (auto _ : state) {
        CSet set;
        if (!Load(series.Paths()[next], &set)) state.SkipWithError("a file did not load");
        // The pixel data stays in its file.
        if (set.GetPixelData()->GetFrame(0).GetFragment(0).IsInMemory()) state.SkipWithError("pixel data was read");
        next = (next + 1) % series.Paths().size();
    }
    state.counters["elements"] = series.Elements();
    state.counters["files"] = static_cast<double>(series.Paths().size());
}
BENCHMARK(BM_LoadCTSeries)->Unit(benchmark::kMicrosecond);
