// A series of 500 CT slices of 512x512, written by pydicom when the program
// starts, played as a cine at 60 frames per second through a viewport under
// X (bench/cine_run.sh runs it on Xvfb): every frame message stepped and
// painted on the window's thread, none skipped, beside DCMTK's DicomImage
// load, setWindow and getOutputData(8) of the same files drawn by
// QPainter::drawImage into a Qt widget, in the same run. The time of one
// frame is what the window's thread spends on it; the last line gives the
// ratio of the two, and of their processor times.
#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/terminatemgr.h"
#include "modelcore/image.h"
#include "pixelvane/cinecmd.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/tests/doubles.h"
#include "pixelvane/viewports.h"
#include "platform/ui/dc.h"
#include "platform/ui/winapp.h"
#include "dcmtkwidget.h"
#include "qtbench_main.h"
#include "testsupport/uipump.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSize = 512;
constexpr int kFrames = 500;
constexpr int kSpeed = 60; // the monitor's refresh rate
constexpr double kCentre = 40, kWidth = 400;

using Clock = std::chrono::steady_clock;

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The slices, written once; the folder goes when the program ends.
struct CSeriesFiles {
    std::filesystem::path dir;
    std::vector<std::string> paths;
    ~CSeriesFiles() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

const std::vector<std::string>& Files() {
    static const CSeriesFiles files = [] {
        CSeriesFiles f;
        f.dir = std::filesystem::temp_directory_path() / ("lumivue_cine_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(f.dir);
        const std::string command = std::string(LV_SYSTEM_PYTHON) + " " + LV_CINE_BENCH_DATA + " " + f.dir.string() +
                                    " " + std::to_string(kFrames);
        if (std::system(command.c_str()) != 0) return f;
        for (int i = 0; i < kFrames; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "ct%04d.dcm", i);
            f.paths.push_back((f.dir / name).string());
        }
        return f;
    }();
    return files.paths;
}

CWinApp& App() {
    static CWinApp app(L"Lumivue cine bench");
    return app;
}

// Paints through DrawDIB; each frame message steps the cine and paints at once.
class CCineViewport : public CVViewport {
public:
    CRect GetDisplayRect() const override {
        CRect r;
        GetClientRect(&r);
        return r;
    }
    LRESULT OnDisplayNextFrame(WPARAM, LPARAM) {
        if (!m_cine || m_cine->IsCinePaused()) return 0;
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadCpuUs();
        m_cine->StepCurrentFrameIndex();
        const Clock::time_point stepped = Clock::now();
        m_drawn = false;
        UpdateWindow();
        const Clock::time_point end = Clock::now();
        m_cpuUs += ThreadCpuUs() - cpuStart;
        m_stepUs += std::chrono::duration<double, std::micro>(stepped - start).count();
        m_arrivals.push_back(start);
        m_spent.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (m_drawn) ++m_pictures;
        return 1;
    }

    ref_ptr<CVCineContext> m_cine;
    std::vector<Clock::time_point> m_arrivals;
    std::vector<double> m_spent; // microseconds per frame
    double m_stepUs = 0;         // of which stepping, with the frames fetched ahead
    double m_cpuUs = 0;          // processor time of the window's thread, which load does not stretch
    int m_paints = 0;
    int m_pictures = 0;
    bool m_drawn = false;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        m_drawn = DrawDIB(&dc, GetDisplayRect());
        ++m_paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCineViewport, CVViewport)
ON_WM_PAINT()
ON_MESSAGE(WM_CINE_DISPLAY_NEXT_FRAME, OnDisplayNextFrame)
END_MESSAGE_MAP()

double g_ourFrameUs = 0, g_ourCpuUs = 0;
double g_dcmtkFrameUs = 0, g_dcmtkCpuUs = 0;

void LumivueCine(benchmark::State& state) {
    const std::vector<std::string>& files = Files();
    if (files.size() != static_cast<std::size_t>(kFrames)) return state.SkipWithError("pydicom wrote no series");
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(kCentre, kWidth), WT_USER, L"W");
    CCineViewport viewport;
    if (!viewport.CreateEx(0, WC_WND, L"Lumivue cine", WS_POPUP | WS_VISIBLE, CRect(50, 50, 50 + kSize, 50 + kSize),
                           nullptr, 0))
        return state.SkipWithError("no window");
    int skipped = 0, missing = 0;
    double mean = 0, worst = 0, hz = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<CDImage>> images;
        RGR<CVImageContext> frames;
        for (const std::string& path : files) {
            images.push_back(std::make_unique<CDImage>(CString::FromUtf8(path)));
            // The first frame's render context goes to every frame, as a cine of a series shares one.
            if (frames.IsEmpty())
                frames.Add(new CVImageContext(images.back().get(), 0, loader.get()));
            else
                frames.Add(new CVImageContext(images.back().get(), 0, frames[0]->GetRenderContext()));
        }
        viewport.SetImageContext(frames[0]);
        if (!NTest::PumpUntil(App(), [&] { return viewport.IsWindowVisible() && viewport.m_paints > 0; }, 10))
            return state.SkipWithError("the window never painted");
        viewport.m_cine = new CVCineContext(&viewport);
        viewport.m_cine->Init(frames, frames[0]);
        viewport.m_cine->SetSpeed(kSpeed);
        viewport.m_arrivals.clear();
        viewport.m_spent.clear();
        viewport.m_pictures = 0;
        viewport.m_stepUs = 0;
        viewport.m_cpuUs = 0;
        viewport.m_cine->SetPaused(false);
        // The first frame is on the screen: the cine shows the other 499 and frame 0 again.
        const bool played =
            NTest::PumpUntil(App(), [&] { return static_cast<int>(viewport.m_spent.size()) >= kFrames; }, 120);
        viewport.m_cine->StopCine();
        NTest::PumpUntil(App(), [] { return CVCineCmd::GetQueue()->IsEmpty(); }, 10);
        viewport.m_cine = nullptr;
        viewport.SetImageContext(nullptr);
        if (!played) return state.SkipWithError("the cine did not play 500 frames in 2 minutes");
        // A frame message later than its turn by a whole interval means the
        // cine dropped frames to keep time.
        const double interval = std::floor(1000.0 / kSpeed);
        for (std::size_t i = 1; i < viewport.m_arrivals.size(); ++i) {
            const double gap = std::chrono::duration<double, std::milli>(viewport.m_arrivals[i] - viewport.m_arrivals[i - 1]).count();
            skipped += std::max(0, static_cast<int>(std::lround(gap / interval)) - 1);
        }
        missing += kFrames - viewport.m_pictures;
        double sum = 0;
        for (double us : viewport.m_spent) sum += us;
        mean = sum / static_cast<double>(viewport.m_spent.size());
        worst = *std::max_element(viewport.m_spent.begin(), viewport.m_spent.end());
        const double seconds =
            std::chrono::duration<double>(viewport.m_arrivals.back() - viewport.m_arrivals.front()).count();
        hz = static_cast<double>(viewport.m_arrivals.size() - 1) / seconds;
        state.SetIterationTime(mean / 1e6);
    }
    viewport.DestroyWindow();
    state.counters["frames"] = kFrames;
    state.counters["skipped"] = skipped;
    state.counters["worst_us"] = worst;
    state.counters["hz"] = hz;
    state.counters["step_us"] = viewport.m_stepUs / kFrames;
    state.counters["cpu_us"] = viewport.m_cpuUs / kFrames;
    state.counters["unpainted"] = missing;
    g_ourFrameUs = mean;
    g_ourCpuUs = viewport.m_cpuUs / kFrames;
    if (missing) state.SkipWithError("a frame drew no picture");
}


void DcmtkFrames(benchmark::State& state) {
    const std::vector<std::string>& files = Files();
    if (files.size() != static_cast<std::size_t>(kFrames)) return state.SkipWithError("pydicom wrote no series");
    NBench::CDcmtkWidget widget(kSize);
    NTest::PumpUntil(App(), [] { return false; }, 0.5);
    std::size_t next = 0;
    double spent = 0, cpu = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadCpuUs();
        if (const char* failed = widget.Draw(files[next++ % files.size()].c_str(), kCentre, kWidth))
            return state.SkipWithError(failed);
        spent += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        cpu += ThreadCpuUs() - cpuStart;
    }
    if (state.iterations() > 0) {
        g_dcmtkFrameUs = spent / static_cast<double>(state.iterations());
        g_dcmtkCpuUs = cpu / static_cast<double>(state.iterations());
    }
}

BENCHMARK(LumivueCine)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
BENCHMARK(DcmtkFrames)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv) {
    const int rc = NBench::RunWithQtBackend(argc, argv, &App(), "no X display: run bench/cine_run.sh");
    // As an application ends: the cine queue's thread goes before the statics do.
    CGTerminateMgr::Terminate();
    if (rc == 0 && g_ourFrameUs > 0 && g_dcmtkFrameUs > 0)
        std::printf("cine frame %.0f us, DCMTK frame %.0f us: %.2f of DCMTK's time\n", g_ourFrameUs, g_dcmtkFrameUs,
                    g_ourFrameUs / g_dcmtkFrameUs);
    // On a loaded machine the wall times stretch with the load; the processor times do not.
    if (rc == 0 && g_ourCpuUs > 0 && g_dcmtkCpuUs > 0)
        std::printf("processor time: cine frame %.0f us, DCMTK frame %.0f us: %.2f\n", g_ourCpuUs, g_dcmtkCpuUs,
                    g_ourCpuUs / g_dcmtkCpuUs);
    return rc;
}
