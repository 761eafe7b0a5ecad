// The automation objects in process, over doubles of the modules' command
// handlers registered under their service ids: what the objects forward and
// what they answer themselves, their failure texts, the Application's module
// objects and access check, and how events reach the clients' sinks.
#include "comdoubles.h"

#include "lumivue/automation/comapplication.h"
#include "lumivue/automation/commoduleobjects.h"
#include "lumivue/automation/comviewing.h"
#include "lumivue/hostsysteminfo.h"

#include "common/services/systeminfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>
#include <fstream>

namespace {

// A sink that notes each event: "<dispid> <args...>" (arguments last first,
// as the connection point passes them).
class CSink final : public TComRefCount<IDispatch> {
public:
    explicit CSink(HRESULT answer = S_OK) : m_answer(answer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        std::wstring call = std::to_wstring(id);
        // Arguments are rendered as the handler doubles render theirs: dispatch id 1 with the
        // texts cmd and ctx becomes "1 ctx cmd".
        for (UINT i = 0; params && i < params->cArgs; ++i) call += L" " + NTest::Describe(params->rgvarg[i]);
        calls.push_back(call);
        // Runs while the event is still being delivered, which lets a test call back into the
        // automation objects from inside it. The call is already noted by then.
        if (onCall) onCall();
        return m_answer;
    }
    std::vector<std::wstring> calls;
    std::function<void()> onCall;

private:
    // Private, so that only the reference count ends a sink's life.
    ~CSink() override = default;
    HRESULT m_answer;
};

// Advises the sink on the object's connection point for iid.
DWORD Advise(IUnknown* object, const IID& iid, CSink* sink) {
    CComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    CComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(iid, &point), S_OK);
    DWORD cookie = 0;
    // The sink goes in as IDispatch for dual and dispatch points alike, since that is the one
    // interface it answers besides IUnknown.
    EXPECT_EQ(point->Advise(static_cast<IDispatch*>(sink), &cookie), S_OK);
    // The cookie would be needed to unadvise; the tests here drop it and leave the sink advised
    // until its object goes.
    return cookie;
}

// expected is the result of the property read itself, which depends on the object: with no handler
// registered a DataSelector or Verdo answers S_FALSE and a Viewing E_FAIL. A missing or null text
// comes back as an empty string.
std::wstring LastError(IDispatch* object, HRESULT expected = S_OK) {
    // Every object's LastError is dispatch id 1 or 2; read it by name.
    std::wstring name = L"LastError";
    wchar_t* names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    DISPPARAMS none{};
    CComVariant result;
    EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), expected);
    return result.vt == VT_BSTR && result.bstrVal ? result.bstrVal : L"";
}

// A BSTR for one call's argument, freed at the end of the statement.
struct B {
    explicit B(const wchar_t* text) : text(SysAllocString(text)) {}
    ~B() { SysFreeString(text); }
    // A copy would free the same string a second time.
    B(const B&) = delete;
    B& operator=(const B&) = delete;
    operator BSTR() const { return text; }
    BSTR text;
};

// A BSTR output that frees what it received.
struct COutText {
    ~COutText() { SysFreeString(text); }
    // Gives the address of the bare pointer, so that the object can stand where a BSTR* is
    // expected. It does not free an earlier text, so use a fresh object for each call.
    BSTR* operator&() { return &text; }
    BSTR get() const { return text; }
    BSTR text = nullptr;
};

// Builds the argument form a script client passes: a zero-based array of VARIANTs that each hold a
// text. Texts({L"1.2", L"1.3"}) is noted by the doubles as [1.2,1.3].
CComVariant Texts(std::initializer_list<const wchar_t*> texts) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    LONG i = 0;
    for (const wchar_t* t : texts) {
        CComVariant v(t);
        // The array stores its own copy of the text, so v can free its string at the end of each
        // round.
        SafeArrayPutElement(array, &i, &v);
        ++i;
    }
    CComVariant value;
    // Type and pointer are set by hand, which passes the array to value; its destructor destroys
    // the array together with the texts.
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = array;
    return value;
}

// Shares one module and the host's system services among all tests, while the handler doubles are
// new for each test. No handler is registered up front, so a test can first check how an object
// behaves without one and then call Register.
class AutomationObjects : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_module = new CLVAtlMfcModule;
        s_module->Lock(); // the program's own, so that no object ends the server here
        // The services the program's start registers for the modules.
        CHostSystemInfo* host = CHostSystemInfo::Instance();
        host->SetCOMApp(s_module);
        host->RegisterInterface(QI_SYSTEM_INFO, host->GetInfo());
        host->RegisterInterface(QI_SET_SYSTEM_INFO, host->GetSetter());
        ASSERT_EQ(CSystemInfo::Init(host->AsHost()), 1);
    }
    void SetUp() override {
        // Role and server mode outlive a single test: one test logs on without the COM role and
        // another leaves server mode on. Both are therefore set anew each time.
        NTest::LogOnWithRoles({L"ComInterfaceUser"});
        s_module->SetServerMode(false);
    }
    void TearDown() override {
        // The host is a singleton, but the doubles die with the fixture. Without this step the
        // host would keep pointers to destroyed handlers and the next test would find modules it
        // never registered.
        for (EQueryInterface id : m_registered) CHostSystemInfo::Instance()->UnregisterInterface(id);
    }
    void Register(EQueryInterface id, IGUnknown* service) {
        // Ends only Register when it fails, not the calling test. The id is noted after the check,
        // so TearDown removes just what was really registered.
        ASSERT_TRUE(CHostSystemInfo::Instance()->RegisterInterface(id, service));
        m_registered.push_back(id);
    }
    template <class T>
    static CComPtr<IDispatch> Make() {
        return CComPtr<IDispatch>(static_cast<IDispatch*>(new T));
    }
    // Asks an Application for a module by name and checks the result on the way; with a failing
    // result expected, the pointer returned should be empty.
    static CComPtr<IDispatch> Module(IApplication* app, const wchar_t* name, HRESULT expected = S_OK) {
        CComPtr<IDispatch> module;
        EXPECT_EQ(app->get_Module(B(name), &module), expected) << CString(name).ToUtf8();
        return module;
    }

    static inline CLVAtlMfcModule* s_module = nullptr;
    std::vector<EQueryInterface> m_registered;
    // The doubles are members, so they outlast the automation objects, which are local to a test
    // body and released before TearDown runs.
    NTest::CSelHandlerDouble m_selector;
    NTest::CViewHandlerDouble m_viewer;
    NTest::CIntegrationHandlerDouble m_integration;
    NTest::CVerdoHandlerDouble m_verdo;
};

// ---- Application ----------------------------------------------------------------

TEST_F(AutomationObjects, ModulesAreAvailableWhereTheirHandlersAreRegistered) {
    const CComPtr<IApplication> app(new CComApplication);
    // Gives the expected availability before and after the handlers are registered. The data
    // selector needs none and is available in both passes, and its name matches whatever its case
    // and with or without the space.
    struct SCase {
        const wchar_t* name;
        LONG without;
        LONG with;
    } cases[] = {
        {L"data selector", 1, 1}, {L"Data Selector", 1, 1}, {L"DATASELECTOR", 1, 1}, {L"Viewing", 0, 1},
        {L"integration", 0, 1},   {L"Verdo", 0, 1},          {L"Reports", 0, 0},     {L"", 0, 0},
    };
    // The pass without handlers has to come first, since registrations last until TearDown.
    for (const bool registered : {false, true}) {
        if (registered) {
            Register(QI_COM_VIEW_COMMAND_HANDLER, &m_viewer);
            Register(QI_COM_INTEGRATION_COMMAND_HANDLER, &m_integration);
            Register(QI_COM_VERDO_COMMAND_HANDLER, &m_verdo);
        }
        for (const SCase& c : cases) {
            SCOPED_TRACE(CString(c.name).ToUtf8() + (registered ? " registered" : ""));
            // Starts at -1, so that an expected 0 must come from the call.
            LONG available = -1;
            EXPECT_EQ(app->get_IsModuleAvailable(B(c.name), &available), S_OK);
            EXPECT_EQ(available, registered ? c.with : c.without);
        }
    }
}

TEST_F(AutomationObjects, ModuleHandsOutOneObjectPerModuleAndNamesItsFailures) {
    const CComPtr<IApplication> app(new CComApplication);
    // Missing modules, unknown names.
    struct SCase {
        // A known module without its handler names itself in the text, with E_ABORT or, for Verdo,
        // E_FAIL. A name outside the supported modules gets E_INVALIDARG.
        const wchar_t* name;
        HRESULT hr;
        const wchar_t* text;
    } failures[] = {
        {L"Viewing", E_ABORT, L"Could not find module: Viewing"},
        {L"Integration", E_ABORT, L"Could not find module: Integration"},
        {L"Verdo", E_FAIL, L"Could not find module: Verdo"},
        {L"Reports", E_INVALIDARG, L"Module does not support interfaces"},
    };
    for (const SCase& c : failures) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        CComPtr<IDispatch> module;
        EXPECT_EQ(app->get_Module(B(c.name), &module), c.hr);
        EXPECT_FALSE(module);
        COutText text;
        EXPECT_EQ(app->get_LastError(&text), S_OK);
        EXPECT_EQ(std::wstring(text.get()), c.text);
    }
    // The Application that has just failed is used again, so this also shows that it does not
    // remember a module as missing.
    Register(QI_COM_VIEW_COMMAND_HANDLER, &m_viewer);
    Register(QI_COM_INTEGRATION_COMMAND_HANDLER, &m_integration);
    Register(QI_COM_VERDO_COMMAND_HANDLER, &m_verdo);
    // Each row spells one module in two ways that must lead to the same object, and names an
    // interface this object has to answer.
    for (const auto& [first, second, iid] : {std::tuple{L"Viewing", L"viewing", IID_IViewing4},
                                             std::tuple{L"DataSelector", L"Data Selector", IID_IDataSelector2},
                                             std::tuple{L"Integration", L"INTEGRATION", IID_IIntegration},
                                             std::tuple{L"Verdo", L"verdo", IID_IVerdo}}) {
        SCOPED_TRACE(CString(first).ToUtf8());
        const CComPtr<IDispatch> a = Module(app.get(), first);
        const CComPtr<IDispatch> b = Module(app.get(), second);
        ASSERT_TRUE(a);
        // Both references are held while the addresses are compared, so equal addresses mean one
        // object and not a reused address.
        EXPECT_EQ(a.get(), b.get());
        CComPtr<IUnknown> typed;
        EXPECT_EQ(a->QueryInterface(iid, reinterpret_cast<void**>(&typed)), S_OK);
        // The module object knows its Application.
        CComPtr<IDispatch> parent;
        DISPPARAMS none{};
        CComVariant result;
        // Dispatch id 1 is read as the Application property on all four module objects.
        EXPECT_EQ(a->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
        EXPECT_EQ(result.vt, VT_DISPATCH);
        EXPECT_EQ(result.pdispVal, static_cast<IDispatch*>(app.get()));
    }
    // Another Application has its own objects.
    const CComPtr<IApplication> other(new CComApplication);
    // Both temporaries live to the end of the statement, so two living objects are compared.
    EXPECT_NE(Module(app.get(), L"Viewing").get(), Module(other.get(), L"Viewing").get());
}

TEST_F(AutomationObjects, AModuleObjectOutlivingItsApplicationHasNoParent) {
    Register(QI_COM_VIEW_COMMAND_HANDLER_2, &m_viewer); // the Viewing's error handler is id 14's
    Register(QI_COM_VIEW_COMMAND_HANDLER, &m_viewer);
    CComPtr<IDataSelector> selector;
    CComPtr<IViewing> viewing;
    {
        const CComPtr<IApplication> app(new CComApplication);
        // QueryInterface gives selector a reference of its own before the temporary module pointer
        // is released, so the object survives the end of this block while the Application does
        // not.
        Module(app.get(), L"DataSelector")->QueryInterface(IID_IDataSelector, reinterpret_cast<void**>(&selector));
        Module(app.get(), L"Viewing")->QueryInterface(IID_IViewing, reinterpret_cast<void**>(&viewing));
    }
    // Needed for the text alone: with no selector handler registered, LastError would answer
    // S_FALSE and nothing to compare.
    Register(QI_COM_SEL_COMMAND_HANDLER, &m_selector);
    CComPtr<IDispatch> parent;
    // The same missing parent is S_FALSE from the DataSelector but E_FAIL from the Viewing, with
    // the same text. S_FALSE passes a SUCCEEDED check, so a client has to look at the pointer as
    // well.
    EXPECT_EQ(selector->get_Application(&parent), S_FALSE);
    EXPECT_EQ(LastError(selector.get()), L"Could not get comobject: Application");
    EXPECT_EQ(viewing->get_Application(&parent), E_FAIL);
    EXPECT_EQ(LastError(viewing.get()), L"Could not get comobject: Application");
    EXPECT_FALSE(parent);
}

TEST_F(AutomationObjects, WithoutTheComUserRoleModulesAreRefusedButTheStateReads) {
    // Replaces the role given in SetUp. The data selector is asked for because it is available
    // without a handler, so the refusal can only come from the access check.
    NTest::LogOnWithRoles({L"StudyViewer"});
    const CComPtr<IApplication> app(new CComApplication);
    LONG available = -1;
    EXPECT_EQ(app->get_IsModuleAvailable(B(L"DataSelector"), &available), E_ACCESSDENIED);
    CComPtr<IDispatch> module;
    EXPECT_EQ(app->get_Module(B(L"DataSelector"), &module), E_ACCESSDENIED);
    EXPECT_FALSE(module);
    COutText text;
    app->get_LastError(&text);
    EXPECT_EQ(std::wstring(text.get()), L"Access to COM interface denied");
    LONG server = -1;
    // Reading the server mode and the last error stays open to a user without the role.
    EXPECT_EQ(app->get_bServerMode(&server), S_OK);
    EXPECT_EQ(server, 0);
    // A null output is told before the access check.
    EXPECT_EQ(app->get_Module(B(L"DataSelector"), nullptr), E_POINTER);
}

TEST_F(AutomationObjects, ModuleOriginsHaveTheirNamesAndNoDesktopIsNil) {
    // Origins 13 and 16 have no name of their own and both give "Error".
    for (const auto& [origin, name] : {std::pair{0u, L"NIL"}, std::pair{2u, L"Viewing"}, std::pair{3u, L"DataSelector"},
                                       std::pair{12u, L"Report"}, std::pair{13u, L"Error"}, std::pair{16u, L"Error"}}) {
        BSTR text = GetModuleOriginName(origin);
        EXPECT_EQ(std::wstring(text), name) << origin;
        SysFreeString(text);
    }
    const CComPtr<IApplication> app(new CComApplication);
    COutText current;
    // S_FALSE still comes with a text: a client that only tests for failure reads "NIL".
    EXPECT_EQ(app->get_CurrentModule(&current), S_FALSE);
    EXPECT_EQ(std::wstring(current.get()), L"NIL");
}

TEST_F(AutomationObjects, ApplicationEventsReachEveryApplicationOnTheirPoints) {
    const CComPtr<IApplication> first(new CComApplication);
    const CComPtr<IApplication> second(new CComApplication);
    // One sink listens on the first dual interface, one on the second and one on the dispatch
    // interface. The first belongs to another Application than the other two, so each event has to
    // reach both objects.
    CComPtr<CSink> dual1(new CSink), dual2(new CSink), dispatch2(new CSink);
    Advise(first.get(), IID_IEventApplication, dual1.get());
    Advise(second.get(), IID_IEventApplication2, dual2.get());
    Advise(second.get(), IID_DIEventApplication, dispatch2.get());
    ILVComApplicationEventDispatcher* events = s_module->GetEventDispatcher();
    ASSERT_EQ(events, CComApplicationEventDispatcher::Instance());

    events->UserEnteredModule(2);
    events->ComEnteredModule(3);
    events->WindowStateChanged(1);
    // Module entered by the user arrives as a name, origin 2 as "Viewing". ComEnteredModule is
    // missing from this list because the first event interface does not carry it.
    EXPECT_EQ(dual1->calls, (std::vector<std::wstring>{L"1610743808 Viewing", L"1610743811 1"}));
    EXPECT_EQ(dual2->calls,
              (std::vector<std::wstring>{L"1610743808 Viewing", L"1610809344 DataSelector", L"1610743811 1"}));
    // The dispatch interface numbers the same events 1, 6 and 4 where the dual one has 1610743808,
    // 1610809344 and 1610743811.
    EXPECT_EQ(dispatch2->calls, (std::vector<std::wstring>{L"1 Viewing", L"6 DataSelector", L"4 1"}));
    // The mark that an event is running must be gone once the calls return; while it is set
    // outside server mode, members that change the workstation are refused.
    EXPECT_FALSE(s_module->IsInEvent());
}

TEST_F(AutomationObjects, UserClickedExitTellsWhetherSomeClientHeardIt) {
    const CComPtr<IApplication> app(new CComApplication);
    // With no sink advised nobody can have heard the event, so the answer is false.
    EXPECT_FALSE(CComApplicationEventDispatcher::Instance()->UserClickedExit());
    CComPtr<CSink> failing(new CSink(E_FAIL));
    Advise(app.get(), IID_IEventApplication, failing.get());
    // A sink that is reached but fails does not count as having heard it.
    EXPECT_FALSE(CComApplicationEventDispatcher::Instance()->UserClickedExit());
    CComPtr<CSink> hearing(new CSink);
    Advise(app.get(), IID_DIEventApplication, hearing.get());
    // The failing sink is still advised here, so a single success among several sinks decides the
    // answer.
    EXPECT_TRUE(CComApplicationEventDispatcher::Instance()->UserClickedExit());
}

TEST_F(AutomationObjects, MembersThatChangeTheWorkstationAreRefusedInsideAnEventUnlessServing) {
    Register(QI_COM_VIEW_COMMAND_HANDLER, &m_viewer);
    const CComPtr<IApplication> app(new CComApplication);
    CComPtr<IViewing3> viewing;
    Module(app.get(), L"Viewing")->QueryInterface(IID_IViewing3, reinterpret_cast<void**>(&viewing));
    std::vector<std::pair<HRESULT, std::wstring>> seen;
    // Takes the result of a call that has already been made and reads the Application's error text
    // at once, before the next call can replace it.
    const auto note = [&](HRESULT hr) {
        COutText text;
        app->get_LastError(&text);
        seen.emplace_back(hr, text.get() ? text.get() : L"");
    };
    CComPtr<CSink> sink(new CSink);
    // Makes six calls from inside the event: five that would change the workstation and one that
    // only reads.
    sink->onCall = [&] {
        note(app->put_bServerMode(1));
        note(app->put_bSignalExit(1));
        note(app->put_WindowState(WINDOWSTATE_NORMAL));
        note(app->SetPosition(0, 0, 10, 10));
        const HRESULT hr = viewing->NextItem(B(L"p"), SAVEBEHAVIOR_SAVE_NONE, B(L"s"));
        // The Viewing reports its refusal through the viewer's handler and not through the
        // Application, so no text is read here; the test checks the handler's text further on.
        seen.emplace_back(hr, L"");
        LONG mode = -1;
        note(app->get_bServerMode(&mode));
    };
    Advise(app.get(), IID_DIEventApplication, sink.get());
    // Any Application event would do. It is delivered before ToTop returns, so seen is complete on
    // the next line.
    CComApplicationEventDispatcher::Instance()->ToTop();
    // The last entry shows that a call that succeeds leaves the error text alone: get_bServerMode
    // answers S_OK while the text of the refused SetPosition still stands.
    const std::vector<std::pair<HRESULT, std::wstring>> refused = {
        {E_ABORT, L"Can not change the Server Mode in non-server mode during an event"},
        {E_ABORT, L"Can not change the Signal Exit flag in non-server mode during an event"},
        {E_ABORT, L"Can not set a new window state in non-server mode during an event"},
        {E_ABORT, L"Can not use the SetPosition method in non-server mode during an event"},
        {E_ABORT, L""},
        {S_OK, L"Can not use the SetPosition method in non-server mode during an event"},
    };
    EXPECT_EQ(seen, refused);
    // The refusal comes from the automation object itself, before anything is forwarded to the
    // viewer.
    EXPECT_TRUE(m_viewer.calls.empty());
    COutText text;
    m_viewer.GetLastError(&text);
    EXPECT_EQ(std::wstring(text.get()), L"Can not use NextItem method in non-server mode during an event");
    // Inside the event the attempt to switch server mode on was refused, so the mode is still off.
    EXPECT_FALSE(s_module->GetServerMode());
    // In server mode the same calls go through.
    s_module->SetServerMode(true);
    seen.clear();
    CComApplicationEventDispatcher::Instance()->ToTop();
    ASSERT_EQ(seen.size(), 6u);
    // Entry 0 is put_bServerMode and entry 4 is NextItem, in the order in which onCall makes its
    // calls.
    EXPECT_EQ(seen[0].first, S_OK);
    EXPECT_EQ(seen[4].first, S_OK);
    EXPECT_EQ(m_viewer.calls, (std::vector<std::wstring>{L"NextItem p 0 s"}));
}

// ---- DataSelector, Integration, Verdo --------------------------------------------

TEST_F(AutomationObjects, DataSelectorForwardsToItsModuleAndSaysWhenThereIsNone) {
    const CComPtr<IDataSelector2> selector(new CComDataSelector);
    CComVariant out, out2;
    // Without a handler the DataSelector answers S_FALSE, which is no failure code, and reading
    // its last error gives S_FALSE too.
    EXPECT_EQ(selector->Query(B(L"STUDY"), Texts({L"0010,0010"}), Texts({L"Doe*"}), &out), S_FALSE);
    EXPECT_EQ(LastError(selector.get(), S_FALSE), L"");
    CComPtr<IDispatch> parent;
    EXPECT_EQ(selector->get_Application(&parent), S_FALSE);

    Register(QI_COM_SEL_COMMAND_HANDLER, &m_selector);
    // The object was made before the handler was registered, yet the call gets through, so the
    // handler is looked up when it is needed.
    EXPECT_EQ(selector->Query(B(L"STUDY"), Texts({L"0010,0010"}), Texts({L"Doe*"}), &out), S_OK);
    EXPECT_EQ(NTest::Describe(out), L"1.2.3");
    EXPECT_EQ(selector->QueryWorklistView(Texts({L"a"}), Texts({L"b"}), 1, 0), S_OK);
    // One null output is enough for a refusal, although the other could be filled.
    EXPECT_EQ(selector->GetWorklistViewQuery(&out, nullptr), E_POINTER);
    EXPECT_EQ(LastError(selector.get()), L"No space available for return value");
    EXPECT_EQ(selector->GetWorklistViewQuery(&out, &out2), S_OK);
    EXPECT_EQ(NTest::Describe(out2), L"values");
    m_selector.answer = E_FAIL;
    EXPECT_EQ(selector->GetInfo(B(L"1.2"), Texts({L"0008,0020"}), &out), E_FAIL);
    EXPECT_EQ(LastError(selector.get()), L"selector failed");
    // Five calls were made with the handler in place and four are noted: the one with the null
    // output was turned away before it reached the handler.
    EXPECT_EQ(m_selector.calls, (std::vector<std::wstring>{L"Query STUDY [0010,0010] [Doe*]",
                                                           L"QueryWorklistView [a] [b] 1 0", L"GetWorklistViewQuery",
                                                           L"GetInfo 1.2 [0008,0020]"}));
    // Made before the handler was there, it was never advised.
    EXPECT_TRUE(m_selector.advised.empty());
}

TEST_F(AutomationObjects, OneWorklistQueriedReachesEveryDataSelectorOnce) {
    Register(QI_COM_SEL_COMMAND_HANDLER, &m_selector);
    const CComPtr<IDataSelector> a(new CComDataSelector), b(new CComDataSelector);
    // Each DataSelector advises itself on the handler when it is made, provided that the handler
    // is already registered.
    ASSERT_EQ(m_selector.advised.size(), 2u);
    CComPtr<CSink> sinkA(new CSink), sinkB(new CSink);
    Advise(a.get(), IID_DIEventDataSelector, sinkA.get());
    Advise(b.get(), IID_IEventDataSelector, sinkB.get());
    // What the posted message does when it arrives on the user-interface thread.
    (new CMsgComWorklistQueried)->Send();
    // One entry in each sink: the single message reaches both objects, and neither fires twice
    // although two dispatchers are advised.
    EXPECT_EQ(sinkA->calls, (std::vector<std::wstring>{L"1"}));
    EXPECT_EQ(sinkB->calls, (std::vector<std::wstring>{L"1610743808"}));
}

TEST_F(AutomationObjects, VerdoTriggersThroughItsModuleAndFiresItsCallback) {
    const CComPtr<IVerdo> verdo(new CComVerdo);
    EXPECT_EQ(verdo->TriggerCallback(B(L"cmd"), B(L"ctx")), E_FAIL);
    EXPECT_EQ(LastError(verdo.get(), S_FALSE), L"");

    Register(QI_COM_VERDO_COMMAND_HANDLER, &m_verdo);
    // A second object, made now that the handler is registered, so that it can be advised and
    // receive the callback.
    const CComPtr<IVerdo> advised(new CComVerdo);
    CComPtr<CSink> dual(new CSink), dispatch(new CSink);
    Advise(advised.get(), IID_IEventVerdo, dual.get());
    Advise(advised.get(), IID_DIEventVerdo, dispatch.get());
    EXPECT_EQ(advised->TriggerCallback(B(L"cmd"), B(L"ctx")), S_OK);
    // The command goes to the double, which calls the advised object back, and that fires on both
    // points before TriggerCallback returns. The arguments cmd and ctx arrive last first.
    EXPECT_EQ(dual->calls, (std::vector<std::wstring>{L"1610743808 ctx cmd"}));
    EXPECT_EQ(dispatch->calls, (std::vector<std::wstring>{L"1 ctx cmd"}));
    // "fail" is the command id that the double refuses; its text must come through the automation
    // object unchanged.
    EXPECT_EQ(advised->TriggerCallback(B(L"fail"), B(L"")), E_FAIL);
    EXPECT_EQ(LastError(advised.get()), L"Verdo failed");
}

TEST_F(AutomationObjects, IntegrationFiresTheCommandsItsModuleReports) {
    Register(QI_COM_INTEGRATION_COMMAND_HANDLER, &m_integration);
    const CComPtr<IIntegration> integration(new CComIntegration);
    ASSERT_EQ(m_integration.advised.size(), 1u);
    CComPtr<CSink> sink(new CSink);
    Advise(integration.get(), IID_DIEventIntegration, sink.get());
    // Plays the part of the module by calling the dispatcher that the object advised on its own.
    m_integration.advised[0]->UserIssuedCommand(B(L"open"), B(L"1.2.3"));
    EXPECT_EQ(sink->calls, (std::vector<std::wstring>{L"1 1.2.3 open"}));
}

// ---- Viewing and Viewport --------------------------------------------------------

TEST_F(AutomationObjects, ViewingForwardsArgumentsAndResultsUnchanged) {
    const CComPtr<IViewing4> unserved(new CComViewing);
    CComVariant out;
    EXPECT_EQ(unserved->get_CurrentlyViewedItems(&out), E_FAIL);
    EXPECT_EQ(unserved->GoBack(SAVEBEHAVIOR_SAVE_ALL, B(L"READ")), E_FAIL);
    // Even the read of LastError fails on a Viewing without a handler, unlike on a DataSelector or
    // Verdo.
    EXPECT_EQ(LastError(unserved.get(), E_FAIL), L"");

    Register(QI_COM_VIEW_COMMAND_HANDLER, &m_viewer);
    const CComPtr<IViewing4> viewing(new CComViewing);
    ASSERT_EQ(m_viewer.advised.size(), 1u);
    // Covers plain success, the success code that is not S_OK, and a failure. Each must come back
    // as it is and not be reduced to S_OK or E_FAIL.
    for (const HRESULT answer : {S_OK, S_FALSE, E_INVALIDARG}) {
        SCOPED_TRACE(answer);
        m_viewer.answer = answer;
        m_viewer.calls.clear();
        std::vector<std::wstring> outputs;
        // Notes an output and then empties it, so a text from one call cannot pass for the result
        // of the next.
        const auto take = [&](VARIANT& v) {
            outputs.push_back(NTest::Describe(v));
            VariantClear(&v);
        };
        EXPECT_EQ(viewing->get_CurrentlyViewedItems(&out), answer);
        take(out);
        EXPECT_EQ(viewing->GoBack(SAVEBEHAVIOR_SAVE_DIALOG, B(L"READ")), answer);
        EXPECT_EQ(viewing->View(Texts({L"1.2", L"1.3"}), B(L"HP"), SAVEBEHAVIOR_SAVE_ALL, B(L"")), answer);
        EXPECT_EQ(viewing->PreviousItem(B(L"HP1"), SAVEBEHAVIOR_SAVE_NONE, B(L"A")), answer);
        EXPECT_EQ(viewing->NextItem(B(L"HP2"), SAVEBEHAVIOR_SAVE_ALL, B(L"B")), answer);
        EXPECT_EQ(viewing->Query(B(L"SERIES"), Texts({L"0020,000D"}), Texts({L"1.2"}), &out), answer);
        take(out);
        EXPECT_EQ(viewing->GetInfo(B(L"1.2"), Texts({L"0010,0010", L"0010,0020"}), &out), answer);
        take(out);
        EXPECT_EQ(m_viewer.calls,
                  (std::vector<std::wstring>{L"GetCurrentlyViewedItems", L"GoBack 1 READ", L"View [1.2,1.3] HP 2 ",
                                             L"PreviousItem HP1 0 A", L"NextItem HP2 2 B",
                                             L"Query SERIES [0020,000D] [1.2]", L"GetInfo 1.2 [0010,0010,0010,0020]"}));
        const std::wstring empty = L"empty";
        // S_FALSE belongs to the successes, so its outputs are filled; after E_INVALIDARG they
        // must still be empty.
        EXPECT_EQ(outputs, SUCCEEDED(answer) ? (std::vector<std::wstring>{L"GetCurrentlyViewedItems answer",
                                                                          L"Query answer", L"GetInfo answer"})
                                             : (std::vector<std::wstring>{empty, empty, empty}));
    }
    // Left from the last round, where GetInfo was the last call to fail.
    EXPECT_EQ(LastError(viewing.get()), L"GetInfo failed");
    EXPECT_EQ(viewing->Query(B(L"x"), out, out, nullptr), E_POINTER);
    EXPECT_EQ(LastError(viewing.get()), L"No space available for return value");
}

TEST_F(AutomationObjects, ViewingEventsReachTheInterfacesThatCarryThem) {
    Register(QI_COM_VIEW_COMMAND_HANDLER, &m_viewer);
    const CComPtr<IViewing> viewing(new CComViewing);
    // The dispatch sink fails on purpose, so that a true answer below has to come from the dual
    // sinks.
    CComPtr<CSink> first(new CSink), third(new CSink), dispatch(new CSink(E_FAIL));
    Advise(viewing.get(), IID_IEventViewing, first.get());
    Advise(viewing.get(), IID_IEventViewing3, third.get());
    Advise(viewing.get(), IID_DIEventViewing, dispatch.get());
    // at throws if the Viewing did not advise itself, so the test then fails instead of reading
    // past the end.
    ILVComViewEventDispatcher* events = m_viewer.advised.at(0);
    events->UserNavigated();
    EXPECT_TRUE(events->UserClickedNext()); // the dual sinks succeed
    events->StudyChanged({2, CGUID(L"1.2"), CGUID(L"1.2.3"), CGUID(L"1.2.840.10008.5.1.4.1.1.2"), CGUID(L"1.2.3.4")});
    events->ComNavigated();
    // IEventViewing carries only the first two of the four events, while IEventViewing3 and the
    // dispatch interface carry all of them.
    EXPECT_EQ(first->calls, (std::vector<std::wstring>{L"1610743808", L"1610743809"}));
    EXPECT_EQ(third->calls, (std::vector<std::wstring>{L"1610743808", L"1610743809",
                                                       L"1610809344 1.2.3.4 1.2.840.10008.5.1.4.1.1.2 1.2.3 1.2 2",
                                                       L"1610874880"}));
    EXPECT_EQ(dispatch->calls,
              (std::vector<std::wstring>{L"1", L"2", L"5 1.2.3.4 1.2.840.10008.5.1.4.1.1.2 1.2.3 1.2 2", L"6"}));
}

TEST_F(AutomationObjects, ViewportsNeedTheViewerAndADesktop) {
    const CComPtr<IViewing2> viewing(new CComViewing);
    CComVariant out;
    EXPECT_EQ(viewing->get_Viewports(VIEWPORTSTATE_ALL, &out), E_FAIL);
    Register(QI_COM_VIEW_COMMAND_HANDLER, &m_viewer);
    // The result is E_FAIL with and without the viewer; only the text shows that the missing
    // desktop is now the reason.
    EXPECT_EQ(viewing->get_Viewports(VIEWPORTSTATE_ALL, &out), E_FAIL);
    EXPECT_EQ(LastError(viewing.get()), L"Could not get Desktop");
    EXPECT_EQ(viewing->get_Viewports(VIEWPORTSTATE_ALL, nullptr), E_POINTER);
}

TEST_F(AutomationObjects, AViewportWithoutItsViewportFailsWithItsTexts) {
    // The texts are read through the handler under this id, so it is registered although no call
    // is forwarded to the viewer.
    Register(QI_COM_VIEW_COMMAND_HANDLER_2, &m_viewer);
    const CComPtr<IViewport> viewport(new CComViewport(nullptr));
    CComVariant out;
    EXPECT_EQ(viewport->GetInfo(Texts({L"0010,0010"}), &out), E_FAIL);
    EXPECT_EQ(LastError(viewport.get()), L"GetInfo: The viewport doesn't exist");
    EXPECT_EQ(viewport->SaveImageAsBitmap(B(L"a.bmp"), 0), E_FAIL);
    EXPECT_EQ(LastError(viewport.get()), L"SaveImageAsBitmap: The viewport doesn't exist");
    // The viewport is missing here as well, so E_POINTER shows that the null output is checked
    // first.
    EXPECT_EQ(viewport->GetInfo(Texts({L"0010,0010"}), nullptr), E_POINTER);
    EXPECT_EQ(LastError(viewport.get()), L"GetInfo: No space available for return value");
}

TEST(AutomationExportFolder, OnlyFilesInsideTheFolderAreAccepted) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "lv_export_test";
    // Removes what an interrupted earlier run may have left, since creating the link again would
    // fail.
    fs::remove_all(root);
    fs::create_directories(root / "export" / "sub");
    fs::create_directories(root / "outside");
    // By its name out/a.bmp lies inside the export folder, but the link leads to the folder next
    // to it, so comparing the path texts alone would accept it.
    fs::create_symlink(root / "outside", root / "export" / "out");
    const CString folder = CString::FromUtf8((root / "export").string());
    const std::string inside = (root / "export").string();
    struct SCase {
        // Relative names are taken from the export folder, a backslash counts as a separator, and
        // a full path is accepted if it lies inside. A name with .. is refused even where it would
        // stay inside, as sub/../a.bmp does. The empty name and "." give no file within the
        // folder.
        std::string name;
        std::string accepted; // empty: refused
    } cases[] = {
        {"a.bmp", inside + "/a.bmp"},
        {"sub/a.bmp", inside + "/sub/a.bmp"},
        {"sub\\b.bmp", inside + "/sub/b.bmp"},
        {inside + "/c.bmp", inside + "/c.bmp"},
        {"../a.bmp", ""},
        {"sub/../../a.bmp", ""},
        {"sub/../a.bmp", ""},
        {(root / "outside" / "a.bmp").string(), ""},
        {"out/a.bmp", ""},
        {"/tmp/a.bmp", ""},
        {"", ""},
        {".", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No file of these names is created, so the decision cannot depend on the file being
        // there.
        EXPECT_EQ(CComViewport::FileInExportFolder(folder, CString::FromUtf8(c.name)).ToUtf8(), c.accepted);
    }
    // Removes the link itself and does not follow it.
    fs::remove_all(root);
}

} // namespace
