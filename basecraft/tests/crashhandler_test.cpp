/*
 * Runs code that throws, faults or overflows the stack, then compares what the crash handler
 * logged, entry by entry, with what is expected for that kind of failure. Exceptions that the
 * process survives are thrown in-process, in a CWorkThrob or a bare thread, and scenarios such as
 * a fault or an abort run in a separate probe program whose exit code, signal, output and log are
 * examined. Log entries are picked out by their numeric ids, so the order of ids and the text
 * under each id carry most of the checks. A log is parsed only after the thread or probe that
 * wrote it has ended.
 */
#include "basecraft/crashhandler.h"
#include "basecraft/crashhandler_guard.h"
#include "basecraft/exceptions.h"
#include "basecraft/sysutil.h"
#include "basecraft/tests/crashhandler_probe_run.h"
#include "basecraft/tests/registry_fixture.h"
#include "basecraft/throb.h"
#include "platform/com.h"
#include "platform/exception.h"
#include "platform/lasterror.h"
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <pthread.h>
#include <regex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using NTest::FindEntry;
using NTest::Ids;
using NTest::ParseLog;
using NTest::SLogEntry;

namespace {

// Calls that stay calls: no inlining and no tail call, so that each level
// is a frame of its own.
volatile int g_sink = 0;

// Level1(0) arrives here with depth 2, so the throw is taken. Because the condition depends on an
// argument, the store below it remains an ordinary path of the function.
__attribute__((noinline)) void Level3(int depth) {
    if (depth >= 0) throw CGArgumentException(L"three frames deep");
    g_sink = depth;
}
// The volatile store after the call leaves this function with work still to do, so the call cannot
// become a jump that replaces this frame. Without it the middle level could be absent from the
// logged stack.
__attribute__((noinline)) void Level2(int depth) {
    Level3(depth + 1);
    g_sink = depth;
}
__attribute__((noinline)) void Level1(int depth) {
    Level2(depth + 1);
    g_sink = depth;
}

// Recurses depth times before it throws: an argument of 80 gives 81 frames of this function, more
// than the 50 lines that the handler records.
__attribute__((noinline)) void RecurseThenThrow(int depth) {
    if (depth == 0) throw std::runtime_error("bottom");
    RecurseThenThrow(depth - 1);
    g_sink = depth;
}

// A worker thread that runs one piece of work as its body, which the
// worker thread guards with the crash handler as every thread body is.
class CWorkThrob : public CGThrob {
public:
    explicit CWorkThrob(std::function<void()> work)
        : CGThrob(L"CrashTest", L"CRT", COINIT_MULTITHREADED), m_work(std::move(work)) {}
    // Written by the worker and read by the thread that started it. It stays 0 if Main is never
    // entered.
    std::atomic<DWORD> m_threadId{0};

protected:
    int Main() override {
        // Stored before the work runs, because work that throws leaves Main at once and nothing
        // after it would be executed.
        m_threadId = NPlat::CurrentThreadId();
        m_work();
        return 0;
    }

private:
    // Own copy of the callable. Lambdas that capture by reference still refer to the test's
    // locals, which is why RunInWorker waits for the thread before it returns.
    std::function<void()> m_work;
};

// The id of the thread the work ran on.
DWORD RunInWorker(const std::function<void()>& work) {
    ref_ptr<CWorkThrob> thread(new CWorkThrob(work));
    EXPECT_TRUE(thread->CreateThreadEx(nullptr, false));
    // The wait has to come before the id is read and before the caller parses the log, since both
    // are written while the worker runs.
    EXPECT_TRUE(thread->IsThreadTerminated(INFINITE_TICK));
    return thread->m_threadId;
}

// The ids the handlers write, in the order they were logged.
std::vector<int> HandlerIds(const std::vector<SLogEntry>& entries) {
    // Entries with other ids are dropped, so unrelated log lines cannot upset the comparisons of
    // order. Repeated ids are kept: a stack of five frames yields 10539 five times.
    static const std::vector<int> kIds = {13534, 10539, 10540, 12889, 10546, 10543, 13518, 10544, 10545};
    std::vector<int> ids;
    for (int id : Ids(entries))
        if (std::find(kIds.begin(), kIds.end(), id) != kIds.end()) ids.push_back(id);
    return ids;
}

// Collects the texts logged under one id in log order, so for 10539 index 0 is the innermost
// frame. The result is empty if the id was not logged.
std::vector<std::string> Texts(const std::vector<SLogEntry>& entries, int id) {
    std::vector<std::string> texts;
    for (const auto& e : entries)
        if (e.id == id) texts.push_back(e.text);
    return texts;
}

class CCrashHandlerTest : public NTest::CRegistryTest {
protected:
    // Parses the file anew at each call, so a result taken earlier does not grow with later
    // entries.
    std::vector<SLogEntry> Log() const { return ParseLog(m_logPath); }

    // Must stay declared before m_log: members are initialized in the order of declaration, and
    // the capture is constructed from this path.
    std::string m_logPath = m_dir / "crash.log";
    NTest::CLogCapture m_log{m_logPath};
};

// A frame line: "CS:address module at CS:address, function+n byte(s), file, line n",
// or "CS:address <UNKNOWN>" outside every module.
// Groups: 1 segment, 2 address, 3 module, 4 function, 5 file, 6 line.
const std::regex kFrameLine(
    R"(^([0-9A-F]{4}):([0-9A-F]+) (\S+)(?: at \1:\2(?:, (.*?)(?:\+\d+ byte\(s\))?)?(?:, ([^,]+), line (\d+)(?:\+\d+ byte\(s\))?)?)?$)");

TEST_F(CCrashHandlerTest, ExceptionThreeFramesDeepIsLoggedWithStackTypeAndReason) {
    const DWORD worker = RunInWorker([] { Level1(0); });
    const auto entries = Log();

    // The handler's lines in their order: header, frames, registers, type, reason, the handler's own line.
    const std::vector<int> ids = HandlerIds(entries);
    // One header, at least three frames and four closing lines make eight.
    ASSERT_GE(ids.size(), 8u);
    EXPECT_EQ(ids.front(), 13534);
    // Index 0 is the header, so i starts at the first frame and stops at the first id that is no
    // frame line. With five frames it stops at 6, and i - 1 gives the five back.
    std::size_t i = 1;
    while (i < ids.size() && ids[i] == 10539) ++i;
    EXPECT_GE(i - 1, 3u) << "at least the three levels";
    const std::vector<int> tail(ids.begin() + static_cast<long>(i), ids.end());
    EXPECT_EQ(tail, (std::vector<int>{10540, 12889, 10546, 10543}));

    const std::vector<std::string> frames = Texts(entries, 10539);
    ASSERT_GE(frames.size(), 3u);
    // Innermost first, the reverse of the order of the calls: the function that threw heads the
    // stack.
    const char* levels[] = {"Level3(int)", "Level2(int)", "Level1(int)"};
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(frames[static_cast<std::size_t>(k)].find(levels[k]), std::string::npos)
            << frames[static_cast<std::size_t>(k)];

    // Every frame of this program names its function.
    char self[4096] = {};
    // readlink writes no terminating zero. The array is zeroed and one byte is held back, so the
    // path ends properly even if it fills the rest.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string exe = self;
    const std::string exeLeaf = exe.substr(exe.rfind('/') + 1);
    int ours = 0;
    for (const std::string& f : frames) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(f, m, kFrameLine)) << f;
        // Frames in shared libraries are skipped, since whether a function name can be found there
        // depends on the symbols installed on the machine.
        if (m[3].str() != exeLeaf) continue;
        ++ours;
        EXPECT_TRUE(m[4].matched) << "no function in " << f;
    }
    EXPECT_GE(ours, 3);

    // The middle level against addr2line: function, file and line.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(frames[1], m, kFrameLine));
    // Group 2 is the address as hexadecimal digits without a prefix, hence the base of 16.
    const auto pc = static_cast<std::uintptr_t>(std::stoull(m[2].str(), nullptr, 16));
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&Level2), &info), 0);
    // The address in a caller's frame is the return address, just past the call. Taking off one
    // byte lands inside the call instruction, so the line found is that of the call to Level3 and
    // not of the store after it. Subtracting the load base gives the offset that addr2line expects
    // for a position-independent executable.
    const std::uintptr_t offset = pc - 1 - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    std::string peer;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%zx", static_cast<std::size_t>(offset));
    // With -f the function name comes on the first line and file:line on the second; -C demangles
    // the name so that it reads like the handler's.
    ASSERT_EQ(NTest::Run("addr2line -f -C -e '" + exe + "' " + hex, &peer), 0);
    const std::string peerFunction = peer.substr(0, peer.find('\n'));
    EXPECT_EQ(m[4].str(), peerFunction);
    ASSERT_TRUE(m[6].matched) << "no line in " << frames[1];
    std::string peerLine = peer.substr(peer.find('\n') + 1);
    // Cuts at a space as well as at the line end, because addr2line may append a note such as
    // "(discriminator 2)" after the line number.
    peerLine = peerLine.substr(0, peerLine.find_first_of(" \n"));
    // Searches from the right, so a colon within the path does not split it. The part from this
    // colon on, such as ":43", is compared with the logged line number.
    const std::size_t colon = peerLine.rfind(':');
    ASSERT_NE(colon, std::string::npos) << peerLine;
    // Build paths may hold parts such as "a/../b", which normalizing turns into "b" before the
    // comparison with the logged file name.
    const std::string peerFile = std::filesystem::path(peerLine.substr(0, colon)).lexically_normal().string();
    EXPECT_EQ(m[5].str() + ":" + m[6].str(), peerFile + peerLine.substr(colon));

#if defined(__x86_64__)
    // The registers are those of the throw site.
    const std::string context = Texts(entries, 10540).at(0);
    std::smatch first;
    ASSERT_TRUE(std::regex_match(frames[0], first, kFrameLine));
    EXPECT_EQ(context.rfind("RAX=", 0), 0u) << context;
    // The logged instruction pointer has to equal the address in the first frame line, which ties
    // the register dump to the same place as the stack.
    EXPECT_NE(context.find("RIP=" + first[2].str()), std::string::npos) << context;
#endif

    EXPECT_EQ(FindEntry(entries, 12889)->text, "type-info of thrown variable: 'class CGArgumentException'");
    char tid[16];
    // The reason line carries the thread id twice, in upper case near its start and in lower case
    // at its end. An id of 6699 is expected as 00001A2B and then as 00001a2b.
    std::snprintf(tid, sizeof tid, "%08x", worker);
    char tidUpper[16];
    std::snprintf(tidUpper, sizeof tidUpper, "%08X", worker);
    const std::string reason = FindEntry(entries, 10546)->text;
    EXPECT_EQ(reason.rfind(exeLeaf + " caused an MS_CPP_EXCEPTION on thread-id 0x" + tidUpper + " in module " +
                               exeLeaf + " at ",
                           0),
              0u)
        << reason;
    EXPECT_NE(reason.find("Level3(int)"), std::string::npos) << reason;
    const std::string ending = std::string(" on thread-id 0x") + tid;
    // Compares the tail of the line, so the worker's id must be the last thing in it.
    EXPECT_EQ(reason.substr(reason.size() - ending.size()), ending);
    EXPECT_EQ(FindEntry(entries, 10543)->text,
              "Caught CGException\n" + CGArgumentException(L"three frames deep").ToString().ToUtf8());
}

// Heap object that counts its own references: the count starts at 1 for the creator and the object
// deletes itself when it reaches 0. It must therefore be made with new and not be used after the
// last Release. The count is a plain integer, so references must not be taken or released by two
// threads at once.
class CErrorInfo : public IErrorInfo {
public:
    explicit CErrorInfo(const wchar_t* text) : m_text(text) {}
    unsigned long AddRef() override { return ++m_refs; }
    unsigned long Release() override {
        // The new count is copied first, because m_refs no longer exists once the object has
        // deleted itself.
        const unsigned long n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    HRESULT GetDescription(CString* d) override {
        *d = m_text;
        return S_OK;
    }
    HRESULT GetSource(CString* s) override {
        *s = L"test";
        return S_OK;
    }

private:
    CString m_text;
    unsigned long m_refs = 1;
};

TEST_F(CCrashHandlerTest, EachKindOfExceptionReachesItsHandler) {
    // One way to throw and the log it should leave. An empty text means that the text under id is
    // not compared, as for the two cases that end with the general 10546 line.
    struct SCase {
        const char* name;
        std::function<void()> work;
        std::string type; // the type line, empty: none
        int id; // the handler's own line, 10546 for the catch-all
        std::string text; // its text
    };
    // Built from the same arguments as the exception thrown by pointer below, so the expected
    // message can be computed without touching the thrown object.
    const CFileException fileError(CFileException::fileNotFound, ENOENT, L"/no/such/file");
    // The expected texts are mostly computed with the same functions that format errors elsewhere,
    // so they follow the system's own error texts. The hr of the first case is E_FAIL, 0x80004005,
    // printed as a signed 32-bit number: 2147500037 - 4294967296 = -2147467259.
    const std::vector<SCase> cases = {
        {"wrapped COM error", [] { throw CGExceptionWrapComError(E_FAIL, L"wrapped", nullptr); },
         "class CGExceptionWrapComError", 13518,
         "Caught CCOMException\n" + CGExceptionWrapComError(E_FAIL, L"wrapped", nullptr).ToString().ToUtf8() +
             ", hr = -2147467259"},
        {"CGException", [] { throw CGArgumentOutOfRangeException(L"too big"); }, "class CGArgumentOutOfRangeException",
         10543, "Caught CGException\n" + CGArgumentOutOfRangeException(L"too big").ToString().ToUtf8()},
        {"framework exception",
         [] { throw new CFileException(CFileException::fileNotFound, ENOENT, L"/no/such/file"); }, "CFileException*",
         10544, "Caught MFC exception\n" + GetMFCErrorMessage(fileError).ToUtf8()},
        {"_com_error with text", [] { throw _com_error(E_INVALIDARG, new CErrorInfo(L"the argument is wrong")); },
         "class _com_error", 10545, "Caught _com_error exception\nthe argument is wrong"},
        {"_com_error without text", [] { throw _com_error(E_OUTOFMEMORY); }, "class _com_error", 10545,
         "Caught _com_error exception\n" + NGUtil::StrError(NGUtil::SystemTextCode(E_OUTOFMEMORY)).ToUtf8()},
        {"standard exception", [] { throw std::out_of_range("index"); }, "class std::out_of_range", 10546, ""},
        {"int", [] { throw 42; }, "int", 10546, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an emptied log that is set as the log file again. Otherwise the
        // entries of an earlier case could satisfy the checks of a later one.
        NTest::WriteFile(m_logPath, "");
        g_logstrm.SetFileName(CString::FromUtf8(m_logPath));
        RunInWorker(c.work);
        const auto entries = Log();
        const std::vector<int> ids = HandlerIds(entries);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), 13534);
        // A handler with a line of its own writes it after the common lines, so it comes last. For
        // std::out_of_range and int nothing follows the reason, and 10546 itself is the last id.
        EXPECT_EQ(ids.back(), c.id);
        const SLogEntry* type = FindEntry(entries, 12889);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->text, "type-info of thrown variable: '" + c.type + "'");
        if (!c.text.empty()) {
            EXPECT_EQ(FindEntry(entries, c.id)->text, c.text);
        }
        // Holds for all the cases, the thrown pointer and the plain int included, since each is
        // raised by a C++ throw.
        EXPECT_NE(FindEntry(entries, 10546)->text.find("caused an MS_CPP_EXCEPTION"), std::string::npos);
    }
}

TEST_F(CCrashHandlerTest, RecordChangesOnlyForExceptionsThatPassAHook) {
    // An exception that passes a hook whose frame it leaves without a catch
    // clause beside the hook is recorded too.
    std::thread([] {
        // The hook lives inside the try block, so unwinding destroys it before the catch clause is
        // entered. The record is read after that and must have outlived the hook.
        try {
            CExceptionHook hook;
            Level1(0);
        } catch (const CGException&) {}
        // Kept for the comparison further down, where the same text shows that a second, locally
        // handled exception did not replace the record.
        const CString reason = NGCrashHandler::GetReason();
        EXPECT_NE(reason.Find(L"Level3(int)"), -1) << reason.ToUtf8();
        EXPECT_EQ(NGCrashHandler::GetTypeInfo(), L"class CGArgumentException");
        EXPECT_EQ(NGCrashHandler::_exception_code(), NGCrashHandler::kCodeCppException);

        // Caught inside the hooked work: never reaches the hook.
        {
            // This hook's scope ends normally, because the logic_error is caught inside it.
            CExceptionHook hook;
            try {
                throw std::logic_error("handled where it happened");
            } catch (const std::logic_error&) {}
        }
        // An arbitrary marker. The two getters below run between setting it and reading it back,
        // so a getter that changed the last error would show up as another value.
        NPlat::SetLastError(1234);
        EXPECT_EQ(NGCrashHandler::GetReason(), reason);
        EXPECT_EQ(NGCrashHandler::GetTypeInfo(), L"class CGArgumentException");
        EXPECT_EQ(NPlat::GetLastError(), 1234u) << "reading the record keeps the last error";
    }).join();
}

// The guard catches every exception but the unwinding of a cancelled
// thread, which must go on through it (a catch-all that ends it ends the
// process): the thread ends cancelled, past the guard's caller.
TEST_F(CCrashHandlerTest, AGuardLetsTheUnwindingOfACancelledThreadPass) {
    // Static because the thread body must convert to a plain function pointer, which a lambda with
    // captures cannot do.
    static std::atomic<bool> caughtOther{false}, afterGuard{false};
    pthread_t thread;
    ASSERT_EQ(::pthread_create(
                  &thread, nullptr,
                  [](void*) -> void* {
                      // RunGuarded reports false when it stopped an exception, so caughtOther
                      // becomes true only if the guard caught this one.
                      caughtOther = !NGCrashHandler::RunGuarded([] { throw std::runtime_error("caught"); });
                      // With the default deferred mode, pthread_cancel only marks the thread as
                      // cancelled. The unwinding begins in pthread_testcancel, inside the guarded
                      // work, and so has to cross the guard's frame.
                      NGCrashHandler::RunGuarded([] {
                          ::pthread_cancel(::pthread_self());
                          ::pthread_testcancel();
                      });
                      // Reached only if the guard swallowed the cancellation and returned to its
                      // caller.
                      afterGuard = true;
                      return nullptr;
                  },
                  nullptr),
              0);
    void* result = nullptr;
    ASSERT_EQ(::pthread_join(thread, &result), 0);
    // A body that returned normally would have handed over nullptr, so this value shows that the
    // cancellation ran to its end.
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(caughtOther);
    EXPECT_FALSE(afterGuard);
}

TEST_F(CCrashHandlerTest, DeepRecursionRecordsFiftyStackLines) {
    std::thread([] {
        NGCrashHandler::RunGuarded([] { RecurseThenThrow(80); });
        // The 81 recursive frames alone exceed the limit, so the list must be exactly full. Entry
        // 0 is still the function that threw, which means that the outer end of the stack is the
        // part cut off.
        EXPECT_EQ(NGCrashHandler::GetStackTrace().GetSize(), NGCrashHandler::kMaxStackLines);
        EXPECT_NE(NGCrashHandler::GetStackTrace()[0].Find(L"RecurseThenThrow(int)"), -1);
        EXPECT_EQ(NGCrashHandler::GetTypeInfo(), L"class std::runtime_error");
    }).join();
    // The log must obey the same limit as the record kept in memory.
    const auto frames = Texts(Log(), 10539);
    EXPECT_EQ(frames.size(), 50u);
}

TEST_F(CCrashHandlerTest, ExceptionFromAnotherThreadIsRecordedWithoutStack) {
    // Filled by a thread that is joined before the worker starts, so the pointer needs no lock. It
    // keeps the exception object alive after the throwing thread has ended.
    std::exception_ptr fromElsewhere;
    std::thread([&] {
        try {
            throw std::invalid_argument("elsewhere");
        } catch (...) {
            fromElsewhere = std::current_exception();
        }
    }).join();
    // The rethrow happens in the worker, but the original throw and its stack belonged to a thread
    // that is gone. The type is still known because it travels with the exception object, so the
    // type line is expected while frame lines are not.
    RunInWorker([&] { std::rethrow_exception(fromElsewhere); });
    const auto entries = Log();
    EXPECT_EQ(Texts(entries, 10539).size(), 0u);
    EXPECT_EQ(FindEntry(entries, 12889)->text, "type-info of thrown variable: 'class std::invalid_argument'");
    EXPECT_NE(FindEntry(entries, 10546)->text.find("MS_CPP_EXCEPTION on thread-id 0x"), std::string::npos);
}

// ---- in a process of its own ------------------------------------------------

class CCrashProbeTest : public ::testing::Test {
protected:
    // Passes the scenario first, then the log path, then settings of the form "Name=value". It
    // returns how the probe ended, so a crash there does not take the test program with it.
    NTest::SProbeResult Probe(const std::string& scenario, std::vector<std::string> settings = {}) {
        std::vector<std::string> args{scenario, m_logPath};
        args.insert(args.end(), settings.begin(), settings.end());
        return NTest::RunProbe(args, m_dir.Path());
    }
    std::vector<SLogEntry> Log() const { return ParseLog(m_logPath); }
    // A dump command that writes the process id it was given to a file.
    std::string DumpRecorder() const { return "/bin/sh -c 'echo $0 > \"" + (m_dir / "dumped") + "\"'"; }

    NTest::CTempDir m_dir;
    std::string m_logPath = m_dir / "probe.log";
};

TEST_F(CCrashProbeTest, SegvInWorkerIsLoggedAndDumpedByGcore) {
    if (NTest::Run("command -v gcore >/dev/null 2>&1") != 0) GTEST_SKIP() << "gcore (package gdb) is not installed";
    const auto r = Probe("segv", {"CrashDump=gcore"});
    // Not having exited means that a signal ended the probe; the signal still has to be the
    // original SIGSEGV after logging and dumping are done.
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(r.signal, SIGSEGV) << r.output;
    const auto entries = Log();
    const SLogEntry* reason = FindEntry(entries, 10546);
    ASSERT_NE(reason, nullptr) << r.output;
    EXPECT_NE(reason->text.find("crashhandler_probe caused an EXCEPTION_ACCESS_VIOLATION on thread-id 0x"),
              std::string::npos)
        << reason->text;
    EXPECT_NE(reason->text.find("FaultInWorker()"), std::string::npos) << reason->text;
    const auto frames = Texts(entries, 10539);
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(frames[0].find("FaultInWorker()"), std::string::npos) << frames[0];
    EXPECT_EQ(FindEntry(entries, 12889), nullptr) << "no type line for a fault";
    ASSERT_NE(FindEntry(entries, 10563), nullptr);
    // The process id is appended to the configured command, and the line gives the command as run
    // with its result. For process 4711 it reads "gcore 4711 returned 0".
    EXPECT_EQ(FindEntry(entries, 10564)->text, "gcore " + std::to_string(r.pid) + " returned 0");
    // gcore names its output "core." followed by the process id unless told otherwise.
    EXPECT_TRUE(NTest::Exists(m_dir / ("core." + std::to_string(r.pid)))) << r.output;
    // The raw report that needs no allocation reached the error stream first.
    EXPECT_NE(r.output.find("fatal signal SIGSEGV"), std::string::npos) << r.output;
}

TEST_F(CCrashProbeTest, StackOverflowIsReportedWithoutStack) {
    const auto r = Probe("overflow");
    EXPECT_EQ(r.signal, SIGSEGV) << r.output;
    const auto entries = Log();
    const SLogEntry* reason = FindEntry(entries, 10546);
    ASSERT_NE(reason, nullptr) << r.output;
    EXPECT_NE(reason->text.find("caused an EXCEPTION_STACK_OVERFLOW"), std::string::npos) << reason->text;
    // A reason without frames is the expected result here, whereas the ordinary fault above must
    // log its stack.
    EXPECT_TRUE(Texts(entries, 10539).empty());
    EXPECT_EQ(FindEntry(entries, 10563), nullptr) << "no dump command configured";
}

// Varies two settings independently: whether the filter is installed and which dump command is
// set. Filter lines and dump results are checked separately, so a filter that works without a dump
// is told apart from no filter at all.
TEST_F(CCrashProbeTest, UncaughtExceptionReachesTheFilterOnlyWhenInstalled) {
    struct SCase {
        const char* name;
        std::vector<std::string> settings;
        bool filter;
        std::string dumpResult; // the end of the 10564 line; empty: no dump command ran
    };
    const std::vector<SCase> cases = {
        {"filter and dump", {"InstallExceptionHandler=1", "CrashDump=" + DumpRecorder()}, true, " returned 0"},
        {"filter without dump", {"InstallExceptionHandler=1", "CrashDump="}, true, ""},
        {"no filter", {"InstallExceptionHandler=0", "CrashDump=" + DumpRecorder()}, false, ""},
        {"unusable dump command",
         {"InstallExceptionHandler=1", "CrashDump=gcore \"-o"},
         true,
         " returned -1 (the command has an unbalanced quote)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(m_logPath.c_str());
        ::unlink((m_dir / "dumped").c_str());
        const auto r = Probe("uncaught", c.settings);
        // The process is expected to abort in all four cases; the filter adds log lines and a dump
        // but does not keep the program alive.
        EXPECT_EQ(r.signal, SIGABRT) << r.output;
        const auto entries = Log();
        const SLogEntry* head = FindEntry(entries, 10565);
        EXPECT_EQ(head != nullptr, c.filter);
        EXPECT_EQ(FindEntry(entries, 10568) != nullptr, c.filter);
        if (head) {
            EXPECT_TRUE(std::regex_match(head->text, std::regex("0xe06d7363: unhandled exception at 0x[0-9a-f]{8,}")))
                << head->text;
            EXPECT_EQ(Texts(entries, 10566).size(), 2u);
        }
        const SLogEntry* result = FindEntry(entries, 10564);
        // A command that cannot be parsed still leaves a result line, with -1 and the cause. Only
        // an empty command or a missing filter leaves none.
        EXPECT_EQ(result != nullptr, !c.dumpResult.empty());
        if (result) {
            // Only the end is compared, because the start holds the command, with a temporary path
            // and process id that differ from run to run.
            EXPECT_EQ(result->text.substr(result->text.size() - c.dumpResult.size()), c.dumpResult) << result->text;
        }
        const bool dumped = NTest::Exists(m_dir / "dumped");
        EXPECT_EQ(dumped, c.dumpResult == " returned 0");
        if (dumped) {
            // The process id is the first argument after the script of "sh -c", which the shell
            // takes as $0. The newline comes from echo.
            EXPECT_EQ(NTest::ReadFile(m_dir / "dumped"), std::to_string(r.pid) + "\n");
        }
    }
}

TEST_F(CCrashProbeTest, DumpCatchAllLogsRunsTheDumpAndGoesOn) {
    const auto r = Probe("catchall", {"CrashDump=" + DumpRecorder()});
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("went on"), std::string::npos);
    const auto entries = Log();
    // The catch-all line is looked up under id -1 rather than under a message number of its own.
    const SLogEntry* line = FindEntry(entries, -1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, "Unknown exception (probe) - Last Error = 2 (No such file or directory)");
    // The recorder ran with the probe's own id although the probe went on and exited normally, so
    // a dump does not require a crash.
    EXPECT_EQ(NTest::ReadFile(m_dir / "dumped"), std::to_string(r.pid) + "\n");
}

TEST_F(CCrashProbeTest, BreakOnExceptionBreaksOnlyForItsCode) {
    // The probe counts the breaks it receives and exits with that number.
    EXPECT_EQ(Probe("break", {"BreakOnException=0xE06D7363"}).exitCode, 1);
    EXPECT_EQ(Probe("break", {"BreakOnException=0xC0000005"}).exitCode, 0);
}

TEST_F(CCrashProbeTest, PureCallIsLoggedAndBreaks) {
    const auto r = Probe("purecall");
    // The break point ends the probe with SIGTRAP, so the log entry has to be written before the
    // break.
    EXPECT_EQ(r.signal, SIGTRAP) << r.output;
    const auto entries = Log();
    const SLogEntry* line = FindEntry(entries, 10562);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, "pure virtual function call - generating break point");
}

} // namespace
