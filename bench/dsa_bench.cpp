// Digital subtraction of a 1024 x 1024 frame of 12 bits stored in 16: an
// X-ray run of two frames, written by DCMTK when the benchmark starts, the
// first frame the mask. Ours: the subtraction filter's pass over the second
// frame at landscape 0 and 50, through the image's own modality LUT (the
// identity) and through a LUT that shifts every sample. Beside it, in the same
// run, DCMTK's DicomImage::getOutputData of the same frame under a window,
// in 16 and in 8 bits. Our subtracted frame is checked against the
// subtraction worked out here before it is timed.
//
// The same run is also written with a rescale slope and intercept (slope 1
// with intercept -1024, and slope 0.7, whose values need rounding): our filter
// takes the image's own modality LUT, and DCMTK is timed on the same file
// under the same window moved by the rescale. The work is comparable, not the
// same: DCMTK applies the rescale once when it loads the image and its
// getOutputData windows the rescaled frame, while our filter maps the contrast
// and mask samples through the LUT on every pass.
#include "common/imagesettings/filterdsa.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDsaBenchSize = 1024;
constexpr int kDsaBenchMax = 4095;

// The rescales of the run's files: the first none, then slope and intercept.
struct CDsaBenchRescale {
    double slope, intercept;
};
constexpr CDsaBenchRescale kDsaBenchRescales[] = {{1, 0}, {1, -1024}, {0.7, -1024}};
constexpr std::size_t kDsaBenchFiles = std::size(kDsaBenchRescales);

// The run's file and its samples, made once per process in a temporary
// folder that goes with it.
class CDsaRun {
public:
    static const CDsaRun& Instance() {
        static const CDsaRun run;
        return run;
    }

    std::string path; // without a rescale
    std::string rescaled[kDsaBenchFiles] = {}; // by rescale, the first path
    std::vector<Uint16> samples; // both frames

private:
    CDsaRun() {
        m_folder = std::filesystem::temp_directory_path() / ("lv_dsa_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        const std::size_t frame = static_cast<std::size_t>(kDsaBenchSize) * kDsaBenchSize;
        samples.resize(2 * frame);
        std::mt19937 random(110);
        std::uniform_int_distribution<int> value(0, kDsaBenchMax);
        for (Uint16& s : samples) s = static_cast<Uint16>(value(random));

        for (std::size_t k = 0; k < kDsaBenchFiles; ++k) {
            rescaled[k] = (m_folder / ("xa" + std::to_string(k) + ".dcm")).string();
            Write(rescaled[k], k ? &kDsaBenchRescales[k] : nullptr);
        }
        path = rescaled[0];
    }

    void Write(const std::string& name, const CDsaBenchRescale* rescale) const {
        DcmFileFormat file;
        DcmDataset* set = file.getDataset();
        char uid[100];
        bool made =
            set->putAndInsertString(DCM_SOPClassUID, UID_XRayAngiographicImageStorage).good() &&
            set->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid)).good() &&
            set->putAndInsertString(DCM_Modality, "XA").good() &&
            set->putAndInsertUint16(DCM_SamplesPerPixel, 1).good() &&
            set->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2").good() &&
            set->putAndInsertString(DCM_NumberOfFrames, "2").good() &&
            set->putAndInsertUint16(DCM_Rows, kDsaBenchSize).good() &&
            set->putAndInsertUint16(DCM_Columns, kDsaBenchSize).good() &&
            set->putAndInsertUint16(DCM_BitsAllocated, 16).good() &&
            set->putAndInsertUint16(DCM_BitsStored, 12).good() && set->putAndInsertUint16(DCM_HighBit, 11).good() &&
            set->putAndInsertUint16(DCM_PixelRepresentation, 0).good() &&
            set->putAndInsertUint16Array(DCM_PixelData, samples.data(), static_cast<unsigned long>(samples.size()))
                .good() &&
            true;
        if (rescale)
            made = made && set->putAndInsertString(DCM_RescaleSlope, std::to_string(rescale->slope).c_str()).good() &&
                   set->putAndInsertString(DCM_RescaleIntercept, std::to_string(rescale->intercept).c_str()).good() &&
                   set->putAndInsertString(DCM_RescaleType, "US").good();
        made = made && file.saveFile(name.c_str(), EXS_LittleEndianExplicit).good();
        if (!made) throw std::runtime_error("DCMTK could not write " + name);
    }

    ~CDsaRun() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::filesystem::path m_folder;
};

// The subtraction of frame 1 less frame 0, sample by sample, through the
// LUT's values rounded half up.
std::vector<Uint16> DsaBenchReference(const std::vector<Uint16>& samples, int landscape, const CDModalityLUT& lut) {
    const std::size_t frame = samples.size() / 2;
    std::vector<Uint16> out(frame);
    const long long w = (landscape + 100) * 256 / 200;
    const auto value = [&lut](int sample) { return static_cast<long long>(std::floor(lut[sample] + 0.5)); };
    for (std::size_t i = 0; i < frame; ++i) {
        const long long x = value(samples[frame + i]), m = value(samples[i]);
        const long long v =
            landscape == 0 ? (x + kDsaBenchMax - m) / 2 : ((kDsaBenchMax - m) * (256 - w) + w * x) / 256;
        out[i] = static_cast<Uint16>(std::clamp<long long>(v, 0, kDsaBenchMax));
    }
    return out;
}

// Times the filter's pass over frame 1 of the image through lut, once it
// has given the reference's frame.
void DsaBenchFilter(benchmark::State& state, CDImage& image, const CDModalityLUT& lut, int landscape) {
    const CDsaRun& run = CDsaRun::Instance();
    ref_ptr<CFilterDSA> filter(new CFilterDSA(CRangeMask(1, 1, {0}, CDSASettings(), &image), landscape, lut));
    const CFileStore contrast = image.GetFrame(1).GetNormalizedPixelData(0);
    const CCodecMetaData& meta = image.GetNormalizedMetaPixelData();
    const CFileStore first = filter->Process(contrast, meta);
    const std::vector<Uint16> expected = DsaBenchReference(run.samples, landscape, lut);
    if (first.GetLength() != expected.size() * 2 ||
        !std::equal(expected.begin(), expected.end(), reinterpret_cast<const Uint16*>(first.GetData()))) {
        state.SkipWithError("the subtracted frame differs from the reference");
        return;
    }
    for (auto _ : state) {
        const CFileStore out = filter->Process(contrast, meta);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * first.GetLength());
}

// Arguments: the landscape factor, and 1 for the LUT that shifts (else the image's own).
void LumivueSubtraction(benchmark::State& state) {
    const int landscape = static_cast<int>(state.range(0));
    CDImage image{CString::FromUtf8(CDsaRun::Instance().path)};
    const CDModalityLUT shifting(7, 1);
    DsaBenchFilter(state, image, state.range(1) ? shifting : image.GetModalityLUT(), landscape);
}
BENCHMARK(LumivueSubtraction)
    ->ArgNames({"landscape", "shiftlut"})
    ->Args({0, 0})
    ->Args({50, 0})
    ->Args({0, 1})
    ->Args({50, 1})
    ->Unit(benchmark::kMicrosecond);

// Arguments: the file's rescale (an index of kDsaBenchRescales), the landscape factor.
void LumivueRescaled(benchmark::State& state) {
    const auto file = static_cast<std::size_t>(state.range(0));
    CDImage image{CString::FromUtf8(CDsaRun::Instance().rescaled[file])};
    const CDModalityLUT& lut = image.GetModalityLUT();
    if (lut.GetSlope() != kDsaBenchRescales[file].slope || lut.GetIntercept() != kDsaBenchRescales[file].intercept) {
        state.SkipWithError("the image's modality LUT is not the file's rescale");
        return;
    }
    DsaBenchFilter(state, image, lut, static_cast<int>(state.range(1)));
}
BENCHMARK(LumivueRescaled)
    ->ArgNames({"rescale", "landscape"})
    ->Args({1, 0})
    ->Args({1, 50})
    ->Args({2, 0})
    ->Args({2, 50})
    ->Unit(benchmark::kMicrosecond);

// Arguments: the file's rescale (an index of kDsaBenchRescales), the output's
// bits. The window is 2048 / 512 of the stored samples, moved by the rescale.
void DcmtkOutputData(benchmark::State& state) {
    const auto file = static_cast<std::size_t>(state.range(0));
    const CDsaBenchRescale& rescale = kDsaBenchRescales[file];
    DicomImage image(CDsaRun::Instance().rescaled[file].c_str());
    if (image.getStatus() != EIS_Normal || image.getFrameCount() != 2 ||
        !image.setWindow(2048 * rescale.slope + rescale.intercept, 512 * rescale.slope)) {
        state.SkipWithError("DicomImage failed");
        return;
    }
    const int bits = static_cast<int>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(image.getOutputData(bits, 1));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDsaBenchSize * kDsaBenchSize * 2);
}
BENCHMARK(DcmtkOutputData)
    ->ArgNames({"rescale", "bits"})
    ->Args({0, 16})
    ->Args({0, 8})
    ->Args({1, 16})
    ->Args({1, 8})
    ->Args({2, 16})
    ->Args({2, 8})
    ->Unit(benchmark::kMicrosecond);

} // namespace
