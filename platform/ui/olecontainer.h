// COleContainerWnd: a window that holds one in-process control (created by
// its class or ProgID through the class registry) as its only child, calls
// its members by DISPID and hands its events to the parent window's
// message map (ON_EVENT entries), as a framework container site does.
// COleException and COleDispatchException: what failed calls throw.
#pragma once

#include "platform/comauto.h"
#include "platform/exception.h"
#include "platform/ui/olecontrol.h"
#include "platform/ui/wnd.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class CFile;

// Parameter types of InvokeHelper and SetProperty, one byte each, joined
// into a text: static BYTE params[] = VTS_BSTR VTS_I4;
// VTS_I2, VTS_I4 and VTS_BOOL take an integer (or bool), VTS_BSTR a const
// wchar_t* (null: the empty text) or a CString, VTS_VARIANT a VARIANT or
// a const VARIANT*.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"

// A call failed without the member's own exception: the HRESULT.
class COleException : public CException {
public:
    explicit COleException(HRESULT sc) : m_sc(sc) {}
    bool GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
    const char* GetRuntimeClassName() const override { return "COleException"; }
    HRESULT m_sc;
};

// The member raised an exception (DISP_E_EXCEPTION): its description.
class COleDispatchException : public CException {
public:
    COleDispatchException(const CString& description, HRESULT sc) : m_strDescription(description), m_scError(sc) {}
    bool GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
    const char* GetRuntimeClassName() const override { return "COleDispatchException"; }
    CString m_strDescription;
    HRESULT m_scError;
};

namespace NUi {
// One argument of InvokeHelper as the VTS_ type (VT_EMPTY: more arguments
// than types) appended to values; DISP_E_TYPEMISMATCH when it cannot be one.
HRESULT MakeArg(VARTYPE type, long long value, std::vector<VARIANT>* values);
HRESULT MakeArg(VARTYPE type, const wchar_t* value, std::vector<VARIANT>* values);
HRESULT MakeArg(VARTYPE type, const CString& value, std::vector<VARIANT>* values);
HRESULT MakeArg(VARTYPE type, const VARIANT* value, std::vector<VARIANT>* values);
inline HRESULT MakeArg(VARTYPE type, const VARIANT& value, std::vector<VARIANT>* values) {
    return MakeArg(type, &value, values);
}
template <class T>
    requires std::is_integral_v<T>
HRESULT MakeArg(VARTYPE type, T value, std::vector<VARIANT>* values) {
    return MakeArg(type, static_cast<long long>(value), values);
}
} // namespace NUi

class COleContainerWnd : public CWnd {
public:
    COleContainerWnd();
    ~COleContainerWnd() override;

    // Creates the control, makes this window a child of parent at rect
    // (style gets WS_CHILD) and places the control over all of it; its
    // events go to parent's ON_EVENT entries for id. Our controls keep no
    // saved state: persist and storage are accepted as a container's are
    // and not used. FALSE, with nothing left behind, when the class is not
    // registered, refuses creation or is no control.
    BOOL CreateControl(REFCLSID clsid, const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, CFile* persist = nullptr, BOOL storage = FALSE, BSTR licenseKey = nullptr);
    BOOL CreateControl(const wchar_t* progId, const wchar_t* windowName, DWORD style, const RECT& rect,
                       CWnd* parent, UINT id, CFile* persist = nullptr, BOOL storage = FALSE,
                       BSTR licenseKey = nullptr);

    // Calls the member by DISPID with the arguments that paramInfo
    // describes (VTS_...), first to last. The result is converted to
    // returnType into result: VT_BOOL a BOOL, VT_I2 a short, VT_I4 a long,
    // VT_BSTR a CString, VT_VARIANT a VARIANT (the caller clears it);
    // VT_EMPTY discards it. Throws COleDispatchException when the member
    // raised one, COleException for any other failure, including a call
    // before the control exists.
    // An argument of a type its VTS_ cannot take throws COleException
    // (DISP_E_TYPEMISMATCH), as does a count that differs from paramInfo's.
    template <class... A>
    void InvokeHelper(DISPID id, WORD flags, VARTYPE returnType, void* result, const BYTE* paramInfo,
                      const A&... args) {
        std::vector<VARIANT> values;
        values.reserve(sizeof...(A));
        HRESULT hr = S_OK;
        std::size_t i = 0;
        (..., (hr = SUCCEEDED(hr) ? NUi::MakeArg(ArgType(paramInfo, i++), args, &values) : hr));
        InvokeArgs(id, flags, returnType, result, paramInfo, &values, hr);
    }
    // Writes a property: one value of the type type (VT_I4, VT_BOOL, VT_BSTR ...).
    template <class A>
    void SetProperty(DISPID id, VARTYPE type, const A& value) {
        const BYTE info[2] = {static_cast<BYTE>(type), 0};
        InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, info, value);
    }

    // The control, or null before it is created and after the window went.
    IUnknown* GetControlUnknown() const { return m_pControl; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

private:
    class CSite;
    void ReleaseControl();
    static VARTYPE ArgType(const BYTE* paramInfo, std::size_t index);
    // Calls with values (first to last, cleared here); built is MakeArg's failure, if any.
    void InvokeArgs(DISPID id, WORD flags, VARTYPE returnType, void* result, const BYTE* paramInfo,
                    std::vector<VARIANT>* values, HRESULT built);

    IDispatch* m_pControl = nullptr;
    IOleInPlaceObject* m_pPlace = nullptr;
    IConnectionPoint* m_pEvents = nullptr;
    DWORD m_cookie = 0;
    CSite* m_pSite = nullptr;
};

namespace NUi {

// The message-map entries of control events: message, the event's DISPID
// as code, the control id as id range.
constexpr UINT kControlEventMessage = 0x7FF1;

// Calls the ON_EVENT entries of target's message map (most derived class
// first) that take event id from control ctrlId; S_OK when none does.
HRESULT RouteControlEvent(CCmdTarget* target, UINT ctrlId, DISPID id, DISPPARAMS* params);

// One event argument as the handler declares it; Load is false when the
// argument cannot be had as that type.
template <class T>
struct TEventArg;
template <>
struct TEventArg<long> {
    LONG value = 0;
    bool Load(VARIANT* v);
    long Get() const { return value; }
};
template <>
struct TEventArg<int> : TEventArg<long> {
    int Get() const { return static_cast<int>(value); }
};
template <>
struct TEventArg<short> : TEventArg<long> {
    short Get() const { return static_cast<short>(value); }
};
template <>
struct TEventArg<bool> : TEventArg<long> {
    bool Get() const { return value != 0; }
};
template <>
struct TEventArg<const wchar_t*> {
    CString value;
    bool Load(VARIANT* v);
    const wchar_t* Get() const { return value.GetString(); }
};
// A by-reference argument of exactly its type, as the control passes it.
template <class T, VARTYPE type, T* VARIANT::*member>
struct TEventArgByRef {
    T* value = nullptr;
    bool Load(VARIANT* v) {
        if (v->vt != (type | VT_BYREF) || !(v->*member)) return false;
        value = v->*member;
        return true;
    }
    T* Get() const { return value; }
};
template <>
struct TEventArg<BSTR*> : TEventArgByRef<BSTR, VT_BSTR, &VARIANT::pbstrVal> {};
template <>
struct TEventArg<LONG*> : TEventArgByRef<LONG, VT_I4, &VARIANT::plVal> {};
template <>
struct TEventArg<VARIANT_BOOL*> : TEventArgByRef<VARIANT_BOOL, VT_BOOL, &VARIANT::pboolVal> {};
template <>
struct TEventArg<VARIANT*> {
    VARIANT* value = nullptr;
    bool Load(VARIANT* v) {
        value = v;
        return true;
    }
    VARIANT* Get() const { return value; }
};

template <class C, class R, class... A, std::size_t... I>
HRESULT CallEventHandlerAt(C* target, R (C::*handler)(A...), DISPPARAMS* params, std::index_sequence<I...>) {
    std::tuple<TEventArg<std::remove_cvref_t<A>>...> args;
    // Arguments come last first.
    const bool loaded = (std::get<I>(args).Load(&params->rgvarg[sizeof...(A) - 1 - I]) && ... && true);
    if (!loaded) return DISP_E_TYPEMISMATCH;
    (target->*handler)(std::get<I>(args).Get()...);
    return S_OK;
}

// Calls handler with the event's arguments, each as its parameter declares it.
template <class C, class R, class... A>
HRESULT CallEventHandler(C* target, R (C::*handler)(A...), DISPPARAMS* params) {
    if (!params || params->cArgs != sizeof...(A) || (sizeof...(A) && !params->rgvarg)) return DISP_E_BADPARAMCOUNT;
    return CallEventHandlerAt(target, handler, params, std::index_sequence_for<A...>{});
}

} // namespace NUi

// In a message map: the event dispid of the control id goes to memberFxn,
// whose parameters are the event's, first to last: long, int, short, bool
// or const wchar_t* by value (converted), BSTR*, LONG* or VARIANT_BOOL*
// by reference (exact), VARIANT* as given.
#define ON_EVENT(id, dispid, memberFxn)                                                                                \
    {NUi::kControlEventMessage, static_cast<UINT>(dispid), static_cast<UINT>(id), static_cast<UINT>(id),               \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                                              \
         return NUi::CallEventHandler(static_cast<ThisClass*>(t), &ThisClass::memberFxn,                               \
                                      static_cast<DISPPARAMS*>(c.pExtra));                                             \
     }},
