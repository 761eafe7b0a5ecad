// Display LUTs claimed while levelling a 512 x 512 frame (16 and 12 bits
// stored, LINEAR, rescaled), a LUT found in the cache, and beside them DCMTK's
// DicomImage::setWindow with getOutputData(8) on a 16-bit frame of the same
// data, in the same run; and windows drawn onto a surface's pixels beside
// setWindow with getOutputData(8): a new one on the 12-bit frame, a new one
// and the same one again on the 16-bit frame (16 of 16 bits stored), wide
// and narrow, each drawing checked against DCMTK's pixels within one grey
// level; a 2048 x 2048 frame fitted to 1024 x 1024 with interpolation beside
// DCMTK's bilinear createScaledImage, and a 512 x 512 CT file loaded,
// windowed and drawn beside DicomImage's load, setWindow and
// getOutputData(8). Annotations added to an image context one at a time
// (10,000 and 100,000), beside the same added as one batch, in the same run:
// both must take time linear in their count.
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/lut.h"
#include "pixelvane/tests/buffersurface.h"
#include "pixelvane/tests/doubles.h"
#include "tempfile.h"
#include "pixelvane/tests/pixeltest.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 512;
constexpr double kSlope = 2, kIntercept = -1024;

constexpr int kCrSize = 2048, kCrFit = 1024;
constexpr double kCrCentre = 3072, kCrWidth = 6000; // rescaled values

// Noise over the whole 16-bit range, the same for every reader.
std::vector<std::uint16_t> Noise(int size) {
        std::vector<std::uint16_t> s(static_cast<std::size_t>(size) * size);
        std::uint32_t x = 12345;
        for (auto& v : s) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<std::uint16_t>(x >> 16);
        }
        return s;
}

const std::vector<std::uint16_t>& Samples(int size = kSize) {
    static const std::vector<std::uint16_t> ct = Noise(kSize), cr = Noise(kCrSize);
    return size == kCrSize ? cr : ct;
}

std::unique_ptr<CDImage> OurImage(int bitsStored, int size = kSize, double slope = kSlope) {
    std::vector<int> samples(Samples(size).begin(), Samples(size).end());
    for (int& v : samples) v >>= 16 - bitsStored;
    auto image = NTest::GreyImage(samples, bitsStored, false, PI_MONOCHROME2, nullptr, size);
    image->InsertValue(NDcm::CTag(0x0028, 0x1053), CString::FromUtf8(std::to_string(slope)));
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
void FillDcmtkDataset(DcmDataset* dataset, int bitsStored, int size = kSize, double slope = kSlope) {
    dataset->putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
    dataset->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    dataset->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    dataset->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(size));
    dataset->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(size));
    dataset->putAndInsertUint16(DCM_BitsAllocated, 16);
    dataset->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(bitsStored));
    dataset->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(bitsStored - 1));
    dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
    dataset->putAndInsertString(DCM_RescaleSlope, std::to_string(slope).c_str());
    dataset->putAndInsertString(DCM_RescaleIntercept, "-1024");
    std::vector<std::uint16_t> samples(Samples(size));
    for (auto& v : samples) v = static_cast<std::uint16_t>(v >> (16 - bitsStored));
    dataset->putAndInsertUint16Array(DCM_PixelData, samples.data(), static_cast<unsigned long>(samples.size()));
}

// The windows of the drawing benchmarks, in rescaled values: the default
// one, from the intercept to three quarters of the range (a ramp of tens of
// thousands of stored values over 16 bits, at slope 2), or one of a given
// width about a centre that moves as levelling by the mouse moves it, by a
// thousandth of the width each time (a CT brain window, 80 stored values at
// slope 1, mostly between whole values). step counts the windows shown.
struct CWindow {
    double centre, width;
};

CWindow WindowAt(int bitsStored, double width, int step, double slope = kSlope) {
    const double top = slope * ((1 << bitsStored) - 1) + kIntercept;
    if (width > 0) return {40 + 0.08 * (step % 1000), width};
    const double low = kIntercept + step % 1000, high = top * 0.75;
    return {(low + high) / 2, high - low};
}

CDWindowLevel OurWindow(const CWindow& w) {
    return CDWindowLevel(CDMinMaxPrime::FromCW(w.centre, w.width), WF_LINEAR, 1, 0, WT_USER, L"W");
}

// The linear VOI function of the standard over the rescaled value x, cut to
// whole grey levels: min at or below c - 1/2 - (w - 1) / 2, max above
// c - 1/2 + (w - 1) / 2, a straight line between, whatever the slope of the
// rescale before it. Worked out exactly, in integers, from the values the
// doubles hold (each a whole multiple of 2^-80 here): with N = 2x - 2c + w
// and D = 2 (w - 1), 0 for N <= 0, the top for N > D, else floor(top N /
// D). (The same formula in doubles rounds a level off here and there where
// the line meets a whole level.)
int StandardLinear(double x, const CWindow& w) {
    constexpr int top = 255;
    constexpr int kFraction = 80;
    const auto exact = [](double v) {
        const double scaled = std::ldexp(v, kFraction);
        if (scaled != std::floor(scaled) || std::abs(scaled) >= 0x1p100) std::abort();
        return static_cast<__int128>(scaled);
    };
    const __int128 n = 2 * exact(x) - 2 * exact(w.centre) + exact(w.width);
    const __int128 d = 2 * (exact(w.width) - exact(1));
    if (n <= 0) return 0;
    if (n > d) return top;
    return static_cast<int>(top * n / d);
}

// Our pixels beside DCMTK's getOutputData(8) for the same frame and window:
// the benchmark is only read when no pixel is off by more than one grey
// level (the counter "off" says how many are off by one).
// (At a slope other than 1 a narrow window tells the two apart: ours ends
// one stored step below max prime, DCMTK's one rescaled unit below it.)
bool MatchesDcmtk(benchmark::State& state, const NTest::CBufferSurface& surface, int bitsStored, double slope,
                  const CWindow& window) {
    DcmDataset dataset;
    FillDcmtkDataset(&dataset, bitsStored, kSize, slope);
    DicomImage image(&dataset, EXS_LittleEndianExplicit);
    if (image.getStatus() != EIS_Normal || !image.setWindow(window.centre, window.width)) {
        state.SkipWithError("DicomImage failed");
        return false;
    }
    const auto* peer = static_cast<const std::uint8_t*>(image.getOutputData(8));
    if (!peer) {
        state.SkipWithError("DicomImage gave no pixels");
        return false;
    }
    int off = 0, far = 0, peerOff = 0;
    const auto& samples = Samples();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int d = static_cast<int>(surface.Pixel(x, y)) - peer[y * kSize + x];
            off += d != 0;
            far += d > 1 || d < -1;
            const int stored = samples[static_cast<std::size_t>(y) * kSize + x] >> (16 - bitsStored);
            peerOff += peer[y * kSize + x] != StandardLinear(stored * slope + kIntercept, window);
        }
    state.counters["off"] = off;
    state.counters["dcmtk_std_off"] = peerOff;
    if (far > 0) {
        state.SkipWithError(("pixels differ from DCMTK's by more than 1: " + std::to_string(far)).c_str());
        return false;
    }
    return true;
}

// The counters of our pixels against the standard's function: the pixels
// off ("std_off", which must be 0) and the grey sums of both.
void CountAgainstStandard(benchmark::State& state, const NTest::CBufferSurface& surface, int bitsStored,
                          double slope, const CWindow& window) {
    const auto& samples = Samples();
    double ours = 0, standard = 0, off = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int stored = samples[static_cast<std::size_t>(y) * kSize + x] >> (16 - bitsStored);
            const int expected = StandardLinear(stored * slope + kIntercept, window);
            const int pixel = surface.Pixel(x, y);
            ours += pixel;
            standard += expected;
            off += pixel != expected;
        }
    state.counters["std_off"] = off;
    state.counters["sum"] = ours;
    state.counters["std_sum"] = standard;
}

// A window on the frame cut to bits stored, drawn onto 8-bit surface pixels:
// the LUT built (for a new window) and every pixel written, as DCMTK's
// setWindow with getOutputData(8) does.
void WindowToSurface(benchmark::State& state, int bitsStored, bool newWindow, double width = 0,
                     double slope = kSlope) {
    auto image = OurImage(bitsStored, kSize, slope);
    NTest::CBufferSurface surface(eDisplayStaticGray, CSize(kSize, kSize));
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
    surface.SetImageContext(context.get());
    int step = 0;
    CWindow window = WindowAt(bitsStored, width, step, slope);
    context->SetWindowLevel(OurWindow(window));
    for (auto _ : state) {
        if (newWindow) {
            window = WindowAt(bitsStored, width, step++, slope);
            context->SetWindowLevel(OurWindow(window));
        }
        surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, kSize, kSize));
        benchmark::DoNotOptimize(surface.Pixel(1, 1));
    }
    MatchesDcmtk(state, surface, bitsStored, slope, window);
    CountAgainstStandard(state, surface, bitsStored, slope, window);
}

void LumivueWindowToSurface12(benchmark::State& state) { WindowToSurface(state, 12, true); }
void LumivueWindowToSurface16(benchmark::State& state) { WindowToSurface(state, 16, true); }
void LumivueSameWindowToSurface16(benchmark::State& state) { WindowToSurface(state, 16, false); }
// A rescale finer than a stored step: 16 stored values to one rescaled unit.
constexpr double kFineSlope = 1.0 / 16;
void LumivueFineSlopeWindowToSurface16(benchmark::State& state) { WindowToSurface(state, 16, true, 0, kFineSlope); }
void LumivueSameFineSlopeWindowToSurface16(benchmark::State& state) {
    WindowToSurface(state, 16, false, 0, kFineSlope);
}
void LumivueNarrowWindowToSurface16(benchmark::State& state) { WindowToSurface(state, 16, true, 80, 1); }
void LumivueSameNarrowWindowToSurface16(benchmark::State& state) { WindowToSurface(state, 16, false, 80, 1); }

// DCMTK's output of a frame cut to bits stored, through a new window each
// time or the same one again.
void DcmtkWindowOutput(benchmark::State& state, int bitsStored, bool newWindow, double width = 0,
                       double slope = kSlope) {
    DcmDataset dataset;
    FillDcmtkDataset(&dataset, bitsStored, kSize, slope);
    DicomImage image(&dataset, EXS_LittleEndianExplicit);
    if (image.getStatus() != EIS_Normal) {
        state.SkipWithError("DicomImage failed");
        return;
    }
    int step = 0;
    CWindow window = WindowAt(bitsStored, width, step, slope);
    image.setWindow(window.centre, window.width);
    for (auto _ : state) {
        if (newWindow) {
            window = WindowAt(bitsStored, width, step++, slope);
            image.setWindow(window.centre, window.width);
        }
        benchmark::DoNotOptimize(image.getOutputData(8));
    }
}

void DcmtkSetWindowOutput12(benchmark::State& state) { DcmtkWindowOutput(state, 12, true); }
void DcmtkSetWindowOutput16(benchmark::State& state) { DcmtkWindowOutput(state, 16, true); }
void DcmtkSameWindowOutput16(benchmark::State& state) { DcmtkWindowOutput(state, 16, false); }
void DcmtkFineSlopeWindowOutput16(benchmark::State& state) { DcmtkWindowOutput(state, 16, true, 0, kFineSlope); }
void DcmtkNarrowWindowOutput16(benchmark::State& state) { DcmtkWindowOutput(state, 16, true, 80, 1); }
void DcmtkSameNarrowWindowOutput16(benchmark::State& state) { DcmtkWindowOutput(state, 16, false, 80, 1); }

// A 2048 x 2048 12-bit CR frame fitted to 1024 x 1024 with interpolation,
// beside DCMTK's bilinear createScaledImage with getOutputData(8).
void LumivueFitInterpolated(benchmark::State& state) {
    auto image = OurImage(12, kCrSize);
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(kCrCentre, kCrWidth), WF_LINEAR, 1, 0, WT_USER, L"W");
    NTest::CBufferSurface surface(eDisplayStaticGray, CSize(kCrFit, kCrFit));
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, static_cast<double>(kCrFit) / kCrSize));
    context->SetQuality(QUALITY_INTERPOLATION);
    surface.SetImageContext(context.get());
    for (auto _ : state) {
        surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, kCrFit, kCrFit));
        benchmark::DoNotOptimize(surface.Pixel(1, 1));
    }
}

void DcmtkScaledBilinearOutput(benchmark::State& state) {
    DcmDataset dataset;
    FillDcmtkDataset(&dataset, 12, kCrSize);
    DicomImage image(&dataset, EXS_LittleEndianExplicit);
    if (image.getStatus() != EIS_Normal) {
        state.SkipWithError("DicomImage failed");
        return;
    }
    image.setWindow(kCrCentre, kCrWidth);
    for (auto _ : state) {
        std::unique_ptr<DicomImage> scaled(image.createScaledImage(static_cast<unsigned long>(kCrFit),
                                                                   static_cast<unsigned long>(kCrFit), 3));
        if (!scaled) {
            state.SkipWithError("createScaledImage failed");
            return;
        }
        benchmark::DoNotOptimize(scaled->getOutputData(8));
    }
}

// The 12-bit frame as a file, written once by DCMTK into the temporary
// folder and removed at exit.
using NBench::CTempFile;

const std::string& CtFile() {
    static const CTempFile file = [] {
        CTempFile f{"/tmp/lumivue_pixelvane_bench_" + std::to_string(getpid()) + ".dcm"};
        DcmFileFormat format;
        FillDcmtkDataset(format.getDataset(), 12);
        format.getDataset()->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.1");
        if (format.saveFile(f.path.c_str(), EXS_LittleEndianExplicit).bad()) f.path.clear();
        return f;
    }();
    return file.path;
}

void LumivueFileToSurface(benchmark::State& state) {
    if (CtFile().empty()) {
        state.SkipWithError("cannot write the CT file");
        return;
    }
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(kCrCentre, kCrWidth), WF_LINEAR, 1, 0, WT_USER, L"W");
    NTest::CBufferSurface surface(eDisplayStaticGray, CSize(kSize, kSize));
    for (auto _ : state) {
        CDImage image{CString::FromUtf8(CtFile())};
        ref_ptr<CVImageContext> context(new CVImageContext(&image, 0, loader.get()));
        context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        surface.SetImageContext(context.get());
        surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, kSize, kSize));
        benchmark::DoNotOptimize(surface.Pixel(1, 1));
        surface.SetImageContext(nullptr);
    }
    // A failed load would draw nothing and look fast: the noise must show.
    int grades = 0;
    for (int x = 1; x < kSize; ++x) grades += surface.Pixel(x, 7) != surface.Pixel(0, 7);
    if (grades < kSize / 2) state.SkipWithError("the file was not drawn");
}

void DcmtkFileWindowOutput(benchmark::State& state) {
    if (CtFile().empty()) {
        state.SkipWithError("cannot write the CT file");
        return;
    }
    for (auto _ : state) {
        DicomImage image(CtFile().c_str());
        if (image.getStatus() != EIS_Normal) {
            state.SkipWithError("DicomImage failed");
            return;
        }
        image.setWindow(kCrCentre, kCrWidth);
        benchmark::DoNotOptimize(image.getOutputData(8));
    }
}

// Annotations added to a context, one at a time or as one batch.
void AddAnnots(benchmark::State& state, bool oneAtATime) {
    auto image = NTest::GreyImage({0, 1}, 8);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
        RGR<CVAnnot> annots;
        for (int i = 0; i < count; ++i) annots.Add(new NTest::CFakeAnnot);
        if (oneAtATime)
            for (const ref_ptr<CVAnnot>& annot : annots) context->AddImageAnnot(annot.get());
        else
            context->AddImageAnnots(annots);
        benchmark::DoNotOptimize(context->GetImageAnnots().GetSize());
    }
    state.counters["per_annotation"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
}
void LumivueAddImageAnnotOneAtATime(benchmark::State& state) { AddAnnots(state, true); }
void LumivueAddImageAnnotsBatch(benchmark::State& state) { AddAnnots(state, false); }

BENCHMARK(LumivueAddImageAnnotOneAtATime)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LumivueAddImageAnnotsBatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LumivueWindowToSurface12)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkSetWindowOutput12)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueFitInterpolated)->Unit(benchmark::kMillisecond);
BENCHMARK(DcmtkScaledBilinearOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(LumivueFileToSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkFileWindowOutput)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueLutMiss16)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueLutMiss12)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueLutHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkSetWindowOutput16)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueWindowToSurface16)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueSameWindowToSurface16)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueFineSlopeWindowToSurface16)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueSameFineSlopeWindowToSurface16)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkFineSlopeWindowOutput16)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkSameWindowOutput16)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueNarrowWindowToSurface16)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkNarrowWindowOutput16)->Unit(benchmark::kMicrosecond);
BENCHMARK(LumivueSameNarrowWindowToSurface16)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkSameNarrowWindowOutput16)->Unit(benchmark::kMicrosecond);

} // namespace
