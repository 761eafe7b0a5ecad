// Faults and uncaught exceptions. A fault signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) is reported on the thread's alternate stack; going on
// after one is undefined, so the report ends the process: the record is
// logged, the crash-dump command is run and waited for, and the signal's
// default action then ends the process (with a core where the system keeps
// them).
//
// The handler works in steps from safe to risky. First, without allocating
// and without locks: the record (registers, frames) is taken and a short raw
// report goes to the standard error stream with write(2). Then, not
// async-signal-safe, the record is symbolised and logged through the log
// stream; this step may meet a lock or a heap that the fault left broken, so
// a watchdog timer and a second fault both break out of it. Last the dump
// command runs (posix_spawn and waitpid, no allocation). A fault on a second
// thread waits for the first report to end the process.

#include "basecraft/crashhandler.h"

#include "basecraft/crashhandler_internal.h"
#include "basecraft/eventlog.h"
#include "basecraft/logstream.h"
#include "basecraft/sysutil.h"
#include "platform/cxxruntime.h"
#include "platform/signals.h"
#include "platform/stackwalk.h"
#include "platform/stdstreams.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <exception>
#include <memory>
#include <mutex>

namespace NGCrashHandler::NDetail {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFaultSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];
// Time that logging a fault may take before the handler gives up on it.
constexpr int kWatchdogSeconds = 30;
// A fault this close to the stack pointer is the stack running out.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

std::mutex s_installLock;
bool s_handlersInstalled = false;
NPlat::SSignalAction s_previous[kFaultSignalCount];

std::atomic<bool> s_filter{false};
std::terminate_handler s_previousTerminate = nullptr;
// Set once the process is being ended by a report; later signals take their
// previous action.
std::atomic<bool> s_ending{false};
std::atomic<DWORD> s_reporter{0};

// The report's storage: one report per process, so static.
NPlat::CPreparedCommand s_faultDump;
SRawRecord s_fault;
NPlat::SStackFrame s_walk[kMaxRawFrames + 24];
char s_rawLine[1024];

sigjmp_buf s_escape;
volatile sig_atomic_t s_escapeArmed = 0;

int IndexOfSignal(int sig) {
    for (int i = 0; i < kFaultSignalCount; ++i)
        if (kFaultSignals[i] == sig) return i;
    return -1;
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// The structured exception code that the original system reported for the
// same failure.
DWORD CodeOfSignal(int sig, int code, bool stackOverflow) {
    switch (sig) {
    case SIGSEGV: return stackOverflow ? kCodeStackOverflow : kCodeAccessViolation;
    case SIGBUS: return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
        }
    case SIGILL: return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    default: return kCodeFatalAppExit;
    }
}

// Gives the signal the action it had before our handler; a fault then
// happens again when the handler returns, a sent signal is sent again.
void PassOn(int sig, const siginfo_t* info) {
    const int i = IndexOfSignal(sig);
    if (i >= 0) NPlat::RestoreSignalAction(sig, s_previous[i]);
    if (info->si_code <= 0 || sig == SIGABRT) ::raise(sig);
}

void OnWatchdog(int, siginfo_t*, void*) {
    if (s_escapeArmed && s_reporter.load() == NPlat::CurrentThreadId()) {
        s_escapeArmed = 0;
        siglongjmp(s_escape, 1);
    }
}

void ArmWatchdog() {
    NPlat::SetSignalInfoHandler(SIGALRM, OnWatchdog, nullptr);
    NPlat::UnblockSignal(SIGALRM);
    NPlat::ArmThreadAlarm(kWatchdogSeconds);
}

void DisarmWatchdog() { NPlat::DisarmThreadAlarm(); }

// Runs a step that may hang or fault; false when it was broken off.
template <class F>
bool Guarded(F&& step) {
    if (sigsetjmp(s_escape, 1) != 0) {
        DisarmWatchdog();
        return false;
    }
    ArmWatchdog();
    s_escapeArmed = 1;
    step();
    s_escapeArmed = 0;
    DisarmWatchdog();
    return true;
}

void WriteRaw(const char* text) {
    NPlat::CRawText line(s_rawLine, sizeof s_rawLine);
    line.Str(text).Char('\n');
    line.WriteTo(NPlat::kStdError);
}

// The short report that needs nothing but write(2).
void WriteRawReport(int sig, const siginfo_t* info, const SRawRecord& r) {
    NPlat::CRawText line(s_rawLine, sizeof s_rawLine);
    line.Str(program_invocation_short_name)
        .Str(": fatal signal ")
        .Str(SignalName(sig))
        .Str(" (code ")
        .Dec(info->si_code);
    line.Str(") at 0x")
        .Hex(r.address, 1, true)
        .Str(", address 0x")
        .Hex(reinterpret_cast<std::uintptr_t>(info->si_addr), 1, true);
    line.Str(", thread-id 0x").Hex(r.threadId, 8, true).Char('\n');
    line.WriteTo(NPlat::kStdError);
    if (r.registers[0]) WriteRaw(r.registers);
    for (int i = 0; i < r.frameCount; ++i) {
        line.Clear();
        line.Str("  #").Dec(i).Str(" 0x").Hex(r.frames[i].pc, 1, true).Char('\n');
        line.WriteTo(NPlat::kStdError);
    }
}

void TakeRecord(int sig, const siginfo_t* info, void* ucontext) {
    SRawRecord& r = s_fault;
    r.valid = true;
    r.threadId = NPlat::CurrentThreadId();
    r.address = NPlat::ContextPc(ucontext);
    r.codeSegment = NPlat::ContextCodeSegment(ucontext);
    r.type = nullptr;
    r.object = nullptr;
    const auto faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t sp = NPlat::ContextSp(ucontext);
    const bool stackOverflow =
        sig == SIGSEGV && sp != 0 && faultAddress + kStackOverflowReach >= sp && faultAddress < sp + 4096;
    r.code = CodeOfSignal(sig, info->si_code, stackOverflow);
    r.parameterCount = 0;
    if (sig == SIGSEGV || sig == SIGBUS) {
        r.parameterCount = 2;
        r.parameters[0] = NPlat::ContextFaultWasWrite(ucontext) ? 1 : 0;
        r.parameters[1] = faultAddress;
    }
    NPlat::FormatRegisters(ucontext, r.registers, sizeof r.registers);
    r.frameCount = 0;
    if (stackOverflow) return;
    // The walk begins in this handler; the frames that count begin at the
    // interrupted instruction. A broken stack may fault the walk itself.
    volatile int walked = 0;
    Guarded([&] { walked = NPlat::CaptureStack(s_walk, sizeof s_walk / sizeof s_walk[0]); });
    const int n = walked;
    int first = -1;
    for (int i = 0; i < n && first < 0; ++i)
        if (s_walk[i].exact && (s_walk[i].pc == r.address || r.address == 0)) first = i;
    for (int i = 0; i < n && first < 0; ++i)
        if (s_walk[i].exact) first = i;
    if (first < 0) first = 0;
    for (int i = first; i < n && r.frameCount < kMaxRawFrames; ++i) r.frames[r.frameCount++] = s_walk[i];
}

void LogDumpLine(bool logged, int id, const char* utf8, int result, bool withResult) {
    if (logged && Guarded([&] {
            if (!NGEventLog::IsBeingLogged(NGEventLog::Error)) return;
            if (withResult)
                NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(L"%1 returned %2") << utf8 << result);
            else
                NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(utf8));
        }))
        return;
    NPlat::CRawText line(s_rawLine, sizeof s_rawLine);
    line.Str(utf8);
    if (withResult) line.Str(" returned ").Dec(result);
    line.Char('\n');
    line.WriteTo(NPlat::kStdError);
}

void RunFaultDump(bool logged) {
    if (!s_faultDump.HasText()) return;
    LogDumpLine(logged, 10563, "generating dump file", 0, false);
    // The dump tool is our child; where ptrace is limited to ancestors it
    // must be let in explicitly.
    NPlat::LetChildrenTrace(true);
    const int result = s_faultDump.Run();
    LogDumpLine(logged, 10564, s_faultDump.DisplayText(), result, true);
}

void OnFault(int sig, siginfo_t* info, void* ucontext) {
    const int savedErrno = errno;
    const DWORD self = NPlat::CurrentThreadId();
    if (s_reporter.load() == self) {
        // A fault while reporting one: break out of the step that caused it.
        if (s_escapeArmed) {
            s_escapeArmed = 0;
            siglongjmp(s_escape, 1);
        }
        NPlat::EndBySignal(sig);
    }
    const bool hooked = ThreadHasHook();
    if (s_ending.load() || (!hooked && !s_filter.load())) {
        PassOn(sig, info);
        errno = savedErrno;
        return;
    }
    DWORD none = 0;
    if (!s_reporter.compare_exchange_strong(none, self)) {
        // Another thread is reporting; the process ends with its report.
        NPlat::WaitForever();
    }
    s_ending = true;

    TakeRecord(sig, info, ucontext);
    WriteRawReport(sig, info, s_fault);
    const bool logged = Guarded([&] {
        Commit(s_fault);
        if (hooked)
            WriteRecord();
        else
            WriteFilterLines(&s_fault);
    });
    RunFaultDump(logged);
    NPlat::EndBySignal(sig);
}

void OnTerminate() {
    if (!s_ending.exchange(true)) {
        try {
            const std::type_info* current = NPlat::CurrentExceptionType();
            const SRawRecord* raw = current ? FindPendingThrow(nullptr, current) : nullptr;
            SRawRecord unseen;
            if (current && !raw) {
                unseen.valid = true;
                unseen.code = kCodeCppException;
                unseen.type = current;
                raw = &unseen;
            }
            WriteFilterLines(raw);
            NGException::RunCrashDumpCommand();
        } catch (...) {}
    }
    if (s_previousTerminate) s_previousTerminate();
    std::abort();
}

// Leaves the process as it found it when the library unloads.
struct CUnloadReset {
    ~CUnloadReset() {
        if (s_filter.exchange(false)) std::set_terminate(s_previousTerminate);
        RemoveFaultHandlers();
    }
} s_unloadReset;

} // namespace

bool FilterInstalled() { return s_filter.load(std::memory_order_relaxed); }

void InstallFaultHandlers() {
    std::lock_guard lock(s_installLock);
    if (s_handlersInstalled) return;
    // On the alternate stack, so that a stack overflow can be reported;
    // not deferred, so that a fault inside the report reaches the handler.
    for (int i = 0; i < kFaultSignalCount; ++i) NPlat::SetSignalInfoHandler(kFaultSignals[i], OnFault, &s_previous[i]);
    s_handlersInstalled = true;
}

void RemoveFaultHandlers() {
    std::lock_guard lock(s_installLock);
    if (!s_handlersInstalled) return;
    for (int i = 0; i < kFaultSignalCount; ++i) NPlat::RestoreSignalAction(kFaultSignals[i], s_previous[i]);
    s_handlersInstalled = false;
}

void PrepareFaultDumpCommand() {
    const CString text = ReadCrashDump();
    s_faultDump.Clear();
    if (text.IsEmpty()) return;
    std::string error;
    s_faultDump.Prepare(text.ToUtf8(), &error);
}

void WriteFilterLines(const SRawRecord* raw) {
    using namespace NGEventLog;
    if (!IsBeingLogged(Error)) return;
    if (raw) {
        Log(Error, 10565,
            CMessage(L"0x%1: unhandled exception at 0x%2")
                << FormatString(L"%08x", raw->code)
                << FormatString(L"%08llx", static_cast<unsigned long long>(raw->address)));
        for (int i = 0; i < raw->parameterCount; ++i)
            Log(Error, 10566,
                CMessage(L"parameter %1: 0x%2")
                    << i << FormatString(L"%08llX", static_cast<unsigned long long>(raw->parameters[i])));
    } else {
        Log(Error, 10567, CMessage(L"unhandled exception"));
    }
    Log(Error, 10568, CMessage(L"thread ID: 0x%1") << FormatString(L"%08x", NPlat::CurrentThreadId()));
}

} // namespace NGCrashHandler::NDetail

using namespace NGCrashHandler::NDetail;

namespace NGException {

int HandlePureCall() {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10562,
                        NGEventLog::CMessage(L"pure virtual function call - generating break point"));
    NPlat::DebugBreak();
    return 0;
}

void InstallHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        EnsureInitialized();
        // The program calls this first thing, on its main thread.
        NGCrashHandler::PrepareThread();
        if (!ReadInstallExceptionHandler()) return;
        s_filter = true;
        s_previousTerminate = std::set_terminate(OnTerminate);
        InstallFaultHandlers();
    });
}

void DumpCatchAll(const wchar_t* where, const wchar_t* /*file*/, int /*line*/) {
    g_logstrm.Log(NGEventLog::Error, -1,
                  CString(L"Unknown exception (") + (where ? where : L"") + L") - " + NGUtil::FormatLastError());
    RunCrashDumpCommand();
}

void RunCrashDumpCommand() {
    const CString text = ReadCrashDump();
    if (text.IsEmpty()) return;
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10563, NGEventLog::CMessage(L"generating dump file"));
    auto command = std::make_unique<NPlat::CPreparedCommand>();
    std::string error;
    command->Prepare(text.ToUtf8(), &error);
    // The dump tool, our child, may attach to this process while it runs.
    NPlat::LetChildrenTrace(true);
    const int result = command->Run();
    NPlat::LetChildrenTrace(false);
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) {
        CString resultText = FormatString(L"%d", result);
        if (!error.empty()) resultText += L" (" + CString::FromUtf8(error) + L")";
        NGEventLog::Log(NGEventLog::Error, 10564,
                        NGEventLog::CMessage(L"%1 returned %2") << command->DisplayText() << resultText);
    }
}

} // namespace NGException
