// Asynchronous view macros on a real X display (Xvfb): five logged commands
// run on the macro's worker thread behind its modal wait dialog. A run that
// succeeds is kept and undone as one step; a failing third command takes
// back the two before it and nothing is kept; Cancel, clicked by xdotool
// while the third runs, takes back exactly the three that ran. No command
// is ever undone that did not execute. Also built under ThreadSanitizer.
#include "paneforge/viewing/viewmacroasync.h"

#include "basecraft/winappbase.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "testsupport/tempdir.h"
#include "widgetry/resourcemanager.h"
#include "widgetry/waitdlg.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// What the commands of one run were asked, in order: "E2" executed, "X2"
// failed, "U2" undone. Execute runs on the worker, Undo on the
// user-interface thread.
class CRunLog {
public:
    void Add(const std::string& entry) {
        std::lock_guard lock(m_lock);
        m_text += entry + " ";
    }
    std::string Text() {
        std::lock_guard lock(m_lock);
        return m_text;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

class CAsyncLoggedCmd : public CUIViewCmdBase {
public:
    CAsyncLoggedCmd(CRunLog* log, int index, bool fails, std::function<void()> during)
        : CUIViewCmdBase(1), m_log(log), m_index(index), m_fails(fails), m_during(std::move(during)) {}
    bool Execute() override {
        if (m_during) m_during();
        m_log->Add((m_fails ? "X" : "E") + std::to_string(m_index));
        return !m_fails;
    }
    bool Undo() override {
        m_log->Add("U" + std::to_string(m_index));
        return true;
    }

private:
    CRunLog* m_log;
    int m_index;
    bool m_fails;
    std::function<void()> m_during;
};

// Every undone command executed before.
void ExpectNoUndoWithoutExecute(const std::string& log) {
    std::istringstream in(log);
    std::string executed;
    for (std::string entry; in >> entry;) {
        if (entry[0] == 'E') executed += entry.substr(1) + ",";
        if (entry[0] == 'U') {
            EXPECT_NE(executed.find(entry.substr(1) + ","), std::string::npos) << log;
        }
    }
}

class ViewMacroOnX : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        const fs::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        CString error;
        m_english = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "Widgetry_en-us.lvlang").string()), &error);
        ASSERT_TRUE(m_english) << error.ToUtf8();
        NUi::AddResourceBundle(m_english);
    }
    void TearDown() override {
        m_timer.stop();
        if (m_english) NUi::RemoveResourceBundle(m_english.get());
        NUi::RemoveQtBackend();
    }
    // The visible wait dialog: a top-level window with a progress bar and Cancel.
    static CWnd* WaitDialog() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && w->GetDlgItem(IDC_UI_WAIT_PROGRESS) && w->GetDlgItem(IDCANCEL)) return w;
        return nullptr;
    }

    CGWinAppBase m_app{L"Lumivue"};
    std::shared_ptr<const NUi::CResourceBundle> m_english;
    QTimer m_timer;
};

TEST_F(ViewMacroOnX, ARunTakesBackExactlyWhatRanWhenItFailsOrIsCancelled) {
    const struct {
        const char* name;
        int failing;  // the command that fails, or -1
        int cancelIn; // the command during which Cancel is clicked, or -1
        bool result;
        const char* log;
    } cases[] = {
        {"all succeed", -1, -1, true, "E0 E1 E2 E3 E4 "},
        {"the third fails", 2, -1, false, "E0 E1 X2 U1 U0 "},
        {"cancelled while the third runs", -1, 2, false, "E0 E1 E2 U2 U1 U0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRunLog log;
        auto macro = std::make_unique<CUIViewMacroCmdAsync>(nullptr);
        CUIViewMacroCmdAsync* running = macro.get();
        std::atomic<bool> inside{false};
        for (int i = 0; i < 5; ++i) {
            std::function<void()> during;
            if (i == c.cancelIn)
                during = [&inside, running] {
                    inside.store(true);
                    // Until the click has reached the dialog (generous: a loaded machine).
                    for (int n = 0; n < 6000 && !running->IsCancelRequested(); ++n)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                };
            macro->AddCommand(new CAsyncLoggedCmd(&log, i, i == c.failing, std::move(during)));
        }
        bool clicked = false;
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            CWnd* dialog = WaitDialog();
            if (clicked || !dialog || !inside.load()) return;
            CRect r;
            dialog->GetDlgItem(IDCANCEL)->GetWindowRect(&r);
            const CPoint at = r.CenterPoint();
            clicked = NTest::Run("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                                 " click 1 2>&1") == 0;
        });
        m_timer.start(50);
        CUIViewCmdProcessor processor;
        EXPECT_EQ(processor.StoreCommand(std::move(macro)), c.result);
        m_timer.stop();
        EXPECT_EQ(clicked, c.cancelIn >= 0);
        EXPECT_EQ(log.Text(), c.log);
        ExpectNoUndoWithoutExecute(log.Text());
        EXPECT_EQ(processor.GetTopCommand() != nullptr, c.result) << "only a whole run is kept";
        if (c.result) {
            ASSERT_TRUE(processor.UndoLastCommand());
            EXPECT_EQ(log.Text(), std::string(c.log) + "U4 U3 U2 U1 U0 ");
        }
    }
}

} // namespace
