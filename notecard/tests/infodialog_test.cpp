// The scripting object of the information page and its holder: the page's
// handler installed and taken off, the members reached by name through
// dispatch as the page's script reaches them, the safety options, and the
// font of monitor group 0 for a window on no group.
#include "notecard/infodialog.h"
#include "notecard/infodialogcls.h"

#include "monitor_fixture.h"

#include "platform/ui/gdi.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// A page's document that records the handler it holds.
class CNoteCardPage : public TComTwoInterfaces<IDispatch, IID_IDispatch, ICustomDoc, IID_ICustomDoc> {
public:
    IDocHostUIHandler* handler = nullptr;
    int sets = 0;
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT SetUIHandler(IDocHostUIHandler* h) override {
        ++sets;
        if (h) h->AddRef();
        if (handler) handler->Release();
        handler = h;
        return S_OK;
    }
    ~CNoteCardPage() override {
        if (handler) handler->Release();
    }
};

// Calls a member by name as a script does; the result as text ("<null>" for null).
std::string CallByName(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args, HRESULT* hr = nullptr) {
    std::wstring n = name;
    wchar_t* names[] = {n.data()};
    DISPID id = 0;
    HRESULT r = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    std::string out;
    if (r == S_OK) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VARIANT result;
        VariantInit(&result);
        r = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr);
        if (r == S_OK) out = result.vt == VT_NULL ? "<null>" : CString(result.bstrVal).ToUtf8();
        VariantClear(&result);
    }
    for (VARIANT& v : args) VariantClear(&v);
    if (hr) *hr = r;
    return out;
}

VARIANT Number(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

VARIANT Text(const wchar_t* t) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(t);
    return v;
}

TEST(InfoDialogHolder, InstallsTheObjectInEachNewPageAndTakesItOffTheOldOne) {
    auto* first = new CNoteCardPage;
    first->AddRef();
    auto* second = new CNoteCardPage;
    second->AddRef();
    {
        CInfoDialog holder;
        // Before Init: the page is held and gets an empty handler.
        holder.SetInDocument(first);
        EXPECT_EQ(first->sets, 1);
        EXPECT_EQ(first->handler, nullptr);
        holder.Init(nullptr, nullptr);
        holder.SetInDocument(first);
        ASSERT_NE(first->handler, nullptr);
        IDispatch* external = nullptr;
        ASSERT_EQ(first->handler->GetExternal(&external), S_OK);
        EXPECT_EQ(external, static_cast<IDispatch*>(holder.GetObject()));
        external->Release();
        // A new page takes the object; the old one loses it.
        holder.SetInDocument(second);
        EXPECT_EQ(first->handler, nullptr);
        EXPECT_NE(second->handler, nullptr);
        // Init again keeps the same object.
        CInfoDialogCls* object = holder.GetObject();
        holder.Init(nullptr, nullptr);
        EXPECT_EQ(holder.GetObject(), object);
        // A document without ICustomDoc leaves no page held.
        holder.SetInDocument(nullptr);
        EXPECT_EQ(second->handler, nullptr);
        holder.SetInDocument(second);
    }
    // The holder's end leaves the shown page without external object.
    EXPECT_EQ(second->handler, nullptr);
    first->Release();
    second->Release();
}

class InfoDialogObject : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        m_object = CInfoDialogCls::Create();
    }
    void TearDown() override {
        m_object->Release();
        NTest::CMonitorTest::TearDown();
    }
    CInfoDialogCls* m_object = nullptr;
};

TEST_F(InfoDialogObject, HandsOutTheDocumentAsXmlTextOrNull) {
    EXPECT_EQ(CallByName(m_object, L"Xml", {}), "<null>");
    IXMLDOMDocument2Ptr document;
    ASSERT_EQ(NPlat::CreateDOMDocument(false, &document), S_OK);
    ASSERT_TRUE(document->loadXML(L"<data-set><element tag=\"00100010\">DOE^JOHN</element></data-set>"));
    m_object->SetDocument(document.GetInterfacePtr());
    EXPECT_NE(CallByName(m_object, L"xml", {}).find("DOE^JOHN"), std::string::npos);
    m_object->SetDocument(nullptr);
    EXPECT_EQ(CallByName(m_object, L"Xml", {}), "<null>");
}

TEST_F(InfoDialogObject, DescribesStandardTagsWhateverTheBlockAndRefusesBadArguments) {
    const std::string name = CallByName(m_object, L"GetDescription", {Number(0x00100010), Text(L"")});
    EXPECT_FALSE(name.empty());
    for (const wchar_t* block : {L"SIEMENS CSA HEADER", L"ANY", L""})
        EXPECT_EQ(CallByName(m_object, L"GetDescription", {Number(0x00100010), Text(block)}), name) << name;
    struct SBad {
        std::vector<VARIANT> args;
        HRESULT expected;
    };
    std::vector<SBad> bad;
    bad.push_back({{Number(-1), Text(L"")}, DISP_E_TYPEMISMATCH});
    bad.push_back({{Number(1.5), Text(L"")}, DISP_E_TYPEMISMATCH});
    bad.push_back({{Number(4294967296.0), Text(L"")}, DISP_E_TYPEMISMATCH});
    bad.push_back({{Number(0x00100010)}, DISP_E_BADPARAMCOUNT});
    for (SBad& b : bad) {
        HRESULT hr = S_OK;
        CallByName(m_object, L"GetDescription", std::move(b.args), &hr);
        EXPECT_EQ(hr, b.expected);
    }
    HRESULT hr = S_OK;
    CallByName(m_object, L"NoSuchMember", {}, &hr);
    EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
}

TEST_F(InfoDialogObject, GivesTheFontOfGroupZeroForAWindowOnNoGroup) {
    UseScreens({CRect(0, 0, 1280, 1024)});
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    LOGFONTW font{};
    font.lfHeight = -13;
    std::wcscpy(font.lfFaceName, L"DejaVu Sans");
    system->GetMonitorGroup(0).GetFontInfo().SetLogFont(font, 100);
    m_object->SetOwner(nullptr);
    EXPECT_EQ(CallByName(m_object, L"GetDefaultFont", {}), "13px DejaVu Sans");
}

TEST_F(InfoDialogObject, ChangesOnlyTheSafetyOptionItSupports) {
    struct SCase {
        const IID* iid;
        DWORD mask;
        DWORD enabled;
        HRESULT expected;
        DWORD after;
    };
    const SCase cases[] = {
        {&IID_IDispatch, 3, 3, E_FAIL, 0},         {&IID_IDispatch, 1, 1, S_OK, 1},
        {&IID_IInfoDialog, 2, 2, E_FAIL, 1},       {&IID_IInfoDialog, 0, 0, S_OK, 1},
        {&IID_ICustomDoc, 1, 0, E_NOINTERFACE, 1}, {&IID_IObjectSafety, 1, 0, S_OK, 0},
    };
    IObjectSafety* safety = m_object;
    for (const SCase& c : cases) {
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(*c.iid, c.mask, c.enabled), c.expected);
        DWORD supported = 9, enabled = 9;
        ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDocHostUIHandler, &supported, &enabled), S_OK);
        EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
        EXPECT_EQ(enabled, c.after);
    }
    DWORD supported = 9, enabled = 9;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_ICustomDoc, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
}

} // namespace
