// The Qt backend: the application, the screens, system colours, popup
// menus, and the pump that runs the application's loop on Qt's event
// processing.
#include "platform/ui/qtbackend.h"

#include "platform/ui/backend.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/cursorpos.h"
#include "platform/ui/fontdlg.h"
#include "platform/ui/menu.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/trackbar.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"

#include "platform/module.h"
#include "platform/processors.h"
#include "platform/userinput.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace NUi {

namespace {

std::exception_ptr g_pending;
// How deep the layer runs inside Qt's delivery of an event (calls through Guarded).
int g_guardedDepth = 0;

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x4C56);

// Receives the wake-up a post sends. Inside a loop of Qt's own (a popup
// menu's, a drag's) it runs the waiting messages itself, since the
// application's pump does not run there.
class CWakeReceiver : public QObject {
public:
    explicit CWakeReceiver(CWinApp* app) : m_app(app) {}
    std::atomic<bool> m_posted{false};

protected:
    bool event(QEvent* e) override {
        // Read before the event is: Qt hands a posted event over under a lock
        // of its own that ThreadSanitizer cannot see, and this acquire pairs
        // with the poster's release made after it allocated the event.
        if (!m_posted.load(std::memory_order_acquire) || e->type() != kWakeEvent) return QObject::event(e);
        m_posted.store(false);
        if (QThread::currentThread()->loopLevel() > 0 && m_app) {
            MSG peek;
            while (!HasPending() && m_app->PeekMessage(&peek, false) && peek.message != WM_QUIT) {
                Guarded([&] {
                    MSG msg;
                    m_app->DispatchAppMessage(&msg);
                });
            }
        }
        return true;
    }

private:
    CWinApp* m_app;
};

// Where posting threads send their wake-ups; emptied before Qt ends.
struct CWakeTarget {
    std::mutex lock;
    CWakeReceiver* receiver = nullptr;

    // Only wakers raise the flag, under the lock: one wake-up is on its way at a time.
    void Wake() {
        std::lock_guard guard(lock);
        if (!receiver || receiver->m_posted.load()) return;
        auto* wake = new QEvent(kWakeEvent);
        receiver->m_posted.store(true, std::memory_order_release);
        QCoreApplication::postEvent(receiver, wake);
    }
};

class CQtPump : public IGMessagePump {
public:
    bool PeekMessage(CWinApp& app) override {
        ArmDisplayLossExit();
        if (m_hasPending) return true;
        if (app.PeekAppMessage()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        RethrowPending();
        MSG input;
        if (TakeLastInput(&input)) {
            m_pending = input;
            m_hasPending = true;
            return true;
        }
        return app.PeekAppMessage();
    }

    bool PumpMessage(CWinApp& app, MSG* msg) override {
        ArmDisplayLossExit();
        for (;;) {
            if (m_hasPending) {
                m_hasPending = false;
                *msg = m_pending;
                return true;
            }
            if (app.DispatchAppMessage(msg)) return msg->message != WM_QUIT;
            const long long due = NextTimerDue();
            if (due >= 0) m_timer.start(static_cast<int>(std::max(0LL, due - NowMs())));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            m_timer.stop();
            RethrowPending();
            if (TakeLastInput(msg)) return true;
        }
    }

    CQtPump() {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] {});
    }

private:
    MSG m_pending;
    bool m_hasPending = false;
    QTimer m_timer;
};

class CQtBackend : public IUiBackend {
public:
    std::unique_ptr<IWndPeer> CreatePeer(CWnd* wnd) override { return CreateQtPeer(wnd); }
    std::unique_ptr<IDCImpl> CreateDCImpl(CPixels* pixels) override { return CreateQtDC(pixels); }
    CSize TextExtent(const LOGFONTW& font, const CString& text) override {
        const QFontMetrics metrics(ToQFont(font));
        return CSize(metrics.horizontalAdvance(ToQ(text)), metrics.height());
    }
    TEXTMETRICW Metrics(const LOGFONTW& font) override { return TextMetrics(QFontMetrics(ToQFont(font))); }
    std::vector<CRect> GetScreens() override {
        std::vector<CRect> screens;
        if (QScreen* primary = QGuiApplication::primaryScreen()) screens.push_back(FromQRect(primary->geometry()));
        for (QScreen* screen : QGuiApplication::screens())
            if (screen != QGuiApplication::primaryScreen()) screens.push_back(FromQRect(screen->geometry()));
        return screens;
    }
    std::vector<CScreenMode> GetScreenModes() override {
        std::vector<CScreenMode> modes;
        std::vector<QScreen*> screens{QGuiApplication::primaryScreen()};
        for (QScreen* screen : QGuiApplication::screens())
            if (screen != screens.front()) screens.push_back(screen);
        for (QScreen* screen : screens) {
            if (!screen) continue;
            const QSizeF mm = screen->physicalSize();
            modes.push_back({FromQRect(screen->geometry()), FromQRect(screen->availableGeometry()), screen->depth(),
                             static_cast<int>(std::lround(screen->refreshRate())),
                             CSize(static_cast<int>(std::lround(mm.width())), static_cast<int>(std::lround(mm.height())))});
        }
        return modes;
    }
    COLORREF GetSysColor(int index) override {
        const QPalette palette = QApplication::palette();
        switch (index) {
        case COLOR_WINDOW: return FromQColor(palette.color(QPalette::Base));
        case COLOR_MENU: return FromQColor(palette.color(QPalette::Window));
        case COLOR_WINDOWTEXT: return FromQColor(palette.color(QPalette::WindowText));
        case COLOR_INACTIVEBORDER: return FromQColor(palette.color(QPalette::Inactive, QPalette::Midlight));
        case COLOR_HIGHLIGHT: return FromQColor(palette.color(QPalette::Highlight));
        case COLOR_HIGHLIGHTTEXT: return FromQColor(palette.color(QPalette::HighlightedText));
        // Caption bands: the selection's colours when active, a darker grey when not.
        case COLOR_ACTIVECAPTION: return FromQColor(palette.color(QPalette::Active, QPalette::Highlight));
        case COLOR_INACTIVECAPTION: return FromQColor(palette.color(QPalette::Dark));
        case COLOR_CAPTIONTEXT: return FromQColor(palette.color(QPalette::Active, QPalette::HighlightedText));
        case COLOR_BTNFACE: return FromQColor(palette.color(QPalette::Window));
        case COLOR_BTNSHADOW: return FromQColor(palette.color(QPalette::Dark));
        case COLOR_GRAYTEXT: return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
        case COLOR_BTNTEXT: return FromQColor(palette.color(QPalette::ButtonText));
        case COLOR_BTNHIGHLIGHT: return FromQColor(palette.color(QPalette::Light));
        case COLOR_3DDKSHADOW: return FromQColor(palette.color(QPalette::Shadow));
        case COLOR_3DLIGHT: return FromQColor(palette.color(QPalette::Midlight));
        // Behind the windows of a reading room: black, whatever the style.
        case COLOR_BACKGROUND: return RGB(0, 0, 0);
        default: return FromQColor(palette.color(QPalette::WindowText));
        }
    }
    UINT TrackPopupMenu(HMENU menu, int x, int y, CWnd* owner) override {
        QMenu popup;
        popup.setObjectName(QStringLiteral("LumivuePopupMenu"));
        UINT inGrid = 0;
        FillQtMenu(&popup, menu, owner, &inGrid);
        QtTextLogPlaces("items", &popup, QPoint());
        QAction* chosen = popup.exec(QPoint(x, y));
        RethrowPending();
        return chosen ? chosen->data().toUInt() : inGrid;
    }
    std::unique_ptr<IGMessagePump> CreatePump() override { return std::make_unique<CQtPump>(); }
    void Beep() override { QApplication::beep(); }
    void PaintWaiting() override {
        // Posted events and the window system's own (exposures, repaints)
        // only: no input, no sockets, and the layer's messages wait in its queue.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        RethrowPending();
    }
    bool GetClipboardText(CString* text) override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasText()) return false;
        *text = CString(data->text().toStdWString().c_str());
        return true;
    }
    bool SetClipboardData(UINT format, const void* data, std::size_t size) override {
        return QtSetClipboardData(format, data, size);
    }
    bool ChoosePrinter(const std::vector<CString>& names, int* index, CWnd* owner) override {
        return QtChoosePrinter(names, index, OwnerWidget(owner));
    }
    bool IsKeyDown(int virtualKey) override {
        const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        switch (virtualKey) {
        case VK_SHIFT: return (mods & Qt::ShiftModifier) != 0;
        case VK_CONTROL: return (mods & Qt::ControlModifier) != 0;
        case VK_MENU: return (mods & Qt::AltModifier) != 0;
        default: return false;
        }
    }
    bool WasKeyDownAtInput(int virtualKey) override { return WasModifierDown(virtualKey); }
    bool IsKeyToggled(int virtualKey) override { return IsLockKeyOn(virtualKey); }
    void SetCursor(UINT standardId) override { ShowStandardCursor(standardId); }
    void SetImageCursor(const CPixels& pixels, CPoint hotSpot) override { ShowImageCursor(pixels, hotSpot); }
    bool RegisterDropTarget(CWnd* wnd, COleDropTarget* target) override { return RegisterQtDropTarget(wnd, target); }
    void RevokeDropTarget(CWnd* wnd) override { RevokeQtDropTarget(wnd); }
    DWORD DoDragDrop(CWnd* source, const COleDataSource& data, DWORD allowed) override {
        return QtDoDragDrop(source, data, allowed);
    }
    bool ChooseFont(CHOOSEFONTW& choice, CWnd*) override {
        LOGFONTW& lf = *choice.lpLogFont;
        QFont initial = ToQFont(lf);
        if (!(choice.Flags & CF_INITTOLOGFONTSTRUCT)) initial = QApplication::font();
        QFontDialog dialog(initial);
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        // What the dialog opens with: for a face that is not installed, one it put in its place.
        const QFont opened = dialog.currentFont();
        const bool chosen = dialog.exec() == QDialog::Accepted;
        RethrowPending();
        if (!chosen) return false;
        const QFont font = dialog.selectedFont();
        if ((choice.Flags & CF_INITTOLOGFONTSTRUCT) && font == opened) {
            // Confirmed as it opened: the font given stays, not the face put in its place.
            const int given = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
            choice.iPointSize = static_cast<int>(std::lround(given * 720.0 / 96));
            return true;
        }
        // Pixels at 96 per inch, like every size of the layer.
        const int pixels =
            font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(std::lround(font.pointSizeF() * 96 / 72));
        lf.lfHeight = -pixels;
        lf.lfWidth = 0;
        lf.lfWeight = font.weight();
        lf.lfItalic = font.italic() ? 1 : 0;
        lf.lfUnderline = font.underline() ? 1 : 0;
        lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
        const std::wstring family = font.family().toStdWString();
        const std::size_t n = std::min<std::size_t>(family.size(), LF_FACESIZE - 1);
        family.copy(lf.lfFaceName, n);
        lf.lfFaceName[n] = L'\0';
        choice.iPointSize = static_cast<int>(std::lround(pixels * 720.0 / 96));
        return true;
    }

    bool BrowseForFolder(const CString& title, CString* path, const CString& root, CWnd* owner,
                         double scale) override {
        QFileDialog dialog(OwnerWidget(owner), ToQ(title));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setObjectName(QStringLiteral("LumivueFolderBrowser"));
        const QString top = root.IsEmpty() ? QString() : QDir(ToQ(root)).absolutePath();
        dialog.setDirectory(path && !path->IsEmpty() ? ToQ(*path) : top);
        if (!top.isEmpty()) {
            // The choice stays inside the root: leaving it goes back to it.
            dialog.setSidebarUrls({QUrl::fromLocalFile(top)});
            QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, top](const QString& now) {
                if (!Inside(now, top)) dialog.setDirectory(top);
            });
        }
        QFont font = dialog.font();
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
        else
            font.setPointSizeF(font.pointSizeF() * scale);
        dialog.setFont(font);
        const QSize size = dialog.sizeHint();
        dialog.resize(static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale));
        if (QWidget* over = dialog.parentWidget()) {
            const QRect o = over->frameGeometry();
            dialog.move(o.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
        }
        const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        RethrowPending();
        if (!chosen) return false;
        const QString folder = dialog.selectedFiles().front();
        if (!top.isEmpty() && !Inside(folder, top)) return false;
        if (path) *path = FromQ(QDir::toNativeSeparators(folder));
        return true;
    }

    bool ChooseFile(CFileChoice& choice, CWnd* owner) override {
        QFileDialog dialog(OwnerWidget(owner), ToQ(choice.title));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setObjectName(QStringLiteral("LumivueFileDialog"));
        dialog.setAcceptMode(choice.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(choice.open && choice.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!choice.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!choice.defaultExt.IsEmpty()) dialog.setDefaultSuffix(ToQ(choice.defaultExt));
        QStringList filters;
        for (const auto& [description, patterns] : choice.filters) {
            QString p = ToQ(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
            filters << ToQ(description) + QStringLiteral(" (") + (p.isEmpty() ? QStringLiteral("*") : p) +
                           QLatin1Char(')');
        }
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        // A folder opens expanded; a file name opens its folder with the name chosen.
        const QString start = ToQ(choice.path);
        const QFileInfo info(start);
        if (!start.isEmpty() && info.isDir()) {
            dialog.setDirectory(info.absoluteFilePath());
        } else if (!start.isEmpty()) {
            if (info.absoluteDir().exists()) dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
        if (QWidget* over = dialog.parentWidget()) {
            const QRect o = over->frameGeometry();
            const QSize size = dialog.sizeHint();
            dialog.move(o.center() - QPoint(size.width() / 2, size.height() / 2));
        }
        const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        RethrowPending();
        if (!chosen) return false;
        choice.path = FromQ(QDir::toNativeSeparators(dialog.selectedFiles().front()));
        return true;
    }

private:
    static bool Inside(const QString& folder, const QString& top) {
        const QString f = QDir::cleanPath(QDir(folder).absolutePath());
        return f == top || f.startsWith(top.endsWith('/') ? top : top + '/');
    }
    static QWidget* OwnerWidget(CWnd* owner) {
        CWnd* top = owner ? owner->GetTopLevelParent() : nullptr;
        return top ? WidgetOf(top->m_hWnd) : nullptr;
    }
};

// What runs beside Qt's loops: display changes reach the layer once Qt has
// settled its list of screens, and timers of the layer fire inside Qt's own
// nested loops (a popup menu's, a modal dialog's), where the application's
// pump does not run.
class CQtWatcher : public QObject {
public:
    CQtWatcher() {
        m_displayChange.setSingleShot(true);
        connect(&m_displayChange, &QTimer::timeout, this, [] {
            if (!HasPending()) Guarded([] { OnDisplayChange(); });
        });
        const auto watch = [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, [this] { m_displayChange.start(0); });
        };
        for (QScreen* screen : QGuiApplication::screens()) watch(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
            watch(screen);
            m_displayChange.start(0);
        });
        connect(qApp, &QGuiApplication::screenRemoved, this, [this] { m_displayChange.start(0); });
        connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { m_displayChange.start(0); });

        m_nestedTimers.setSingleShot(true);
        connect(&m_nestedTimers, &QTimer::timeout, this, [] {
            if (QThread::currentThread()->loopLevel() > 0 && !HasPending()) Guarded([] { FireDueTimers(); });
        });
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (QThread::currentThread()->loopLevel() == 0) return;
                const long long due = NextTimerDue();
                if (due < 0) return;
                const int wait = static_cast<int>(std::clamp(due - NowMs(), 0LL, 1LL << 30));
                if (!m_nestedTimers.isActive() || m_nestedTimers.remainingTime() > wait) m_nestedTimers.start(wait);
            });
    }

private:
    QTimer m_displayChange;
    QTimer m_nestedTimers;
};

// Stamps the user's keyboard, mouse and paint events, which GetQueueStatus
// reports as recent for 100 ms, and follows the pointer across widgets.
class CInputStamp : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::PlatformSurface: NoteWindowSurfaceEvent(watched, e); break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: NPlat::NoteUserInput(QS_KEY); break;
        case QEvent::Enter:
        case QEvent::Leave:
            NotePointerCrossing(watched, *e);
            NPlat::NoteUserInput(QS_MOUSEMOVE);
            break;
        case QEvent::MouseMove:
        case QEvent::HoverMove: NPlat::NoteUserInput(QS_MOUSEMOVE); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            NPlat::NoteUserInput(QS_MOUSEBUTTON);
            break;
        case QEvent::Paint:
        case QEvent::UpdateRequest:
            NPlat::NoteUserInput(QS_PAINT);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
};

struct CInstalled {
    std::unique_ptr<CQtBackend> backend;
    std::unique_ptr<CQtWatcher> watcher;
    std::unique_ptr<CInputStamp> stamp;
    std::unique_ptr<CWakeReceiver> receiver;
    std::shared_ptr<CWakeTarget> target;
    CWinApp* app = nullptr;
    QApplication* qapp = nullptr; // ours to end
};

CInstalled& Installed() {
    static CInstalled installed;
    return installed;
}

} // namespace

void Guarded(const std::function<void()>& call) {
    ++g_guardedDepth;
    try {
        call();
    } catch (...) {
        if (!g_pending) g_pending = std::current_exception();
    }
    --g_guardedDepth;
}

bool InsideQtDelivery() { return g_guardedDepth > 0; }

bool HasPending() { return g_pending != nullptr; }

void RethrowPending() {
    if (g_pending) std::rethrow_exception(std::exchange(g_pending, nullptr));
}

CString FontConfigFile() {
    const CString library = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&FontConfigFile));
    const int slash = library.ReverseFind(L'/');
    return (slash >= 0 ? library.Left(slash + 1) : CString()) + L"lumivue-fonts.conf";
}

CString ResolvedFontFamily(const LOGFONTW& font) {
    if (!QCoreApplication::instance()) return CString();
    AwaitBackendStart();
    return FromQ(QFontInfo(ToQFont(font)).family());
}

// Fontconfig reads its configuration (the system's some fifty XML files)
// and its font caches when Qt first asks it for a font, at the first
// window's first text, and Qt then lists every font into its database: a
// fifth of a viewer's work up to its first image. A thread of its own does
// both while the program goes on with what needs no font; Qt's own FcInit
// then finds the configuration made, and its database is filled. FcInit
// makes the configuration once a process and may be called from any
// thread, as may every function of QFontDatabase. The backend's first use
// waits for the thread (SetBackendStart), so that nothing else of the
// toolkit reads fontconfig while the thread does. The thread reads the
// environment: a process whose code still changes it (tests do) never
// starts it.
void StartFontCaches() {
    static std::atomic<bool> started{false};
    if (!Installed().backend || started.exchange(true)) return;
    struct CDone {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };
    auto done = std::make_shared<CDone>();
    // Detached: a process that ends meanwhile need not wait for it.
    const bool running = NPlat::RunDetached([done] {
        FcInit();
        QFontDatabase::families();
        // The face of a context's default font, which the first windows
        // measure their text in: Qt keeps what fontconfig answers for a
        // family (its fallbacks) for every thread, the face loaded for this
        // one alone.
        QFontMetrics(ToQFont(MakeLogFont(L"MS Sans Serif", 8))).ascent();
        std::lock_guard lock(done->lock);
        done->done = true;
        done->ended.notify_all();
    });
    if (!running) return; // no thread: Qt reads the configuration itself when it first needs it
    SetBackendStart([done] {
        std::unique_lock lock(done->lock);
        done->ended.wait(lock, [&] { return done->done; });
    });
}

bool InstallQtBackend(CWinApp* app) {
    CInstalled& installed = Installed();
    if (installed.backend) return false;
    // Fontconfig reads its file once, when Qt first asks it.
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE")) {
        const QString file = ToQ(FontConfigFile());
        if (QFileInfo::exists(file)) qputenv("FONTCONFIG_FILE", file.toLocal8Bit());
    }
    // Pixels of the layer are the screen's: no scaling by resolution.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(existing)) return false;
    } else {
        static int s_argc = 1;
        static char s_name[] = "lumivue";
        static char* s_argv[] = {s_name, nullptr};
        installed.qapp = new QApplication(s_argc, s_argv);
    }
    // Qt takes the whole locale from the environment, numbers too; decimal
    // texts (DICOM's DS, settings, scripts) are read and written with the C
    // run time's conversions, which must keep their '.' under a German desktop.
    std::setlocale(LC_NUMERIC, "C");
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
    QApplication::setFont(ToQFont(MakeLogFont(L"MS Sans Serif", 8)));
    installed.backend = std::make_unique<CQtBackend>();
    SetBackend(installed.backend.get());
    SetCursorPosQuery([](POINT* point) {
        const QPoint at = QCursor::pos();
        point->x = at.x();
        point->y = at.y();
        return true;
    });
    installed.watcher = std::make_unique<CQtWatcher>();
    installed.stamp = std::make_unique<CInputStamp>();
    qApp->installEventFilter(installed.stamp.get());
    if (app) {
        installed.app = app;
        installed.receiver = std::make_unique<CWakeReceiver>(app);
        installed.target = std::make_shared<CWakeTarget>();
        installed.target->receiver = installed.receiver.get();
        std::shared_ptr<CWakeTarget> target = installed.target;
        app->SetWakeHandler([target] { target->Wake(); });
        app->SetMessagePump(installed.backend->CreatePump());
        // Messages that were posted before the pump came wake it too.
        target->Wake();
    }
    return true;
}

void RemoveQtBackend() {
    CInstalled& installed = Installed();
    if (!installed.backend) return;
    AwaitBackendStart();
    if (installed.app) {
        installed.app->SetWakeHandler(nullptr);
        installed.app->SetMessagePump(std::make_unique<CThreadMessagePump>());
    }
    if (installed.target) {
        std::lock_guard guard(installed.target->lock);
        installed.target->receiver = nullptr;
    }
    installed.receiver.reset();
    installed.target.reset();
    installed.app = nullptr;
    installed.watcher.reset();
    installed.stamp.reset();
    SetCursorPosQuery(nullptr);
    SetBackend(nullptr);
    installed.backend.reset();
    // Widgets of windows destroyed from inside an event are still waiting for the loop.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete installed.qapp;
    installed.qapp = nullptr;
    g_pending = nullptr;
}

} // namespace NUi
