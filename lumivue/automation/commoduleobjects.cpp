/*
 * Forwards clients' calls to the command handlers of the modules and turns the modules'
 * notifications into automation events. The constructors announce an object to its handler as an
 * event dispatcher and the destructors withdraw it, so events are tied to the object's life. In
 * the other direction a method looks up the handler and passes the arguments on unchanged. A null
 * output or an absent handler ends the call early, with a last-error text where a command handler
 * is there to keep it.
 */
#include "lumivue/automation/commoduleobjects.h"

namespace {

const wchar_t kNoSelector[] = L"Could not establish connection with Data Selector";

// A null text reaches the sinks as an empty string, so the event argument is a VT_BSTR in either
// case.
CComVariant Text(BSTR text) { return CComVariant(text ? text : L""); }

} // namespace

// ---- DataSelector -------------------------------------------------------------

CComDataSelector::CComDataSelector() : TLVComObject(CLSID_DataSelector) {
    if (ILVComSelCommandHandler* handler = m_module.Handler()) handler->Advise(this);
    CMsgComWorklistQueried::AttachObserver(this);
}

CComDataSelector::~CComDataSelector() {
    // Undoes both registrations of the constructor, as a later notification would otherwise reach
    // a deleted object.
    if (ILVComSelCommandHandler* handler = m_module.Handler()) handler->Unadvise(this);
    CMsgComWorklistQueried::DetachObserver(this);
}

HRESULT CComDataSelector::get_Application(IDispatch** out) { return GetParent(out, m_module.Errors(), S_FALSE); }

HRESULT CComDataSelector::get_LastError(BSTR* out) { return m_module.LastError(out, S_FALSE); }

HRESULT CComDataSelector::Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) {
    if (!uids) return m_module.Fail(E_POINTER, NLVComObject::NoSpaceText());
    ILVComSelCommandHandler* handler = m_module.Handler();
    // S_FALSE passes a SUCCEEDED test, so a client notices the absent module only by comparing the
    // exact result.
    if (!handler) return m_module.Fail(S_FALSE, kNoSelector);
    return handler->Query(level, tags, values, uids);
}

HRESULT CComDataSelector::GetInfo(BSTR uids, VARIANT tags, VARIANT* info) {
    if (!info) return m_module.Fail(E_POINTER, NLVComObject::NoSpaceText());
    ILVComSelCommandHandler* handler = m_module.Handler();
    if (!handler) return m_module.Fail(S_FALSE, kNoSelector);
    return handler->GetInfo(uids, tags, info);
}

HRESULT CComDataSelector::QueryWorklistView(VARIANT tags, VARIANT values, LONG showDialog, LONG keepQuery) {
    ILVComSelCommandHandler* handler = m_module.Handler();
    if (!handler) return m_module.Fail(S_FALSE, kNoSelector);
    return handler->QueryWorklistView(tags, values, showDialog, keepQuery);
}

HRESULT CComDataSelector::GetWorklistViewQuery(VARIANT* tags, VARIANT* values) {
    if (!tags || !values) return m_module.Fail(E_POINTER, NLVComObject::NoSpaceText());
    ILVComSelCommandHandler* handler = m_module.Handler();
    if (!handler) return m_module.Fail(S_FALSE, kNoSelector);
    return handler->GetWorklistViewQuery(tags, values);
}

// Posts instead of firing here, as the module may call from any thread while sinks are called on
// the user-interface thread. The result is that of the posting and does not tell whether a client
// got the event.
bool CComDataSelector::WorklistQueried() { return (new CMsgComWorklistQueried)->Post(); }

void CComDataSelector::OnNotify(const CMsgComWorklistQueried&) { FireEvent(L"WorklistQueried"); }

// ---- Integration --------------------------------------------------------------

CComIntegration::CComIntegration() : TLVComObject(CLSID_Integration) {
    if (ILVComIntegrationCommandHandler* handler = m_module.Handler()) handler->Advise(this);
}

CComIntegration::~CComIntegration() {
    if (ILVComIntegrationCommandHandler* handler = m_module.Handler()) handler->Unadvise(this);
}

HRESULT CComIntegration::get_Application(IDispatch** out) { return GetParent(out, m_module.Errors(), S_FALSE); }

HRESULT CComIntegration::get_LastError(BSTR* out) { return m_module.LastError(out, S_FALSE); }

void CComIntegration::UserIssuedCommand(BSTR commandId, BSTR context) {
    FireEvent(L"UserIssuedCommand", {Text(commandId), Text(context)});
}

// ---- Verdo --------------------------------------------------------------------

CComVerdo::CComVerdo() : TLVComObject(CLSID_Verdo) {
    if (ILVComVerdoCommandHandler* handler = m_module.Handler()) handler->Advise(this);
}

CComVerdo::~CComVerdo() {
    if (ILVComVerdoCommandHandler* handler = m_module.Handler()) handler->Unadvise(this);
}

HRESULT CComVerdo::get_Application(IDispatch** out) { return GetParent(out, m_module.Errors(), S_FALSE); }

HRESULT CComVerdo::get_LastError(BSTR* out) { return m_module.LastError(out, S_FALSE); }

HRESULT CComVerdo::TriggerCallback(BSTR commandId, BSTR context) {
    ILVComVerdoCommandHandler* handler = m_module.Handler();
    // Unlike the data selector's methods, this one reports an absent module as a failure, E_FAIL.
    if (!handler) return m_module.Fail(E_FAIL, L"Could not establish connection with VerdoModu");
    return handler->TriggerCallback(commandId, context);
}

void CComVerdo::VerdoCallback(BSTR commandId, BSTR context) {
    FireEvent(L"VerdoCallback", {Text(commandId), Text(context)});
}
