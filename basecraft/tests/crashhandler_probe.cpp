// A small program that the crash handler and console tests start to do what
// the test program itself must survive: faults, uncaught exceptions, pure
// calls, console control signals and a process without a console.
//
//   crashhandler_probe <scenario> <log file> [Name=value ...]
//
// Name=value pairs are stored in the configuration first: CrashDump and
// BreakOnException in the application key, InstallExceptionHandler in the
// library key. The registry is the one LUMIVUE_ROOT names.

#include "basecraft/console.h"
#include "basecraft/crashhandler.h"
#include "basecraft/crashhandler_guard.h"
#include "basecraft/exceptions.h"
#include "basecraft/gkey.h"
#include "basecraft/logstream.h"
#include "basecraft/throb.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void Configure(int argc, char** argv) {
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) continue;
        const CString name = CString::FromUtf8(arg.substr(0, eq));
        const CString value = CString::FromUtf8(arg.substr(eq + 1));
        CGKey key;
        if (name == L"InstallExceptionHandler") {
            if (key.OpenVestral(CString(), true)) key.SetTagBool(name.GetString(), value == L"1");
        } else if (name == L"BreakOnException") {
            if (key.OpenApp(L"Debug", true))
                key.SetTagDWORD(name.GetString(), static_cast<DWORD>(std::stoul(value.ToUtf8(), nullptr, 0)));
        } else {
            if (key.OpenApp(CString(), true)) key.SetTagCString(name.GetString(), value);
        }
    }
}

void StartLog(const char* path) {
    g_logstrm.SetFileName(CString::FromUtf8(path));
    g_logstrm.SetType(CGLogStream::FILE);
    g_logstrm.SetLevel(CGLogStream::ALL);
}

// Faults out of reach of the sanitizers' checks, which would report them
// first: an address that no mapping holds, above the null page.
__attribute__((noinline, no_sanitize("address", "undefined"))) void FaultInWorker() {
    // The address passes through a volatile, so that the optimiser sees no
    // constant pointer it could reason (and warn) about.
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

// Runs until the stack is gone; the condition only hides that from the compiler.
__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(int depth) {
    volatile char pad[256];
    pad[0] = static_cast<char>(depth);
    if (depth < 0) return pad[0];
    return Recurse(depth + 1) + pad[0];
}

// A worker thread whose body is the work; the worker guards it.
class CWorkThrob : public CGThrob {
public:
    explicit CWorkThrob(void (*work)()) : CGThrob(L"Probe", L"PRB", COINIT_MULTITHREADED), m_work(work) {}

protected:
    int Main() override {
        m_work();
        return 0;
    }

private:
    void (*m_work)();
};

void InWorker(void (*work)()) {
    ref_ptr<CWorkThrob> thread(new CWorkThrob(work));
    if (thread->CreateThreadEx(nullptr, false)) thread->IsThreadTerminated(INFINITE_TICK);
}

std::atomic<int> s_traps{0};

void OnTrap(int) { ++s_traps; }

struct CPureBase {
    CPureBase() { CallIt(); }
    virtual ~CPureBase() = default;
    virtual void Pure() = 0;
    // The call goes through the table of the object under construction
    // whatever the optimiser knows: it can neither name the slot (the member
    // pointer is read from a volatile) nor the object's type (the pointer
    // passes through an empty asm), so it can neither devirtualise the call
    // to the derived override nor drop it as unreachable.
    void CallIt() {
        void (CPureBase::*volatile slot)() = &CPureBase::Pure;
        CPureBase* self = this;
        asm volatile("" : "+r"(self));
        (self->*slot)();
    }
};

struct CPureDerived : CPureBase {
    void Pure() override {}
};

class CCtrlCounter : public CGConsole::ICtrlHandler {
public:
    explicit CCtrlCounter(bool answer) : m_answer(answer) {}
    bool OnCtrlEvent(DWORD type) override {
        m_last = static_cast<int>(type);
        ++m_count;
        return m_answer;
    }
    std::atomic<int> m_count{0};
    std::atomic<int> m_last{-1};

private:
    bool m_answer;
};

bool SameHandlerAsDefault(int sig) {
    struct sigaction sa {};
    ::sigaction(sig, nullptr, &sa);
    return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_DFL;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s scenario logfile [Name=value ...]\n", argv[0]);
        return 2;
    }
    // Only the dump command makes core files here, and small ones: without
    // anonymous memory, which a sanitizer reserves by terabytes.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (FILE* filter = std::fopen("/proc/self/coredump_filter", "w")) {
        std::fputs("0x14", filter);
        std::fclose(filter);
    }
    const std::string scenario = argv[1];
    Configure(argc, argv);
    StartLog(argv[2]);

    if (scenario == "segv") {
        InWorker(FaultInWorker);
        return 0;
    }
    if (scenario == "overflow") {
        InWorker([] { Recurse(0); });
        return 0;
    }
    if (scenario == "uncaught") {
        NGException::InstallHandler();
        throw std::runtime_error("nobody catches this");
    }
    if (scenario == "catchall") {
        NGException::InstallHandler();
        errno = ENOENT;
        NGException::DumpCatchAll(L"probe", L"crashhandler_probe.cpp", __LINE__);
        std::printf("went on\n");
        return 0;
    }
    if (scenario == "break") {
        std::signal(SIGTRAP, OnTrap);
        NGCrashHandler::RunGuarded([] { throw CGArgumentException(L"break here"); });
        // No hook: no break.
        try {
            throw 1;
        } catch (int) {}
        return s_traps.load();
    }
    if (scenario == "purecall") {
        CPureDerived d;
        return 0;
    }
    if (scenario == "ctrl-false" || scenario == "ctrl-true") {
        CCtrlCounter handler(scenario == "ctrl-true");
        CGConsole* console = CGConsole::Instance();
        console->SetCtrlHandler(&handler);
        console->SetCtrlHandler(&handler);
        ::kill(::getpid(), SIGINT);
        // The handler runs on the console's control thread.
        for (int i = 0; i < 3000 && handler.m_count == 0; ++i) ::usleep(10000);
        ::usleep(50000);
        console->SetCtrlHandler(nullptr);
        std::printf("count=%d last=%d default=%d\n", handler.m_count.load(), handler.m_last.load(),
                    SameHandlerAsDefault(SIGINT) ? 1 : 0);
        return 0;
    }
    if (scenario == "console-none") {
        // No terminal and no standard streams: there is no console to have.
        ::setsid();
        ::close(0);
        ::close(1);
        ::close(2);
        CGConsole* console = CGConsole::Instance();
        const bool again = console->AllocConsole();
        return again ? 1 : 0;
    }
    if (scenario == "console-owned") {
        // Started on a terminal, then without standard streams: the console is
        // the terminal, opened anew.
        ::close(0);
        ::close(1);
        ::close(2);
        CGConsole* console = CGConsole::Instance();
        std::fprintf(stderr, "first line\n");
        std::fflush(stderr);
        const bool freed = console->FreeConsole();
        std::fprintf(stderr, "not shown\n");
        std::fflush(stderr);
        const bool again = console->AllocConsole();
        std::fprintf(stderr, "second line\n");
        std::fprintf(stdout, "stdout line\n");
        std::fflush(nullptr);
        return freed && again ? 0 : 1;
    }
    std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
}
