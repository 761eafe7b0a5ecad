// The common automation object in process: the interfaces each class
// answers, names to dispatch ids through the library, object safety, class
// information, the module lock an object holds, and how an event reaches a
// dispatch sink (arguments last first, as numbers and texts).
#include "testobjects.h"

#include "platform/localeids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A Viewport as the Viewing object hands it out: no events.
class CTestViewport final : public TLVComObject<IViewport> {
public:
    CTestViewport() : TLVComObject(CLSID_Viewport) {}
    HRESULT get_LastError(BSTR* out) override { return NLVComObject::GetLastError(nullptr, out); }
    HRESULT GetInfo(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT SaveImageAsBitmap(BSTR, LONG) override { return E_NOTIMPL; }
};

// A sink that notes each call as the connection point makes it.
class CNotingSink final : public TComRefCount<IDispatch> {
public:
    struct SCall {
        DISPID id;
        LCID locale;
        WORD flags;
        // True when the caller passed a VARIANT for a return value; an event is expected to pass
        // none.
        bool wantsResult;
        std::vector<std::wstring> args; // "I4:<n>" or "BSTR:<text>", as received
    };
    // The answer is what Invoke returns, so E_FAIL makes a sink that notes the call and still
    // reports a failure.
    explicit CNotingSink(HRESULT answer = S_OK) : m_answer(answer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Event interfaces such as IEventViewing2 are refused, so a connection point can reach
        // this sink only through IDispatch.
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        SCall call{id, locale, flags, result != nullptr, {}};
        for (UINT i = 0; params && i < params->cArgs; ++i) {
            const VARIANT& v = params->rgvarg[i];
            // The type goes into the text, so that the number 5 (I4:5) and the text "5" (BSTR:5)
            // compare as different.
            call.args.push_back(v.vt == VT_I4    ? L"I4:" + std::to_wstring(v.lVal)
                                : v.vt == VT_BSTR ? L"BSTR:" + std::wstring(v.bstrVal ? v.bstrVal : L"")
                                                  : L"other");
        }
        calls.push_back(call);
        return m_answer;
    }
    std::vector<SCall> calls;

private:
    // Private, so that a sink can only live on the heap under its reference count, never on the
    // stack.
    ~CNotingSink() override = default;
    HRESULT m_answer;
};

// Calls a factory that takes an interface id and an output pointer. It checks with EXPECT because
// ASSERT cannot be used in a function that returns a value; after a failure the caller may get a
// null pointer.
template <class Creator>
CComPtr<IDispatch> Make(Creator create) {
    CComPtr<IDispatch> made;
    EXPECT_EQ(create(IID_IDispatch, reinterpret_cast<void**>(&made)), S_OK);
    return made;
}

// Holds whatever interface comes back as IUnknown, which is enough to release it, since every COM
// interface begins with the IUnknown methods.
bool Answers(IUnknown* object, const IID& iid) {
    CComPtr<IUnknown> answered;
    return SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(&answered)));
}

} // namespace

// Crosses four objects with one list of interfaces, so that an interface answered by mistake fails
// the test just as a missing one does.
TEST(AutomationObject, AnswersTheInterfacesOfItsClassOnly) {
    const CComPtr<IDispatch> application = Make(NTest::CreateTestApplication);
    const CComPtr<IDispatch> selector = Make(NTest::CreateTestDataSelector);
    const CComPtr<IDispatch> viewing = Make(NTest::CreateTestViewing);
    CComPtr<IDispatch> viewport(new CTestViewport);
    const std::vector<IID> common = {IID_IUnknown, IID_IDispatch, IID_IObjectSafety};
    // These three go together: an object with events must answer all of them and the Viewport
    // none.
    const std::vector<IID> withEvents = {IID_IConnectionPointContainer, IID_IProvideClassInfo, IID_IProvideClassInfo2};
    struct SCase {
        const char* name;
        // Borrowed; the smart pointers above keep the objects alive through the loop.
        IDispatch* object;
        std::vector<IID> own;
        bool events;
    } cases[] = {
        {"Application", application.get(), {IID_IApplication}, true},
        {"DataSelector", selector.get(), {IID_IDataSelector, IID_IDataSelector2}, true},
        {"Viewing", viewing.get(), {IID_IViewing, IID_IViewing2, IID_IViewing3, IID_IViewing4}, true},
        {"Viewport", viewport.get(), {IID_IViewport}, false},
    };
    // The last two are event interfaces, which the clients' sinks implement. No case lists them as
    // its own, so all four objects must refuse them.
    const std::vector<IID> all = {IID_IApplication, IID_IDataSelector, IID_IDataSelector2, IID_IViewing,
                                  IID_IViewing2,    IID_IViewing3,     IID_IViewing4,      IID_IViewport,
                                  IID_IEventViewing, IID_DIEventViewing};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const IID& iid : common) EXPECT_TRUE(Answers(c.object, iid));
        for (const IID& iid : withEvents) EXPECT_EQ(Answers(c.object, iid), c.events);
        for (const IID& iid : all) {
            bool own = false;
            for (const IID& o : c.own) own = own || o == iid;
            EXPECT_EQ(Answers(c.object, iid), own) << GuidToString(iid).ToUtf8();
        }
    }
}

// "msgbox" in small letters must still be found, so names match without regard to case.
// UserNavigated is an event of the Viewing and therefore no name of the object itself.
TEST(AutomationObject, NamesResolveToTheLibrarysDispatchIds) {
    const CComPtr<IDispatch> application = Make(NTest::CreateTestApplication);
    const CComPtr<IDispatch> viewing = Make(NTest::CreateTestViewing);
    struct SCase {
        IDispatch* object;
        const wchar_t* name;
        HRESULT hr;
        DISPID id;
    } cases[] = {
        {application.get(), L"WindowState", S_OK, 1},
        {application.get(), L"msgbox", S_OK, 9},
        {viewing.get(), L"GetInfo", S_OK, 10},
        {viewing.get(), L"Application", S_OK, 1},
        {viewing.get(), L"UserNavigated", DISP_E_UNKNOWNNAME, -1},
        {application.get(), L"NoSuchMember", DISP_E_UNKNOWNNAME, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        // GetIDsOfNames takes names through non-const pointers, so the literal is copied into a
        // buffer of its own.
        std::wstring name = c.name;
        wchar_t* names[] = {name.data()};
        // Starts at 0, so the -1 expected for an unknown name must have been written by the call.
        DISPID id = 0;
        EXPECT_EQ(c.object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), c.hr);
        EXPECT_EQ(id, c.id);
    }
}

TEST(AutomationObject, ReportsNoSafetyOptionAndRefusesToBeMarkedSafe) {
    const CComPtr<IDispatch> viewing = Make(NTest::CreateTestViewing);
    CComPtr<IObjectSafety> safety;
    ASSERT_EQ(viewing->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)), S_OK);
    // Both start at a value other than 0, which proves that the call wrote the zeros.
    DWORD supported = 7, enabled = 7;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    // Each option is refused alone and also when both are asked for together.
    for (const DWORD mask : {INTERFACESAFE_FOR_UNTRUSTED_CALLER, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                             INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA})
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, mask, mask), E_FAIL);
    // The Viewing object does not implement IApplication, so there are no options to report for
    // it.
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IApplication, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
}

TEST(AutomationObject, ClassInformationNamesTheCoclassAndItsDispatchSource) {
    const CComPtr<IDispatch> viewing = Make(NTest::CreateTestViewing);
    CComPtr<IProvideClassInfo2> info;
    ASSERT_EQ(viewing->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
    GUID source{};
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, IID_DIEventViewing);
    CComPtr<ITypeInfo> coclass;
    ASSERT_EQ(info->GetClassInfo(&coclass), S_OK);
    // The type information must be that of the class, not of one of its interfaces, hence the
    // comparison with the class id.
    EXPECT_EQ(coclass->GetType().guid, CLSID_Viewing);
    // The default source is the one kind known; the next number up is refused.
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID + 1, &source), E_INVALIDARG);
}

TEST(AutomationObject, EveryObjectHoldsOneModuleLockWhileItLives) {
    CLVAtlMfcModule module;
    module.Lock(); // the program's own, so that the count never reaches 0 here
    // The counts are compared with this value, so the test does not depend on how many locks the
    // module starts with.
    const int before = module.GetLockCount();
    {
        // One object comes from a factory and one from plain new; each must add one lock, and the
        // closing brace must give both back.
        const CComPtr<IDispatch> application = Make(NTest::CreateTestApplication);
        CComPtr<IDispatch> viewport(new CTestViewport);
        EXPECT_EQ(module.GetLockCount(), before + 2);
    }
    EXPECT_EQ(module.GetLockCount(), before);
}

TEST(AutomationObject, AnEventReachesADispatchSinkAsTheLibraryDeclaresIt) {
    const CComPtr<IDispatch> viewing = Make(NTest::CreateTestViewing);
    CComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(viewing->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    CComPtr<IConnectionPoint> dispatchPoint, dualPoint, none;
    ASSERT_EQ(container->FindConnectionPoint(IID_DIEventViewing, &dispatchPoint), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(IID_IEventViewing2, &dualPoint), S_OK);
    // IViewing is an interface the object implements, not one it calls on its clients, so it has
    // no connection point.
    EXPECT_EQ(container->FindConnectionPoint(IID_IViewing, &none), CONNECT_E_NOCONNECTION);
    CComPtr<CNotingSink> sink(new CNotingSink);
    // Paired with a sink that succeeds, this one shows that one success is enough for the event as
    // a whole to count as heard.
    CComPtr<CNotingSink> failing(new CNotingSink(E_FAIL));
    DWORD a = 0, b = 0;
    ASSERT_EQ(dispatchPoint->Advise(static_cast<IDispatch*>(sink.get()), &a), S_OK);
    // The sink does not answer IEventViewing2, yet the dual point accepts it as a plain IDispatch
    // and calls it through Invoke.
    ASSERT_EQ(dualPoint->Advise(static_cast<IDispatch*>(failing.get()), &b), S_OK);

    const std::vector<std::string> lines =
        NTest::FireOnLiveObjects(L"StudyChanged", {L"2", L"1.2.3", L"1.2.3.4", L"1.2.840.10008.5.1.4.1.1.2", L"5"});
    // Both points carry it: the dual one answers its sink's failure, the dispatch one its success.
    ASSERT_EQ(lines.size(), 1u);
    // 0x80004005 is the failing sink's E_FAIL and 0x80004002 is E_NOINTERFACE, on the interface
    // where no sink was advised.
    EXPECT_EQ(lines[0], "StudyChanged IEventViewing2=0x80004005 IEventViewing3=0x80004002 "
                        "DIEventViewing=0x00000000 -> true");
    ASSERT_EQ(sink->calls.size(), 1u);
    const CNotingSink::SCall& call = sink->calls[0];
    EXPECT_EQ(call.id, 5);
    EXPECT_EQ(call.locale, LOCALE_USER_DEFAULT);
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
    EXPECT_FALSE(call.wantsResult);
    EXPECT_EQ(call.args, (std::vector<std::wstring>{L"I4:5", L"BSTR:1.2.840.10008.5.1.4.1.1.2", L"BSTR:1.2.3.4",
                                                     L"BSTR:1.2.3", L"I4:2"}));
    ASSERT_EQ(failing->calls.size(), 1u);
    // The same event has the id 5 on the dispatch interface and 0x60030000 on the dual one.
    EXPECT_EQ(failing->calls[0].id, 0x60030000);

    // Once unadvised, a sink hears nothing more.
    EXPECT_EQ(dispatchPoint->Unadvise(a), S_OK);
    NTest::FireOnLiveObjects(L"ComNavigated", {});
    EXPECT_EQ(sink->calls.size(), 1u);
    EXPECT_EQ(dualPoint->Unadvise(b), S_OK);
}
