// The stream on hand-made bytes: transfer-syntax guessing, element heads
// with odd and newer VRs, sets and sequences with their recovery rules,
// values left in the file, lengths that the data cannot hold, and the
// writer's padding, head forms, group lengths, sequences and preamble.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "tagstream/other.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

using namespace NDcm;

namespace {

// The braces build the string from a list of characters, so zero bytes are kept. 0x0102 becomes 02
// 01 in little endian and 01 02 in big endian; bits above the lowest 16 are dropped.
std::string U16(unsigned v, bool little = true) {
    return little ? std::string{char(v & 0xFF), char(v >> 8 & 0xFF)} : std::string{char(v >> 8 & 0xFF), char(v & 0xFF)};
}
// The halves change places along with their bytes: 70000 is 0x00011170 and becomes 70 11 01 00, or
// 00 01 11 70 in big endian.
std::string U32(unsigned v, bool little = true) {
    return little ? U16(v & 0xFFFF) + U16(v >> 16) : U16(v >> 16, false) + U16(v & 0xFFFF, false);
}
// A tag is two 16-bit numbers, each swapped by itself, and the group comes first in either byte
// order. It cannot be written as one 32-bit number.
std::string Tag(unsigned group, unsigned elem, bool little = true) { return U16(group, little) + U16(elem, little); }

// An explicit little-endian element; long VRs get the 32-bit length.
std::string Explicit(unsigned group, unsigned elem, const std::string& vr, const std::string& value,
                     unsigned length = 0xFFFFFFFEu) {
    // 0xFFFFFFFE stands for "take the size of the value". That leaves 0xFFFFFFFF free for an
    // undefined length and any other number for a length that does not match the bytes.
    const unsigned n = length == 0xFFFFFFFEu ? static_cast<unsigned>(value.size()) : length;
    // The two letters are packed with the first in the low byte, so "OB" gives 0x424F. Asking the
    // toolkit which VRs are long keeps these heads in step with what the reader expects.
    const bool isLong = CValue::IsLongVR(static_cast<EVR>(vr[0] | vr[1] << 8));
    // Long VRs have two reserved zero bytes before the 32-bit length, which makes a head of 12
    // bytes; the others have a 16-bit length and a head of 8.
    return Tag(group, elem) + vr + (isLong ? std::string(2, '\0') + U32(n) : U16(n)) + value;
}
// Implicit heads name no VR: tag and 32-bit length, 8 bytes for every element. The length argument
// works as in Explicit.
std::string Implicit(unsigned group, unsigned elem, const std::string& value, unsigned length = 0xFFFFFFFEu) {
    return Tag(group, elem) + U32(length == 0xFFFFFFFEu ? static_cast<unsigned>(value.size()) : length) + value;
}

// Writing leaves the position at the end, so without the seek a reader would find no data.
std::shared_ptr<CMemFile2> Memory(const std::string& bytes) {
    auto file = std::make_shared<CMemFile2>();
    file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file->SeekToBegin();
    return file;
}

// Built from pointer and length because the bytes contain zeros, at which a plain C string would
// end.
std::string Contents(CMemFile2& file) {
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<std::size_t>(file.GetLength()));
}

class Stream : public ::testing::Test {
protected:
    // Reads the bytes as a data set in the transfer syntax.
    bool ReadSet(const std::string& bytes, const CGUID& ts, CSet* set, unsigned length = 0xFFFFFFFF,
                 CTag stop = CTag()) {
        // Each call makes a new stream, so nothing carries over between two reads in one test. The
        // default length 0xFFFFFFFF means undefined: read until the data ends.
        CStrm strm(CStrm::modeRead, Memory(bytes));
        strm.SetTransferSyntax(ts);
        return strm.ReadSet(set, length, stop);
    }
    // Writes the set in the transfer syntax; the bytes.
    std::string Write(const CSet& set, const CGUID& ts, bool* ok = nullptr) {
        auto file = std::make_shared<CMemFile2>();
        CStrm strm(CStrm::modeWrite, file);
        strm.SetTransferSyntax(ts);
        // The bytes are collected while the stream still exists, so WriteSet must have handed over
        // everything by the time it returns.
        const bool written = strm.WriteSet(set);
        if (ok) *ok = written;
        return Contents(*file);
    }

    // The order of these two members matters: the log file lies in the directory, so the directory
    // has to be made first and removed last.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(Stream, GuessesTheTransferSyntaxOfFilesWithoutMeta) {
    // Ten characters; the big-endian rows below write that length by hand.
    const std::string cs = "ISO_IR 100";
    const struct {
        const char* name;
        std::string bytes;
        const CGUID& expected;
    } cases[] = {
        {"implicit little", Implicit(0x0008, 0x0005, cs), uidTSImplicitLittleEndian},
        {"explicit little", Explicit(0x0008, 0x0005, "CS", cs), uidTSExplicitLittleEndian},
        {"implicit big", Tag(0x0008, 0x0005, false) + U32(10, false) + cs, uidTSOstrelImplicitBigEndian},
        {"explicit big", Tag(0x0008, 0x0005, false) + "CS" + U16(10, false) + cs, uidTSExplicitBigEndian},
        {"command group", Implicit(0x0000, 0x0000, U32(56)), uidTSImplicitLittleEndian},
    };
    for (const auto& c : cases) {
        // The zeros give the guess more bytes than the one short element, as a real file would.
        CStrm strm(CStrm::modeRead, Memory(c.bytes + std::string(64, '\0')));
        ASSERT_TRUE(strm.GuessTransfer()) << c.name;
        EXPECT_TRUE(strm.GetTransferSyntax() == c.expected) << c.name;
        // Guessing must put the position back, or the read that follows would start inside the
        // first element.
        EXPECT_EQ(strm.GetPosition(), 0u) << c.name;
    }
    // Three bytes do not even hold a tag, so there is nothing to guess from.
    CStrm tooShort(CStrm::modeRead, Memory("abc"));
    EXPECT_FALSE(tooShort.GuessTransfer());
}

TEST_F(Stream, ElementHeadsAndTheirVRs) {
    CSet set;
    // The newer long VRs carry 32-bit lengths: a value above 64 KiB and
    // what follows it are read whole.
    const std::string longText(70000, 'u');
    // Two kinds of unknown VR are mixed in: "OT" on tags that are not private and "XY" on a
    // private one. Both are made of letters, and reading goes on past them with a log line each.
    const std::string bytes = Explicit(0x0008, 0x0119, "UC", "A\\B ") + Explicit(0x0008, 0x0120, "UR", "http://x/ ") +
                              Explicit(0x0010, 0x0010, "OT", "AB") +
                              Explicit(0x0018, 0x9219, "OD", std::string(8, '\0')) +
                              Explicit(0x0040, 0xA160, "UT", longText) +
                              Explicit(0x0066, 0x0040, "OL", U32(7) + U32(9)) + Explicit(0x0071, 0x0010, "LO", "ACME") +
                              Explicit(0x0071, 0x1001, "XY", "PRIV") + Explicit(0x7FE0, 0x0010, "OT", "");
    ASSERT_TRUE(ReadSet(bytes, uidTSExplicitLittleEndian, &set));
    // The padding space is gone, while the backslash between the two values stays.
    EXPECT_EQ(set.GetString(CTag(0x0008, 0x0119)), CString(L"A\\B"));
    EXPECT_EQ(set.FindValue(CTag(0x0008, 0x0120))->GetVR(), EVR_UR);
    EXPECT_EQ(set.FindValue(tagPatientName)->GetVR(), EVR_LT);
    EXPECT_EQ(set.FindValue(CTag(0x0018, 0x9219))->GetVR(), EVR_OD);
    // 70000 does not fit into 16 bits; a reader taking a short length here would get 4464 and lose
    // its place in the data.
    EXPECT_EQ(set.GetString(CTag(0x0040, 0xA160)).GetLength(), 70000);
    RG<unsigned int> longs;
    ASSERT_TRUE(set.FindValue(CTag(0x0066, 0x0040))->Get(&longs));
    ASSERT_EQ(longs.GetSize(), 2);
    EXPECT_EQ(longs[1], 9u);
    // The set is passed along for the private tag, whose block is reserved by the "ACME" element
    // read just before it.
    EXPECT_EQ(set.FindValue(CTag(0x0071, 0x1001), &set)->GetVR(), EVR_UN);
    EXPECT_EQ(m_log.Logged(10320).size(), 3u); // OT twice, XY once

    CSet illegal;
    // The VR bytes 01 02 are not letters. Unlike "XY" above, this ends the read with an error.
    EXPECT_FALSE(ReadSet(Tag(0x0008, 0x0060) + "\x01\x02" + U16(2) + "MR", uidTSExplicitLittleEndian, &illegal));
    EXPECT_EQ(m_log.Count({"illegal VR: "}), 1);
}

TEST_F(Stream, SetsSequencesAndTheirEnds) {
    // An item of undefined length, which only its closing delimiter ends.
    const auto item = [](const std::string& content) {
        return Tag(0xFFFE, 0xE000) + U32(0xFFFFFFFF) + content + Tag(0xFFFE, 0xE00D) + U32(0);
    };
    // The length given to the string constructor keeps the zero that pads the UID to an even size.
    // Built this way the sequence takes 44 bytes: 8 for its head, 28 for the item and 8 for the
    // delimiter.
    const std::string sequence =
        Implicit(0x0008, 0x1140, item(Implicit(0x0008, 0x1150, std::string("1.2\0", 4))), 0xFFFFFFFF) +
        Tag(0xFFFE, 0xE0DD) + U32(0);
    // An unknown private tag of undefined length in implicit VR is a sequence.
    const std::string privateSequence = Implicit(0x0029, 0x0010, "ACME") +
                                        Implicit(0x0029, 0x1001, item(""), 0xFFFFFFFF) + Tag(0xFFFE, 0xE0DD) + U32(0);
    // Stands behind the sequences as the element to stop at, and must not end up in the set.
    const std::string pixels = Implicit(0x7FE0, 0x0010, "ab");
    CSet set;
    ASSERT_TRUE(
        ReadSet(sequence + privateSequence + pixels, uidTSImplicitLittleEndian, &set, 0xFFFFFFFF, tagPixelData));
    ASSERT_NE(set.GetSequence(CTag(0x0008, 0x1140)), nullptr);
    EXPECT_EQ(set.GetSequence(CTag(0x0008, 0x1140))->GetAt(0).GetString(CTag(0x0008, 0x1150)), CString(L"1.2"));
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x1001), &set)->GetVR(), EVR_SQ);
    EXPECT_EQ(set.FindValue(tagPixelData), nullptr); // stopped before it

    // Stopping leaves the stream at the pixel data's head.
    CStrm strm(CStrm::modeRead, Memory(sequence + pixels));
    strm.SetTransferSyntax(uidTSImplicitLittleEndian);
    CSet stopped;
    ASSERT_TRUE(strm.ReadSet(&stopped, 0xFFFFFFFF, tagPixelData));
    // The reader has to look at a head to recognise the stop tag, so it must go back by that head:
    // the position is 44, not 52.
    EXPECT_EQ(strm.GetPosition(), sequence.size());

    // A defined length that the last element overruns.
    const std::string two = Implicit(0x0008, 0x0060, "MR") + Implicit(0x0008, 0x0070, "ACME");
    CSet overrun;
    EXPECT_FALSE(ReadSet(two, uidTSImplicitLittleEndian, &overrun, 12));
    EXPECT_EQ(m_log.Count({"set exceeded length"}), 1);

    // Zeros after the data: a short run is padding, a long one is not data.
    CSet padded, broken;
    // Still a success, with one log line and no additional element made from the zeros.
    EXPECT_TRUE(ReadSet(two + std::string(500, '\0'), uidTSImplicitLittleEndian, &padded));
    EXPECT_EQ(padded.GetSize(), 2);
    EXPECT_EQ(m_log.Logged(10354).size(), 1u);
    // Zeros read as elements would be (0000, 0000) with length 0, over and over; a run of this
    // size makes the read fail instead.
    EXPECT_FALSE(ReadSet(two + std::string(2000, '\0'), uidTSImplicitLittleEndian, &broken));
    EXPECT_EQ(m_log.Logged(10355).size(), 1u);

    // A head cut short is no end of data.
    CSet cut;
    // Five bytes are left, a tag and one byte of its length, where an implicit head needs eight.
    // Only an end exactly between elements counts as the end of the data.
    EXPECT_FALSE(ReadSet(two + Tag(0x0010, 0x0010) + "\x04", uidTSImplicitLittleEndian, &cut));
}

TEST_F(Stream, NumberListsOfAnOddLength) {
    CSet set;
    // Five bytes for 16-bit numbers: FF FF is -1, 02 00 is 2, and the single 07 is left over. The
    // second element starts right behind it, at an odd offset.
    ASSERT_TRUE(ReadSet(Explicit(0x0028, 0x0106, "SS", std::string("\xFF\xFF\x02\x00\x07", 5)) +
                            Explicit(0x0028, 0x0107, "SS", U16(3)),
                        uidTSExplicitLittleEndian, &set));
    RG<int> values;
    ASSERT_TRUE(set.FindValue(CTag(0x0028, 0x0106))->Get(&values));
    // The leftover byte is dropped and logged, not made into a third number.
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_EQ(values[0], -1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(m_log.Logged(13308).size(), 1u);
    EXPECT_NE(set.FindValue(CTag(0x0028, 0x0107)), nullptr); // read on from the element's end
}

TEST_F(Stream, LargeBinaryValuesStayInTheirFile) {
    const std::string path = m_dir / "values.dcm";
    // The sizes sit at the limit: 131072 bytes, or 128 KiB, are still read into memory, while the
    // next even size, 131074, is left in the file.
    NTest::WriteFile(path, Explicit(0x0009, 0x0010, "LO", "ACME") +
                               Explicit(0x0009, 0x1001, "OB", std::string(131072, 'a')) +
                               Explicit(0x0009, 0x1002, "OB", std::string(131073, 'b') + '\0'));
    // Opened by path, because only a value that comes from a file on disk can be left there. The
    // stream stays open while the values are used below.
    CStrm strm(CStrm::modeRead);
    ASSERT_TRUE(strm.Open(CString::FromUtf8(path)));
    strm.SetTransferSyntax(uidTSExplicitLittleEndian);
    CSet set;
    ASSERT_TRUE(strm.ReadSet(&set, 0xFFFFFFFF));
    // Private elements again, so the lookups get the set as well.
    const COther* small = set.FindValue(CTag(0x0009, 0x1001), &set)->GetOther();
    const COther* large = set.FindValue(CTag(0x0009, 0x1002), &set)->GetOther();
    EXPECT_TRUE(small->IsReadIntoMemory());
    EXPECT_FALSE(large->IsReadIntoMemory());
    EXPECT_EQ(large->GetLength(), 131074u);
    // Index 131072 is the last real byte, just before the zero pad. Reaching it shows that a value
    // left in the file is fetched from the right offset and in full.
    EXPECT_EQ(large->GetLittleEndianFileStore(false).GetData()[131072], 'b');
}

// Lengths from the data that the data cannot hold are refused at once,
// before any memory is taken for them.
TEST_F(Stream, SequencesNestedWithoutEndAreRefused) {
    // Referenced Series Sequence items, each holding the next sequence.
    const auto nested = [](int depth) {
        // All levels close with the same bytes, so appending them in the order of opening gives a
        // correct nesting.
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            // Each level costs 16 bytes here and 16 for closing; the 200000 levels below come to
            // about 6.4 MB of well-formed data, in which the depth alone is wrong.
            open += Tag(0x0008, 0x1115) + U32(0xFFFFFFFF) + Tag(0xFFFE, 0xE000) + U32(0xFFFFFFFF);
            close += Tag(0xFFFE, 0xE00D) + U32(0) + Tag(0xFFFE, 0xE0DD) + U32(0);
        }
        return open + Implicit(0x0020, 0x000E, std::string("1.2\0", 4)) + close;
    };
    CSet deep;
    // Below the limit of 128, so it must be read without a word in the log.
    EXPECT_TRUE(ReadSet(nested(100), uidTSImplicitLittleEndian, &deep));
    EXPECT_TRUE(m_log.Logged(13309).empty());
    // Enough levels to exhaust the stack of a reader that recursed into them all.
    CSet hostile;
    EXPECT_FALSE(ReadSet(nested(200000), uidTSImplicitLittleEndian, &hostile));
    // Compares the whole list, which also proves that the message comes once.
    EXPECT_EQ(m_log.Logged(13309), std::vector<std::string>{"sequences nested deeper than 128 levels"});
    // One refusal is one line, not one for each level it unwinds.
    EXPECT_EQ(m_log.Logged(10359).size(), 1u);
}

TEST_F(Stream, LengthsBeyondTheDataAreRefused) {
    // The lengths are close to 2 and 4 GiB. 0x7FFFFFF0 is still positive as a signed 32-bit number
    // and 0xFFFFFFF0 is not, so both kinds of overflow in a check would show. Neither equals
    // 0xFFFFFFFF, so they count as defined lengths.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", Explicit(0x0010, 0x4000, "UT", "short", 0x7FFFFFF0)},
        {"binary", Explicit(0x0009, 0x1001, "OB", "short", 0xFFFFFFF0)},
        {"numbers", Explicit(0x0018, 0x9219, "OD", "short", 0xFFFFFFF0)},
        {"sequence item", Explicit(0x0008, 0x1140, "SQ", Tag(0xFFFE, 0xE000) + U32(0x7FFFFFF0) + "x", 0xFFFFFFFF)},
        {"native pixels", Explicit(0x0028, 0x0100, "US", U16(16)) + Explicit(0x7FE0, 0x0010, "OW", "xx", 0xFFFFFFF0)},
    };
    for (const auto& c : cases) {
        const std::string path = m_dir / "hostile.dcm";
        NTest::WriteFile(path, c.bytes);
        // Large values take another path when they come from disk, where they may be left in the
        // file, so the length has to be checked on both.
        for (bool fromDisk : {false, true}) {
            CStrm strm(CStrm::modeRead);
            // GoogleTest's assertion macros are made to stand in an if without braces; the else
            // still belongs to this if.
            if (fromDisk)
                ASSERT_TRUE(strm.Open(CString::FromUtf8(path)));
            else
                strm.Attach(Memory(c.bytes));
            strm.SetTransferSyntax(uidTSExplicitLittleEndian);
            CSet set;
            // The steady clock does not jump when the system time is set. Two seconds is far more
            // than a refusal takes, but filling gigabytes would go over it.
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(strm.ReadSet(&set, 0xFFFFFFFF)) << c.name << (fromDisk ? " on disk" : " in memory");
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
        }
    }
}

TEST_F(Stream, MetaInformation) {
    // 128 bytes of preamble and the four letters, so the meta group starts at offset 132.
    const std::string preamble = std::string(128, '\0') + "DICM";
    const std::string ts = std::string("1.2.840.10008.1.2.1") + '\0';
    // Has no (0002, 0000), the element that would tell where the group ends. Its two elements take
    // 14 and 28 bytes.
    const std::string group =
        Explicit(0x0002, 0x0001, "OB", std::string("\0\1", 2)) + Explicit(0x0002, 0x0010, "UI", ts);
    const std::string data = Explicit(0x0008, 0x0060, "CS", "MR");
    {
        // Without a group length: read up to the first element of another group.
        CStrm strm(CStrm::modeRead, Memory(preamble + group + data));
        PART10INFO info;
        ASSERT_TRUE(strm.ReadPart10Header(&info, nullptr));
        EXPECT_TRUE(info.m_transferSyntaxUID == uidTSExplicitLittleEndian);
        // 132 + 42 = 174: the head of (0008, 0060) was looked at to find the end of the group and
        // then given back.
        EXPECT_EQ(strm.GetPosition(), preamble.size() + group.size());
        EXPECT_EQ(m_log.Logged(10327).size(), 1u);
    }
    {
        // The unknown element comes first and the rest of the group is valid, so this element
        // alone causes the failure.
        CStrm strm(CStrm::modeRead, Memory(preamble + Explicit(0x0002, 0x0099, "UN", ts) + group + data));
        PART10INFO info;
        EXPECT_FALSE(strm.ReadPart10Header(&info, nullptr));
        EXPECT_EQ(m_log.Count({"(0002, 0099): part 10 header contains unknown element"}), 1);
    }
    {
        // A meta group that calls the data explicit when it is implicit.
        CStrm strm(CStrm::modeRead, Memory(preamble + group + Implicit(0x0008, 0x0060, "MR")));
        PART10INFO info;
        CSet set;
        ASSERT_TRUE(strm.ReadPart10Header(&info, nullptr));
        // The header has set explicit VR, but where a VR would stand the data has the length bytes
        // 02 00. The read must notice this and go on as implicit.
        ASSERT_TRUE(strm.ReadSet(&set, 0xFFFFFFFF));
        EXPECT_EQ(set.GetString(tagModality), CString(L"MR"));
    }
    // The zeros make the data longer than 132 bytes, so it is refused because the letters are not
    // at offset 128, not because it is short.
    CStrm notPart10(CStrm::modeRead, Memory(data + std::string(200, '\0')));
    EXPECT_FALSE(notPart10.IsPart10File());
    // Null is accepted for both arguments, and no info is needed to get the answer.
    EXPECT_FALSE(notPart10.ReadPart10Header(nullptr, nullptr));
}

TEST_F(Stream, WritesPaddedValuesInEachHeadForm) {
    CSet set;
    // The value 0 is a placeholder; the length is computed on writing. The expected 34 is 14 for
    // the UID, 8 for the empty modality and 12 for "ABC" with its pad.
    set.InsertValue(CTag(0x0008, 0x0000), 0u);
    set.InsertValue(CTag(0x0008, 0x0016), L"1.2.3");
    set.InsertValue(tagModality, L"");
    set.InsertValue(CTag(0x0008, 0x0070), L"ABC");
    // Group 0009 has nothing but its length, so the expected bytes leave the group out altogether.
    set.InsertValue(CTag(0x0009, 0x0000), 0u);
    const BYTE words[] = {1, 2, 3, 4};
    set.InsertValue(CTag(0x0028, 0x1201), std::make_unique<COther>(4, words));
    // The pads differ by VR: a zero byte after the UID and a space after the text. An empty value
    // gets none.
    const std::string expected = Explicit(0x0008, 0x0000, "UL", U32(34)) +
                                 Explicit(0x0008, 0x0016, "UI", std::string("1.2.3\0", 6)) +
                                 Explicit(0x0008, 0x0060, "CS", "") + Explicit(0x0008, 0x0070, "LO", "ABC ") +
                                 Explicit(0x0028, 0x1201, "OW", std::string("\1\2\3\4", 4));
    EXPECT_EQ(Write(set, uidTSExplicitLittleEndian), expected);
    // Big endian swaps OW words; an odd OB gets a zero pad.
    CSet other;
    const BYTE three[] = {7, 8, 9};
    // The same four bytes as above, now expected as 2 1 4 3. The OB value keeps its byte order,
    // and its length field says 4 because the pad is counted.
    other.InsertValue(CTag(0x0028, 0x1201), std::make_unique<COther>(4, words));
    other.InsertValue(CTag(0x0042, 0x0011), std::make_unique<COther>(3, three));
    EXPECT_EQ(Write(other, uidTSExplicitBigEndian), Tag(0x0028, 0x1201, false) + "OW" + std::string(2, '\0') +
                                                        U32(4, false) + "\2\1\4\3" + Tag(0x0042, 0x0011, false) + "OB" +
                                                        std::string(2, '\0') + U32(4, false) +
                                                        std::string("\7\x08\x09\0", 4));
    // Group 0000 is always implicit.
    CSet command;
    command.InsertValue(CTag(0x0000, 0x0100), 0x30u);
    // A head of 8 bytes without a VR, even though the stream was told to write explicit VR.
    EXPECT_EQ(Write(command, uidTSExplicitLittleEndian), Implicit(0x0000, 0x0100, U16(0x30)));
}

TEST_F(Stream, WritesWhatShortHeadsCannotCarry) {
    CSet set;
    RG<unsigned int> many;
    // 40000 numbers of 2 bytes make 80000 bytes, more than the 65535 that a US head can state.
    // This table goes out as OW, whose head has a 32-bit length.
    for (int i = 0; i < 40000; ++i) many.Add(static_cast<unsigned int>(i));
    CValue lut(EVR_US);
    lut.Set(many);
    set.InsertValueImpl(CTag(0x0028, 0x3006), &lut);
    const std::string written = Write(set, uidTSExplicitLittleEndian);
    EXPECT_EQ(written.substr(0, 12), Tag(0x0028, 0x3006) + "OW" + std::string(2, '\0') + U32(80000));
    EXPECT_EQ(written.size(), 80012u);

    // Any other value too long for a 2-byte length goes out as UN with the
    // long head, its numbers little endian in either byte order, and is read
    // back with its tag's own VR; the lengths computed in advance agree.
    const CTag comments(0x0020, 0x4000), lutData(0x0040, 0x9212);
    CSet lengthy;
    lengthy.InsertValue(CTag(0x0020, 0x0000), 0u);
    // An odd count, so that the pad to 70000 is part of every length checked below.
    lengthy.InsertValue(comments, CString(std::wstring(69999, L'x')));
    RG<double> reals;
    // 9000 numbers of 8 bytes make 72000, also beyond a 16-bit length.
    for (int i = 0; i < 9000; ++i) reals.Add(i + 0.5);
    CValue realValues(EVR_FD);
    realValues.Set(reals);
    lengthy.InsertValueImpl(lutData, &realValues);
    for (const bool little : {true, false}) {
        const CGUID& ts = little ? uidTSExplicitLittleEndian : uidTSExplicitBigEndian;
        bool ok = false;
        const std::string bytes = Write(lengthy, ts, &ok);
        ASSERT_TRUE(ok);
        // The group length has to use the long head and the pad: 12 + 70000 = 70012.
        EXPECT_EQ(bytes.substr(0, 12), Tag(0x0020, 0x0000, little) + "UL" + U16(4, little) + U32(70012, little));
        EXPECT_EQ(bytes.substr(12, 12), Tag(0x0020, 0x4000, little) + "UN" + std::string(2, '\0') + U32(70000, little));
        // The offsets add up as 12 for the group length element, 12 for the next head and 70000
        // for its value, which puts this head at 70024.
        EXPECT_EQ(bytes.substr(12 + 12 + 70000, 12),
                  Tag(0x0040, 0x9212, little) + "UN" + std::string(2, '\0') + U32(72000, little));
        double first = 0;
        // Copied because the number need not be aligned inside the string. The bytes are little
        // endian in both passes, so the same check serves for the big-endian syntax.
        std::memcpy(&first, bytes.data() + 12 + 12 + 70000 + 12, 8);
        EXPECT_EQ(first, 0.5);
        // A stream without a file can still compute lengths, since nothing is written.
        CStrm sizer(CStrm::modeWrite);
        sizer.SetTransferSyntax(ts);
        EXPECT_EQ(sizer.CalculateSetLength(lengthy), bytes.size());
        CSet read;
        ASSERT_TRUE(ReadSet(bytes, ts, &read));
        // The head said UN, so LT can only have come from the tag.
        EXPECT_EQ(read.FindValue(comments)->GetVR(), EVR_LT);
        EXPECT_EQ(read.GetString(comments), lengthy.GetString(comments));
        RG<double> back;
        ASSERT_TRUE(read.FindValue(lutData)->Get(&back));
        EXPECT_EQ(std::vector<double>(back.begin(), back.end()), std::vector<double>(reals.begin(), reals.end()));
    }
}

TEST_F(Stream, SequencesGetTheirLengthsInAdvance) {
    CSet set;
    auto sequence = std::make_unique<CSequence>();
    // Two empty items of 8 bytes each give the sequence a length of 16. Because the length is
    // known, neither the items nor the sequence get delimiters.
    sequence->InsertSet(0, std::make_unique<CSet>());
    sequence->InsertSet(1, std::make_unique<CSet>());
    set.InsertValue(tagReferencedImageSequence, std::move(sequence));
    EXPECT_EQ(Write(set, uidTSExplicitLittleEndian),
              Explicit(0x0008, 0x1140, "SQ", "", 16) + Tag(0xFFFE, 0xE000) + U32(0) + Tag(0xFFFE, 0xE000) + U32(0));
    CStrm explicitVR(CStrm::modeWrite);
    explicitVR.SetTransferSyntax(uidTSExplicitLittleEndian);
    // 12 for the long SQ head and 16 for the items, the same as the bytes written above.
    EXPECT_EQ(explicitVR.CalculateSetLength(set), 28u);
}

TEST_F(Stream, PreambleAndMetaGroup) {
    auto file = std::make_shared<CMemFile2>();
    CStrm strm(CStrm::modeWrite, file);
    PART10INFO info;
    info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.7");
    info.m_sopInstanceUID = CGUID(L"1.2.3");
    info.m_transferSyntaxUID = uidTSImplicitLittleEndian;
    // The meta group is written in explicit little endian whatever syntax it names; implicit is
    // chosen here to make the difference visible.
    ASSERT_TRUE(strm.WritePart10Header(info, L"ab"));
    const std::string bytes = Contents(*file);
    const std::string text = "Trevane Medical Systems/DICOM Part 10 file/ab\x1A";
    EXPECT_EQ(bytes.substr(0, text.size()), text);
    // After the text and its closing 0x1A byte, zeros must fill the preamble to exactly 128 bytes.
    EXPECT_EQ(bytes.substr(text.size(), 128 - text.size()), std::string(128 - text.size(), '\0'));
    EXPECT_EQ(bytes.substr(128, 4), "DICM");
    unsigned groupLength = 0;
    // The first element starts at 132 with a head of 8 bytes, so its value is at 140. It counts
    // what follows it, from offset 144 on.
    std::memcpy(&groupLength, bytes.data() + 140, 4);
    EXPECT_EQ(groupLength, bytes.size() - 144);
    // After the header the stream has switched to the named syntax, so a set can be written next
    // without setting it again.
    EXPECT_TRUE(strm.GetTransferSyntax() == uidTSImplicitLittleEndian);

    CStrm reader(CStrm::modeRead, Memory(bytes));
    PART10INFO read;
    ASSERT_TRUE(reader.ReadPart10Header(&read, nullptr));
    EXPECT_TRUE(read.m_sopInstanceUID == info.m_sopInstanceUID);
    EXPECT_EQ(reader.GetPosition(), bytes.size());
}

TEST_F(Stream, TextThatTheCharacterSetCannotHold) {
    CSet set;
    // A Chinese character in a set that names no character set, so only the default one is
    // available and cannot hold it.
    set.InsertValue(tagPatientName, L"\u4E2D");
    auto file = std::make_shared<CMemFile2>();
    CStrm strm(CStrm::modeWrite, file);
    strm.SetTransferSyntax(uidTSExplicitLittleEndian);
    // The write fails with one log line rather than putting out a replacement character.
    EXPECT_FALSE(strm.WriteElement(tagPatientName, *set.FindValue(tagPatientName), &set));
    EXPECT_EQ(m_log.Logged(10338).size(), 1u);
}

// Every VR the toolkit knows, the newer ones included, comes back as written.
TEST_F(Stream, NewerVRsRoundTrip) {
    CSet set;
    // The numbers are chosen to break a type that is too narrow: 4000000000 does not fit a signed
    // 32-bit number, nor 18000000000000000000 a signed 64-bit one. Two of the texts also have an
    // odd length, so their pad has to disappear again on reading.
    const struct {
        CTag tag;
        EVR vr;
        const wchar_t* text;
    } values[] = {
        {CTag(0x0008, 0x0119), EVR_UC, L"a long code value\\second"},
        {CTag(0x0008, 0x0120), EVR_UR, L"http://example.org/a b"},
        {CTag(0x0066, 0x0022), EVR_OD, L"1.5\\-2.25"},
        {CTag(0x0066, 0x0040), EVR_OL, L"7\\4000000000"},
        {CTag(0x0072, 0x0081), EVR_OV, L"18000000000000000000"},
        {CTag(0x0072, 0x0082), EVR_SV, L"-9000000000000000000"},
        {CTag(0x0072, 0x0083), EVR_UV, L"1\\2"},
    };
    for (const auto& v : values) {
        // The VR has to be known before the text is set, because it decides how the text is turned
        // into numbers.
        CValue value(v.vr);
        ASSERT_TRUE(value.Set(CString(v.text)));
        set.InsertValueImpl(v.tag, &value);
    }
    // Big endian tests the swapping of 4-byte and 8-byte numbers. Implicit carries no VR at all,
    // so the reader has to know these tags.
    for (const CGUID* ts : {&uidTSExplicitLittleEndian, &uidTSExplicitBigEndian, &uidTSImplicitLittleEndian}) {
        CSet read;
        ASSERT_TRUE(ReadSet(Write(set, *ts), *ts, &read));
        for (const auto& v : values) {
            const CValue* value = read.FindValue(v.tag);
            // Ends the test before a missing value is dereferenced.
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->GetUnformattedString(), CString(v.text)) << v.tag.ToString().ToUtf8();
        }
    }
}

} // namespace
