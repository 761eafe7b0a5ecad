// Service values in variants and back: enumerations by their names, dates
// and times of day both ways, lists, numbers, booleans and the values that
// have no text form.
#include "basecraft/memfile_sharedbuf.h"
#include "svcbridge/serviceerror.h"
#include "svcbridge/valueconv.h"
#include "testsupport/timezone.h"

#include <gtest/gtest.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace valueconv_test {

using namespace NSProtocolUtils;

// The type check does not stop the test, so a variant of another type yields a marker text that
// makes the caller's comparison fail as well. A null bstrVal counts as an empty text.
CString Text(const CComVariant& v) {
    EXPECT_EQ(v.vt, VT_BSTR);
    return v.vt == VT_BSTR ? CString(v.bstrVal ? v.bstrVal : L"") : CString(L"<not a text>");
}

// The variant starts with a text, so a value without a name must actively be written as empty; if
// SetValue left the variant alone, "stale" would come back.
template <class E>
CString Written(E value) {
    CComVariant v(L"stale");
    SetValue(&v, value);
    return Text(v);
}

// The start value shows what GetValue does with a text it does not know: if the result equals
// start, nothing was assigned. Returning int lets rows of different enumerations share one table.
template <class E>
int Read(const wchar_t* text, E start) {
    E value = start;
    GetValue(CComVariant(text), &value);
    return static_cast<int>(value);
}

TEST(ValueConversion, EnumerationsByTheirNames) {
    // PS_CT_Monochrome and PS_CT_First are two names of the value 1, and writing picks
    // PS_CT_First. Numbers between or outside the named ones give an empty text, and so does a
    // combination of two job status flags, since only single values have names.
    struct SWrite {
        CString written, expected;
    } writes[] = {
        {Written(PS_JS_Queued), L"PS_JS_Queued"},
        {Written(static_cast<PS_JobState>(8)), L""},
        {Written(PS_CT_Monochrome), L"PS_CT_First"},
        {Written(PS_JP_Mac), L"PS_JP_Mac"},
        {Written(PS_DS_Offline), L"PS_DS_Offline"},
        {Written(CNSvc_TT_Completed), L"CNSvc_TT_Completed"},
        {Written(static_cast<CNSvc_TransmTblType>(0)), L""},
        {Written(CNSvc_JP_Unspecified), L"CNSvc_JP_Unspecified"},
        {Written(CNSvc_CP_DCM_Socket), L"CNSvc_CP_DCM_Socket"},
        {Written(CNSvc_AJ_Closing), L"CNSvc_AJ_Closing"},
        {Written(static_cast<CNSvc_ActiveJobStatus>(3)), L""},
        {Written(CNSvc_JobSent), L"CNSvc_JobSent"},
        {Written(static_cast<CNSvc_JobStatus>(CNSvc_JobSubmitted | CNSvc_JobInTransmission)), L""},
        {Written(ctPressivo), L"Pressivo"},
        {Written(ctJpeg2000Lossy), L"JPEG 2000 Lossy"},
        {Written(static_cast<ECompressionType>(18)), L""},
    };
    for (const SWrite& w : writes) EXPECT_EQ(w.written, w.expected);

    // Rows with a known name start from a different value, so the assignment shows. For the PS_
    // and CNSvc_ names the case matters: "ps_js_queued" leaves PS_JS_Error in place, and an empty
    // text leaves PS_DS_Busy.
    struct SRead {
        int read, expected;
    } reads[] = {
        {Read(L"PS_JS_Queued", PS_JS_Nil), PS_JS_Queued},
        {Read(L"ps_js_queued", PS_JS_Error), PS_JS_Error},
        {Read(L"PS_CT_Monochrome", PS_CT_Nil), 1},
        {Read(L"PS_CT_First", PS_CT_Nil), 1},
        {Read(L"", PS_DS_Busy), PS_DS_Busy},
        {Read(L"CNSvc_JobSentToBackupDest", CNSvc_JobSent), 2048},
        {Read(L"CNSvc_AJ_Nil", CNSvc_AJ_Sending), 0},
        {Read(L"CNSvc_CP_Ostrel_Pipe", CNSvc_CP_Unspecified), 1},
        {Read(L"CNSvc_JP_Highest", CNSvc_JP_Low), 4},
        {Read(L"CNSvc_TT_Pending", CNSvc_TT_Completed), 1},
        {Read(L"PS_JP_High", PS_JP_Nil), 3},
        // Compression types go by their display texts and are always
        // assigned: an unknown or differently cased text is Unspecified.
        {Read(L"Run length encoding", ctNone), ctRunLengthEncoding},
        {Read(L"pressivo", ctPressivo), ctUnspecified},
        {Read(L"", ctJpegLossy), ctUnspecified},
    };
    for (const SRead& r : reads) EXPECT_EQ(r.read, r.expected);
}

using ValueConversionDates = NTest::CTimeZoneTest;

TEST_F(ValueConversionDates, DatesAndTimesBothWays) {
    // A fixed zone keeps the expected texts independent of the machine: one hour ahead of UTC in
    // winter, two from the last Sunday of March to the last Sunday of October.
    Use("CET-1CEST,M3.5.0,M10.5.0/3");
    CComVariant v;
    SetValue(&v, COleDateTime(2026, 3, 10, 14, 5, 9));
    EXPECT_EQ(Text(v), CString(L"2026/03/10 14:05:09"));
    COleDateTime date;
    GetValue(v, &date);
    EXPECT_EQ(date, COleDateTime(2026, 3, 10, 14, 5, 9));

    // The status decides the text, not the stored time: null is written as an empty text, invalid
    // as a fixed phrase.
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    SetValue(&v, null);
    EXPECT_EQ(Text(v), CString());
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    SetValue(&v, invalid);
    EXPECT_EQ(Text(v), CString(L"Invalid DateTime"));
    // The date held a valid value from the read above, so this shows that an unreadable text
    // overwrites it with the invalid status.
    GetValue(CComVariant(L"no date"), &date);
    EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);

    // Seconds since 1970 as the local time: winter, summer, and back.
    struct SCase {
        // The count is in UTC and the text in local time. 1781085600 is 10:00 UTC in June and
        // shows as 12:00, while 1773147909 is 13:05:09 UTC in March before the change and shows as
        // 14:05:09.
        std::int64_t time;
        const wchar_t* text;
    } cases[] = {
        {0, L"1970/01/01 01:00:00"}, {1781085600, L"2026/06/10 12:00:00"}, {1773147909, L"2026/03/10 14:05:09"}};
    for (const SCase& c : cases) {
        SetValue(&v, c.time);
        EXPECT_EQ(Text(v), CString(c.text));
        // No case expects -5, so a GetValue that assigned nothing would be noticed.
        std::int64_t back = -5;
        GetValue(v, &back);
        EXPECT_EQ(back, c.time);
    }
    // A plain number has no invalid status to take, so an unreadable text leaves it unchanged,
    // unlike the COleDateTime above.
    std::int64_t kept = 77;
    GetValue(CComVariant(L"no date"), &kept);
    EXPECT_EQ(kept, 77);
}

TEST(ValueConversion, ListsNumbersAndTexts) {
    CComVariant v;
    SetValue(&v, RG<CString>());
    EXPECT_EQ(Text(v), CString());
    // The empty text in the middle keeps its place as two adjoining semicolons, so three members
    // are read back.
    SetValue(&v, RG<CString>{L"a", L"", L"b"});
    EXPECT_EQ(Text(v), CString(L"a;;b"));
    // Reading replaces the list: with "stale" kept there would be four members.
    RG<CString> texts{L"stale"};
    GetValue(v, &texts);
    ASSERT_EQ(texts.GetSize(), 3);
    EXPECT_EQ(texts[2], CString(L"b"));

    SetValue(&v, RG<CGUID>{CGUID(L"1.2.3"), CGUID(L"1.2.4")});
    EXPECT_EQ(Text(v), CString(L"1.2.3;1.2.4"));
    RG<CGUID> uids;
    GetValue(v, &uids);
    ASSERT_EQ(uids.GetSize(), 2);
    EXPECT_EQ(uids[1], CGUID(L"1.2.4"));
    SetValue(&v, CGUID(L"1.2.840"));
    CGUID uid;
    GetValue(v, &uid);
    EXPECT_EQ(uid, CGUID(L"1.2.840"));

    // The unsigned value travels in a signed 32-bit variant, so its largest value appears as -1
    // and regains its old value when read as unsigned.
    SetValue(&v, 0xFFFFFFFFu);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, -1);
    unsigned int u = 0;
    GetValue(v, &u);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    int i = 0;
    GetValue(CComVariant(L"42"), &i);
    EXPECT_EQ(i, 42);
    // A text that is no number leaves the variable as it was.
    i = 5;
    GetValue(CComVariant(L"many"), &i);
    EXPECT_EQ(i, 5);

    // VARIANT_TRUE is -1, not 1, so the stored value is compared with the constant.
    SetValue(&v, true);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    // A number other than 0 reads as true; 3 is used so that a comparison with just 1 or -1 would
    // fail.
    bool b = false;
    CComVariant number;
    SetValue(&number, 3);
    GetValue(number, &b);
    EXPECT_TRUE(b);

    // An empty variant clears the text instead of leaving it, and a number is turned into its
    // digits.
    CString text = L"stale";
    GetValue(CComVariant(), &text);
    EXPECT_EQ(text, CString());
    GetValue(number, &text);
    EXPECT_EQ(text, CString(L"3"));
    SetValue(&v, CString(L"Müller"));
    GetValue(v, &text);
    EXPECT_EQ(text, CString(L"Müller"));
}

TEST(ValueConversion, ValuesWithoutATextForm) {
    CComVariant v(L"stale");
    SetValue(&v, CSError(3, {L"x"}));
    EXPECT_EQ(Text(v), CString());
    // Whatever the text says, reading resets the error to no code and no texts; the old code 3 and
    // its text must be gone.
    CSError error(3, {L"x"});
    GetValue(CComVariant(L"anything"), &error);
    EXPECT_EQ(error.GetCode(), 0xFFFFFFFFu);
    EXPECT_TRUE(error.GetTexts().IsEmpty());

    ref_ptr<CSharedBuf> buffer(new CSharedBufNew(true, nullptr, 4));
    // The variant is filled again because the error above emptied it; otherwise an empty result
    // would prove nothing.
    v = L"stale";
    SetValue(&v, buffer);
    EXPECT_EQ(Text(v), CString());
    // Reading a text into a buffer pointer leaves it alone, so it must still point to the same
    // buffer. This differs from the error, which is reset.
    ref_ptr<CSharedBuf> kept = buffer;
    GetValue(CComVariant(L"anything"), &kept);
    EXPECT_EQ(kept, buffer);
}

} // namespace valueconv_test
