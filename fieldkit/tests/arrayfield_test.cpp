// Fixed-count array fields: the slot bytes, the multiplicity check against
// a data set, reading into the elements and into a data set, and values of
// a DCMTK file carried through a block and shown again by dcmdump.
#include "basecraft/guidts.h"
#include "fieldkit/arrayfield.h"
#include "fieldkit/littleendian.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/value.h"
#include "testsupport/datasetdump.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

using US3 = CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[3], 3>;
using CS2 = CD_OSTREL_ARRAY<CD_OSTREL_CHAR<16>, char[2][16], 2>;
using XS3 = CD_OSTREL_ARRAY<CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int>, _OSTREL_XS[3], 3>;

const CTag kSubjectRelativePosition(0x0010, 0x0028); // US, VM 3
const CTag kPatientOrientation(0x0020, 0x0020); // CS, VM 2

std::vector<unsigned int> Values(const US3& field) { return {field[0], field[1], field[2]}; }

// dir is declared before log because the log file lives in it: members are built in this order and
// destroyed in reverse, so the directory outlasts the capture.
struct SLogged : ::testing::Test {
    NTest::CTempDir dir;
    NTest::CLogCapture log{dir / "log.txt"};
};

using ArrayFields = SLogged;

TEST_F(ArrayFields, MultiplicityAgainstTheDataSet) {
    // after is what the three elements, preset to 9, must hold. Surplus values are logged and
    // dropped with success, while too few fail and change nothing, so {8, 9} does not leave an 8
    // in the first element. 0x10001 is cut to 1 by the 16-bit element without a log line.
    struct SCase {
        const char* what;
        RG<unsigned int> values;
        bool emptyValue;
        int result, empty, logged;
        std::vector<unsigned int> after;
    } cases[] = {
        {"exactly N", {1, 2, 3}, false, 1, 0, 0, {1, 2, 3}},
        {"N + 1: the first N", {4, 5, 6, 7}, false, 1, 0, 1, {4, 5, 6}},
        {"low 16 bits kept", {0x10001, 2, 3}, false, 1, 0, 0, {1, 2, 3}},
        {"too few", {8, 9}, false, 0, 1, 1, {9, 9, 9}},
        {"an empty value", {}, true, 0, 1, 1, {9, 9, 9}},
        {"absent", {}, false, 0, 1, 0, {9, 9, 9}},
    };
    // Logged returns the lines since the start of the test, so each case is judged by how much the
    // list has grown.
    int loggedBefore = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSet set;
        // With neither branch taken the set stays without the element, which is the absent case:
        // it fails like an empty value but logs nothing.
        if (c.emptyValue) {
            set.InsertEmptyValue(kSubjectRelativePosition);
        } else if (!c.values.IsEmpty()) {
            ASSERT_TRUE(set.InsertValue(kSubjectRelativePosition, c.values));
        }
        US3 field;
        for (int i = 0; i < 3; ++i) field[i] = 9;
        // No case expects -1, so the check on empty also shows that ReadFromDICOM wrote it.
        int empty = -1;
        EXPECT_EQ(field.ReadFromDICOM(set, kSubjectRelativePosition, &empty), c.result);
        EXPECT_EQ(empty, c.empty);
        EXPECT_EQ(Values(field), c.after);
        const auto logged = log.Logged(10521);
        EXPECT_EQ(static_cast<int>(logged.size()) - loggedBefore, c.logged);
        loggedBefore = static_cast<int>(logged.size());
        for (const auto& line : logged) EXPECT_EQ(line, "Multiplicity differs from standard");
    }
}

TEST_F(ArrayFields, SlotsInPlaceWithoutVariableData) {
    US3 numbers;
    for (int i = 0; i < 3; ++i) numbers[i] = static_cast<unsigned int>(i + 1);
    EXPECT_EQ(numbers.GetFixedSize(), 6u);
    EXPECT_EQ(numbers.GetBufferSize(), 0u);
    unsigned char slot[6];
    // A starting offset other than 0 makes a change visible. These fields put nothing in the
    // variable area, so both writes take nullptr for it and must leave the 40 alone.
    unsigned long offset = 40;
    ASSERT_EQ(numbers.Write(slot, nullptr, &offset), 1);
    EXPECT_EQ(offset, 40u);
    EXPECT_EQ(std::vector<unsigned char>(slot, slot + 6), (std::vector<unsigned char>{1, 0, 2, 0, 3, 0}));

    CS2 texts;
    texts[0].SetText(L"Ä");
    texts[1].SetText(L"F");
    EXPECT_EQ(texts.GetFixedSize(), 32u);
    char bytes[32];
    // The fill of x shows that Write clears the tail of each text itself. Ä takes the two UTF-8
    // bytes C3 84, which leaves 14 zeros of its 16; F leaves 15.
    std::memset(bytes, 'x', sizeof bytes);
    ASSERT_EQ(texts.Write(bytes, nullptr, &offset), 1);
    EXPECT_EQ(std::string(bytes, 32), "\xC3\x84" + std::string(14, '\0') + "F" + std::string(15, '\0'));
    EXPECT_EQ(offset, 40u);

    // The sizes of the slot layouts.
    EXPECT_EQ((CD_OSTREL_ARRAY<CD_OSTREL_CHAR<64>, char[3][64], 3>().GetFixedSize()), 192u);
    EXPECT_EQ((CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[6][16], 6>().GetFixedSize()), 96u);
    EXPECT_EQ((CD_OSTREL_ARRAY<CD_OSTREL_NRS<12, int>, char[2][12], 2>().GetFixedSize()), 24u);
    EXPECT_EQ((CD_OSTREL_ARRAY<CD_OSTREL_NR<float, double>, float[2], 2>().GetFixedSize()), 8u);
    // Three 8-byte slots of flag, 16-bit value and unused bytes, though the values alone would
    // take 6.
    EXPECT_EQ(XS3().GetFixedSize(), 24u);
}

TEST_F(ArrayFields, ReadingFillsTheElementsAndOneElementOfTheSet) {
    CS2 texts;
    texts[0].SetText(L"A");
    char bytes[32];
    unsigned long offset = 0;
    texts.Write(bytes, nullptr, &offset);

    CS2 back;
    // The second slot is empty, so the read must replace this text with an empty one and not skip
    // the element.
    back[1].SetText(L"stale");
    CSet set;
    ASSERT_EQ(back.Read(bytes, {}, &set, kPatientOrientation), 1);
    EXPECT_TRUE(back.Equals(texts));
    RG<CString> values;
    ASSERT_TRUE(set.GetValue(kPatientOrientation, &values));
    // The empty second text still counts as a value, which keeps the multiplicity at 2 in the set.
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_EQ(values[0], CString(L"A"));
    EXPECT_EQ(values[1], CString());

    // Without a set, or with the tag that stands for none, only the elements.
    CS2 plain;
    CSet untouched;
    ASSERT_EQ(plain.Read(bytes, {}, &untouched, CD_OSTREL_BASE::kNoTag), 1);
    EXPECT_TRUE(plain.Equals(texts));
    EXPECT_EQ(untouched.FindValue(CD_OSTREL_BASE::kNoTag), nullptr);

    // Signed-or-unsigned elements become unsigned numbers taken unchanged.
    XS3 descriptor;
    CSet lut;
    lut.InsertValue(CTag(0x0028, 0x1101), RG<int>{256, 0, 16});
    int empty = -1;
    ASSERT_EQ(descriptor.ReadFromDICOM(lut, CTag(0x0028, 0x1101), &empty), 1);
    EXPECT_FALSE(descriptor[0].IsSigned());
    EXPECT_EQ(descriptor[0].GetValue(), 256);
    EXPECT_EQ(descriptor[2].GetValue(), 16);
}

// Each instantiation with an attribute of its representation and multiplicity.
struct SPeerElement {
    // Group in the upper 16 bits, element in the lower: 0x00100028 is (0010,0028).
    unsigned int tag;
    // Builds a new field at each call; the round trip needs one to write from and another to read
    // into.
    std::function<std::unique_ptr<CD_OSTREL_BASE>()> make;
    // A line in dump2dcm's input syntax, where one backslash parts two values. The four
    // backslashes between v1 and v3 in the source are two in the text, so the middle value there
    // is empty.
    const char* dump;
};

template <class F>
std::function<std::unique_ptr<CD_OSTREL_BASE>()> Make() {
    return [] { return std::make_unique<F>(); };
}

const std::vector<SPeerElement>& PeerElements() {
    static const std::vector<SPeerElement> elements{
        {0x00100028, Make<US3>(), "(0010,0028) US 7\\0\\65535"},
        {0x00181020, Make<CD_OSTREL_ARRAY<CD_OSTREL_CHAR<64>, char[3][64], 3>>(), "(0018,1020) LO [v1\\\\v3]"},
        {0x00160002, Make<CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[3][16], 3>>(),
         "(0016,0002) DS [0.64\\0.33\\-0.0015]"},
        {0x00160037, Make<CD_OSTREL_ARRAY<CD_OSTREL_NRS<12, int>, char[2][12], 2>>(), "(0016,0037) IS [-12\\40]"},
        {0x00181164, Make<CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[2][16], 2>>(), "(0018,1164) DS [0.1\\0.2]"},
        {0x0018106C, Make<CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[2], 2>>(),
         "(0018,106c) US 1\\2"},
        {0x00181310, Make<CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[4], 4>>(),
         "(0018,1310) US 0\\512\\512\\0"},
        {0x00182043, Make<CD_OSTREL_ARRAY<CD_OSTREL_NR<float, double>, float[2], 2>>(), "(0018,2043) FL 0.5\\-2.25"},
        {0x00189440, Make<CD_OSTREL_ARRAY<CD_OSTREL_NR<short int, int>, short[2], 2>>(),
         "(0018,9440) SS -32768\\32767"},
        {0x00200020, Make<CS2>(), "(0020,0020) CS [A\\F]"},
        {0x00200037, Make<CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[6][16], 6>>(),
         "(0020,0037) DS [1\\0\\0\\0\\0.5\\-1]"},
        {0x00281101, Make<XS3>(), "(0028,1101) US 4096\\0\\16"},
        {0x0040A132, Make<CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned int, unsigned int>, unsigned int[2], 2>>(),
         "(0040,a132) UL 1\\4294967295"},
    };
    return elements;
}

// The table supplies both the dump lines that dump2dcm turns into a file and the fields that carry
// each element from in to out. Comparing the listings of the two files then checks the result with
// a reader that does not share this code.
TEST_F(ArrayFields, ValuesOfADcmtkFileComeBackInDcmdump) {
    std::string dump = "(0002,0010) UI =LittleEndianExplicit\n(0008,0016) UI =SecondaryCaptureImageStorage\n"
                       "(0008,0018) UI [1.2.3.4]\n";
    for (const SPeerElement& e : PeerElements()) dump += std::string(e.dump) + "\n";
    NTest::WriteFile(dir / "in.dump", dump);
    const std::string original = dir / "original.dcm";
    ASSERT_EQ(NTest::Run("dump2dcm +te " + (dir / "in.dump") + " " + original), 0);

    CSet in;
    PART10INFO info;
    {
        CStrm strm(CStrm::modeRead);
        ASSERT_TRUE(strm.Open(CString::FromUtf8(original)) && strm.ReadPart10Header(&info, nullptr) &&
                    strm.ReadSet(&in, 0xFFFFFFFF));
    }
    CSet out;
    // These two UIDs have no row in the table, so they are copied directly; without them the
    // listings would differ.
    out.InsertValue(CTag(0x0008, 0x0016), in.GetString(CTag(0x0008, 0x0016)));
    out.InsertValue(CTag(0x0008, 0x0018), in.GetString(CTag(0x0008, 0x0018)));
    for (const SPeerElement& e : PeerElements()) {
        SCOPED_TRACE(e.dump);
        auto field = e.make();
        int empty = -1;
        ASSERT_EQ(field->ReadFromDICOM(in, CTag(e.tag), &empty), 1);
        // Filled with 0x55 so that a slot byte which Write leaves unset does not pass for zero
        // padding.
        std::vector<char> slot(field->GetFixedSize(), '\x55');
        unsigned long offset = 0;
        ASSERT_EQ(field->Write(slot.data(), nullptr, &offset), 1);
        auto read = e.make();
        ASSERT_EQ(read->Read(slot.data(), {}, &out, CTag(e.tag)), 1);
        EXPECT_TRUE(read->Equals(*field));
    }
    // The value count in each row equals its field's N, so no multiplicity line may appear.
    EXPECT_TRUE(log.Logged(10521).empty());

    const std::string copy = dir / "copy.dcm";
    {
        // The scope destroys the stream before the copy is listed below.
        CStrm strm(CStrm::modeWrite);
        // info still holds the original's header, which is reused here with the transfer syntax
        // set to the one the copy is written in.
        info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
        ASSERT_TRUE(strm.Open(CString::FromUtf8(copy)) && strm.WritePart10Header(info, CString()) &&
                    strm.WriteSet(out));
    }
    const std::string theirs = NTest::DataSetLines(original, "");
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(NTest::DataSetLines(copy, ""), theirs);
}

} // namespace
