// Paging a 200-image CT series through a viewing area under X
// (bench/scroll_run.sh runs it on Xvfb) with the corner texts of a new
// installation on: paneforge/tests/ct_series.py makes the series (512 x
// 512) from pydicom's CT_small when the program starts, and a layout of
// one series area hangs it on a 1000x1000 monitor. In 1x1 and 2x2 areas
// CUIViewingArea::Scroll steps it image by image; in a 1x2 area the mouse
// wheel does, one notch (a Qt wheel event on the active viewport) at a
// time, and then in bursts of 40 notches posted at once, which should
// paint once, not 40 times. A step ends when every viewport of the area
// has painted the image it now shows. In the same run a bare Qt widget
// per viewport, of the same size and place, draws DCMTK's DicomImage
// getOutputData(8) of the same files in the same order scaled to fit by
// QPainter::drawImage. The last lines give steps per second and the ratio
// of the times per step, in wall time and in the thread's processor time
// (which a loaded machine stretches less).
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/messages.h"
#include "benchdesk.h"
#include "dcmtkwidget.h"
#include "layoutrules/layout.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "qtbench_main.h"
#include "widgetry/fontinfo.h"

#include <QApplication>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kImages = 200;
constexpr int kBurst = 40; // notches posted at once
constexpr double kCentre = 40, kWidth = 400; // the peer's window: CT_small carries none

using Clock = std::chrono::steady_clock;

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

std::string RunText(const std::string& command, int* rc) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        *rc = pclose(pipe);
    } else {
        *rc = -1;
    }
    return out;
}

// The program's folder (its registry and the series), gone when it ends,
// and the series' files in pydicom's order by Slice Location.
struct CBenchData {
    std::filesystem::path dir;
    std::vector<std::string> order; // SOP Instance UIDs
    std::string error;
    ~CBenchData() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

CBenchData& Data() {
    static CBenchData data = [] {
        CBenchData d;
        d.dir = std::filesystem::temp_directory_path() / ("lumivue_scroll_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(d.dir / "root");
        const std::string script = std::string(LV_SYSTEM_PYTHON) + " " + LV_CT_SERIES_SCRIPT + " ";
        const std::string series = (d.dir / "series").string();
        int rc = 0;
        const std::string made = RunText(script + "make " + series + " " + std::to_string(kImages) + " 1 2>&1", &rc);
        if (rc != 0) {
            d.error = "ct_series.py make failed: " + made;
            return d;
        }
        std::istringstream uids(RunText(script + "order " + series + " 2>&1", &rc));
        for (std::string uid; uids >> uid;) d.order.push_back(uid);
        if (rc != 0 || d.order.size() != static_cast<std::size_t>(kImages)) d.error = "ct_series.py order failed";
        return d;
    }();
    return data;
}

// A private registry below the program's folder: two monitor groups of one
// monitor each, CT sorted by Slice Location, a desktop on the first group,
// and the corner texts a new installation starts with.
void Configure() {
    const std::filesystem::path dir = Data().dir;
    ::setenv("LUMIVUE_ROOT", (dir / "root").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    CGKey::SetUseRegistry(true);
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36");
    NMessageImpl::InitMsg();
    CGKey app, group0, group1, root, ct, desk;
    app.OpenApp(CString(), true);
    group0.OpenVestral(L"Monitors\\Group 0", true);
    group0.SetTagCString(L"MonitorLayout", L"1 1");
    group1.OpenVestral(L"Monitors\\Group 1", true);
    group1.SetTagCString(L"MonitorLayout", L"1 1");
    root.OpenUser(CString(), true);
    ct.Open(root, L"Modules\\Common\\Modalities\\CT", true);
    ct.SetTagCString(L"SortingOrder", L"Slice Location");
    desk.OpenApp(L"Desk", true);
    desk.SetTagCString(L"MonitorGroups", L"1");
    CVAnnotViewport::InitSettings(app);
}

CWinApp& App() {
    static CWinApp app(L"Lumivue scroll bench");
    return app;
}

// Pumps without sleeping, so that a step's time is its own and not the pump's.
bool Pump(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        if (App().GetMessagePump().PeekMessage(App())) App().PumpMessage();
    }
    return true;
}

using NBench::CBenchDeskTop;

// The SOP Instance UID of each image of the series, noted when it loads:
// asking an image for it may read its file again, which is no part of a step.
std::map<const CDImage*, std::string> g_uids;

std::string ShownUid(const CUIViewport* viewport) {
    CVImageContext* context = viewport->GetImageContext();
    return context ? g_uids[context->GetImage()] : std::string();
}

// The viewports painted since the last clear, with the image each showed
// at its last paint.
struct CPaints {
    void Clear() {
        painted.clear();
        paints = 0;
    }
    std::map<const CUIViewport*, std::string> painted;
    long paints = 0;
};
CPaints g_paints;

// A viewport that notes its paints, its texts in white.
class CBenchViewport : public CUIViewport {
public:
    CBenchViewport() { SetFontInfo(CCtlFontInfo(L"Arial", 140, RGB(255, 255, 255), false)); }

protected:
    void OnPaint() {
        CUIViewport::OnPaint();
        g_paints.painted[this] = ShownUid(this);
        ++g_paints.paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchViewport, CUIViewport)
ON_WM_PAINT()
END_MESSAGE_MAP()

class CBenchViewingArea : public CUIViewingArea {
public:
    std::unique_ptr<CUIViewingAreaWnd> CreateViewingAreaWnd(CWnd*, CUIViewingArea*) override {
        return std::make_unique<CUIViewingAreaWnd>();
    }
    std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString) override { return std::make_unique<CUISeriesArea>(); }
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override { return std::make_unique<CBenchViewport>(); }
};

// What the same run compares: per layout, our time per step, the
// viewports' client size and places, and the files in the order the steps
// showed them.
struct CLayoutRun {
    double stepUs = 0, cpuUs = 0;
    int steps = 0;
    CSize client;
    std::vector<CPoint> places; // each viewport's client area on the screen
    std::vector<std::string> files;
    double peerStepUs = 0, peerCpuUs = 0;
    // The wheel's bursts: time and processor time per burst, paints per burst.
    double burstUs = 0, burstCpuUs = 0, burstPaints = 0;
};
std::map<std::string, CLayoutRun> g_runs; // by layout name ("1x2")

std::string LayoutName(int rows, int columns) { return std::to_string(rows) + "x" + std::to_string(columns); }

std::wstring LayoutText(int rows, int columns) {
    std::wstring viewports;
    int next = 1;
    auto viewport = [&] { return L"[V No(" + std::to_wstring(next++) + L") V] "; };
    auto row = [&] {
        if (columns == 1) return viewport();
        std::wstring text = L"[ SplitVer " + std::to_wstring(columns) + L" ";
        for (int c = 0; c < columns; ++c) text += viewport();
        return text + L"] ";
    };
    if (rows == 1) {
        viewports = row();
    } else {
        viewports = L"[ SplitHor " + std::to_wstring(rows) + L" ";
        for (int r = 0; r < rows; ++r) viewports += row();
        viewports += L"] ";
    }
    return L"[L LayoutName(\"scroll\") SplitNone [S No(1) SplitNone " + viewports + L"S] L]";
}

// The reading screen of the whole run: one desktop on the first monitor
// group with its viewing area, and the study of the series (which outlives
// the desktop). Each layout hangs in the same area.
struct CScreen {
    std::unique_ptr<CDStudy> study;
    std::map<std::string, std::string> files; // by SOP Instance UID
    CBenchDeskTop* desk = nullptr;
    CBenchViewingArea* area = nullptr;
    std::string error;
};
CScreen g_screen;

CScreen& Screen() {
    CScreen& screen = g_screen;
    if (screen.desk || !screen.error.empty()) return screen;
    screen.study = std::make_unique<CDStudy>();
    {
        CDStudy::CImageBatch batch(screen.study.get());
        for (const auto& entry : std::filesystem::directory_iterator(Data().dir / "series")) {
            if (entry.path().extension() != ".dcm") continue;
            auto image = std::make_unique<CDImage>(CString::FromUtf8(entry.path().string()));
            const std::string uid = image->GetInstanceUID().ToString().ToUtf8();
            screen.files[uid] = entry.path().string();
            g_uids[image.get()] = uid;
            if (!screen.study->AddIOD(std::move(image))) screen.error = "a file of the series did not load";
        }
    }
    CGKey key;
    key.OpenApp(L"Desk", true);
    screen.desk = new CBenchDeskTop;
    screen.desk->CreatePopup(key, key, key, L"Lumivue", nullptr);
    CUIMonitorMgr::Instance()->UpdateAll(true);
    // Without button bars the series area is the whole monitor.
    screen.desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
    screen.area = new CBenchViewingArea;
    RG<CWnd*> parents;
    for (int i = 0; i < screen.desk->GetDeskTopWndCount(); ++i) parents.Add(screen.desk->GetDeskTopWnd(i));
    if (!screen.area->Create(screen.desk, parents) ||
        !Pump([&] { return screen.desk->GetDeskTopWnd(0)->IsWindowVisible(); }, 15))
        screen.error = "the desktop never showed";
    else if (!screen.area->SetStudyList(RG<CDStudy*>{screen.study.get()}))
        screen.error = "the viewing area refused the study";
    return screen;
}

// Closes the desktop and takes every window with it, as the application's end does.
void CloseScreen() {
    if (!g_screen.desk) return;
    g_screen.desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
    Pump([] { return false; }, 0.2);
    for (std::vector<CWnd*> left = NUi::GetTopLevelWindows(); !left.empty(); left = NUi::GetTopLevelWindows())
        left.front()->DestroyWindow();
    CUIMonitorMgr::ResetForTesting();
    g_screen.desk = nullptr;
}

// A layout hung from the series' first image, painted, and a few images on
// and back (so that the first timed step does not pay for what the program
// does once); null and the state skipped on failure.
CUISeriesArea* HangLayout(benchmark::State& state, int rows, int columns) {
    CPaints& paints = g_paints;
    if (!Data().error.empty()) return state.SkipWithError(Data().error.c_str()), nullptr;
    CScreen& screen = Screen();
    if (!screen.error.empty()) return state.SkipWithError(screen.error.c_str()), nullptr;
    CBenchViewingArea* area = screen.area;
    const int count = rows * columns;
    CUISeriesArea* series = nullptr;
    // Every viewport that shows an image has painted (the last layout's may
    // have painted on their way out).
    auto allPainted = [&] {
        for (int i = 0; i < series->GetViewportCount(); ++i) {
            const CUIViewport* viewport = series->GetViewportAt(i);
            if (viewport->GetImageContext() && !paints.painted.count(viewport)) return false;
        }
        return true;
    };
    ref_ptr<CVLayout> layout(new CVLayout(CString(LayoutText(rows, columns).c_str()), CCtlMonitorConfig{1, 1}));
    paints.Clear();
    const bool hung = layout->IsValid() && area->ApplyHangingProtocol(layout.get(), nullptr);
    if (!hung) return state.SkipWithError("the layout did not hang"), nullptr;
    series = area->GetViewingSubArea(0)->GetSeriesArea(0);
    if (series->GetViewportCount() != count || !area->GetActiveViewport())
        return state.SkipWithError("the layout hung no active viewport"), nullptr;
    if (!Pump(allPainted, 15)) return state.SkipWithError("the hung viewports never painted"), nullptr;
    // The area may take up the series where the last layout left it: from the start.
    paints.Clear();
    area->Scroll(scrollEnd, true);
    if (!Pump(allPainted, 15)) return state.SkipWithError("the first images never painted"), nullptr;
    for (int i = 0; i < 4; ++i) {
        paints.Clear();
        area->Scroll(scrollImage, i >= 2);
        if (!Pump(allPainted, 15)) return state.SkipWithError("the viewports never painted"), nullptr;
    }
    CLayoutRun& run = g_runs[LayoutName(rows, columns)];
    run = CLayoutRun();
    CRect client;
    series->GetViewportAt(0)->GetClientRect(&client);
    run.client = client.Size();
    for (int i = 0; i < count; ++i) {
        CPoint place(0, 0);
        series->GetViewportAt(i)->ClientToScreen(&place);
        run.places.push_back(place);
        run.files.push_back(screen.files[ShownUid(series->GetViewportAt(i))]);
    }
    return series;
}

// Every viewport has painted the image of the series' order from first on.
bool ShowsFrom(const CPaints& paints, CUISeriesArea* series, int first) {
    for (int i = 0; i < series->GetViewportCount(); ++i) {
        const auto found = paints.painted.find(series->GetViewportAt(i));
        if (found == paints.painted.end() || found->second != Data().order[static_cast<std::size_t>(first + i)])
            return false;
    }
    return true;
}

// Steps image by image from the first position to the last, each step
// begun by begin() (null, or what failed) and ended once every viewport
// painted its next image; false, and the state skipped, on a failure.
bool TimeSteps(benchmark::State& state, CUISeriesArea* series, CLayoutRun& run,
               const std::function<const char*()>& begin) {
    CPaints& paints = g_paints;
    const int count = series->GetViewportCount();
    const int steps = kImages - count;
    double spent = 0, cpu = 0;
    long extra = 0;
    const char* failed = nullptr;
    for (auto _ : state) {
        for (int step = 1; step <= steps && !failed; ++step) {
            paints.Clear();
            const Clock::time_point start = Clock::now();
            const double cpuStart = ThreadCpuUs();
            failed = begin();
            if (!failed && !Pump([&] { return ShowsFrom(paints, series, step); }, 15))
                failed = "a step was not painted within 15 s";
            spent += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            cpu += ThreadCpuUs() - cpuStart;
            extra += paints.paints - count;
            run.files.push_back(g_screen.files[ShownUid(series->GetViewportAt(count - 1))]);
        }
        state.SetIterationTime(spent / 1e6);
    }
    if (failed) {
        state.SkipWithError(failed);
        return false;
    }
    run.steps = steps;
    run.stepUs = spent / steps;
    run.cpuUs = cpu / steps;
    state.counters["steps"] = steps;
    state.counters["steps_per_s"] = 1e6 / run.stepUs;
    state.counters["cpu_us"] = run.cpuUs;
    state.counters["client_w"] = run.client.cx;
    state.counters["client_h"] = run.client.cy;
    state.counters["extra_paints"] = static_cast<double>(extra);
    return true;
}

void LumivueScroll(benchmark::State& state, int rows, int columns) {
    CUISeriesArea* series = HangLayout(state, rows, columns);
    if (!series) return;
    TimeSteps(state, series, g_runs[LayoutName(rows, columns)], [] {
        g_screen.area->Scroll(scrollImage, false);
        return static_cast<const char*>(nullptr);
    });
}

// A wheel event of notches on the widget under the active viewport's
// centre, as the toolkit delivers the user's: forward is away from the
// user, a negative delta.
const char* PostWheel(CUIViewport* viewport, int notches) {
    CRect client;
    viewport->GetClientRect(&client);
    CPoint centre = client.CenterPoint();
    viewport->ClientToScreen(&centre);
    const QPoint global(centre.x, centre.y);
    QWidget* widget = QApplication::widgetAt(global);
    if (!widget) return "no widget under the viewport";
    const QPointF local = widget->mapFromGlobal(QPointF(global));
    for (int i = 0; i < notches; ++i)
        QCoreApplication::postEvent(widget, new QWheelEvent(local, QPointF(global), QPoint(), QPoint(0, -120),
                                                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    return nullptr;
}

// Notch by notch from the first image to the last; then from the first
// again, bursts of kBurst notches posted at once, each of which must end
// with every viewport painted at the burst's last image.
void LumivueWheel(benchmark::State& state, int rows, int columns) {
    CPaints& paints = g_paints;
    CUISeriesArea* series = HangLayout(state, rows, columns);
    if (!series) return;
    CBenchViewingArea* area = g_screen.area;
    CLayoutRun& run = g_runs[LayoutName(rows, columns)];
    CUIViewport* active = area->GetActiveViewport();
    if (!TimeSteps(state, series, run, [&] { return PostWheel(active, 1); })) return;

    paints.Clear();
    area->Scroll(scrollEnd, true);
    if (!Pump([&] { return ShowsFrom(paints, series, 0); }, 15)) return state.SkipWithError("the first image never painted");
    const int bursts = run.steps / kBurst;
    double burstSpent = 0, burstCpu = 0;
    long burstPaints = 0;
    const char* failed = nullptr;
    for (int burst = 1; burst <= bursts && !failed; ++burst) {
        paints.Clear();
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadCpuUs();
        failed = PostWheel(active, kBurst);
        if (!failed && !Pump([&] { return ShowsFrom(paints, series, burst * kBurst); }, 60))
            failed = "a burst was not painted within 60 s";
        burstSpent += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        burstCpu += ThreadCpuUs() - cpuStart;
        burstPaints += paints.paints;
    }
    if (failed) return state.SkipWithError(failed);
    run.burstUs = burstSpent / bursts;
    run.burstCpuUs = burstCpu / bursts;
    run.burstPaints = static_cast<double>(burstPaints) / bursts;
    state.counters["burst_ms"] = run.burstUs / 1e3;
    state.counters["burst_cpu_ms"] = run.burstCpuUs / 1e3;
    state.counters["burst_paints"] = run.burstPaints;
}

// One widget per viewport, as large as its client area and in its place;
// a step draws the files our step showed.
void DcmtkScroll(benchmark::State& state, int rows, int columns) {
    const int count = rows * columns;
    CLayoutRun& run = g_runs[LayoutName(rows, columns)];
    if (run.steps == 0) return state.SkipWithError("no scroll of ours to compare with");
    std::vector<std::unique_ptr<NBench::CDcmtkWidget>> widgets;
    for (int i = 0; i < count; ++i) {
        const CPoint place = run.places[static_cast<std::size_t>(i)];
        widgets.push_back(std::make_unique<NBench::CDcmtkWidget>(
            QRect(place.x, place.y, static_cast<int>(run.client.cx), static_cast<int>(run.client.cy))));
    }
    Pump([] { return false; }, 0.5);
    // As ours did, the first images drawn once before the clock runs.
    for (int i = 0; i < count; ++i)
        widgets[static_cast<std::size_t>(i)]->Draw(run.files[static_cast<std::size_t>(i)].c_str(), kCentre, kWidth);
    double spent = 0, cpu = 0;
    const char* failed = nullptr;
    for (auto _ : state) {
        for (int step = 1; step <= run.steps && !failed; ++step) {
            const Clock::time_point start = Clock::now();
            const double cpuStart = ThreadCpuUs();
            for (int i = 0; i < count && !failed; ++i)
                failed = widgets[static_cast<std::size_t>(i)]->Draw(run.files[static_cast<std::size_t>(step + i)].c_str(),
                                                                   kCentre, kWidth);
            spent += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            cpu += ThreadCpuUs() - cpuStart;
        }
        state.SetIterationTime(spent / 1e6);
    }
    if (failed) return state.SkipWithError(failed);
    run.peerStepUs = spent / run.steps;
    run.peerCpuUs = cpu / run.steps;
    state.counters["steps"] = run.steps;
    state.counters["steps_per_s"] = 1e6 / run.peerStepUs;
    state.counters["cpu_us"] = run.peerCpuUs;
}

BENCHMARK_CAPTURE(LumivueScroll, 1x1, 1, 1)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(LumivueScroll, 2x2, 2, 2)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(LumivueWheel, 1x2, 1, 2)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(DcmtkScroll, 1x1, 1, 1)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(DcmtkScroll, 2x2, 2, 2)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(DcmtkScroll, 1x2, 1, 2)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!Data().error.empty()) {
        std::fprintf(stderr, "%s\n", Data().error.c_str());
        return 2;
    }
    Configure();
    const int rc = NBench::RunWithQtBackend(argc, argv, &App(), "no X display: run bench/scroll_run.sh", CloseScreen);
    NMessageImpl::ExitMsg();
    // The targets: 120 steps per second in 1x1, 60 in 2x2, at most 1.5 times
    // the peer's time; by the wheel in 1x2, no more processor time than the peer's.
    for (const auto& [name, run] : g_runs) {
        if (run.stepUs <= 0 || run.peerStepUs <= 0) continue;
        const bool wheel = run.burstUs > 0;
        std::printf("%s (%ldx%ld pixels a viewport, %s): ours %.1f steps/s (%.0f us, %.0f us of processor time), "
                    "DCMTK in Qt %.1f steps/s (%.0f us, %.0f us): %.2f of the peer's time, processor time %.2f; %s\n",
                    name.c_str(), static_cast<long>(run.client.cx), static_cast<long>(run.client.cy),
                    wheel ? "by wheel notches" : "by CUIViewingArea::Scroll", 1e6 / run.stepUs, run.stepUs, run.cpuUs,
                    1e6 / run.peerStepUs, run.peerStepUs, run.peerCpuUs, run.stepUs / run.peerStepUs,
                    run.cpuUs / run.peerCpuUs,
                    wheel ? "target processor time 1.00"
                          : (name == "1x1" ? "target 120 steps/s and 1.50" : "target 60 steps/s and 1.50"));
        if (wheel)
            std::printf("%s: a burst of %d notches posted at once drained in %.1f ms (%.1f ms of processor time) "
                        "with %.1f viewport paints\n",
                        name.c_str(), kBurst, run.burstUs / 1e3, run.burstCpuUs / 1e3, run.burstPaints);
    }
    return rc;
}
