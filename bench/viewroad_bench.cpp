// The view road under X (bench/viewroad_run.sh runs it on Xvfb): a CT study
// of 500 images (512 x 512, 16 bits) saved by the study store, indexed by
// the tests' study-list database double in a process of its own and selected
// in the worklist, opened by the viewer's View command through the
// program's own road (selection, store loader, patient merge, a new viewer
// desktop over the selection desktop, the automated hanging protocol, the
// studies handed to the viewing area and the thumbnail index) until the
// first viewport has painted its image. The viewer desktop is closed
// between runs, outside the time. Beside it, in the same run, a small Qt
// viewer over GDCM: gdcm::Scanner reads the 500 headers for the sort keys,
// gdcm::ImageReader the first image, which is windowed and painted into a
// widget of the size of our first viewport. Both from a warm file cache
// (one pass of each before the timed ones). Each run checks that the
// thumbnail index shows the opened study.
#include "ctmedium.h"
#include "hostdouble.h"
#include "qtbench_main.h"

#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/appmessages.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/guserinfo.h"
#include "basecraft/messages.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/systeminfo.h"
#include "orderlink/rismanager.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "paneforge/viewing/viewport.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "platform/localpipe.h"
#include "platform/module.h"
#include "platform/ui/backend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/username.h"
#include "testsupport/uipump.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/tests/selectiondesk.h"
#include "viewing/ui/viewdesktop.h"
#include "widgetry/resourcemanager.h"

#include <gdcmAttribute.h>
#include <gdcmDirectory.h>
#include <gdcmImageReader.h>
#include <gdcmScanner.h>

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <time.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kImages = 500;
// The command that opens the worklist's selection in a viewer desktop.
constexpr UINT kViewCommand = CViewCommandHandler::kCmdView;

CWinApp& App() {
    static CWinApp app(L"Lumivue view road bench");
    return app;
}

bool Pump(const std::function<bool()>& done, double seconds = 60) { return NTest::PumpUntil(App(), done, seconds); }

// The processor time of the calling thread, in milliseconds: beside the
// time taken, it tells a slow run from one whose thread waited or whose
// processor the host gave to others.
double ThreadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

using NTest::CSelectionDesk;

// A study of the workstation's store (location kind 1), as its study list shows it.
class CStoreStudy : public CRRisStudy, public IRLocation {
public:
    bool IsLocation(int kind, bool) override { return kind == 1; }
};

// The worklist control the View command takes its selection from.
class CSelectedGrid : public CUIQueueGrid {
public:
    bool GetSelection(RGR<IRisBase>* items) override {
        for (const ref_ptr<IRisBase>& item : selection) items->Add(item.get());
        return true;
    }
    int GetSelectionCount() override { return selection.GetSize(); }
    bool IsMultipleSelection() override { return selection.GetSize() > 1; }
    bool SetActiveItem(IRisBase*) override { return true; }
    bool OpenItem(IRisBase*, bool) override { return true; }
    RGR<IRisBase> selection;
};

// The first viewport that paints an image after Arm: its time and rectangle.
class CFirstPaint : public TIObserver<CUIMsgViewportUpdated> {
public:
    CFirstPaint() { CUIMsgViewportUpdated::AttachObserver(this); }
    ~CFirstPaint() { CUIMsgViewportUpdated::DetachObserver(this); }
    void Arm() { painted = false; }
    void OnNotify(const CUIMsgViewportUpdated& message) override {
        CUIViewport* viewport = message.GetViewport();
        // The message also comes when a context is set; only a paint counts.
        if (painted || !viewport || !viewport->GetPeer() || viewport->GetPeer()->GetPaintArea().empty()) return;
        at = Clock::now();
        viewport->GetWindowRect(&rect);
        painted = true;
    }
    bool painted = false;
    Clock::time_point at;
    CRect rect;
};

// Closes any dialog or message box that shows and remembers that one did:
// the road should show none, and a modal one would stop the run.
class CDialogCloser {
public:
    CDialogCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (w->IsWindowVisible() && w->GetDlgItem(IDOK)) {
                    CString caption;
                    w->GetWindowText(caption);
                    shown = caption.ToUtf8();
                    w->PostMessage(WM_COMMAND, IDOK);
                }
        });
        m_timer.start(50);
    }
    std::string shown;

private:
    QTimer m_timer;
};

// Everything the road needs, made once: a private registry, the host, the
// viewer module, the selection desktop, the stored study in the database
// double's index and the worklist selecting it.
class CRoad {
public:
    static CRoad& Instance() {
        if (!s_road) s_road = new CRoad;
        return *s_road;
    }
    // The database double stopped and the files removed, when the road was made.
    static void Remove() {
        if (!s_road) return;
        CLVListFacade::Config()->SetDefault(nullptr);
        if (s_road->m_importer) s_road->m_importer->Close();
        s_road->m_service.reset();
        std::error_code ignored;
        fs::remove_all(s_road->m_base, ignored);
    }
    const std::string& Failure() const { return m_failure; }
    const std::string& StudyFolder() const { return m_folder; }

    // The View command until the first viewport painted; the time taken,
    // negative on failure (with the reason in *failure).
    double View(std::string* failure, double* cpuMs) {
        m_paint.Arm();
        const double cpuStart = ThreadCpuMs();
        const Clock::time_point start = Clock::now();
        CViewCommandHandler::Instance()->OnCmdMsg(kViewCommand, CN_COMMAND, nullptr, nullptr);
        if (!Pump([this] { return m_paint.painted; })) {
            *failure = "no viewport painted" + (m_closer.shown.empty() ? "" : " (a box showed: " + m_closer.shown + ")");
            return -1;
        }
        if (cpuMs) *cpuMs = ThreadCpuMs() - cpuStart;
        return std::chrono::duration<double>(m_paint.at - start).count();
    }
    // The opened study in the thumbnail index, then the viewer closed.
    bool CheckAndClose(std::string* failure) {
        auto* viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
        if (!viewer) {
            *failure = "no viewer desktop";
            return false;
        }
        const CGUID study = NBench::CTStudyUID();
        const bool indexed = Pump([&] {
            (new CGMsgIdle(0))->Send();
            for (int i = 0; i < viewer->GetDeskTopWndCount(); ++i)
                if (auto* thumbs = dynamic_cast<CUIThumbSheetSelector*>(
                        viewer->GetDeskTopWnd(i)->GetControlBar(CLVDeskTopWnd::kBarThumbSheet)))
                    if (thumbs->IsStudyShown(study)) return true;
            return false;
        }, 30);
        if (!indexed) *failure = "the thumbnail index does not show the opened study";
        viewer->CloseViewer(false, false);
        // What the viewer left to do after the first paint (frame counts,
        // thumbnails) ends before the next run of either program.
        Pump([] { return false; }, 1.0);
        return indexed;
    }
    const CRect& ViewportRect() const { return m_paint.rect; }

private:
    CRoad() {
        if (!Set()) std::fprintf(stderr, "view road: %s\n", m_failure.c_str());
    }
    bool Fail(std::string why) {
        m_failure = std::move(why);
        return false;
    }
    bool Set() {
        m_base = fs::temp_directory_path() / ("lumivue_viewroad_" + std::to_string(::getpid()));
        fs::create_directories(m_base / "root");
        ::setenv("LUMIVUE_ROOT", (m_base / "root").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_base / "xdg").c_str(), 1);
        CGKey::SetUseRegistry(true);
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
        NMessageImpl::InitMsg();
        if (!CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"157")) return Fail("no UID generator");
        // The viewer on one group of both monitors.
        CGKey group, desk, viewing;
        group.OpenVestral(L"Monitors\\Group 0", true);
        group.SetTagCString(L"MonitorLayout", L"1 2");
        desk.OpenApp(L"Desk", true);
        desk.SetTagCString(L"MonitorGroups", L"1");
        viewing.OpenApp(L"Modules\\Viewing", true);
        viewing.SetTagCString(L"MonitorGroups", L"1");
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        const fs::path libs =
            fs::path(NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                         .ToUtf8())
                .parent_path();
        for (const char* name :
             {"Widgetry_en-us.lvlang", "Common_en-us.lvlang", "PaneForge_en-us.lvlang", "Viewing_en-us.lvlang"}) {
            CString error;
            auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8((libs / name).string()), &error);
            if (!bundle) return Fail(name + std::string(": ") + error.ToUtf8());
            NUi::AddResourceBundle(bundle);
        }
        // The thumbnail control registered, as its installer does.
        if (HINSTANCE module = NPlat::LoadLibrary(CString(LV_THUMBSHEET_MODULE))) {
            const auto registerServer =
                reinterpret_cast<HRESULT (*)()>(NPlat::GetProcAddress(module, "DllRegisterServer"));
            const bool registered = registerServer && registerServer() == S_OK;
            NPlat::FreeLibrary(module);
            if (!registered) return Fail("the thumbnail control did not register");
        } else {
            return Fail("no thumbnail control");
        }
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_host.dispatcher;
        if (!CViewModuleInfo::Instance()->Init(1, m_host.Host())) return Fail("the viewer's module record");
        NVevavAzo::SetUserName(L"Reader^M");
        NVevavAzo::SetUserOrganization(L"Lumivue");
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        if (!CAuthority::Instance()->Authenticate()) return Fail("no log-on");
        m_root = new CSelectionDesk;
        if (!m_root->CreatePopup(desk, L"Lumivue", nullptr)) return Fail("no selection desktop");
        if (NViewEntry::Start(1, m_host.Host(), nullptr) != 1) return Fail("the viewer module did not start");
        return StartServices() && StoreStudy() && Select();
    }
    // The scripted RIS and the database double on a pipe of this process.
    bool StartServices() {
        if (!m_ris.OpenVestral(L"HIS_RIS", true)) return Fail("no RIS key");
        CGKey plain;
        plain.Open(m_ris, L"Implementation\\Plain", true);
        plain.SetTagCString(L"FileName", CString::FromUtf8(ORDERLINK_SCRIPTED));
        plain.SetTagCString(L"ShortName", L"Plain");
        RG<CString> functions;
        functions.Add(L"10");
        functions.Add(L"11");
        plain.SetTagRGCString(L"Functions", functions);
        for (const wchar_t* function : {L"Functionality\\Transaction", L"Functionality\\Notification"}) {
            CGKey key;
            key.Open(m_ris, function, true);
            RG<CString> names;
            names.Add(L"Plain");
            key.SetTagRGCString(L"Implementation", names);
        }
        if (!CRRisManager::Instance()->Init(m_ris)) return Fail("the RIS manager");
        const std::string pipe = "\\\\.\\pipe\\LvViewRoad" + std::to_string(::getpid()) + "\\Database";
        m_service = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{LV_STUDYLIST_SERVICE, pipe},
                                                         (m_base / "service.log").string());
        std::string socket;
        if (!NPlat::NLocalPipe::SocketPath(CString::FromUtf8(pipe), &socket)) return Fail("no pipe path");
        if (!Pump([&] { return ::access(socket.c_str(), F_OK) == 0; }, 20)) return Fail("the database double did not start");
        CGKey services;
        services.OpenVestral(L"Services", true);
        services.SetTagCString(L"DatabaseClientInterface", CString::FromUtf8(pipe));
        m_importer = new CSDB_Local_Client(L"importer");
        if (m_importer->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(pipe).GetString(), 20000) != 1)
            return Fail("no importer session");
        return true;
    }
    // The CT study saved by our store and added to the database's index.
    bool StoreStudy() {
        const std::string medium = (m_base / "medium").string();
        m_folder = (m_base / "store" / "CT").string();
        if (!NBench::WriteCTMedium(medium, kImages) || !NBench::SaveCTMedium(medium, m_folder))
            return Fail("the study could not be stored");
        fs::remove_all(medium);
        CGUID added;
        if (!m_importer->AddData(CString::FromUtf8(m_folder), RG<CGUID>(), CString(), false, &added) ||
            added != NBench::CTStudyUID())
            return Fail("the study is not in the database's index");
        return true;
    }
    bool Select() {
        ref_ptr<IRisStudy> study(new CStoreStudy);
        auto* set = new NDcm::CSet;
        set->InsertValue(NDcm::tagStudyInstanceUID, NBench::CTStudyUID().ToString());
        set->InsertValue(NDcm::tagPatientID, CString(L"PID000123"));
        set->InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
        study->SetDcmSet(set);
        m_grid = new CSelectedGrid;
        m_grid->selection.Add(study.get());
        // The selection desktop's worklist is the list's default control: the
        // viewer's worklist pane leads while the viewer is open and hands the
        // lead back to it as the viewer closes.
        if (!CLVListFacade::Config()->SetDefault(m_grid.get())) return Fail("no active worklist");
        return true;
    }

    NTest::CHostDouble m_host{{L"Common", L"Viewing"}};
    fs::path m_base;
    std::string m_folder, m_failure;
    CSelectionDesk* m_root = nullptr;
    CGKey m_ris;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CSDB_Local_Client> m_importer;
    ref_ptr<CSelectedGrid> m_grid;
    CFirstPaint m_paint;
    CDialogCloser m_closer;
    inline static CRoad* s_road = nullptr;
};

// The peer: a Qt widget that shows the first image of a folder's series as
// GDCM finds it.
class CGdcmViewer : public QWidget {
public:
    explicit CGdcmViewer(const QRect& geometry) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowFlags(Qt::FramelessWindowHint);
        setGeometry(geometry);
        show();
    }

    // The headers scanned for the sort keys, the first image read, windowed
    // by its own window and painted; null when that worked, else what failed.
    const char* Open(const std::string& folder) {
        gdcm::Directory directory;
        directory.Load(folder, true);
        std::vector<std::string> files;
        for (const std::string& file : directory.GetFilenames())
            if (fs::path(file).filename() != "DICOMDIR") files.push_back(file);
        const gdcm::Tag series(0x0020, 0x000E), number(0x0020, 0x0013), position(0x0020, 0x0032);
        gdcm::Scanner scanner;
        scanner.AddTag(gdcm::Tag(0x0020, 0x000D));
        scanner.AddTag(series);
        scanner.AddTag(number);
        scanner.AddTag(position);
        if (!scanner.Scan(files)) return "the scan failed";
        // The first image: of the first series, lowest number, then lowest position.
        using Key = std::tuple<std::string, long, double, std::string>;
        std::vector<Key> keys;
        for (const std::string& file : files) {
            const char* uid = scanner.GetValue(file.c_str(), series);
            if (!uid) continue;
            const char* n = scanner.GetValue(file.c_str(), number);
            const char* z = scanner.GetValue(file.c_str(), position);
            double last = 0;
            if (z)
                if (const char* slash = std::strrchr(z, '\\')) last = std::atof(slash + 1);
            keys.emplace_back(uid, n ? std::atol(n) : 0, last, file);
        }
        if (keys.size() != static_cast<std::size_t>(kImages)) return "not every image was found";
        std::sort(keys.begin(), keys.end());
        gdcm::ImageReader reader;
        reader.SetFileName(std::get<3>(keys.front()).c_str());
        if (!reader.Read()) return "the first image could not be read";
        const gdcm::Image& image = reader.GetImage();
        const gdcm::PixelFormat& format = image.GetPixelFormat();
        if (format.GetBitsAllocated() != 16 || format.GetSamplesPerPixel() != 1) return "not 16-bit grey";
        const unsigned columns = image.GetDimension(0), rows = image.GetDimension(1);
        std::vector<char> buffer(image.GetBufferLength());
        if (!image.GetBuffer(buffer.data())) return "no pixels";
        const gdcm::DataSet& set = reader.GetFile().GetDataSet();
        gdcm::Attribute<0x0028, 0x1050> centre{};
        gdcm::Attribute<0x0028, 0x1051> width{};
        centre.SetFromDataSet(set);
        width.SetFromDataSet(set);
        if (centre.GetNumberOfValues() == 0 || width.GetNumberOfValues() == 0) return "no window";
        // One grey level per stored value, as a viewer's LUT does.
        const double c = centre.GetValue(0) - 0.5, w = width.GetValue(0) - 1;
        const double slope = image.GetSlope(), intercept = image.GetIntercept();
        const bool isSigned = format.GetPixelRepresentation() == 1;
        std::vector<std::uint8_t> lut(65536);
        for (int v = 0; v < 65536; ++v) {
            const int stored = isSigned ? static_cast<std::int16_t>(v) : v;
            const double x = stored * slope + intercept;
            const double g = x <= c - w / 2 ? 0 : x > c + w / 2 ? 255 : ((x - c) / w + 0.5) * 255;
            lut[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::lround(g));
        }
        m_picture = QImage(static_cast<int>(columns), static_cast<int>(rows), QImage::Format_Grayscale8);
        const auto* samples = reinterpret_cast<const std::uint16_t*>(buffer.data());
        for (unsigned y = 0; y < rows; ++y) {
            std::uint8_t* line = m_picture.scanLine(static_cast<int>(y));
            for (unsigned x = 0; x < columns; ++x) line[x] = lut[samples[y * columns + x]];
        }
        repaint();
        return nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (m_picture.isNull()) return;
        QSize fitted = m_picture.size();
        fitted.scale(size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(rect().center());
        painter.drawImage(target, m_picture);
    }

private:
    QImage m_picture;
};

// The road set up and run once untimed (the files in the cache, the
// viewport's size known); null when that worked, else what failed.
const char* WarmRoad() {
    static const std::string failed = [] {
        CRoad& road = CRoad::Instance();
        if (!road.Failure().empty()) return road.Failure();
        std::string failure;
        if (road.View(&failure, nullptr) < 0 || !road.CheckAndClose(&failure)) return "the warm pass: " + failure;
        // For a profiler attached from here on.
        std::fprintf(stderr, "view road ready\n");
        return std::string();
    }();
    return failed.empty() ? nullptr : failed.c_str();
}

// Times to the first paint.
void LumivueViewRoad(benchmark::State& state) {
    if (const char* failed = WarmRoad()) return state.SkipWithError(failed);
    CRoad& road = CRoad::Instance();
    std::string failure;
    double cpuMs = 0;
    for (auto _ : state) {
        const double seconds = road.View(&failure, &cpuMs);
        if (seconds < 0) return state.SkipWithError(failure.c_str());
        state.SetIterationTime(seconds);
        state.counters["main_thread_cpu_ms"] = cpuMs;
        if (!road.CheckAndClose(&failure)) return state.SkipWithError(failure.c_str());
    }
}

void GdcmQtViewer(benchmark::State& state) {
    if (const char* failed = WarmRoad()) return state.SkipWithError(failed);
    CRoad& road = CRoad::Instance();
    // The size of the viewport our road painted first.
    const CRect& r = road.ViewportRect();
    const QRect geometry = r.IsRectEmpty() ? QRect(50, 50, 1000, 1000) : QRect(r.left, r.top, r.Width(), r.Height());
    CGdcmViewer viewer(geometry);
    Pump([] { return false; }, 0.5);
    if (const char* failed = viewer.Open(road.StudyFolder())) return state.SkipWithError(failed);
    for (auto _ : state) {
        const double cpuStart = ThreadCpuMs();
        const Clock::time_point start = Clock::now();
        if (const char* failed = viewer.Open(road.StudyFolder())) return state.SkipWithError(failed);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["main_thread_cpu_ms"] = ThreadCpuMs() - cpuStart;
    }
}

// One open per repetition; the medians of the repetitions are the figures to compare.
BENCHMARK(LumivueViewRoad)->UseManualTime()->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond);
BENCHMARK(GdcmQtViewer)->UseManualTime()->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return NBench::RunWithQtBackend(argc, argv, &App(), "no X display: run bench/viewroad_run.sh", &CRoad::Remove);
}
