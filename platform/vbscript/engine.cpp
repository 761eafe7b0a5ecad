// VBScript over our own interpreter. Named items become global object
// variables; items that are event sources get a sink that calls the
// script's "Item_Event" procedure, writing ByRef arguments back to the
// caller's VARIANTs. An interrupt sets a flag that every statement and
// loop turn checks, and that On Error Resume Next cannot catch.
#include "platform/vbscript/engine.h"

#include "platform/scripting.h"
#include "platform/vbscript/interp.h"

#include <cstring>
#include <cwctype>

namespace {

constexpr HRESULT SCRIPT_E_REPORTED = static_cast<HRESULT>(0x80020101u);

// Whether a handler left a value as it came, so that the caller's VARIANT
// keeps its own type when nothing was assigned to it.
bool Same(const vbs::Value& a, const vbs::Value& b) {
    if (a.t != b.t || a.i != b.i || a.s != b.s || a.o.get() != b.o.get()) return false;
    if (!(a.d == b.d || (a.d != a.d && b.d != b.d))) return false;
    if (a.t != vbs::T::Array) return true;
    if (a.a->lower != b.a->lower || a.a->upper != b.a->upper) return false;
    for (std::size_t k = 0; k < a.a->data.size(); ++k)
        if (!Same(a.a->data[k], b.a->data[k])) return false;
    return true;
}

std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

class CVbError final : public TComRefCount<IActiveScriptError> {
public:
    CVbError(std::wstring source, std::wstring description, long number, LONG line, LONG column, std::wstring text)
        : m_source(std::move(source)), m_description(std::move(description)), m_number(number), m_line(line),
          m_column(column), m_text(std::move(text)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return QueryAs(iid == IID_IUnknown, object); }
    HRESULT GetExceptionInfo(EXCEPINFO* info) override {
        if (!info) return E_POINTER;
        std::memset(info, 0, sizeof *info);
        info->bstrSource = SysAllocString(m_source.c_str());
        info->bstrDescription = SysAllocString(m_description.c_str());
        info->wCode = static_cast<WORD>(m_number & 0xFFFF);
        info->scode = m_number > 0 && m_number <= 0xFFFF
                          ? static_cast<HRESULT>(0x800A0000u | static_cast<unsigned>(m_number))
                          : static_cast<HRESULT>(m_number);
        return S_OK;
    }
    HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* column) override {
        if (m_line < 0) return E_FAIL;
        if (context) *context = 0;
        if (line) *line = static_cast<ULONG>(m_line);
        if (column) *column = m_column;
        return S_OK;
    }
    HRESULT GetSourceLineText(BSTR* line) override {
        if (!line) return E_POINTER;
        if (m_line < 0) return E_FAIL;
        *line = SysAllocString(m_text.c_str());
        return S_OK;
    }

private:
    ~CVbError() override = default;
    std::wstring m_source, m_description;
    long m_number;
    LONG m_line, m_column;
    std::wstring m_text;
};

class CVbEngine;

class CVbEventSink final : public TComRefCount<IDispatch> {
public:
    CVbEventSink(CVbEngine* engine, std::wstring item, ITypeInfo* events)
        : m_engine(engine), m_item(std::move(item)), m_events(events) {}
    void Detach() { m_engine = nullptr; }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        GUID events = IID_NULL;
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
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override;

private:
    ~CVbEventSink() override = default;
    CVbEngine* m_engine;
    std::wstring m_item;
    CComPtr<ITypeInfo> m_events;
};

class CVbEngine final : public IActiveScript, public IActiveScriptParse {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IActiveScript)
            *object = static_cast<IActiveScript*>(this);
        else if (iid == IID_IActiveScriptParse)
            *object = static_cast<IActiveScriptParse*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }

    HRESULT SetScriptSite(IActiveScriptSite* site) override {
        if (!site) return E_POINTER;
        if (m_site) return E_UNEXPECTED;
        m_interp = std::make_unique<vbs::Interp>(&m_interrupt);
        m_site = site;
        m_state = SCRIPTSTATE_INITIALIZED;
        return S_OK;
    }
    HRESULT SetScriptState(SCRIPTSTATE state) override {
        if (!m_interp) return E_UNEXPECTED;
        if (state == SCRIPTSTATE_CLOSED) return Close();
        if (state != SCRIPTSTATE_CONNECTED && state != SCRIPTSTATE_STARTED) return E_NOTIMPL;
        if (m_state == SCRIPTSTATE_CONNECTED) return S_OK;
        m_state = state;
        BindItems(state == SCRIPTSTATE_CONNECTED);
        HRESULT hr = S_OK;
        for (std::size_t i = 0; i < m_pending.size() && SUCCEEDED(hr); ++i)
            hr = RunProgram(std::move(m_pending[i].first), m_pending[i].second);
        m_pending.clear();
        return hr;
    }
    HRESULT GetScriptState(SCRIPTSTATE* state) override {
        if (!state) return E_POINTER;
        *state = m_state;
        return S_OK;
    }
    HRESULT Close() override {
        for (auto& c : m_connections) {
            c.sink->Detach();
            c.point->Unadvise(c.cookie);
        }
        m_connections.clear();
        m_pending.clear();
        m_interp.reset();
        m_site.Release();
        m_state = SCRIPTSTATE_CLOSED;
        return S_OK;
    }
    HRESULT AddNamedItem(const wchar_t* name, DWORD flags) override {
        if (!name) return E_POINTER;
        if (!m_interp) return E_UNEXPECTED;
        for (const auto& i : m_items)
            if (i.name == name) return S_OK;
        m_items.push_back({name, flags, false});
        if (m_state == SCRIPTSTATE_CONNECTED) BindItems(true);
        return S_OK;
    }
    HRESULT InterruptScriptThread(DWORD, const EXCEPINFO*, DWORD) override {
        m_interrupt.store(true, std::memory_order_relaxed);
        return S_OK;
    }
    HRESULT InitNew() override { return m_interp ? S_OK : E_UNEXPECTED; }
    HRESULT ParseScriptText(const wchar_t* code, const wchar_t*, IUnknown*, const wchar_t*, DWORD, ULONG, DWORD,
                            VARIANT*, EXCEPINFO*) override {
        if (!m_interp) return E_UNEXPECTED;
        const int index = static_cast<int>(m_sources.size());
        m_sources.push_back(code ? code : L"");
        vbs::Program program;
        try {
            program = vbs::Parse(m_sources.back());
        } catch (const vbs::SyntaxError& e) {
            Report(L"Microsoft VBScript compilation error", vbs::ErrorText(e.number), e.number, e.pos, index);
            return SCRIPT_E_REPORTED;
        }
        if (m_state == SCRIPTSTATE_CONNECTED || m_state == SCRIPTSTATE_STARTED)
            return RunProgram(std::move(program), index);
        m_pending.emplace_back(std::move(program), index);
        return S_OK;
    }

    HRESULT FireEvent(const std::wstring& item, ITypeInfo* events, DISPID id, DISPPARAMS* params, VARIANT* result) {
        if (!m_interp || !events) return E_UNEXPECTED;
        BSTR member = nullptr;
        if (FAILED(events->GetMemberName(id, &member))) return DISP_E_MEMBERNOTFOUND;
        const std::wstring name = Lower(item + L"_" + member);
        SysFreeString(member);
        if (!m_interp->HasProc(name)) return DISP_E_MEMBERNOTFOUND;
        const UINT count = params ? params->cArgs : 0;
        std::vector<vbs::Value> args;
        for (UINT i = 0; i < count; ++i) args.push_back(vbs::FromVariant(params->rgvarg[count - 1 - i]));
        std::vector<vbs::Value> given = args;
        for (auto& g : given)
            if (g.t == vbs::T::Array) g.a = vbs::CloneArray(g.a);
        vbs::Value answer;
        try {
            answer = m_interp->Call(name, args);
        } catch (const vbs::RunError& e) {
            Report(L"Microsoft VBScript runtime error", e.text, e.number, e.pos, e.source);
            return DISP_E_EXCEPTION;
        }
        for (UINT i = 0; i < count; ++i) {
            VARIANT& arg = params->rgvarg[count - 1 - i];
            if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal && !Same(args[i], given[i])) {
                VariantClear(arg.pvarVal);
                vbs::ToVariant(args[i], arg.pvarVal);
            }
        }
        if (result) vbs::ToVariant(answer, result);
        return S_OK;
    }

private:
    struct Item {
        std::wstring name;
        DWORD flags;
        bool bound;
    };
    struct Connection {
        CComPtr<IConnectionPoint> point;
        DWORD cookie;
        CVbEventSink* sink;
    };

    ~CVbEngine() { Close(); }

    HRESULT RunProgram(vbs::Program program, int index) {
        try {
            m_interp->Run(std::move(program), index);
        } catch (const vbs::RunError& e) {
            Report(L"Microsoft VBScript runtime error", e.text, e.number, e.pos, e.source);
            return SCRIPT_E_REPORTED;
        }
        return S_OK;
    }

    void BindItems(bool connect) {
        for (auto& item : m_items) {
            if (item.bound) continue;
            item.bound = true;
            CComPtr<IUnknown> unk;
            CComPtr<ITypeInfo> info;
            if (FAILED(
                    m_site->GetItemInfo(item.name.c_str(), SCRIPTINFO_IUNKNOWN | SCRIPTINFO_ITYPEINFO, &unk, &info)) ||
                !unk)
                continue;
            IDispatch* disp = nullptr;
            if (SUCCEEDED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)))) {
                vbs::Value v;
                v.t = vbs::T::Object;
                v.o.Attach(disp);
                m_interp->SetGlobal(Lower(item.name), std::move(v));
            }
            if (connect && (item.flags & SCRIPTITEM_ISSOURCE) && info) Advise(item.name, unk, info);
        }
    }

    void Advise(const std::wstring& name, IUnknown* unk, ITypeInfo* coclass) {
        CComPtr<ITypeInfo> events;
        if (FAILED(coclass->GetDefaultSource(&events))) return;
        CComPtr<IConnectionPointContainer> container;
        if (FAILED(unk->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) return;
        CComPtr<IConnectionPoint> point;
        if (FAILED(container->FindConnectionPoint(events->GetType().guid, &point))) return;
        auto* sink = new CVbEventSink(this, name, events);
        CComPtr<IDispatch> hold(sink);
        DWORD cookie = 0;
        if (SUCCEEDED(point->Advise(sink, &cookie))) m_connections.push_back({point, cookie, sink});
    }

    void Report(const wchar_t* source, const std::wstring& text, long number, vbs::Pos pos, int index) {
        std::wstring lineText;
        LONG line = pos.line, column = pos.col;
        if (index < 0 || static_cast<std::size_t>(index) >= m_sources.size()) line = column = -1;
        if (line >= 0) {
            const std::wstring& s = m_sources[static_cast<std::size_t>(index)];
            std::size_t start = 0;
            for (LONG l = 0; l < line && start != std::wstring::npos; ++l) {
                start = s.find(L'\n', start);
                if (start != std::wstring::npos) ++start;
            }
            if (start != std::wstring::npos) {
                std::size_t end = s.find(L'\n', start);
                if (end == std::wstring::npos) end = s.size();
                if (end > start && s[end - 1] == L'\r') --end;
                lineText = s.substr(start, end - start);
            }
        }
        if (!m_site) return;
        CComPtr<IActiveScriptError> error(new CVbError(source, text, number, line, column, lineText));
        m_site->OnScriptError(error);
    }

    ULONG m_refs = 0;
    std::atomic<bool> m_interrupt{false};
    std::unique_ptr<vbs::Interp> m_interp;
    CComPtr<IActiveScriptSite> m_site;
    SCRIPTSTATE m_state = SCRIPTSTATE_UNINITIALIZED;
    std::vector<Item> m_items;
    std::vector<std::wstring> m_sources;
    std::vector<std::pair<vbs::Program, int>> m_pending;
    std::vector<Connection> m_connections;
};

HRESULT CVbEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
    if (!m_engine) return E_UNEXPECTED;
    return m_engine->FireEvent(m_item, m_events, id, params, result);
}

} // namespace

IActiveScript* CreateVbScriptEngine() {
    auto* e = new CVbEngine;
    e->AddRef();
    return e;
}
