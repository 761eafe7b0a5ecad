// Scrolling a 512-image CT series through a viewing area under X
// (bench/scroll_run.sh runs it on Xvfb): paneforge/tests/ct_series.py makes
// the series from pydicom's CT_small when the program starts, a layout of
// one series area of 1x1 or 2x2 viewports hangs it on a 1000x1000 monitor,
// and CUIViewingArea::Scroll steps it image by image from the first
// position to the last. A step ends when every viewport of the area has
// painted (each paint sends CUIMsgViewportUpdated). In the same run a bare
// Qt widget per viewport, of the same size, draws DCMTK's DicomImage
// getOutputData(8) of the same files in the same order scaled by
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
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "qtbench_main.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kImages = 512;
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
// monitor each, CT sorted by Slice Location, a desktop on the first group.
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
using NBench::CBenchViewingArea;

// The viewports painted since the last clear. The updates that showing
// another image sends (from inside Scroll or a hanging) are not paints.
class CPaints : public TIObserver<CUIMsgViewportUpdated> {
public:
    CPaints() { CUIMsgViewportUpdated::AttachObserver(this); }
    ~CPaints() { CUIMsgViewportUpdated::DetachObserver(this); }
    void OnNotify(const CUIMsgViewportUpdated& message) override {
        if (showing) return;
        painted.insert(message.GetViewport());
        ++paints;
    }
    std::set<const CUIViewport*> painted;
    long paints = 0;
    bool showing = false;
};

// What the same run compares: per layout, our time per step, the
// viewports' client size and the files in the order the steps showed them.
struct CLayoutRun {
    double stepUs = 0, cpuUs = 0;
    int steps = 0;
    CSize client;
    std::vector<std::string> files;
    double peerStepUs = 0, peerCpuUs = 0;
};
std::map<int, CLayoutRun> g_runs; // by viewports per side

std::wstring LayoutText(int side) {
    std::wstring viewports;
    int next = 1;
    auto viewport = [&] { return L"[V No(" + std::to_wstring(next++) + L") V] "; };
    if (side == 1) {
        viewports = viewport();
    } else {
        viewports = L"[ SplitHor " + std::to_wstring(side) + L" ";
        for (int r = 0; r < side; ++r) {
            viewports += L"[ SplitVer " + std::to_wstring(side) + L" ";
            for (int c = 0; c < side; ++c) viewports += viewport();
            viewports += L"] ";
        }
        viewports += L"] ";
    }
    return L"[L LayoutName(\"scroll\") SplitNone [S No(1) SplitNone " + viewports + L"S] L]";
}

std::vector<std::string> ShownUids(CUISeriesArea* series) {
    std::vector<std::string> uids;
    for (int i = 0; i < series->GetViewportCount(); ++i) {
        CVImageContext* context = series->GetViewportAt(i)->GetImageContext();
        uids.push_back(context ? context->GetImage()->GetInstanceUID().ToString().ToUtf8() : std::string());
    }
    return uids;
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
            screen.files[image->GetInstanceUID().ToString().ToUtf8()] = entry.path().string();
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

void LumivueScroll(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int count = side * side;
    if (!Data().error.empty()) return state.SkipWithError(Data().error.c_str());
    CScreen& screen = Screen();
    if (!screen.error.empty()) return state.SkipWithError(screen.error.c_str());
    CBenchViewingArea* area = screen.area;
    CLayoutRun& run = g_runs[side];
    CPaints paints;
    CUISeriesArea* series = nullptr;
    // Every viewport that shows an image has painted (an empty one sends nothing).
    auto allPainted = [&] {
        int showing = 0;
        for (int i = 0; i < series->GetViewportCount(); ++i)
            if (series->GetViewportAt(i)->GetImageContext()) ++showing;
        return static_cast<int>(paints.painted.size()) == showing;
    };
    ref_ptr<CVLayout> layout(new CVLayout(CString(LayoutText(side).c_str()), CCtlMonitorConfig{1, 1}));
    paints.showing = true;
    const bool hung = layout->IsValid() && area->ApplyHangingProtocol(layout.get(), nullptr);
    paints.showing = false;
    if (!hung) return state.SkipWithError("the layout did not hang");
    series = area->GetViewingSubArea(0)->GetSeriesArea(0);
    if (series->GetViewportCount() != count || !area->GetActiveViewport())
        return state.SkipWithError("the layout hung no active viewport");
    if (!Pump(allPainted, 15)) return state.SkipWithError("the viewports never painted");
    // The area may take up the series where the last layout left it: from the start.
    paints.painted.clear();
    paints.showing = true;
    area->Scroll(scrollEnd, true);
    paints.showing = false;
    if (!Pump(allPainted, 15)) return state.SkipWithError("the viewports never painted");
    CRect client;
    series->GetViewportAt(0)->GetClientRect(&client);
    run.client = client.Size();
    // A few images on and back before the clock runs, so that the first
    // step does not pay for what the program does once.
    for (int i = 0; i < 4; ++i) {
        paints.painted.clear();
        paints.showing = true;
        area->Scroll(scrollImage, i >= 2);
        paints.showing = false;
        if (!Pump(allPainted, 15)) return state.SkipWithError("the viewports never painted");
    }
    const auto shownFile = [&](int viewport) {
        CVImageContext* context = series->GetViewportAt(viewport)->GetImageContext();
        return context ? screen.files[context->GetImage()->GetInstanceUID().ToString().ToUtf8()] : std::string();
    };
    for (int i = 0; i < count; ++i) run.files.push_back(shownFile(i));

    const int steps = kImages - count;
    double spent = 0, cpu = 0;
    long extra = 0;
    const char* failed = nullptr;
    for (auto _ : state) {
        for (int step = 0; step < steps && !failed; ++step) {
            paints.painted.clear();
            paints.paints = 0;
            const Clock::time_point start = Clock::now();
            const double cpuStart = ThreadCpuUs();
            paints.showing = true;
            area->Scroll(scrollImage, false);
            paints.showing = false;
            if (!Pump(allPainted, 15) || static_cast<int>(paints.painted.size()) != count)
                failed = "a step was not painted within 15 s";
            spent += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            cpu += ThreadCpuUs() - cpuStart;
            extra += paints.paints - count;
            run.files.push_back(shownFile(count - 1));
        }
        if (!failed && ShownUids(series) != std::vector<std::string>(Data().order.end() - count, Data().order.end()))
            failed = "the last step does not show the series' last images";
        state.SetIterationTime(spent / 1e6);
    }
    if (failed) return state.SkipWithError(failed);
    run.steps = steps;
    run.stepUs = spent / steps;
    run.cpuUs = cpu / steps;
    state.counters["steps"] = steps;
    state.counters["steps_per_s"] = 1e6 / run.stepUs;
    state.counters["cpu_us"] = run.cpuUs;
    state.counters["extra_paints"] = static_cast<double>(extra);
    state.counters["client_px"] = run.client.cx;
}

// One widget per viewport, as large as its client area and in its place on
// the grid; a step draws the files our step showed.
void DcmtkScroll(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int count = side * side;
    CLayoutRun& run = g_runs[side];
    if (run.steps == 0) return state.SkipWithError("no scroll of ours to compare with");
    std::vector<std::unique_ptr<NBench::CDcmtkWidget>> widgets;
    const int size = static_cast<int>(run.client.cx);
    for (int i = 0; i < count; ++i)
        widgets.push_back(std::make_unique<NBench::CDcmtkWidget>(size, (i % side) * size, (i / side) * size));
    Pump([] { return false; }, 0.5);
    // As ours did, the first images drawn once before the clock runs.
    for (int i = 0; i < count; ++i) widgets[static_cast<std::size_t>(i)]->Draw(run.files[static_cast<std::size_t>(i)].c_str(), kCentre, kWidth);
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

BENCHMARK(LumivueScroll)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);
BENCHMARK(DcmtkScroll)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!Data().error.empty()) {
        std::fprintf(stderr, "%s\n", Data().error.c_str());
        return 2;
    }
    Configure();
    const int rc = NBench::RunWithQtBackend(argc, argv, &App(), "no X display: run bench/scroll_run.sh", CloseScreen);
    NMessageImpl::ExitMsg();
    // The targets: 120 steps per second in 1x1, 60 in 2x2, at most 1.5 times the peer's time.
    const std::map<int, double> targets = {{1, 120}, {2, 60}};
    for (const auto& [side, run] : g_runs) {
        if (run.stepUs <= 0 || run.peerStepUs <= 0) continue;
        std::printf("%dx%d (%ldx%ld pixels a viewport): ours %.1f steps/s (%.0f us), DCMTK in Qt %.1f steps/s (%.0f us): "
                    "%.2f of the peer's time, processor time %.2f; target %.0f steps/s and 1.50\n",
                    side, side, static_cast<long>(run.client.cx), static_cast<long>(run.client.cy), 1e6 / run.stepUs,
                    run.stepUs, 1e6 / run.peerStepUs, run.peerStepUs, run.stepUs / run.peerStepUs,
                    run.cpuUs / run.peerCpuUs, targets.at(side));
    }
    return rc;
}
