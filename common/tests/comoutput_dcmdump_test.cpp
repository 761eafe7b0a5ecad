// The output arrays of a data set against what DCMTK's dcmdump shows of the
// same set written as a Part 10 file: one tag and one value per element in
// the set's order, private creators left out.
#include "common/services/lvcomutils.h"

#include "comutils_fixture.h"
#include "tagstream/strm.h"
#include "tagstream/set.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "(gggg,eeee)" -> the value dcmdump shows, of the data set's top level.
std::map<unsigned int, std::string> ComDcmdumpValues(const std::string& path, std::string* dumpText) {
    std::string& dump = *dumpText;
    EXPECT_EQ(NTest::Run("dcmdump -q +L -Un '" + path + "'", &dump), 0);
    std::map<unsigned int, std::string> out;
    const std::regex line(R"(^\(([0-9a-f]{4}),([0-9a-f]{4})\) [A-Z]{2} (\[(.*)\]|(\S+))\s+#.*)");
    std::istringstream in(dump);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        const unsigned int tag = static_cast<unsigned int>(std::stoul(m[1].str() + m[2].str(), nullptr, 16));
        if (tag >> 16 == 0x0002) continue;
        out[tag] = m[4].matched ? m[4].str() : m[5].str();
    }
    return out;
}

std::vector<VARIANT> ComOutputElements(const VARIANT& array) {
    std::vector<VARIANT> out;
    LONG upper = -1;
    SafeArrayGetUBound(array.parray, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
        VARIANT v;
        VariantInit(&v);
        SafeArrayGetElement(array.parray, &i, &v);
        out.push_back(v);
    }
    return out;
}

TEST(ComOutputArrays, GiveTheValuesDcmdumpShows) {
    if (NTest::Run("command -v dcmdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "dcmdump is not installed";
    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(0x0008, 0x0016), CGUID(L"1.2.840.10008.5.1.4.1.1.7"));
    set.InsertValue(NDcm::CTag(0x0008, 0x0018), CGUID(L"1.2.826.0.1.3680043.2.1143.111.1"));
    set.InsertValue(NDcm::CTag(0x0008, 0x0020), CString(L"20240131"));
    set.InsertValue(NDcm::CTag(0x0008, 0x0060), CString(L"OT"));
    NDcm::CValue privateText(NDcm::EVR_LO);
    privateText.Set(CString(L"private note"));
    ASSERT_EQ(set.InsertPrivateValue(NDcm::CTag(0x0009, 0x1001), L"LUMIVUE TEST", privateText),
              NDcm::CTag(0x0009, 0x1001));
    set.InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"Doe^Jane"));
    set.InsertValue(NDcm::CTag(0x0010, 0x0020), CString(L"PID-111"));
    set.InsertValue(NDcm::CTag(0x0020, 0x000D), CGUID(L"1.2.826.0.1.3680043.2.1143.111"));
    set.InsertValue(NDcm::CTag(0x0020, 0x0013), 7);
    set.InsertValue(NDcm::CTag(0x0028, 0x0010), 512u);
    RG<double> spacing;
    spacing.Add(0.5);
    spacing.Add(0.25);
    set.InsertValue(NDcm::CTag(0x0028, 0x0030), spacing);

    NTest::CTempDir dir;
    const std::string path = dir / "set.dcm";
    {
        NDcm::PART10INFO info;
        info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.7");
        info.m_sopInstanceUID = CGUID(L"1.2.826.0.1.3680043.2.1143.111.1");
        info.m_transferSyntaxUID = CGUID(L"1.2.840.10008.1.2.1");
        NDcm::CStrm strm(NDcm::CStrm::modeWrite);
        ASSERT_TRUE(strm.Open(CString::FromUtf8(path)) && strm.WritePart10Header(info, CString()) && strm.WriteSet(set));
    }
    std::string dump;
    const std::map<unsigned int, std::string> theirs = ComDcmdumpValues(path, &dump);
    ASSERT_EQ(theirs.size(), 12u) << dump;
    ASSERT_TRUE(theirs.count(0x00090010));

    VARIANT tags, values;
    VariantInit(&tags);
    VariantInit(&values);
    CString error;
    ASSERT_TRUE(NLVComUtils::CreateOutputArrays(&tags, &values, set, &error)) << error.ToUtf8();
    const CComVariant tagsHeld(tags), valuesHeld(values);
    VariantClear(&tags);
    VariantClear(&values);
    std::vector<VARIANT> tagList = ComOutputElements(tagsHeld);
    std::vector<VARIANT> valueList = ComOutputElements(valuesHeld);
    ASSERT_EQ(tagList.size(), 11u);
    ASSERT_EQ(valueList.size(), 11u);
    auto expected = theirs.begin();
    for (std::size_t i = 0; i < tagList.size(); ++i, ++expected) {
        if (expected->first == 0x00090010) ++expected;
        EXPECT_EQ(tagList[i].vt, VT_I4);
        EXPECT_EQ(static_cast<unsigned int>(tagList[i].lVal), expected->first);
        ASSERT_EQ(valueList[i].vt, VT_BSTR);
        EXPECT_EQ(CString(valueList[i].bstrVal).ToUtf8(), expected->second) << std::hex << expected->first;
    }
    for (VARIANT& v : tagList) VariantClear(&v);
    for (VARIANT& v : valueList) VariantClear(&v);
}

} // namespace
