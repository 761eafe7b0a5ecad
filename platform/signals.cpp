/*
 * Supplies what a program needs around signals and its own end: a signal stack per thread, text
 * built without allocating, a command prepared early and run later, and control signals turned
 * into events. CPreparedCommand::Prepare does the parsing and searching, so that Run has only to
 * spawn and wait. A control signal goes from its handler through a pipe to a thread that calls the
 * routine; if the routine declines, the action the signal had before is carried out. s_controlLock
 * guards the registration and these saved actions.
 */
#include "platform/signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace NPlat {
namespace {

// Room for a signal handler that walks the stack and looks up symbols.
constexpr std::size_t kAltStackSize = 256 * 1024;

// map is the start of the whole mapping, guard page included, as munmap needs it; sp lies one page
// higher and is the address the kernel was given.
struct CAltStack {
    void* map = nullptr;
    std::size_t mapSize = 0;
    void* sp = nullptr;

    ~CAltStack() {
        if (!map) return;
        // Switched off before it is unmapped, or a late signal would run on memory that is gone. A
        // stack that someone else has set since then is left alone.
        stack_t cur{};
        if (::sigaltstack(nullptr, &cur) == 0 && cur.ss_sp == sp) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(map, mapSize);
    }
};

thread_local CAltStack t_altStack;

} // namespace

bool EnsureAltSignalStack() {
    if (t_altStack.map) return true;
    stack_t cur{};
    // A stack that someone else gave the thread (a sanitizer runtime) stays.
    if (::sigaltstack(nullptr, &cur) == 0 && !(cur.ss_flags & SS_DISABLE)) return true;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t size = kAltStackSize;
    const long minimum = ::sysconf(_SC_MINSIGSTKSZ);
    // A minimum above 64 KiB raises the size over the default of 256 KiB; a system that reports
    // none returns -1 and keeps the default.
    if (minimum > 0) size = std::max(size, static_cast<std::size_t>(minimum) * 4);
    size = (size + page - 1) / page * page;
    // One guard page below, so that running off the stack faults instead of
    // overwriting what lies there.
    void* map = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (map == MAP_FAILED) return false;
    ::mprotect(map, page, PROT_NONE);
    stack_t ss{};
    ss.ss_sp = static_cast<char*>(map) + page;
    ss.ss_size = size;
    if (::sigaltstack(&ss, nullptr) != 0) {
        // munmap may change errno, so the reason of the failure is kept for the caller.
        const int e = errno;
        ::munmap(map, size + page);
        errno = e;
        return false;
    }
    t_altStack.map = map;
    t_altStack.mapSize = size + page;
    t_altStack.sp = ss.ss_sp;
    return true;
}

DWORD CurrentThreadId() { return static_cast<DWORD>(::gettid()); }

void DebugBreak() { ::raise(SIGTRAP); }

// ---- CRawText -------------------------------------------------------------

CRawText& CRawText::Str(const char* s) {
    // Null appends nothing. Text that does not fit is cut, with one byte kept for the NUL: a
    // capacity of 8 holds 7 characters.
    if (!s) return *this;
    while (*s && m_len + 1 < m_cap) m_buf[m_len++] = *s++;
    if (m_cap) m_buf[m_len] = 0;
    return *this;
}

CRawText& CRawText::Char(char c) {
    const char s[2] = {c, 0};
    return Str(s);
}

CRawText& CRawText::Hex(std::uint64_t value, int minDigits, bool lowerCase) {
    const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    char tmp[17];
    int n = 0;
    // Digits come out lowest first and are reversed below: 0x2A with minDigits 4 gives A, 2, 0, 0
    // and reads 002A. The value 0 still yields one digit.
    do {
        tmp[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value && n < 16);
    while (n < minDigits && n < 16) tmp[n++] = '0';
    char out[17];
    for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    out[n] = 0;
    return Str(out);
}

CRawText& CRawText::Dec(std::int64_t value) {
    char tmp[24];
    int n = 0;
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest value, whose magnitude does not fit
    // std::int64_t.
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    char out[25];
    int k = 0;
    if (negative) out[k++] = '-';
    while (n) out[k++] = tmp[--n];
    out[k] = 0;
    return Str(out);
}

bool CRawText::WriteTo(int fd) const {
    std::size_t done = 0;
    while (done < m_len) {
        const ssize_t n = ::write(fd, m_buf + done, m_len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// ---- CPreparedCommand -----------------------------------------------------

namespace {

bool IsExecutableFile(const char* path) {
    struct stat st {};
    // The file type is tested too, because X_OK also holds for a folder that may be entered.
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

} // namespace

// Splits the text, finds the program and fills m_argv. Its entries point into m_text and m_pid of
// this same object, so a bytewise copy would still refer to the original's buffers.
bool CPreparedCommand::Prepare(const std::string& text, std::string* error) {
    Clear();
    auto fail = [&](const char* why) {
        if (error) *error = why;
        m_argc = 0;
        return false;
    };
    // The text stays for the log even when it cannot be run.
    m_textLen = std::min(text.size(), kMaxText - 1);
    std::memcpy(m_display, text.data(), m_textLen);
    m_display[m_textLen] = 0;
    UpdatePid();
    if (text.size() + 1 > kMaxText) return fail("the command is too long");
    // Split into NUL-terminated arguments inside m_text.
    char* argStart[kMaxArgs];
    // Each byte written to m_text uses up at least one byte of text, and only the last NUL comes
    // on top, so the length test above is enough to keep out in range.
    int argc = 0;
    std::size_t out = 0;
    bool inArg = false;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Single quotes keep everything as it is. In double quotes a backslash escapes only a
        // double quote or another backslash and is otherwise kept.
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < text.size() &&
                       (text[i + 1] == '"' || text[i + 1] == '\\')) {
                m_text[out++] = text[++i];
            } else {
                m_text[out++] = c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inArg) {
                m_text[out++] = 0;
                inArg = false;
            }
            continue;
        }
        // The argument begins before its quote is looked at, so '' gives an empty argument, and
        // a"b c"d is the single argument ab cd.
        if (!inArg) {
            if (argc == kMaxArgs) return fail("the command has too many arguments");
            argStart[argc++] = m_text + out;
            inArg = true;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '\\' && i + 1 < text.size()) {
            m_text[out++] = text[++i];
        } else {
            m_text[out++] = c;
        }
    }
    if (quote) return fail("the command has an unbalanced quote");
    if (inArg) m_text[out++] = 0;
    if (argc == 0) return fail("the command is empty");
    if (out > kMaxText) return fail("the command is too long");

    // Find the program now: looking along PATH later could allocate.
    const char* program = argStart[0];
    if (std::strchr(program, '/')) {
        if (!IsExecutableFile(program)) return fail("the program is not an executable file");
        std::strncpy(m_program, program, sizeof m_program - 1);
    } else {
        const char* path = std::getenv("PATH");
        std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
        bool found = false;
        std::size_t pos = 0;
        // The <= lets an empty last entry count: for "/bin:" the second round has pos 5, finds an
        // empty name and looks in the current folder.
        while (!found && pos <= dirs.size()) {
            std::size_t end = dirs.find(':', pos);
            if (end == std::string::npos) end = dirs.size();
            std::string dir = dirs.substr(pos, end - pos);
            if (dir.empty()) dir = ".";
            const std::string candidate = dir + "/" + program;
            if (candidate.size() < sizeof m_program && IsExecutableFile(candidate.c_str())) {
                std::strcpy(m_program, candidate.c_str());
                found = true;
            }
            pos = end + 1;
        }
        if (!found) return fail("the program was not found along PATH");
    }
    for (int i = 0; i < argc; ++i) m_argv[i] = argStart[i];
    // The process id is the last argument. As a pointer to m_pid it follows a later UpdatePid by
    // itself. With the null behind it, m_argv needs kMaxArgs + 2 entries.
    m_argv[argc] = m_pid;
    m_argv[argc + 1] = nullptr;
    m_argc = argc + 1;
    return true;
}

void CPreparedCommand::UpdatePid() {
    char buf[24];
    CRawText pid(buf, sizeof buf);
    pid.Dec(::getpid());
    // After a fork the id differs, and both m_pid and the end of m_display, from m_textLen on, are
    // written anew.
    if (m_pid[0] && std::strcmp(buf, m_pid) == 0) return;
    std::memcpy(m_pid, buf, pid.Length() + 1);
    CRawText display(m_display + m_textLen, sizeof m_display - m_textLen);
    display.Char(' ').Str(m_pid);
}

const char* CPreparedCommand::DisplayText() {
    if (!HasText()) return "";
    UpdatePid();
    return m_display;
}

// Waits for the child and returns its exit code, 128 plus the signal that ended it (137 for
// SIGKILL, 9), or -1 when it could not be started or waited for.
int CPreparedCommand::Run() {
    if (!IsPrepared()) {
        errno = EINVAL;
        return -1;
    }
    // A process that was forked after Prepare names itself.
    UpdatePid();
    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) return -1;
    // The signal mask and ignored signals pass on to a new program, so the child is given an empty
    // mask and default actions whatever the calling thread has.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // posix_spawn searches no PATH, hence the path found by Prepare, and it returns its error
    // instead of setting errno.
    const int rc = ::posix_spawn(&child, m_program, nullptr, &attr, m_argv, environ);
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(child, &status, 0);
        if (r == child) break;
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// ---- console control signals ----------------------------------------------

namespace {

// s_previous uses the same index, and a signal added here needs its case in EventOfSignal.
constexpr int kControlSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
constexpr int kControlSignalCount = sizeof kControlSignals / sizeof kControlSignals[0];

std::mutex s_controlLock;
std::atomic<ControlRoutine> s_routine{nullptr};
struct sigaction s_previous[kControlSignalCount];
bool s_registered = false;
int s_pipe[2] = {-1, -1};

DWORD EventOfSignal(int sig) {
    switch (sig) {
    case SIGINT: return CTRL_C_EVENT;
    case SIGQUIT: return CTRL_BREAK_EVENT;
    case SIGHUP: return CTRL_CLOSE_EVENT;
    case SIGTERM: return CTRL_SHUTDOWN_EVENT;
    default: return 0xFFFFFFFFu;
    }
}

int IndexOfSignal(int sig) {
    for (int i = 0; i < kControlSignalCount; ++i)
        if (kControlSignals[i] == sig) return i;
    return -1;
}

// The handler only passes the signal on: the routine logs and calls back
// into the application, which a signal handler must not do.
void OnControlSignal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // The write end does not block: when the pipe is full the byte is dropped, and the interrupted
    // thread is not held up.
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &b, 1);
    errno = saved;
}

// What the signal would have done without the routine: the action it had
// before, which for the default ends the process.
void ApplyPreviousAction(int sig) {
    struct sigaction previous {};
    {
        // The action is copied and the lock released before it runs, so an earlier handler may
        // itself call SetControlRoutine.
        std::lock_guard lock(s_controlLock);
        const int i = IndexOfSignal(sig);
        if (i < 0) return;
        previous = s_previous[i];
    }
    if (previous.sa_flags & SA_SIGINFO) {
        siginfo_t info{};
        info.si_signo = sig;
        info.si_code = SI_USER;
        if (previous.sa_sigaction) previous.sa_sigaction(sig, &info, nullptr);
        return;
    }
    if (previous.sa_handler == SIG_IGN) return;
    if (previous.sa_handler == SIG_DFL) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(sig, &dfl, nullptr);
        // This thread blocks every signal; the process gets it instead.
        ::kill(::getpid(), sig);
        return;
    }
    previous.sa_handler(sig);
}

void ControlThread() {
    for (;;) {
        unsigned char b = 0;
        const ssize_t n = ::read(s_pipe[0], &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const ControlRoutine routine = s_routine.load();
        // Called without the lock. A byte read after the routine was removed finds null and gets
        // the previous action.
        const bool handled = routine && routine(EventOfSignal(b));
        if (!handled) ApplyPreviousAction(b);
    }
}

bool StartControlThread() {
    // The pipe and the thread stay when a routine is removed and serve the next one.
    if (s_pipe[0] >= 0) return true;
    if (::pipe2(s_pipe, O_CLOEXEC) != 0) return false;
    ::fcntl(s_pipe[1], F_SETFL, O_NONBLOCK);
    sigset_t all;
    sigset_t old;
    // A new thread inherits the mask of its creator, so blocking everything around the start keeps
    // handlers off it from the beginning.
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread(ControlThread).detach();
    } catch (...) {
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        ::close(s_pipe[0]);
        ::close(s_pipe[1]);
        s_pipe[0] = s_pipe[1] = -1;
        return false;
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return true;
}

} // namespace

void SetControlRoutine(ControlRoutine routine) {
    std::lock_guard lock(s_controlLock);
    // Exchanging one routine for another changes only this pointer; installing the handlers again
    // would save OnControlSignal as the previous action.
    s_routine.store(routine);
    if (routine && !s_registered) {
        // The pipe must exist before a handler can write to it. If this fails, the signals keep
        // their actions and IsControlRoutineSet returns false.
        if (!StartControlThread()) return;
        struct sigaction sa {};
        sa.sa_handler = OnControlSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        // A signal that arrives during the loop cannot see half-filled records, as
        // ApplyPreviousAction waits for the lock held here.
        for (int i = 0; i < kControlSignalCount; ++i) ::sigaction(kControlSignals[i], &sa, &s_previous[i]);
        s_registered = true;
    } else if (!routine && s_registered) {
        for (int i = 0; i < kControlSignalCount; ++i) ::sigaction(kControlSignals[i], &s_previous[i], nullptr);
        s_registered = false;
    }
}

bool IsControlRoutineSet() {
    std::lock_guard lock(s_controlLock);
    return s_registered;
}

namespace {

timer_t s_alarm{};
bool s_alarmSet = false;

} // namespace

// Sends SIGALRM once to the calling thread, not to the process at large; 0 seconds leaves the
// timer unarmed. Only one timer is remembered, so call DisarmThreadAlarm before arming again.
bool ArmThreadAlarm(unsigned seconds) {
    sigevent sev{};
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = SIGALRM;
    sev._sigev_un._tid = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &sev, &s_alarm) != 0) return false;
    s_alarmSet = true;
    itimerspec its{};
    its.it_value.tv_sec = static_cast<time_t>(seconds);
    ::timer_settime(s_alarm, 0, &its, nullptr);
    return true;
}

void DisarmThreadAlarm() {
    if (s_alarmSet) ::timer_delete(s_alarm);
    s_alarmSet = false;
}

// Where the Yama module restricts ptrace, naming the own process lets its descendants attach to
// it; 0 withdraws that.
void LetChildrenTrace(bool allow) {
    ::prctl(PR_SET_PTRACER, allow ? static_cast<unsigned long>(::getpid()) : 0UL, 0, 0, 0);
}

// Runs no exit handlers and flushes no streams, which allows the call from a signal handler.
void ExitAtOnce(int code) { ::_exit(code); }

void WaitForever() {
    for (;;) ::pause();
}

bool EndWithParent() {
    // An orphan gets a new parent id, so comparing the ids before and after the request shows
    // whether the parent ended in between.
    const pid_t parent = ::getppid();
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return false;
    // The parent may have gone before the request was made.
    return ::getppid() == parent;
}

} // namespace NPlat
