// Hostile scripts end at their time-out or at the heap bound with a script
// error and leave the host working: long built-ins in loops, buffers past
// the bound, and deep recursion on a thread with a small stack.
#include "basecraft/gkey.h"
#include "macrohost/script.h"
#include "macrohost/tests/scripttest.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>

// Named: the unity build joins the tests' anonymous namespaces.
namespace scriptlimits_test {

constexpr unsigned long kTimeOutMs = 3000;
// Scripts that must end at the heap bound get time enough for a loaded
// machine to hand out the pages: the bound, not the clock, is under test.
constexpr unsigned long kPatientMs = 60000;
// A few times the time-out: what a loaded machine may add to it.
constexpr auto kGenerous = std::chrono::seconds(15);

const char* const kTimedOut = "Script error Timeout occurred";
const char* const kHeapBound = "Script error Out of memory: the script needs more than its heap limit of 256 MiB(7)";

struct Outcome {
    bool ran;
    std::string error;
};

// Runs the text in a new host with the time-out; the error's text up to its line.
Outcome RunScript(COstrelScript::EScriptLang lang, const wchar_t* text, unsigned long timeout = kTimeOutMs) {
    Held<COstrelScript> host;
    EXPECT_TRUE(host->Init(lang, timeout));
    ref_ptr<COstrelScriptError> error;
    const bool ran = host->ParseAndRun(text, &error);
    std::string shown = error ? Text(error) : std::string();
    shown = shown.substr(0, shown.find(" in line"));
    // The host lives on: a new text runs in a new engine.
    ref_ptr<COstrelScriptError> later;
    EXPECT_TRUE(host->ParseAndRun(lang == COstrelScript::JSCRIPT ? L"var after = 1;" : L"after = 1", &later))
        << Text(later);
    return {ran, shown};
}

TEST(ScriptLimits, LongBuiltInsAndBigBuffersEndAtTheTimeOutOrTheHeapBound) {
    // Which of the two a text doubling meets first depends on how fast the
    // system hands out pages.
    const char* const kEither = "";
    const struct {
        const char* what;
        const wchar_t* script;
        const char* error;
    } cases[] = {
        {"a text doubling", L"var s = 'x'; for (;;) s += s;", kEither},
        {"a text doubling inside try/catch", L"var s = 'x'; for (;;) { try { s += s; } catch (e) {} }", kTimedOut},
        {"join in a loop",
         L"var a = []; for (var i = 0; i < 200000; i++) a.push('abcdefgh');\nfor (;;) a.join(',');", kTimedOut},
        {"64 MiB typed arrays in a loop", L"for (;;) new Uint8Array(64 * 1024 * 1024);", kTimedOut},
        {"two 1 GiB buffers", L"var a = new ArrayBuffer(1 << 30), b = new ArrayBuffer(1 << 30);", kHeapBound},
        {"a 1 GiB repeat", L"var s = 'abcd'.repeat(1 << 28);", kHeapBound},
    };
    for (const auto& c : cases) {
        const unsigned long timeout = c.error == kHeapBound ? kPatientMs : kTimeOutMs;
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = RunScript(COstrelScript::JSCRIPT, c.script, timeout);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(timeout) + kGenerous) << c.what;
        EXPECT_FALSE(outcome.ran) << c.what;
        if (c.error == kEither)
            EXPECT_TRUE(outcome.error == kTimedOut || outcome.error == kHeapBound) << c.what << ": " << outcome.error;
        else
            EXPECT_EQ(outcome.error, c.error) << c.what;
    }
}

// VBScript keeps the same bounds: copies of big texts, arrays of them and
// long loops end at the heap bound or the time-out.
TEST(ScriptLimits, VbScriptEndsAtTheTimeOutOrTheHeapBound) {
    const char* const kEither = "";
    const struct {
        const char* what;
        const wchar_t* script;
        const char* error;
    } cases[] = {
        {"a text doubling", L"s = \"x\"\nDo\ns = s & s\nLoop", kEither},
        {"copies of a 64 MiB text", L"Dim a(100)\ns = String(16000000, \"x\")\nFor i = 0 To 100\na(i) = s & \"\"\nNext", kHeapBound},
        {"copies in variables", L"s = Space(16000000)\nb = s\nc = s\nd = s\ne = s\nf = s\ng = s\nh = s\nk = s\nm = s\nn = s\no = s", kHeapBound},
        {"copies under On Error Resume Next",
         L"On Error Resume Next\nDim a(100)\nFor i = 0 To 100\na(i) = Space(16000000)\nNext\nDo\nLoop", kEither},
        {"a big array of texts", L"ReDim a(900000)\nFor i = 0 To 900000\na(i) = String(100, \"a\") & i\nNext", kEither},
        {"joins in a loop",
         L"ReDim a(200000)\nFor i = 0 To 200000\na(i) = \"abcdefgh\"\nNext\nDo\nx = Join(a, \",\")\nLoop", kTimedOut},
        // (A text small enough that one replace, which the time-out cannot
        // cut short, stays well within the margin on a loaded machine.)
        {"replaces in a loop", L"s = Space(2000000)\nDo\nt = Replace(s, \" \", \"ab\")\nLoop", kEither},
    };
    for (const auto& c : cases) {
        const unsigned long timeout = c.error == kHeapBound ? kPatientMs : kTimeOutMs;
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = RunScript(COstrelScript::VBSCRIPT, c.script, timeout);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(timeout) + kGenerous) << c.what;
        EXPECT_FALSE(outcome.ran) << c.what;
        // A single text also has a bound of its own, which may come first.
        if (c.error == kEither)
            EXPECT_TRUE(outcome.error == kTimedOut || outcome.error == kHeapBound ||
                        outcome.error == "Script error Out of memory(7)")
                << c.what << ": " << outcome.error;
        else
            EXPECT_EQ(outcome.error, c.error) << c.what;
    }
}

// The bound is a setting; within it a script may take what it needs.
TEST(ScriptLimits, TheHeapBoundIsASetting) {
    const wchar_t* const buffer = L"var a = new ArrayBuffer(48 * 1024 * 1024);";
    const wchar_t* const text = L"s = Space(12000000)"; // 48 MB of wide characters
    // The bound, not the time, is under test: a loaded machine may take
    // seconds to hand out the pages.
    const unsigned long patient = 60000;
    EXPECT_TRUE(RunScript(COstrelScript::JSCRIPT, buffer, patient).ran);
    EXPECT_TRUE(RunScript(COstrelScript::VBSCRIPT, text, patient).ran);
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"Scripting", true));
    ASSERT_TRUE(key.SetTagDWORD(L"HeapLimitMB", 32));
    const Outcome js = RunScript(COstrelScript::JSCRIPT, buffer, patient);
    const Outcome vb = RunScript(COstrelScript::VBSCRIPT, text, patient);
    key.DeleteTag(L"HeapLimitMB");
    for (const Outcome& outcome : {js, vb}) {
        EXPECT_FALSE(outcome.ran);
        EXPECT_EQ(outcome.error, "Script error Out of memory: the script needs more than its heap limit of 32 MiB(7)");
    }
}

// Runs work on a new thread with a stack of that size.
void OnThreadWithStack(std::size_t stack, std::function<void()> work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stack), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(ScriptLimits, DeepRecursionOnASmallStackEndsInAScriptError) {
    const struct {
        COstrelScript::EScriptLang lang;
        const wchar_t* script;
        const char* error;
    } cases[] = {
        {COstrelScript::VBSCRIPT, L"Function F(n)\nF = F(n + 1)\nEnd Function\nF 1",
         "Script error Out of stack space(28)"},
        {COstrelScript::VBSCRIPT, L"Function F(n)\nF = 1 + (2 * (3 + F(n + 1)))\nEnd Function\nx = F(1)",
         "Script error Out of stack space(28)"},
        // Through a built-in, the engine recurses natively.
        {COstrelScript::JSCRIPT, L"function f() { return [1].map(f); }\nf();", "Script error C stack"},
    };
    for (const auto& c : cases) {
        Outcome outcome{};
        OnThreadWithStack(1 << 20, [&] { outcome = RunScript(c.lang, c.script); });
        EXPECT_FALSE(outcome.ran) << CString(c.script).ToUtf8();
        EXPECT_EQ(outcome.error.substr(0, std::string(c.error).size()), c.error) << outcome.error;
    }
}

} // namespace scriptlimits_test
