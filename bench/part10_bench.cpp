// Loading and writing a CT series beside DCMTK and GDCM in the same run:
// 300 Part 10 files of 512x512 16-bit images with about 80 elements each
// (and 20 each of 1024x1024 and 2048x2048), written by our own writer into a
// temporary folder.
// The time per iteration is the time per file.
//  - Load: the header, pixel data left in the file (DCMTK's loadFile keeps
//    it on disk too; GDCM reads up to the pixel data).
//  - LoadPixels: the whole file, pixel data read into memory (ours: seen in
//    memory, mapped), and a word of every cache line of it read, as drawing
//    it once would.
//  - Write: data sets held in memory, pixel data included, saved as files.
//  - Copy: each file loaded with its pixel data left in it, then saved.
// Writing and copying run in two target situations, the same for every
// writer (the argument): 0, each file goes to a name not used before (the
// folder is emptied every lap, untimed); 1, each file replaces one of the
// same size that is already there. The file system treats them differently
// (replacing a file starts the writeback of the new one at once on ext4),
// and our writer renames its finished file over the name where DCMTK
// truncates it in place: only the same situation on both sides compares.
// Compare the peers' rows with ours of the same name and size.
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
#include <dcmtk/dcmdata/dctk.h>
#include <gdcmReader.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace NDcm;
using NBench::FillCTImage;

namespace {

// A temporary folder that goes with the object.
class CTempFolder {
public:
    CTempFolder() {
        char folder[] = "/tmp/lvbench.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        m_path = folder;
    }
    ~CTempFolder() { std::filesystem::remove_all(m_path); }
    std::string File(std::size_t index) const { return m_path + "/CT" + std::to_string(index) + ".dcm"; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The series, written once per process.
class CSeries {
public:
    static const CSeries& Get(unsigned size) {
        if (size == NBench::kRows) {
            static const CSeries small(300, NBench::kRows);
            return small;
        }
        if (size == 1024) {
            static const CSeries middle(20, 1024);
            return middle;
        }
        static const CSeries large(20, 2048);
        return large;
    }
    const std::vector<std::string>& Paths() const { return m_paths; }
    int Elements() const { return m_elements; }

private:
    CSeries(int files, unsigned size) {
        for (int i = 0; i < files; ++i) {
            CSet set;
            FillCTImage(&set, i, size);
            m_elements = set.GetSize();
            const std::string path = m_folder.File(std::size_t(i));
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

    CTempFolder m_folder;
    std::vector<std::string> m_paths;
    int m_elements = 0;
};

bool Load(const std::string& path, CSet* set, bool pixels = false) {
    CStrm strm(CStrm::modeRead);
    strm.SetAllowFileRefs(!pixels);
    PART10INFO info;
    return strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(set, 0xFFFFFFFF);
}

bool Save(const std::string& path, const CSet& set) {
    CStrm strm(CStrm::modeWrite);
    const PART10INFO info{set.GetUID(tagSOPClassUID), set.GetUID(tagSOPInstanceUID), uidTSExplicitLittleEndian};
    return strm.Open(CString::FromUtf8(path)) && strm.WritePart10Header(info, CString()) && strm.WriteSet(set);
}

bool PixelsInMemory(const CSet& set) { return set.GetPixelData()->GetFrame(0).GetFragment(0).IsInMemory(); }

// Reads a word of every cache line of the pixels, as a frame drawn once
// does: a reader that leaves the bytes where they lie pays for them here.
std::uint64_t Touch(const void* bytes, std::size_t length) {
    std::uint64_t sum = 0;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t at = 0; at + 8 <= length; at += 64) {
        std::uint64_t word;
        std::memcpy(&word, p + at, 8);
        sum += word;
    }
    return sum;
}

std::uint64_t TouchOurs(const CSet& set) {
    const CFileStore bytes = set.GetPixelData()->GetFrame(0).GetLittleEndianFileStore(true);
    return Touch(bytes.GetData(), bytes.GetLength());
}

const DcmTagKey kDcmPixelData(0x7FE0, 0x0010);

// Where the written files go, in the situation the benchmark's argument names.
class COutput {
public:
    COutput(benchmark::State& state, const CSeries& series) : m_state(state), m_replace(state.range(0) == 1) {
        if (!m_replace) return;
        for (std::size_t i = 0; i < series.Paths().size(); ++i)
            std::filesystem::copy_file(series.Paths()[i], m_folder.File(i));
    }
    // The name of the next file; a fresh one begins a new lap in an empty folder.
    std::string Next() {
        const std::size_t laps = 300;
        if (m_replace) return m_folder.File(m_next++ % laps);
        if (m_next > 0 && m_next % laps == 0) {
            m_state.PauseTiming();
            for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
                std::filesystem::remove(entry.path());
            m_state.ResumeTiming();
        }
        return m_folder.File(m_next++);
    }

private:
    benchmark::State& m_state;
    const bool m_replace;
    const CTempFolder m_folder;
    std::size_t m_next = 0;
};

void Report(benchmark::State& state, const CSeries& series) {
    state.counters["elements"] = series.Elements();
    state.counters["files"] = static_cast<double>(series.Paths().size());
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

// ---- loading the header, pixel data left in the file -------------------------

static void BM_LoadCTSeries(benchmark::State& state) {
    const CSeries& series = CSeries::Get(NBench::kRows);
    std::size_t next = 0;
    for (auto _ : state) {
        CSet set;
        if (!Load(series.Paths()[next], &set)) state.SkipWithError("a file did not load");
        if (PixelsInMemory(set)) state.SkipWithError("pixel data was read");
        next = (next + 1) % series.Paths().size();
    }
    Report(state, series);
}
BENCHMARK(BM_LoadCTSeries)->Unit(benchmark::kMicrosecond);

static void BM_LoadCTSeries_Gdcm(benchmark::State& state) {
    const CSeries& series = CSeries::Get(NBench::kRows);
    std::size_t next = 0;
    for (auto _ : state) {
        gdcm::Reader reader;
        reader.SetFileName(series.Paths()[next].c_str());
        // Up to the pixel data, whose value is skipped, not read.
        const gdcm::Tag pixelData(0x7FE0, 0x0010);
        if (!reader.ReadUpToTag(pixelData, {pixelData})) state.SkipWithError("a file did not load");
        next = (next + 1) % series.Paths().size();
    }
    Report(state, series);
}
BENCHMARK(BM_LoadCTSeries_Gdcm)->Unit(benchmark::kMicrosecond);

static void BM_LoadCTSeries_Dcmtk(benchmark::State& state) {
    const CSeries& series = CSeries::Get(NBench::kRows);
    std::size_t next = 0;
    for (auto _ : state) {
        DcmFileFormat file;
        if (file.loadFile(series.Paths()[next].c_str()).bad()) state.SkipWithError("a file did not load");
        next = (next + 1) % series.Paths().size();
    }
    Report(state, series);
}
BENCHMARK(BM_LoadCTSeries_Dcmtk)->Unit(benchmark::kMicrosecond);

// ---- loading the whole file, pixel data read ------------------------------------

static void BM_LoadCTPixels(benchmark::State& state) {
    const CSeries& series = CSeries::Get(unsigned(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        CSet set;
        if (!Load(series.Paths()[next], &set, true) || !PixelsInMemory(set)) state.SkipWithError("pixels not read");
        benchmark::DoNotOptimize(TouchOurs(set));
        next = (next + 1) % series.Paths().size();
    }
    Report(state, series);
}
BENCHMARK(BM_LoadCTPixels)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

static void BM_LoadCTPixels_Gdcm(benchmark::State& state) {
    const CSeries& series = CSeries::Get(unsigned(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        gdcm::Reader reader;
        reader.SetFileName(series.Paths()[next].c_str());
        if (!reader.Read()) state.SkipWithError("a file did not load");
        const gdcm::DataElement& pixels = reader.GetFile().GetDataSet().GetDataElement(gdcm::Tag(0x7FE0, 0x0010));
        const gdcm::ByteValue* value = pixels.GetByteValue();
        if (!value) state.SkipWithError("no pixel data");
        else benchmark::DoNotOptimize(Touch(value->GetPointer(), value->GetLength()));
        next = (next + 1) % series.Paths().size();
    }
    Report(state, series);
}
BENCHMARK(BM_LoadCTPixels_Gdcm)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

static void BM_LoadCTPixels_Dcmtk(benchmark::State& state) {
    const CSeries& series = CSeries::Get(unsigned(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        DcmFileFormat file;
        if (file.loadFile(series.Paths()[next].c_str(), EXS_Unknown, EGL_noChange, 0xFFFFFFFF).bad())
            state.SkipWithError("a file did not load");
        const Uint16* words = nullptr;
        unsigned long count = 0;
        if (file.getDataset()->findAndGetUint16Array(kDcmPixelData, words, &count).bad() || !words)
            state.SkipWithError("no pixel data");
        else benchmark::DoNotOptimize(Touch(words, count * 2));
        next = (next + 1) % series.Paths().size();
    }
    Report(state, series);
}
BENCHMARK(BM_LoadCTPixels_Dcmtk)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// ---- writing data sets held in memory ------------------------------------------

static void BM_WriteCTSeries(benchmark::State& state) {
    const CSeries& series = CSeries::Get(NBench::kRows);
    std::vector<std::unique_ptr<CSet>> sets;
    for (const std::string& path : series.Paths()) {
        sets.push_back(std::make_unique<CSet>());
        if (!Load(path, sets.back().get(), true)) std::abort();
    }
    COutput out(state, series);
    std::size_t next = 0;
    for (auto _ : state) {
        if (!Save(out.Next(), *sets[next])) state.SkipWithError("a file was not written");
        next = (next + 1) % sets.size();
    }
    Report(state, series);
}
BENCHMARK(BM_WriteCTSeries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_WriteCTSeries_Dcmtk(benchmark::State& state) {
    const CSeries& series = CSeries::Get(NBench::kRows);
    std::vector<std::unique_ptr<DcmFileFormat>> sets;
    for (const std::string& path : series.Paths()) {
        sets.push_back(std::make_unique<DcmFileFormat>());
        if (sets.back()->loadFile(path.c_str(), EXS_Unknown, EGL_noChange, 0xFFFFFFFF).bad()) std::abort();
    }
    COutput out(state, series);
    std::size_t next = 0;
    for (auto _ : state) {
        if (sets[next]->saveFile(out.Next().c_str(), EXS_LittleEndianExplicit).bad())
            state.SkipWithError("a file was not written");
        next = (next + 1) % sets.size();
    }
    Report(state, series);
}
BENCHMARK(BM_WriteCTSeries_Dcmtk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- copying: loaded with pixel data left in the source, then saved -------------

static void BM_CopyCTSeries(benchmark::State& state) {
    const CSeries& series = CSeries::Get(NBench::kRows);
    COutput out(state, series);
    std::size_t next = 0;
    for (auto _ : state) {
        CSet set;
        if (!Load(series.Paths()[next], &set) || PixelsInMemory(set) || !Save(out.Next(), set))
            state.SkipWithError("a file was not copied");
        next = (next + 1) % series.Paths().size();
    }
    Report(state, series);
}
BENCHMARK(BM_CopyCTSeries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_CopyCTSeries_Dcmtk(benchmark::State& state) {
    const CSeries& series = CSeries::Get(NBench::kRows);
    COutput out(state, series);
    std::size_t next = 0;
    for (auto _ : state) {
        DcmFileFormat file;
        if (file.loadFile(series.Paths()[next].c_str()).bad() ||
            file.saveFile(out.Next().c_str(), EXS_LittleEndianExplicit).bad())
            state.SkipWithError("a file was not copied");
        next = (next + 1) % series.Paths().size();
    }
    Report(state, series);
}
BENCHMARK(BM_CopyCTSeries_Dcmtk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
