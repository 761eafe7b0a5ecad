// The Specific Character Set: its text, the rules by which repertoires join
// the list, decoding and encoding with ISO 2022 escapes, the repertoires a
// text needs, and the scan order. The shipped mapping files are used.
#include "tagstream/charset.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/value.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NDcm;

namespace {

std::vector<int> IRs(const CCharsetInfo& info) {
    std::vector<int> irs;
    for (const CCharset* c : info.GetCharsets()) irs.push_back(c->GetIR());
    return irs;
}

CCharsetInfo Info(std::initializer_list<int> irs) {
    CCharsetInfo info;
    for (int ir : irs) EXPECT_TRUE(info.AddCharsetAlways(ir)) << ir;
    return info;
}

std::string Encode(const CCharsetInfo& info, const wchar_t* text, EVR vr, bool* ok = nullptr) {
    RG<char> out;
    const bool result = info.ConvertStringToMultiByte(&out, text, CCharsetInfo::GetCharsetDelimiters(vr), vr != EVR_PN);
    if (ok) *ok = result;
    return std::string(out.GetData(), static_cast<std::size_t>(out.GetSize()));
}

std::string Decode(const CCharsetInfo& info, const std::string& bytes, EVR vr) {
    return info.MultiByteToWideChar(bytes.data(), static_cast<unsigned>(bytes.size()), vr).ToUtf8();
}

class CharsetInfoTest : public ::testing::Test {
protected:
    // The scan order is class-wide: each test starts from and leaves the default.
    void SetUp() override { CCharsetInfo::SetScanOrder(RG<int>()); }
    void TearDown() override { CCharsetInfo::SetScanOrder(RG<int>()); }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(CharsetInfoTest, AttributeText) {
    struct {
        const wchar_t* text;
        std::vector<int> irs;
        const wchar_t* back;
        bool ok;
        int logged; // message id, 0 for none
    } cases[] = {
        {L"", {6}, L"", true, 0},
        {L"ISO_IR 100", {100}, L"ISO_IR 100", true, 0},
        {L"ISO-IR 100", {100}, L"ISO_IR 100", true, 0},
        {L"ISO IR100", {100}, L"ISO_IR 100", true, 0},
        {L"ISO 2022 IR 100", {100}, L"ISO_IR 100", true, 10275},
        {L"ISO 2022 IR 87", {6, 87}, L"\\ISO 2022 IR 87", true, 10275},
        {L"ISO_IR 192", {192}, L"ISO_IR 192", true, 0},
        {L"GB18030", {18030}, L"GB18030", true, 0},
        {L"ISO_IR 13", {13}, L"ISO_IR 13", true, 0},
        {L"LATIN1", {6}, L"", true, 10276},
        {L"\\ISO 2022 IR 87", {6, 87}, L"\\ISO 2022 IR 87", true, 0},
        {L"ISO 2022 IR 6\\ISO 2022 IR 87", {6, 87}, L"\\ISO 2022 IR 87", true, 0},
        {L"ISO 2022 IR 13\\ISO 2022 IR 87", {13, 87}, L"ISO 2022 IR 13\\ISO 2022 IR 87", true, 0},
        {L"ISO 2022 IR 100\\ISO 2022 IR 87", {100, 87}, L"ISO 2022 IR 100\\ISO 2022 IR 87", true, 0},
        {L"\\ISO_IR 87", {6}, L"", false, 10277},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        const std::size_t before = c.logged ? m_log.Logged(c.logged).size() : 0;
        CCharsetInfo info;
        EXPECT_EQ(info.FromString(c.text), c.ok);
        EXPECT_EQ(IRs(info), c.irs);
        EXPECT_EQ(info.ToString(), c.back);
        if (c.logged) {
            EXPECT_EQ(m_log.Logged(c.logged).size(), before + 1);
        }
    }
    EXPECT_EQ(m_log.Logged(10277).back(), "(0008, 0005): invalid value: ISO_IR 87");
    EXPECT_TRUE(CCharsetInfo().ToString().IsEmpty());
}

TEST_F(CharsetInfoTest, AddingRepertoires) {
    struct {
        std::vector<int> list;
        int added;
        std::vector<int> result;
    } cases[] = {
        {{}, 87, {6, 87}}, // a multi-byte G0 set needs ISO-IR 6 before it
        {{}, 149, {6, 149}}, {{}, 100, {100}},         {{}, 13, {13}}, // its G0 (JIS X 0201 Roman) may stand first
        {{6}, 100, {100}}, // takes the place of its G0
        {{100}, 6, {100}}, // is the G0 of one there
        {{100}, 100, {100}}, {{6, 87}, 192, {192}}, // a code page stands alone
        {{192}, 100, {192}}, {{144}, 100, {144, 100}}, {{13}, 14, {13}},
        {{6}, 14, {6, 13}}, // JIS X 0201 Roman comes with its katakana half
    };
    for (const auto& c : cases) {
        CCharsetInfo info;
        for (int ir : c.list) info.AddCharsetAlways(ir);
        EXPECT_TRUE(info.AddCharset(c.added));
        EXPECT_EQ(IRs(info), c.result) << "adding " << c.added;
    }
    CCharsetInfo info;
    EXPECT_FALSE(info.AddCharset(static_cast<const CCharset*>(nullptr)));
    EXPECT_FALSE(info.AddCharset(0)); // the null repertoire
    EXPECT_FALSE(info.AddCharsetAlways(4242));
    EXPECT_TRUE(info.IsEmpty());

    CCharsetInfo merged = Info({100});
    merged.Merge(Info({6, 87}));
    EXPECT_EQ(IRs(merged), (std::vector<int>{100, 87}));
    merged.Merge(merged);
    EXPECT_EQ(IRs(merged), (std::vector<int>{100, 87}));
}

TEST_F(CharsetInfoTest, EncodesWithTheEscapesTheTextNeeds) {
    bool ok = false;
    EXPECT_EQ(Encode(Info({100}), L"Jos\u00E9", EVR_LO, &ok), "Jos\xE9");
    EXPECT_TRUE(ok);
    // Lines end in CR LF in a code page as in every other repertoire.
    EXPECT_EQ(Encode(Info({192}), L"\u738B\n", EVR_LT), "\xE7\x8E\x8B\r\n");
    EXPECT_EQ(Encode(Info({18030}), L"\u738B\nx", EVR_ST), "\xCD\xF5\r\nx");
    // Latin and Japanese: ESC $ B before the kanji, ESC ( B before the next delimiter and at the end.
    EXPECT_EQ(Encode(Info({6, 87}), L"Yamada^Tarou=\u5C71\u7530^\u592A\u90CE", EVR_PN),
              "Yamada^Tarou=\x1B$B;3ED\x1B(B^\x1B$BB@O:\x1B(B");
    EXPECT_EQ(Encode(Info({6, 87}), L"\u5C71\u7530 x", EVR_LO), "\x1B$B;3ED\x1B(B x");
    // A G1 set is designated again after each delimiter.
    EXPECT_EQ(Encode(Info({6, 149}), L"\uD64D^\uAE38\uB3D9", EVR_PN), "\x1B$)C\xC8\xAB^\x1B$)C\xB1\xE6\xB5\xBF");
    // Katakana in G1 stay designated while JIS X 0208 takes G0.
    EXPECT_EQ(Encode(Info({13, 87}), L"\uFF94\u5C71\uFF94", EVR_LO), "\xD4\x1B$B;3\xD4\x1B(J");
    // Text line ends become CR LF, name delimiters stay.
    EXPECT_EQ(Encode(Info({100}), L"a\nb", EVR_LT), "a\r\nb");
    EXPECT_EQ(Encode(Info({}), L"A^B=C", EVR_PN), "A^B=C");
    // ASCII is written as it is where ISO-IR 6 is the G0 set; JIS X 0201's
    // G0 set has no tilde (its 0x7E is the overline).
    EXPECT_EQ(Encode(Info({13}), L"a\u203E", EVR_LO), "a~");
    EXPECT_EQ(Encode(Info({13}), L"a~", EVR_LO, &ok), "a?");
    EXPECT_FALSE(ok);

    const std::size_t before = m_log.Logged(10279).size();
    EXPECT_EQ(Encode(Info({100}), L"a\u5C71b", EVR_LO, &ok), "a?b");
    EXPECT_FALSE(ok);
    ASSERT_EQ(m_log.Logged(10279).size(), before + 1);
    EXPECT_EQ(m_log.Logged(10279).back(), "illegal character in field: 0x5C71");
    // A "?" in place of a kanji goes back to ASCII first.
    EXPECT_EQ(Encode(Info({6, 87}), L"\u5C71\u00E9", EVR_LO, &ok), "\x1B$B;3\x1B(B?");
    EXPECT_FALSE(ok);
}

TEST_F(CharsetInfoTest, DecodesWithEscapes) {
    EXPECT_EQ(Decode(Info({6, 87}), "Yamada^Tarou=\x1B$B;3ED\x1B(B^\x1B$BB@O:\x1B(B", EVR_PN),
              "Yamada^Tarou=\u5C71\u7530^\u592A\u90CE");
    EXPECT_EQ(Decode(Info({6, 149}), "Hong^\x1B$)C\xC8\xAB^\xB1\xE6", EVR_PN), "Hong^\uD64D^\uAE38");
    EXPECT_EQ(Decode(Info({13, 87}), "\xD4\x1B$B;3\x1B(J\\\xD4", EVR_LO), "\uFF94\u5C71\\\uFF94");
    // A repertoire that maps 0x5C elsewhere keeps the value delimiter of multi-valued VRs only.
    EXPECT_EQ(Decode(Info({13, 87}), "a\\b", EVR_LT), "a\u00A5b");
    EXPECT_EQ(Decode(Info({100}), "a\r\nb\r\n", EVR_LT), "a\nb\n");
    EXPECT_EQ(Decode(Info({100}), "a\r\nb", EVR_PN), "a\r\nb");
    const char zeroEnded[] = "J\xE9r\xF4me";
    EXPECT_EQ(Info({100}).MultiByteToWideChar(zeroEnded, 0xFFFFFFFF, EVR_PN).ToUtf8(), "J\u00E9r\u00F4me");

    // An escape of a repertoire outside the list is used with a warning;
    // one that nothing knows falls back to ISO-IR 6.
    EXPECT_EQ(Decode(Info({6, 87}), "\x1B-A\xE9", EVR_LO), "\u00E9");
    ASSERT_EQ(m_log.Logged(12870).size(), 1u);
    EXPECT_EQ(m_log.Logged(12870)[0], "unallowed escape sequence in LO string (selected ISO-IR 100)");
    EXPECT_EQ(Decode(Info({6, 87}), "a\x1BZZb", EVR_SH), "aZZb");
    ASSERT_EQ(m_log.Logged(10278).size(), 1u);
    EXPECT_EQ(m_log.Logged(10278)[0], "unrecognized escape sequence in SH string");
    // A two-byte character cut off by the end of the value, and an escape at the end.
    EXPECT_EQ(Decode(Info({6, 87}), "\x1B$B;3;", EVR_LO), "\u5C71?");
    EXPECT_EQ(Decode(Info({6, 87}), "a\x1B", EVR_LO), "a");
}

TEST_F(CharsetInfoTest, RepertoiresATextNeeds) {
    ASSERT_TRUE(CCharsetInfo::SetScanOrder(RG<int>{6, 100, 87}));
    CCharsetInfo info = Info({6});
    EXPECT_TRUE(info.AddUsedCharsets(L"Jos\u00E9", L"\\", CCharsetInfo(), true));
    EXPECT_EQ(IRs(info), (std::vector<int>{100}));

    // From the scan order when the set declares nothing; kanji need JIS X 0208 after ISO-IR 6.
    CCharsetInfo none;
    EXPECT_TRUE(none.AddUsedCharsets(L"Yamada=\u5C71\u7530", CCharsetInfo::GetCharsetDelimiters(EVR_PN), CCharsetInfo(),
                                     false));
    EXPECT_EQ(IRs(none), (std::vector<int>{6, 87}));
    // The preferred list comes before the scan order: Greek from ISO-IR 126, not another set.
    CCharsetInfo greek;
    EXPECT_TRUE(greek.AddUsedCharsets(L"\u0394", L"\\", Info({126}), true));
    EXPECT_EQ(IRs(greek), (std::vector<int>{126}));
    // Nothing of the list, the preferred ones or the scan order writes it.
    CCharsetInfo latin = Info({100});
    EXPECT_FALSE(latin.AddUsedCharsets(L"\U0001F600", L"\\", CCharsetInfo(), true));
    EXPECT_EQ(IRs(latin), (std::vector<int>{100}));
    EXPECT_EQ(m_log.Logged(10279).size(), 1u);
    // With a code page in the scan order every character can be written.
    ASSERT_TRUE(CCharsetInfo::SetScanOrder(L"6\\192", L"\\"));
    CCharsetInfo any = Info({100});
    EXPECT_TRUE(any.AddUsedCharsets(L"\u00E9\U0001F600", L"\\", CCharsetInfo(), true));
    EXPECT_EQ(IRs(any), (std::vector<int>{192}));
}

TEST_F(CharsetInfoTest, ScanOrder) {
    const std::vector<int> all = IRs(CCharsetInfo::GetScanOrder());
    ASSERT_GE(all.size(), 18u); // ISO-IR 6 and every shipped mapping file
    EXPECT_EQ(all[0], 6);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    EXPECT_TRUE(CCharsetInfo::SetScanOrder(L"87", L"\\"));
    std::vector<int> order = IRs(CCharsetInfo::GetScanOrder());
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{6, 87, 13}));
    EXPECT_EQ(order.size(), all.size());
    ASSERT_FALSE(m_log.Logged(10274).empty());
    EXPECT_EQ(m_log.Logged(10274).back().rfind("current charset search order: \\ISO 2022 IR 87\\ISO 2022 IR 13", 0),
              0u);

    EXPECT_TRUE(CCharsetInfo::SetScanOrder(L"6\\100\\126", L"\\"));
    order = IRs(CCharsetInfo::GetScanOrder());
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4), (std::vector<int>{6, 100, 126, 13}));

    EXPECT_FALSE(CCharsetInfo::SetScanOrder(L"100;4242", L";"));
    EXPECT_EQ(m_log.Logged(11655).back(), "IR4242.txt: charset file not found");
    EXPECT_EQ(IRs(CCharsetInfo::GetScanOrder())[0], 100);

    EXPECT_TRUE(CCharsetInfo::SetScanOrder(L"100\\192\\126", L"\\"));
    EXPECT_EQ(IRs(CCharsetInfo::GetScanOrder()), (std::vector<int>{100, 192}));
}

// A value cut to a number of bytes keeps the longest beginning whose bytes,
// escape sequences and G1 designations included, fit: never half a
// character, nothing cut from what fits.
TEST_F(CharsetInfoTest, CutsToBytesBetweenCharacters) {
    const struct {
        std::initializer_list<int> irs;
        const wchar_t* text;
        EVR vr;
        unsigned int bytes;
        const wchar_t* kept;
    } cases[] = {
        {{}, L"abcdef", EVR_LO, 4, L"abcd"},
        {{}, L"abc", EVR_LO, 4, L"abc"},
        {{192}, L"\u5C71\u7530\u592A", EVR_LO, 8, L"\u5C71\u7530"},    // 3 bytes each
        {{192}, L"a\u00E9\u5C71", EVR_LO, 5, L"a\u00E9"},
        {{18030}, L"\u738B\u5C0F\u660E", EVR_LO, 5, L"\u738B\u5C0F"}, // 2 bytes each
        // ESC $ B, two bytes a kanji, ESC ( B at the end.
        {{6, 87}, L"ab\u5C71\u7530", EVR_LO, 9, L"ab"},
        {{6, 87}, L"ab\u5C71\u7530", EVR_LO, 10, L"ab\u5C71"},
        {{6, 87}, L"ab\u5C71\u7530", EVR_LO, 12, L"ab\u5C71\u7530"},
        // ESC $ ) C once, then two bytes a syllable.
        {{6, 149}, L"\uD64D\uAE38\uB3D9", EVR_LO, 7, L"\uD64D"},
        {{6, 149}, L"\uD64D\uAE38\uB3D9", EVR_LO, 8, L"\uD64D\uAE38"},
        // Code strings are ASCII: characters count.
        {{192}, L"ABCDEFGHIJKLMNOPQR", EVR_CS, 16, L"ABCDEFGHIJKLMNOP"},
    };
    for (const auto& c : cases) {
        const CCharsetInfo info = Info(c.irs);
        const CString kept = info.FitToBytes(c.text, c.vr, c.bytes);
        EXPECT_EQ(kept.ToUtf8(), CString(c.kept).ToUtf8()) << CString(c.text).ToUtf8() << " in " << c.bytes;
        EXPECT_LE(Encode(info, kept, c.vr).size(), c.bytes) << CString(c.text).ToUtf8();
    }
}

TEST_F(CharsetInfoTest, StreamLengthCountsEscapes) {
    CValue name(EVR_PN);
    ASSERT_TRUE(name.Set(CString(L"Yamada^Tarou=\u5C71\u7530")));
    EXPECT_EQ(name.GetStrmLength(Info({6, 87})), 13u + 3 + 4 + 3);
    CValue text(EVR_LT);
    ASSERT_TRUE(text.Set(CString(L"a\nb")));
    EXPECT_EQ(text.GetStrmLength(Info({100})), 4u);
}

} // namespace
