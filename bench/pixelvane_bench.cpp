// Display LUTs claimed while levelling a 512 x 512 frame (16 and 12 bits
// stored, LINEAR, rescaled), a LUT found in the cache, and beside them DCMTK's
// DicomImage::setWindow with getOutputData(8) on a 16-bit frame of the same
// data, in the same run; and a new window drawn onto a surface's pixels
// beside setWindow with getOutputData(8) on the 12-bit frame.
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/lut.h"
#include "pixelvane/tests/buffersurface.h"
#include "pixelvane/tests/doubles.h"
#include "pixelvane/tests/pixeltest.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 512;
constexpr double kSlope = 2, kIntercept = -1024;

// Noise over the whole 16-bit range, the same for every reader.
const std::vector<std::uint16_t>& Samples() {
    static const std::vector<std::uint16_t> samples = [] {
        std::vector<std::uint16_t> s(kSize * kSize);
        std::uint32_t x = 12345;
        for (auto& v : s) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<std::uint16_t>(x >> 16);
        }
        return s;
    }();
    return samples;
}

std::unique_ptr<CDImage> OurImage(int bitsStored) {
    std::vector<int> samples(Samples().begin(), Samples().end());
    for (int& v : samples) v >>= 16 - bitsStored;
    auto image = NTest::GreyImage(samples, bitsStored, false, PI_MONOCHROME2, nullptr, kSize);
    image->InsertValue(NDcm::CTag(0x0028, 0x1053), CString(L"2"));
    image->InsertValue(NDcm::CTag(0x0028, 0x1052), CString(L"-1024"));
    return image;
}

using CBenchSurface = NTest::CFakeSurface;

// A new window each time: every claim builds a LUT.
void Levelling(benchmark::State& state, int bitsStored) {
    auto image = OurImage(bitsStored);
    CBenchSurface surface;
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
    const double top = kSlope * ((1 << bitsStored) - 1) + kIntercept;
    int i = 0;
    for (auto _ : state) {
        const double low = kIntercept + (i++ % 1000);
        context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(low, top * 0.75), WT_USER, L"W"));
        benchmark::DoNotOptimize(CVLUT::ClaimLUT(context.get(), &surface));
    }
}

void LumivueLutMiss16(benchmark::State& state) { Levelling(state, 16); }
void LumivueLutMiss12(benchmark::State& state) { Levelling(state, 12); }

void LumivueLutHit(benchmark::State& state) {
    auto image = OurImage(16);
    CBenchSurface surface;
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
    context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(0, 40000), WT_USER, L"W"));
    CVLUT::ClaimLUT(context.get(), &surface);
    for (auto _ : state) benchmark::DoNotOptimize(CVLUT::ClaimLUT(context.get(), &surface));
}

// The frame of Samples() as DCMTK's data set, its samples cut to bits stored.
void FillDcmtkDataset(DcmDataset* dataset, int bitsStored) {
    dataset->putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
    dataset->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    dataset->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    dataset->putAndInsertUint16(DCM_Rows, kSize);
    dataset->putAndInsertUint16(DCM_Columns, kSize);
    dataset->putAndInsertUint16(DCM_BitsAllocated, 16);
    dataset->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(bitsStored));
    dataset->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(bitsStored - 1));
    dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
    dataset->putAndInsertString(DCM_RescaleSlope, "2");
    dataset->putAndInsertString(DCM_RescaleIntercept, "-1024");
    std::vector<std::uint16_t> samples(Samples());
    for (auto& v : samples) v = static_cast<std::uint16_t>(v >> (16 - bitsStored));
    dataset->putAndInsertUint16Array(DCM_PixelData, samples.data(), kSize * kSize);
}

void DcmtkSetWindowOutput16(benchmark::State& state) {
    DcmDataset dataset;
    FillDcmtkDataset(&dataset, 16);
    DicomImage image(&dataset, EXS_LittleEndianExplicit);
    if (image.getStatus() != EIS_Normal) {
        state.SkipWithError("DicomImage failed");
        return;
    }
    const double top = kSlope * 65535 + kIntercept;
    int i = 0;
    for (auto _ : state) {
        const double low = kIntercept + (i++ % 1000), high = top * 0.75;
        image.setWindow((low + high) / 2, high - low);
        benchmark::DoNotOptimize(image.getOutputData(8));
    }
}

// A new window on the 12-bit frame, drawn onto 8-bit surface pixels: the
// LUT built and every pixel written, as DCMTK's setWindow with
// getOutputData(8) does.
void LumivueWindowToSurface12(benchmark::State& state) {
    auto image = OurImage(12);
    NTest::CBufferSurface surface(eDisplayStaticGray, CSize(kSize, kSize));
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
    surface.SetImageContext(context.get());
    const double top = kSlope * 4095 + kIntercept;
    int i = 0;
    for (auto _ : state) {
        const double low = kIntercept + (i++ % 1000);
        context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(low, top * 0.75), WT_USER, L"W"));
        surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, kSize, kSize));
        benchmark::DoNotOptimize(surface.Pixel(1, 1));
    }
}

void DcmtkSetWindowOutput12(benchmark::State& state) {
    DcmDataset dataset;
    FillDcmtkDataset(&dataset, 12);
    DicomImage image(&dataset, EXS_LittleEndianExplicit);
    if (image.getStatus() != EIS_Normal) {
        state.SkipWithError("DicomImage failed");
        return;
    }
    const double top = kSlope * 4095 + kIntercept;
    int i = 0;
    for (auto _ : state) {
        const double low = kIntercept + (i++ % 1000), high = top * 0.75;
        image.setWindow((low + high) / 2, high - low);
        benchmark::DoNotOptimize(image.getOutputData(8));
    }
}

BENCHMARK(LumivueWindowToSurface12)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkSetWindowOutput12)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueLutMiss16)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueLutMiss12)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueLutHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkSetWindowOutput16)->Unit(benchmark::kMicrosecond);

} // namespace
