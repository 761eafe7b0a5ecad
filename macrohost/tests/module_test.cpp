// MacroHost as a COM server: no creatable class, the module lock, its type
// library and what scripts lose while it is not registered.
#include "macrohost/eval.h"
#include "macrohost/eventsource.h"
#include "macrohost/module.h"
#include "macrohost/typelib.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace {

using namespace NScrTypeLib;

TEST(MacroHostModule, ServesNoClass) {
    for (const CLSID* clsid :
         {&CLSID_ScrClassEvaluate, &CLSID_ScrClassEvalParam, &CLSID_ScrClassLog, &CLSID_ScrClassDcmSet,
          &CLSID_ScrClassDcmSetImage, &CLSID_ScrClassDcmSetWritable, &CLSID_OstrelScriptSite}) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(DllGetClassObject(*clsid, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE)
            << GuidToString(*clsid).ToUtf8();
        EXPECT_EQ(object, nullptr);
    }
}

TEST(MacroHostModule, CanUnloadOnlyWhenNoObjectLives) {
    ASSERT_EQ(DllCanUnloadNow(), S_OK);
    auto* host = new COstrelScriptEval;
    host->AddRef();
    ASSERT_TRUE(host->Init(COstrelScript::JSCRIPT, CString(), 0));
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    host->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(MacroHostModule, CarriesItsTypeLibrary) {
    CComPtr<ITypeLib> lib;
    ASSERT_EQ(LoadTypeLib(NMacroHost::ModulePath(), &lib), S_OK);
    EXPECT_STREQ(lib->GetTable().help, L"OSTREL_SCR 1.0 Type Library");
    EXPECT_EQ(GuidToString(lib->GetTable().libid), L"{D9F74677-F885-11D2-A697-00104B416999}");
    // coclass -> default interface and event interface, member names and ids
    const struct {
        const CLSID* clsid;
        const wchar_t* member;
        DISPID id;
        const wchar_t* event;
    } cases[] = {{&CLSID_ScrClassLog, L"Warning", 3, nullptr},
                 {&CLSID_ScrClassDcmSetWritable, L"setvalue", 3, nullptr},
                 {&CLSID_ScrClassDcmSetImage, L"GetVR", 2, nullptr},
                 {&CLSID_ScrClassEvaluate, nullptr, 0, L"Evaluate"},
                 {&CLSID_ScrClassEvalParam, nullptr, 0, L"Evaluate"}};
    for (const auto& c : cases) {
        CComPtr<ITypeInfo> coclass, dual, events;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(*c.clsid, &coclass), S_OK);
        ASSERT_EQ(coclass->GetDefaultInterface(&dual), S_OK);
        if (c.member) {
            DISPID id = 0;
            EXPECT_EQ(dual->GetIDOfName(c.member, &id), S_OK);
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(coclass->GetDefaultSource(&events), TYPE_E_ELEMENTNOTFOUND);
        } else {
            ASSERT_EQ(coclass->GetDefaultSource(&events), S_OK);
            BSTR name = nullptr;
            ASSERT_EQ(events->GetMemberName(1, &name), S_OK);
            EXPECT_STREQ(name, c.event);
            SysFreeString(name);
        }
    }
    DISPID id = 0;
    CComPtr<ITypeInfo> log;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IScrClassLog, &log), S_OK);
    EXPECT_EQ(log->GetIDOfName(L"Nonesuch", &id), DISP_E_UNKNOWNNAME);
}

TEST(MacroHostModule, EventObjectsNameTheirEvents) {
    auto* events = new CScrClassEvalParam;
    CComPtr<IDispatch> hold(static_cast<IDispatch*>(events));
    CComPtr<IProvideClassInfo2> info;
    ASSERT_EQ(hold->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
    GUID guid{};
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid), S_OK);
    EXPECT_EQ(guid, IID__IScrClassEvalParamEvents);
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, nullptr), E_POINTER);
    EXPECT_EQ(info->GetGUID(2, &guid), E_INVALIDARG);
    CComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(hold->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    CComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(IID__IScrClassEvaluateEvents, &point), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(container->FindConnectionPoint(IID__IScrClassEvalParamEvents, &point), S_OK);
}

// Items find their class's type information in the registered library, or
// in the library a module carries; without it they are still items.
TEST(MacroHostModule, ItemsFindTheirTypeInformation) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const GUID unknown{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    const struct {
        COstrelScriptObject item;
        bool found;
    } cases[] = {
        {{nullptr, CLSID_ScrClassLog, LIBID_OSTREL_SCRLib, 1, 0, L"a"}, true},
        {{nullptr, CLSID_ScrClassLog, unknown, 1, 0, L"b"}, false},
        {{nullptr, unknown, LIBID_OSTREL_SCRLib, 1, 0, L"c"}, false},
        {{nullptr, CLSID_ScrClassDcmSet, L"d", NMacroHost::ModulePath()}, true},
        {{nullptr, CLSID_ScrClassDcmSet, L"e", L"/nowhere/libOther.so"}, false},
        {{nullptr, unknown, L"f", NMacroHost::ModulePath()}, false},
    };
    for (const auto& c : cases) {
        ITypeInfo* info = nullptr;
        c.item.GetTypeInfo(&info);
        EXPECT_EQ(info != nullptr, c.found) << c.item.GetName().ToUtf8();
        if (info) info->Release();
    }
    EXPECT_EQ(log.Logged(13211),
              std::vector<std::string>{"could not load typelib {12345678-9ABC-DEF0-0102-030405060708}"});
    EXPECT_EQ(log.Logged(13212), std::vector<std::string>{"could not get typeinfo for object c"});
    EXPECT_EQ(log.Logged(10817), std::vector<std::string>{"could not load typelib of module /nowhere/libOther.so"});
    EXPECT_EQ(log.Logged(10818), std::vector<std::string>{"could not get typeinfo for object f"});
}

// While the library is not registered, the objects cannot dispatch.
TEST(MacroHostModule, ScriptsFailWhileTheLibraryIsNotRegistered) {
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    for (bool registered : {false, true}) {
        auto* host = new COstrelScript;
        host->AddRef();
        ASSERT_TRUE(host->Init(COstrelScript::JSCRIPT, 0));
        ref_ptr<COstrelScriptError> error;
        EXPECT_EQ(host->ParseAndRun(L"log.Info('x');", &error), registered);
        if (!registered) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->GetText().ToUtf8(),
                      "Script error Library not registered(32797) in line 1, column 1:log.Info('x');");
        }
        host->Release();
        if (!registered) {
            ASSERT_EQ(DllRegisterServer(), S_OK);
        }
    }
}

// A host that runs on while the library is unregistered and registered
// again: its objects fail and work again, though they looked the library
// up before.
TEST(MacroHostModule, ObjectsSeeTheLibraryGoAndComeBack) {
    const struct {
        COstrelScript::EScriptLang lang;
        const wchar_t* script;
        const char* failure;
    } cases[] = {
        {COstrelScript::JSCRIPT, L"function Rule::Evaluate() { log.Info('x'); return true; }",
         "Script error Library not registered(32797) in line 1, column 1:function Rule::Evaluate() { log.Info('x'); "
         "return true; }"},
        {COstrelScript::VBSCRIPT, L"Function Rule_Evaluate\nlog.Info \"x\"\nRule_Evaluate = True\nEnd Function",
         "Script error Object doesn't support this property or method: 'info'(438) in line 2, column 1:log.Info \"x\""},
    };
    for (const auto& c : cases) {
        auto* eval = new COstrelScriptEval;
        eval->AddRef();
        ASSERT_TRUE(eval->Init(c.lang, CString(), 0));
        ref_ptr<COstrelScriptError> error;
        ASSERT_TRUE(eval->ParseAndRun(c.script, &error)) << (error ? error->GetText().ToUtf8() : "");
        for (bool registered : {true, false, true}) {
            if (!registered) {
                ASSERT_EQ(DllUnregisterServer(), S_OK);
            }
            bool answer = false;
            EXPECT_EQ(eval->Evaluate(&answer, &error), registered);
            if (!registered) {
                ASSERT_TRUE(error);
                EXPECT_EQ(error->GetText().ToUtf8(), c.failure);
                ASSERT_EQ(DllRegisterServer(), S_OK);
            }
        }
        eval->Release();
    }
}

} // namespace
