// JScript over Duktape. Named items become proxy objects whose members are
// found by name through IDispatch; items that are event sources get a sink
// that calls the script's "function Item::Event(" handlers. An interrupt
// sets a flag that Duktape's executor polls, so a runaway script ends at
// once, even inside try/catch, since every later poll fails as well.
#include "platform/scriptengine.h"
#include "platform/scriptstack.h"
#include "platform/vbscript/engine.h"

#include "duktape.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

const IID IID_IActiveScript{0xBB1A2AE1, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptParse{0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptSite{0xDB01A1E3, 0xA42B, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptSiteDebug{0x51973C11, 0xCB0C, 0x11D0, {0xB5, 0xC9, 0x00, 0xA0, 0x24, 0x4A, 0x0E, 0x7A}};
const CLSID CLSID_VBScript{0xB54F3741, 0x5B07, 0x11CF, {0xA4, 0xB0, 0x00, 0xAA, 0x00, 0x4A, 0x55, 0xE8}};
const CLSID CLSID_JScript{0xF414C260, 0x6AC0, 0x11CF, {0xB6, 0xD1, 0x00, 0xAA, 0x00, 0xBB, 0xBB, 0x58}};

namespace {

// The bookkeeping of one engine's heap, shared by Duktape's allocation
// functions and its executor's time-out check. While script code runs, an
// allocation is refused once the engine is interrupted or past its bound:
// the long built-ins (join, concatenation, typed arrays) allocate as they
// go, so they end with a script error within one allocation of either.
// Outside script code and inside our own native functions nothing is
// refused: a failure there would unwind C++ frames by longjmp.
struct CHeap {
    const std::atomic<bool>* interrupt = nullptr;
    std::size_t limit = 0; // 0: unbounded
    std::size_t used = 0;
    bool mayRefuse = false;
    bool refusedForBound = false; // since the script code last started
    void* engine = nullptr;       // whose heap it is
    void* itemHandler = nullptr;  // the handler of every named item's proxy, kept in the stash
    void* membersKey = nullptr;   // LV_KEY_MEMBERS as the heap keeps it, kept in the stash

    bool Admit(std::size_t more) {
        if (!mayRefuse) return true;
        if (interrupt->load(std::memory_order_relaxed)) return false;
        if (limit != 0 && (more > limit || used > limit - more)) {
            refusedForBound = true;
            return false;
        }
        return true;
    }
};

// Each block carries its size in front, aligned for any type.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);
// A block this large has its pages touched here, a step at a time with the
// time-out checked between steps, rather than by the built-in that fills
// it: where the system is slow to give a process pages, that is where a
// big text or buffer spends its time.
constexpr std::size_t kCommitStep = 1u << 20;
constexpr std::size_t kPage = 4096;

// False when the engine was interrupted before all pages were touched.
bool Commit(const CHeap& heap, unsigned char* from, std::size_t size) {
    if (!heap.mayRefuse || size < kCommitStep) return true;
    for (std::size_t step = 0; step < size; step += kCommitStep) {
        if (heap.interrupt->load(std::memory_order_relaxed)) return false;
        const std::size_t end = std::min(size, step + kCommitStep);
        for (std::size_t at = step; at < end; at += kPage) from[at] = 0;
    }
    return true;
}

void* HeapAlloc(void* udata, duk_size_t size) {
    auto* heap = static_cast<CHeap*>(udata);
    if (!heap->Admit(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (!block) return nullptr;
    if (!Commit(*heap, block + kBlockHeader, size)) {
        std::free(block);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    heap->used += size;
    return block + kBlockHeader;
}

void HeapFree(void* udata, void* ptr) {
    if (!ptr) return;
    unsigned char* block = static_cast<unsigned char*>(ptr) - kBlockHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<CHeap*>(udata)->used -= size;
    std::free(block);
}

void* HeapRealloc(void* udata, void* ptr, duk_size_t size) {
    if (!ptr) return HeapAlloc(udata, size);
    auto* heap = static_cast<CHeap*>(udata);
    unsigned char* block = static_cast<unsigned char*>(ptr) - kBlockHeader;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    if (size > old && !heap->Admit(size - old)) return nullptr;
    if (size > old && size - old >= kCommitStep && heap->mayRefuse) {
        // Touched before the old block goes, so that an interrupt leaves it as it was.
        auto* fresh = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
        if (!fresh) return nullptr;
        if (!Commit(*heap, fresh + kBlockHeader + old, size - old)) {
            std::free(fresh);
            return nullptr;
        }
        std::memcpy(fresh, &size, sizeof size);
        std::memcpy(fresh + kBlockHeader, ptr, old);
        std::free(block);
        heap->used = heap->used - old + size;
        return fresh + kBlockHeader;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kBlockHeader));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    heap->used = heap->used - old + size;
    return grown + kBlockHeader;
}

// While it lives, allocations may (or may not) be refused.
class CRefusal {
public:
    CRefusal(CHeap* heap, bool may) : m_heap(heap), m_was(heap->mayRefuse) {
        heap->mayRefuse = may;
        if (may && !m_was) heap->refusedForBound = false;
    }
    CRefusal(const CRefusal&) = delete;
    CRefusal& operator=(const CRefusal&) = delete;
    ~CRefusal() { m_heap->mayRefuse = m_was; }

private:
    CHeap* m_heap;
    bool m_was;
};

} // namespace

// Polled by Duktape's executor (see the build's duk_config.h).
extern "C" duk_bool_t lv_duk_exec_timeout(void* udata) {
    return udata && static_cast<CHeap*>(udata)->interrupt->load(std::memory_order_relaxed);
}

// Asked by Duktape before it recurses natively (see the build's duk_config.h).
extern "C" int lv_duk_stack_low(void) { return NScriptEngine::IsStackLow() ? 1 : 0; }

namespace {

// Hidden keys, as literals: Duktape keeps the strings of literals it was
// given, so the look-ups of every call need not hash them.
#define LV_KEY_DISP "\xFF" "disp"
#define LV_KEY_MEMBER "\xFF" "member"
#define LV_KEY_MEMBERS "\xFF" "members"

CHeap* HeapOf(duk_context* ctx) {
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return static_cast<CHeap*>(functions.udata);
}

} // namespace

// Asked by Duktape before it calls a proxy's get trap (see the build's
// duktape.c): a named item's proxy has the table of the members its trap
// made, under this hidden key of its target, and the trap answers a name in
// the table with the table's entry, so Duktape answers it without the
// trap's call. Null for any other proxy.
extern "C" void* lv_duk_proxy_members(void* thread, void* handler) {
    const CHeap* heap = HeapOf(static_cast<duk_context*>(thread));
    return handler == heap->itemHandler ? heap->membersKey : nullptr;
}

namespace {

using NScriptEngine::SCRIPT_E_REPORTED;
// JScript's "Object doesn't support this property or method" (438).
constexpr HRESULT kNoSuchMember = static_cast<HRESULT>(0x800A01B6u);
// JScript's "Out of memory" (7).
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x800A0007u);

std::string Utf8(const wchar_t* s) { return CString(s ? s : L"").ToUtf8(); }
CString Wide(duk_context* ctx, duk_idx_t i) {
    duk_size_t n = 0;
    const char* s = duk_safe_to_lstring(ctx, i, &n);
    return CString::FromUtf8(std::string_view(s, n));
}

// Rewrites "function A::B(" heads to "function A$$B(", a name of the same
// length, so that error positions stay where the author wrote them.
std::wstring RewriteHandlers(std::wstring code) {
    auto ident = [](wchar_t c) { return std::iswalnum(c) || c == L'_' || c == L'$'; };
    std::size_t at = 0;
    while ((at = code.find(L"function", at)) != std::wstring::npos) {
        std::size_t p = at + 8;
        const bool wordStart = at == 0 || !ident(code[at - 1]);
        at = p;
        if (!wordStart || p >= code.size() || !std::iswspace(code[p])) continue;
        while (p < code.size() && std::iswspace(code[p])) ++p;
        const std::size_t nameStart = p;
        while (p < code.size() && ident(code[p])) ++p;
        if (p == nameStart || code.compare(p, 2, L"::") != 0) continue;
        const std::size_t colons = p;
        p += 2;
        const std::size_t eventStart = p;
        while (p < code.size() && ident(code[p])) ++p;
        if (p == eventStart) continue;
        while (p < code.size() && std::iswspace(code[p])) ++p;
        if (p < code.size() && code[p] == L'(') code.replace(colons, 2, L"$$");
    }
    return code;
}

// A script value handed out of the engine that is neither a number, text
// nor array: an object with no members of its own. It keeps no reference
// into the engine, which may be gone when it is looked at.
class CJsObjectDisp final : public TComRefCount<IDispatch> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch, object);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ~CJsObjectDisp() override = default;
};

class CJsEngine final : public NScriptEngine::CEngineBase {
public:
    explicit CJsEngine(const ScriptEngineLimits& limits) { m_heap.limit = limits.heapBytes; }

    HRESULT ParseScriptText(const wchar_t* code, const wchar_t*, IUnknown*, const wchar_t*, DWORD, ULONG, DWORD,
                            VARIANT*, EXCEPINFO*) override {
        if (!m_ctx) return E_UNEXPECTED;
        // Error lines show the text as its author wrote it.
        const std::size_t index = AddSource(code);
        const std::string utf8 = CString(RewriteHandlers(Sources().back())).ToUtf8();
        duk_push_lstring(m_ctx, utf8.data(), utf8.size());
        duk_push_string(m_ctx, std::to_string(index).c_str());
        bool failed;
        {
            CRefusal refusal(&m_heap, true);
            failed = duk_pcompile(m_ctx, 0) != 0;
        }
        if (failed) {
            Report(-1);
            duk_pop(m_ctx);
            return SCRIPT_E_REPORTED;
        }
        duk_push_global_stash(m_ctx);
        duk_dup(m_ctx, -2);
        const std::string key = "code" + std::to_string(index);
        duk_put_prop_string(m_ctx, -2, key.c_str());
        duk_pop_2(m_ctx);
        if (IsRunning()) return RunCompiled(key);
        m_pending.push_back(key);
        return S_OK;
    }

    // The handler item$$event with the arguments.
    HRESULT FireEvent(const std::wstring& item, ITypeInfo* events, DISPID id, DISPPARAMS* params,
                      VARIANT* result) override {
        if (!m_ctx || !events) return E_UNEXPECTED;
        const HandlerName* handler = FindHandlerName(item, events, id);
        if (!handler) return DISP_E_MEMBERNOTFOUND;
        duk_push_global_object(m_ctx);
        duk_push_heapptr(m_ctx, HandlerKey(handler));
        const bool found = duk_get_prop(m_ctx, -2);
        duk_remove(m_ctx, -2);
        if (!found || !duk_is_function(m_ctx, -1)) {
            duk_pop(m_ctx);
            return DISP_E_MEMBERNOTFOUND;
        }
        const UINT count = params ? params->cArgs : 0;
        for (UINT i = 0; i < count; ++i) PushVariant(m_ctx, params->rgvarg[count - 1 - i]);
        bool failed;
        {
            CRefusal refusal(&m_heap, true);
            failed = duk_pcall(m_ctx, static_cast<duk_idx_t>(count)) != 0;
        }
        if (failed) {
            Report(-1);
            duk_pop(m_ctx);
            return DISP_E_EXCEPTION;
        }
        HRESULT hr = S_OK;
        if (result) hr = ToVariant(m_ctx, -1, result);
        duk_pop(m_ctx);
        return hr;
    }

    void* HandlerKey(const HandlerName* handler) {
        for (const auto& [name, key] : m_handlerKeys)
            if (name == handler) return key;
        duk_push_global_stash(m_ctx);
        duk_push_lstring(m_ctx, handler->utf8.data(), handler->utf8.size());
        void* key = duk_get_heapptr(m_ctx, -1);
        duk_dup(m_ctx, -1);
        duk_put_prop(m_ctx, -3); // handler names have "$$": no other key of the stash has
        duk_pop(m_ctx);
        m_handlerKeys.emplace_back(handler, key);
        return key;
    }

    // ---- values between the engine and automation
    void PushVariant(duk_context* ctx, const VARIANT& in) {
        if (in.vt == VT_BSTR) { // what automation calls answer most, taken without a copy of the VARIANT
            PushText(ctx, in.bstrVal);
            return;
        }
        VARIANT v;
        VariantInit(&v);
        if (FAILED(VariantCopyInd(&v, &in))) {
            duk_push_undefined(ctx);
            return;
        }
        if (v.vt & VT_ARRAY) {
            PushArray(ctx, v.parray);
        } else {
            switch (v.vt) {
            case VT_EMPTY: duk_push_undefined(ctx); break;
            case VT_NULL: duk_push_null(ctx); break;
            case VT_BOOL: duk_push_boolean(ctx, v.boolVal != 0); break;
            case VT_BSTR: PushText(ctx, v.bstrVal); break;
            case VT_DISPATCH: PushDispatch(ctx, v.pdispVal); break;
            case VT_UNKNOWN: {
                IDispatch* d = nullptr;
                if (v.punkVal && SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) {
                    PushDispatch(ctx, d);
                    d->Release();
                } else {
                    duk_push_null(ctx);
                }
                break;
            }
            default: {
                VARIANT r;
                VariantInit(&r);
                if (SUCCEEDED(VariantChangeType(&r, &v, 0, VT_R8)))
                    duk_push_number(ctx, r.dblVal);
                else
                    duk_push_undefined(ctx);
                break;
            }
            }
        }
        VariantClear(&v);
    }

    static void PushText(duk_context* ctx, BSTR text) {
        const UINT length = text ? SysStringLen(text) : 0;
        // Short ASCII, as most values are, is its own UTF-8.
        char ascii[64];
        if (length <= sizeof ascii && std::all_of(text, text + length, [](wchar_t c) { return c >= 0 && c < 0x80; })) {
            std::transform(text, text + length, ascii, [](wchar_t c) { return static_cast<char>(c); });
            duk_push_lstring(ctx, ascii, length);
            return;
        }
        const std::string s = CString(std::wstring(text, length)).ToUtf8();
        duk_push_lstring(ctx, s.data(), s.size());
    }

    // A multi-dimensional array comes as a flat array in memory order.
    void PushArray(duk_context* ctx, SAFEARRAY* a) {
        duk_push_array(ctx);
        if (!a) return;
        std::size_t n = 1;
        for (unsigned d = 0; d < a->cDims; ++d) n *= a->rgsabound[d].cElements;
        for (std::size_t i = 0; i < n; ++i) {
            VARIANT e;
            VariantInit(&e);
            void* p = static_cast<BYTE*>(a->pvData) + i * a->cbElements;
            if (a->vt == VT_VARIANT) {
                VariantCopy(&e, static_cast<VARIANT*>(p));
            } else {
                VARIANT ref;
                VariantInit(&ref);
                ref.vt = static_cast<VARTYPE>(a->vt | VT_BYREF);
                ref.byref = p;
                VariantCopyInd(&e, &ref);
            }
            PushVariant(ctx, e);
            VariantClear(&e);
            duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
        }
    }

    void PushDispatch(duk_context* ctx, IDispatch* d) {
        if (!d) {
            duk_push_null(ctx);
            return;
        }
        d->AddRef();
        m_held.push_back(d);
        duk_push_object(ctx); // target
        duk_push_pointer(ctx, d);
        duk_put_prop_literal(ctx, -2, LV_KEY_DISP);
        duk_push_heapptr(ctx, m_heap.itemHandler);
        duk_push_proxy(ctx, 0);
        // Hidden keys may bypass the proxy's traps: the proxy carries its own.
        duk_push_pointer(ctx, d);
        duk_put_prop_literal(ctx, -2, LV_KEY_DISP);
    }

    static IDispatch* DispatchOf(duk_context* ctx, duk_idx_t i) {
        if (!duk_is_object(ctx, i)) return nullptr;
        duk_get_prop_literal(ctx, i, LV_KEY_DISP);
        auto* d = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
        duk_pop(ctx);
        return d;
    }

    static HRESULT ToVariant(duk_context* ctx, duk_idx_t i, VARIANT* out) {
        VariantClear(out);
        i = duk_normalize_index(ctx, i);
        switch (duk_get_type(ctx, i)) {
        case DUK_TYPE_UNDEFINED: return S_OK;
        case DUK_TYPE_NULL: out->vt = VT_NULL; return S_OK;
        case DUK_TYPE_BOOLEAN:
            out->vt = VT_BOOL;
            out->boolVal = duk_get_boolean(ctx, i) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case DUK_TYPE_NUMBER: {
            const double d = duk_get_number(ctx, i);
            if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d))) {
                out->vt = VT_I4;
                out->lVal = static_cast<LONG>(d);
            } else {
                out->vt = VT_R8;
                out->dblVal = d;
            }
            return S_OK;
        }
        case DUK_TYPE_STRING: {
            const CString s = Wide(ctx, i);
            out->vt = VT_BSTR;
            out->bstrVal = SysAllocStringLen(s.GetString(), static_cast<UINT>(s.GetLength()));
            return out->bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        case DUK_TYPE_OBJECT: {
            if (IDispatch* d = DispatchOf(ctx, i)) {
                d->AddRef();
                out->vt = VT_DISPATCH;
                out->pdispVal = d;
                return S_OK;
            }
            if (duk_is_array(ctx, i)) {
                const auto n = static_cast<ULONG>(duk_get_length(ctx, i));
                SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, n);
                if (!a) return E_OUTOFMEMORY;
                for (ULONG k = 0; k < n; ++k) {
                    duk_get_prop_index(ctx, i, k);
                    ToVariant(ctx, -1, static_cast<VARIANT*>(a->pvData) + k);
                    duk_pop(ctx);
                }
                out->vt = VT_ARRAY | VT_VARIANT;
                out->parray = a;
                return S_OK;
            }
            out->vt = VT_DISPATCH;
            out->pdispVal = new CJsObjectDisp;
            out->pdispVal->AddRef();
            return S_OK;
        }
        default: out->vt = VT_NULL; return S_OK;
        }
    }

private:
    ~CJsEngine() override { Close(); }

    std::wstring MakeHandlerName(const std::wstring& item, const wchar_t* member) const override {
        return item + L"$$" + member;
    }

    bool Open() override {
        m_heap.interrupt = InterruptFlag();
        m_heap.engine = this;
        m_ctx = duk_create_heap(HeapAlloc, HeapRealloc, HeapFree, &m_heap, nullptr);
        if (!m_ctx) return false;
        // Scripts see the language and their named items, nothing of the engine.
        duk_push_global_object(m_ctx);
        duk_del_prop_string(m_ctx, -1, "Duktape");
        duk_pop(m_ctx);
        // One handler serves every named item's proxy; the stash keeps it.
        duk_push_global_stash(m_ctx);
        duk_push_bare_object(m_ctx);
        duk_push_c_function(m_ctx, &CJsEngine::ProxyGet, 3);
        duk_put_prop_string(m_ctx, -2, "get");
        m_heap.itemHandler = duk_get_heapptr(m_ctx, -1);
        duk_put_prop_literal(m_ctx, -2, "itemHandler");
        duk_push_literal(m_ctx, LV_KEY_MEMBERS);
        m_heap.membersKey = duk_get_heapptr(m_ctx, -1);
        duk_put_prop_literal(m_ctx, -2, "membersKey");
        duk_pop(m_ctx);
        return true;
    }
    bool IsOpen() const override { return m_ctx != nullptr; }
    void CloseEngine() override {
        if (m_ctx) duk_destroy_heap(m_ctx);
        m_ctx = nullptr;
        m_heap.itemHandler = nullptr;
        m_heap.membersKey = nullptr;
        for (IDispatch* d : m_held) d->Release();
        m_held.clear();
        m_members.clear();
        m_handlerKeys.clear();
    }
    void ExposeItem(const std::wstring& name, IDispatch* object) override {
        duk_push_global_object(m_ctx);
        PushDispatch(m_ctx, object);
        duk_put_prop_string(m_ctx, -2, Utf8(name.c_str()).c_str());
        duk_pop(m_ctx);
    }
    HRESULT RunPending() override {
        HRESULT hr = S_OK;
        for (std::size_t i = 0; i < m_pending.size() && SUCCEEDED(hr); ++i) hr = RunCompiled(m_pending[i]);
        m_pending.clear();
        return hr;
    }

    // Proxy trap: a member of a named item is a function that invokes it.
    static duk_ret_t ProxyGet(duk_context* ctx) {
        CHeap* heap = HeapOf(ctx);
        const bool mayRefuse = heap->mayRefuse;
        heap->mayRefuse = false;
        ProxyGetWork(ctx);
        heap->mayRefuse = mayRefuse;
        return 1;
    }

    static void ProxyGetWork(duk_context* ctx) {
        if (!duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1)) {
            duk_dup(ctx, 1);
            duk_get_prop(ctx, 0);
            return;
        }
        // A member's function is made once per object: the target keeps a
        // table of them.
        if (!duk_get_prop_literal(ctx, 0, LV_KEY_MEMBERS)) {
            duk_pop(ctx);
            duk_push_bare_object(ctx);
            duk_dup(ctx, -1);
            duk_put_prop_literal(ctx, 0, LV_KEY_MEMBERS);
        }
        duk_dup(ctx, 1);
        if (duk_get_prop(ctx, -2)) return;
        duk_pop(ctx);
        PushMember(ctx);
        duk_dup(ctx, 1);
        duk_dup(ctx, -2);
        duk_put_prop(ctx, -4);
    }

    struct Member {
        IDispatch* dispatch;
        DISPID id;
        HRESULT failure; // of looking the name up: the member is unknown
    };
    static constexpr std::size_t kMaxMagic = 0x7FFF; // a function's magic is a 16-bit number

    // The function that calls the member named at 1 of the target at 0.
    static void PushMember(duk_context* ctx) {
        IDispatch* d = DispatchOf(ctx, 0);
        const CString name = Wide(ctx, 1);
        DISPID id = 0;
        auto* names = const_cast<wchar_t*>(name.GetString());
        HRESULT hr = d ? d->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id) : E_UNEXPECTED;
        // An unknown member is a function that fails when called, as a
        // member that the object refuses would.
        duk_push_c_function(ctx, &CJsEngine::CallMember, DUK_VARARGS);
        // What a call needs: in the engine's table, at the function's magic,
        // while the magic can count it, else in a hidden value of its own.
        auto& members = static_cast<CJsEngine*>(HeapOf(ctx)->engine)->m_members;
        if (members.size() < kMaxMagic) {
            members.push_back(Member{d, id, hr});
            duk_set_magic(ctx, -1, static_cast<duk_int_t>(members.size()));
        } else {
            auto* member = static_cast<Member*>(duk_push_fixed_buffer(ctx, sizeof(Member)));
            *member = Member{d, id, hr};
            duk_put_prop_literal(ctx, -2, LV_KEY_MEMBER);
        }
        duk_dup(ctx, 0); // keeps the target, and so the dispatch, for the function's life
        duk_put_prop_string(ctx, -2,
                            "\xFF"
                            "target");
    }

    // Duktape throws by longjmp: nothing with a destructor may be alive
    // where it throws, so the work runs in a function of its own.
    static duk_ret_t CallMember(duk_context* ctx) {
        CHeap* heap = HeapOf(ctx);
        const bool mayRefuse = heap->mayRefuse;
        heap->mayRefuse = false;
        const bool done = CallMemberWork(ctx);
        heap->mayRefuse = mayRefuse;
        if (done) return 1;
        return duk_throw(ctx);
    }

    // Pushes the result and answers true, or pushes an error and answers false.
    static bool CallMemberWork(duk_context* ctx) {
        const duk_idx_t argc = duk_get_top(ctx);
        auto* engine = static_cast<CJsEngine*>(HeapOf(ctx)->engine);
        const duk_int_t magic = duk_get_current_magic(ctx);
        Member m{nullptr, 0, E_UNEXPECTED};
        if (magic > 0) {
            m = engine->m_members[static_cast<std::size_t>(magic - 1)];
        } else {
            duk_push_current_function(ctx);
            duk_get_prop_literal(ctx, -1, LV_KEY_MEMBER);
            if (const auto* member = static_cast<const Member*>(duk_get_buffer(ctx, -1, nullptr))) m = *member;
            duk_pop_2(ctx);
        }
        IDispatch* const d = m.dispatch;
        const DISPID id = m.id;
        if (FAILED(m.failure)) {
            PushFailure(ctx, m.failure, CString());
            return false;
        }
        // The arguments of most calls fit beside the call without an allocation.
        const auto count = static_cast<std::size_t>(argc);
        constexpr std::size_t kFew = 4;
        VARIANT few[kFew];
        std::vector<VARIANT> many(count > kFew ? count : 0);
        VARIANT* const args = count > kFew ? many.data() : few;
        for (std::size_t i = 0; i < count; ++i) {
            VariantInit(&args[count - 1 - i]);
            ToVariant(ctx, static_cast<duk_idx_t>(i), &args[count - 1 - i]);
        }
        DISPPARAMS params{args, nullptr, static_cast<UINT>(argc), 0};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO ex{};
        const HRESULT hr = d ? d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                         &params, &result, &ex, nullptr)
                             : E_UNEXPECTED;
        for (std::size_t i = 0; i < count; ++i) VariantClear(&args[i]);
        CString description = ex.bstrDescription ? CString(ex.bstrDescription) : CString();
        SysFreeString(ex.bstrDescription);
        SysFreeString(ex.bstrSource);
        SysFreeString(ex.bstrHelpFile);
        if (FAILED(hr)) {
            VariantClear(&result);
            PushFailure(ctx, hr, description);
            return false;
        }
        engine->PushVariant(ctx, result);
        VariantClear(&result);
        return true;
    }

    // The failure of an automation call as JScript reports it, at the
    // script's line that made the call.
    static void PushFailure(duk_context* ctx, HRESULT hr, CString description) {
        if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) hr = kNoSuchMember;
        if (description.IsEmpty()) description = DescribeFailure(hr);
        const std::string text = description.ToUtf8();
        duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "%s", text.c_str());
        duk_push_number(ctx, static_cast<double>(hr));
        duk_put_prop_string(ctx, -2, "number");
    }

    static CString DescribeFailure(HRESULT hr) {
        switch (hr) {
        case E_FAIL: return L"Unspecified error";
        case kNoSuchMember: return L"Object doesn't support this property or method";
        case DISP_E_TYPEMISMATCH: return L"Type mismatch";
        case DISP_E_BADPARAMCOUNT: return L"Wrong number of arguments or invalid property assignment";
        case TYPE_E_LIBNOTREGISTERED: return L"Library not registered";
        case E_OUTOFMEMORY: return L"Out of memory";
        default: {
            wchar_t buf[48];
            std::swprintf(buf, 48, L"Automation error 0x%08x", static_cast<unsigned>(hr));
            return buf;
        }
        }
    }

    HRESULT RunCompiled(const std::string& key) {
        duk_push_global_stash(m_ctx);
        duk_get_prop_string(m_ctx, -1, key.c_str());
        duk_del_prop_string(m_ctx, -2, key.c_str());
        bool failed;
        {
            CRefusal refusal(&m_heap, true);
            failed = duk_pcall(m_ctx, 0) != 0;
        }
        if (failed) Report(-1);
        duk_pop_2(m_ctx);
        return failed ? SCRIPT_E_REPORTED : S_OK;
    }

    // Tells the site about the error value at i.
    void Report(duk_idx_t i) {
        i = duk_normalize_index(m_ctx, i);
        CString description;
        HRESULT number = 0;
        LONG line = -1;
        std::size_t source = Sources().size() - 1;
        if (duk_is_error(m_ctx, i)) {
            duk_get_prop_string(m_ctx, i, "message");
            description = Wide(m_ctx, -1);
            duk_pop(m_ctx);
            // Compile errors name their line in the text; it is reported apart.
            const int at = description.Find(L" (line ");
            if (at > 0 && description.Right(1) == L")") description = description.Left(at);
            if (m_heap.refusedForBound && description == L"alloc failed") {
                description = CString(L"Out of memory: the script needs more than its heap limit of ") +
                              CString(std::to_wstring(m_heap.limit >> 20)) + L" MiB";
                number = kOutOfMemory;
            }
            duk_get_prop_string(m_ctx, i, "number");
            if (number == 0 && duk_is_number(m_ctx, -1))
                number = static_cast<HRESULT>(static_cast<LONGLONG>(duk_get_number(m_ctx, -1)));
            duk_pop(m_ctx);
            duk_get_prop_string(m_ctx, i, "lineNumber");
            if (duk_is_number(m_ctx, -1) && duk_get_number(m_ctx, -1) >= 1)
                line = static_cast<LONG>(duk_get_number(m_ctx, -1)) - 1;
            duk_pop(m_ctx);
            duk_get_prop_string(m_ctx, i, "fileName");
            if (duk_is_string(m_ctx, -1)) {
                const std::string f = duk_get_string(m_ctx, -1);
                if (!f.empty() && f.find_first_not_of("0123456789") == std::string::npos) {
                    const std::size_t s = std::stoul(f);
                    if (s < Sources().size())
                        source = s;
                    else
                        line = -1;
                } else {
                    line = -1; // a line of no text of ours
                }
            }
            duk_pop(m_ctx);
        } else {
            description = Wide(m_ctx, i);
        }
        ReportToSite(new NScriptEngine::CError(L"JScript runtime error", description.GetString(), number,
                                               static_cast<WORD>(HRESULT_CODE(number)), line,
                                               0, // Duktape knows lines only
                                               SourceLine(source, line)));
    }

    CHeap m_heap;
    duk_context* m_ctx = nullptr;
    std::vector<std::string> m_pending;
    std::vector<IDispatch*> m_held;
    std::vector<Member> m_members; // of the functions that call members, until the engine closes
    // The handlers' names as the heap keeps them (the stash holds them), so
    // that a call looks its handler up without hashing the name.
    std::vector<std::pair<const HandlerName*, void*>> m_handlerKeys;
};

} // namespace

HRESULT CreateScriptEngine(const CLSID& clsid, IActiveScript** engine) {
    return CreateScriptEngine(clsid, ScriptEngineLimits{}, engine);
}

HRESULT CreateScriptEngine(const CLSID& clsid, const ScriptEngineLimits& limits, IActiveScript** engine) {
    if (!engine) return E_POINTER;
    *engine = nullptr;
    if (clsid == CLSID_VBScript) {
        *engine = CreateVbScriptEngine(limits.heapBytes);
        return S_OK;
    }
    if (!(clsid == CLSID_JScript)) return REGDB_E_CLASSNOTREG;
    *engine = new CJsEngine(limits);
    (*engine)->AddRef();
    return S_OK;
}
