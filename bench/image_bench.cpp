// An image's frame decoded and normalised: pydicom's 693_J2KI.dcm (512 x
// 512, 16 bits allocated, 14 stored, signed), made uncompressed by
// gdcmconv --raw, read once; each iteration asks the image for its
// normalised frame (read, decoded, stored bits sign-extended). Beside it,
// in the same run, pydicom's pixel_array (timed by Python's timeit on the
// same file) and DCMTK's DicomImage made over the loaded data set. Our
// pixels are checked against pydicom's before they are timed.
#include "modelcore/frame.h"
#include "modelcore/image.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// The uncompressed file and pydicom's pixels of it, made once per process
// in a temporary folder that goes with it.
class CFile693 {
public:
    static const CFile693& Instance() {
        static const CFile693 file;
        return file;
    }

    std::string path;
    std::string pydicomPixels;

    // Seconds per pixel_array of pydicom, by timeit over many calls.
    double PydicomSeconds() const {
        const std::string script = "import sys, timeit, pydicom\n"
                                   "ds = pydicom.dcmread(sys.argv[1])\n"
                                   "def run():\n"
                                   "    ds._pixel_array = None\n"
                                   "    ds._pixel_id = {}\n"
                                   "    return ds.pixel_array\n"
                                   "n = 2000\n"
                                   "print(min(timeit.repeat(run, number=n, repeat=5)) / n)\n";
        const std::string scriptPath = (m_folder / "time.py").string();
        std::ofstream(scriptPath) << script;
        const std::string command = std::string(LV_SYSTEM_PYTHON) + " '" + scriptPath + "' '" + path + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) throw std::runtime_error("failed: " + command);
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        if (::pclose(pipe) != 0 || !read) throw std::runtime_error("failed: " + command);
        return std::stod(line);
    }

private:
    CFile693() {
        m_folder = std::filesystem::temp_directory_path() / ("lv_image_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        path = (m_folder / "raw.dcm").string();
        const std::string pixels = (m_folder / "pixels.raw").string();
        Run("gdcmconv --raw '" + std::string(LV_PYDICOM_TEST_FILES) + "/693_J2KI.dcm' '" + path + "'");
        Run(std::string(LV_SYSTEM_PYTHON) +
            " -c \"import sys, pydicom; a = pydicom.dcmread(sys.argv[1]).pixel_array; " +
            "open(sys.argv[2], 'wb').write(a.astype(a.dtype.newbyteorder('<')).tobytes())\" '" + path + "' '" + pixels +
            "'");
        std::ifstream in(pixels, std::ios::binary);
        pydicomPixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ~CFile693() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    static void Run(const std::string& command) {
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }

    std::filesystem::path m_folder;
};

void LumivueNormalizedFrame(benchmark::State& state) {
    const CFile693& file = CFile693::Instance();
    CDImage image{CString::FromUtf8(file.path)};
    const CFileStore first = image.GetFrame(0).GetNormalizedPixelData(0);
    if (!first.IsMemory() || first.GetLength() != file.pydicomPixels.size() ||
        std::memcmp(first.GetData(), file.pydicomPixels.data(), first.GetLength()) != 0) {
        state.SkipWithError("the normalised frame differs from pydicom's pixel_array");
        return;
    }
    for (auto _ : state) {
        const CFileStore frame = image.GetFrame(0).GetNormalizedPixelData(0);
        benchmark::DoNotOptimize(frame.GetData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * first.GetLength());
}
BENCHMARK(LumivueNormalizedFrame)->Unit(benchmark::kMicrosecond);

void PydicomPixelArray(benchmark::State& state) {
    const double seconds = CFile693::Instance().PydicomSeconds();
    for (auto _ : state) state.SetIterationTime(seconds);
}
BENCHMARK(PydicomPixelArray)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

void DcmtkDicomImage(benchmark::State& state) {
    const CFile693& file = CFile693::Instance();
    DcmFileFormat format;
    if (format.loadFile(file.path.c_str()).bad()) {
        state.SkipWithError("DCMTK cannot read the file");
        return;
    }
    DcmDataset* dataset = format.getDataset();
    const E_TransferSyntax syntax = dataset->getOriginalXfer();
    for (auto _ : state) {
        DicomImage image(dataset, syntax);
        if (image.getStatus() != EIS_Normal) {
            state.SkipWithError("DicomImage failed");
            return;
        }
        benchmark::DoNotOptimize(image.getInterData());
    }
}
BENCHMARK(DcmtkDicomImage)->Unit(benchmark::kMicrosecond);

} // namespace
