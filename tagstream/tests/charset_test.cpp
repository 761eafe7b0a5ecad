// Repertoires made from small mapping files of the tests' own (under IR
// numbers that no real repertoire has, as instances live for the process),
// ISO-IR 6 and the code-page repertoires.
#include "basecraft/logstream.h"
#include "tagstream/charset.h"
#include "testsupport/tempdir.h"

#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace charset_test {

using NDcm::CCharset;

std::string U(const CString& text) { return text.ToUtf8(); }

std::string Bytes(const RG<char>& out) { return std::string(out.GetData(), static_cast<std::size_t>(out.GetSize())); }

bool IsOneBit(DWORD bit) { return bit != 0 && (bit & (bit - 1)) == 0; }

// Mapping files in a folder of the test's own, and the log in a file there.
class CharsetTest : public ::testing::Test {
protected:
    void SetUp() override { CCharset::SetMappingDirectory(CString::FromUtf8(m_dir.Path())); }
    void TearDown() override { CCharset::SetMappingDirectory(CString()); }
    void WriteMapping(int ir, const std::string& content) {
        NTest::WriteFile(m_dir / ("IR" + std::to_string(ir) + ".txt"), content);
    }
    std::string FilePath(int ir) const { return m_dir / ("IR" + std::to_string(ir) + ".txt"); }
    std::vector<std::string> Logged(int id) const { return m_capture.Logged(id); }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_capture{m_dir / "log.txt"};
};

TEST_F(CharsetTest, NullRepertoireAndDefault) {
    const CCharset* null = CCharset::GetInstance(0);
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->GetIR(), -1);
    EXPECT_FALSE(null->IsInitialG0());
    EXPECT_TRUE(null->GetEscape().empty());
    EXPECT_EQ(null->GetBit(), 1u);
    EXPECT_EQ(U(null->Decode("A\\b", -1, '\\')), "?\\?");

    const CCharset* ir6 = CCharset::GetInstance(6);
    ASSERT_NE(ir6, nullptr);
    EXPECT_EQ(CCharset::GetInstance(6), ir6);
    EXPECT_EQ(ir6->GetEscape(), "(B");
    EXPECT_TRUE(ir6->IsInitialG0());
    EXPECT_EQ(ir6->GetG0(), ir6);
    EXPECT_EQ(ir6->GetG1(), null);
    EXPECT_TRUE(IsOneBit(ir6->GetBit()));
    EXPECT_GE(ir6->GetBit(), 2u);
    EXPECT_TRUE(CCharset::GetEncodableMask(L'A') & ir6->GetBit());
    EXPECT_FALSE(CCharset::GetEncodableMask(0xE9) & ir6->GetBit()); // 8-bit bytes are no ISO-IR 6

    // Characters one at a time through the identity table, whole texts
    // through the default code page (Windows-1252 unless set).
    const char* cursor = "\xE9";
    EXPECT_EQ(ir6->DecodeChar(&cursor, 0), L'\u00E9');
    EXPECT_EQ(U(ir6->Decode("caf\xE9 \x80", -1, 0)), "caf\u00E9 \u20AC");
    EXPECT_EQ(U(ir6->Decode("abc", 2, 0)), "ab");
    EXPECT_EQ(U(ir6->Decode("abc", 0, 0)), "");
}

TEST_F(CharsetTest, DefaultCodePage) {
    const CCharset* ir6 = CCharset::GetInstance(6);
    EXPECT_FALSE(CCharset::SetDefaultCodePage(12345));
    EXPECT_EQ(U(ir6->Decode("\xE9", -1, 0)), "\u00E9"); // unchanged
    EXPECT_TRUE(CCharset::SetDefaultCodePage(65001));
    EXPECT_EQ(U(ir6->Decode("caf\xC3\xA9", -1, 0)), "caf\u00E9");
    EXPECT_EQ(U(ir6->Decode("x\xFFy", -1, 0)), "x\uFFFDy"); // not UTF-8
    EXPECT_TRUE(CCharset::SetDefaultCodePage(1251));
    EXPECT_EQ(U(ir6->Decode("\xC4\xE0", -1, 0)), "\u0414\u0430");
    EXPECT_EQ(U(ir6->Decode("Plain text", -1, 0)), "Plain text");
    // A code page that reads the bytes below 0x80 otherwise than ASCII
    // (EBCDIC) decodes plain letters as well through its converter.
    EXPECT_TRUE(CCharset::SetDefaultCodePage(500));
    EXPECT_EQ(U(ir6->Decode("AB\xC1\xC2", -1, 0)), "\u00A0\u00E2AB");
    EXPECT_EQ(U(ir6->Decode("AB", -1, 0)), "\u00A0\u00E2");
    EXPECT_TRUE(CCharset::SetDefaultCodePage(0));
    EXPECT_EQ(U(ir6->Decode("\xE9", -1, 0)), "\u00E9");
}

TEST_F(CharsetTest, MissingFileIsTriedAgain) {
    EXPECT_EQ(CCharset::GetInstance(9100), nullptr);
    EXPECT_EQ(Logged(10266), std::vector<std::string>{FilePath(9100) + ": loading charset"});
    EXPECT_EQ(Logged(10267), std::vector<std::string>{FilePath(9100) + ": failed to open file"});
    EXPECT_EQ(Logged(10269), std::vector<std::string>{"failed to read character set IR 9100"});

    WriteMapping(9100, "ESC -Y\n0x41 0x0041\n");
    const CCharset* later = CCharset::GetInstance(9100);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetEscape(), "-Y");
    EXPECT_EQ(Logged(10269).size(), 1u);
}

TEST_F(CharsetTest, FirstLineMustNameTheEscape) {
    WriteMapping(9101, "0x41 0x0041\n");
    EXPECT_EQ(CCharset::GetInstance(9101), nullptr);
    EXPECT_EQ(Logged(10268), std::vector<std::string>{FilePath(9101) + ": illegal first identifier line in file"});
    EXPECT_EQ(Logged(10269), std::vector<std::string>{"failed to read character set IR 9101"});
}

TEST_F(CharsetTest, SingleByteFile) {
    WriteMapping(9102, "ESC   -Z  \r\n"
                       "# a comment line\r\n"
                       "\r\n"
                       "0x1FF 0x41\r\n"
                       "not a mapping\r\n"
                       "0x41 0x0041\r\n"
                       "0x5C 0x00A5\r\n"
                       "0xE9 0x00E9\r\n"
                       "0xA4 0x20AC\r\n");
    const CCharset* cs = CCharset::GetInstance(9102);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->GetEscape(), "-Z");
    EXPECT_FALSE(cs->IsInitialG0());
    EXPECT_EQ(cs->GetG0(), CCharset::GetInstance(6));
    EXPECT_EQ(cs->GetG1(), cs);
    EXPECT_TRUE(IsOneBit(cs->GetBit()));
    EXPECT_EQ(Logged(10270),
              std::vector<std::string>{FilePath(9102) + ": illegal single-byte mapping skipped: 0x1FF 0x41"});
    EXPECT_EQ(Logged(10271), std::vector<std::string>{FilePath(9102) + ": 4 characters are mapped (1 additional)"});

    // The delimiter byte keeps its meaning even where the table has a yen sign.
    EXPECT_EQ(U(cs->Decode("A\\B", 3, '\\')), "A\\?");
    EXPECT_EQ(U(cs->Decode("A\\\xE9\xA4", -1, 0)), "A\u00A5\u00E9\u20AC");

    RG<char> out;
    EXPECT_TRUE(cs->EncodeChar(&out, 0x20AC)); // above 1023, from the map
    EXPECT_TRUE(cs->EncodeChar(&out, L'A'));
    EXPECT_TRUE(cs->EncodeChar(&out, 0x3A9)); // unmapped up to 1023: "?"
    EXPECT_FALSE(cs->EncodeChar(&out, 0x2603)); // unmapped above: nothing
    EXPECT_EQ(Bytes(out), "\xA4"
                          "A?");

    // A G1 set can write its upper half only.
    EXPECT_TRUE(CCharset::GetEncodableMask(0xE9) & cs->GetBit());
    EXPECT_TRUE(CCharset::GetEncodableMask(0x20AC) & cs->GetBit());
    EXPECT_FALSE(CCharset::GetEncodableMask(L'A') & cs->GetBit());
    EXPECT_FALSE(CCharset::GetEncodableMask(0xA5) & cs->GetBit());
}

// Each line's shape as the mapping reader has always taken it: "0x<code>",
// blanks, "0x<unit>", the rest of the line ignored; a line of another
// shape maps nothing, as sscanf's reading of "0x%lx 0x%lx" has it.
TEST_F(CharsetTest, MappingLineShapes) {
    struct SCase {
        const char* line;
        unsigned char code;
        wchar_t unit; // 0: the line maps nothing
    };
    const SCase cases[] = {
        {"0xA1 0x0391", 0xA1, 0x0391},
        {"0xA2\t0x0392   # a note after the unit", 0xA2, 0x0392},
        {"0xA3 0x0393garbage", 0xA3, 0x0393},
        {"0xA4 0x 0394", 0xA4, 0x0394}, // the unit's digits may follow blanks
        {"0xA5 0x0x0395", 0xA5, 0x0395}, // and a second "0x"
        {"0xA6 0x000000000396", 0xA6, 0x0396}, // more than eight digits
        {"0xA7 0x0397\r", 0xA7, 0x0397},
        {"0XA8 0x0398", 0xA8, 0},
        {" 0xA9 0x0399", 0xA9, 0},
        {"0xAA", 0xAA, 0},
        {"0xAB0x039B", 0xAB, 0},
        {"#0xAC 0x039C", 0xAC, 0},
        {"0xAD 0x039D", 0xAD, 0x039D}, // the last line, without its newline
    };
    std::string file = "ESC -Y\n";
    for (const SCase& c : cases) file += std::string(c.line) + (&c == std::end(cases) - 1 ? "" : "\n");
    WriteMapping(9106, file);
    const CCharset* cs = CCharset::GetInstance(9106);
    ASSERT_NE(cs, nullptr);
    for (const SCase& c : cases) {
        const char byte = static_cast<char>(c.code);
        const char* cursor = &byte;
        EXPECT_EQ(cs->DecodeChar(&cursor, 0), c.unit ? c.unit : L'?') << c.line;
    }
}

TEST_F(CharsetTest, LaterDoubleByteMappingsWin) {
    WriteMapping(9107, "ESC $(Q\n0x3021 0x4E9C\n0x3021 0x4E9D\n0x3022 0x4E9E\n0x3023 0x4E9E\n0x3024 0x4E00\n");
    const CCharset* cs = CCharset::GetInstance(9107);
    ASSERT_NE(cs, nullptr);
    const char bytes[] = "\x30\x21\x30\x22\x30\x23\x30\x24\x30\x25";
    const char* cursor = bytes;
    std::wstring decoded;
    for (int i = 0; i < 5; ++i) decoded += cs->DecodeChar(&cursor, 0);
    EXPECT_EQ(decoded, L"\u4E9D\u4E9E\u4E9E\u4E00?");
    RG<char> out;
    for (const wchar_t unit : {0x4E9C, 0x4E9D, 0x4E9E, 0x4E00}) EXPECT_TRUE(cs->EncodeChar(&out, unit)) << static_cast<int>(unit);
    EXPECT_FALSE(cs->EncodeChar(&out, 0x4E01));
    // Each unit written by its last code; a unit whose code was taken over
    // keeps its own.
    EXPECT_EQ(Bytes(out), "\x30\x21\x30\x21\x30\x23\x30\x24");
}

TEST_F(CharsetTest, KoreanFileStoresGrCodes) {
    WriteMapping(9103, "ESC $)C\n0x3021 0xAC00\n0x10000 0x41\n0x3022 0x10000\n");
    const CCharset* cs = CCharset::GetInstance(9103);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->GetG0(), CCharset::GetInstance(0));
    EXPECT_EQ(cs->GetG1(), cs);
    EXPECT_EQ(Logged(10272).size(), 2u);
    EXPECT_EQ(Logged(10273), std::vector<std::string>{FilePath(9103) + ": 1 characters are mapped"});

    const char bytes[] = "\xB0\xA1\x30\x21";
    const char* cursor = bytes;
    EXPECT_EQ(cs->DecodeChar(&cursor, 0), 0xAC00);
    EXPECT_EQ(cursor, bytes + 2);
    EXPECT_EQ(cs->DecodeChar(&cursor, 0), L'?'); // GL bytes are not a code of this set
    RG<char> out;
    EXPECT_TRUE(cs->EncodeChar(&out, 0xAC00));
    EXPECT_FALSE(cs->EncodeChar(&out, 0xAC01));
    EXPECT_EQ(Bytes(out), "\xB0\xA1");
    EXPECT_EQ(U(cs->Decode(bytes, 2, 0)), ""); // whole texts are not this set's business
    EXPECT_FALSE(cs->EncodeString(&out, L"x"));
    EXPECT_TRUE(CCharset::GetEncodableMask(0xAC00) & cs->GetBit());
}

TEST_F(CharsetTest, JapaneseFileStoresGlCodes) {
    WriteMapping(9104, "ESC $(Q\n0x3021 0x4E9C\n");
    const CCharset* cs = CCharset::GetInstance(9104);
    ASSERT_NE(cs, nullptr);
    const char* cursor = "\x30\x21";
    EXPECT_EQ(cs->DecodeChar(&cursor, 0), 0x4E9C);
    RG<char> out;
    EXPECT_TRUE(cs->EncodeChar(&out, 0x4E9C));
    EXPECT_EQ(Bytes(out), "\x30\x21");
}

TEST_F(CharsetTest, CodePageRepertoires) {
    EXPECT_TRUE(CCharset::IsCodePageRepertoire(192));
    EXPECT_TRUE(CCharset::IsCodePageRepertoire(18030));
    EXPECT_FALSE(CCharset::IsCodePageRepertoire(100));

    const CCharset* utf8 = CCharset::GetInstance(192);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(utf8->GetBit(), 1u);
    EXPECT_TRUE(utf8->IsInitialG0());
    EXPECT_TRUE(utf8->GetEscape().empty());
    EXPECT_EQ(utf8->GetG0(), utf8);
    const std::string text = "Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80";
    EXPECT_EQ(U(utf8->Decode(text.c_str(), -1, 0)), text);
    EXPECT_EQ(U(utf8->Decode("a\xC3", 2, 0)), "a\uFFFD"); // cut off
    RG<char> out{'s', 't', 'a', 'l', 'e'};
    EXPECT_TRUE(utf8->EncodeString(&out, CString::FromUtf8(text)));
    EXPECT_EQ(Bytes(out), text);

    const CCharset* gb = CCharset::GetInstance(18030);
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(U(gb->Decode("\xD6\xD0\x81\x30\x81\x30", -1, 0)), "\u4E2D\u0080");
    EXPECT_TRUE(gb->EncodeString(&out, L"\u4E2D\U0001F600"));
    EXPECT_EQ(Bytes(out), "\xD6\xD0\x94\x39\xFC\x36");

    // Single characters cannot be cut out of these texts.
    const char* cursor = "ab";
    EXPECT_EQ(utf8->DecodeChar(&cursor, 0), L'?');
    EXPECT_FALSE(utf8->EncodeChar(&out, L'a'));
    EXPECT_EQ(Logged(11652), std::vector<std::string>{"ISO_IR 192 can only be used as a single charset"});
    EXPECT_EQ(Logged(11653), std::vector<std::string>{"ISO_IR 192 can only be used as a single charset"});
}

TEST_F(CharsetTest, OneInstanceForAllThreads) {
    WriteMapping(9105, "ESC -W\n0xC0 0x00C0\n");
    std::vector<const CCharset*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = CCharset::GetInstance(9105); });
    for (std::thread& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(std::set<const CCharset*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(Logged(10266).size(), 1u); // the file was read once
}

} // namespace charset_test
