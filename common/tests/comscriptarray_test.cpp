// Arrays of our JScript engine as a rule script hands them to a host
// object: the tag and query readers take them as they arrive.
#include "common/services/comqueryitem.h"
#include "common/services/lvcomutils.h"

#include "comutils_fixture.h"
#include "macrohost/eval.h"
#include "macrohost/tests/scripttest.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The host object a script calls: Take(value) keeps each argument.
class CArrayTaker final : public TComRefCount<IDispatch> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch, object);
    }
    // With a count of 0 the object offers no type information, so Take has to be resolved by name
    // through GetIDsOfNames.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // The id 1 handed out here is the one Invoke accepts; the two must change together.
    HRESULT GetIDsOfNames(REFIID, wchar_t** names, UINT, LCID, DISPID* ids) override {
        if (std::wstring(names[0]) != L"Take") return DISP_E_UNKNOWNNAME;
        *ids = 1;
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id != 1 || !params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        // The copy keeps its own hold on the script's array object, so the test can read it after
        // the script function has returned. With exactly one argument, rgvarg[0] is that argument;
        // longer lists arrive in reverse order.
        taken.push_back(CComVariant(params->rgvarg[0]));
        // A caller that drops the return value may pass no result.
        if (result) VariantInit(result);
        return S_OK;
    }
    std::vector<CComVariant> taken;

private:
    // Private, so that the object ends through its reference count and cannot be put on the stack.
    ~CArrayTaker() override = default;
};

TEST(ComScriptArrays, ArraysOfOurEngineAreReadAsTheyArrive) {
    Held<COstrelScriptEvalParam> eval;
    ASSERT_TRUE(eval->Init(COstrelScript::JSCRIPT, CString(), 0));
    ref_ptr<COstrelScriptError> error;
    ASSERT_TRUE(eval->ParseAndRun(L"function Rule::Evaluate(host, names) {\n"
                                  L"  host.Take([0x00100010, '0x00100020', 0x0020000D]);\n"
                                  L"  host.Take(['Doe^Jane', 'PID-7', '1.2.3']);\n"
                                  L"  host.Take(['WL\\\\1.2.3;1.2.3.4', '1.2.5']);\n"
                                  L"}\n",
                                  &error))
        << Text(error);
    Held<CArrayTaker> host;
    VARIANT data;
    // data borrows the pointer: no reference is added here and data is not cleared, so host
    // remains the owner.
    data.vt = VT_DISPATCH;
    data.pdispVal = host.get();
    VARIANT answer;
    VariantInit(&answer);
    eval->Evaluate(data, &answer, &error);
    VariantClear(&answer);
    // Evaluate's own outcome is not looked at. Three kept arguments prove that the script ran to
    // its end, and the assertion guards the indexing below.
    ASSERT_EQ(host->taken.size(), 3u) << Text(error);

    auto tags = NLVComUtils::PNewSafeArray(host->taken[0]);
    ASSERT_TRUE(tags);
    RG<CString> formats;
    CString text;
    // A text tag is taken as the formatter's tag text as it stands.
    ASSERT_TRUE(NLVComUtils::ReadFormatArray(&formats, tags.get(), &text)) << text.ToUtf8();
    ASSERT_EQ(formats.GetSize(), 3);
    EXPECT_EQ(formats[0].ToUtf8(), "@00100010@");
    EXPECT_EQ(formats[2].ToUtf8(), "@0020000d@");

    NComTest::CHandler handler;
    NDcm::CSet query;
    // Tags and values are paired by index. Here the text '0x00100020' is converted to a number, so
    // 'PID-7' lands in (0010,0020), unlike in ReadFormatArray above.
    ASSERT_TRUE(NLVComUtils::ReadOleArrays(&query, host->taken[0], host->taken[1], &handler)) << handler.Last();
    EXPECT_EQ(query.GetString(NDcm::CTag(0x0010, 0x0010)).ToUtf8(), "Doe^Jane");
    EXPECT_EQ(query.GetString(NDcm::CTag(0x0010, 0x0020)).ToUtf8(), "PID-7");
    EXPECT_EQ(query.GetString(NDcm::CTag(0x0020, 0x000D)).ToUtf8(), "1.2.3");

    RGQ<CComQueryItem> items;
    ASSERT_TRUE(CComQueryItem::ReadFromVariant(&items, host->taken[2], &text)) << text.ToUtf8();
    ASSERT_EQ(items.GetSize(), 2);
    // C++ and the script each undo one level of escaping, so the element arrives as
    // WL\1.2.3;1.2.3.4. The part before the backslash is the work list and the part after the
    // semicolon the series.
    EXPECT_EQ(items[0]->workList.ToUtf8(), "WL");
    EXPECT_EQ(items[0]->seriesUID.ToString().ToUtf8(), "1.2.3.4");
    // Without a backslash or semicolon the whole text is the study UID.
    EXPECT_EQ(items[1]->studyUID.ToUtf8(), "1.2.5");
}

} // namespace
