// COleControl: a window that is also an automation object. Its members are
// bound by a dispatch map (arguments coerced to the types they declare), its
// events go out by DISPID through one connection point, and its type and
// class information come from its registered type library.
// TOleObjectFactory serves a module's control class to DllGetClassObject.
#pragma once

#include "platform/classreg.h"
#include "platform/connpoint.h"
#include "platform/ui/wnd.h"

#include <atomic>

constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);

class CDC;
class COleControl;

extern const IID IID_IOleInPlaceObject;

// How a container shows a control: the control's window is made a child of
// the container's window at a place, moved and clipped later, and taken
// away again. Rectangles are in the container window's client coordinates.
class IOleInPlaceObject : public IUnknown {
public:
    virtual HRESULT InPlaceActivate(HWND parent, const RECT* position) = 0;
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;
};

// One member of a dispatch map. A method's call gets its arguments in the
// order they are declared, each already of its declared type (VT_VARIANT:
// as given, references resolved); its result is converted to the declared
// type. A property's call is its read, put (null: read-only) its write.
struct AFX_DISPMAP_ENTRY {
    const wchar_t* name;
    DISPID id;
    VARTYPE result; // VT_EMPTY: a method without result
    VARTYPE params[8]; // a method's parameter types; VT_EMPTY ends them
    HRESULT (*call)(COleControl* control, VARIANT* args, VARIANT* result);
    HRESULT (*put)(COleControl* control, VARIANT* value);
    bool property;
};

struct AFX_DISPMAP {
    const AFX_DISPMAP_ENTRY* entries;
    UINT count;
};

// A control class's fixed identity.
struct SOleControlIds {
    CLSID clsid;
    GUID libid;
    WORD major;
    WORD minor;
    IID dispatch;
    IID events;
    // The module's count of live objects, which its DllCanUnloadNow reads (may be null).
    std::atomic<long>* moduleObjects;
};

class COleControl : public CWnd,
                    public IDispatch,
                    public IConnectionPointContainer,
                    public IProvideClassInfo2,
                    public IOleInPlaceObject {
public:
    explicit COleControl(const SOleControlIds& ids);
    COleControl(const COleControl&) = delete;
    COleControl& operator=(const COleControl&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    // The last release destroys the window and the object.
    ULONG Release() override;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, wchar_t** names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    HRESULT GetClassInfo(ITypeInfo** info) override;
    HRESULT GetGUID(DWORD kind, GUID* guid) override;
    // The window is made once, visible; a later call only places it.
    HRESULT InPlaceActivate(HWND parent, const RECT* position) override;
    HRESULT InPlaceDeactivate() override;
    HRESULT SetObjectRects(const RECT* position, const RECT* clip) override;

    const SOleControlIds& Ids() const { return m_ids; }
    // Calls the event on the connected sinks, synchronously; args in the
    // order the event declares them (by-reference ones allowed).
    void FireEvent(DISPID id, VARIANT* args = nullptr, UINT count = 0);

protected:
    ~COleControl() override;
    virtual const AFX_DISPMAP& GetDispatchMap() const = 0;
    // Draws the control into bounds; invalid is the part that must be drawn.
    virtual void OnDraw(CDC* dc, const CRect& bounds, const CRect& invalid);
    // The container places the control: the window moves to position.
    virtual void OnSetObjectRects(const RECT& position, const RECT& clip);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    const AFX_DISPMAP_ENTRY* FindEntry(DISPID id) const;
    HRESULT LoadTypeInfo(const GUID& guid, ITypeInfo** info) const;

    SOleControlIds m_ids;
    ULONG m_refs = 0;
    CEventConnectionPoint m_point;
};

namespace NUi {

// Results of dispatch-map members.
inline void ResultBool(VARIANT* result, bool value) {
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
inline void ResultLong(VARIANT* result, LONG value) {
    result->vt = VT_I4;
    result->lVal = value;
}
inline void ResultText(VARIANT* result, const CString& text) {
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// Writes a control class's keys: those of RegisterInprocClass (apartment
// threaded) and the control's own (Control, MiscStatus, ToolboxBitmap32,
// TypeLib, Version); SELFREG_E_CLASS when one cannot be written.
HRESULT RegisterControlClass(const NPlat::SInprocClass& cls, DWORD miscStatus, UINT toolboxBitmap, const GUID& libid,
                             WORD major, WORD minor);

} // namespace NUi

// The class factory of one control class T (constructed without arguments)
// of a module; a static object of the module, so its references count the
// module's locks rather than itself.
template <class T>
class TOleObjectFactory final : public IClassFactory {
public:
    explicit TOleObjectFactory(const CLSID& clsid) : m_clsid(clsid) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IClassFactory)) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_locks); }
    ULONG Release() override { return static_cast<ULONG>(--m_locks); }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T* created = new T;
        created->AddRef();
        const HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        lock ? AddRef() : Release();
        return S_OK;
    }

    // What the module's DllGetClassObject answers for this class.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(clsid == m_clsid)) return CLASS_E_CLASSNOTAVAILABLE;
        return QueryInterface(iid, object);
    }
    bool Locked() const { return m_locks.load() != 0; }

private:
    CLSID m_clsid;
    std::atomic<long> m_locks{0};
};
