/*
 * Carries the language-independent half of a script engine: its life from site to close, the
 * host's named items, the kept texts and the error handed to the site. SetScriptSite opens the
 * runtime, AddNamedItem records items, and SetScriptState asks the site for their objects, exposes
 * them and then runs the waiting texts. An item that is an event source gets a sink, and its
 * events travel through the sink's Invoke to the derived engine's FireEvent. Close undoes this in
 * a fixed order, because sinks and cached handler names hold bare pointers.
 */
#include "platform/scriptengine.h"

#include <cstring>

namespace NScriptEngine {

CError::CError(std::wstring source, std::wstring description, HRESULT scode, WORD code, LONG line, LONG column,
               std::wstring lineText)
    : m_source(std::move(source)), m_description(std::move(description)), m_scode(scode), m_code(code), m_line(line),
      m_column(column), m_lineText(std::move(lineText)) {}

HRESULT CError::GetExceptionInfo(EXCEPINFO* info) {
    if (!info) return E_POINTER;
    // Zeroing first leaves the members not set below null, the deferred fill-in callback among
    // them. The two strings are new allocations that the caller frees.
    std::memset(info, 0, sizeof *info);
    info->bstrSource = SysAllocString(m_source.c_str());
    info->bstrDescription = SysAllocString(m_description.c_str());
    info->wCode = m_code;
    info->scode = m_scode;
    return S_OK;
}

HRESULT CError::GetSourcePosition(DWORD* context, ULONG* line, LONG* column) {
    if (m_line < 0) return E_FAIL;
    if (context) *context = 0;
    if (line) *line = static_cast<ULONG>(m_line);
    if (column) *column = m_column;
    return S_OK;
}

HRESULT CError::GetSourceLineText(BSTR* line) {
    if (!line) return E_POINTER;
    if (m_line < 0) return E_FAIL;
    *line = SysAllocString(m_lineText.c_str());
    return S_OK;
}

// The sink an event source calls; forwards to the script's handler while
// its engine lives.
class CEngineBase::CEventSink final : public TComRefCount<IDispatch> {
public:
    CEventSink(CEngineBase* engine, std::wstring item, ITypeInfo* events)
        : m_engine(engine), m_item(std::move(item)), m_events(events) {}
    // An event source may keep its reference past Close, so the sink can outlive the engine; from
    // here on Invoke answers E_UNEXPECTED instead of following the bare pointer.
    void Detach() { m_engine = nullptr; }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        GUID events = IID_NULL;
        // A source may ask the sink for the event interface itself, whose id is known only at run
        // time, from the type information.
        if (m_events) events = m_events->GetType().guid;
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch || iid == events, object);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = m_events ? 1 : 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = m_events;
        if (*info) (*info)->AddRef();
        return *info ? S_OK : E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, wchar_t** names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids || count < 1 || !m_events) return DISP_E_UNKNOWNNAME;
        return m_events->GetIDOfName(names[0], ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (!m_engine) return E_UNEXPECTED;
        return m_engine->FireEvent(m_item, m_events, id, params, result);
    }

private:
    ~CEventSink() override = default;
    CEngineBase* m_engine;
    std::wstring m_item;
    CComPtr<ITypeInfo> m_events;
};

HRESULT CEngineBase::SetScriptSite(IActiveScriptSite* site) {
    if (!site) return E_POINTER;
    if (m_site) return E_UNEXPECTED;
    if (!Open()) return E_OUTOFMEMORY;
    // Stored after Open has succeeded, so a failed start leaves m_site empty and the call can be
    // repeated.
    m_site = site;
    m_state = SCRIPTSTATE_INITIALIZED;
    return S_OK;
}

HRESULT CEngineBase::SetScriptState(SCRIPTSTATE state) {
    if (!IsOpen()) return E_UNEXPECTED;
    if (state == SCRIPTSTATE_CLOSED) return Close();
    if (state != SCRIPTSTATE_CONNECTED && state != SCRIPTSTATE_STARTED) return E_NOTIMPL;
    if (m_state == SCRIPTSTATE_CONNECTED) return S_OK;
    m_state = state;
    // Items are bound before RunPending because the waiting texts may use the items' names as soon
    // as they run.
    BindItems(state == SCRIPTSTATE_CONNECTED);
    return RunPending();
}

HRESULT CEngineBase::GetScriptState(SCRIPTSTATE* state) {
    if (!state) return E_POINTER;
    *state = m_state;
    return S_OK;
}

HRESULT CEngineBase::Close() {
    for (auto& c : m_connections) {
        c.sink->Detach(); // before Unadvise lets go of it
        c.point->Unadvise(c.cookie);
    }
    m_connections.clear();
    // The entries point at type information that the sinks kept alive, so they go together with
    // the connections.
    m_handlerNames.clear();
    // The sinks are detached by now, so no event enters a closing runtime; m_site is still set, so
    // ReportToSite works until this returns.
    CloseEngine();
    m_site.Release();
    m_state = SCRIPTSTATE_CLOSED;
    return S_OK;
}

HRESULT CEngineBase::AddNamedItem(const wchar_t* name, DWORD flags) {
    if (!name) return E_POINTER;
    if (!IsOpen()) return E_UNEXPECTED;
    // A name added twice keeps the flags of its first entry.
    for (const auto& i : m_items)
        if (i.name == name) return S_OK;
    m_items.push_back({name, flags, false});
    if (m_state == SCRIPTSTATE_CONNECTED) BindItems(true);
    return S_OK;
}

HRESULT CEngineBase::InterruptScriptThread(DWORD, const EXCEPINFO*, DWORD) {
    // Relaxed order is enough, since the flag publishes no other data to the thread that reads it.
    m_interrupt.store(true, std::memory_order_relaxed);
    return S_OK;
}

std::size_t CEngineBase::AddSource(const wchar_t* code) {
    m_sources.push_back(code ? code : L"");
    return m_sources.size() - 1;
}

std::wstring CEngineBase::SourceLine(std::size_t source, LONG line) const {
    if (line < 0 || source >= m_sources.size()) return std::wstring();
    const std::wstring& text = m_sources[source];
    std::size_t start = 0;
    for (LONG l = 0; l < line && start != std::wstring::npos; ++l) {
        start = text.find(L'\n', start);
        if (start != std::wstring::npos) ++start;
    }
    if (start == std::wstring::npos) return std::wstring();
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start && text[end - 1] == L'\r') --end;
    return text.substr(start, end - start);
}

const CEngineBase::HandlerName* CEngineBase::FindHandlerName(const std::wstring& item, ITypeInfo* events,
                                                            DISPID id) {
    for (const auto& h : m_handlerNames)
        if (h.events == events && h.id == id && h.item == item) return &h;
    BSTR member = nullptr;
    if (FAILED(events->GetMemberName(id, &member))) return nullptr;
    std::wstring name = MakeHandlerName(item, member);
    SysFreeString(member);
    std::string utf8 = CString(name.c_str()).ToUtf8();
    // Adding at the end of a deque leaves its elements where they are, so pointers returned
    // earlier stay valid; a vector could move them.
    m_handlerNames.push_back({events, id, item, std::move(name), std::move(utf8)});
    return &m_handlerNames.back();
}

void CEngineBase::ReportToSite(CError* error) {
    CComPtr<IActiveScriptError> hold(error);
    if (m_site) m_site->OnScriptError(error);
}

void CEngineBase::BindItems(bool connect) {
    for (auto& item : m_items) {
        if (item.bound) continue;
        // Marked before the site is asked, so an item that fails is not asked for again.
        item.bound = true;
        CComPtr<IUnknown> unknown;
        CComPtr<ITypeInfo> info;
        const HRESULT hr =
            m_site->GetItemInfo(item.name.c_str(), SCRIPTINFO_IUNKNOWN | SCRIPTINFO_ITYPEINFO, &unknown, &info);
        if (FAILED(hr) || !unknown) continue;
        CComPtr<IDispatch> object;
        if (SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object))))
            ExposeItem(item.name, object);
        if (connect && (item.flags & SCRIPTITEM_ISSOURCE) && info) Advise(item.name, unknown, info);
    }
}

void CEngineBase::Advise(const std::wstring& name, IUnknown* unknown, ITypeInfo* coclass) {
    CComPtr<ITypeInfo> events;
    if (FAILED(coclass->GetDefaultSource(&events))) return;
    CComPtr<IConnectionPointContainer> container;
    if (FAILED(unknown->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) return;
    CComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(events->GetType().guid, &point))) return;
    auto* sink = new CEventSink(this, name, events);
    // Holds the sink until the source has its own reference; if Advise fails, letting go here
    // frees it. The connection list keeps a bare pointer, which relies on the source's reference
    // until Unadvise.
    CComPtr<IDispatch> hold(sink);
    DWORD cookie = 0;
    if (SUCCEEDED(point->Advise(sink, &cookie))) m_connections.push_back({point, cookie, sink});
}

} // namespace NScriptEngine
