// The application base on Qt's loop (offscreen): a frame with a menu whose
// item the idle update sets, a template dialog run modally, messages
// posted by workers, and an exception from a menu command.
#include "basecraft/appmessages.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/terminatemgr.h"
#include "basecraft/winappbase.h"
#include "basecraft/winappbase_msgbox.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"
#include "platform/ui/qtbackend.h"

#include "registry_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT ID_VIEW_GRID = 200;
constexpr UINT ID_FAIL = 201;
// The number that ties the registered template to CSendDialog, whose constructor names it.
constexpr UINT kTemplate = 3000;

// Carries the sending worker and a running number, so the receiver can check that one worker's
// messages keep their order.
class CPosted : public TMsg<CPosted> {
public:
    CPosted(int worker, int n) : worker(worker), n(n) {}
    int worker, n;
};

class CApp : public CGWinAppBase {
public:
    CApp() : CGWinAppBase(L"Lumivue Qt Test") {}
    std::vector<long> frameworkIdle;
    std::function<void()> afterFrameworkIdle;

protected:
    // The count is recorded before the base class runs and the hook is called after it. The hook
    // cannot change the result, which decides whether more idle passes follow.
    BOOL OnFrameworkIdle(long count) override {
        frameworkIdle.push_back(count);
        const BOOL more = CGWinAppBase::OnFrameworkIdle(count);
        if (afterFrameworkIdle) afterFrameworkIdle();
        return more;
    }
};

class CFrame : public CFrameWnd {
public:
    bool grid = true;

protected:
    // The command only flips the flag; the check mark follows later, when OnUpdateGrid copies the
    // flag into the menu.
    void OnGrid() { grid = !grid; }
    void OnUpdateGrid(CCmdUI* ui) { ui->SetCheck(grid); }
    // Thrown while Qt is triggering the menu action. The tests below watch where it comes out: as
    // the result of Run or as an exception from Run.
    void OnFail() { throw CGArgumentException(L"the menu command failed"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFrame, CFrameWnd)
ON_COMMAND(ID_VIEW_GRID, OnGrid)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateGrid)
ON_COMMAND(ID_FAIL, OnFail)
END_MESSAGE_MAP()

CFrame* MakeFrame(CWinApp& app) {
    // The tests do not delete the frame; they end it by WM_CLOSE or DestroyWindow. Since the
    // pointer may then be stale, they keep the window handle and check it before late use.
    auto* frame = new CFrame;
    EXPECT_TRUE(frame->Create(nullptr, L"Lumivue", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 50, 900, 650)));
    CMenu bar, view;
    bar.CreateMenu();
    view.CreatePopupMenu();
    view.AppendMenu(MF_STRING, ID_VIEW_GRID, L"&Grid");
    view.AppendMenu(MF_STRING, ID_FAIL, L"&Fail");
    // Detach hands the popup over to the bar. Otherwise the local CMenu would destroy the menu
    // when this function returns; the same holds for the bar and the frame below.
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(view.Detach()), L"&View");
    frame->SetMenu(&bar);
    bar.Detach();
    // Closing the window registered here is what ends the application's loop.
    app.m_pMainWnd = frame;
    return frame;
}

// The item's action in the frame's menu bar, its popups opened on the way
// as a user opens them (a popup makes its items when it first opens).
QAction* FindIn(const QList<QAction*>& actions, UINT id) {
    // Searches depth first. An action that owns a popup is never compared itself, only its
    // contents are; the command number is read from the action's data.
    for (QAction* a : actions) {
        if (QMenu* popup = a->menu()) {
            // Must come before actions() is read, because the items do not exist earlier. Emitting
            // the signal runs the connected handlers without putting the popup on the screen.
            Q_EMIT popup->aboutToShow();
            if (QAction* found = FindIn(popup->actions(), id)) return found;
        } else if (!a->isSeparator() && a->data().toUInt() == id) {
            return a;
        }
    }
    return nullptr;
}

// The frame is only asked whether it has a widget. The search itself covers the menu bars of every
// top-level widget, so a second frame open at the same time could supply the match.
QAction* ActionOf(CWnd* frame, UINT id) {
    if (!frame->GetPeer()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QMenuBar* bar : w->findChildren<QMenuBar*>())
            if (QAction* found = FindIn(bar->actions(), id)) return found;
    return nullptr;
}

// Positions and sizes are dialog units, turned into pixels by way of the font. The worker test
// runs this template modally, and the size test computes its expected pixels from the 180 by 60
// given here.
CDialogTemplate Template() {
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.rect = CRect(0, 0, 180, 60);
    t.caption = L"Send";
    t.fontFace = L"DejaVu Sans";
    t.items = {
        {WC_STATIC, 0xFFFF, L"Send the study?", SS_LEFT | WS_VISIBLE, 0, CRect(7, 7, 170, 17)},
        {WC_BUTTON, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(70, 40, 120, 54)},
        {WC_BUTTON, IDCANCEL, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(124, 40, 174, 54)},
    };
    return t;
}

// Plays the user's part: once the modal loop is idle, it notes the visible widget and presses OK,
// so DoModal returns without outside help.
class CSendDialog : public CDialog {
public:
    CSendDialog() : CDialog(kTemplate) {}
    QWidget* shownWidget = nullptr;

protected:
    LRESULT OnKickIdle(WPARAM, LPARAM) {
        // The user presses the default button with the mouse.
        if (!shownWidget) {
            // The active modal widget is the first choice, but a visible top-level widget titled
            // "Send" overrides it. Once the pointer is set, later idle kicks do nothing, so the
            // button is pressed a single time.
            shownWidget = QApplication::activeModalWidget();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == "Send") shownWidget = w;
            static_cast<CButton*>(GetDlgItem(IDOK))->SendMessage(BM_CLICK);
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSendDialog, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

// Qt runs offscreen on two screens of the resolution the test run names.
const bool g_environment = [] {
    // This runs during static initialisation, before a test can start Qt, because Qt reads
    // QT_QPA_PLATFORM when its application object is constructed. With LV_EXPECT_DPI unset the
    // file used is screens96.json.
    const QByteArray dpi = qgetenv("LV_EXPECT_DPI").isEmpty() ? QByteArray("96") : qgetenv("LV_EXPECT_DPI");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LV_SCREENS_DIR "/screens" + dpi + ".json");
    // A directory already configured is left alone. The new one is restricted to its owner, since
    // Qt warns about a runtime directory that others can access.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = LV_SCREENS_DIR "/runtime";
        std::filesystem::create_directories(dir.toStdString());
        std::filesystem::permissions(dir.toStdString(), std::filesystem::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    return true;
}();

class QtApp : public NTest::CRegistryTest {
protected:
    void TearDown() override {
        // The hooks refer to local vectors of the test body, which no longer exist at this point.
        NGMessageBox::SetHook(nullptr);
        NTest::CRegistryTest::TearDown();
    }
};

// Four workers post 2500 messages each. The delivery that makes the total 10000 opens the dialog
// from inside the notification and then posts the close that lets Run return.
TEST_F(QtApp, FrameMenuDialogAndWorkerPostsOnQtsLoop) {
    CApp app;
    ASSERT_TRUE(NUi::InstallQtBackend(&app));
    // Opens the message channel before a worker posts; the later test on early posts covers the
    // other order.
    NMessageImpl::InitMsg();
    CFrame* frame = MakeFrame(app);

    // The idle pass checks the menu item.
    struct CIdle : TIObserver<CGMsgIdle> {
        void OnNotify(const CGMsgIdle&) override {}
    };
    std::atomic<int> received{0};
    // One list per worker, filled by OnNotify without a lock. That works because deliveries come
    // on the thread running the loop, and the lists are read only after Run has returned.
    std::vector<std::vector<int>> seen(4);
    CDialog* dialogRun = nullptr;
    INT_PTR dialogResult = 0;
    struct CObserver : TIObserver<CPosted> {
        std::vector<std::vector<int>>* seen;
        CFrame* frame;
        INT_PTR* result;
        bool dialogDone = false;
        bool closed = false;
        HWND frameHwnd = nullptr;
        void OnNotify(const CPosted& m) override {
            (*seen)[static_cast<std::size_t>(m.worker)].push_back(m.n);
            std::size_t total = 0;
            for (auto& s : *seen) total += s.size();
            if (total == 10000 && !closed) {
                // Set before DoModal, which runs a loop of its own inside this notification, so a
                // nested delivery could not open a second dialog.
                closed = true;
                // Then a modal dialog, which the user answers once the loop is idle; then the frame closes.
                CSendDialog dialog;
                *result = dialog.DoModal();
                EXPECT_NE(dialog.shownWidget, nullptr);
                // Posted rather than sent, so the close is handled after this notification has
                // returned. The handle is looked up again because the frame could have gone while
                // the dialog ran.
                if (CWnd* wnd = CWnd::FromHandle(frameHwnd)) wnd->PostMessage(WM_CLOSE);
            }
        }
    } observer;
    (void)dialogRun;
    (void)received;
    observer.seen = &seen;
    observer.frame = frame;
    observer.frameHwnd = frame->m_hWnd;
    observer.result = &dialogResult;
    // The observer's pointers are filled in before it is attached, and the template is registered
    // before a worker can cause the dialog to open.
    CPosted::AttachObserver(&observer);
    NUi::RegisterDialogTemplate(kTemplate, Template());

    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([w] {
            // Post takes over the message made with new; there is no delete on this side, even
            // though another thread handles it later.
            for (int n = 0; n < 2500; ++n) EXPECT_TRUE((new CPosted(w, n))->Post());
        });
    EXPECT_EQ(app.Run(), 0) << "the main window's close ends the loop";
    // The joins cannot hang: the loop closes only after all 10000 messages have arrived, so the
    // workers have nothing left to post.
    for (auto& t : workers) t.join();
    CPosted::DetachObserver(&observer);
    EXPECT_EQ(dialogResult, IDOK);
    // Order is promised per worker only: each list must read 0 to 2499 without a gap or duplicate.
    // How the four streams interleave is not checked.
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), 2500u);
        for (int n = 0; n < 2500; ++n) ASSERT_EQ(s[static_cast<std::size_t>(n)], n);
    }
    NUi::RemoveQtBackend();
}

// With FaultAction 1 the exception from the menu command leads to one message box and then to -1
// from Run.
TEST_F(QtApp, IdleUpdateReachesTheMenuBarAndAFailingCommandEndsTheProgramAfterTheStopMessage) {
    CGKey key = MachineKey();
    key.SetTagInt(L"FaultAction", 1);
    std::vector<std::string> boxes;
    // Takes the place of the real box, which would wait for an answer. The text is kept and IDOK
    // returned at once.
    NGMessageBox::SetHook([&](const CString& text, const CString&, UINT) {
        boxes.push_back(text.ToUtf8());
        return NGMessageBox::IDOK;
    });
    CApp app;
    ASSERT_TRUE(NUi::InstallQtBackend(&app));
    CFrame* frame = MakeFrame(app);
    HWND hwnd = frame->m_hWnd;
    // Idle comes first: the item is checked. Then the user picks Fail.
    struct CIdle : TIObserver<CGMsgIdle> {
        CFrame* frame;
        int passes = 0;
        void OnNotify(const CGMsgIdle&) override {
            // The whole scenario runs in the first pass; the observer stays attached, so further
            // passes must do nothing.
            if (++passes != 1) return;
            frame->OnUpdateFrameMenu();
            // The popup opens for the first time: its items take their
            // states as it opens.
            frame->grid = false;
            // The flag was changed after the last menu update, so the missing check mark can come
            // only from the popup asking for states as it opens.
            QAction* grid = ActionOf(frame, ID_VIEW_GRID);
            // ASSERT leaves just this OnNotify, not the test body, so Run goes on after a failure
            // here.
            ASSERT_NE(grid, nullptr);
            EXPECT_FALSE(grid->isChecked()) << "the popup's items made as it opens";
            frame->grid = true;
            // The action exists by now, so this update reaches it directly without the popup being
            // opened again.
            frame->OnUpdateFrameMenu();
            EXPECT_TRUE(grid->isChecked()) << "the bar follows the update";
            QAction* fail = ActionOf(frame, ID_FAIL);
            ASSERT_NE(fail, nullptr);
            fail->trigger();
        }
    } idle;
    idle.frame = frame;
    CGMsgIdle::AttachObserver(&idle);
    EXPECT_EQ(app.Run(), -1);
    // The observer is a local object and must be detached before it goes out of scope.
    CGMsgIdle::DetachObserver(&idle);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "An internal error occurred in the application. It must terminate immediately."});
    // The loop ended through the fault and not through a close, so the frame may still exist. It
    // has to go before the backend that carries its widget.
    if (IsWindow(hwnd)) frame->DestroyWindow();
    NUi::RemoveQtBackend();
}

TEST_F(QtApp, AFailingMenuCommandEndsTheProgramOrReachesTheProcessAsFaultActionSays) {
    // Without the value Run swallows the exception and returns -1; with 2 the exception leaves
    // Run. Neither case shows a box.
    struct Case {
        int action; // -1: not configured
        bool thrownOn;
    } cases[] = {{-1, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CGKey key = MachineKey();
        if (c.action >= 0)
            key.SetTagInt(L"FaultAction", c.action);
        else
            key.DeleteTag(L"FaultAction");
        // A file of its own for each case, fault-1.txt and fault2.txt, so the counts below see one
        // run only.
        NTest::CLogCapture log(m_dir / ("fault" + std::to_string(c.action) + ".txt"));
        std::vector<std::string> boxes;
        NGMessageBox::SetHook([&](const CString& text, const CString&, UINT) {
            boxes.push_back(text.ToUtf8());
            return NGMessageBox::IDOK;
        });
        CApp app;
        ASSERT_TRUE(NUi::InstallQtBackend(&app));
        CFrame* frame = MakeFrame(app);
        HWND hwnd = frame->m_hWnd;
        struct CIdle : TIObserver<CGMsgIdle> {
            CFrame* frame;
            bool picked = false;
            void OnNotify(const CGMsgIdle&) override {
                if (picked) return;
                // Set before the trigger, so that a later idle pass cannot pick the command again
                // even if the trigger is left by an exception.
                picked = true;
                QAction* fail = ActionOf(frame, ID_FAIL);
                ASSERT_NE(fail, nullptr);
                fail->trigger();
            }
        } idle;
        idle.frame = frame;
        CGMsgIdle::AttachObserver(&idle);
        bool thrown = false;
        int result = 0;
        // Only CGArgumentException is caught, so the test also proves that type and message
        // survive the way out through Qt's loop.
        try {
            result = app.Run();
        } catch (const CGArgumentException& e) {
            thrown = true;
            EXPECT_EQ(e.GetMessage(), L"the menu command failed");
        }
        CGMsgIdle::DetachObserver(&idle);
        EXPECT_EQ(thrown, c.thrownOn);
        if (!c.thrownOn) {
            EXPECT_EQ(result, -1);
        }
        // The line is written exactly once in both cases, also when the exception is passed on to
        // the caller.
        EXPECT_EQ(log.Count({"<E>", ":10661] uncaught exception in main thread"}), 1) << log.Text();
        EXPECT_TRUE(boxes.empty());
        if (IsWindow(hwnd)) frame->DestroyWindow();
        NUi::RemoveQtBackend();
    }
}

TEST_F(QtApp, EarlyPostsIdleCountsAndTheExitOrderHoldOnQtsLoop) {
    CApp app;
    // Posted by a worker before the channel exists: a thread message to the main thread.
    struct CObserver : TIObserver<CPosted> {
        std::vector<DWORD> threads;
        void OnNotify(const CPosted&) override { threads.push_back(NPlat::GetCurrentThreadId()); }
    } posted;
    CPosted::AttachObserver(&posted);
    // Joined before the backend is installed, so the post is certain to come first and has to wait
    // until Run delivers it.
    std::thread worker([] { EXPECT_TRUE((new CPosted(0, 0))->Post()); });
    worker.join();

    ASSERT_TRUE(NUi::InstallQtBackend(&app));
    CFrame* frame = MakeFrame(app);
    const HWND hwnd = frame->m_hWnd;

    // Idle observers get increasing counts until the last one goes; then the
    // framework's own idle processing starts from its count 0, and the frame closes.
    struct CIdle : TIObserver<CGMsgIdle> {
        std::vector<long> counts;
        void OnNotify(const CGMsgIdle& msg) override {
            counts.push_back(msg.GetCount());
            // Detaches itself from within its own notification, on the fifth count. Only then does
            // OnFrameworkIdle start to run.
            if (counts.size() == 5) CGMsgIdle::DetachObserver(this);
        }
    } idle;
    CGMsgIdle::AttachObserver(&idle);
    bool closing = false;
    // Framework idle may run again before the close is handled, so the flag keeps it to one
    // WM_CLOSE.
    app.afterFrameworkIdle = [&] {
        if (closing) return;
        closing = true;
        if (CWnd* wnd = CWnd::FromHandle(hwnd)) wnd->PostMessage(WM_CLOSE);
    };

    // Both observers write into one string, so their letters show the order in which the exit
    // steps ran.
    std::string order;
    struct CTerm : CGTerminateable {
        std::string* order;
        void Terminate() override { *order += 'T'; }
    } term;
    term.order = &order;
    CGTerminateMgr::Register(&term);
    struct CPreExit : TIObserver<CGMsgPreExit> {
        std::string* order;
        void OnNotify(const CGMsgPreExit&) override { *order += 'P'; }
    } preExit;
    preExit.order = &order;
    CGMsgPreExit::AttachObserver(&preExit);

    EXPECT_EQ(app.Run(), 0);
    CGMsgPreExit::DetachObserver(&preExit);
    CGTerminateMgr::Unregister(&term);
    CPosted::DetachObserver(&posted);
    // Normally the observer has removed itself by now; this covers a loop that ended before the
    // fifth count.
    CGMsgIdle::DetachObserver(&idle);

    EXPECT_EQ(posted.threads, std::vector<DWORD>{NPlat::GetCurrentThreadId()});
    ASSERT_GE(idle.counts.size(), 5u);
    // A message between passes starts a new phase at 0; within one the count rises by one.
    for (std::size_t i = 1; i < idle.counts.size(); ++i)
        EXPECT_TRUE(idle.counts[i] == 0 || idle.counts[i] == idle.counts[i - 1] + 1) << i;
    ASSERT_FALSE(app.frameworkIdle.empty());
    EXPECT_EQ(app.frameworkIdle.front(), 0) << "the framework's own count starts again";
    EXPECT_EQ(order, "PT") << "pre-exit before any registered object is terminated";
    EXPECT_FALSE(IsWindow(hwnd));
    NUi::RemoveQtBackend();
}

TEST_F(QtApp, WindowsKeepTheirPixelSizesWhateverTheScreensResolution) {
    CApp app;
    ASSERT_TRUE(NUi::InstallQtBackend(&app));
    // An unset variable reads as 0, and the check of the screen is then skipped.
    const int dpi = qEnvironmentVariableIntValue("LV_EXPECT_DPI");
    if (dpi) {
        EXPECT_EQ(static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInch()), dpi);
    }
    CFrame* frame = MakeFrame(app);
    CRect window;
    frame->GetWindowRect(&window);
    EXPECT_EQ(window, CRect(100, 50, 900, 650));
    bool found = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Lumivue") {
            found = true;
            // The frame was created from corner to corner, (100,50) to (900,650), which makes a
            // widget of 800 by 600.
            EXPECT_EQ(w->geometry(), QRect(100, 50, 800, 600));
        }
    EXPECT_TRUE(found);
    // A dialog's size comes from its font in pixels: the same at 96 and 144.
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(Template(), frame));
    CRect client;
    dialog.GetClientRect(&client);
    const CSize base = NUi::GetDialogBaseUnits(Template());
    EXPECT_EQ(base, CSize(7, 13)) << "DejaVu Sans at 11 pixels, at any resolution";
    // Width 180*7/4 = 315 exactly. Height 60*13 = 780, which over 8 is 97 with remainder 4, so it
    // rounds up to 98.
    EXPECT_EQ(client.Size(), CSize(180 * base.cx / 4, 60 * base.cy / 8 + (60 * base.cy % 8 >= 4 ? 1 : 0)));
    // The dialog was created with the frame as its parent, so it goes first, then the frame, and
    // the backend last.
    dialog.DestroyWindow();
    frame->DestroyWindow();
    NUi::RemoveQtBackend();
}

} // namespace
