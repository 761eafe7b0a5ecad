// VBScript over our own interpreter. Named items become global object
// variables; items that are event sources get a sink that calls the
// script's "Item_Event" procedure, writing ByRef arguments back to the
// caller's VARIANTs. An interrupt sets a flag that every statement and
// loop turn checks, and that On Error Resume Next cannot catch.
#include "platform/vbscript/engine.h"

#include "platform/scriptengine.h"
#include "platform/vbscript/interp.h"

#include <cwctype>

namespace {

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

// The interpreter looks names up exactly and tests them against lower-case literals such as "err",
// so a host name must be folded here before it is stored or searched for.
std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

class CVbEngine final : public NScriptEngine::CEngineBase {
public:
    explicit CVbEngine(std::size_t heapBytes) : m_heapBytes(heapBytes) {}

    // A text is stored with AddSource before it is parsed, so that even a syntax error has an
    // index by which its line can be quoted. While the engine is running the program executes at
    // once; before that it waits in m_pending with its index until RunPending.
    HRESULT ParseScriptText(const wchar_t* code, const wchar_t*, IUnknown*, const wchar_t*, DWORD, ULONG, DWORD,
                            VARIANT*, EXCEPINFO*) override {
        if (!m_interp) return E_UNEXPECTED;
        const int index = static_cast<int>(AddSource(code));
        vbs::Program program;
        try {
            program = vbs::Parse(Sources().back());
        } catch (const vbs::SyntaxError& e) {
            Report(L"Microsoft VBScript compilation error", vbs::ErrorText(e.number), e.number, e.pos, index);
            return NScriptEngine::SCRIPT_E_REPORTED;
        }
        if (IsRunning()) return RunProgram(std::move(program), index);
        m_pending.emplace_back(std::move(program), index);
        return S_OK;
    }

    HRESULT FireEvent(const std::wstring& item, ITypeInfo* events, DISPID id, DISPPARAMS* params,
                      VARIANT* result) override {
        if (!m_interp || !events) return E_UNEXPECTED;
        const HandlerName* handler = FindHandlerName(item, events, id);
        if (!handler || !m_interp->HasProc(handler->name)) return DISP_E_MEMBERNOTFOUND;
        const UINT count = params ? params->cArgs : 0;
        std::vector<vbs::Value> args;
        // DISPPARAMS holds arguments last to first: of three, the script's first is rgvarg[2]. The
        // write-back loop below uses the same mapping.
        for (UINT i = 0; i < count; ++i) args.push_back(vbs::FromVariant(params->rgvarg[count - 1 - i]));
        // Copying a Value shares its array, so arrays are cloned here. Otherwise an element
        // changed by the handler would change in both copies and Same would see no difference.
        std::vector<vbs::Value> given = args;
        for (auto& g : given)
            if (g.t == vbs::T::Array) g.a = vbs::CloneArray(g.a);
        vbs::Value answer;
        try {
            // ByRef parameters are bound straight to the elements of args, so after the call args
            // holds what the handler assigned. A runtime error returns before the write-back and
            // leaves the caller's VARIANTs as they were.
            answer = m_interp->Call(handler->name, args);
        } catch (const vbs::RunError& e) {
            Report(L"Microsoft VBScript runtime error", e.text, e.number, e.pos, e.source);
            return DISP_E_EXCEPTION;
        }
        for (UINT i = 0; i < count; ++i) {
            VARIANT& arg = params->rgvarg[count - 1 - i];
            // Only arguments passed as a reference to a VARIANT are written back. The old content
            // is cleared first because ToVariant just fills its target, as Interp::Invoke relies
            // on when it hands over uninitialised VARIANTs.
            if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal && !Same(args[i], given[i])) {
                VariantClear(arg.pvarVal);
                vbs::ToVariant(args[i], arg.pvarVal);
            }
        }
        if (result) vbs::ToVariant(answer, result);
        return S_OK;
    }

private:
    // Closing here, and not in a base destructor, matters because virtual calls still reach this
    // class's overrides and its members are still alive.
    ~CVbEngine() override { Close(); }

    std::wstring MakeHandlerName(const std::wstring& item, const wchar_t* member) const override {
        return Lower(item + L"_" + member);
    }

    bool Open() override {
        m_interp = std::make_unique<vbs::Interp>(InterruptFlag(), m_heapBytes);
        return true;
    }
    bool IsOpen() const override { return m_interp != nullptr; }
    void CloseEngine() override {
        m_pending.clear();
        m_interp.reset();
    }
    // Uses m_interp without a test, so the engine must be open.
    void ExposeItem(const std::wstring& name, IDispatch* object) override {
        vbs::Value v;
        v.t = vbs::T::Object;
        v.o = object;
        m_interp->SetGlobal(Lower(name), std::move(v));
    }
    // Runs the waiting programs in the order they were parsed and stops at the first failure;
    // those behind it are dropped, not kept for a later start.
    HRESULT RunPending() override {
        HRESULT hr = S_OK;
        for (std::size_t i = 0; i < m_pending.size() && SUCCEEDED(hr); ++i)
            hr = RunProgram(std::move(m_pending[i].first), m_pending[i].second);
        m_pending.clear();
        return hr;
    }

    HRESULT RunProgram(vbs::Program program, int index) {
        try {
            m_interp->Run(std::move(program), index);
        } catch (const vbs::RunError& e) {
            Report(L"Microsoft VBScript runtime error", e.text, e.number, e.pos, e.source);
            return NScriptEngine::SCRIPT_E_REPORTED;
        }
        return S_OK;
    }

    void Report(const wchar_t* source, const std::wstring& text, long number, vbs::Pos pos, int index) {
        LONG line = pos.line, column = pos.col;
        // Interp::Call gives source -1 when the procedure does not exist; such an error has no
        // line to show.
        if (index < 0 || static_cast<std::size_t>(index) >= Sources().size()) line = column = -1;
        // Plain VBScript numbers are put into an HRESULT, so 13 becomes 0x800A000D. Larger or
        // negative ones, such as a failed automation call's own HRESULT, pass through unchanged.
        const HRESULT scode = number > 0 && number <= 0xFFFF
                                  ? static_cast<HRESULT>(0x800A0000u | static_cast<unsigned>(number))
                                  : static_cast<HRESULT>(number);
        ReportToSite(new NScriptEngine::CError(source, text, scode, static_cast<WORD>(number & 0xFFFF), line, column,
                                               SourceLine(static_cast<std::size_t>(index), line)));
    }

    const std::size_t m_heapBytes;
    std::unique_ptr<vbs::Interp> m_interp;
    // Each program is paired with its index in Sources(), which error reports need once it runs.
    std::vector<std::pair<vbs::Program, int>> m_pending;
};

} // namespace

IActiveScript* CreateVbScriptEngine(std::size_t heapBytes) {
    auto* e = new CVbEngine(heapBytes);
    e->AddRef();
    return e;
}
