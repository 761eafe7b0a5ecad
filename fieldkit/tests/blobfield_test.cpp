// Blob fields: byte and word counts, empty blobs, values from data sets,
// and blobs whose slot reaches past the block.
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/blobfield.h"
#include "fieldkit/littleendian.h"
#include "tagstream/other.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

const CTag kDocument(0x0042, 0x0011);
const CTag kRedPalette(0x0028, 0x1201);

// A missing buffer and one of length 0 both give an empty string, so tests that must tell them
// apart look at GetBuf.
std::string BufferBytes(const CD_OSTREL_OX& field) {
    const CSharedBuf* b = field.GetBuf();
    return b ? std::string(static_cast<const char*>(b->GetData()), b->GetLength()) : std::string();
}

TEST(BlobFields, WordsAreCountedInWords) {
    std::vector<char> area(64, '\0');
    std::memcpy(area.data() + 8, "\x01\x00\x02\x00\x03\x00", 6);
    unsigned char slot[8];
    // The slot is the offset into the variable area, then the count in elements: 3 words from
    // offset 8 are the 6 bytes copied there.
    NFieldKit::PutU32(slot, 8);
    NFieldKit::PutU32(slot + 4, 3);
    CD_OSTREL_OW words;
    CSet set;
    ASSERT_EQ(words.Read(slot, {area.data(), 64}, &set, kRedPalette), 1);
    ASSERT_NE(words.GetBuf(), nullptr);
    EXPECT_FALSE(words.GetBuf()->IsBytes());
    EXPECT_EQ(words.GetBuf()->GetCount(), 3u);
    EXPECT_EQ(BufferBytes(words), std::string("\x01\x00\x02\x00\x03\x00", 6));
    ASSERT_NE(set.GetOther(kRedPalette), nullptr);
    EXPECT_EQ(set.GetOther(kRedPalette)->GetLength(), 6u);

    // Written again: count 3, 6 bytes.
    unsigned long offset = 0;
    // Written to the area's second half, away from the source bytes at 8. The offset advances by
    // bytes while the slot keeps the count in words.
    ASSERT_EQ(words.Write(slot, area.data() + 32, &offset), 1);
    EXPECT_EQ(NFieldKit::GetU32(slot + 4), 3u);
    EXPECT_EQ(offset, 6u);

    // From a data set with 6 bytes: count 3.
    CD_OSTREL_OW fromSet;
    int empty = -1;
    ASSERT_EQ(fromSet.ReadFromDICOM(set, kRedPalette, &empty), 1);
    EXPECT_EQ(empty, 0);
    offset = 0;
    fromSet.Write(slot, area.data() + 32, &offset);
    EXPECT_EQ(NFieldKit::GetU32(slot + 4), 3u);
    EXPECT_EQ(std::string(area.data() + 32, 6), std::string("\x01\x00\x02\x00\x03\x00", 6));
}

TEST(BlobFields, ACountOf0DropsTheBufferAndStoresAnEmptyElement) {
    CD_OSTREL_OB bytes;
    // The field starts with a buffer of 4 bytes, so the null pointer after the read shows that the
    // old one was dropped.
    bytes.SetBuf(new CSharedBufNew(true, nullptr, 4));
    unsigned char slot[8] = {};
    CSet set;
    ASSERT_EQ(bytes.Read(slot, CDVariableArea(), &set, kDocument), 1);
    EXPECT_EQ(bytes.GetBuf(), nullptr);
    ASSERT_NE(set.FindValue(kDocument), nullptr);
    EXPECT_TRUE(set.FindValue(kDocument)->IsEmpty());
    // The tag that stands for none stores nothing.
    CSet untouched;
    bytes.Read(slot, CDVariableArea(), &untouched, CD_OSTREL_BASE::kNoTag);
    EXPECT_TRUE(untouched.IsEmpty());
}

TEST(BlobFields, TheGenericBlobCarriesItsElementKind) {
    std::vector<char> area(16, '\0');
    // The generic slot has 4 bytes more than the others: it begins with the element kind, 0 for
    // words, and the count moves to byte 8.
    unsigned char slot[12];
    CD_OSTREL_OX generic;
    auto* words = new CSharedBufNew(false, nullptr, 2);
    std::memcpy(words->GetWritableData(), "\x0A\x0B\x0C\x0D", 4);
    generic.SetBuf(words);
    unsigned long offset = 0;
    generic.Write(slot, area.data(), &offset);
    EXPECT_EQ(NFieldKit::GetU32(slot), 0u);
    EXPECT_EQ(NFieldKit::GetU32(slot + 8), 2u);
    CD_OSTREL_OX back;
    ASSERT_EQ(back.Read(slot, {area.data(), 16}, nullptr, CTag()), 1);
    EXPECT_FALSE(back.GetBuf()->IsBytes());
    EXPECT_EQ(BufferBytes(back), "\x0A\x0B\x0C\x0D");
    EXPECT_EQ(back.GetFixedSize(), 12u);
    // Blobs are never equal, not even to themselves.
    EXPECT_FALSE(back.Equals(back));
}

TEST(BlobFields, ReadsStayInsideTheBlock) {
    std::vector<char> area(16, 'x');
    unsigned char slot[8];
    CD_OSTREL_OW kept;
    kept.SetBuf(new CSharedBufNew(false, nullptr, 1));
    // In 16 bytes, 4 words from 10 would end at 18, and 9 words from 0 end at 18 although 9 itself
    // is below 16. The other two catch 32-bit sums that wrap: 17 + 2 * 0x7FFFFFFF becomes 15, and
    // 0xFFFFFFFF + 2 becomes 1, both seemingly inside the block.
    const struct { std::uint32_t offset, count; } cases[] = {{10, 4}, {17, 0x7FFFFFFF}, {0, 9}, {0xFFFFFFFF, 1}};
    for (const auto& c : cases) {
        NFieldKit::PutU32(slot, c.offset);
        NFieldKit::PutU32(slot + 4, c.count);
        CSet set;
        EXPECT_EQ(kept.Read(slot, {area.data(), 16}, &set, kRedPalette), 0);
        // Still the one word set before the loop: a refused read leaves the old buffer in place
        // and stores nothing in the set.
        EXPECT_EQ(kept.GetBuf()->GetLength(), 2u);
        EXPECT_TRUE(set.IsEmpty());
    }
}

TEST(BlobFields, ValuesFromADataSet) {
    CSet set;
    CD_OSTREL_OB bytes;
    int empty = -1;
    EXPECT_EQ(bytes.ReadFromDICOM(set, kDocument, &empty), 0);
    // For a blob an absent element gives 0 with empty 0; only an element that is there without
    // bytes gives 1 with empty 1.
    EXPECT_EQ(empty, 0);
    set.InsertValue(kDocument, std::make_unique<COther>(0));
    EXPECT_EQ(bytes.ReadFromDICOM(set, kDocument, &empty), 1);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(bytes.GetBufferSize(), 0u);
    const BYTE five[] = {1, 2, 3, 4, 5};
    set.InsertValue(kDocument, std::make_unique<COther>(5, five));
    EXPECT_EQ(bytes.ReadFromDICOM(set, kDocument, &empty), 1);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(BufferBytes(bytes), "\x01\x02\x03\x04\x05");
    // The size in the variable area is rounded up to an even number, so 5 bytes need 6, while the
    // buffer keeps its length of 5.
    EXPECT_EQ(bytes.GetBufferSize(), 6u);
}

} // namespace
