/*
 * Checks CString's conversions, editing and comparison, and the formatter FormatString, mostly
 * through tables that pair an input with its expected result. The conversion tests turn text into
 * hex or code point numbers, so that a failure shows bytes instead of unprintable characters. They
 * rely on a wchar_t of 32 bits, where one element holds a whole character and surrogate pairs
 * exist only in UTF-16 data. Much of the rest pins down the edges: null pointers, negative or
 * oversized positions and counts, and formats that do not match their arguments. Except for one
 * comparison with the iconv program, the tests need nothing but the code under test.
 */
#include "platform/cstring.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned, since a negative char would give a negative index after the
    // shift. 0xC3 becomes "c3".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::vector<unsigned> CodePoints(const CString& s) {
    std::vector<unsigned> v;
    // Each wchar_t counts as one code point, and as a number it can be printed and compared
    // whether or not it is a valid character.
    for (wchar_t c : s.Str()) v.push_back(static_cast<unsigned>(c));
    return v;
}

// The samples include the edges of the encodings: U+E000 follows the surrogate range, U+FFFF is
// the last character of one UTF-16 unit, U+10000 the first that needs two, and U+10FFFF the last
// of all.
const wchar_t* const kSamples[] = {
    L"",
    L"plain ASCII",
    L"caf\u00e9 \u00ff",
    L"\u4e2d\u6587 \u0416",
    L"\U0001F600 smile",
    L"\uFFFF\uE000\U0010FFFF",
    L"\U00010000\U0010FFFF\U0001D11E",
};

TEST(CStringText, Utf8RoundTrip) {
    for (const wchar_t* sample : kSamples) {
        const CString s(sample);
        EXPECT_EQ(CString::FromUtf8(s.ToUtf8()), s);
        // The constructor from const char* must read UTF-8 as well. It stops at a zero byte, which
        // none of the samples contains.
        EXPECT_EQ(CString(s.ToUtf8().c_str()), s);
    }
    // One character for each UTF-8 length: 41, c3a9, e4b8ad and f09f9880 are one to four bytes.
    EXPECT_EQ(Hex(CString(L"A\u00e9\u4e2d\U0001F600").ToUtf8()), "41c3a9e4b8adf09f9880");
}

// Ill-formed UTF-8: one U+FFFD per maximal ill-formed subpart (as Python's
// bytes.decode("utf-8", "replace") gives), and never a read past the end.
TEST(CStringText, InvalidUtf8) {
    // How many U+FFFD come out depends on how far a sequence could still have been valid. E2 82 is
    // a good beginning, so before "A" it yields one. After E0 a byte 80 is not allowed, so E0 80
    // 80 yields three. Some literals are split because a hex escape would otherwise swallow the
    // letter that follows.
    const struct {
        std::string bytes;
        std::vector<unsigned> expected;
    } cases[] = {
        {"\x80", {0xFFFD}},
        {"\xc3", {0xFFFD}}, // cut short at the end
        {"\xc0\xaf", {0xFFFD, 0xFFFD}}, // overlong "/"
        {"\xe0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // an encoded surrogate
        {"\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // above U+10FFFF
        {"\xe2\x82"
         "A",
         {0xFFFD, 0x41}},
        {"\xf0\x9f\x98", {0xFFFD}},
        {"a\xff"
         "b",
         {0x61, 0xFFFD, 0x62}},
        {"\xf8\x88\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xef\xbf\xbf", {0xFFFF}},
        {"\xf4\x8f\xbf\xbf", {0x10FFFF}},
        {std::string("a\0b", 3), {0x61, 0, 0x62}},
        {"\x7f~", {0x7F, 0x7E}}, // the last ASCII byte: no decoding needed
    };
    for (const auto& c : cases) {
        // A heap copy of exactly the bytes, so that AddressSanitizer sees any over-read.
        const std::vector<char> heap(c.bytes.begin(), c.bytes.end());
        // The length is passed along, so a zero byte in the middle is text and does not end it.
        EXPECT_EQ(CodePoints(CString::FromUtf8(std::string_view(heap.data(), heap.size()))), c.expected)
            << Hex(c.bytes);
    }
}

TEST(CStringText, Utf16LEAgreesWithIconv) {
    NTest::CTempDir dir;
    std::string all;
    // The newline after each sample goes through the conversion too, so both sides must add it
    // before converting.
    for (const wchar_t* sample : kSamples) all += CString(sample).ToUtf8() + "\n";
    NTest::WriteFile(dir / "utf8", all);
    std::string utf16;
    ASSERT_EQ(NTest::Run("iconv -f UTF-8 -t UTF-16LE '" + (dir / "utf8") + "'", &utf16), 0);

    std::string ours;
    for (const wchar_t* sample : kSamples) ours += (CString(sample) + L"\n").ToUtf16LE();
    EXPECT_EQ(Hex(ours), Hex(utf16));
    // The way back is checked on iconv's output, so a mistake shared by both of our directions
    // cannot hide.
    EXPECT_EQ(CString::FromUtf16LE(utf16.data(), utf16.size()).ToUtf8(), all);

    for (const wchar_t* sample : kSamples) {
        const CString s(sample);
        // The length counts UTF-16 units, not characters: "\U0001F600 smile" has 7 characters but
        // 8 units, thus 16 bytes.
        EXPECT_EQ(s.Utf16Length() * 2, static_cast<int>(s.ToUtf16LE().size())) << s.ToUtf8();
    }
}

TEST(CStringText, UnpairedSurrogatesAndOddBytes) {
    // The units are written low byte first. D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. After a high surrogate without its partner, decoding goes on with the very next
    // unit, so that unit is not lost.
    const struct {
        std::string bytes;
        std::vector<unsigned> expected;
    } cases[] = {
        {std::string("\x3d\xd8\x00\xde", 4), {0x1F600}},
        {std::string("\x3d\xd8", 2), {0xFFFD}}, // high surrogate at the end
        {std::string("\x00\xde\x41\x00", 4), {0xFFFD, 0x41}}, // low surrogate alone
        {std::string("\x3d\xd8\x41\x00", 4), {0xFFFD, 0x41}}, // high followed by no low
        {std::string("\x3d\xd8\x3d\xd8\x00\xde", 6), {0xFFFD, 0x1F600}},
        {std::string("\x41\x00\x42", 3), {0x41}}, // the odd last byte is dropped
        {std::string("", 0), {}},
    };
    for (const auto& c : cases) {
        const std::vector<char> heap(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(CodePoints(CString::FromUtf16LE(heap.data(), heap.size())), c.expected) << Hex(c.bytes);
    }

    // Characters that UTF-16 cannot carry are written as U+FFFD, in UTF-8 too.
    std::wstring bad;
    // A lone surrogate, the first number past U+10FFFF, and a value with all bits set that is
    // negative where wchar_t is signed.
    bad += static_cast<wchar_t>(0xD800);
    bad += static_cast<wchar_t>(0x110000);
    bad += static_cast<wchar_t>(-1);
    const CString s(bad);
    EXPECT_EQ(Hex(s.ToUtf16LE()), "fdfffdfffdff");
    EXPECT_EQ(Hex(s.ToUtf8()), "efbfbdefbfbdefbfbd");
    EXPECT_EQ(s.Utf16Length(), 3);
}

TEST(CStringText, Latin1) {
    // Latin-1 bytes are the code points themselves, so 0xE9 must not be sign-extended. The length
    // of 4 keeps the final zero byte.
    EXPECT_EQ(CodePoints(CString::FromLatin1(std::string("A\xe9\xff\x00", 4))),
              (std::vector<unsigned>{0x41, 0xE9, 0xFF, 0}));
}

// ---------------------------------------------------------------- Format

TEST(CStringFormat, TextAndCharacters) {
    const std::string utf8 = "na\xc3\xafve";
    const std::wstring wide = L"wide";
    // A typed variable, so that the argument is passed as a null text and not as a bare null
    // pointer.
    const wchar_t* nullText = nullptr;
    // Precision cuts the text before the width pads it: "%5.1s" turns "xyz" into "x" and then adds
    // four spaces.
    const struct {
        CString got;
        const wchar_t* expected;
    } cases[] = {
        {FormatString(L"[%s]", CString(L"\u4e2d")), L"[\u4e2d]"},
        {FormatString(L"[%s|%s|%s]", L"w", utf8.c_str(), wide), L"[w|na\u00efve|wide]"},
        {FormatString(L"[%S|%hs|%ls]", L"a", L"b", utf8), L"[a|b|na\u00efve]"}, // the argument decides, not the prefix
        {FormatString(L"[%s]", nullText), L"[(null)]"},
        {FormatString(L"[%6s|%-6s]", L"ab", L"cd"), L"[    ab|cd    ]"},
        {FormatString(L"[%.2s|%5.1s]", L"abcdef", L"xyz"), L"[ab|    x]"},
        {FormatString(L"[%c%c%C]", L'x', 0x263A, L'\u00e9'), L"[x\u263a\u00e9]"},
        {FormatString(L"[%3c|%-3c]", L'a', L'b'), L"[  a|b  ]"},
        {FormatString(L"100%%"), L"100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(CStringFormat, Numbers) {
    // Size prefixes cut the value down: 70000 as %hd is 70000 - 65536 = 4464, and 200 as %hhd is
    // 200 - 256 = -56. With no prefix the low 32 bits count, so 0x100000001 prints 1. The value
    // 2.005 prints as 2.00 because its binary form lies just below, and -1.25 is an exact tie that
    // goes to the even digit. A negative width taken from an argument means left-aligned.
    const struct {
        CString got;
        const wchar_t* expected;
    } cases[] = {
        {FormatString(L"%d|%i", -42, 7), L"-42|7"},
        {FormatString(L"%05d|%05d", -42, 42), L"-0042|00042"},
        {FormatString(L"%5d|%-5d|%+d|% d", -42, -42, 42, 42), L"  -42|-42  |+42| 42"},
        {FormatString(L"%.4d|%.4d|%8.4d", 7, -7, 7), L"0007|-0007|    0007"},
        {FormatString(L"%x|%X|%08x|%#x", 255, 255, 0xBEEF, 255), L"ff|FF|0000beef|0xff"},
        {FormatString(L"%x|%u", -1, -1), L"ffffffff|4294967295"}, // 32 bits unless told
        {FormatString(L"%d", 0x100000001LL), L"1"},
        {FormatString(L"%I64d|%lld", std::int64_t{1} << 40, INT64_MIN), L"1099511627776|-9223372036854775808"},
        {FormatString(L"%I64u|%I64x", std::int64_t{-1}, 0xFEDCBA9876543210ULL),
         L"18446744073709551615|fedcba9876543210"},
        {FormatString(L"%hd|%hu|%hhd", 70000, -1, 200), L"4464|65535|-56"},
        {FormatString(L"%o", 8), L"10"},
        {FormatString(L"%X|%o|%u|%i|%d", 0xDEADBEEFu, -1, 0, INT32_MIN, 0), L"DEADBEEF|37777777777|0|-2147483648|0"},
        {FormatString(L"%f|%.2f|%5.1f|%e", 3.14159, 2.005, -1.25, 1234.5), L"3.141590|2.00| -1.2|1.234500e+03"},
        {FormatString(L"%g|%g", 0.0001, 1e20), L"0.0001|1e+20"},
        {FormatString(L"%d|%f", 3.9, 2), L"3|2.000000"}, // converted by value, never reinterpreted
        {FormatString(L"%*d|%-*d|%.*d", 5, 42, 4, 1, 3, 5), L"   42|1   |005"},
        {FormatString(L"%*d|", -4, 9), L"9   |"},
        {FormatString(L"%.*s", 2, L"abcdef"), L"ab"},
        {FormatString(L"%p", reinterpret_cast<const void*>(std::uintptr_t{0x1234})), L"0000000000001234"},
        {FormatString(L"%d", true), L"1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Formats from outside data meet the wrong arguments: the result is some
// text, never a crash or undefined behaviour (UBSan watches the conversions).
TEST(CStringFormat, MismatchesAndMissingArguments) {
    // A missing argument prints as 0 for a number and as nothing for a text or character. A number
    // given to %s prints nothing, too. For %d, NaN gives 0, and the results for 1e300 and -1e300
    // are the low 32 bits of the largest and smallest 64-bit integers: -1 and 0.
    const struct {
        CString got;
        const wchar_t* expected;
    } cases[] = {
        {FormatString(L"[%d|%s|%c|%x]"), L"[0|||0]"},
        {FormatString(L"[%s %s]", L"one"), L"[one ]"},
        {FormatString(L"[%d|%x|%5d]", L"abc", "utf8", L"ab"),
         L"[abc|utf8|   ab]"}, // a text where a number was asked is shown
        {FormatString(L"[%f|%c|%p]", L"t", L"xyz", L"p"), L"[t|x|0000000000000000]"},
        {FormatString(L"[%s|%S]", 42, 1.5), L"[|]"},
        {FormatString(L"[%n|%y|%k]", 1, 2, 3), L"[%n|%y|%k]"}, // written out, never stored through
        {FormatString(L"end %"), L"end %"},
        {FormatString(L"end %5"), L"end %5"},
        {FormatString(L"end %-.3l"), L"end %-.3l"},
        {FormatString(nullptr), L""},
        {FormatString(L"%d|%d|%d", std::nan(""), 1e300, -1e300), L"0|-1|0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(CStringFormat, WidthsAndPrecisionsAreBounded) {
    // Widths beyond int, from the format or from an argument, are capped.
    EXPECT_EQ(FormatString(L"%99999999999999999999d", 1).GetLength(), 4096);
    // The smallest integers have no positive counterpart in their own type, so the width cannot
    // simply be negated before it is capped.
    EXPECT_EQ(FormatString(L"%*d", INT64_MIN, 1).GetLength(), 4096);
    EXPECT_EQ(FormatString(L"%*d", INT_MIN, 1).GetLength(), 4096);
    // Precision has a lower cap than width: 400 digits against 4096 characters.
    EXPECT_EQ(FormatString(L"%.99999999999999999999d", 1).GetLength(), 400);
    // A negative precision from an argument counts as none given, so the text is not cut.
    EXPECT_EQ(FormatString(L"%.*s", -1, L"abc"), L"abc");
    // A long number: 301 digits, the point and 400 decimals, none cut off.
    const CString big = FormatString(L"%.999f", 1e300);
    EXPECT_EQ(big.GetLength(), 702);
    EXPECT_EQ(big.Left(2), L"10");
    // The number itself takes 402 characters, and the width pads it up to its cap.
    EXPECT_EQ(FormatString(L"%4096.400f", 1.0).GetLength(), 4096);
}

TEST(CStringFormat, AppendFormat) {
    CString s(L"n=");
    s.AppendFormat(L"%d, %s", 3, L"x");
    // An empty format appends nothing and leaves the earlier text alone.
    s.AppendFormat(L"");
    EXPECT_EQ(s, L"n=3, x");
}

// ---------------------------------------------------------------- editing

TEST(CStringEdit, Find) {
    const CString s(L"abcabc");
    EXPECT_EQ(s.Find(L'b'), 1);
    EXPECT_EQ(s.Find(L'b', 2), 4);
    // A start equal to the length is merely a search in nothing; one beyond it or below zero gives
    // -1 as well.
    EXPECT_EQ(s.Find(L'b', 6), -1);
    EXPECT_EQ(s.Find(L'b', 7), -1);
    EXPECT_EQ(s.Find(L'b', -1), -1);
    EXPECT_EQ(s.Find(L"ca"), 2);
    EXPECT_EQ(s.Find(L"abc", 1), 3);
    EXPECT_EQ(s.Find(L"abcd"), -1);
    // An empty text is found at the start, whereas a null one is not found.
    EXPECT_EQ(s.Find(L""), 0);
    EXPECT_EQ(s.Find(static_cast<const wchar_t*>(nullptr)), -1);
    EXPECT_EQ(s.ReverseFind(L'a'), 3);
    EXPECT_EQ(s.ReverseFind(L'z'), -1);
    // The argument is a set of characters: "x" does not occur, so the first "c" at 2 is the
    // answer.
    EXPECT_EQ(s.FindOneOf(L"xc"), 2);
    EXPECT_EQ(s.FindOneOf(L""), -1);
    EXPECT_EQ(CString().Find(L'a'), -1);
    EXPECT_EQ(CString().ReverseFind(L'a'), -1);
}

TEST(CStringEdit, ReplaceRemoveInsertDelete) {
    // Replacement goes left to right and does not look again at what it put in: "aaaa" with "aa"
    // to "a" is two replacements and gives "aa". An empty search text matches nothing, and a null
    // replacement deletes.
    const struct {
        const wchar_t *text, *from, *to, *expected;
        int count;
    } cases[] = {
        {L"a.b.c", L".", L"--", L"a--b--c", 2}, {L"aaaa", L"aa", L"a", L"aa", 2},   {L"abc", L"", L"x", L"abc", 0},
        {L"abc", L"b", nullptr, L"ac", 1},      {L"abc", L"abcd", L"x", L"abc", 0}, {L"", L"a", L"b", L"", 0},
    };
    for (const auto& c : cases) {
        CString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << CString(c.text).ToUtf8();
        EXPECT_EQ(s, c.expected);
    }
    CString s(L"banana");
    // Replace and Remove return how many characters they touched: "banana" becomes "bonono" with
    // 3, then "booo" with 2.
    EXPECT_EQ(s.Replace(L'a', L'o'), 3);
    EXPECT_EQ(s.Remove(L'n'), 2);
    EXPECT_EQ(s, L"booo");
    // Insert returns the new length and pulls the position into range: -5 means the front, 99 the
    // end.
    EXPECT_EQ(s.Insert(-5, L'<'), 5);
    EXPECT_EQ(s.Insert(99, L">"), 6);
    EXPECT_EQ(s, L"<booo>");
    EXPECT_EQ(s.Delete(1, 2), 4);
    EXPECT_EQ(s, L"<oo>");
    // The count is cut to what is left, so only ">" goes. The three calls after it, with a
    // negative position, a position at the end and a negative count, change nothing.
    EXPECT_EQ(s.Delete(3, 100), 3);
    EXPECT_EQ(s.Delete(-1, 1), 3);
    EXPECT_EQ(s.Delete(3, 1), 3);
    EXPECT_EQ(s.Delete(0, -2), 3);
    EXPECT_EQ(s, L"<oo");
}

TEST(CStringEdit, Trim) {
    const struct {
        const wchar_t *text, *both, *left, *right;
    } cases[] = {
        {L"  a b \t\r\n", L"a b", L"a b \t\r\n", L"  a b"},
        {L" \t\n ", L"", L"", L""},
        {L"", L"", L"", L""},
        {L"x", L"x", L"x", L"x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.text).Trim(), c.both);
        EXPECT_EQ(CString(c.text).TrimLeft(), c.left);
        EXPECT_EQ(CString(c.text).TrimRight(), c.right);
    }
    EXPECT_EQ(CString(L"xxaxx").Trim(L'x'), L"a");
    // The characters form a set, so their order does not matter; a null set trims nothing, not
    // even spaces.
    EXPECT_EQ(CString(L"xyaxy").Trim(L"yx"), L"a");
    EXPECT_EQ(CString(L"xyxy").Trim(L"yx"), L"");
    EXPECT_EQ(CString(L"  a").Trim(static_cast<const wchar_t*>(nullptr)), L"  a");
    EXPECT_EQ(CString(L"xxa").TrimLeft(L'x'), L"a");
    EXPECT_EQ(CString(L"axx").TrimRight(L"x"), L"a");
}

TEST(CStringEdit, MidLeftRight) {
    const CString s(L"abcdef");
    // A negative start is moved to 0 without shortening the count, so Mid(-3, 2) is "ab". INT_MAX
    // as a count checks that start plus count does not overflow.
    const struct {
        CString got;
        const wchar_t* expected;
    } cases[] = {
        {s.Mid(2), L"cdef"}, {s.Mid(2, 2), L"cd"},      {s.Mid(-3, 2), L"ab"},    {s.Mid(4, 100), L"ef"},
        {s.Mid(6), L""},     {s.Mid(100, 1), L""},      {s.Mid(1, -1), L""},      {s.Mid(0, INT_MAX), L"abcdef"},
        {s.Left(2), L"ab"},  {s.Left(-1), L""},         {s.Left(100), L"abcdef"}, {s.Right(2), L"ef"},
        {s.Right(-1), L""},  {s.Right(100), L"abcdef"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(CStringEdit, CompareAndCase) {
    // The results are compared with exactly -1, 0 and 1, not just by sign. A null text ranks as an
    // empty one.
    EXPECT_EQ(CString(L"abc").Compare(L"abd"), -1);
    EXPECT_EQ(CString(L"abc").Compare(nullptr), 1);
    EXPECT_EQ(CString(L"").Compare(nullptr), 0);
    EXPECT_EQ(CString(L"ABC").CompareNoCase(L"abc"), 0);
    EXPECT_EQ(CString(L"ab").CompareNoCase(L"ABC"), -1);
    EXPECT_EQ(CString(L"b").CompareNoCase(L"A"), 1);
    CString s(L"MiXeD");
    EXPECT_EQ(s.MakeUpper(), L"MIXED");
    EXPECT_EQ(s.MakeLower(), L"mixed");
    EXPECT_EQ(s.MakeReverse(), L"dexim");
    // The string has five characters, so index 5 is the first one outside; the terminator cannot
    // be read this way.
    EXPECT_THROW(s.GetAt(5), std::out_of_range);
    EXPECT_THROW(s.SetAt(-1, L'x'), std::out_of_range);
}

TEST(CStringEdit, Construction) {
    // The casts choose between the wide and the narrow constructor, which a bare nullptr would
    // leave open.
    EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)), L"");
    EXPECT_EQ(CString(L"abcdef", 3), L"abc");
    // A negative count gives an empty string instead of turning into a huge unsigned length.
    EXPECT_EQ(CString(L"abc", -1), L"");
    EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr), 3), L"");
    EXPECT_EQ(CString(L'x', 3), L"xxx");
    EXPECT_EQ(CString(L'x', -3), L"");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(CString(L"a") + L'b' + CString(L"c") + L"d", L"abcd");
}

} // namespace
