// A rule script called through the script host (the evaluator's event, its
// time-out armed) beside the same JScript function called straight through
// Duktape, without and with a DICOM data set that the rule reads. The
// direct calls use the Duktape build that the host links.
#include "macrohost/dcmset.h"
#include "macrohost/eval.h"
#include "tagstream/set.h"

#include <benchmark/benchmark.h>
#include <duktape.h>

#include <cstdlib>
#include <string>

namespace {

NDcm::CSet& Series() {
    static NDcm::CSet set;
    if (set.FindValue(NDcm::CTag(0x0008, 0x0060)) == nullptr) {
        set.InsertValue(NDcm::CTag(0x0008, 0x0060), CString(L"CT"));
        set.InsertValue(NDcm::CTag(0x0008, 0x103E), CString(L"Thorax 1.0 B31f"));
    }
    return set;
}

// ---- Duktape called directly

// getValue(tag): the value's text, as the data set object answers it.
duk_ret_t GetValue(duk_context* ctx) {
    const auto tag = static_cast<unsigned int>(duk_require_uint(ctx, 0));
    const std::string text = Series().GetString(NDcm::CTag(tag)).ToUtf8();
    duk_push_lstring(ctx, text.data(), text.size());
    return 1;
}

void DirectCall(benchmark::State& state, const char* body) {
    duk_context* ctx = duk_create_heap_default();
    duk_push_c_function(ctx, GetValue, 1);
    duk_put_global_string(ctx, "getValue");
    const std::string code = std::string("(function () { ") + body + " })";
    duk_eval_string(ctx, code.c_str());
    for (auto _ : state) {
        duk_dup(ctx, -1);
        if (duk_pcall(ctx, 0) != 0 || !duk_get_boolean(ctx, -1)) state.SkipWithError("the rule failed");
        duk_pop(ctx);
    }
    duk_destroy_heap(ctx);
}

// ---- the rule through the host

void HostCall(benchmark::State& state, COstrelScript::EScriptLang lang, const wchar_t* text, bool withSet) {
    auto* eval = new COstrelScriptEval;
    eval->AddRef();
    CScrDcmSet set;
    bool ok = eval->Init(lang, CString(), 3000);
    if (ok && withSet) ok = set.Init(&Series()) && set.Register(eval, L"dcmset");
    ref_ptr<COstrelScriptError> error;
    if (ok) ok = eval->ParseAndRun(text, &error);
    if (!ok) state.SkipWithError(error ? error->GetText().ToUtf8().c_str() : "the host did not start");
    for (auto _ : state) {
        if (!ok) break;
        bool answer = false;
        if (!eval->Evaluate(&answer, &error) || !answer) {
            state.SkipWithError("the rule failed");
            break;
        }
    }
    eval->Release();
}

const char* const kJsTrue = "return true;";
const char* const kJsModality = "return getValue(0x00080060) == 'CT';";

void BM_DuktapeDirect(benchmark::State& state) { DirectCall(state, kJsTrue); }
void BM_DuktapeDirectDcmSet(benchmark::State& state) { DirectCall(state, kJsModality); }
void BM_RuleJScript(benchmark::State& state) {
    HostCall(state, COstrelScript::JSCRIPT, L"function Rule::Evaluate() { return true; }", false);
}
void BM_RuleJScriptDcmSet(benchmark::State& state) {
    HostCall(state, COstrelScript::JSCRIPT, L"function Rule::Evaluate() { return dcmset.GetValue(0x00080060) == 'CT'; }",
             true);
}
void BM_RuleVBScript(benchmark::State& state) {
    HostCall(state, COstrelScript::VBSCRIPT, L"Function Rule_Evaluate\nRule_Evaluate = True\nEnd Function", false);
}
void BM_RuleVBScriptDcmSet(benchmark::State& state) {
    HostCall(state, COstrelScript::VBSCRIPT,
             L"Function Rule_Evaluate\nRule_Evaluate = dcmset.GetValue(&H00080060) = \"CT\"\nEnd Function", true);
}

BENCHMARK(BM_DuktapeDirect);
BENCHMARK(BM_RuleJScript);
BENCHMARK(BM_RuleVBScript);
BENCHMARK(BM_DuktapeDirectDcmSet);
BENCHMARK(BM_RuleJScriptDcmSet);
BENCHMARK(BM_RuleVBScriptDcmSet);

} // namespace
