// The automation helpers: combining handler answers, the accepted argument
// forms of arrays (with a script's array object read through its type
// information), the tag-format and query readers with every error text,
// and the output arrays.
#include "common/services/lvcomutils.h"

#include "comutils_fixture.h"
#include "platform/typelib.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using NComTest::Array;
using NComTest::Number;
using NComTest::Typed;

// The variable exists so that the registration runs during static initialization, before the tests
// start. GoogleTest takes ownership of the environment and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const g_comUtilsEnglish =
    ::testing::AddGlobalTestEnvironment(new NComTest::CEnglishLog);

// CreateError picks between these two prefixes: its flag true gives the Info text, false the Query
// text.
const std::string kComQueryText = "Could not query for a COM client: ";
const std::string kComInfoText = "Could not get Info for a COM client: ";

TEST(ComUtils, ReturnHResultLetsTheFirstFailureWin) {
    auto of = [](std::vector<long> values) {
        RG<long> results;
        for (long v : values) results.Add(v);
        return NLVComUtils::ReturnHResult(results);
    };
    // E_NOINTERFACE counts as "no answer" and gives way to any other result. It comes back only
    // when there is nothing else, which includes an empty list.
    EXPECT_EQ(NLVComUtils::ReturnHResult(E_NOINTERFACE, S_OK), S_OK);
    EXPECT_EQ(of({S_FALSE, E_FAIL, S_OK}), E_FAIL);
    EXPECT_EQ(of({}), E_NOINTERFACE);
    EXPECT_EQ(of({E_NOINTERFACE, E_NOINTERFACE}), E_NOINTERFACE);
    // The result is S_FALSE although S_OK came earlier and E_NOINTERFACE follows, so neither the
    // first nor the last entry simply wins.
    EXPECT_EQ(of({S_OK, E_NOINTERFACE, S_FALSE, E_NOINTERFACE}), S_FALSE);
    EXPECT_EQ(NLVComUtils::CreateError(L"x", true).ToUtf8(), kComInfoText + "x");
    EXPECT_EQ(NLVComUtils::CreateError(L"x", false).ToUtf8(), kComQueryText + "x");
}

// The elements of an array as "vt:value" texts.
std::vector<std::string> ComUtilsElements(COleSafeArray* array) {
    std::vector<std::string> out;
    // A refused argument gives a null array, which then compares as an empty list instead of
    // crashing the test.
    if (!array) return out;
    // The upper bound is inclusive. An empty array has an upper bound one below its lower bound,
    // so the loop does not run.
    for (LONG i = array->GetLBound(1); i <= array->GetUBound(1); ++i) {
        CComVariant v;
        array->GetVariantElement(i, &v);
        if (v.vt == VT_BSTR)
            out.push_back("s:" + CString(v.bstrVal).ToUtf8());
        else if (v.vt == VT_I4)
            out.push_back("i:" + std::to_string(v.lVal));
        else
            out.push_back("vt" + std::to_string(v.vt));
    }
    return out;
}

TEST(ComUtils, NewSafeArrayTakesEveryArgumentForm) {
    using V = std::vector<std::string>;
    // Shared by the forms below. Its elements are compared again after each conversion, which also
    // shows that converting does not use up the source.
    const CComVariant texts = Array({CComVariant(L"a"), Number(7)});
    // Single values.
    auto five = NLVComUtils::PNewSafeArray(Number(5));
    ASSERT_TRUE(five);
    EXPECT_EQ(five->GetDim(), 1u);
    EXPECT_EQ(five->GetLBound(1), 0);
    EXPECT_EQ(ComUtilsElements(five.get()), V{"i:5"});
    // The returned owner is a temporary that lives until the end of the full expression, so get()
    // stays valid during the comparison.
    EXPECT_EQ(ComUtilsElements(NLVComUtils::PNewSafeArray(CComVariant(L"1.2")).get()), V{"s:1.2"});
    // Arrays and references to them are copies.
    EXPECT_EQ(ComUtilsElements(NLVComUtils::PNewSafeArray(texts).get()), (V{"s:a", "i:7"}));
    VARIANT byRefArray;
    // By reference means one more level: byref points to a SAFEARRAY pointer, not to the array
    // itself.
    byRefArray.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    SAFEARRAY* referenced = texts.parray;
    byRefArray.byref = &referenced;
    EXPECT_EQ(ComUtilsElements(NLVComUtils::PNewSafeArray(byRefArray).get()), (V{"s:a", "i:7"}));
    VARIANT byRefVariant;
    byRefVariant.vt = VT_BYREF | VT_VARIANT;
    // Two references in a row: this variant leads to byRefArray, which leads to the array pointer.
    // The reader has to follow both.
    byRefVariant.pvarVal = &byRefArray;
    EXPECT_EQ(ComUtilsElements(NLVComUtils::PNewSafeArray(byRefVariant).get()), (V{"s:a", "i:7"}));
    VARIANT toArray = byRefVariant;
    toArray.pvarVal = const_cast<CComVariant*>(&texts);
    EXPECT_EQ(ComUtilsElements(NLVComUtils::PNewSafeArray(toArray).get()), (V{"s:a", "i:7"}));
    CComVariant i4Array;
    i4Array.vt = VT_ARRAY | VT_I4;
    i4Array.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    const LONG second = 1;
    const LONG tag = 0x00100020;
    // Element 0 is left unwritten and reads as 0, because a new safe array is zeroed. Element 1 is
    // 0x00100020, that is 16 * 65536 + 32 = 1048608.
    SafeArrayPutElement(i4Array.parray, &second, &tag);
    EXPECT_EQ(ComUtilsElements(NLVComUtils::PNewSafeArray(i4Array).get()), (V{"i:0", "i:1048608"}));
    // Forms that are no array.
    const CComVariant number = Number(3);
    VARIANT byRefNumber;
    byRefNumber.vt = VT_BYREF | VT_VARIANT;
    byRefNumber.pvarVal = const_cast<CComVariant*>(&number);
    // A number is accepted by value, as with 5 above, but refused when it comes through a
    // reference.
    EXPECT_FALSE(NLVComUtils::PNewSafeArray(byRefNumber));
    EXPECT_FALSE(NLVComUtils::PNewSafeArray(Typed(VT_R8)));
    EXPECT_FALSE(NLVComUtils::PNewSafeArray(Typed(VT_EMPTY)));
    // Claimed arrays without one are no array either.
    VARIANT hollow;
    hollow.vt = VT_ARRAY | VT_VARIANT;
    hollow.parray = nullptr;
    EXPECT_FALSE(NLVComUtils::PNewSafeArray(hollow));
    // Here the pointer to the array pointer is missing, while in hollow it is the array pointer
    // itself. Both levels need their own null check.
    byRefArray.byref = nullptr;
    EXPECT_FALSE(NLVComUtils::PNewSafeArray(byRefArray));
}

// A script's array object: its properties "0", "1", "2" in its type
// information, each read by a property get. fail names the step that
// refuses: 'c' type-info count, 't' type info, 'v' a member's description,
// 'n' id of a name, 'i' invoke; failAt the element.
const TYPELIB_MEMBER kScriptArrayMembers[] = {{0, L"0", nullptr}, {1, L"1", nullptr}, {2, L"2", nullptr}};
const GUID kScriptArrayGuid{0x5f1c0a11, 0x2b2d, 0x4c11, {0x9a, 0x61, 0x11, 0x10, 0x00, 0x00, 0x00, 0x01}};
// A type whose second member has lost its description.
const TYPELIB_MEMBER kScriptArrayBroken[] = {{0, L"0", nullptr}, {1, nullptr, nullptr}, {2, L"2", nullptr}};
// It must differ from kScriptArrayGuid, since GetTypeInfo selects the intact or the broken type by
// GUID alone.
const GUID kScriptArrayBrokenGuid{0x5f1c0a11, 0x2b2d, 0x4c11, {0x9a, 0x61, 0x11, 0x10, 0x00, 0x00, 0x00, 0x03}};
const TYPELIB_TYPE kScriptArrayTypes[] = {
    {L"JScriptArray", TKIND_DISPATCH, kScriptArrayGuid, nullptr, kScriptArrayMembers, 3, nullptr, nullptr, nullptr},
    {L"BrokenArray", TKIND_DISPATCH, kScriptArrayBrokenGuid, nullptr, kScriptArrayBroken, 3, nullptr, nullptr, nullptr}};
const TYPELIB_TABLE kScriptArrayTable{L"ScriptArrayLib", {0x5f1c0a11, 0x2b2d, 0x4c11, {0x9a, 0x61, 0, 0, 0, 0, 0, 2}},
                                      1, 0, 0, nullptr, kScriptArrayTypes, 2};

// The type information describes three members whatever values are passed, so values needs at
// least three elements; with fewer, at() in Invoke throws. Member name, dispatch id and index in
// m_values are the same number, which lets a failure be placed at one element.
class CScriptArray final : public TComRefCount<IDispatch> {
public:
    // The defaults match no step and no element, so the object then answers normally. failAt
    // matters for 'n' and 'i' only; 'v' always fails at element 1, where the broken type has its
    // gap.
    CScriptArray(std::vector<CComVariant> values, char fail = 0, int failAt = -1)
        : m_values(std::move(values)), m_fail(fail), m_failAt(failAt) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch, object);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (m_fail == 'c') return E_FAIL;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (m_fail == 't') return E_FAIL;
        // A function-local static registers the library once per process, however many objects ask
        // for type information.
        static const bool s_added = [] {
            AddModuleTypeLib(L"/lumivue/tests/scriptarray", &kScriptArrayTable);
            return true;
        }();
        (void)s_added;
        CComPtr<ITypeLib> lib;
        if (FAILED(LoadTypeLib(L"/lumivue/tests/scriptarray", &lib))) return E_FAIL;
        return lib->GetTypeInfoOfGuid(m_fail == 'v' ? kScriptArrayBrokenGuid : kScriptArrayGuid, info);
    }
    HRESULT GetIDsOfNames(REFIID, wchar_t** names, UINT, LCID, DISPID* ids) override {
        // Takes the first character only, so "2" becomes 2 and names of more than one digit would
        // be misread. Three members keep within that.
        const int index = static_cast<int>(names[0][0] - L'0');
        if (m_fail == 'n' && index == m_failAt) return DISP_E_UNKNOWNNAME;
        *ids = index;
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        // A call without the property-get flag is refused too, so the test also checks how the
        // reader asks for an element.
        if ((m_fail == 'i' && id == m_failAt) || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        // VariantCopy clears its target first, so the caller must pass an initialized result.
        return VariantCopy(result, &m_values.at(static_cast<std::size_t>(id)));
    }

private:
    ~CScriptArray() override = default;
    std::vector<CComVariant> m_values;
    char m_fail;
    int m_failAt;
};

TEST(ComUtils, ScriptArrayObjectIsReadThroughItsTypeInformation) {
    NTest::CTempDir dir;
    // Declared after dir and therefore destroyed before it, so the log capture ends while its
    // folder still exists.
    NTest::CLogCapture log(dir / "log.txt");
    const std::vector<CComVariant> good{Number(0x00100010), CComVariant(L"0020000D"), Number(0x00080020)};
    // Each failing case breaks one step of the reading and expects the log entry for that step. In
    // the last case the steps succeed, but element 1 has a type that is neither text nor a 32-bit
    // integer.
    const struct {
        char fail;
        int at;
        std::vector<CComVariant> values;
        int logId; // 0: read
        const char* logged;
    } cases[] = {
        {0, -1, good, 0, nullptr},
        {'c', -1, good, 31325, "JScript array Could not be read: Type Info Count"},
        {'t', -1, good, 31326, "JScript array Could not be read: Type Info"},
        {'v', -1, good, 31328, "JScript array Could not be read: Variable description of element 1"},
        {'n', 1, good, 31330, "JScript array Could not be read: IDs of Name of element 1"},
        {'i', 2, good, 31331, "JScript array Could not be read: Invoke of element 2"},
        {0, -1, {Number(1), Typed(VT_R8), Number(2)}, 31332, "JScript array Could not be read: Non BSTR or I4 in element 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logId);
        CComPtr<IDispatch> object;
        object.Attach(new CScriptArray(c.values, c.fail, c.at));
        // Attach and Detach leave the count unchanged. This reference is the one value releases
        // when it goes out of scope at the end of the loop body.
        object->AddRef();
        CComVariant value;
        value.vt = VT_DISPATCH;
        value.pdispVal = object.Detach();
        const auto array = NLVComUtils::PNewSafeArray(value);
        if (!c.logId) {
            // Numbers stay numbers and texts stay texts: 0x00100010 is 1048592, 0x00080020 is
            // 524320, and "0020000D" is not converted.
            EXPECT_EQ(ComUtilsElements(array.get()),
                      (std::vector<std::string>{"i:1048592", "s:0020000D", "i:524320"}));
        } else {
            // A failure at a later element discards those already read: with 'i' at 2, elements 0
            // and 1 were available, yet no array is returned.
            EXPECT_FALSE(array);
            EXPECT_EQ(log.Logged(c.logId), std::vector<std::string>{c.logged});
        }
    }
    // A null object is the caller's fault, not an argument form.
    VARIANT null;
    null.vt = VT_DISPATCH;
    null.pdispVal = nullptr;
    EXPECT_THROW(NLVComUtils::PNewSafeArray(null), _com_error);
    try {
        // EXPECT_THROW checks the type only, so a second call is needed to look at the code the
        // exception carries.
        NLVComUtils::PNewSafeArray(null);
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

TEST(ComUtils, ReadFormatArrayGivesTagFormatsOrNamesTheBadElement) {
    // An empty mark after the first element ends the reading with success, but as the first
    // element it is an error. Text gets its @ signs unless it has them: "00100020" becomes
    // "@00100020@" and "@00080020@" stays. Formats read before a bad element are kept, as
    // "@00000001@" in the last case, and messages count elements from 1.
    const struct {
        std::vector<CComVariant> tags;
        std::vector<std::string> formats;
        std::string error;
    } cases[] = {
        {{Number(0x00100010), Number(0x0020000D)}, {"@00100010@", "@0020000d@"}, ""},
        {{CComVariant(L"00100020"), CComVariant(L"@00080020@"), Typed(VT_UINT, 0x7FE00010)},
         {"@00100020@", "@00080020@", "@7fe00010@"},
         ""},
        {{Number(0x00100010), Typed(VT_EMPTY)}, {"@00100010@"}, ""},
        {{CComVariant(L""), Number(1)}, {}, kComQueryText + "Element 1 of the DICOM tag array was empty"},
        {{Typed(VT_EMPTY), Number(1)}, {}, kComQueryText + "Element 1 of the DICOM tag array had a VT_EMPTY mark"},
        {{Number(1), Typed(VT_R8)}, {"@00000001@"},
         kComQueryText + "Element 2 of the DICOM tag array was not a valid 32 bit number, VT 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto array = NLVComUtils::PNewSafeArray(Array(c.tags));
        RG<CString> formats;
        CString error;
        EXPECT_EQ(NLVComUtils::ReadFormatArray(&formats, array.get(), &error), c.error.empty());
        std::vector<std::string> got;
        for (int i = 0; i < formats.GetSize(); ++i) got.push_back(formats[i].ToUtf8());
        EXPECT_EQ(got, c.formats);
        EXPECT_EQ(error.ToUtf8(), c.error);
    }
    auto square = NLVComUtils::PNewSafeArray(NComTest::Square());
    // The second argument is the lower bound, so this one element sits at index 1.
    auto fromOne = NLVComUtils::PNewSafeArray(Array({Number(1)}, 1));
    RG<CString> formats;
    CString error;
    EXPECT_FALSE(NLVComUtils::ReadFormatArray(&formats, square.get(), &error));
    // Errors about the array's shape carry the Info prefix here, while errors about single
    // elements above carry the Query prefix. ReadOleArrays uses the Query prefix for both.
    EXPECT_EQ(error.ToUtf8(), kComInfoText + "array with DICOM tags was not single dimensioned");
    EXPECT_FALSE(NLVComUtils::ReadFormatArray(&formats, fromOne.get(), &error));
    EXPECT_EQ(error.ToUtf8(), kComInfoText + "array with DICOM tags did not start at 0");
}

// The query's elements as "ggggeeee=value".
std::vector<std::string> ComUtilsQuery(const NDcm::CSet& set) {
    std::vector<std::string> out;
    // The set yields its elements in ascending tag order, not in the order of insertion, so
    // expected lists must be sorted by tag: 00080050 is given last in the first case below and
    // comes out first.
    for (const auto& element : set) {
        CString line;
        line.Format(L"%08x=", element.GetTag().GetValue());
        out.push_back((line + element.GetValue().GetUnformattedString()).ToUtf8());
    }
    return out;
}

TEST(ComUtils, ReadOleArraysFillsTheQueryOrTellsTheHandler) {
    const CComVariant name(L"Doe^Jane");
    const CComVariant id(L"PID-7");
    // Shape and size are checked before anything is inserted, so those errors leave the query
    // empty. An error at a later element leaves the earlier pairs in place, as with VT_BOOL at
    // element 2. An empty mark still counts towards the size: two tags, the second empty, need two
    // values. Text tags may have a 0x prefix or a trailing blank, but "0x0010 0020" is no number
    // and ends the reading with success and no elements.
    const struct {
        CComVariant tags;
        CComVariant values;
        std::vector<std::string> query;
        std::string error; // empty: true
    } cases[] = {
        {Array({Number(0x00100010), CComVariant(L"0x00100020"), CComVariant(L"00080050 ")}),
         Array({name, id, CComVariant(L"ACC1")}),
         {"00080050=ACC1", "00100010=Doe^Jane", "00100020=PID-7"},
         ""},
        // A private creator takes no value.
        {Array({Number(0x00090010), Number(0x00100010)}), Array({CComVariant(L"LUMI"), name}), {"00100010=Doe^Jane"}, ""},
        // A text that is no number ends the reading; so does a trailing empty tag.
        {Array({Number(0x00100010), CComVariant(L"PatientID"), Number(0x00080050)}),
         Array({name, id, CComVariant(L"ACC1")}),
         {"00100010=Doe^Jane"},
         ""},
        {Array({CComVariant(L"0x0010 0020"), Number(0x00100010)}), Array({id, name}), {}, ""},
        {Array({Number(0x00100010), Typed(VT_EMPTY)}), Array({name, id}), {"00100010=Doe^Jane"}, ""},
        {Array({Number(0x00100010), Number(0x00100020), Number(0x00080050)}), Array({name, id}), {},
         kComQueryText + "size of array with Query values was different from the size of the array with DICOM tags"},
        {NComTest::Square(), Array({name}), {}, kComQueryText + "array with DICOM tags was not single dimensioned"},
        {Array({Number(0x00100010)}), NComTest::Square(), {}, kComQueryText + "array with Query values was not single dimensioned"},
        {Array({Number(0x00100010)}, 1), Array({name}), {}, kComQueryText + "array with DICOM tags did not start at 0"},
        {Array({Number(0x00100010)}), Array({name}, 1), {}, kComQueryText + "array with Query values did not start at 0"},
        {Typed(VT_R8), Array({name}), {}, kComQueryText + "arrays could not be read"},
        {Array({Typed(VT_EMPTY), Number(0x00100010)}), Array({id, name}), {},
         kComQueryText + "Element 1 of the DICOM tag array had a VT_EMPTY mark"},
        {Array({Number(0x00100010), Typed(VT_BOOL)}), Array({name, id}), {"00100010=Doe^Jane"},
         kComQueryText + "Element 2 of the DICOM tag array was not a valid 32 bit number, VT 11"},
        {Array({Number(0x00100010)}), Array({Number(5)}), {}, kComQueryText + "Element 1 of the values array was not a valid string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Handler and query are new for each case, because a failed reading may leave elements
        // behind and the handler keeps its last text.
        NComTest::CHandler handler;
        NDcm::CSet query;
        EXPECT_EQ(NLVComUtils::ReadOleArrays(&query, c.tags, c.values, &handler), c.error.empty());
        EXPECT_EQ(ComUtilsQuery(query), c.query);
        EXPECT_EQ(handler.Last(), c.error);
    }
}

TEST(ComUtils, CreateOutputArrayHoldsEachTextInOrder) {
    RG<CString> texts;
    texts.Add(L"@00100010@");
    texts.Add(L"");
    texts.Add(L"Müller");
    VARIANT out;
    VariantInit(&out);
    CString error;
    ASSERT_TRUE(NLVComUtils::CreateOutputArray(&out, texts, &error));
    // The copy has an array of its own, so it must be made before out is cleared; the checks below
    // then run on data that does not depend on out.
    CComVariant held(out);
    VariantClear(&out);
    EXPECT_EQ(held.vt, VT_ARRAY | VT_VARIANT);
    auto array = NLVComUtils::PNewSafeArray(held);
    // The empty text keeps its place as "s:", so positions in the output match those in the input,
    // and the umlaut comes through unchanged.
    EXPECT_EQ(ComUtilsElements(array.get()), (std::vector<std::string>{"s:@00100010@", "s:", "s:Müller"}));
    EXPECT_TRUE(error.IsEmpty());
}

} // namespace
