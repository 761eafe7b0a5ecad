// RunCommand on a real X display (Xvfb), with a command that sends 200
// files with DCMTK's storescu: to a storescp, to nobody, and to a peer that
// never answers, cancelled by an xdotool click on the wait dialog's Cancel.
#include "widgetry/runcommand.h"
#include "widgetry/waitdlg.h"

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/winappbase.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "widgetry/resourcemanager.h"
#include "platform/module.h"
#include "testsupport/tempdir.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

pid_t SpawnArgs(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A listening socket on a free port of the loopback address; accept is never called.
int Listen(unsigned* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return -1;
    *port = ntohs(a.sin_port);
    return fd;
}

unsigned FreePort() {
    unsigned port = 0;
    const int fd = Listen(&port);
    ::close(fd);
    return port;
}

// Sends the folder's files with storescu; stops it when cancelled. Its
// thread's id, its storescu's pid and whether it is still running are kept
// for the test.
class CStoreCmd : public CGCmd {
public:
    CStoreCmd(std::string folder, unsigned port, std::string log)
        : CGCmd(std::make_unique<CGCmdState>(200, INFINITE_TICK, CString(L"Sending 200 images"), 0)),
          m_folder(std::move(folder)), m_port(port), m_log(std::move(log)) {}
    std::atomic<pid_t> m_pid{-1};
    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_running{false};

protected:
    bool DoExecute() override {
        m_tid = static_cast<pid_t>(::gettid());
        const pid_t pid = SpawnArgs({"storescu", "-v", "-aec", "STORESCP", "+sd", "127.0.0.1", std::to_string(m_port),
                                     m_folder},
                                    m_log);
        m_pid = pid;
        if (pid < 0) return Fail("storescu could not be started");
        m_running = true;
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (IsCanceled()) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, &status, 0);
                m_running = false;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_running = false;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
        return Fail("storescu could not send the images to 127.0.0.1:" + std::to_string(m_port) + ".");
    }

private:
    bool Fail(const std::string& text) {
        auto lock = LockState();
        GetState()->SetError(CString::FromUtf8(text));
        return false;
    }
    std::string m_folder;
    unsigned m_port;
    std::string m_log;
};

class RunCommandOnX : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v storescu storescp dump2dcm xdotool >/dev/null"), 0)
            << "storescu, storescp, dump2dcm and xdotool are needed: scripts/deps.sh installs them";
        // Without it DCMTK waits for delayed acknowledgements on every message (about 0.1 s a file).
        ::setenv("TCP_NODELAY", "1", 1);
        s_files = OutDir() + "/files";
        fs::create_directories(s_files);
        const std::string dump = OutDir() + "/image.dump";
        std::ofstream(dump) << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                               "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.63.1]\n"
                               "(0008,0060) CS [OT]\n(0010,0010) PN [Test^Sending]\n(0010,0020) LO [63]\n"
                               "(0020,000d) UI [1.2.826.0.1.3680043.2.1143.63]\n"
                               "(0020,000e) UI [1.2.826.0.1.3680043.2.1143.63.0]\n"
                               "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 4\n"
                               "(0028,0011) US 4\n(0028,0100) US 8\n(0028,0101) US 8\n(0028,0102) US 7\n"
                               "(0028,0103) US 0\n(7fe0,0010) OB 00\\10\\20\\30\\40\\50\\60\\70\\80\\90\\a0\\b0\\c0\\d0\\e0\\f0\n";
        ASSERT_EQ(NTest::Run("dump2dcm '" + dump + "' '" + s_files + "/0.dcm' 2>&1"), 0);
        for (int i = 1; i < 200; ++i)
            fs::copy_file(s_files + "/0.dcm", s_files + "/" + std::to_string(i) + ".dcm",
                          fs::copy_options::overwrite_existing);
    }
    void SetUp() override {
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        const fs::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        CString error;
        m_english = NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "Widgetry_en-us.lvlang").string()),
                                               &error);
        ASSERT_TRUE(m_english) << error.ToUtf8();
        NUi::AddResourceBundle(m_english);
    }
    void TearDown() override {
        m_timer.stop();
        if (m_english) NUi::RemoveResourceBundle(m_english.get());
        NUi::RemoveQtBackend();
    }
    // The first visible window of the layer whose text is the caption (the wait dialog, the message box).
    static CWnd* Shown(const wchar_t* caption, UINT child) {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            CString text;
            w->GetWindowText(text);
            if (w->IsWindowVisible() && (!caption || text == caption) && w->GetDlgItem(static_cast<int>(child)))
                return w;
        }
        return nullptr;
    }

    CGWinAppBase m_app{L"Lumivue"};
    std::shared_ptr<const NUi::CResourceBundle> m_english;
    QTimer m_timer;
    static std::string s_files;
};
std::string RunCommandOnX::s_files;

TEST_F(RunCommandOnX, SendingToStorescpSucceeds) {
    const unsigned port = FreePort();
    const std::string received = OutDir() + "/received";
    fs::create_directories(received);
    const pid_t scp = SpawnArgs({"storescp", "-aet", "STORESCP", "+uf", "-od", received, std::to_string(port)},
                                OutDir() + "/storescp.log");
    ASSERT_GT(scp, 0);
    // Until it listens.
    for (int i = 0; i < 500 && NTest::Run("echoscu -aec STORESCP 127.0.0.1 " + std::to_string(port) + " 2>/dev/null");
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool cancelled = false;
    ref_ptr<CStoreCmd> command(new CStoreCmd(s_files, port, OutDir() + "/storescu-ok.log"));
    const bool ok = NUIWndUtils::RunCommand(&cancelled, command.get(), nullptr);
    ::kill(scp, SIGTERM);
    ::waitpid(scp, nullptr, 0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(std::distance(fs::directory_iterator(received), fs::directory_iterator()), 200);
}

TEST_F(RunCommandOnX, WithoutStorescpTheErrorShowsAndTheFlagStays) {
    CString shown;
    QObject::connect(&m_timer, &QTimer::timeout, [&] {
        if (CWnd* box = Shown(nullptr, 1001)) {
            box->GetDlgItem(1001)->GetWindowText(shown);
            box->SendMessage(WM_CLOSE);
        }
    });
    m_timer.start(20);
    bool cancelled = false;
    const unsigned port = FreePort();
    ref_ptr<CStoreCmd> command(new CStoreCmd(s_files, port, OutDir() + "/storescu-none.log"));
    EXPECT_FALSE(NUIWndUtils::RunCommand(&cancelled, command.get(), nullptr));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(shown.ToUtf8(), "storescu could not send the images to 127.0.0.1:" + std::to_string(port) + ".");
}

TEST_F(RunCommandOnX, ACancelClickStopsStorescuAndTheWorker) {
    unsigned port = 0;
    const int silent = Listen(&port); // accepts connections and never answers
    ASSERT_GE(silent, 0);
    ref_ptr<CStoreCmd> command(new CStoreCmd(s_files, port, OutDir() + "/storescu-cancel.log"));
    bool clicked = false;
    QObject::connect(&m_timer, &QTimer::timeout, [&] {
        CWnd* dialog = Shown(L"Sending 200 images", IDCANCEL);
        if (clicked || !dialog || !command->m_running) return;
        CRect r;
        dialog->GetDlgItem(IDCANCEL)->GetWindowRect(&r);
        const CPoint c = r.CenterPoint();
        clicked = NTest::Run("xdotool mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) +
                             " click 1 2>&1") == 0;
    });
    m_timer.start(50);
    bool cancelled = false;
    EXPECT_FALSE(NUIWndUtils::RunCommand(&cancelled, command.get(), nullptr));
    ::close(silent);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(command->m_running.load());
    ASSERT_GT(command->m_pid.load(), 0);
    EXPECT_NE(::kill(command->m_pid.load(), 0), 0) << "no storescu is left";
    // The worker has signalled its end before RunCommand returned; the system
    // thread under it leaves right after (the platform's threads are detached).
    const std::string task = "/proc/self/task/" + std::to_string(command->m_tid.load());
    for (int i = 0; i < 250 && fs::exists(task); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists(task)) << "the worker thread has ended";
}

} // namespace
