// Interrupts from other threads while the host runs, rebuilds and releases
// its engines: the host must neither race nor touch a released engine.
#include "macrohost/eval.h"
#include "macrohost/tests/scripttest.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Each language: a handler that counts for a while, one that never ends.
const struct {
    COstrelScript::EScriptLang lang;
    const wchar_t* counting;
    const wchar_t* endless;
} kLanguages[] = {
    {COstrelScript::JSCRIPT,
     L"var n = 0; function Rule::Evaluate() { for (var i = 0; i < 2000; i++) n++; return true; }",
     L"function Rule::Evaluate() { for (;;) {} }"},
    {COstrelScript::VBSCRIPT,
     L"n = 0\nFunction Rule_Evaluate\nFor i = 1 To 2000 : n = n + 1 : Next\nRule_Evaluate = True\nEnd Function",
     L"Function Rule_Evaluate\nOn Error Resume Next\nDo : Loop\nEnd Function"},
};

TEST(ScriptInterrupts, RaceTheEnginesRelease) {
    for (const auto& language : kLanguages) {
        auto* eval = new COstrelScriptEval;
        eval->AddRef();
        ASSERT_TRUE(eval->Init(language.lang, CString(), 0));
        ref_ptr<COstrelScriptError> error;
        ASSERT_TRUE(eval->ParseAndRun(language.counting, &error));
        std::atomic<bool> stop{false};
        ref_ptr<IInterruptable> target(eval);
        std::thread interrupter([&] {
            while (!stop.load()) {
                target->Interrupt();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        // An evaluation either answers the rule or is stopped as a time-out;
        // a stopped one rebuilds the engine for the next. At least 200 run,
        // and more until one was stopped.
        int failures = 0;
        const auto end = std::chrono::steady_clock::now() + NTest::kDeadline;
        for (int i = 0; i < 200 || (failures == 0 && std::chrono::steady_clock::now() < end); ++i) {
            bool answer = false;
            ref_ptr<COstrelScriptError> failure;
            if (eval->Evaluate(&answer, &failure)) {
                EXPECT_TRUE(answer);
                continue;
            }
            ++failures;
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->GetText(), L"Script error Timeout occurred");
        }
        stop = true;
        interrupter.join();
        EXPECT_GT(failures, 0) << "no evaluation was interrupted";
        // Left alone, the rebuilt engine answers again: at the second call at
        // the latest, as an interrupt sent after the last one may still stop
        // the first.
        bool answer = false;
        ref_ptr<COstrelScriptError> failure;
        const bool first = eval->Evaluate(&answer, &failure);
        EXPECT_TRUE(first || eval->Evaluate(&answer, &failure)) << (failure ? failure->GetText().ToUtf8() : "");
        EXPECT_TRUE(answer);
        target = ref_ptr<IInterruptable>();
        eval->Release();
    }
}

// The time-out processor's own thread interrupting short time-outs.
TEST(ScriptInterrupts, ShortTimeOutsOnTheProcessorsThread) {
    for (const auto& language : kLanguages) {
        for (int i = 0; i < 20; ++i) {
            auto* eval = new COstrelScriptEval;
            eval->AddRef();
            ASSERT_TRUE(eval->Init(language.lang, CString(), 5));
            ref_ptr<COstrelScriptError> error;
            // On a loaded machine even the parse may outlast 5 ms: then it is the
            // parse that is stopped.
            bool answer = false;
            if (eval->ParseAndRun(language.endless, &error)) {
                EXPECT_FALSE(eval->Evaluate(&answer, &error));
            }
            ASSERT_TRUE(error);
            EXPECT_EQ(error->GetText(), L"Script error Timeout occurred");
            eval->Release();
        }
    }
}

// Quick calls for several time-outs in a row, then one that never ends: it
// is stopped after its own time-out, neither sooner for the calls before
// it nor much later.
TEST(ScriptInterrupts, AnEndlessCallAfterManyQuickOnesEndsAtItsTimeOut) {
    const struct {
        COstrelScript::EScriptLang lang;
        const wchar_t* script;
        const wchar_t* turn;
    } cases[] = {
        {COstrelScript::JSCRIPT,
         L"var endless = false; function Rule::Evaluate() { if (endless) for (;;) {} return true; }",
         L"endless = true;"},
        {COstrelScript::VBSCRIPT,
         L"endless = False\nFunction Rule_Evaluate\nIf endless Then\nDo : Loop\nEnd If\nRule_Evaluate = True\n"
         L"End Function",
         L"endless = True"},
    };
    // Long enough that no quick call reaches it on a loaded machine.
    constexpr auto kTimeOut = std::chrono::milliseconds(1000);
    for (const auto& c : cases) {
        auto* eval = new COstrelScriptEval;
        eval->AddRef();
        const std::unique_ptr<COstrelScriptEval, void (*)(COstrelScriptEval*)> release(
            eval, [](COstrelScriptEval* e) { e->Release(); });
        ASSERT_TRUE(eval->Init(c.lang, CString(), static_cast<unsigned long>(kTimeOut.count())));
        ref_ptr<COstrelScriptError> error;
        ASSERT_TRUE(eval->ParseAndRun(c.script, &error));
        bool answer = false;
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(eval->Evaluate(&answer, &error)) << i << ": " << Text(error);
        ASSERT_TRUE(eval->ParseAndRun(c.turn, &error));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(eval->Evaluate(&answer, &error));
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetText(), L"Script error Timeout occurred");
        EXPECT_GE(took, kTimeOut - std::chrono::milliseconds(30));
        EXPECT_LT(took, 10 * kTimeOut);
    }
}

} // namespace
