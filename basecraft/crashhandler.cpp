#include "basecraft/crashhandler.h"

#include "basecraft/crashhandler_internal.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/sysutil.h"
#include "platform/com.h"
#include "platform/cruntime.h"
#include "platform/cxxruntime.h"
#include "platform/exception.h"
#include "platform/lasterror.h"
#include "platform/module.h"
#include "platform/processors.h"
#include "platform/signals.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

namespace NGCrashHandler::NDetail {
namespace {

// Read from the fault signal's handler, hence initial-exec: reaching it
// must not allocate.
__attribute__((tls_model("initial-exec"))) thread_local CExceptionHook* t_head = nullptr;
thread_local bool t_threadPrepared = false;

// The record of one thread: the raw record and, made from it on first read,
// the texts the handlers log.
struct CThreadData {
    SRawRecord raw;
    bool built = true;
    DWORD code = 0;
    CString reason;
    CString context;
    CString typeInfo;
    RG<CString> stack;
};

CThreadData& ThreadData() {
    thread_local CThreadData data;
    return data;
}

// What the records show of a type: "class Name" for classes, as the
// original system named thrown classes, the plain name otherwise.
CString TypeText(const std::type_info* type) {
    if (!type) return CString();
    const CString name = CString::FromUtf8(NPlat::Demangle(type->name()));
    if (NPlat::IsClassType(*type)) return L"class " + name;
    return name;
}

CString FrameLine(const NPlat::SStackFrame& frame, unsigned codeSegment) {
    return FormatString(L"%04X:%0*llX %s", codeSegment, static_cast<int>(sizeof(void*) * 2),
                        static_cast<unsigned long long>(frame.pc), AddressText(frame, codeSegment));
}

void Build(CThreadData& d) {
    if (d.built) return;
    d.built = true;
    const SRawRecord& r = d.raw;
    d.code = r.code;
    if (!r.registers[0] && r.snapshot.valid) {
        char registers[sizeof r.registers];
        NPlat::FormatRegisterSnapshot(r.snapshot, r.address, r.snapshotSp, registers, sizeof registers);
        d.context = CString::FromUtf8(registers);
    } else {
        d.context = CString::FromUtf8(r.registers);
    }
    d.typeInfo = r.code == kCodeCppException ? TypeText(r.type) : CString();
    d.stack.RemoveAll();
    if (r.code != kCodeStackOverflow) {
        for (int i = 0; i < r.frameCount && d.stack.GetSize() < kMaxStackLines; ++i) {
            const NPlat::SStackFrame& f = r.frames[i];
            if (f.pc == 0 || f.pc == ~std::uintptr_t{0} || f.cfa == 0) break;
            d.stack.Add(FrameLine(f, r.codeSegment));
        }
    }
    NPlat::SStackFrame at;
    at.pc = r.address;
    at.exact = r.frameCount == 0 || r.frames[0].exact;
    d.reason = FormatString(L"%s caused an %s on thread-id 0x%08X in module %s", ProgramFileName(), CodeText(r.code),
                            r.threadId, r.address ? AddressText(at, r.codeSegment) : CString(L"<UNKNOWN>"));
}

// Reading the record keeps the thread's last error as it was.
class CKeepLastError {
public:
    CKeepLastError() : m_error(NPlat::GetLastError()) {}
    ~CKeepLastError() { NPlat::SetLastError(m_error); }

private:
    DWORD m_error;
};

CThreadData& BuiltData() {
    CKeepLastError keep;
    CThreadData& d = ThreadData();
    Build(d);
    return d;
}

std::once_flag s_initOnce;
std::atomic<DWORD> s_breakOnException{0};
thread_local bool t_initializing = false;

// The symbol reader: without it the records still carry modules and addresses.
void OpenSymbolReader() {
    std::string error;
    if (!NPlat::InitSymbols(&error) && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 12888,
                        NGEventLog::CMessage(L"Could not initialize symbol handler %1") << error);
}

// What makes a later record quick, and the check that throws are seen:
// the process's first throw and first stack walk read the unwinding tables
// of every module, and the throw looks up the C++ runtime's own entry.
void PrepareRecords() {
    if (!ThrowCaptureWorks() && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 12888,
                        NGEventLog::CMessage(L"Could not initialize symbol handler %1")
                            << L"(throws are not seen: BaseCraft must be linked before the C++ runtime)");
    NPlat::WarmUpStackWalk();
    OpenSymbolReader();
}

// The thread that prepares the records, which the process's end waits for:
// ended meanwhile, the process would destroy the objects of the modules the
// thread still reads. Never destroyed, as the end's wait uses it.
struct CPreparing {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    unsigned process = 0; // a child made by fork has no such thread to wait for
};

CPreparing& Preparing() {
    static CPreparing* const s_preparing = new CPreparing;
    return *s_preparing;
}

void PrepareRecordsAndSayDone() {
    PrepareRecords();
    CPreparing& p = Preparing();
    std::lock_guard lock(p.lock);
    p.done = true;
    p.ended.notify_all();
}

// No longer than a few seconds: a thread stuck in a module must not keep the process.
void AwaitPreparedRecords() {
    CPreparing& p = Preparing();
    if (p.process != NPlat::CurrentProcessId()) return;
    std::unique_lock lock(p.lock);
    p.ended.wait_for(lock, std::chrono::seconds(5), [&] { return p.done; });
}

void Initialize() {
    t_initializing = true;
    // Opening the reader reads the headers of every module the process has
    // loaded, and the first throw their unwinding tables, some milliseconds
    // of a program's way to its first window: a thread of its own does it
    // meanwhile. A record read before the reader is open waits for it.
    Preparing().process = NPlat::CurrentProcessId();
    if (NPlat::RunDetached(PrepareRecordsAndSayDone))
        std::atexit(AwaitPreparedRecords);
    else
        PrepareRecords(); // no thread to be had
    s_breakOnException = ReadBreakOnException();
    PrepareFaultDumpCommand();
    InstallFaultHandlers();
    t_initializing = false;
}

} // namespace

bool ThreadHasHook() { return t_head != nullptr; }

void EnsureInitialized() {
    // A hook made while the settings are read (by the configuration code
    // itself) must not wait for the initialisation it is part of.
    if (t_initializing) return;
    std::call_once(s_initOnce, Initialize);
}

DWORD BreakOnExceptionCode() { return s_breakOnException.load(std::memory_order_relaxed); }

void Commit(const SRawRecord& raw) {
    CThreadData& d = ThreadData();
    d.raw = raw;
    d.built = false;
    NPlat::SetLastError(raw.code);
}

void CommitCurrent(const void* object) {
    const std::type_info* current = NPlat::CurrentExceptionType();
    if (const SRawRecord* pending = FindPendingThrow(object, current)) {
        Commit(*pending);
        return;
    }
    if (!current) {
        // Called outside a catch clause: the record stays what it was.
        return;
    }
    // An exception that did not come through a throw on this thread (one
    // passed on from another thread): no throw site to show.
    SRawRecord raw;
    raw.valid = true;
    raw.code = kCodeCppException;
    raw.type = current;
    raw.threadId = NPlat::CurrentThreadId();
    Commit(raw);
}

void WriteRecord() {
    using namespace NGEventLog;
    const CThreadData& d = BuiltData();
    if (IsBeingLogged(Warning)) {
        Log(Warning, 13534, CMessage(L"--- unexpected exception: stack trace dump ---"));
        for (const CString& line : d.stack) Log(Warning, 10539, CMessage(L"%1") << line);
        if (!d.context.IsEmpty()) Log(Warning, 10540, CMessage(L"%1") << d.context);
        if (!d.typeInfo.IsEmpty()) Log(Warning, 12889, CMessage(L"type-info of thrown variable: '%1'") << d.typeInfo);
    }
    if (IsBeingLogged(Error))
        Log(Error, 10546,
            CMessage(L"%1 on thread-id 0x%2") << d.reason << FormatString(L"%08x", NPlat::CurrentThreadId()));
}

CString CodeText(DWORD code) {
    if (code == kCodeFatalAppExit) return L"STATUS_FATAL_APP_EXIT";
    return NGUtil::StrError(code);
}

CString AddressText(const NPlat::SStackFrame& frame, unsigned codeSegment) {
    NPlat::SSymbol s;
    if (!NPlat::LookupSymbol(frame, &s)) return L"<UNKNOWN>";
    CString module = CString::FromUtf8(s.module);
    const int slash = module.ReverseFind(L'/');
    if (slash >= 0) module = module.Mid(slash + 1);
    CString text = module.IsEmpty() ? CString(L"<UNKNOWN>") : module;
    text.AppendFormat(L" at %04X:%0*llX", codeSegment, static_cast<int>(sizeof(void*) * 2),
                      static_cast<unsigned long long>(frame.pc));
    if (!s.function.empty()) {
        text += L", " + CString::FromUtf8(s.function);
        if (s.functionOffset) text.AppendFormat(L"+%llu byte(s)", static_cast<unsigned long long>(s.functionOffset));
    }
    if (!s.file.empty()) {
        text.AppendFormat(L", %s, line %d", CString::FromUtf8(s.file), s.line);
        if (s.lineOffset) text.AppendFormat(L"+%llu byte(s)", static_cast<unsigned long long>(s.lineOffset));
    }
    return text;
}

CString ProgramFileName() {
    static const CString name = [] {
        CString path = NPlat::GetModuleFileName(nullptr);
        const int slash = path.ReverseFind(L'/');
        return slash >= 0 ? path.Mid(slash + 1) : path;
    }();
    return name;
}

} // namespace NGCrashHandler::NDetail

using namespace NGCrashHandler::NDetail;

CExceptionHook::CExceptionHook() : m_pPrev(t_head), m_nUncaught(std::uncaught_exceptions()) {
    EnsureInitialized();
    NGCrashHandler::PrepareThread();
    t_head = this;
}

CExceptionHook::~CExceptionHook() {
    // Destroyed by unwinding: the exception in flight passes this hook
    // without a catch clause beside it.
    if (std::uncaught_exceptions() > m_nUncaught && PendingThrow().valid) Commit(PendingThrow());
    t_head = m_pPrev;
}

namespace NGCrashHandler {

void PrepareThread() {
    if (t_threadPrepared) return;
    t_threadPrepared = NPlat::EnsureAltSignalStack();
}

void HandleMiscException() {
    CommitCurrent(nullptr);
    WriteRecord();
    // The original system could not go on after a stack overflow; such a
    // record is never made for a caught exception here, as a fault ends the
    // process before any catch clause.
    if (_exception_code() == kCodeStackOverflow && std::current_exception()) throw;
}

namespace {

void MiscFor(const void* object) {
    CommitCurrent(object);
    WriteRecord();
}

} // namespace

void HandleCGException(const CGException& e) {
    MiscFor(dynamic_cast<const void*>(&e));
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10543, NGEventLog::CMessage(L"Caught CGException\n%1") << e.ToString());
}

void HandleCGExceptionWrapComError(const CGExceptionWrapComError& e) {
    MiscFor(dynamic_cast<const void*>(&e));
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 13518,
                        NGEventLog::CMessage(L"Caught CCOMException\n%1, hr = %2")
                            << e.ToString() << FormatString(L"%d", static_cast<int>(e.GetHResult())));
}

void HandleCException(CException* e) {
    MiscFor(nullptr);
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10544,
                        NGEventLog::CMessage(L"Caught MFC exception\n%1") << (e ? GetMFCErrorMessage(*e) : CString()));
    if (e) e->Delete();
}

void HandleComError(_com_error& e) {
    MiscFor(&e);
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) {
        CString text;
        if (IErrorInfo* info = e.ErrorInfo()) {
            info->GetDescription(&text);
            info->Release();
        } else {
            text = NGUtil::StrError(NGUtil::SystemTextCode(e.Error()));
        }
        NGEventLog::Log(NGEventLog::Error, 10545, NGEventLog::CMessage(L"Caught _com_error exception\n%1") << text);
    }
}

CString GetReason() { return BuiltData().reason; }
CString GetContext() { return BuiltData().context; }
CString GetTypeInfo() { return BuiltData().typeInfo; }
const RG<CString>& GetStackTrace() { return BuiltData().stack; }
DWORD _exception_code() { return BuiltData().code; }

} // namespace NGCrashHandler
