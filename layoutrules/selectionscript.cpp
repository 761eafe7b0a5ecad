// The one VBScript program that chooses the automated protocols for loaded
// studies: the attribute names as variables, a handler that calls every
// enabled protocol's selection function in priority order, the functions.
#include "basecraft/eventlog.h"
#include "layoutrules/hpmgrimpl.h"
#include "layoutrules/hputils.h"
#include "macrohost/eval.h"
#include "platform/comauto.h"
#include "platform/ui/winapp.h"
#include "widgetry/messageboxes.h"

#include <algorithm>
#include <cwctype>

namespace {

const wchar_t kNL[] = L"\r\n";
constexpr unsigned kExclamation = 0x30;

// Inside a string literal a double quote is written twice.
CString Literal(const CString& text) {
    CString quoted = text;
    quoted.Replace(L"\"", L"\"\"");
    return L"\"" + quoted + L"\"";
}

// Whether the text can name a variable: a letter first, then letters,
// digits and underscores, and no word of the language.
bool IsVbName(const CString& name) {
    static const wchar_t* const kReserved[] = {
        L"And",      L"ByRef",  L"ByVal",   L"Call",     L"Case",   L"Class",   L"Const",    L"Dim",    L"Do",
        L"Each",     L"Else",   L"ElseIf",  L"Empty",    L"End",    L"Eqv",     L"Erase",    L"Error",  L"Exit",
        L"Explicit", L"False",  L"For",     L"Function", L"Get",    L"Goto",    L"If",       L"Imp",    L"In",
        L"Is",       L"Let",    L"Loop",    L"Mod",      L"New",    L"Next",    L"Not",      L"Nothing", L"Null",
        L"On",       L"Option", L"Or",      L"Preserve", L"Private", L"Property", L"Public",  L"Randomize", L"ReDim",
        L"Rem",      L"Resume", L"Select",  L"Set",      L"Step",   L"Stop",    L"Sub",      L"Then",   L"To",
        L"True",     L"Until",  L"Wend",    L"While",    L"With",   L"Xor"};
    if (name.IsEmpty() || name.GetLength() > 255) return false;
    const wchar_t first = name[0];
    if (!((first >= L'A' && first <= L'Z') || (first >= L'a' && first <= L'z'))) return false;
    return std::none_of(std::begin(kReserved), std::end(kReserved),
                        [&](const wchar_t* word) { return name.CompareNoCase(word) == 0; });
}

} // namespace

CString CUIHPMgrImpl::GetMainScript(const RGQ<CVHangingProtocol>& automated, const CVHPsDICOMInfo& dicomInfo,
                                    bool bestOneOnly) {
    CString program = CString(L"' **** HANGING PROTOCOLS MAIN SCRIPT **** ") + kNL + kNL;
    RG<CString> descriptions;
    dicomInfo.GetUniqueTagDescrs(&descriptions);
    if (!descriptions.IsEmpty()) {
        program += CString(L"' DICOM Tags defines (can be used to specify the data selection criteria)") + kNL;
        for (const CString& d : descriptions) {
            const CString name = NHPUtils::MakeIdentifier(d, L'_');
            // Such a line would stop the whole program from parsing.
            if (!IsVbName(name)) {
                NGEventLog::LogIf(NGEventLog::Error, 10709, [&] {
                    return NGEventLog::CMessage(
                               L"Hanging Protocols DICOM Info in registry is corrupt: '%1' cannot name a variable.")
                           << d;
                });
                continue;
            }
            program += name + L"\t\t= " + Literal(d) + kNL;
        }
        program += kNL;
    } else {
        NGEventLog::LogIf(NGEventLog::Error, 10718, [&] {
            return NGEventLog::CMessage(L"%1") << (L"There are no DICOM tags specified (see registry key " +
                                                   dicomInfo.GetKeyName() + L").");
        });
        program += CString(L"' No DICOM Tags specified.") + kNL;
    }
    program += CString(L"Sub Rule_Evaluate(data_selection, hanging_protocols)") + kNL + L"\tindex = 0" + kNL + kNL;
    for (int i = 0; i < automated.GetSize(); ++i) {
        const CVHangingProtocol& hp = *automated[i];
        if (!hp.IsEnabled()) continue;
        program += L"\tIf CheckSelectionCriteria_" + hp.GetName(true) + L"(data_selection) Then" + kNL;
        program += L"\t\thanging_protocols(index) = " + Literal(hp.GetName()) + kNL;
        program += CString(bestOneOnly ? L"\t\tExit Sub" : L"\t\tindex = index + 1") + kNL;
        program += CString(L"\tEnd If") + kNL + kNL;
    }
    program += CString(L"End Sub") + kNL;
    program += CString(L"' **** THE END **** ") + kNL + kNL;
    for (int i = 0; i < automated.GetSize(); ++i)
        if (automated[i]->IsEnabled()) program += automated[i]->GetScriptText();
    return program;
}

bool CUIHPMgrImpl::RunSelectionScript(VARIANT* dataSelection, VARIANT* result, CString* errorText) {
    auto* script = new COstrelScriptEvalParam;
    script->AddRef();
    bool ok = false;
    if (!script->Init(COstrelScript::VBSCRIPT, CString(), 0)) {
        NUIWndUtils::MessageBoxW(19751u, 19752u, kExclamation, AfxGetMainWnd(), false);
    } else {
        ref_ptr<COstrelScriptError> error;
        const CString program = GetMainScript(m_automatedSet, *m_dicomInfo, m_bestOneOnly);
        ok = script->ParseAndRun(program, &error) && script->Evaluate(*dataSelection, result, &error);
        if (!ok) {
            *errorText = error ? error->GetText() : CString();
            NUIWndUtils::MessageBoxI18N(*errorText, 19752u, kExclamation, AfxGetMainWnd(), false);
        }
    }
    script->Release();
    return ok;
}

bool CUIHPMgrImpl::EvaluateAutomatedHPs(const RG<CDStudy*>& studies, RG<CString>* names) {
    VARIANT dataSelection;
    VariantInit(&dataSelection);
    if (!m_dicomInfo->Convert(studies, &dataSelection)) {
        NGEventLog::LogIf(NGEventLog::Error, 10719, NGEventLog::CMessage(L"Conversion data selection failed."));
        return false;
    }
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(m_automatedSet.GetSize()));
    CString errorText;
    const bool ok = RunSelectionScript(&dataSelection, &result, &errorText);
    if (!ok) {
        // The script's own error follows, so that the log tells which protocol broke.
        NGEventLog::LogIf(NGEventLog::Error, 10720, [&] {
            return NGEventLog::CMessage(L"Parsing scripts failed.%1")
                   << (errorText.IsEmpty() ? CString() : L" " + errorText);
        });
    } else if (result.vt == (VT_ARRAY | VT_VARIANT) && result.parray) {
        for (LONG k = 0; k < static_cast<LONG>(m_automatedSet.GetSize()); ++k) {
            VARIANT element;
            VariantInit(&element);
            if (FAILED(SafeArrayGetElement(result.parray, &k, &element))) break;
            const bool text = element.vt == VT_BSTR;
            if (text) names->Add(CString(element.bstrVal));
            VariantClear(&element);
            if (!text) break;
        }
    }
    VariantClear(&dataSelection);
    VariantClear(&result);
    return ok;
}
