// A 512x512 CT file put on the screen, under X (bench/viewport_run.sh runs
// it on Xvfb): our file load, image context and viewport painted through
// its surface, beside DCMTK's DicomImage load, setWindow and
// getOutputData(8) drawn by QPainter::drawImage into a Qt widget, in the
// same run. Both paint synchronously into their window's backing store.
#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/tests/doubles.h"
#include "dcmtkwidget.h"
#include "qtbench_main.h"
#include "tempfile.h"
#include "pixelvane/viewports.h"
#include "platform/ui/dc.h"
#include "platform/ui/winapp.h"
#include "testsupport/uipump.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>


#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both benchmarks start from the path that CtFile() returns and show the file with the same centre
// and width. The first loads an image, wraps it in a context, hands that to CBenchViewport and
// forces a paint, whose result comes back in m_drawn. The second leaves load and drawing to one
// widget call that returns an error text or null. Windows are made and first events handled before
// the timed loops, through the one application object from App().
constexpr int kSize = 512;
constexpr double kCentre = 40, kWidth = 400; // a soft-tissue window, rescaled values

// A CT slice of 12-bit noise with the scanner's rescale, written once by DCMTK.
using NBench::CTempFile;

// Writes the file on the first call and returns the same path afterwards. An empty path means the
// save failed, so callers test for it before use.
const std::string& CtFile() {
    static const CTempFile file = [] {
        // The process number keeps two runs at the same time from writing to one file.
        CTempFile f{"/tmp/lumivue_viewport_bench_" + std::to_string(getpid()) + ".dcm"};
        DcmFileFormat format;
        DcmDataset* d = format.getDataset();
        d->putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
        d->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.2");
        d->putAndInsertString(DCM_Modality, "CT");
        d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        d->putAndInsertUint16(DCM_Rows, kSize);
        d->putAndInsertUint16(DCM_Columns, kSize);
        d->putAndInsertUint16(DCM_BitsAllocated, 16);
        // Twelve bits stored with the high bit at 11 and no sign allow values from 0 to 4095,
        // which the samples below must keep to.
        d->putAndInsertUint16(DCM_BitsStored, 12);
        d->putAndInsertUint16(DCM_HighBit, 11);
        d->putAndInsertUint16(DCM_PixelRepresentation, 0);
        d->putAndInsertString(DCM_RescaleSlope, "1");
        // Stored 1064 becomes 40, the window's centre; the width of 400 then spans stored values
        // from about 864 to 1264.
        d->putAndInsertString(DCM_RescaleIntercept, "-1024");
        d->putAndInsertString(DCM_PixelSpacing, "0.7\\0.7");
        std::vector<std::uint16_t> samples(static_cast<std::size_t>(kSize) * kSize);
        std::uint32_t x = 12345;
        for (auto& v : samples) {
            x = x * 1664525u + 1013904223u;
            // The upper 12 of 32 bits give 0 to 4095, matching the bits stored. In a generator of
            // this kind the low bits repeat soonest, so the high ones are taken.
            v = static_cast<std::uint16_t>(x >> 20);
        }
        d->putAndInsertUint16Array(DCM_PixelData, samples.data(), static_cast<unsigned long>(samples.size()));
        if (format.saveFile(f.path.c_str(), EXS_LittleEndianExplicit).bad()) f.path.clear();
        return f;
    }();
    return file.path;
}

CWinApp& App() {
    static CWinApp app(L"Lumivue viewport bench");
    return app;
}

// Our viewport: paints through DrawDIB when the window asks.
class CBenchViewport : public CVViewport {
public:
    int m_paints = 0;
    // Result of the latest paint only; the benchmark reads it straight after UpdateWindow.
    bool m_drawn = false;
    CRect GetDisplayRect() const override {
        CRect r;
        GetClientRect(&r);
        return r;
    }

protected:
    void OnPaint() {
        // Constructing CPaintDC also marks the window's area as painted; without it the paint
        // request would remain open.
        CPaintDC dc(this);
        m_drawn = DrawDIB(&dc, GetDisplayRect());
        ++m_paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchViewport, CVViewport)
ON_WM_PAINT()
END_MESSAGE_MAP()

void LumivueFileToViewport(benchmark::State& state) {
    if (CtFile().empty()) return state.SkipWithError("cannot write the CT file");
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(kCentre, kWidth), WT_USER, L"W");
    CBenchViewport viewport;
    if (!viewport.CreateEx(0, WC_WND, L"Lumivue viewport", WS_POPUP | WS_VISIBLE, CRect(50, 50, 50 + kSize, 50 + kSize),
                           nullptr, 0))
        return state.SkipWithError("no window");
    // Waits for a first paint, for 10 seconds at most, so that showing the window is not part of
    // the first iteration's time.
    if (!NTest::PumpUntil(App(), [&] { return viewport.IsWindowVisible() && viewport.m_paints > 0; }, 10))
        return state.SkipWithError("the window never painted");
    int missed = 0;
    for (auto _ : state) {
        CDImage image{CString::FromUtf8(CtFile())};
        ref_ptr<CVImageContext> context(new CVImageContext(&image, 0, loader.get()));
        viewport.SetImageContext(context.get());
        // Paints before it returns, so m_drawn on the next line speaks of this iteration's image.
        viewport.UpdateWindow();
        missed += viewport.m_drawn ? 0 : 1;
        // The context was built on the address of the local image, so the viewport must drop it
        // before both go at the end of the body.
        viewport.SetImageContext(nullptr);
    }
    viewport.DestroyWindow();
    if (missed) state.SkipWithError("a paint drew no picture");
}


void DcmtkFileToWidget(benchmark::State& state) {
    if (CtFile().empty()) return state.SkipWithError("cannot write the CT file");
    NBench::CDcmtkWidget widget(kSize);
    // The condition is never true, so this simply handles events for half a second and lets the
    // widget settle before timing.
    NTest::PumpUntil(App(), [] { return false; }, 0.5);
    for (auto _ : state)
        if (const char* failed = widget.Draw(CtFile().c_str(), kCentre, kWidth)) return state.SkipWithError(failed);
}

BENCHMARK(LumivueFileToViewport)->Unit(benchmark::kMicrosecond);
BENCHMARK(DcmtkFileToWidget)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return NBench::RunWithQtBackend(argc, argv, &App(), "no X display: run bench/viewport_run.sh");
}
