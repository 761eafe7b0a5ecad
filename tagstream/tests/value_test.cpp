// Values: every VR through set, get, text and stream length; the VR
// properties against pydicom; the conversions and mismatches that callers meet.
#include "tagstream/value.h"

#include "basecraft/tests/registry_fixture.h"
#include "platform/file.h"
#include "platform/oledatetime.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dump.h"
#include "tagstream/other.h"
#include "tagstream/sequence.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace NDcm;

namespace {

// The first letter lands in the low byte and the second in the high one, so "AE" gives 0x4541. The
// casts to unsigned char keep a char above 0x7F from spreading its sign into the other byte.
EVR VR(const char* letters) {
    return static_cast<EVR>(static_cast<unsigned char>(letters[1]) << 8 | static_cast<unsigned char>(letters[0]));
}

// One row of the round trip: what goes into a value of the VR, and what its getters must then
// report.
struct SCase {
    const char* vr;
    const wchar_t* input;
    const wchar_t* text; // the unformatted text after setting input
    int vm;
    // Length in bytes without padding to an even count: CS "A\B" stays 3.
    unsigned long long strmLength;
    CValue::EType type;
};

// OB, OW, UN and SQ have no row because they hold objects, not text. Any other VR that IsValidVR
// accepts needs a row, or the sweep over all codes in the first test fails. The AT inputs are
// decimal: 1048592 is 0x00100010, shown as (0010, 0010), and 2621456 is 0x00280010.
const SCase kCases[] = {
    {"AE", L"  STORESCP ", L"STORESCP", 1, 8, CValue::typeString},
    {"AS", L"045Y", L"045Y", 1, 4, CValue::typeString},
    {"AT", L"1048592\\2621456", L"(0010, 0010)\\(0028, 0010)", 2, 8, CValue::typeTag},
    {"CS", L" A \\ B ", L"A\\B", 2, 3, CValue::typeString},
    {"DA", L"20240131", L"20240131", 1, 8, CValue::typeDateTime},
    {"DS", L"0.1\\ 2.5", L"0.1\\2.5", 2, 7, CValue::typeString},
    {"DT", L"20240131123000", L"20240131123000", 1, 14, CValue::typeDateTime},
    {"FD", L"0.5\\-2", L"0.5\\-2", 2, 16, CValue::typeDouble},
    {"FL", L"1.5", L"1.5", 1, 4, CValue::typeDouble},
    {"IS", L" 12\\34", L"12\\34", 2, 5, CValue::typeString},
    {"LO", L"Name  with  blanks ", L"Name  with  blanks", 1, 18, CValue::typeString},
    {"LT", L"a \\ b  ", L"a \\ b", 1, 5, CValue::typeString},
    {"OD", L"1.25\\3", L"1.25\\3", 2, 16, CValue::typeDouble},
    {"OF", L"2.5", L"2.5", 1, 4, CValue::typeDouble},
    {"OL", L"4294967295\\1", L"4294967295\\1", 2, 8, CValue::typeUInt},
    {"OV", L"18446744073709551615", L"18446744073709551615", 1, 8, CValue::typeUInt},
    {"PN", L"Doe^John", L"Doe^John", 1, 8, CValue::typeString},
    {"SH", L"abc", L"abc", 1, 3, CValue::typeString},
    {"SL", L"-5\\7", L"-5\\7", 2, 8, CValue::typeInt},
    {"SS", L"-32768", L"-32768", 1, 2, CValue::typeInt},
    {"ST", L"x\\y ", L"x\\y", 1, 3, CValue::typeString},
    {"SV", L"-9223372036854775808\\5", L"-9223372036854775808\\5", 2, 16, CValue::typeInt},
    {"TM", L"101010", L"101010", 1, 6, CValue::typeDateTime},
    {"UC", L"long \\ text", L"long\\text", 2, 9, CValue::typeString},
    {"UI", L"1.2.840.10008.1.2", L"1.2.840.10008.1.2", 1, 17, CValue::typeString},
    {"UL", L"4000000000", L"4000000000", 1, 4, CValue::typeUInt},
    {"UR", L"http://x/a b ", L"http://x/a b", 1, 12, CValue::typeString},
    {"US", L"1\\2\\3", L"1\\2\\3", 3, 6, CValue::typeUInt},
    {"UT", L"t \\ u ", L"t \\ u", 1, 5, CValue::typeString},
    {"UV", L"18446744073709551615\\0", L"18446744073709551615\\0", 2, 16, CValue::typeUInt},
};

// The number of entries that the VR's own typed list getter gives.
int TypedCount(const CValue& v) {
    // Each branch asks for the list type that matches GetType, so no conversion between kinds is
    // involved. A refused Get gives -1, which can't equal the vm of a row.
    switch (v.GetType()) {
    case CValue::typeInt: {
        RG<long long> l;
        return v.Get(&l) ? l.GetSize() : -1;
    }
    case CValue::typeUInt: {
        RG<unsigned long long> l;
        return v.Get(&l) ? l.GetSize() : -1;
    }
    case CValue::typeDouble: {
        RG<double> l;
        return v.Get(&l) ? l.GetSize() : -1;
    }
    case CValue::typeTag: {
        RG<CTag> l;
        return v.Get(&l) ? l.GetSize() : -1;
    }
    case CValue::typeDateTime: {
        RG<COleDateTime> l;
        return v.Get(&l) ? l.GetSize() : -1;
    }
    default: {
        RG<CString> l;
        return v.Get(&l) ? l.GetSize() : -1;
    }
    }
}

class CValueLogTest : public ::testing::Test {
protected:
    // Must stay declared before m_log, whose initializer uses the path. Members are destroyed in
    // reverse order, so the log capture also ends before its directory goes.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir.Path() + "/log.txt"};
};

} // namespace

TEST(Value, EveryVRRoundTripsThroughSetGetTextAndStreamLength) {
    const CCharsetInfo charset;
    // Collects each VR that the test exercises, for comparison with IsValidVR at the end.
    std::set<unsigned> covered;
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.vr);
        const EVR vr = VR(c.vr);
        covered.insert(vr);
        CValue v(vr);
        ASSERT_EQ(v.GetVR(), vr);
        ASSERT_TRUE(v.Set(CString(c.input)));
        EXPECT_EQ(v.GetUnformattedString(), CString(c.text));
        EXPECT_EQ(v.GetVM(), c.vm);
        EXPECT_EQ(v.GetType(), c.type);
        EXPECT_EQ(v.GetStrmLength(charset), c.strmLength);
        EXPECT_EQ(TypedCount(v), c.vm);
        EXPECT_TRUE(v.IsValid());
        EXPECT_FALSE(v.IsEmpty());
        // A copy is deep and equal; the text form reads back to the same value.
        CValue copy(v);
        EXPECT_EQ(copy.GetUnformattedString(), v.GetUnformattedString());
        // Emptying the original must leave the copy whole; shared content would show up as a
        // changed VM below.
        v.Set(CString());
        EXPECT_TRUE(v.IsEmpty());
        EXPECT_EQ(copy.GetVM(), c.vm);
        // AT is left out because its display form isn't accepted as input: "(0010,0010)" reads as
        // tag 0, as NumbersFromAndToText shows.
        if (vr != EVR_AT) {
            CValue again(vr);
            again.Set(copy.GetUnformattedString());
            EXPECT_EQ(again.GetUnformattedString(), CString(c.text));
        }
    }
    // Binary VRs take their bytes as objects.
    for (const char* letters : {"OB", "OW", "UN"}) {
        SCOPED_TRACE(letters);
        covered.insert(VR(letters));
        // An odd number of bytes, so a length padded to 4 would be noticed. The VM is 1 however
        // many bytes there are.
        const BYTE bytes[] = {1, 2, 3};
        CValue v(VR(letters));
        ASSERT_TRUE(v.Set(std::make_unique<COther>(3, bytes)));
        EXPECT_EQ(v.GetUnformattedString(), L"binary data");
        EXPECT_EQ(v.GetStrmLength(charset), 3u);
        EXPECT_EQ(v.GetVM(), 1);
        CValue copy(v);
        // Different pointers prove a second object, and the last byte then proves that its data
        // came along.
        ASSERT_NE(copy.GetOther(), v.GetOther());
        EXPECT_EQ(copy.GetOther()->GetLittleEndianFileStore(false).GetData()[2], 3);
    }
    covered.insert(EVR_SQ);
    // Tries all 65536 codes in both directions: a covered VR must be valid, and a valid one must
    // have been covered above.
    for (unsigned code = 0; code < 0x10000; ++code)
        EXPECT_EQ(CValue::IsValidVR(code), covered.count(code) == 1) << code;
    // Two valid letters above the 16 bits of a VR are none.
    for (unsigned code : {0x10000u | EVR_AE, 0x41410000u | EVR_UN, ~0u}) EXPECT_FALSE(CValue::IsValidVR(code)) << code;
}

TEST(Value, VRPropertiesMatchPydicom) {
    std::string out;
    // Prints three lines of sorted VR names. Entries containing a blank are dropped, since they
    // name a choice of VRs rather than one. Error output is discarded, so only the exit code tells
    // of a failure.
    const int rc = NTest::Run(
        "/usr/bin/python3 -c \"import pydicom.valuerep as v\n"
        "f=lambda s: ' '.join(sorted(str(x.value) for x in s if ' ' not in str(x.value)))\n"
        "print(f(v.STANDARD_VR)); print(f(v.EXPLICIT_VR_LENGTH_32)); print(f(v.CUSTOMIZABLE_CHARSET_VR))\" 2>/dev/null",
        &out);
    // A missing interpreter and a failed import both end here, so the comparison is skipped rather
    // than failed.
    if (rc != 0) GTEST_SKIP() << "pydicom is not installed";
    std::istringstream lines(out);
    std::string standard, longVRs, charsetVRs;
    std::getline(lines, standard);
    std::getline(lines, longVRs);
    std::getline(lines, charsetVRs);
    std::string ours, oursLong, oursCharset;
    std::istringstream names(standard);
    // Walking the names in pydicom's sorted order builds our lists in that order too, so whole
    // lines can be compared as strings.
    for (std::string name; names >> name;) {
        const EVR vr = VR(name.c_str());
        EXPECT_TRUE(CValue::IsValidVR(vr)) << name;
        EXPECT_EQ(EVR__FromString(CString::FromUtf8(name)), vr);
        EXPECT_EQ(EVR__ToString(vr), CString::FromUtf8(name));
        ours += (ours.empty() ? "" : " ") + name;
        if (CValue::IsLongVR(vr)) oursLong += (oursLong.empty() ? "" : " ") + name;
        if (CValue::IsSpecificCharsetVR(vr)) oursCharset += (oursCharset.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(oursLong, longVRs);
    EXPECT_EQ(oursCharset, charsetVRs);
    // Two letters that form no VR give EVR_NONE, and so does "USS": a valid start isn't enough,
    // the length must fit as well.
    EXPECT_EQ(EVR__FromString(L"XS"), EVR_NONE);
    EXPECT_EQ(EVR__FromString(L"USS"), EVR_NONE);
}

TEST(Value, WithoutVRSharesOneContent) {
    CValue none;
    EXPECT_EQ(none.GetVR(), EVR_NONE);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetVM(), 0);
    EXPECT_EQ(none.GetType(), CValue::typeNone);
    EXPECT_EQ(none.GetUnformattedString(), L"void");
    EXPECT_EQ(none.GetStrmLength(CCharsetInfo()), 0u);
    {
        CValue copy(none);
        CValue assigned(EVR_CS);
        // Assignment replaces the VR along with the content, so the CS value ends up without a VR.
        assigned = none;
        EXPECT_EQ(copy.GetVR(), EVR_NONE);
        EXPECT_EQ(assigned.GetVR(), EVR_NONE);
    } // destroying the copies deletes nothing (AddressSanitizer would tell)
    // A code that is no VR turns into UN, not EVR_NONE, and so behaves as binary data.
    CValue unknown(static_cast<EVR>(0x1234));
    EXPECT_EQ(unknown.GetVR(), EVR_UN);
    EXPECT_EQ(unknown.GetUnformattedString(), L"binary data");
}

// Values are made and let go by the thousand on many threads, often on
// another thread than the one that made them: no two live values ever share
// their content's memory, and a thread's end leaves the values it made whole.
TEST(Value, ContentsMadeAndFreedAcrossThreadsStayApart) {
    // Each of the 4 threads makes 3000 values in each of 3 rounds and hands over every second one,
    // so 18000 reach the main thread. kValues must stay a multiple of 3 for the checks in steps of
    // three.
    constexpr int kThreads = 4, kValues = 3000;
    // The text names thread and index, so content mixed up between two live values shows as a
    // wrong string.
    const auto text = [](int thread, int i) { return FormatString(L"T%d-%d", thread, i); };
    std::mutex lock;
    std::vector<std::unique_ptr<CValue>> handedOver;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<CValue>> values;
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kValues; ++i) {
                    // Contents of several sizes: text, numbers, a sequence.
                    const EVR vr = i % 3 == 0 ? EVR_LO : i % 3 == 1 ? EVR_US : EVR_SQ;
                    auto value = std::make_unique<CValue>(vr);
                    if (vr == EVR_LO) value->Set(text(t, i));
                    if (vr == EVR_US) value->Set(static_cast<unsigned int>(t * kValues + i));
                    values.push_back(std::move(value));
                }
                // Checking starts only after the whole round is made, so a later value that
                // overwrote an earlier one is caught. Index i is LO, i + 1 is US and i + 2 is SQ.
                for (int i = 0; i < kValues; i += 3) {
                    ASSERT_EQ(values[std::size_t(i)]->GetString(), text(t, i));
                    unsigned int number = 0;
                    ASSERT_TRUE(values[std::size_t(i) + 1]->Get(&number));
                    // The largest number is 3 * 3000 + 2998 = 11998, which fits the 16 bits of a
                    // US.
                    ASSERT_EQ(number, static_cast<unsigned int>(t * kValues + i + 1));
                    ASSERT_NE(values[std::size_t(i) + 2]->GetSequence(), nullptr);
                }
                // Half go here, half on the main thread after this one ended.
                for (std::size_t i = 0; i < values.size(); ++i)
                    if (i % 2) {
                        // The threads share handedOver, so each push needs the lock. Odd indexes
                        // fall on all three VRs in turn (1 is US, 3 is LO, 5 is SQ), so every kind
                        // of content changes threads.
                        const std::lock_guard guard(lock);
                        handedOver.push_back(std::move(values[i]));
                    }
                // Frees the even entries on the thread that made them; the moved ones are null by
                // now.
                values.clear();
            }
        });
    // After the joins no other thread touches handedOver, so the main thread reads it without the
    // lock.
    for (std::thread& thread : threads) thread.join();
    // Contents freed here are made again here: each stays its own.
    std::vector<CValue> fresh;
    // Keeps the vector from growing in the loop, so each step is just one value freed and one
    // made.
    fresh.reserve(handedOver.size());
    for (std::size_t i = 0; i < handedOver.size(); ++i) {
        handedOver[i].reset();
        fresh.emplace_back(EVR_SH);
        fresh.back().Set(FormatString(L"F%zu", i));
    }
    // A separate pass, so that each value is compared after all the later ones were made.
    for (std::size_t i = 0; i < fresh.size(); ++i) ASSERT_EQ(fresh[i].GetString(), FormatString(L"F%zu", i));
}

TEST(Value, TextIsTrimmedAndSplitByItsVR) {
    CValue cs(EVR_CS);
    // CS trims each piece on both sides, while LT below loses only its trailing blanks.
    cs.Set(CString(L" A  \\  B "));
    EXPECT_EQ(cs.GetString(), L"A\\B");
    // A trailing backslash opens a third, empty value, and it counts.
    cs.Set(CString(L"A\\B\\"));
    EXPECT_EQ(cs.GetVM(), 3);
    CValue lt(EVR_LT);
    lt.Set(CString(L" A  \\  B  "));
    EXPECT_EQ(lt.GetString(), L" A  \\  B");
    // In LT the backslash is ordinary text, so the value stays single and the list getter gives
    // one piece.
    lt.Set(CString(L"A\\B"));
    EXPECT_EQ(lt.GetVM(), 1);
    RG<CString> pieces;
    ASSERT_TRUE(lt.Get(&pieces));
    EXPECT_EQ(pieces.GetSize(), 1);
    // Two entries can't become one LT text without a separator, so the list is refused.
    EXPECT_FALSE(lt.Set(RG<CString>{L"a", L"b"}));
    ASSERT_TRUE(cs.Set(RG<CString>{L" a ", L"b"}));
    EXPECT_EQ(cs.GetString(), L"a\\b");
    // Empty text means no values at all, not one empty value.
    cs.Set(CString());
    EXPECT_EQ(cs.GetVM(), 0);
}

TEST(Value, NumbersFromAndToText) {
    CValue is(EVR_IS);
    // A piece that isn't a number reads as 0 and Get still succeeds, so callers can't tell "x"
    // from "0".
    is.Set(CString(L"1\\2\\x"));
    RG<int> ints;
    ASSERT_TRUE(is.Get(&ints));
    EXPECT_EQ(ints, (RG<int>{1, 2, 0}));
    is.Set(CString(L"12\\34"));
    int one = 0;
    // Reading a single number from text with several takes the first, unlike the binary SS below,
    // which refuses.
    ASSERT_TRUE(is.Get(&one));
    EXPECT_EQ(one, 12);

    CValue ds(EVR_DS);
    // DS writes the short form of a double, while LO below writes 0.1 with twenty significant
    // digits.
    ds.Set(0.1);
    EXPECT_EQ(ds.GetString(), L"0.1");
    double d = 0;
    ASSERT_TRUE(ds.Get(&d));
    EXPECT_DOUBLE_EQ(d, 0.1);
    CValue lo(EVR_LO);
    lo.Set(0.1);
    EXPECT_EQ(lo.GetString(), L"0.10000000000000000555");
    lo.Set(-7);
    EXPECT_EQ(lo.GetString(), L"-7");
    // 4000000000 is above the int range and would come out negative if the list passed through
    // int.
    lo.Set(RG<unsigned int>{1, 4000000000u});
    EXPECT_EQ(lo.GetString(), L"1\\4000000000");

    CValue at(EVR_AT);
    at.Set(CString(L"1048592"));
    CTag tag;
    ASSERT_TRUE(at.Get(&tag));
    EXPECT_EQ(tag, CTag(0x0010, 0x0010));
    // Set takes the text, but the bracketed form isn't parsed as a tag and yields tag 0.
    at.Set(CString(L"(0010,0010)"));
    ASSERT_TRUE(at.Get(&tag));
    EXPECT_EQ(tag, CTag(0u));

    // Integers convert between their widths and signs.
    CValue us(EVR_US);
    ASSERT_TRUE(us.Set(RG<int>{-1, 2}));
    RG<unsigned int> words;
    ASSERT_TRUE(us.Get(&words));
    // -1 comes back with all 32 bits set, not as 0xFFFF: the value in memory isn't cut to the 16
    // bits of a US.
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    CValue ss(EVR_SS);
    ss.Set(RG<int>{1, 2});
    EXPECT_FALSE(ss.Get(&one)); // one value required
    CValue sv(EVR_SV);
    ASSERT_TRUE(sv.Set(-5));
    long long big = 0;
    ASSERT_TRUE(sv.Get(&big));
    EXPECT_EQ(big, -5);
    CValue uv(EVR_UV);
    // The largest 64-bit value would be lost on the way through a signed integer or a double.
    ASSERT_TRUE(uv.Set(18446744073709551615ull));
    unsigned long long ubig = 0;
    ASSERT_TRUE(uv.Get(&ubig));
    EXPECT_EQ(ubig, 18446744073709551615ull);
}

TEST(Value, DatesConvertThroughTheirText) {
    CValue da(EVR_DA);
    ASSERT_TRUE(da.Set(COleDateTime(2024, 1, 31, 0, 0, 0)));
    EXPECT_EQ(da.GetString(), L"20240131");
    COleDateTime back;
    ASSERT_TRUE(da.Get(&back));
    EXPECT_EQ(back, COleDateTime(2024, 1, 31, 0, 0, 0));
    // Get succeeds even for text that is no date. The failure shows only in the status of the
    // result, so callers must check that too.
    da.Set(CString(L"notadate"));
    ASSERT_TRUE(da.Get(&back));
    EXPECT_EQ(back.GetStatus(), COleDateTime::invalid);
    // One DA text may hold a range; the part after the hyphen becomes the upper end.
    da.Set(CString(L"20240101-20240131"));
    COleDateTime from, to;
    EXPECT_TRUE(da.GetDateTimeRange(&from, &to));
    EXPECT_EQ(to, COleDateTime(2024, 1, 31, 0, 0, 0));
    CValue lo(EVR_LO);
    // LO has no date conversion, so here the call itself fails.
    EXPECT_FALSE(lo.Get(&back));
    EXPECT_FALSE(lo.GetDateTimeRange(&from, &to));
}

TEST(Value, OWAsWordsAndObjectsChangeHands) {
    CValue ow(EVR_OW);
    // Each number is stored as a 16-bit word, low byte first: 0x1234 begins with 0x34, and 0x15678
    // keeps only 0x5678.
    ASSERT_TRUE(ow.Set(RG<unsigned int>{0x1234, 0x15678}));
    ASSERT_EQ(ow.GetOther()->GetLength(), 4u);
    EXPECT_EQ(ow.GetOther()->GetLittleEndianFileStore(false).GetData()[0], 0x34);
    RG<unsigned int> words;
    ASSERT_TRUE(ow.Get(&words));
    EXPECT_EQ(words, (RG<unsigned int>{0x1234, 0x5678}));
    CValue ob(EVR_OB);
    // Only OW takes a list of words here; OB refuses it, and a null object is refused as well.
    EXPECT_FALSE(ob.Set(RG<unsigned int>{1}));
    EXPECT_FALSE(ob.Set(std::unique_ptr<COther>()));
    // Ownership passes to the caller, and the value is left empty with its VR.
    std::unique_ptr<COther> taken = ow.RemoveOther();
    EXPECT_EQ(taken->GetLength(), 4u);
    EXPECT_TRUE(ow.IsEmpty());

    CValue sq(EVR_SQ);
    // A sequence reports the undefined length 0xFFFFFFFF even when it has no items.
    EXPECT_EQ(sq.GetStrmLength(CCharsetInfo()), 0xFFFFFFFFu);
    EXPECT_TRUE(sq.IsEmpty());
    EXPECT_EQ(sq.GetVM(), 0);
    CValue a(EVR_CS), b(EVR_US);
    a.Set(CString(L"X"));
    // The VR travels with the content, so a becomes the US value and b the CS one.
    a.SwapContent(&b);
    EXPECT_EQ(a.GetVR(), EVR_US);
    EXPECT_EQ(b.GetString(), L"X");
}

TEST_F(CValueLogTest, OnlyMissingOperationsLogAMismatch) {
    CValue cs(EVR_CS);
    cs.Set(CString(L"12"));
    int n = 0;
    // Text isn't converted to a number for CS, even when it looks like one, but this refusal must
    // stay out of the log.
    EXPECT_FALSE(cs.Get(&n));
    CValue us(EVR_US);
    us.Set(3);
    EXPECT_EQ(m_log.Count({"VR mismatch"}), 0);
    // Asking a US for its string logs the mismatch and gives empty text; GetUnformattedString is
    // the call that works for numbers.
    EXPECT_EQ(us.GetString(), L"");
    EXPECT_EQ(m_log.Count({"VR mismatch: US"}), 1);
    EXPECT_FALSE(us.Set(1.5));
    EXPECT_EQ(us.GetUnformattedString(), L"3"); // unchanged
    // The count runs over the whole test, so the refused Set adds a second entry to the one from
    // GetString.
    EXPECT_EQ(m_log.Count({"VR mismatch: US"}), 2);
}

TEST(Value, DumpsPadTextAndNameUIDs) {
    NTest::CTempDir dir;
    const std::string path = dir.Path() + "/dump.txt";
    {
        auto* file = new CFile;
        ASSERT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite));
        // The inner block ends dump before the file is read back below.
        CDump dump(file);
        CValue cs(EVR_CS), ui(EVR_UI), us(EVR_US), empty(EVR_LO);
        cs.Set(CString(L"A\\B"));
        ui.Set(CString(L"1.2.840.10008.1.2.1"));
        us.Set(RG<unsigned int>{1, 2, 3, 4, 5, 6, 7});
        dump << cs << L"|" << ui << L"|" << us << L"|" << empty << L"|";
        us.Set(7u);
        dump << us << L"|";
    }
    EXPECT_EQ(NTest::ReadFile(path),
              "[2]: A\\B|1.2.840.10008.1.2.1 [ExplicitLittleEndian]|1\\2\\3\\4\\5\\6...      |/* empty */         |"
              "7 /* 0x7 */         |");
}
