// TLVComObject<T>: what every automation object of the server shares. T is
// the object's default dual interface of LUMIVUELib; the object is built
// for its coclass and then answers:
// - IUnknown, IDispatch, T and T's base interfaces, IObjectSafety (which
//   reports no safety option as supported: the objects drive the
//   workstation, so no host may script them unchecked);
// - where the coclass has event interfaces: IConnectionPointContainer with
//   one connection point per event interface (in the coclass's order) and
//   IProvideClassInfo2 (the coclass, its default source interface).
// IDispatch calls T's members through the library (DispatchInvoke). Each
// object holds one lock of the server module while it lives. The objects
// are single-threaded: every call, event included, is made on the
// user-interface thread.
#pragma once

#include "lumivue/automation/atlmfcmodule.h"
#include "lumivue/automation/lumivuelib.h"

#include "platform/comvariant.h"
#include "platform/connpoint.h"

#include <memory>
#include <vector>

class ILVComCommandHandler;

// What one connection point answered when an event was fired on it.
struct SLVFired {
    IID events;
    HRESULT result;
};

// The part of an automation object that does not depend on its interface.
class CLVComObjectCore {
public:
    CLVComObjectCore(IUnknown* self, const CLSID& coclass);
    ~CLVComObjectCore();
    CLVComObjectCore(const CLVComObjectCore&) = delete;
    CLVComObjectCore& operator=(const CLVComObjectCore&) = delete;

    // The default interface or one of its bases.
    bool AnswersDual(REFIID iid) const;
    bool HasEvents() const { return !m_points.empty(); }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point);
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) const;
    HRESULT GetIDsOfNames(wchar_t** names, UINT count, DISPID* ids) const;
    HRESULT GetClassInfo(ITypeInfo** info) const;
    HRESULT GetGUID(DWORD kind, GUID* guid) const;
    // The event of that name, with its arguments in declaration order (texts
    // as VT_BSTR, numbers and enumeration values as VT_I4), on every
    // connection point whose interface has it. An event that reports back
    // goes to the dispatch interface first, then to the dual interfaces from
    // the oldest to the newest; any other to the dual interfaces first and
    // the dispatch interface last. What each point answered, in that order.
    std::vector<SLVFired> Fire(const wchar_t* event, const std::vector<CComVariant>& args);

private:
    struct SPoint;
    IUnknown* m_self;
    const TYPELIB_TYPE* m_coclass = nullptr;
    std::vector<IID> m_duals; // the default interface and its bases
    std::vector<std::unique_ptr<SPoint>> m_points;
};

template <class T>
class TLVComObject : public T, public IConnectionPointContainer, public IProvideClassInfo2, public IObjectSafety {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || m_core.AnswersDual(iid))
            *object = static_cast<T*>(this);
        else if (iid == IID_IObjectSafety)
            *object = static_cast<IObjectSafety*>(this);
        else if (m_core.HasEvents() && iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (m_core.HasEvents() && (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2))
            *object = static_cast<IProvideClassInfo2*>(this);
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

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override { return m_core.GetTypeInfo(index, info); }
    HRESULT GetIDsOfNames(REFIID, wchar_t** names, UINT count, LCID, DISPID* ids) override {
        return m_core.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        // A member may let the last reference go (a client's last event handler).
        CComPtr<T> alive(static_cast<T*>(this));
        return DispatchInvoke(static_cast<T*>(this), id, flags, params, result);
    }

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        return m_core.FindConnectionPoint(iid, point);
    }
    HRESULT GetClassInfo(ITypeInfo** info) override { return m_core.GetClassInfo(info); }
    HRESULT GetGUID(DWORD kind, GUID* guid) override { return m_core.GetGUID(kind, guid); }

    HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override {
        if (!supported || !enabled) return E_POINTER;
        *supported = *enabled = 0;
        return Answers(iid) ? S_OK : E_NOINTERFACE;
    }
    HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD) override {
        if (!Answers(iid)) return E_NOINTERFACE;
        return mask ? E_FAIL : S_OK;
    }

protected:
    explicit TLVComObject(const CLSID& coclass) : m_core(static_cast<T*>(this), coclass) {}
    ~TLVComObject() override = default;

    std::vector<SLVFired> FireEvent(const wchar_t* event, const std::vector<CComVariant>& args = {}) {
        return m_core.Fire(event, args);
    }
    // What an event that reports back tells its source: some point succeeded.
    static bool AnySucceeded(const std::vector<SLVFired>& fired) {
        for (const SLVFired& f : fired)
            if (SUCCEEDED(f.result)) return true;
        return false;
    }

private:
    bool Answers(REFIID iid) {
        CComPtr<IUnknown> answered;
        return SUCCEEDED(QueryInterface(iid, reinterpret_cast<void**>(&answered)));
    }

    // One lock of the server module for the object's life; it goes last, so
    // that the object has let its sinks go when the server may end.
    struct CModuleLock {
        CModuleLock() {
            if (CLVAtlMfcModule* module = CLVAtlMfcModule::Instance()) module->Lock();
        }
        ~CModuleLock() {
            if (CLVAtlMfcModule* module = CLVAtlMfcModule::Instance()) module->Unlock();
        }
    } m_lock;
    ULONG m_refs = 0;
    CLVComObjectCore m_core;
};

// The last-error text of the objects (kept by a command handler) and the
// failure results every member shares.
namespace NLVComObject {

// "No space available for return value"
CString NoSpaceText();
// Sets the text on the handler (where there is one) and returns hr.
HRESULT Fail(ILVComCommandHandler* handler, HRESULT hr, const CString& text);
// LastError: E_POINTER for a null output, without touching the text.
HRESULT GetLastError(ILVComCommandHandler* handler, BSTR* out);

} // namespace NLVComObject
