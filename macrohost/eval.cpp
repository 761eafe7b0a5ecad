#include "macrohost/eval.h"

#include "macrohost/eventsource.h"
#include "macrohost/module.h"
#include "macrohost/scriptsite.h"
#include "macrohost/timeoutguard.h"

namespace {
// Answers the item's event object as a named item of the host.
template <class T>
bool AddEventItem(COstrelScript* host, T* events, const CLSID& clsid, const CString& name) {
    return host->Add(new COstrelScriptObject(static_cast<IDispatch*>(events), clsid, name, NMacroHost::ModulePath()));
}
} // namespace

COstrelScriptEval::~COstrelScriptEval() {
    if (m_events) m_events->Release();
}

bool COstrelScriptEval::Init(EScriptLang lang, const CString& name, unsigned long timeout) {
    if (!COstrelScript::Init(lang, timeout)) return false;
    m_name = name.IsEmpty() ? CString(L"Rule") : name;
    m_events = new CScrClassEvaluate;
    m_events->AddRef();
    return AddEventItem(this, m_events, NScrTypeLib::CLSID_ScrClassEvaluate, m_name);
}

CString COstrelScriptEval::GetFunctionCall() const {
    switch (GetScriptLang()) {
    case VBSCRIPT: return L"function " + m_name + L"_Evaluate";
    case JSCRIPT: return L"function " + m_name + L"::Evaluate()";
    default: return CString();
    }
}

bool COstrelScriptEval::Evaluate(bool* answer, ref_ptr<COstrelScriptError>* error) {
    VARIANT result;
    VariantInit(&result);
    if (m_events) {
        CScrTimeoutGuard guard(this);
        m_events->Fire(nullptr, &result);
    }
    if (HasPendingError()) {
        VariantClear(&result);
        ReleaseError(error);
        Reconnect();
        return false;
    }
    bool found = true;
    VARTYPE vt = result.vt;
    const void* p = &result.llVal;
    if (vt & VT_BYREF) {
        vt &= ~VT_BYREF;
        p = result.byref;
    }
    switch (vt) {
    case VT_BOOL:
    case VT_I2: *answer = *static_cast<const short*>(p) != 0; break;
    case VT_I4: *answer = *static_cast<const LONG*>(p) != 0; break;
    case VT_UI1: *answer = *static_cast<const BYTE*>(p) != 0; break;
    default: found = false; break;
    }
    if (!found) {
        ref_ptr<COstrelScriptError> e(new COstrelScriptError);
        if (result.vt == VT_EMPTY)
            e->SetDescription(L"Missing '" + GetFunctionCall() + L"' implementation, or it did not return any value");
        else
            e->SetDescription(GetFunctionCall() + L" returned non-boolean type");
        *error = e;
    }
    VariantClear(&result);
    return found;
}

COstrelScriptEvalParam::~COstrelScriptEvalParam() {
    if (m_events) m_events->Release();
}

bool COstrelScriptEvalParam::Init(EScriptLang lang, const CString& name, unsigned long timeout) {
    if (!COstrelScript::Init(lang, timeout)) return false;
    m_events = new CScrClassEvalParam;
    m_events->AddRef();
    return AddEventItem(this, m_events, NScrTypeLib::CLSID_ScrClassEvalParam, name.IsEmpty() ? CString(L"Rule") : name);
}

bool COstrelScriptEvalParam::Evaluate(VARIANT data, VARIANT* answer, ref_ptr<COstrelScriptError>* error) {
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_BYREF | VT_VARIANT; // the reverse order: the reference first
    args[0].pvarVal = answer;
    args[1] = data; // the caller's value, not owned here
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    if (m_events) {
        CScrTimeoutGuard guard(this);
        m_events->Fire(&params, &result);
    }
    VariantClear(&result);
    if (HasPendingError()) {
        ReleaseError(error);
        Reconnect();
        return false;
    }
    return true;
}
