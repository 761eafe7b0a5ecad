// Multi-valued fields: element slots and their variable data in the
// variable area, reading into the list or into a data set, taking values
// from a data set, refusal of slots that reach past the block, and the UID
// list conversions.
#include "fieldkit/littleendian.h"
#include "fieldkit/uidlist.h"
#include "fieldkit/vmfield.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NDcm;

namespace {

template <class T, class... A>
void Append(CD_OSTREL_VM<T>* field, A... values) {
    (field->Add(std::make_unique<T>(values)), ...);
}

template <class T>
std::vector<CString> Texts(const CD_OSTREL_VM<T>& field) {
    std::vector<CString> texts;
    for (int i = 0; i < field.GetSize(); ++i) texts.push_back(field[i]->GetText());
    return texts;
}

// A variable area that starts out filled with a byte no writer puts there.
struct SArea {
    std::vector<char> bytes = std::vector<char>(512, '\xCC');
    unsigned char slot[8] = {};
    CDVariableArea View(unsigned long length) const { return {bytes.data(), length}; }
};

TEST(MultiValuedFields, EmptyListWritesItsOffsetAndNothingElse) {
    SArea a;
    CD_OSTREL_VM<CD_OSTREL_UI> empty;
    unsigned long offset = 40;
    ASSERT_EQ(empty.Write(a.slot, a.bytes.data(), &offset), 1);
    EXPECT_EQ(offset, 40u);
    EXPECT_EQ(NFieldKit::GetU32(a.slot), 40u);
    EXPECT_EQ(NFieldKit::GetU32(a.slot + 4), 0u);
    EXPECT_EQ(empty.GetBufferSize(), 0u);
    EXPECT_EQ(a.bytes[40], '\xCC');
}

TEST(MultiValuedFields, ElementSlotsArePaddedWithZerosToAMultipleOf8) {
    SArea a;
    CD_OSTREL_VM<CD_OSTREL_DT> three;
    Append(&three, L"20040315", L"20050101", L"20060606");
    EXPECT_EQ(three.GetBufferSize(), 80u);
    unsigned long offset = 8;
    ASSERT_EQ(three.Write(a.slot, a.bytes.data(), &offset), 1);
    EXPECT_EQ(offset, 8u + 80u);
    EXPECT_EQ(std::string(a.bytes.data() + 8 + 26, 8), std::string("20050101"));
    EXPECT_EQ(std::string(a.bytes.data() + 8 + 78, 2), std::string(2, '\0'));
    EXPECT_EQ(a.bytes[8 + 80], '\xCC');

    CD_OSTREL_VM<CD_OSTREL_DT> back;
    ASSERT_EQ(back.Read(a.slot, a.View(offset), nullptr, CTag()), 1);
    EXPECT_TRUE(back.Equals(three));
}

TEST(MultiValuedFields, ReadingAppendsToTheListOrGoesIntoADataSet) {
    SArea a;
    CD_OSTREL_VM<CD_OSTREL_CHAR<64>> names;
    Append(&names, L"a", L"");
    unsigned long offset = 0;
    names.Write(a.slot, a.bytes.data(), &offset);

    CD_OSTREL_VM<CD_OSTREL_CHAR<64>> twice;
    twice.Read(a.slot, a.View(offset), nullptr, CTag());
    twice.Read(a.slot, a.View(offset), nullptr, CTag());
    EXPECT_EQ(Texts(twice), (std::vector<CString>{L"a", L"", L"a", L""}));

    // Into a data set: one element of both values, the empty one included;
    // the list stays as it was.
    CSet set;
    const CTag otherIDs(0x0010, 0x1000);
    ASSERT_EQ(twice.Read(a.slot, a.View(offset), &set, otherIDs), 1);
    EXPECT_EQ(twice.GetSize(), 4);
    RG<CString> values;
    ASSERT_TRUE(set.GetValue(otherIDs, &values));
    EXPECT_EQ(values, (RG<CString>{L"a", L""}));

    // A count of 0 hands the data set an empty element, and the list nothing.
    CD_OSTREL_VM<CD_OSTREL_CHAR<64>>().Write(a.slot, a.bytes.data(), &offset);
    CD_OSTREL_VM<CD_OSTREL_CHAR<64>> none;
    none.Read(a.slot, a.View(offset), &set, otherIDs);
    none.Read(a.slot, a.View(offset), nullptr, CTag());
    ASSERT_NE(set.FindValue(otherIDs), nullptr);
    EXPECT_TRUE(set.FindValue(otherIDs)->IsEmpty());
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(MultiValuedFields, NumbersIntoADataSet) {
    SArea a;
    CD_OSTREL_VM<CD_OSTREL_NR<double, double>> numbers;
    Append(&numbers, 0.25, -0.5, 1.0);
    unsigned long offset = 0;
    numbers.Write(a.slot, a.bytes.data(), &offset);
    CSet set;
    const CTag orientation(0x0018, 0x9089);
    CD_OSTREL_VM<CD_OSTREL_NR<double, double>> reader;
    ASSERT_EQ(reader.Read(a.slot, a.View(offset), &set, orientation), 1);
    RG<double> values;
    ASSERT_TRUE(set.GetValue(orientation, &values));
    EXPECT_EQ(values, (RG<double>{0.25, -0.5, 1.0}));
}

TEST(MultiValuedFields, ValuesFromADataSetReplaceTheList) {
    CSet set;
    const CTag frames(0x0008, 0x1161);
    set.InsertValue(frames, RG<unsigned int>{65537u, 2u});
    CD_OSTREL_VM<CD_OSTREL_NR<unsigned short int, unsigned int>> list;
    Append(&list, 7u, 8u, 9u);
    int empty = -1;
    // A value too wide for the element keeps its low 16 bits.
    ASSERT_EQ(list.ReadFromDICOM(set, frames, &empty), 1);
    EXPECT_EQ(empty, 0);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0]->GetValue(), 1u);

    // Absent: 0, the list kept.
    EXPECT_EQ(list.ReadFromDICOM(set, tagRows, &empty), 0);
    EXPECT_EQ(list.GetSize(), 2);
    // Present without values: 1, the list emptied.
    set.InsertEmptyValue(frames);
    EXPECT_EQ(list.ReadFromDICOM(set, frames, &empty), 1);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(list.GetSize(), 0);
}

TEST(MultiValuedFields, EqualOnlyWithTheSameValuesInTheSameOrder) {
    CD_OSTREL_VM<CD_OSTREL_UI> a, b, c;
    Append(&a, L"1.2", L"1.3");
    Append(&b, L"1.3", L"1.2");
    Append(&c, L"1.2", L"1.3");
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.Equals(c));
    EXPECT_TRUE(CD_OSTREL_VM<CD_OSTREL_UI>().Equals(CD_OSTREL_VM<CD_OSTREL_UI>()));
}

// Slots, counts and element offsets that reach past the block leave the list as it was.
TEST(MultiValuedFields, ReadsStayInsideTheBlock) {
    SArea a;
    CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>> texts;
    Append(&texts, L"ab", L"");
    unsigned long offset = 0;
    texts.Write(a.slot, a.bytes.data(), &offset);
    ASSERT_EQ(offset, 32u);

    CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>> kept;
    Append(&kept, L"kept");
    EXPECT_EQ(kept.Read(a.slot, a.View(24), nullptr, CTag()), 0);
    NFieldKit::PutU32(a.slot + 4, 0x20000000);
    EXPECT_EQ(kept.Read(a.slot, a.View(32), nullptr, CTag()), 0);
    NFieldKit::PutU32(a.slot + 4, 2);
    NFieldKit::PutU32(a.bytes.data() + 8, 32);
    EXPECT_EQ(kept.Read(a.slot, a.View(32), nullptr, CTag()), 0);
    CSet set;
    EXPECT_EQ(kept.Read(a.slot, a.View(32), &set, CTag(0x0008, 0x0081)), 0);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(Texts(kept), (std::vector<CString>{L"kept"}));
    // A count of 0 refers to nothing, wherever its offset points.
    NFieldKit::PutU32(a.slot, 0xFFFFFF00);
    NFieldKit::PutU32(a.slot + 4, 0);
    EXPECT_EQ(kept.Read(a.slot, a.View(0), nullptr, CTag()), 1);
}

TEST(UidLists, ConvertBothWaysAndReplace) {
    const RG<CGUID> three{CGUID(L"1.2.3"), CGUID(L" 1.2.4 "), CGUID(L"1.2.3")};
    CD_OSTREL_VM<CD_OSTREL_UI> field;
    Append(&field, L"9.9");
    ConvertFromRgUid(&field, three);
    RG<CGUID> back{CGUID(L"old")};
    ConvertToRgUid(&back, field);
    ASSERT_EQ(back.GetSize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i].ToString(), three[i].ToString());

    ConvertFromRgUid(&field, RG<CGUID>());
    EXPECT_EQ(field.GetSize(), 0);
    ConvertToRgUid(&back, field);
    EXPECT_EQ(back.GetSize(), 0);

    EXPECT_FALSE(ToUID(CD_OSTREL_UI()).IsValid());
    EXPECT_EQ(ToUID(CD_OSTREL_UI(L"1.2.840")).ToString(), L"1.2.840");
    EXPECT_EQ(ToUID("1.2.840.10008").ToString(), L"1.2.840.10008");
    EXPECT_FALSE(ToUID(static_cast<const char*>(nullptr)).IsValid());
}

} // namespace
