// The base of MacroHost's COM objects: single-threaded counting (the
// owning thread only), the module lock while alive, and IDispatch of a
// dual interface by the registered type library, so that a call fails
// while the library is not registered.
#pragma once

#include "macrohost/module.h"
#include "macrohost/typelib.h"

namespace NMacroHost {

// Counts an object in the module lock for its life.
class CModuleLock {
public:
    CModuleLock() { Lock(); }
    CModuleLock(const CModuleLock&) = delete;
    CModuleLock& operator=(const CModuleLock&) = delete;
    ~CModuleLock() { Unlock(); }
};

// The type information of a dual interface from the registered library.
HRESULT RegisteredTypeInfo(REFIID iid, ITypeInfo** info);

// RegisteredTypeInfo of one interface, looked up again only once the
// registrations changed: an object checks the registration at every call
// for the cost of one atomic read.
class CRegisteredTypeInfo {
public:
    // The answer of RegisteredTypeInfo; the information is lent until the next call.
    HRESULT Get(REFIID iid, ITypeInfo** info);

private:
    unsigned long long m_stamp = 0; // of the registrations looked at; 0: none yet
    HRESULT m_result = E_FAIL;
    CComPtr<ITypeInfo> m_info;
};

// The arguments of a dispatch call, first parameter first; null when the
// call passes fewer.
inline VARIANT* Arg(DISPPARAMS* params, UINT index) {
    if (!params || index >= params->cArgs) return nullptr;
    return &params->rgvarg[params->cArgs - 1 - index];
}

// Implements IUnknown and IDispatch for a dual interface I (derived from
// IDispatch); the derived class answers its members in InvokeMember.
template <class I>
class CDualObject : public TComRefCount<I> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        const HRESULT hr = m_typeInfo.Get(InterfaceId(), info);
        if (*info) (*info)->AddRef();
        return hr;
    }
    HRESULT GetIDsOfNames(REFIID, wchar_t** names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids || count == 0) return E_POINTER;
        ITypeInfo* info = nullptr;
        const HRESULT hr = m_typeInfo.Get(InterfaceId(), &info);
        if (FAILED(hr)) return hr;
        for (UINT i = 1; i < count; ++i) ids[i] = -1;
        return info->GetIDOfName(names[0], &ids[0]);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
        ITypeInfo* info = nullptr;
        const HRESULT hr = m_typeInfo.Get(InterfaceId(), &info);
        if (FAILED(hr)) return hr;
        return InvokeMember(id, params, result);
    }

protected:
    CDualObject() = default;
    ~CDualObject() override = default;
    virtual const IID& InterfaceId() const = 0;
    virtual HRESULT InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result) = 0;
    // QueryInterface for IUnknown, IDispatch and I.
    bool AnswersDual(REFIID iid, void** object) {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == InterfaceId()) {
            *object = static_cast<I*>(this);
            this->AddRef();
            return true;
        }
        return false;
    }

private:
    CModuleLock m_lock;
    CRegisteredTypeInfo m_typeInfo;
};

} // namespace NMacroHost
