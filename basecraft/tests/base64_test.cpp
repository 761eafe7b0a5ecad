#include "basecraft/base64.h"

#include "basecraft/logstream.h"
#include "testsupport/tempdir.h"

#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

std::string Ascii(const _bstr_t& b) { return b.Str().ToUtf8(); }

// Random buffers of 0 to 300 bytes: the shortest and longest lengths, and
// random ones so that each of the three tail shapes occurs with many byte values.
std::vector<Bytes> RandomBuffers() {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 300);
    std::vector<int> lengths = {0, 1, 2, 3, 4, 5, 6, 299, 300};
    while (lengths.size() < 100) lengths.push_back(length(rng));
    std::vector<Bytes> buffers;
    for (int n : lengths) {
        Bytes b(static_cast<std::size_t>(n));
        for (BYTE& x : b) x = static_cast<BYTE>(byte(rng));
        buffers.push_back(b);
    }
    return buffers;
}

std::string Name(const NTest::CTempDir& dir, std::size_t i, const char* ext) { return dir / (std::to_string(i) + ext); }

// The log lines go to a private file for the test's lifetime.
class CBase64Log : public ::testing::Test {
protected:
    std::string Log() const { return m_capture.Text(); }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_capture{m_dir / "log.txt"};
};

// coreutils encodes what we decode and decodes what we encode, so that a
// fault in one of our directions cannot hide one in the other.
TEST(Base64, AgreesWithCoreutilsBothWays) {
    NTest::CTempDir dir;
    const auto buffers = RandomBuffers();
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        NTest::WriteFile(Name(dir, i, ".bin"), std::string(buffers[i].begin(), buffers[i].end()));
        NTest::WriteFile(Name(dir, i, ".ours"),
                         Ascii(NGBase64::Encode(buffers[i].data(), static_cast<int>(buffers[i].size()))));
    }
    ASSERT_EQ(NTest::Run("cd '" + dir.Path() + "' && for i in $(seq 0 " + std::to_string(buffers.size() - 1) +
                         "); do base64 -w0 $i.bin > $i.b64 && base64 -d $i.ours > $i.back || exit 1; done"),
              0);

    for (std::size_t i = 0; i < buffers.size(); ++i) {
        const std::string label = "buffer " + std::to_string(i) + " of " + std::to_string(buffers[i].size()) + " bytes";
        const std::string theirs = NTest::ReadFile(Name(dir, i, ".b64"));
        EXPECT_EQ(NTest::ReadFile(Name(dir, i, ".ours")), theirs) << label;
        EXPECT_EQ(NTest::ReadFile(Name(dir, i, ".back")), std::string(buffers[i].begin(), buffers[i].end())) << label;

        const _bstr_t text(CString::FromUtf8(theirs));
        const unsigned int n = NGBase64::GetDecodedLength(text);
        ASSERT_EQ(n, buffers[i].size()) << label;
        // One guard byte past the end shows that nothing beyond length is written.
        Bytes out(n + 1, 0xA5);
        ASSERT_TRUE(NGBase64::Decode(text, out.data(), static_cast<int>(n))) << label;
        EXPECT_EQ(out.back(), 0xA5) << label;
        out.pop_back();
        EXPECT_EQ(out, buffers[i]) << label;
    }
}

TEST(Base64, PaddingOfShortInputs) {
    const BYTE data[] = {'M', 'a', 'n'};
    EXPECT_EQ(Ascii(NGBase64::Encode(data, 1)), "TQ==");
    EXPECT_EQ(Ascii(NGBase64::Encode(data, 2)), "TWE=");
    EXPECT_EQ(Ascii(NGBase64::Encode(data, 3)), "TWFu");
    EXPECT_EQ(Ascii(NGBase64::Encode(data, 0)), "");
    EXPECT_EQ(Ascii(NGBase64::Encode(nullptr, 5)), "");
    EXPECT_EQ(Ascii(NGBase64::Encode(data, -1)), "");
}

TEST(Base64, DecodedLength) {
    const struct {
        const wchar_t* text;
        unsigned int length;
    } cases[] = {
        {L"", 0},    {L"TQ==", 1},  {L"TWE=", 2}, {L"TWFu", 3}, {L"TWFuTQ==", 4},
        {L"TWF", 0}, {L"TWFuT", 0}, {L"====", 1}, {L"AB=C", 2}, {L"*$%&", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NGBase64::GetDecodedLength(_bstr_t(c.text)), c.length) << CString(c.text).ToUtf8();
}

TEST_F(CBase64Log, WrongLengthIsRefusedAndLogged) {
    BYTE out[4] = {1, 2, 3, 4};
    EXPECT_FALSE(NGBase64::Decode(_bstr_t(L"TWE="), out, 3));
    EXPECT_FALSE(NGBase64::Decode(_bstr_t(L"TWE="), out, 1));
    EXPECT_FALSE(NGBase64::Decode(_bstr_t(L"TWE"), out, 2));
    EXPECT_FALSE(NGBase64::Decode(_bstr_t(L"TWE="), out, -2));
    EXPECT_FALSE(NGBase64::Decode(_bstr_t(L"TWE="), nullptr, 2));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
    const std::string log = Log();
    std::size_t count = 0;
    for (std::size_t p = 0; (p = log.find(":10524] incorrect base64 length\n", p)) != std::string::npos; ++p) ++count;
    EXPECT_EQ(count, 5u) << log;
    EXPECT_NE(log.find("<E>"), std::string::npos) << log;
}

TEST_F(CBase64Log, ForeignCharacterIsRefusedAndLogged) {
    // The bad character sits in the last group: the first group must not
    // have been written either.
    for (const wchar_t* text : {L"TWFuT*E=", L"TWFuTW\u00e9=", L"TWFu TE=", L"TWFuTW\n="}) {
        BYTE out[5] = {9, 9, 9, 9, 9};
        EXPECT_FALSE(NGBase64::Decode(_bstr_t(text), out, 5)) << CString(text).ToUtf8();
        EXPECT_EQ(Bytes(out, out + 5), Bytes(5, 9));
    }
    EXPECT_NE(Log().find(":10525] invalid character in base64"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("10524"), std::string::npos);
}

TEST_F(CBase64Log, EmptyTextDecodesToNothing) {
    EXPECT_TRUE(NGBase64::Decode(_bstr_t(L""), nullptr, 0));
    EXPECT_EQ(Log(), "");
}

TEST_F(CBase64Log, OverlongInputIsRefusedBeforeItIsRead) {
    // 0x20000000 groups and more are refused on the length alone: the one
    // real byte here is never read past.
    const BYTE one = 0;
    EXPECT_EQ(Ascii(NGBase64::Encode(&one, INT_MAX)), "");
    EXPECT_EQ(Ascii(NGBase64::Encode(&one, 0x20000000 * 3 - 2)), "");
    EXPECT_NE(Log().find(":10526] base64: string too long"), std::string::npos) << Log();
}

} // namespace
