/*
 * Hosts a control inside a window and carries calls in and events out. CreateControl makes the
 * object, then the window, then connects CSite to the control's event source and activates the
 * control over the client area. InvokeHelper builds the arguments with MakeArg and passes them to
 * InvokeArgs, which makes the call and turns failures into exceptions. Events travel the other
 * way: CSite::Invoke hands them to RouteControlEvent, which searches the parent's message map.
 * ReleaseControl undoes the setup and runs from the destructor, from OnDestroy and from a failed
 * creation.
 */
#include "platform/ui/olecontainer.h"

#include "platform/classreg.h"
#include "platform/ui/olecontrol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

// The site the control's events arrive at: it lives inside its window,
// which lets it go before it goes itself, so it counts nothing.
class COleContainerWnd::CSite final : public IDispatch {
public:
    explicit CSite(COleContainerWnd* owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // m_events is IID_NULL until CreateControl has asked the control for its event interface;
        // a source that queries for that interface while connecting gets this object.
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || iid == m_events)) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        CWnd* parent = m_owner->m_hWnd ? m_owner->GetParent() : nullptr;
        if (!parent) return S_OK;
        // CallEventHandler refuses null params, so an event without arguments gets an empty set
        // and still reaches a handler that takes none.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        return NUi::RouteControlEvent(parent, static_cast<UINT>(m_owner->GetDlgCtrlID()), id,
                                      params ? params : &none);
    }
    IID m_events = IID_NULL;

private:
    COleContainerWnd* m_owner;
};

namespace {

void CopyOleMessage(const CString& text, wchar_t* buffer, UINT maxChars) {
    if (!buffer || !maxChars) return;
    // One character is kept for the terminator: with maxChars 4 the text "The call failed" arrives
    // as "The".
    const UINT n = std::min<UINT>(maxChars - 1, static_cast<UINT>(text.GetLength()));
    std::wmemcpy(buffer, text.GetString(), n);
    buffer[n] = 0;
}

CString OleHexText(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08X", static_cast<unsigned>(hr));
    return text;
}

} // namespace

bool COleException::GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    CopyOleMessage(L"The call failed: " + OleHexText(m_sc), buffer, maxChars);
    return true;
}

bool COleDispatchException::GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    CopyOleMessage(m_strDescription, buffer, maxChars);
    return true;
}

BEGIN_MESSAGE_MAP(COleContainerWnd, CWnd)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

COleContainerWnd::COleContainerWnd() : m_pSite(new CSite(this)) {}

COleContainerWnd::~COleContainerWnd() {
    ReleaseControl();
    if (m_hWnd) DestroyWindow();
    // The site goes last, because the control may hold a pointer to it until ReleaseControl has
    // ended the connection.
    delete m_pSite;
}

BOOL COleContainerWnd::CreateControl(const wchar_t* progId, const wchar_t* windowName, DWORD style, const RECT& rect,
                                     CWnd* parent, UINT id, CFile* persist, BOOL storage, BSTR licenseKey) {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return FALSE;
    return CreateControl(clsid, windowName, style, rect, parent, id, persist, storage, licenseKey);
}

BOOL COleContainerWnd::CreateControl(REFCLSID clsid, const wchar_t* windowName, DWORD style, const RECT& rect,
                                     CWnd* parent, UINT id, CFile*, BOOL, BSTR) {
    // One window holds one control: a second call is refused while either the control or the
    // window exists.
    if (m_pControl || m_hWnd || !parent) return FALSE;
    IDispatch* control = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&control))))
        return FALSE;
    m_pControl = control;
    if (FAILED(control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_pPlace))) ||
        !CWnd::CreateEx(0, WC_WND, windowName, (style | WS_CHILD) & ~WS_POPUP, rect, parent, id)) {
        ReleaseControl();
        return FALSE;
    }
    // Events: to the control's default source, when it has one.
    CComPtr<IProvideClassInfo2> info;
    CComPtr<IConnectionPointContainer> points;
    // Each step needs the one before it, and a control that fails one of them still works, just
    // without events. The GUID goes straight into the site because Advise may query the site for
    // it.
    if (SUCCEEDED(control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info))) &&
        SUCCEEDED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &m_pSite->m_events)) &&
        SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) &&
        SUCCEEDED(points->FindConnectionPoint(m_pSite->m_events, &m_pEvents))) {
        // Without a connection there is no valid cookie, so the point is dropped here and
        // ReleaseControl will not call Unadvise on it.
        if (FAILED(m_pEvents->Advise(m_pSite, &m_cookie))) {
            m_pEvents->Release();
            m_pEvents = nullptr;
        }
    }
    CRect client;
    GetClientRect(&client);
    // The window exists by now, so destroying it is enough: WM_DESTROY reaches OnDestroy, which
    // releases the control.
    if (FAILED(m_pPlace->InPlaceActivate(m_hWnd, &client))) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Events are cut first, so the closing control no longer reaches the parent. Each pointer is
// nulled as it goes, so a second call, such as the one from OnDestroy after the destructor's own,
// does nothing.
void COleContainerWnd::ReleaseControl() {
    if (m_pEvents) {
        m_pEvents->Unadvise(m_cookie);
        m_pEvents->Release();
        m_pEvents = nullptr;
        m_cookie = 0;
    }
    if (m_pPlace) {
        m_pPlace->InPlaceDeactivate();
        m_pPlace->Release();
        m_pPlace = nullptr;
    }
    if (m_pControl) {
        // The member is cleared before Release, so code that runs during it already sees no
        // control.
        IDispatch* control = m_pControl;
        m_pControl = nullptr;
        control->Release();
    }
}

void COleContainerWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (!m_pPlace) return;
    const RECT place{0, 0, cx, cy};
    m_pPlace->SetObjectRects(&place, &place);
}

void COleContainerWnd::OnDestroy() {
    // The control's window goes before ours, and its events stop with it.
    ReleaseControl();
    CWnd::OnDestroy();
}

// Walks up from the first byte instead of reading paramInfo[index] at once, because the list ends
// at a zero byte and an index beyond it would read past the array. VTS_BSTR VTS_I4 gives VT_BSTR
// for 0, VT_I4 for 1 and VT_EMPTY from 2 on.
VARTYPE COleContainerWnd::ArgType(const BYTE* paramInfo, std::size_t index) {
    if (!paramInfo) return VT_EMPTY;
    for (std::size_t i = 0; i < index; ++i)
        if (!paramInfo[i]) return VT_EMPTY;
    return paramInfo[index];
}

void COleContainerWnd::InvokeArgs(DISPID id, WORD flags, VARTYPE returnType, void* result, const BYTE* paramInfo,
                                  std::vector<VARIANT>* values, HRESULT built) {
    struct CClear {
        std::vector<VARIANT>* v;
        ~CClear() {
            for (VARIANT& a : *v) VariantClear(&a);
        }
    } clear{values};
    const std::size_t declared = paramInfo ? std::strlen(reinterpret_cast<const char*>(paramInfo)) : 0;
    // The conversion failure is reported before the count, since an argument that failed was not
    // appended and would make the count wrong as well.
    if (FAILED(built)) throw new COleException(built);
    if (declared != values->size()) throw new COleException(DISP_E_BADPARAMCOUNT);
    if (!m_pControl) throw new COleException(E_UNEXPECTED);
    // The dispatch interface takes its arguments last first.
    std::reverse(values->begin(), values->end());
    // A property write must name its value DISPID_PROPERTYPUT; other calls pass no named
    // arguments.
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{values->empty() ? nullptr : values->data(), isPut ? &put : nullptr,
                      static_cast<UINT>(values->size()), isPut ? 1u : 0u};
    VARIANT answer;
    VariantInit(&answer);
    EXCEPINFO exception{};
    UINT argError = 0;
    // The control may go while its member runs (a handler destroying us).
    CComPtr<IDispatch> control(m_pControl);
    const HRESULT hr = control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                       returnType == VT_EMPTY ? nullptr : &answer, &exception, &argError);
    if (hr == DISP_E_EXCEPTION) {
        // The strings of an EXCEPINFO belong to the caller, so the description is copied before
        // all three are freed. An scode of zero falls back to DISP_E_EXCEPTION.
        const CString description = exception.bstrDescription ? CString(exception.bstrDescription) : CString();
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        VariantClear(&answer);
        throw new COleDispatchException(description, exception.scode ? exception.scode : hr);
    }
    if (FAILED(hr)) {
        VariantClear(&answer);
        throw new COleException(hr);
    }
    if (returnType == VT_EMPTY || !result) {
        VariantClear(&answer);
        return;
    }
    if (returnType == VT_VARIANT) {
        *static_cast<VARIANT*>(result) = answer; // the caller owns it now
        return;
    }
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT changed = VariantChangeType(&converted, &answer, 0, returnType);
    VariantClear(&answer);
    if (FAILED(changed)) throw new COleException(changed);
    switch (returnType) {
    case VT_BOOL: *static_cast<BOOL*>(result) = converted.boolVal ? TRUE : FALSE; break;
    case VT_I2: *static_cast<short*>(result) = converted.iVal; break;
    case VT_I4: *static_cast<long*>(result) = converted.lVal; break;
    case VT_BSTR: *static_cast<CString*>(result) = converted.bstrVal ? CString(converted.bstrVal) : CString(); break;
    // The conversion can succeed for a type that has no C++ result here, so the value is freed
    // before the throw.
    default: VariantClear(&converted); throw new COleException(DISP_E_BADVARTYPE);
    }
    VariantClear(&converted);
}

namespace NUi {

namespace {
VARIANT& AppendOleArg(std::vector<VARIANT>* values) {
    values->emplace_back();
    VariantInit(&values->back());
    return values->back();
}
} // namespace

// The range is checked before anything is appended, so a failure leaves values as it was: 32768 as
// VT_I2 gives DISP_E_OVERFLOW, while 32767 is taken. The default case also catches VT_EMPTY, which
// ArgType gives for an argument beyond the declared types.
HRESULT MakeArg(VARTYPE type, long long value, std::vector<VARIANT>* values) {
    switch (type) {
    case VT_I2:
        if (value < -32768 || value > 32767) return DISP_E_OVERFLOW;
        AppendOleArg(values).vt = VT_I2;
        values->back().iVal = static_cast<short>(value);
        return S_OK;
    case VT_I4:
        if (value < INT32_MIN || value > INT32_MAX) return DISP_E_OVERFLOW;
        AppendOleArg(values).vt = VT_I4;
        values->back().lVal = static_cast<LONG>(value);
        return S_OK;
    case VT_BOOL:
        AppendOleArg(values).vt = VT_BOOL;
        values->back().boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT MakeArg(VARTYPE type, const wchar_t* value, std::vector<VARIANT>* values) {
    if (type != VT_BSTR) return DISP_E_TYPEMISMATCH;
    VARIANT& v = AppendOleArg(values);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value ? value : L"");
    return S_OK;
}

HRESULT MakeArg(VARTYPE type, const CString& value, std::vector<VARIANT>* values) {
    if (type != VT_BSTR) return DISP_E_TYPEMISMATCH;
    VARIANT& v = AppendOleArg(values);
    v.vt = VT_BSTR;
    // Copied by length, so a zero character inside the text is kept.
    v.bstrVal = SysAllocStringLen(value.GetString(), static_cast<UINT>(value.GetLength()));
    return S_OK;
}

HRESULT MakeArg(VARTYPE type, const VARIANT* value, std::vector<VARIANT>* values) {
    if (type != VT_VARIANT || !value) return DISP_E_TYPEMISMATCH;
    VARIANT copy;
    VariantInit(&copy);
    if (const HRESULT hr = VariantCopy(&copy, value); FAILED(hr)) return hr;
    // The element takes over what the copy owns, so copy is not cleared here.
    values->push_back(copy);
    return S_OK;
}

// Walks from the target's own map to its base maps and stops at the first matching entry, so a
// derived class's handler hides a base's. An ON_EVENT entry for control 5 and event 2 has 5 at
// both ends of its id range and so matches just that control.
HRESULT RouteControlEvent(CCmdTarget* target, UINT ctrlId, DISPID id, DISPPARAMS* params) {
    if (!target) return S_OK;
    for (const AFX_MSGMAP* map = target->GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
            if (e->nMessage != kControlEventMessage || static_cast<DISPID>(e->nCode) != id || ctrlId < e->nID ||
                ctrlId > e->nLastID)
                continue;
            AFX_MSGCALL call;
            call.message = kControlEventMessage;
            call.nID = ctrlId;
            call.nCode = static_cast<int>(id);
            call.pExtra = params;
            return static_cast<HRESULT>(e->pfn(target, call));
        }
    }
    return S_OK;
}

bool TEventArg<long>::Load(VARIANT* v) {
    VARIANT n;
    VariantInit(&n);
    if (FAILED(VariantChangeType(&n, v, 0, VT_I4))) return false;
    value = n.lVal;
    return true;
}

bool TEventArg<const wchar_t*>::Load(VARIANT* v) {
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, v, 0, VT_BSTR))) return false;
    // The text is kept in the CString because the handler gets a pointer to it after the temporary
    // is cleared.
    value = text.bstrVal ? CString(text.bstrVal) : CString();
    VariantClear(&text);
    return true;
}

} // namespace NUi
