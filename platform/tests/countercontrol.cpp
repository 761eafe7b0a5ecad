// A module that serves one small control through the class registry, so that
// its tests load, create and unload a real module.
#include "platform/tests/countercontrol.h"

#include "platform/module.h"
#include "platform/typelib.h"
#include "platform/ui/olecontrol.h"

#include <atomic>

namespace {

// Its address goes to the base class of each control made here, and DllCanUnloadNow compares the
// value with zero.
std::atomic<long> g_objects{0};

// Looks up its own address, so the result is the module that holds this code and not the
// executable that loaded it.
CString ModulePath() { return NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&ModulePath)); }

const TYPELIB_MEMBER kMembers[] = {{kDispCount, L"Count", L""},
                                   {kDispAdd, L"Add", L""},
                                   {kDispDescribe, L"Describe", L""},
                                   {kDispReset, L"Reset", L""}};
const TYPELIB_MEMBER kEvents[] = {{kEventChanged, L"Changed", L""}};
// The member counts 4 and 1 are written by hand and must follow kMembers and kEvents; the coclass
// row has no members and points to its two dispatch interfaces instead.
const TYPELIB_TYPE kTypes[] = {
    {L"_DCounter", TKIND_DISPATCH, kCounterDispatch, L"", kMembers, 4, nullptr, nullptr, nullptr},
    {L"_DCounterEvents", TKIND_DISPATCH, kCounterEvents, L"", kEvents, 1, nullptr, nullptr, nullptr},
    {L"Counter", TKIND_COCLASS, kCounterClsid, L"", nullptr, 0, nullptr, &kCounterDispatch, &kCounterEvents},
};
const TYPELIB_TABLE kLibrary{L"CounterLib", kCounterLibid, 1, 0, 0x409, L"", kTypes, 3};

// The library is known and registered while the module is loaded, as an
// installed one would be; registrations of this process go with the module.
struct CModuleStart {
    CModuleStart() {
        // The table is added under the module's path first, because LoadTypeLib then asks for the
        // library by that same path.
        AddModuleTypeLib(ModulePath(), &kLibrary);
        CComPtr<ITypeLib> lib;
        if (SUCCEEDED(LoadTypeLib(ModulePath(), &lib))) RegisterTypeLib(lib);
    }
    // The table lives in this module's memory, so its entry has to go before the module is
    // unmapped.
    ~CModuleStart() { RemoveModuleTypeLib(ModulePath()); }
} g_start;

class CCounterCtrl final : public COleControl {
public:
    CCounterCtrl() : COleControl({kCounterClsid, kCounterLibid, 1, 0, kCounterDispatch, kCounterEvents, &g_objects}) {}

private:
    // The cast is unchecked; it holds because the lambdas that use it are reached through this
    // class's own dispatch map.
    static CCounterCtrl& Self(COleControl* c) { return *static_cast<CCounterCtrl*>(c); }
    void Changed() {
        BSTR note = SysAllocString(L"");
        VARIANT args[2];
        args[0].vt = VT_I4;
        args[0].lVal = m_count;
        args[1].vt = VT_BSTR | VT_BYREF;
        args[1].pbstrVal = &note;
        FireEvent(kEventChanged, args, 2);
        // The sink gets the address of note and may put another string there, so what is freed is
        // whatever note points to after the event.
        SysFreeString(note);
    }
    const AFX_DISPMAP& GetDispatchMap() const override {
        // Built on the first call and shared by all controls, hence lambdas without captures that
        // get their control as an argument.
        static const AFX_DISPMAP_ENTRY entries[] = {
            {L"Count",
             kDispCount,
             VT_I4,
             {},
             [](COleControl* c, VARIANT*, VARIANT* r) {
                 NUi::ResultLong(r, Self(c).m_count);
                 return S_OK;
             },
             [](COleControl* c, VARIANT* v) {
                 // Reads lVal without looking at vt, so the value must already have the VT_I4 that
                 // the entry declares.
                 Self(c).m_count = v->lVal;
                 Self(c).Changed();
                 return S_OK;
             },
             true},
            {L"Add",
             kDispAdd,
             VT_BOOL,
             {VT_I4},
             [](COleControl* c, VARIANT* a, VARIANT* r) {
                 // From a count of 5, Add(3) stores 8, fires Changed and yields true; Add(-1)
                 // leaves 5, fires nothing and yields false, still with S_OK. A step of 0 counts
                 // as a change.
                 const bool ok = a[0].lVal >= 0;
                 if (ok) {
                     Self(c).m_count += a[0].lVal;
                     Self(c).Changed();
                 }
                 NUi::ResultBool(r, ok);
                 return S_OK;
             },
             nullptr,
             false},
            {L"Describe",
             kDispDescribe,
             VT_BSTR,
             {VT_BSTR, VT_VARIANT},
             [](COleControl*, VARIANT* a, VARIANT* r) {
                 // A null BSTR stands for an empty string, so it is replaced before CString sees
                 // it. "x" with a VT_I4 argument gives "x:3".
                 NUi::ResultText(r,
                                 CString(a[0].bstrVal ? a[0].bstrVal : L"") + L":" + CString(std::to_wstring(a[1].vt)));
                 return S_OK;
             },
             nullptr,
             false},
            {L"Reset",
             kDispReset,
             VT_EMPTY,
             {},
             [](COleControl* c, VARIANT*, VARIANT*) {
                 Self(c).m_count = 0;
                 return S_OK;
             },
             nullptr,
             false},
        };
        static const AFX_DISPMAP map{entries, 4};
        return map;
    }

    LONG m_count = 0;
};

TOleObjectFactory<CCounterCtrl> g_factory(kCounterClsid);

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return g_factory.GetClassObject(clsid, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    // A living control or a lock on the factory is enough to keep the module loaded.
    return g_objects.load() == 0 && !g_factory.Locked() ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    CComPtr<ITypeLib> lib;
    // The type library comes first, so a failure here leaves the control class unregistered.
    if (FAILED(LoadTypeLib(ModulePath(), &lib)) || FAILED(RegisterTypeLib(lib))) return SELFREG_E_TYPELIB;
    return NUi::RegisterControlClass({kCounterClsid, kCounterProgId, L"Counter Control", ModulePath(), nullptr},
                                     0x20191, 1, kCounterLibid, 1, 0);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    // A failure here returns before the class entries are touched.
    if (FAILED(UnRegisterTypeLib(kCounterLibid, 1, 0, 0x409))) return SELFREG_E_TYPELIB;
    return NPlat::UnregisterInprocClass(kCounterClsid, kCounterProgId);
}
