/*
 * Checks edited protocol texts and passes texts on to a protocol. The layout check parses a
 * temporary layout and compares its name; the criteria check first runs the body in the script
 * host, then takes the layout's name to find the function name the body may mention. Both stop at
 * the first failure with a text in error and leave error untouched on success. ApplyFineTuning
 * does no checking of its own, so its texts have to be checked beforehand.
 */
#include "layoutrules/editor/protocol_editor/hpscriptcheck.h"

#include "basecraft/refobject.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hputils.h"
#include "layoutrules/layout.h"
#include "macrohost/eval.h"
#include "platform/comauto.h"
#include "widgetry/msgstr.h"

namespace NHPScriptCheck {

namespace {

const wchar_t kFunctionPrefix[] = L"CheckSelectionCriteria_";

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Frees what the test run made on every way out.
struct STestRun {
    VARIANT selection;
    VARIANT answers;
    ref_ptr<COstrelScriptEvalParam> script;
    // Both variants are initialised at once because the destructor clears them on every return,
    // even when the run stopped before filling them.
    STestRun() {
        VariantInit(&selection);
        VariantInit(&answers);
    }
    ~STestRun() {
        VariantClear(&selection);
        VariantClear(&answers);
    }
    STestRun(const STestRun&) = delete;
    STestRun& operator=(const STestRun&) = delete;
};

// Two studies of two series of two tags, each tag with the three fields
// of the engine's selections: description, value and count.
void MakeTestSelection(VARIANT* selection) {
    // Each pair is an element count and a lower bound, so the indexes start at 0 and the array
    // holds 2 * 2 * 2 * 3 = 24 variants.
    SAFEARRAYBOUND bounds[4] = {{2, 0}, {2, 0}, {2, 0}, {3, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 4, bounds);
    for (LONG study = 0; study < 2; ++study)
        for (LONG series = 0; series < 2; ++series)
            for (LONG tag = 0; tag < 2; ++tag) {
                VARIANT field;
                VariantInit(&field);
                for (LONG f = 0; f < 3; ++f) {
                    if (f == 2) {
                        field.vt = VT_I2;
                        field.iVal = 99;
                    } else {
                        field.vt = VT_BSTR;
                        field.bstrVal = SysAllocString(f == 0 ? L"DummyDescr" : L"DummyValue");
                    }
                    const LONG at[4] = {study, series, tag, f};
                    SafeArrayPutElement(array, at, &field);
                    // The array has stored its own copy of the variant, string included. Without
                    // this the local string would leak on each pass.
                    VariantClear(&field);
                }
            }
    // The variant owns the array from here on; clearing it in the destructor of STestRun destroys
    // the array with its elements.
    selection->vt = VT_ARRAY | VT_VARIANT;
    selection->parray = array;
}

// The host may leave the error object null, which gives an empty text.
CString ErrorText(const ref_ptr<COstrelScriptError>& error) { return error ? error->GetText() : CString(); }

} // namespace

bool CheckLayoutDefinition(const CString& definition, const CCtlMonitorConfig& config, const CString& initialName,
                           CString* error) {
    if (definition.IsEmpty()) {
        *error = CUIMsgStr(19757, 0);
        return false;
    }
    const ref_ptr<CVLayout> layout(new CVLayout(definition, config));
    if (!layout->IsValid()) {
        *error = layout->GetLastScanError() + L" " + layout->GetLastParseError();
        return false;
    }
    // The name is compared only after parsing succeeded, so it comes from a valid layout.
    if (layout->GetName() != initialName) {
        *error = CUIMsgStr(19758, 0);
        return false;
    }
    return true;
}

CString TestScript(const CString& body) {
    // The body reaches its inputs through these two parameter names. It must not bring its own
    // Function line, since the head and the end are added here.
    return L"Function Rule_Evaluate(data_selection, hanging_protocols)\r\n\t" + body + L"\r\nEnd Function\r\n";
}

// Searches the plain text, so mentions in script comments and strings count too. The expected name
// must begin with the prefix. With CheckSelectionCriteria_Chest expected,
// "CheckSelectionCriteria_Chest = 1" matches at 0, ends at 28 before a space and passes;
// CheckSelectionCriteria_ChestCT is refused for the letter C after the match.
bool NamesOnlyItsOwnFunction(const CString& body, const CString& expected) {
    CString rest = body;
    for (;;) {
        const int mention = rest.Find(kFunctionPrefix);
        if (mention < 0) return true;
        const int own = rest.Find(expected);
        // A different position means that the first mention left in the text is another function's
        // name.
        if (own != mention) return false;
        const int end = own + expected.GetLength();
        if (end < rest.GetLength() && IsAsciiLetter(rest[end])) return false;
        // Going on behind the match shortens the text on each pass, so the loop ends.
        rest = rest.Mid(end);
    }
}

bool CheckSelectionCriteria(const CString& definition, const CString& body, const CCtlMonitorConfig& config,
                            CString* error, unsigned long timeout) {
    if (body.IsEmpty()) {
        *error = CUIMsgStr(19762, 0);
        return false;
    }
    STestRun run;
    MakeTestSelection(&run.selection);
    run.answers.vt = VT_ARRAY | VT_VARIANT;
    // The answer array has five empty elements, with indexes 0 to 4.
    run.answers.parray = SafeArrayCreateVector(VT_VARIANT, 0, 5);
    run.script = ref_ptr<COstrelScriptEvalParam>(new COstrelScriptEvalParam);
    if (!run.script->Init(COstrelScript::VBSCRIPT, CString(), timeout)) {
        *error = CUIMsgStr(19751, 0);
        return false;
    }
    ref_ptr<COstrelScriptError> scriptError;
    // Parsing and running the script merely defines the function; the body is executed by
    // Evaluate. If the first call fails the second is skipped, so its error text is kept. The
    // answers are not examined, only whether the run succeeded.
    if (!run.script->ParseAndRun(TestScript(body), &scriptError) ||
        !run.script->Evaluate(run.selection, &run.answers, &scriptError)) {
        *error = ErrorText(scriptError);
        return false;
    }
    // The layout is needed for its name. It is parsed after the run, so a script error is reported
    // ahead of a bad definition.
    const ref_ptr<CVLayout> layout(new CVLayout(definition, config));
    if (!layout->IsValid()) {
        *error = CUIMsgStr(19763, 0);
        return false;
    }
    const CString expected = kFunctionPrefix + NHPUtils::MakeIdentifier(layout->GetName(), L'_');
    if (!NamesOnlyItsOwnFunction(body, expected)) {
        *error = CUIMsgStr(19764, 1) << expected;
        return false;
    }
    return true;
}

bool ApplyFineTuning(CVHangingProtocol* protocol, const CString& openedDefinition, const CString& openedBody,
                     const CString& definition, const CString& body) {
    bool changed = false;
    // The two texts are handled independently: a new definition with an unchanged body leaves the
    // criteria alone and still returns true.
    if (definition != openedDefinition) {
        protocol->ModifyLayoutDefinition(definition);
        changed = true;
    }
    if (body != openedBody) {
        protocol->ModifySelectionCriteria(body);
        changed = true;
    }
    return changed;
}

bool ApplyWizardTexts(CVHangingProtocol* protocol, const CString& definition, const CString& criteria,
                      CString* error) {
    // The trial parse uses the protocol's own monitor configuration and must precede the first
    // Modify call.
    const ref_ptr<CVLayout> layout(new CVLayout(definition, protocol->GetMonitorConfig()));
    if (!layout->IsValid()) {
        *error = layout->GetLastScanError() + L" " + layout->GetLastParseError();
        return false;
    }
    protocol->ModifyLayoutDefinition(definition);
    if (!protocol->IsDefault()) protocol->ModifySelectionCriteria(criteria);
    return true;
}

} // namespace NHPScriptCheck
