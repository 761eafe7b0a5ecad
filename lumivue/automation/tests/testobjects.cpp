#include "testobjects.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace NTest {
namespace {

std::vector<CTestEventSource*>& Live() {
    static std::vector<CTestEventSource*> live;
    return live;
}

const wchar_t kNotServed[] = L"Not served by the test host";

// The last-error text of a test object; it serves nothing else.
class CTestHandler final : public CLVComCommandHandler {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
};

// Registers the object among the live ones for its lifetime.
template <class T>
class TTestObject : public TLVComObject<T>, public CTestEventSource {
public:
    std::vector<SLVFired> FireForTest(const wchar_t* event, const std::vector<CComVariant>& args) override {
        return this->FireEvent(event, args);
    }
    IUnknown* Unknown() override { return static_cast<T*>(this); }

protected:
    explicit TTestObject(const CLSID& coclass) : TLVComObject<T>(coclass) { Live().push_back(this); }
    ~TTestObject() override { std::erase(Live(), static_cast<CTestEventSource*>(this)); }
    HRESULT NotServed() { return NLVComObject::Fail(&m_handler, E_NOTIMPL, kNotServed); }
    HRESULT LastError(BSTR* out) { return NLVComObject::GetLastError(&m_handler, out); }
    HRESULT NoSpace() { return NLVComObject::Fail(&m_handler, E_POINTER, NLVComObject::NoSpaceText()); }

    CTestHandler m_handler;
};

class CTestViewing final : public TTestObject<IViewing4> {
public:
    CTestViewing() : TTestObject(CLSID_Viewing) {}
    HRESULT get_Application(IDispatch**) override { return NotServed(); }
    HRESULT get_LastError(BSTR* out) override { return LastError(out); }
    HRESULT get_CurrentlyViewedItems(VARIANT*) override { return NotServed(); }
    HRESULT GoBack(ESaveBehavior, BSTR) override { return NotServed(); }
    HRESULT View(VARIANT, BSTR, ESaveBehavior, BSTR) override { return NotServed(); }
    HRESULT get_Viewports(EViewportState, VARIANT*) override { return NotServed(); }
    HRESULT PreviousItem(BSTR, ESaveBehavior, BSTR) override { return NotServed(); }
    HRESULT NextItem(BSTR, ESaveBehavior, BSTR) override { return NotServed(); }
    HRESULT Query(BSTR, VARIANT, VARIANT, VARIANT*) override { return NotServed(); }
    HRESULT GetInfo(BSTR, VARIANT, VARIANT*) override { return NotServed(); }
};

// Hands back what it is given: Query its values, GetWorklistViewQuery what
// QueryWorklistView kept; GetInfo fails with its last-error text.
class CTestDataSelector final : public TTestObject<IDataSelector2> {
public:
    CTestDataSelector() : TTestObject(CLSID_DataSelector) {}
    HRESULT get_Application(IDispatch**) override { return NotServed(); }
    HRESULT get_LastError(BSTR* out) override { return LastError(out); }
    HRESULT Query(BSTR, VARIANT, VARIANT values, VARIANT* uids) override {
        if (!uids) return NoSpace();
        return VariantCopy(uids, &values);
    }
    HRESULT GetInfo(BSTR uids, VARIANT, VARIANT*) override {
        return NLVComObject::Fail(&m_handler, E_INVALIDARG,
                                  CString(L"GetInfo: no study ") + CString(uids ? uids : L""));
    }
    HRESULT QueryWorklistView(VARIANT tags, VARIANT values, LONG, LONG) override {
        m_tags.Copy(&tags);
        m_values.Copy(&values);
        return S_OK;
    }
    HRESULT GetWorklistViewQuery(VARIANT* tags, VARIANT* values) override {
        if (!tags || !values) return NoSpace();
        VariantCopy(tags, &m_tags);
        return VariantCopy(values, &m_values);
    }

private:
    CComVariant m_tags;
    CComVariant m_values;
};

// The server's flags through ICOMApp, and one DataSelector and one Viewing
// object for it, as the program's Application hands out module objects.
class CTestApplication final : public TTestObject<IApplication> {
public:
    CTestApplication() : TTestObject(CLSID_Application) {}
    HRESULT get_WindowState(EWindowState*) override { return NotServed(); }
    HRESULT put_WindowState(EWindowState) override { return NotServed(); }
    HRESULT get_bServerMode(LONG* value) override { return Flag(value, &ICOMApp::GetServerMode); }
    HRESULT put_bServerMode(LONG value) override { return SetFlag(value, &ICOMApp::SetServerMode); }
    HRESULT get_bSignalExit(LONG* value) override { return Flag(value, &ICOMApp::GetSignalExit); }
    HRESULT put_bSignalExit(LONG value) override { return SetFlag(value, &ICOMApp::SetSignalExit); }
    HRESULT get_IsModuleAvailable(BSTR name, LONG* available) override {
        if (!available) return NoSpace();
        *available = Named(name, L"Viewing") || Named(name, L"DataSelector") ? 1 : 0;
        return S_OK;
    }
    HRESULT get_Module(BSTR name, IDispatch** module) override {
        if (!module) return NoSpace();
        *module = nullptr;
        const bool viewing = Named(name, L"Viewing");
        if (!viewing && !Named(name, L"DataSelector"))
            return NLVComObject::Fail(&m_handler, E_INVALIDARG, L"Module does not support interfaces");
        CComPtr<IDispatch>& held = viewing ? m_viewing : m_selector;
        if (!held) {
            const HRESULT hr = (viewing ? CreateTestViewing : CreateTestDataSelector)(
                IID_IDispatch, reinterpret_cast<void**>(&held));
            if (FAILED(hr)) return hr;
        }
        *module = held.get();
        (*module)->AddRef();
        return S_OK;
    }
    HRESULT get_CurrentModule(BSTR*) override { return NotServed(); }
    HRESULT get_LastError(BSTR* out) override { return LastError(out); }
    HRESULT SetPosition(short, short, short, short) override { return NotServed(); }
    HRESULT MsgBox(BSTR, BSTR, LONG, LONG, LONG*) override { return NotServed(); }

private:
    static bool Named(BSTR name, const wchar_t* wanted) { return name && CString(name).CompareNoCase(wanted) == 0; }
    HRESULT Flag(LONG* value, bool (ICOMApp::*get)()) {
        if (!value) return NoSpace();
        ICOMApp* app = CLVAtlMfcModule::Instance();
        *value = app && (app->*get)() ? 1 : 0;
        return S_OK;
    }
    HRESULT SetFlag(LONG value, void (ICOMApp::*set)(bool)) {
        ICOMApp* app = CLVAtlMfcModule::Instance();
        if (app) (app->*set)(value != 0);
        return S_OK;
    }

    CComPtr<IDispatch> m_viewing;
    CComPtr<IDispatch> m_selector;
};

template <class T>
HRESULT Create(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    CComPtr<IUnknown> made(static_cast<IUnknown*>(static_cast<IDispatch*>(new T)));
    return made->QueryInterface(iid, object);
}

CString InterfaceName(const IID& iid) {
    const TYPELIB_TYPE* type = FindTypeLibType(LUMIVUELibTable(), iid);
    return type ? CString(type->name) : GuidToString(iid);
}

} // namespace

std::vector<CTestEventSource*> LiveEventSources() { return Live(); }

std::vector<std::string> FireOnLiveObjects(const std::wstring& event, const std::vector<std::wstring>& args) {
    std::vector<CComVariant> values;
    for (const std::wstring& a : args) {
        wchar_t* end = nullptr;
        const long number = std::wcstol(a.c_str(), &end, 10);
        CComVariant v(a.c_str());
        if (!a.empty() && end && !*end) {
            v.Clear();
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(number);
        }
        values.push_back(v);
    }
    std::vector<std::string> lines;
    for (CTestEventSource* source : LiveEventSources()) {
        CComPtr<IUnknown> alive(source->Unknown());
        const std::vector<SLVFired> fired = source->FireForTest(event.c_str(), values);
        if (fired.empty()) continue;
        std::string line = CString(event.c_str()).ToUtf8();
        bool any = false;
        for (const SLVFired& f : fired) {
            char hr[16];
            std::snprintf(hr, sizeof hr, "0x%08X", static_cast<unsigned>(f.result));
            line += " " + InterfaceName(f.events).ToUtf8() + "=" + hr;
            any = any || SUCCEEDED(f.result);
        }
        lines.push_back(line + (any ? " -> true" : " -> false"));
    }
    return lines;
}

HRESULT CreateTestApplication(REFIID iid, void** object) { return Create<CTestApplication>(iid, object); }
HRESULT CreateTestViewing(REFIID iid, void** object) { return Create<CTestViewing>(iid, object); }
HRESULT CreateTestDataSelector(REFIID iid, void** object) { return Create<CTestDataSelector>(iid, object); }

} // namespace NTest
