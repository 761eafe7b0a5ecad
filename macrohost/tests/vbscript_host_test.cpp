// The script host over VBScript: rule answers and error texts, members of
// named items, the hanging-protocol selection program over a data
// selection with ByRef results, and the ends of runaway scripts.
#include "macrohost/dcmset.h"
#include "macrohost/eval.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace vbscript_host_test {

// The scope owns the reference, so an ASSERT that returns early from a test still releases the
// object.
template <class T>
struct Held {
    T* p;
    Held() : p(new T) { p->AddRef(); }
    ~Held() { p->Release(); }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

std::string ScriptErrorText(const ref_ptr<COstrelScriptError>& e) { return e ? e->GetText().ToUtf8() : "<none>"; }

// Each script ends in one of three ways: ParseAndRun fails, Evaluate fails, or Evaluate gives an
// answer.
TEST(VbRuleEvaluator, AnswersAndErrorTexts) {
    // Two cases share this text: a function that never assigns its own name, and a script that has
    // no such function.
    const char* const missing =
        "Script error Missing 'function Rule_Evaluate' implementation, or it did not return any value";
    // ok counts only where parses is true, and answer only where ok is; error is compared just for
    // the failing cases. The number 7 is accepted as true, while the string "yes" is refused.
    // Lines and columns count from 1 and a tab is one column, so y = "a" * 2 after one tab is
    // reported at column 2.
    const struct {
        const wchar_t* text;
        bool parses, ok, answer;
        const char* error;
    } cases[] = {
        {L"Function Rule_Evaluate\r\n\tRule_Evaluate = True\r\nEnd Function", true, true, true, ""},
        {L"function rule_evaluate()\n  RULE_EVALUATE = 1 > 2\nend function", true, true, false, ""},
        {L"Function Rule_Evaluate : Rule_Evaluate = 7 : End Function", true, true, true, ""},
        {L"Function Rule_Evaluate\n  Rule_Evaluate = \"yes\"\nEnd Function", true, false, false,
         "Script error function Rule_Evaluate returned non-boolean type"},
        {L"Function Rule_Evaluate\nEnd Function", true, false, false, missing},
        {L"Sub Other\nEnd Sub", true, false, false, missing},
        {L"Function Rule_Evaluate\n\tx = 1\n\ty = \"a\" * 2\nEnd Function", true, false, false,
         "Script error Type mismatch(13) in line 3, column 2:\ty = \"a\" * 2"},
        {L"Function Rule_Evaluate\n\tIf True Then\nEnd Function", false, false, false,
         "Script error Expected 'If'(1012) in line 3, column 5:End Function"},
        {L"x = 1 / 0", false, false, false, "Script error Division by zero(11) in line 1, column 1:x = 1 / 0"},
    };
    for (const auto& c : cases) {
        const std::string what = CString(c.text).ToUtf8();
        // A new evaluator for each case, so that no function or global of an earlier script can
        // answer for this one.
        Held<COstrelScriptEval> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::VBSCRIPT, CString(), 0));
        ref_ptr<COstrelScriptError> error;
        // Global code runs in this step, so x = 1 / 0 outside any function fails here, just as the
        // unclosed If does, and not in Evaluate.
        ASSERT_EQ(eval->ParseAndRun(c.text, &error), c.parses) << what << ScriptErrorText(error);
        if (!c.parses) {
            EXPECT_EQ(ScriptErrorText(error), c.error) << what;
            continue;
        }
        // Starts as the opposite of the expected answer: an Evaluate that succeeded without
        // writing it would fail the comparison.
        bool answer = !c.answer;
        EXPECT_EQ(eval->Evaluate(&answer, &error), c.ok) << what;
        if (c.ok)
            EXPECT_EQ(answer, c.answer) << what;
        else
            EXPECT_EQ(ScriptErrorText(error), c.error) << what;
    }
}

// The script reaches a C++ data set by the name it was registered under and compares one of its
// values.
TEST(VbRuleEvaluator, ReadsMembersOfNamedItems) {
    NDcm::CSet data;
    // The script names this tag as one number, with the group in the upper 16 bits and the element
    // in the lower: 0010,0020 becomes &H00100020.
    data.InsertValue(NDcm::CTag(0x0010, 0x0020), CString(L"ID-9"));
    // One id matches the data and the other does not, so a constant answer cannot pass both
    // rounds.
    for (const wchar_t* id : {L"ID-9", L"ID-1"}) {
        Held<COstrelScriptEval> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::VBSCRIPT, CString(), 0));
        CScrDcmSet wrapper;
        ASSERT_TRUE(wrapper.Init(nullptr));
        // The name is registered before the script that uses it is parsed.
        ASSERT_TRUE(wrapper.Register(eval.get(), L"dcmset"));
        // The wrapper gets the address of data, which is declared outside the loop and so outlives
        // each wrapper.
        wrapper.SetDcmSet(&data);
        ref_ptr<COstrelScriptError> error;
        // Parsing only defines the function; dcmset.GetValue is first called during Evaluate.
        ASSERT_TRUE(eval->ParseAndRun(L"Function Rule_Evaluate\n"
                                      L"\tRule_Evaluate = (dcmset.GetValue(&H00100020) = \"" +
                                          CString(id) + L"\")\nEnd Function",
                                      &error))
            << ScriptErrorText(error);
        bool answer = false;
        ASSERT_TRUE(eval->Evaluate(&answer, &error)) << ScriptErrorText(error);
        EXPECT_EQ(answer, CString(id) == L"ID-9");
    }
}

// The selection program the protocol manager generates: tag defines, the
// handler that fills the result array, and one function per protocol.
CString SelectionProgram(const std::vector<std::pair<CString, CString>>& protocols, bool bestOnly) {
    // The defines are global assignments that run in ParseAndRun. The criteria functions later
    // read Modality as a global variable, so its text has to equal the description stored in the
    // data.
    CString p = L"' **** HANGING PROTOCOLS MAIN SCRIPT **** \r\n\r\n"
                L"' DICOM Tags defines (can be used to specify the data selection criteria)\r\n"
                L"Modality\t\t= \"Modality\"\r\nBody_Part_Examined\t\t= \"Body Part Examined\"\r\n\r\n"
                L"Sub Rule_Evaluate(data_selection, hanging_protocols)\r\n\tindex = 0\r\n\r\n";
    // The order of the protocols is their priority, since the handler tests them one after the
    // other.
    for (const auto& [name, body] : protocols) {
        p += L"\tIf CheckSelectionCriteria_" + name + L"(data_selection) Then\r\n";
        // VBScript passes parameters by reference unless told otherwise, so this assignment lands
        // in the caller's array. The array needs an element for each protocol that can match.
        p += L"\t\thanging_protocols(index) = \"" + name + L"\"\r\n";
        // With bestOnly the first match ends the handler and stays alone at index 0; otherwise
        // index moves on, and the next match takes the next element.
        p += bestOnly ? L"\t\tExit Sub\r\n" : L"\t\tindex = index + 1\r\n";
        p += L"\tEnd If\r\n\r\n";
    }
    p += L"End Sub\r\n' **** THE END **** \r\n\r\n";
    // VBScript knows a script's procedures before its global code runs, so these functions may
    // follow the Sub that calls them. A body answers by assigning to its function's name; without
    // that the result is Empty, which If takes as false.
    for (const auto& [name, body] : protocols) {
        p += L"' With help of this VB-script function you can define the selection criteria for this hanging "
             L"protocol.\r\n' The selection criteria should specify whether or not this hanging protocol is a "
             L"valid one.\r\nFunction CheckSelectionCriteria_" +
             name + L"(data_selection)\r\n" + body + L"\r\nEnd Function\r\n";
    }
    return p;
}

// Builds a body that answers true at the first entry whose description is the Modality define and
// whose value is the given one. LBound and UBound count dimensions from 1. An Empty description
// equals "" in VBScript, so an unfilled entry ends its series, and Exit For leaves just the
// innermost loop: the search goes on with the next series.
CString Criteria(const CString& name, const CString& modality) {
    return L"\tCheckSelectionCriteria_" + name + L" = false\r\n" +
           L"\tFor study = LBound(data_selection, 1) To UBound(data_selection, 1)\r\n"
           L"\t\tFor series = LBound(data_selection, 2) To UBound(data_selection, 2)\r\n"
           L"\t\t\tFor tag = LBound(data_selection, 3) To UBound(data_selection, 3)\r\n"
           L"\t\t\t\ttag_descr = data_selection(study, series, tag, 0)\r\n"
           L"\t\t\t\ttag_value = data_selection(study, series, tag, 1)\r\n"
           L"\t\t\t\tIf tag_descr = \"\" Then\r\n\t\t\t\t\tExit For\r\n\t\t\t\tEnd If\r\n"
           L"\t\t\t\tIf tag_descr = Modality And tag_value = \"" +
           modality + L"\" Then\r\n\t\t\t\t\tCheckSelectionCriteria_" + name +
           L" = true\r\n\t\t\t\t\tExit Function\r\n\t\t\t\tEnd If\r\n"
           L"\t\t\tNext\r\n\t\tNext\r\n\tNext\r\n";
}

// data_selection(study, series, entry, field): one study, two series, two
// entries each; only the second series has its modality set.
VARIANT DataSelection() {
    // Each bound is a count and a lower bound, in the order of the script's subscripts. All lower
    // bounds are 0.
    SAFEARRAYBOUND b[4] = {{1, 0}, {2, 0}, {2, 0}, {3, 0}};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 4, b);
    auto put = [&](LONG series, LONG entry, const wchar_t* descr, const wchar_t* value) {
        // Only fields 0 and 1 are filled; field 2 stays Empty, and Criteria does not read it.
        for (LONG field = 0; field < 2; ++field) {
            LONG at[4] = {0, series, entry, field};
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(field == 0 ? descr : value);
            // The array stores its own copy of the variant and its string, so v is cleared on each
            // pass.
            SafeArrayPutElement(sa, at, &v);
            VariantClear(&v);
        }
    };
    // Entry 1 of this series is left Empty. Criteria for MR finds no modality in entry 0, leaves
    // the series at entry 1 and matches at entry 0 of the next one.
    put(0, 0, L"Body Part Examined", L"HEAD");
    put(1, 0, L"Modality", L"MR");
    put(1, 1, L"Body Part Examined", L"HEAD");
    VARIANT v;
    VariantInit(&v);
    // From here the variant owns the array, and the caller's VariantClear frees it with its
    // strings.
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = sa;
    return v;
}

// Collects the strings from index 0 up to the first element that is not one. An array holding
// "MR", "Default" and Empty gives two names.
std::vector<std::string> Names(VARIANT& result) {
    std::vector<std::string> names;
    for (LONG k = 0;; ++k) {
        VARIANT e;
        VariantInit(&e);
        // Reading past the last element fails, which ends the loop for an array that is full of
        // strings.
        if (FAILED(SafeArrayGetElement(result.parray, &k, &e))) break;
        const bool text = e.vt == VT_BSTR;
        if (text) names.push_back(CString(e.bstrVal).ToUtf8());
        // The element is a copy, so it is cleared before the loop can be left.
        VariantClear(&e);
        if (!text) break;
    }
    return names;
}

TEST(VbRuleEvaluator, SelectsHangingProtocolsInPriorityOrder) {
    // Accepts whatever the data holds, so this protocol matches in every program that reaches it.
    const CString byDefault = L"\tCheckSelectionCriteria_Default = true\r\n\r\n\tExit Function\r\n";
    // The data has modality MR. CT is refused, MR goes to index 0 and Default to index 1; with
    // bestOnly the handler stops after MR. No match and no protocols both leave the list empty.
    const struct {
        std::vector<std::pair<CString, CString>> protocols;
        bool bestOnly;
        std::vector<std::string> names;
    } cases[] = {
        {{{L"CT", Criteria(L"CT", L"CT")}, {L"MR", Criteria(L"MR", L"MR")}, {L"Default", byDefault}},
         false,
         {"MR", "Default"}},
        {{{L"CT", Criteria(L"CT", L"CT")}, {L"MR", Criteria(L"MR", L"MR")}, {L"Default", byDefault}}, true, {"MR"}},
        {{{L"CT", Criteria(L"CT", L"CT")}}, false, {}},
        {{}, false, {}},
    };
    for (const auto& c : cases) {
        Held<COstrelScriptEvalParam> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::VBSCRIPT, CString(), 0));
        ref_ptr<COstrelScriptError> error;
        ASSERT_TRUE(eval->ParseAndRun(SelectionProgram(c.protocols, c.bestOnly), &error)) << ScriptErrorText(error);
        VARIANT data = DataSelection();
        VARIANT result;
        VariantInit(&result);
        result.vt = VT_ARRAY | VT_VARIANT;
        // Three elements, as many as the longest program has protocols. They start Empty, which is
        // how Names finds the end of the list.
        result.parray = SafeArrayCreateVector(VT_VARIANT, 0, 3);
        ASSERT_TRUE(eval->Evaluate(data, &result, &error)) << ScriptErrorText(error);
        ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
        EXPECT_EQ(Names(result), c.names);
        VariantClear(&data);
        VariantClear(&result);
    }
}

TEST(VbRuleEvaluator, RunawayScriptsEndInAnError) {
    // The endless loop runs under On Error Resume Next, so the time-out must end it although the
    // script ignores its errors. At 1000 ms CScrTimeoutWatch checks every 62 ms (1000 / 16) and
    // interrupts when a 17th check in a row finds the same call. In the recursion the parentheses
    // matter: without them the name would just read the function's own result variable.
    const struct {
        const wchar_t* text;
        unsigned long timeout;
        const char* error;
    } cases[] = {
        {L"Function Rule_Evaluate\n\tOn Error Resume Next\n\tDo : Loop\nEnd Function", 1000,
         "Script error Timeout occurred"},
        {L"Function Rule_Evaluate\n\tRule_Evaluate = Rule_Evaluate()\nEnd Function", 0,
         "Script error Out of stack space(28) in line 2, column 2:\tRule_Evaluate = Rule_Evaluate()"},
    };
    for (const auto& c : cases) {
        Held<COstrelScriptEval> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::VBSCRIPT, CString(), c.timeout));
        ref_ptr<COstrelScriptError> error;
        // This succeeds for both scripts, as the function is only defined here; it starts to run
        // in Evaluate.
        ASSERT_TRUE(eval->ParseAndRun(c.text, &error)) << ScriptErrorText(error);
        bool answer = false;
        EXPECT_FALSE(eval->Evaluate(&answer, &error));
        EXPECT_EQ(ScriptErrorText(error), c.error);
    }
}

// A handler that fails leaves a rebuilt engine whose global code ran again;
// the parameterised evaluator writes back only what the handler assigned.
TEST(VbRuleEvaluator, RebuildsAfterAFailureAndWritesBackByRefResults) {
    Held<COstrelScriptEval> eval;
    ASSERT_TRUE(eval->Init(COstrelScript::VBSCRIPT, CString(), 0));
    ref_ptr<COstrelScriptError> error;
    // The script counts its calls in a global: the first call answers true, the second divides by
    // zero. In the reported line the tab is column 1 and x stands at column 20.
    ASSERT_TRUE(eval->ParseAndRun(L"calls = 0\nFunction Rule_Evaluate\n\tcalls = calls + 1\n"
                                  L"\tIf calls = 2 Then x = 1 / 0\n\tRule_Evaluate = (calls = 1)\nEnd Function",
                                  &error))
        << ScriptErrorText(error);
    bool answer = false;
    // The second round shows the rebuild. Had the global code not run again, calls would go on to
    // 3 and the answer would be false.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(eval->Evaluate(&answer, &error)) << ScriptErrorText(error);
        EXPECT_TRUE(answer);
        EXPECT_FALSE(eval->Evaluate(&answer, &error));
        EXPECT_EQ(ScriptErrorText(error),
                  "Script error Division by zero(11) in line 4, column 20:\tIf calls = 2 Then x = 1 / 0");
    }

    // The first script assigns its second parameter, the other only reads its first.
    for (bool assigns : {true, false}) {
        Held<COstrelScriptEvalParam> param;
        ASSERT_TRUE(param->Init(COstrelScript::VBSCRIPT, CString(), 0));
        ASSERT_TRUE(param->ParseAndRun(assigns
                                           ? L"Sub Rule_Evaluate(data, names)\n\tnames = Array(\"a\", data)\nEnd Sub"
                                           : L"Sub Rule_Evaluate(data, names)\n\tx = data\nEnd Sub",
                                       &error))
            << ScriptErrorText(error);
        VARIANT data;
        VariantInit(&data);
        data.vt = VT_BSTR;
        data.bstrVal = SysAllocString(L"b");
        VARIANT result;
        VariantInit(&result);
        // A byte is unlike the array the first script assigns, so the checks can tell a result
        // that was written back from one left alone.
        result.vt = VT_UI1;
        result.bVal = 7;
        ASSERT_TRUE(param->Evaluate(data, &result, &error)) << ScriptErrorText(error);
        if (assigns) {
            ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
            EXPECT_EQ(Names(result), (std::vector<std::string>{"a", "b"}));
        } else {
            EXPECT_EQ(result.vt, VT_UI1);
            EXPECT_EQ(result.bVal, 7);
        }
        VariantClear(&data);
        VariantClear(&result);
    }
}

// The fine-tuning dialog's test: a body wrapped into Rule_Evaluate, run over
// two studies of two series of two tags whose fields are fixed dummies.
TEST(VbRuleEvaluator, RunsASelectionBodyOverTheTestSelection) {
    // The script checks its own input: a wrong field or count raises an error, which makes
    // Evaluate fail. seen starts Empty, which adds as 0, and must reach 2 * 2 * 2 = 8.
    const CString loop = L"For study = LBound(data_selection, 1) To UBound(data_selection, 1)\r\n"
                         L"\tFor series = LBound(data_selection, 2) To UBound(data_selection, 2)\r\n"
                         L"\t\tFor tag = LBound(data_selection, 3) To UBound(data_selection, 3)\r\n"
                         L"\t\t\ttag_descr = data_selection(study, series, tag, 0)\r\n"
                         L"\t\t\ttag_value = data_selection(study, series, tag, 1)\r\n"
                         L"\t\t\ttag_count = data_selection(study, series, tag, 2)\r\n"
                         L"\t\t\tIf tag_descr = \"\" Then\r\n\t\t\t\tExit For\r\n\t\t\tEnd If\r\n"
                         L"\t\t\tIf tag_count <> 99 Or tag_value <> \"DummyValue\" Then\r\n"
                         L"\t\t\t\tErr.Raise 5\r\n\t\t\tEnd If\r\n"
                         L"\t\t\tseen = seen + 1\r\n\t\tNext\r\n\tNext\r\nNext\r\n"
                         L"If seen <> 8 Then Err.Raise 6\r\n";
    // Neither body assigns Rule_Evaluate. CheckSelectionCriteria_X is an ordinary variable inside
    // this wrapper, so the function returns no value; COstrelScriptEval reports that as an error,
    // but COstrelScriptEvalParam must succeed.
    const CString bodies[] = {L"CheckSelectionCriteria_X = true\r\n\r\n\tExit Function\r\n", loop};
    for (const CString& body : bodies) {
        const CString script =
            L"Function Rule_Evaluate(data_selection, hanging_protocols)\r\n\t" + body + L"\r\nEnd Function\r\n";
        SAFEARRAYBOUND b[4] = {{2, 0}, {2, 0}, {2, 0}, {3, 0}};
        SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 4, b);
        for (LONG st = 0; st < 2; ++st)
            for (LONG se = 0; se < 2; ++se)
                for (LONG t = 0; t < 2; ++t)
                    for (LONG f = 0; f < 3; ++f) {
                        LONG at[4] = {st, se, t, f};
                        VARIANT v;
                        VariantInit(&v);
                        // Field 2 is a 16-bit integer, the type VBScript calls Integer, so the
                        // script can compare it with 99 as a number.
                        if (f == 2) {
                            v.vt = VT_I2;
                            v.iVal = 99;
                        } else {
                            v.vt = VT_BSTR;
                            v.bstrVal = SysAllocString(f == 0 ? L"DummyDescr" : L"DummyValue");
                        }
                        SafeArrayPutElement(sa, at, &v);
                        VariantClear(&v);
                    }
        VARIANT data;
        VariantInit(&data);
        data.vt = VT_ARRAY | VT_VARIANT;
        data.parray = sa;
        VARIANT result;
        VariantInit(&result);
        result.vt = VT_ARRAY | VT_VARIANT;
        // Neither body writes to this array; it is there because the handler takes two parameters.
        result.parray = SafeArrayCreateVector(VT_VARIANT, 0, 5);
        Held<COstrelScriptEvalParam> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::VBSCRIPT, CString(), 0));
        ref_ptr<COstrelScriptError> error;
        ASSERT_TRUE(eval->ParseAndRun(script, &error)) << ScriptErrorText(error);
        EXPECT_TRUE(eval->Evaluate(data, &result, &error)) << ScriptErrorText(error);
        VariantClear(&data);
        VariantClear(&result);
    }
}

} // namespace vbscript_host_test
