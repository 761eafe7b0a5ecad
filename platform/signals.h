// What stands in for structured exceptions and console control events:
// per-thread alternate signal stacks, text that a signal handler may build
// and write without allocating, a command prepared ahead so that a crashing
// process can still start it, and console control events (Ctrl+C and
// friends, which Linux delivers as signals) handed to a routine on a thread
// of their own.
#pragma once

#include "platform/types.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace NPlat {

// Gives the calling thread an alternate signal stack unless it has one; the
// stack is freed when the thread ends. False when none could be set up.
bool EnsureAltSignalStack();

// The kernel's id of the calling thread, asked of the kernel each time (no
// thread-local copy), so that a signal handler may call it.
DWORD CurrentThreadId();

// Stops in the debugger: a SIGTRAP, which ends the process when no debugger
// (and no handler of the signal) is there, as a breakpoint does elsewhere.
void DebugBreak();

// A line under construction in a fixed buffer; every operation is
// async-signal-safe and silently truncates at the capacity.
class CRawText {
public:
    CRawText(char* buffer, std::size_t capacity) : m_buf(buffer), m_cap(capacity) { Clear(); }
    void Clear() {
        m_len = 0;
        if (m_cap) m_buf[0] = 0;
    }
    CRawText& Str(const char* s);
    CRawText& Char(char c);
    // Upper-case hexadecimal, at least minDigits digits.
    CRawText& Hex(std::uint64_t value, int minDigits = 1, bool lowerCase = false);
    CRawText& Dec(std::int64_t value);
    const char* Text() const { return m_buf; }
    std::size_t Length() const { return m_len; }
    // Writes the whole text to the file descriptor, retrying short writes.
    bool WriteTo(int fd) const;

private:
    char* m_buf;
    std::size_t m_cap;
    std::size_t m_len = 0;
};

// An outside command split into arguments ahead of time, run later without a
// shell and without allocating, even from a signal handler. The text is split
// at blanks; double or single quotes keep blanks in an argument and a
// backslash escapes the next character; nothing else is interpreted.
class CPreparedCommand {
public:
    static constexpr std::size_t kMaxText = 4096;
    static constexpr int kMaxArgs = 64;

    // The command and, as its last argument, the decimal id of the process
    // that runs it (brought up to date at each Run). False, with a reason,
    // for an empty or unbalanced text or a program that cannot be found.
    bool Prepare(const std::string& text, std::string* error);
    bool IsPrepared() const { return m_argc > 0; }
    // A text was given, even one that could not be prepared.
    bool HasText() const { return m_textLen > 0; }
    void Clear() {
        m_argc = 0;
        m_textLen = 0;
        m_display[0] = 0;
        m_pid[0] = 0;
    }
    // The command line as logged: the configured text, a blank, the process id.
    const char* DisplayText();
    // Starts the program and waits for it: its exit code, 128 + signal when
    // a signal ended it, -1 when it could not be started (errno tells why).
    int Run();

private:
    void UpdatePid();

    char m_text[kMaxText] = {}; // the arguments, each NUL-terminated
    char m_program[kMaxText] = {}; // the resolved program file
    char m_display[kMaxText + 24] = {};
    std::size_t m_textLen = 0; // display text without the pid
    char m_pid[24] = {};
    char* m_argv[kMaxArgs + 2] = {};
    int m_argc = 0;
};

// The action a signal had before a handler of ours took it, kept to be
// given back (the system's record, opaque here).
struct SSignalAction {
    alignas(16) unsigned char record[256];
};
// A handler that runs on the thread's alternate stack and is not deferred
// (a fault inside it reaches it again), given the signal's details and the
// interrupted thread's context (a ucontext_t, see stackwalk.h).
using SignalInfoHandler = void (*)(int sig, siginfo_t* info, void* context);
// Makes handler the action of sig; the action it replaces goes to previous
// unless that is null. False when the system refused.
bool SetSignalInfoHandler(int sig, SignalInfoHandler handler, SSignalAction* previous);
// Gives sig back an action that SetSignalInfoHandler kept.
void RestoreSignalAction(int sig, const SSignalAction& action);
// Lets sig reach the calling thread.
void UnblockSignal(int sig);
// Ends the process by the default action of sig, as if no handler had been
// set (unblocked first); with 128 + sig, at once, when that action does not
// end it. Async-signal-safe.
[[noreturn]] void EndBySignal(int sig);

// A one-shot SIGALRM to the calling thread after the seconds, for breaking
// off a step of a fault report that hangs; one at a time in the process.
// False when no timer could be made.
bool ArmThreadAlarm(unsigned seconds);
void DisarmThreadAlarm();
// Lets the process's own children attach to it with ptrace (where ptrace is
// limited to ancestors), or takes that back.
void LetChildrenTrace(bool allow);
// Ends the process at once with the code: no exit handlers, no flushing.
[[noreturn]] void ExitAtOnce(int code);
// Sleeps until the process ends (signal handlers still run).
[[noreturn]] void WaitForever();
// The process gets SIGTERM when its parent ends, however it ends; false
// when the parent has ended already.
bool EndWithParent();

// Console control events, numbered as the console's clients expect them.
constexpr DWORD CTRL_C_EVENT = 0; // SIGINT
constexpr DWORD CTRL_BREAK_EVENT = 1; // SIGQUIT
constexpr DWORD CTRL_CLOSE_EVENT = 2; // SIGHUP: the terminal went away
constexpr DWORD CTRL_LOGOFF_EVENT = 5; // no signal of its own on Linux
constexpr DWORD CTRL_SHUTDOWN_EVENT = 6; // SIGTERM

// Returns true when it handled the event; false lets the signal's default
// action end the process.
using ControlRoutine = bool (*)(DWORD event);
// Registers the routine for the control signals, or unregisters with null
// (the signals get back the actions they had before). The routine runs on a
// thread of the platform, never in the signal handler itself.
void SetControlRoutine(ControlRoutine routine);
bool IsControlRoutineSet();

} // namespace NPlat
