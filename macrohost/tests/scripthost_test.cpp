// The script host over the JScript engine: time-outs, error texts, named
// items and the log object.
#include "macrohost/eval.h"
#include "macrohost/scriptsite.h"
#include "macrohost/tests/scripttest.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ScriptHost, MapsItsTimeOut) {
    const struct {
        unsigned long given;
        int stored;
    } cases[] = {{0, 10000}, {0xFFFFFFFFul, 2147483647}, {5000, 5000}};
    for (const auto& c : cases) {
        Held<COstrelScript> host;
        ASSERT_TRUE(host->Init(COstrelScript::JSCRIPT, c.given));
        EXPECT_EQ(host->GetTimeout().GetValue(), c.stored) << c.given;
    }
}

TEST(ScriptHost, AnUnknownLanguageStartsNothingAndLogsNothing) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    Held<COstrelScript> host;
    EXPECT_FALSE(host->Init(static_cast<COstrelScript::EScriptLang>(7), 0));
    ref_ptr<COstrelScriptError> error;
    EXPECT_FALSE(host->ParseAndRun(L"var a = 1;", &error));
    EXPECT_FALSE(error);
    EXPECT_EQ(log.Text(), "");
}

TEST(ScriptHost, RunsGlobalCodeAndLogsThroughLog) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    Held<COstrelScript> host;
    ASSERT_TRUE(host->Init(COstrelScript::JSCRIPT, 0));
    ref_ptr<COstrelScriptError> error;
    ASSERT_TRUE(host->ParseAndRun(L"log.Info('one'); log.Error('two ' + 2); log.Warning(3.5);", &error))
        << (error ? error->GetText().ToUtf8() : "");
    EXPECT_EQ(log.Logged(10826), std::vector<std::string>{"Script info: one"});
    EXPECT_EQ(log.Logged(10827), std::vector<std::string>{"Script error: two 2"});
    EXPECT_EQ(log.Logged(10828), std::vector<std::string>{"Script warning: 3.5"});
    // Nothing pending after a good run, and the caller's pointer stays.
    ref_ptr<COstrelScriptError> kept(new COstrelScriptError);
    const ref_ptr<COstrelScriptError> before = kept;
    EXPECT_FALSE(host->ReleaseError(&kept));
    EXPECT_EQ(kept, before);
}

TEST(ScriptHost, ErrorTexts) {
    const struct {
        const wchar_t* script;
        const char* text;
    } cases[] = {
        // a syntax error on the third line: line 3, column 1 and that line
        {L"var a = 1;\r\nvar b = 2;\r\nvar c = ;\r\n",
         "Script error empty expression not allowed in line 3, column 1:var c = ;"},
        // a run-time error without a code: no parentheses
        {L"var a = 1;\nthrow new Error('no luck');",
         "Script error no luck in line 2, column 1:throw new Error('no luck');"},
        // a failing call of a named item carries the call's code
        {L"log.Nonesuch('x');",
         "Script error Object doesn't support this property or method(438) in line 1, column 1:log.Nonesuch('x');"},
        // a thrown value that is no error object has no position
        {L"throw 'plain';", "Script error plain"},
    };
    for (const auto& c : cases) {
        Held<COstrelScript> host;
        ASSERT_TRUE(host->Init(COstrelScript::JSCRIPT, 0));
        ref_ptr<COstrelScriptError> error;
        EXPECT_FALSE(host->ParseAndRun(c.script, &error));
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->GetText().ToUtf8(), c.text);
        // handed out already
        ref_ptr<COstrelScriptError> again;
        EXPECT_FALSE(host->ReleaseError(&again));
        EXPECT_FALSE(again);
    }
}

TEST(ScriptHost, ErrorTextWithCode) {
    COstrelScriptError e;
    e.SetDescription(L"x");
    EXPECT_EQ(e.GetText(), L"Script error x");
}

TEST(ScriptHost, ItemNamesAreCaseSensitive) {
    Held<COstrelScriptSite> site;
    auto* log = new COstrelScriptObject(nullptr, IID_NULL, L"log", CString());
    site->AddItem(std::unique_ptr<COstrelScriptObject>(log));
    IUnknown* unk = reinterpret_cast<IUnknown*>(1);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(site->GetItemInfo(L"Log", SCRIPTINFO_IUNKNOWN | SCRIPTINFO_ITYPEINFO, &unk, &info),
              TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(unk, nullptr);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(site->GetItemInfo(L"log", SCRIPTINFO_IUNKNOWN, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(site->GetItemInfo(L"log", SCRIPTINFO_IUNKNOWN, &unk, nullptr), S_OK);
    LCID lcid = 5;
    EXPECT_EQ(site->GetLCID(&lcid), S_OK);
    EXPECT_EQ(lcid, 0u);
    EXPECT_EQ(site->GetLCID(nullptr), E_POINTER);
    void* debug = nullptr;
    EXPECT_EQ(site->QueryInterface(IID_IActiveScriptSiteDebug, &debug), S_OK);
    EXPECT_EQ(static_cast<IActiveScriptSiteDebug*>(debug)->GetApplication(nullptr), E_NOTIMPL);
    static_cast<IActiveScriptSiteDebug*>(debug)->Release();
}

// Scripts see their named items and the language, nothing of the engine.
TEST(ScriptHost, ScriptsReachOnlyTheirNamedItems) {
    Held<COstrelScript> host;
    ASSERT_TRUE(host->Init(COstrelScript::JSCRIPT, 0));
    ref_ptr<COstrelScriptError> error;
    EXPECT_TRUE(host->ParseAndRun(
        L"if (typeof Duktape !== 'undefined' || typeof require !== 'undefined') throw new Error('engine visible');",
        &error))
        << (error ? error->GetText().ToUtf8() : "");
}

TEST(ScriptHost, AnEndlessLoopEndsAtItsTimeOutEvenInsideTryCatch) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    Held<COstrelScript> host;
    ASSERT_TRUE(host->Init(COstrelScript::JSCRIPT, 1000));
    ref_ptr<COstrelScriptError> error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(host->ParseAndRun(L"for (;;) { try { for (;;) {} } catch (e) {} }", &error));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, NTest::TimeOutBound(std::chrono::seconds(1)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetText(), L"Script error Timeout occurred");
    EXPECT_EQ(log.Logged(10811), std::vector<std::string>{"script time-out occurred"});
    // Every later error of this host reads as a time-out.
    EXPECT_FALSE(host->ParseAndRun(L"throw new Error('other');", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetText(), L"Script error Timeout occurred");
}

} // namespace
