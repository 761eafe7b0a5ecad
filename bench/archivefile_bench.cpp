// Opening a PACS archive image file of 200 frames of 512 x 512 16-bit
// pixels (100 MiB of pixel data) with the archive file reader, beside
// DCMTK's loadFile of its little-endian copy with values above 4 KiB left
// on disk, in the same run. Both files are made by a pydicom script when
// the program starts. The counter "file_bytes" is what the reader took from
// the file per open: the elements before the pixel data and the rest of
// the read buffer's last fill, never the frames.
#include "archlink/archivefile/pacsfilereader.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"

#include <benchmark/benchmark.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A disk file that counts the bytes read from it.
class CCountingFile : public CFile {
public:
    UINT Read(void* data, UINT count) override {
        const UINT n = CFile::Read(data, count);
        m_bytes += n;
        return n;
    }
    UINT ReadAt(ULONGLONG offset, void* data, UINT count) override {
        const UINT n = CFile::ReadAt(offset, data, count);
        m_bytes += n;
        return n;
    }
    unsigned long long m_bytes = 0;
};

struct CFiles {
    CFiles() {
        char folder[] = "/tmp/lvarchive.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        path = folder;
        const std::string command = std::string("/usr/bin/python3 ") + LV_ARCHIVE_BENCH_DATA + " " + path;
        if (std::system(command.c_str()) != 0) std::abort();
    }
    ~CFiles() { std::filesystem::remove_all(path); }
    std::string path;
};

const CFiles& Files() {
    static const CFiles files;
    return files;
}

void ArchiveReaderOpen(benchmark::State& state) {
    const std::string path = Files().path + "/archive.dcm";
    unsigned long long bytes = 0;
    for (auto _ : state) {
        auto file = std::make_shared<CCountingFile>();
        if (!file->Open(CString::FromUtf8(path), CFile::modeRead)) state.SkipWithError("no archive file");
        std::unique_ptr<NDcm::CSet> set = CPacsFileReader(file, 0xFFFFFFFFu, CPacsFileReader::eRepairNone, true).Read();
        if (!set->GetPixelData() || set->GetPixelData()->GetFrameCount() != 200) state.SkipWithError("not 200 frames");
        benchmark::DoNotOptimize(set);
        bytes = file->m_bytes;
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ArchiveReaderOpen)->Unit(benchmark::kMicrosecond);

void DcmtkLoadFileLittleEndianCopy(benchmark::State& state) {
    const std::string path = Files().path + "/little.dcm";
    for (auto _ : state) {
        DcmFileFormat file;
        if (file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, 4096).bad()) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(file);
    }
}
BENCHMARK(DcmtkLoadFileLittleEndianCopy)->Unit(benchmark::kMicrosecond);

} // namespace
