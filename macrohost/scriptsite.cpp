#include "macrohost/scriptsite.h"

#include "basecraft/eventlog.h"

COstrelScriptSite::~COstrelScriptSite() = default;

HRESULT COstrelScriptSite::GetLCID(LCID* lcid) {
    if (!lcid) return E_POINTER;
    *lcid = 0;
    return S_OK;
}

HRESULT COstrelScriptSite::GetItemInfo(const wchar_t* name, DWORD mask, IUnknown** item, ITypeInfo** info) {
    if (item) *item = nullptr;
    if (info) *info = nullptr;
    const COstrelScriptObject* found = nullptr;
    for (const auto& i : m_items)
        if (name && i->GetName() == name) { // case-sensitive, as the engine names them
            found = i.get();
            break;
        }
    if (!found) return TYPE_E_ELEMENTNOTFOUND;
    if (mask & SCRIPTINFO_IUNKNOWN) {
        if (!item) return E_POINTER;
        found->GetUnknown(item);
    }
    if (mask & SCRIPTINFO_ITYPEINFO) {
        if (!info) return E_POINTER;
        found->GetTypeInfo(info);
    }
    return S_OK;
}

HRESULT COstrelScriptSite::OnScriptError(IActiveScriptError* error) {
    ref_ptr<COstrelScriptError> e(new COstrelScriptError);
    m_error = e;
    e->Init(error, IsTimedOut());
    if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
        NGEventLog::Log(NGEventLog::Warning, 10823, NGEventLog::CMessage(L"%1") << e->GetText());
    return S_OK;
}

bool COstrelScriptSite::ReleaseError(ref_ptr<COstrelScriptError>* error) {
    if (!m_error) return false;
    *error = m_error;
    m_error = ref_ptr<COstrelScriptError>();
    return true;
}
