// Rule evaluators over JScript: answers, the evaluators' own error texts,
// the rebuilt engine after a failure, the parameterised evaluator, and the
// access-check rule over a data set.
#include "macrohost/dcmset.h"
#include "macrohost/eval.h"
#include "macrohost/tests/scripttest.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// One table of what a rule answers and of every error text it can end in:
// the script's own errors (found when parsed or when run) and the
// evaluator's (no handler, no value, a value that is no boolean).
TEST(RuleEvaluator, AnswersAndErrorsByWhatTheHandlerReturns) {
    const char* const nonBoolean = "Script error function Rule::Evaluate() returned non-boolean type";
    const char* const missing =
        "Script error Missing 'function Rule::Evaluate()' implementation, or it did not return any value";
    const struct {
        const wchar_t* item; // empty: the default, "Rule"
        const wchar_t* body; // of the handler of Rule; null: the script is in text
        const wchar_t* text;
        bool parses;
        bool ok;
        bool answer;
        const char* error;
    } cases[] = {
        {L"", L"return true;", nullptr, true, true, true, ""},
        {L"", L"return false;", nullptr, true, true, false, ""},
        {L"", L"return 0;", nullptr, true, true, false, ""},
        {L"", L"return -7;", nullptr, true, true, true, ""},
        {L"", L"return 2147483647;", nullptr, true, true, true, ""},
        {L"", L"return 0.5;", nullptr, true, false, false, nonBoolean},
        {L"", L"return 4294967296;", nullptr, true, false, false, nonBoolean},
        {L"", L"return 'yes';", nullptr, true, false, false, nonBoolean},
        {L"", L"return null;", nullptr, true, false, false, nonBoolean},
        {L"", L"return {};", nullptr, true, false, false, nonBoolean},
        {L"", L"return [true];", nullptr, true, false, false, nonBoolean},
        {L"", L"return function () {};", nullptr, true, false, false, nonBoolean},
        {L"", L"return log;", nullptr, true, false, false, nonBoolean},
        {L"", L"return undefined;", nullptr, true, false, false, missing},
        {L"", L"var x = 1;", nullptr, true, false, false, missing},
        // an error without a code: no parentheses
        {L"", L"throw new Error('refused');", nullptr, true, false, false,
         "Script error refused in line 3, column 1:\tthrow new Error('refused');"},
        // a syntax error on the third line
        {L"", nullptr, L"function Rule::Evaluate()\r\n{\r\n\treturn ;;) true;\r\n}", false, false, false,
         "Script error empty expression not allowed in line 3, column 1:\treturn ;;) true;"},
        // an item called Check finds no handler of that name
        {L"Check", nullptr, L"function Rule::Evaluate() { return true; }", true, false, false,
         "Script error Missing 'function Check::Evaluate()' implementation, or it did not return any value"},
    };
    for (const auto& c : cases) {
        const CString script =
            c.body ? L"function Rule::Evaluate()\n{\n\t" + CString(c.body) + L"\n}\n" : CString(c.text);
        const std::string what = script.ToUtf8();
        Held<COstrelScriptEval> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::JSCRIPT, c.item, 0));
        ref_ptr<COstrelScriptError> error;
        ASSERT_EQ(eval->ParseAndRun(script, &error), c.parses) << what << Text(error);
        if (!c.parses) {
            EXPECT_EQ(Text(error), c.error) << what;
            continue;
        }
        bool answer = !c.answer;
        EXPECT_EQ(eval->Evaluate(&answer, &error), c.ok) << what;
        if (c.ok) {
            EXPECT_EQ(answer, c.answer) << what;
        } else {
            EXPECT_EQ(answer, !c.answer) << "the answer is not written";
            EXPECT_EQ(Text(error), c.error) << what;
        }
    }
}

// A failing handler hands out the engine's error and leaves a rebuilt engine
// in which the global code ran again.
TEST(RuleEvaluator, RebuildsTheEngineAfterAFailure) {
    Held<COstrelScriptEval> eval;
    ASSERT_TRUE(eval->Init(COstrelScript::JSCRIPT, CString(), 0));
    ref_ptr<COstrelScriptError> error;
    ASSERT_TRUE(eval->ParseAndRun(L"var calls = 0;\n"
                                  L"function Rule::Evaluate() {\n"
                                  L"  calls++;\n"
                                  L"  if (calls == 2) undefinedThing();\n"
                                  L"  return calls == 1;\n"
                                  L"}\n",
                                  &error))
        << Text(error);
    bool answer = false;
    ASSERT_TRUE(eval->Evaluate(&answer, &error));
    EXPECT_TRUE(answer);
    EXPECT_FALSE(eval->Evaluate(&answer, &error));
    EXPECT_EQ(Text(error), "Script error identifier 'undefinedThing' undefined in line 4, column 1:  if (calls == 2) "
                           "undefinedThing();");
    // calls starts from 0 again
    ASSERT_TRUE(eval->Evaluate(&answer, &error)) << Text(error);
    EXPECT_TRUE(answer);
}

TEST(RuleEvaluator, AnEndlessHandlerEndsAtItsTimeOutAndTheNextRunsOnANewEngine) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    Held<COstrelScriptEval> eval;
    ASSERT_TRUE(eval->Init(COstrelScript::JSCRIPT, CString(), 1000));
    ref_ptr<COstrelScriptError> error;
    ASSERT_TRUE(eval->ParseAndRun(L"var first = true;\n"
                                  L"function Rule::Evaluate() {\n"
                                  L"  if (first) { first = false; while (true) { try { for (;;) {} } catch (e) {} } }\n"
                                  L"  return true;\n"
                                  L"}\n",
                                  &error))
        << Text(error);
    bool answer = false;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(eval->Evaluate(&answer, &error));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(Text(error), "Script error Timeout occurred");
    EXPECT_EQ(log.Logged(10811).size(), 1u);
    // The rebuilt engine ran the global code again: first is true again and
    // the handler loops again; it too is stopped.
    EXPECT_FALSE(eval->Evaluate(&answer, &error));
    EXPECT_EQ(Text(error), "Script error Timeout occurred");
}

TEST(RuleEvaluator, TheParameterisedEvaluatorPassesItsDataIn) {
    Held<COstrelScriptEvalParam> eval;
    ASSERT_TRUE(eval->Init(COstrelScript::JSCRIPT, CString(), 0));
    ref_ptr<COstrelScriptError> error;
    ASSERT_TRUE(eval->ParseAndRun(L"var seen;\n"
                                  L"function Rule::Evaluate(data, names) { seen = data; log.Info('data ' + data); }\n",
                                  &error))
        << Text(error);
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    VARIANT data;
    VariantInit(&data);
    data.vt = VT_I4;
    data.lVal = 42;
    VARIANT answer;
    VariantInit(&answer);
    answer.vt = VT_I4;
    answer.lVal = 7;
    EXPECT_TRUE(eval->Evaluate(data, &answer, &error)) << Text(error);
    EXPECT_EQ(log.Logged(10826), std::vector<std::string>{"Script info: data 42"});
    // JScript cannot assign through a parameter: the caller's value stays.
    EXPECT_EQ(answer.vt, VT_I4);
    EXPECT_EQ(answer.lVal, 7);
}

// The access-check rule's template as the worklist offers it, run against
// sample values, then a rule that grants access for one patient only.
TEST(RuleEvaluator, AccessCheckRules) {
    const wchar_t* const tmpl = L"//  Rule::Evaluate()\r\n"
                                L"function Rule::Evaluate()\r\n"
                                L"{\r\n"
                                L"\t// retval: true - Access will be granted\r\n"
                                L"\t//         false - Access will be denied\r\n"
                                L"\t// dcmset contains the current study values.\r\n"
                                L"\t//\tThe function dcmset.GetValue(<tag>) return the unformatted\r\n"
                                L"\t//\tDICOM string of the value.\r\n"
                                L"\r\n"
                                L"\treturn true;\r\n"
                                L"\r\n"
                                L"\t// var strPatientID   = dcmset.GetValue(0x00100020);\r\n"
                                L"\t// var strPatientName = dcmset.GetValue(0x00100010);\r\n"
                                L"\t// var uidStudy    = dcmset.GetValue(0x0020000d);\r\n"
                                L"\t// var strUser        = dcmset.GetValue(0x31091012);\r\n"
                                L"\t// var strAccessLevel = dcmset.GetValue(0x31091029);\r\n"
                                L"\t// var strWorkstation = dcmset.GetValue(0x31091042);\r\n"
                                L"};";
    const wchar_t* const onlyOne = L"function Rule::Evaluate()\n{\n"
                                   L"\treturn dcmset.GetValue(0x00100020) == 'ID-1';\n};";
    const struct {
        const wchar_t* script;
        const wchar_t* patientId;
        bool granted;
    } cases[] = {
        {tmpl, L"PatientID", true}, {onlyOne, L"ID-1", true}, {onlyOne, L"ID-2", false}, {onlyOne, L"ID-12", false}};
    for (const auto& c : cases) {
        NDcm::CSet set;
        set.InsertValue(NDcm::CTag(0x0010, 0x0020), CString(c.patientId));
        set.InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"PatientName"));
        set.InsertValue(NDcm::CTag(0x0020, 0x000D), CString(L"1.2.3.4.5.6.7.8.9"));
        Held<COstrelScriptEval> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::JSCRIPT, CString(), 0));
        CScrDcmSet dcmset;
        ASSERT_TRUE(dcmset.Init(&set));
        ASSERT_TRUE(dcmset.Register(eval.get(), L"dcmset"));
        ref_ptr<COstrelScriptError> error;
        ASSERT_TRUE(eval->ParseAndRun(c.script, &error)) << Text(error);
        bool answer = !c.granted;
        ASSERT_TRUE(eval->Evaluate(&answer, &error)) << Text(error);
        EXPECT_EQ(answer, c.granted) << CString(c.patientId).ToUtf8();
    }
}

} // namespace
