// The class registry: a control module registers itself, is created by its
// ProgID (loaded on first use, only when nobody else could replace it) and
// driven through its dispatch map and events, and after unregistering the
// class is unknown again.
#include "platform/classreg.h"
#include "platform/comvariant.h"
#include "platform/folders.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/tests/countercontrol.h"
#include "platform/typelib.h"
#include "platform/ui/olecontrol.h"
#include "testsupport/compiledlocale.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const CString kModule = CString(LV_COUNTER_MODULE);

// Searches the process's own memory map for the name as a substring of a line, so the answer comes
// from what is really mapped and not from the module layer's own bookkeeping.
bool Mapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(file) != std::string::npos) return true;
    return false;
}

// Failures come back as marker texts, so that a single EXPECT_EQ can tell a key that is missing
// from a value that is missing, cannot be read into the buffer or is not REG_SZ.
CString ClassesText(const CString& key, const wchar_t* name = L"") {
    HKEY k = nullptr;
    if (NPlat::RegOpenKeyEx(HKEY_CLASSES_ROOT, key.GetString(), KEY_READ, &k) != ERROR_SUCCESS) return L"<no key>";
    BYTE data[1024];
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG r = NPlat::RegQueryValueEx(k, name, &type, data, &size);
    NPlat::RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_SZ || size < 2) return L"<no value>";
    // The size includes the two bytes of the closing UTF-16 null: the text "1.0" arrives as 8
    // bytes, of which 6 are converted.
    return CString::FromUtf16LE(data, size - 2);
}

// An event sink that keeps what each event brought, and writes a note into
// a by-reference text to show that the control does not keep it.
class CSink final : public TComRefCount<IDispatch> {
public:
    struct SEvent {
        DISPID id;
        LONG count;
    };
    std::vector<SEvent> events;

    // Answers for the two general interfaces only and not for kCounterEvents, so the Advise in the
    // first test has to be content with a plain IDispatch.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        // Arguments arrive last first: the note, then the count.
        if (p->cArgs != 2 || p->rgvarg[1].vt != VT_I4 || p->rgvarg[0].vt != (VT_BSTR | VT_BYREF)) return E_INVALIDARG;
        // The text belongs to the variable behind the reference, so the old string is freed before
        // the new one takes its place; the caller then owns the replacement.
        SysFreeString(*p->rgvarg[0].pbstrVal);
        *p->rgvarg[0].pbstrVal = SysAllocString(L"written by the sink");
        events.push_back({id, p->rgvarg[1].lVal});
        return S_OK;
    }
};

// Packs the arguments for Invoke, which takes them last first. With namedPut the single value is
// named DISPID_PROPERTYPUT, as a property write requires. The vector is taken by value because
// DISPPARAMS holds non-const pointers, which also keeps a case table's arguments out of the
// callee's reach.
HRESULT Call(IDispatch* d, DISPID id, WORD flags, std::vector<CComVariant> argsLastFirst, VARIANT* result = nullptr,
             UINT* argError = nullptr, bool namedPut = false) {
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{argsLastFirst.empty() ? nullptr : argsLastFirst.data(), namedPut ? &put : nullptr,
                 static_cast<UINT>(argsLastFirst.size()), namedPut ? 1u : 0u};
    return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, result, nullptr, argError);
}

CComVariant Long(LONG v) {
    CComVariant c;
    c.vt = VT_I4;
    c.lVal = v;
    return c;
}

class ClassRegistry : public ::testing::Test {
protected:
    void SetUp() override { m_env.Set("LUMIVUE_ROOT", m_root.Path()); }
    // A module stays loaded after its last object went until someone frees
    // the unused ones: the next test finds it unloaded, as a fresh process would.
    void TearDown() override {
        // The smart pointers local to the test body have released their objects by now, so a
        // module that is still mapped after this points to a leaked reference.
        CoFreeUnusedLibraries();
        EXPECT_FALSE(Mapped(kModule.ToUtf8())) << "a test left an object of the module alive";
    }
    // Runs one of the module's registration exports, as an installer would.
    HRESULT Export(const char* name) {
        HINSTANCE module = NPlat::LoadLibrary(kModule);
        if (!module) return E_FAIL;
        const auto fn = reinterpret_cast<HRESULT (*)()>(NPlat::GetProcAddress(module, name));
        // A missing export gives E_FAIL but still reaches FreeLibrary; returning early would leave
        // the module mapped and fail the check in TearDown. The function pointer must not be used
        // after that call.
        const HRESULT hr = fn ? fn() : E_FAIL;
        NPlat::FreeLibrary(module);
        return hr;
    }

    // Members are destroyed in reverse order, so m_env, which was set to this folder's path, goes
    // before the folder itself.
    NTest::CTempDir m_root;
    NTest::CScopedEnv m_env;
};

// Takes the class through its whole life, each stage resting on the one before: register twice,
// read the keys, create from the ProgID, drive it with a sink attached, unload the module,
// unregister.
TEST_F(ClassRegistry, RegisterCreateDriveAndUnregister) {
    const CString clsidText = GuidToString(kCounterClsid);
    ASSERT_EQ(Export("DllRegisterServer"), S_OK);
    // Registering again finds the same keys and texts and writes nothing: the
    // layer's write-ahead log takes no commit.
    const std::string log = NPlat::MachineRegistryFile().ToUtf8() + "-wal";
    struct stat before = {};
    struct stat after = {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    ASSERT_EQ(Export("DllRegisterServer"), S_OK) << "registering again finds the same keys";
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    // The time is compared down to the nanosecond as well as the size, because a write-ahead log
    // can be reused from its start and then takes a write without growing.
    EXPECT_TRUE(after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
        << "registering again wrote to the layer";
    EXPECT_EQ(ClassesText(kCounterProgId), L"Counter Control");
    EXPECT_EQ(ClassesText(CString(kCounterProgId) + L"\\CLSID"), clsidText);
    const CString key = L"CLSID\\" + clsidText;
    EXPECT_EQ(ClassesText(key + L"\\ProgID"), kCounterProgId);
    EXPECT_EQ(ClassesText(key + L"\\InprocServer32"), kModule);
    EXPECT_EQ(ClassesText(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(ClassesText(key + L"\\MiscStatus\\1"), L"131473");
    EXPECT_EQ(ClassesText(key + L"\\ToolboxBitmap32"), kModule + L", 1");
    EXPECT_EQ(ClassesText(key + L"\\TypeLib"), GuidToString(kCounterLibid));
    EXPECT_EQ(ClassesText(key + L"\\Version"), L"1.0");
    // The key is there but has no default value; "<no key>" would mean that registration never
    // created it.
    EXPECT_EQ(ClassesText(key + L"\\Control"), L"<no value>");
    EXPECT_FALSE(Mapped(kModule.ToUtf8())) << "registering leaves the module unloaded";

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kCounterProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, kCounterClsid);
    CComPtr<IDispatch> counter;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&counter)),
              S_OK);
    EXPECT_TRUE(Mapped(kModule.ToUtf8()));

    // The odd case shows that names are looked up without regard to case. The arrays are writable
    // because GetIDsOfNames takes pointers to non-const text.
    wchar_t name[] = L"aDD";
    wchar_t* names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(counter->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kDispAdd);
    CComPtr<ITypeInfo> info;
    ASSERT_EQ(counter->GetTypeInfo(0, 0, &info), S_OK);
    EXPECT_EQ(info->GetType().guid, kCounterDispatch);

    CComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(counter->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    CComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kCounterEvents, &point), S_OK);
    // The test holds its own reference, so the recorded events can still be read after Unadvise
    // has ended the connection.
    CComPtr<CSink> sink(new CSink);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);

    CComVariant result;
    // Three changes happen while the sink is attached: the text "5" brings the count to 5, the
    // write sets 40 and the step of 2 makes 42. The step of 1 follows Unadvise and must not be
    // recorded, hence three events with 5 first and 42 last.
    ASSERT_EQ(Call(counter, kDispAdd, DISPATCH_METHOD, {CComVariant(L"5")}, &result), S_OK) << "a text coerced to long";
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    ASSERT_EQ(Call(counter, kDispCount, DISPATCH_PROPERTYPUT, {Long(40)}, nullptr, nullptr, true), S_OK);
    // Both flags together are what a host sends when its syntax cannot tell a method call from a
    // property read; the method has to run all the same.
    ASSERT_EQ(Call(counter, kDispAdd, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Long(2)}, &result), S_OK);
    ASSERT_EQ(Call(counter, kDispCount, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    ASSERT_EQ(Call(counter, kDispAdd, DISPATCH_METHOD, {Long(1)}, &result), S_OK);
    ASSERT_EQ(sink->events.size(), 3u) << "events stop when the sink goes";
    EXPECT_EQ(sink->events[0].id, kEventChanged);
    EXPECT_EQ(sink->events[0].count, 5);
    EXPECT_EQ(sink->events[2].count, 42);

    // A module in use stays; once its last object goes it may be unloaded.
    point.Release();
    container.Release();
    info.Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(Mapped(kModule.ToUtf8()));
    counter.Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(Mapped(kModule.ToUtf8()));

    ASSERT_EQ(Export("DllUnregisterServer"), S_OK);
    EXPECT_EQ(ClassesText(kCounterProgId), L"<no key>");
    EXPECT_EQ(ClassesText(key), L"<no key>");
    EXPECT_EQ(CLSIDFromProgID(kCounterProgId, &clsid), REGDB_E_CLASSNOTREG);
    // counter has been empty since its Release above, so a pointer found in it afterwards could
    // only come from this failed creation.
    EXPECT_EQ(CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&counter)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(counter.get(), nullptr);
}

// Invoke's answers when the host calls a member wrongly; nothing is changed.
TEST_F(ClassRegistry, DispatchRefusesWrongCallsAndChangesNothing) {
    ASSERT_EQ(Export("DllRegisterServer"), S_OK);
    CComPtr<IDispatch> counter;
    ASSERT_EQ(CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&counter)),
              S_OK);
    // Gives the count a known value other than zero, so that a refused call which changed or reset
    // it shows up in the read after the loop.
    ASSERT_EQ(Call(counter, kDispAdd, DISPATCH_METHOD, {Long(7)}), S_OK);
    CComVariant big;
    big.vt = VT_R8;
    // Far beyond 2147483647, the largest 32-bit long, so the coercion has to report an overflow
    // and not a type mismatch.
    big.dblVal = 1e12;
    struct SCase {
        const char* what;
        DISPID id;
        WORD flags;
        std::vector<CComVariant> args;
        bool namedPut;
        HRESULT expected;
        // The index in rgvarg of the argument at fault. The loop presets ~0u before the call, so
        // ~0u here means that Invoke must leave it alone, while 0 blames the first entry.
        UINT argError;
    };
    // Two rows expect S_OK. A VARIANT parameter takes a value without coercion, and the negative
    // step is a well-formed call that the member itself turns down, which shows only in the
    // unchanged count. A wrong number of arguments names no argument, as no single one is at
    // fault.
    const SCase cases[] = {
        {"unknown member", 99, DISPATCH_METHOD, {}, false, DISP_E_MEMBERNOTFOUND, ~0u},
        {"too few arguments", kDispAdd, DISPATCH_METHOD, {}, false, DISP_E_BADPARAMCOUNT, ~0u},
        {"too many arguments", kDispAdd, DISPATCH_METHOD, {Long(1), Long(2)}, false, DISP_E_BADPARAMCOUNT, ~0u},
        {"text that is no number", kDispAdd, DISPATCH_METHOD, {CComVariant(L"x")}, false, DISP_E_TYPEMISMATCH, 0},
        {"number beyond long", kDispAdd, DISPATCH_METHOD, {big}, false, DISP_E_OVERFLOW, 0},
        {"any type for a VARIANT parameter",
         kDispDescribe,
         DISPATCH_METHOD,
         {Long(1), CComVariant(L"")},
         false,
         S_OK,
         ~0u},
        {"method written as a property", kDispAdd, DISPATCH_PROPERTYPUT, {Long(1)}, true, DISP_E_MEMBERNOTFOUND, ~0u},
        {"property written with a bad value",
         kDispCount,
         DISPATCH_PROPERTYPUT,
         {CComVariant(L"x")},
         true,
         DISP_E_TYPEMISMATCH,
         0},
        {"property read with an argument",
         kDispCount,
         DISPATCH_PROPERTYGET,
         {Long(1)},
         false,
         DISP_E_BADPARAMCOUNT,
         ~0u},
        {"negative step refused by the member", kDispAdd, DISPATCH_METHOD, {Long(-3)}, false, S_OK, ~0u},
    };
    for (const SCase& c : cases) {
        UINT argError = ~0u;
        EXPECT_EQ(Call(counter, c.id, c.flags, c.args, nullptr, &argError, c.namedPut), c.expected) << c.what;
        EXPECT_EQ(argError, c.argError) << c.what;
    }
    CComVariant result;
    ASSERT_EQ(Call(counter, kDispCount, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    // Still the 7 from the start; a step of -3 that went through would have left 4.
    EXPECT_EQ(result.lVal, 7);
    // The order is last first again: "n" is the first parameter and the long the second. The 3 in
    // the answer is the value of VT_I4, so the long arrived unconverted.
    ASSERT_EQ(Call(counter, kDispDescribe, DISPATCH_METHOD, {Long(1), CComVariant(L"n")}, &result), S_OK);
    EXPECT_STREQ(result.bstrVal, L"n:3") << "a VARIANT parameter keeps the type it came with";
    // result still holds the text from the call before, so VT_EMPTY proves that a member without a
    // return value clears it.
    ASSERT_EQ(Call(counter, kDispReset, DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

// Classes the registry cannot serve, and modules it will not load.
TEST_F(ClassRegistry, UnknownClassesAndUnsafeModulesAreRefused) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(L"LvTest.Nothing.1", &clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CLSIDFromProgID(L"", &clsid), REGDB_E_CLASSNOTREG);
    // Here the ProgID does have a CLSID key, but its text cannot be parsed; the caller gets the
    // same answer as for a class that was never registered.
    ASSERT_EQ(NPlat::SetClassesText(L"LvTest.Broken\\CLSID", nullptr, L"{not a guid}"), ERROR_SUCCESS);
    EXPECT_EQ(CLSIDFromProgID(L"LvTest.Broken", &clsid), REGDB_E_CLASSNOTREG);
    // One fault in each text: no closing brace, no opening brace, a G among the hex digits, and a
    // plus sign in place of a hyphen.
    for (const wchar_t* text : {L"{5B0C1E21-7A3D-4C55-9E11-2F603A8B41C7", L"5B0C1E21-7A3D-4C55-9E11-2F603A8B41C7}",
                                L"{5B0C1E21-7A3D-4C55-9E11-2F603A8B41CG}", L"{5B0C1E21+7A3D-4C55-9E11-2F603A8B41C7}"})
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << CString(text).ToUtf8();
    // Hex digits in lower case give the same id as the upper-case form.
    ASSERT_EQ(CLSIDFromString(L"{5b0c1e21-7a3d-4c55-9e11-2f603a8b41c7}", &clsid), S_OK);
    EXPECT_EQ(clsid, kCounterClsid);

    // The class registered at a copy of the module in a folder anybody may
    // write: it is refused without loading it; at a missing file: not found.
    const std::string open = m_root.Path() + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is reduced by the process's umask, so it takes this chmod to make the folder
    // writable for everybody.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string copy = open + "/libcounter-copy.so";
    // The content is that of the real module, so a damaged file cannot be the reason for the
    // refusal.
    NTest::WriteFile(copy, NTest::ReadFile(kModule.ToUtf8()));
    ASSERT_EQ(NPlat::RegisterInprocClass({kCounterClsid, kCounterProgId, nullptr, CString(copy), nullptr}), S_OK);
    IUnknown* object = nullptr;
    EXPECT_EQ(
        CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
        E_ACCESSDENIED);
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(Mapped("libcounter-copy.so"));
    // Registering the class again must replace the stored path; if the first one stayed, the
    // creation below would still answer E_ACCESSDENIED.
    ASSERT_EQ(NPlat::RegisterInprocClass(
                  {kCounterClsid, kCounterProgId, nullptr, CString(m_root.Path() + "/gone.so"), nullptr}),
              S_OK);
    EXPECT_EQ(
        CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
        CO_E_DLLNOTFOUND);
    ASSERT_EQ(NPlat::UnregisterInprocClass(kCounterClsid, kCounterProgId), S_OK);
    EXPECT_EQ(NPlat::UnregisterInprocClass(kCounterClsid, kCounterProgId), S_OK) << "already gone is no error";
}

} // namespace
