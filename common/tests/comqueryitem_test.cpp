// Automation query items: every form of a UID entry string, and the
// argument of a View call as one entry or an array of them.
#include "common/services/comqueryitem.h"

#include "comutils_fixture.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NComTest::Array;
using NComTest::Number;
using NComTest::Typed;

TEST(ComQueryItem, EveryFormOfAnEntry) {
    const std::string invalid = "Invalid UID entry string: ";
    const struct {
        const wchar_t* entry;
        const char* workList;
        const char* study;
        const char* series;
        const char* instance;
        std::string error; // empty: accepted
    } cases[] = {
        {L"1.2.840.1", "", "1.2.840.1", "", "", ""},
        {L"Reading\\1.2.840.1;1.2.840.1.2", "Reading", "1.2.840.1", "1.2.840.1.2", "", ""},
        {L"Reading\\1.2.840.1;1.2.840.1.2;1.2.840.1.2.3", "Reading", "1.2.840.1", "1.2.840.1.2", "1.2.840.1.2.3", ""},
        {L"\\1.2.840.1", "", "1.2.840.1", "", "", ""},
        // The study UID's form is not looked at.
        {L"not a uid", "", "not a uid", "", "", ""},
        {L"1.2.840.1;", "", "1.2.840.1", "", "", ""},
        {L"", "", "", "", "", "Could not extract Study UID from an empty UID entry string"},
        {L"a\\b\\1.2.840.1", "", "", "", "", invalid + "a\\b\\1.2.840.1"},
        {L"1.2;1.2.3;1.2.3.4;1.2.3.4.5", "", "", "", "", invalid + "1.2;1.2.3;1.2.3.4;1.2.3.4.5"},
        {L";1.2.3", "", "", "", "", invalid + ";1.2.3"},
        {L"Reading\\", "", "", "", "", invalid + "Reading\\"},
        {L"1.2;;1.2.3.4", "", "", "", "", invalid + "1.2;;1.2.3.4"},
        {L"1.2;series one;1.2.3.4", "", "", "", "", invalid + "1.2;series one;1.2.3.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.entry).ToUtf8());
        CComQueryItem item;
        EXPECT_TRUE(item.GetError().IsEmpty());
        EXPECT_EQ(item.Init(c.entry), c.error.empty());
        EXPECT_EQ(item.GetError().ToUtf8(), c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(item.workList.ToUtf8(), c.workList);
        EXPECT_EQ(item.studyUID.ToUtf8(), c.study);
        EXPECT_EQ(item.seriesUID.ToString().ToUtf8(), c.series);
        EXPECT_EQ(item.instanceUID.ToString().ToUtf8(), c.instance);
    }
}

std::vector<std::string> QueryItemStudies(const RGQ<CComQueryItem>& items) {
    std::vector<std::string> out;
    for (int i = 0; i < items.GetSize(); ++i) out.push_back(items[i]->studyUID.ToUtf8());
    return out;
}

TEST(ComQueryItem, ViewArgumentAsOneEntryOrAnArray) {
    NComTest::CEnglishLog().SetUp();
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    using V = std::vector<std::string>;
    RGQ<CComQueryItem> items;
    CString error;

    ASSERT_TRUE(CComQueryItem::ReadFromVariant(&items, CComVariant(L"WL\\1.2.3;1.2.3.4"), &error));
    EXPECT_EQ(QueryItemStudies(items), V{"1.2.3"});
    BSTR text = SysAllocString(L"1.2.5");
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_BSTR;
    byRef.pbstrVal = &text;
    EXPECT_TRUE(CComQueryItem::ReadFromVariant(&items, byRef, &error));
    SysFreeString(text);
    EXPECT_EQ(QueryItemStudies(items), (V{"1.2.3", "1.2.5"}));
    EXPECT_FALSE(CComQueryItem::ReadFromVariant(&items, CComVariant(L""), &error));
    EXPECT_EQ(error.ToUtf8(), "Could not extract Study UID from an empty UID entry string");
    EXPECT_EQ(items.GetSize(), 2);

    // Empty and unknown elements are skipped with a warning each.
    items.RemoveAll();
    EXPECT_TRUE(CComQueryItem::ReadFromVariant(&items, Array({Typed(VT_EMPTY), Number(12), CComVariant(L"1.2.9")}),
                                               &error));
    EXPECT_EQ(QueryItemStudies(items), V{"1.2.9"});
    EXPECT_EQ(log.Logged(31323), V{"COM Skipping empty entry in array"});
    EXPECT_EQ(log.Logged(31324), V{"COM Skipping unknown entry in array: 3"});
    EXPECT_EQ(log.Count({"<W>", ":31323] "}) + log.Count({"<W>", ":31324] "}), 2);

    // The items before a bad entry stay.
    items.RemoveAll();
    EXPECT_FALSE(CComQueryItem::ReadFromVariant(&items, Array({CComVariant(L"1.2.10"), CComVariant(L"a\\b\\c")}), &error));
    EXPECT_EQ(error.ToUtf8(), "Invalid UID entry string: a\\b\\c");
    EXPECT_EQ(QueryItemStudies(items), V{"1.2.10"});

    // An array from 1 is read from its lower bound; nothing usable is no failure.
    items.RemoveAll();
    EXPECT_TRUE(CComQueryItem::ReadFromVariant(&items, Array({CComVariant(L"1.2.11")}, 1), &error));
    EXPECT_EQ(QueryItemStudies(items), V{"1.2.11"});
    EXPECT_TRUE(CComQueryItem::ReadFromVariant(&items, Array({}), &error));
    EXPECT_EQ(items.GetSize(), 1);

    error.Empty();
    EXPECT_FALSE(CComQueryItem::ReadFromVariant(&items, NComTest::Square(), &error));
    EXPECT_EQ(error.ToUtf8(), "Incorrect dimension of safearray");
    EXPECT_FALSE(CComQueryItem::ReadFromVariant(&items, Typed(VT_R8), &error));
    EXPECT_EQ(error.ToUtf8(), "Could not generate safearray");
    // A null script object is a failure of the call, not of the process.
    VARIANT null;
    null.vt = VT_DISPATCH;
    null.pdispVal = nullptr;
    EXPECT_FALSE(CComQueryItem::ReadFromVariant(&items, null, &error));
    EXPECT_EQ(error.ToUtf8(), "Exception occurred during View");
    EXPECT_EQ(items.GetSize(), 1);
}

TEST(ComQueryItem, SuitableListKinds) {
    std::vector<int> suitable;
    for (int kind = -1; kind <= 13; ++kind)
        if (CComQueryItem::IsSuitableListType(static_cast<ERisListType>(kind))) suitable.push_back(kind);
    EXPECT_EQ(suitable, (std::vector<int>{1, 3, 5, 6, 7, 8, 9, 11, 12}));
}

} // namespace
