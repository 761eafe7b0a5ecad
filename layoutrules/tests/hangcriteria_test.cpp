// Hang criteria matched against images that DCMTK's dump2dcm wrote and the
// object model read, and the checks of the protocol editor.
#include "layouttest.h"

#include "basecraft/guserinfo.h"
#include "layoutrules/hangcriteria.h"
#include "testsupport/logcapture.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

namespace {

RG<CString> Values(std::initializer_list<const wchar_t*> texts) {
    RG<CString> values;
    for (const wchar_t* t : texts) values.Add(t);
    return values;
}

// One image holds every attribute the cases ask about, each in a tag of its
// own; a second holds nothing but its UIDs.
TEST(HangCriteria, MatchImagesWrittenByDump2dcm) {
    NTest::CDumpedImages dumped;
    auto full = std::make_unique<CDImage>(dumped.Dump("2.25.71",
                                                      "(0008,0008) CS [DERIVED\\SECONDARY\\AXIAL]\n"
                                                      "(0008,0060) CS [CT]\n"
                                                      "(0008,103e) LO [abc]\n"
                                                      "(0018,1030) LO [t1 se tra]\n"
                                                      "(0018,0081) DS [10]\n"
                                                      "(0018,0080) DS [9.5]\n"
                                                      "(0018,0050) DS [11.5]\n"
                                                      "(0018,0088) DS [12]\n"
                                                      "(0018,0095) DS [12.5]\n"
                                                      "(0020,0032) DS [-5\\0\\20]\n"));
    auto bare = std::make_unique<CDImage>(dumped.Dump("2.25.72", ""));
    ASSERT_FALSE(HasFailure());
    const struct {
        const CDImage* image;
        unsigned long tag;
        CVHangCriteria::EOperator op;
        std::initializer_list<const wchar_t*> values;
        bool satisfied;
    } cases[] = {
        // Any value, trimmed and in any case.
        {full.get(), 0x00080008, CVHangCriteria::IS_EQUAL_TO, {L"axial"}, true},
        {full.get(), 0x00080008, CVHangCriteria::IS_NOT_EQUAL_TO, {L"AXIAL"}, false},
        {full.get(), 0x00080008, CVHangCriteria::IS_EQUAL_TO, {L"CT", L" secondary "}, true},
        {full.get(), 0x00080008, CVHangCriteria::CONTAINS_NOT, {L"XIA"}, false},
        {full.get(), 0x00080060, CVHangCriteria::IS_EQUAL_TO, {L"CT"}, true},
        {full.get(), 0x00080060, CVHangCriteria::IS_NOT_EQUAL_TO, {L"MR"}, true},
        // An absent attribute satisfies no operator, negative ones included.
        {bare.get(), 0x00080060, CVHangCriteria::IS_NOT_EQUAL_TO, {L"MR"}, false},
        {bare.get(), 0x00080060, CVHangCriteria::CONTAINS_NOT, {L"MR"}, false},
        {full.get(), 0x00181030, CVHangCriteria::CONTAINS, {L"T1"}, true},
        {full.get(), 0x00181030, CVHangCriteria::CONTAINS, {L"T2"}, false},
        // Numbers: equality satisfies neither way; text is no number.
        {full.get(), 0x00180081, CVHangCriteria::LESS_THAN, {L"10"}, false},
        {full.get(), 0x00180081, CVHangCriteria::LARGER_THAN, {L"10"}, false},
        {full.get(), 0x00180080, CVHangCriteria::LESS_THAN, {L"10"}, true},
        {full.get(), 0x0008103e, CVHangCriteria::LESS_THAN, {L"10"}, false},
        {full.get(), 0x00180050, CVHangCriteria::LESS_THAN, {L"12mm"}, true},
        {full.get(), 0x00180088, CVHangCriteria::LESS_THAN, {L"12mm"}, false},
        {full.get(), 0x00180095, CVHangCriteria::LARGER_THAN, {L"mm", L"12mm"}, true},
        {full.get(), 0x00180095, CVHangCriteria::LARGER_THAN, {L"mm"}, false},
        {full.get(), 0x00200032, CVHangCriteria::LESS_THAN, {L"-4"}, true},
        // An unset operator matches nothing.
        {full.get(), 0x00080060, CVHangCriteria::OP_UNSET, {L"CT"}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        const CVHangCriteria criteria(c.tag, c.op, Values(c.values));
        EXPECT_EQ(criteria.IsSatisfied(c.image), c.satisfied);
        EXPECT_EQ(criteria.IsSatisfied(c.image), c.satisfied) << "again, over the caches";
    }
}

TEST(HangCriteria, ValuesAreKeptOnceInTheirOrder) {
    const CVHangCriteria criteria(0x00080060, CVHangCriteria::IS_EQUAL_TO, Values({L"CT", L"MR", L"CT", L"ct"}));
    RG<CString> values;
    criteria.GetValues(values);
    EXPECT_EQ(values, Values({L"CT", L"MR", L"ct"}));
    CString keyword;
    CVHangCriteria().GetOperator(keyword);
    EXPECT_EQ(keyword, CString(L"InvalidOperator"));
}

TEST(HangCriteria, IsValidNamesTheLastFailingCheck) {
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const CString noValues = CUIMsgStr(19456, 0);
    const CString badValue = CUIMsgStr(19457, 0);
    ASSERT_FALSE(noValues.IsEmpty()) << "the library's language bundle is missing";

    CString error;
    EXPECT_FALSE(CVHangCriteria().IsValid(&error));
    EXPECT_EQ(error, noValues);
    EXPECT_EQ(log.Logged(10697), std::vector<std::string>{"Invalid Operator"});
    EXPECT_EQ(log.Logged(10698), std::vector<std::string>{"No dicom value specified"});

    error.Empty();
    EXPECT_FALSE(CVHangCriteria(0x00080060, CVHangCriteria::IS_EQUAL_TO, Values({L"CT", L""})).IsValid(&error));
    EXPECT_EQ(error, badValue);
    EXPECT_EQ(log.Logged(10699).size(), 1u);

    // The layout text has no escape for a double quote: such a value would
    // end its string early and lose the protocol on the next load.
    error.Empty();
    EXPECT_FALSE(
        CVHangCriteria(0x0008103e, CVHangCriteria::CONTAINS, Values({L"T1", L"5\" coil"})).IsValid(&error));
    EXPECT_EQ(error, badValue);
    EXPECT_EQ(log.Logged(10686), std::vector<std::string>{"Double quote in value"});

    error.Empty();
    EXPECT_TRUE(CVHangCriteria(0x0008103e, CVHangCriteria::CONTAINS, Values({L"T1", L"5' coil"})).IsValid(&error));
    EXPECT_TRUE(error.IsEmpty());
}

} // namespace
