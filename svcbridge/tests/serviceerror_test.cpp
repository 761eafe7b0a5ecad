// Errors of a service: the bytes they travel as, the refusal of buffers a
// peer got wrong, and the user message made from a code's text.
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/littleendian.h"
#include "svcbridge/serviceerror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The length is passed along, so zero bytes inside the buffer are kept and a comparison covers the
// whole buffer, not just the part up to the first zero.
std::string Bytes(const ref_ptr<CSharedBuf>& buffer) {
    return std::string(static_cast<const char*>(buffer->GetData()), buffer->GetLength());
}

// The reference is held before the bytes are copied and passes to the caller. A test that hands
// the raw pointer of the returned temporary to Read can do so because the temporary lives until
// the end of that full expression.
ref_ptr<CSharedBuf> Buffer(const std::string& bytes) {
    auto* buffer = new CSharedBufNew(true, nullptr, static_cast<unsigned int>(bytes.size()));
    ref_ptr<CSharedBuf> held(buffer);
    if (!bytes.empty()) std::memcpy(buffer->GetWritableData(), bytes.data(), bytes.size());
    return held;
}

std::string U32(std::uint32_t value) {
    std::string bytes(4, '\0');
    NFieldKit::PutU32(bytes.data(), value);
    return bytes;
}

TEST(ServiceErrors, WrittenBytes) {
    ref_ptr<CSharedBuf> buffer;
    // Without texts an error is 8 bytes: the code, then the number of texts, here 0.
    CSError(12, {}).Write(&buffer);
    EXPECT_EQ(Bytes(buffer), U32(12) + U32(0));

    // The same buffer pointer is passed again, and the whole result is compared, so Write must
    // replace the earlier 8 bytes rather than append to them. The length before a text counts
    // bytes and includes the terminator: "ab" is 3 units of 2 bytes, which gives 6.
    CSError(3, {L"ab"}).Write(&buffer);
    EXPECT_EQ(Bytes(buffer), U32(3) + U32(1) + U32(6) + std::string("a\0b\0\0\0", 6));
    EXPECT_TRUE(buffer->IsBytes());
}

TEST(ServiceErrors, TextsComeBackWhateverTheirCharacters) {
    // Each text costs 4 bytes for its length plus 2 for each unit and the terminator. The empty
    // one therefore still takes 4 + 2, and "Müller" takes 4 + 14 for its 6 characters and
    // terminator.
    const RG<CString> texts{L"", L"Müller", L"山田^太郎", CString(L"\U0001F600 x")};
    ref_ptr<CSharedBuf> buffer;
    CSError(7, texts).Write(&buffer);
    CSError back;
    ASSERT_TRUE(back.Read(buffer.get()));
    EXPECT_EQ(back.GetCode(), 7u);
    ASSERT_EQ(back.GetTexts().GetSize(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.GetTexts()[i], texts[i]);
    // A character beyond the BMP takes two UTF-16 units.
    EXPECT_EQ(buffer->GetLength(), 8u + (4 + 2) + (4 + 14) + (4 + 12) + (4 + 10));

    // Reading again appends behind what the error holds.
    ASSERT_TRUE(back.Read(buffer.get()));
    EXPECT_EQ(back.GetTexts().GetSize(), 8);
}

// The last unit of a text is its terminator's place, and a zero inside ends it.
TEST(ServiceErrors, TextsEndAtTheirTerminatorsPlace) {
    CSError error;
    // The first text has 4 bytes, the units 0x6261 and 0x6463; the second unit is dropped although
    // it is not zero. The other text has the units x, 0 and y, and the y behind the zero is lost.
    ASSERT_TRUE(error.Read(
        Buffer(U32(1) + U32(2) + U32(4) + std::string("abcd", 4) + U32(6) + std::string("x\0\0\0y\0", 6)).get()));
    ASSERT_EQ(error.GetTexts().GetSize(), 2);
    EXPECT_EQ(error.GetTexts()[0], CString(L"\x6261"));
    EXPECT_EQ(error.GetTexts()[1], CString(L"x"));
}

TEST(ServiceErrors, NoBufferIsAnErrorWithoutCode) {
    // The error starts with a code and a text to show that reading no buffer clears both, whereas
    // reading a real buffer keeps the texts already there.
    CSError error(5, {L"x"});
    ASSERT_TRUE(error.Read(nullptr));
    EXPECT_EQ(error.GetCode(), 0xFFFFFFFFu);
    EXPECT_EQ(error.GetTexts().GetSize(), 0);
    // With neither code nor texts the message is empty, and it is made without calling the lookup
    // function, which is null here.
    EXPECT_EQ(error.CreateLocalizedError(nullptr), CString());
}

// What a peer may get wrong: each buffer is refused without reading or
// reserving beyond it.
TEST(ServiceErrors, BuffersAPeerGotWrongAreRefused) {
    const std::string good = U32(3) + U32(1) + U32(6) + std::string("a\0b\0\0\0", 6);
    // A refusal does not take back texts that were read before the fault, so textsKept is 1 where
    // the first text was whole. The count is held against the room first: a text needs at least 6
    // bytes, so "texts missing" claims 12 with only 10 left and keeps none. "ends inside a length"
    // has 15 left and gets as far as its second text.
    struct SCase {
        const char* what;
        std::string bytes;
        int textsKept;
    } cases[] = {
        {"shorter than the head", std::string("\1\0\0", 3), 0},
        {"a byte left over", good + "x", 1},
        {"ends inside a text", good.substr(0, good.size() - 1), 0},
        {"ends inside a length", U32(3) + U32(2) + U32(8) + std::string("a\0b\0c\0\0\0", 8) + std::string("\1\0\0", 3),
         1},
        {"length 0", U32(3) + U32(1) + U32(0), 0},
        {"length 1", U32(3) + U32(1) + U32(1) + "x", 0},
        {"odd length", U32(3) + U32(1) + U32(5) + std::string(5, 'a'), 0},
        {"length past the end", U32(3) + U32(1) + U32(0xFFFFFFFEu) + std::string(2, '\0'), 0},
        {"more texts than room for them", U32(3) + U32(0xFFFFFFFFu) + U32(2) + std::string(2, '\0'), 0},
        {"texts missing", U32(3) + U32(2) + U32(2) + std::string(2, '\0') + U32(2), 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new error for each case, because Read appends and texts kept from an earlier case
        // would spoil the count.
        CSError error;
        EXPECT_FALSE(error.Read(Buffer(c.bytes).get()));
        EXPECT_EQ(error.GetTexts().GetSize(), c.textsKept);
    }
}

// Lookup handed to CreateLocalizedError. An empty result means that the code has no text, which
// leads to the "Could not find error string" message.
CString Messages(unsigned long code) {
    switch (code) {
    case 1: return L"%1 failed: %2";
    case 2: return L"no placeholders";
    case 3: return L"%10|%1";
    default: return CString();
    }
}

TEST(ServiceErrors, LocalizedMessages) {
    // A placeholder without a text stays as it is, and texts without a placeholder are dropped.
    // 4294967294 shows that codes are printed unsigned, and it is the last one looked up:
    // 0xFFFFFFFF stands for no code and joins its texts with slashes.
    struct SCase {
        unsigned long code;
        RG<CString> texts;
        const wchar_t* expected;
    } cases[] = {
        {1, {L"send", L"timeout", L"ignored"}, L"send failed: timeout"},
        {1, {L"send"}, L"send failed: %2"},
        {2, {L"a", L"b"}, L"no placeholders"},
        // "%1" goes first, so "%10" takes the first text and keeps its 0.
        {3, {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"J"}, L"A0|A"},
        {99, {L"x"}, L"ERROR: Could not find error string for code 99"},
        {4294967294ul, {}, L"ERROR: Could not find error string for code 4294967294"},
        {0xFFFFFFFFul, {L"a", L"b", L"c"}, L"a/b/c"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CSError(c.code, c.texts).CreateLocalizedError(Messages), CString(c.expected));
    }
}

} // namespace
