// Data sets: ordered insertion, lookups, nested sequences with their
// character sets, merge, copy, removal.
#include "tagstream/set.h"

#include "tagstream/other.h"
#include "tagstream/sequence.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <utility>

using namespace NDcm;

namespace {

// The tests fill sets through Put, Items and the typed InsertValue, then read back the elements,
// the cached attributes and the links between sets, sequences and items. Put stores a value in the
// VR its caller names, whereas typed insertion takes the VR from the dictionary, so Put can also
// create elements with an unusual VR. The set keeps derived state beside its elements, such as
// bits allocated, signedness and character sets, and many checks make sure that both change
// together. Others follow ownership when items, sequences or whole sets are copied, moved or
// detached.
void Put(CSet* set, CTag tag, EVR vr, const wchar_t* text) {
    CValue value(vr);
    value.Set(CString(text));
    set->InsertValueImpl(tag, &value, set);
}

// Collects tags in iteration order, so comparing the result checks the set's ordering as well as
// its content.
RG<CTag> Tags(const CSet& set) {
    RG<CTag> tags;
    for (const CElement& e : set) tags.Add(e.GetTag());
    return tags;
}

// A set holding a sequence of the given number of items, each with its index as (0020,0013).
std::unique_ptr<CSequence> Items(int count) {
    auto sequence = std::make_unique<CSequence>();
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<CSet>();
        item->InsertValue(CTag(0x0020, 0x0013), i);
        // Inserting at the current size appends, so item i sits at index i. The sequence takes
        // ownership of the item.
        sequence->InsertSet(sequence->GetSize(), std::move(item));
    }
    return sequence;
}

} // namespace

TEST(Set, KeepsTagOrderAndReplacesEqualTags) {
    CSet set;
    Put(&set, CTag(0xFFFA, 0xFFFA), EVR_SQ, L"");
    Put(&set, tagPatientName, EVR_PN, L"A");
    Put(&set, CTag(0xFFFC, 0xFFFC), EVR_OB, L"");
    Put(&set, tagPixelData, EVR_OB, L"");
    Put(&set, tagModality, EVR_CS, L"CT");
    // Elements are ordered by group and then element number, whatever the insertion order: group
    // 0008 comes first, then 0010, 7FE0, FFFA and FFFC.
    EXPECT_EQ(Tags(set),
              (RG<CTag>{tagModality, tagPatientName, tagPixelData, CTag(0xFFFA, 0xFFFA), CTag(0xFFFC, 0xFFFC)}));
    Put(&set, tagPatientName, EVR_PN, L"B");
    EXPECT_EQ(set.GetSize(), 5);
    EXPECT_EQ(set.GetString(tagPatientName), L"B");
    // Each lookup reports a missing tag in its own way: FindTag with end(), FindValue with null
    // and GetString with empty text.
    EXPECT_EQ(set.FindTag(CTag(0xFFFE, 0xFFFF)), set.end());
    EXPECT_EQ(set.FindValue(tagRows), nullptr);
    EXPECT_EQ(set.GetString(tagRows), L"");

    // Typed insertion takes the dictionary's VR.
    ASSERT_TRUE(set.InsertValue(tagRows, 512u));
    EXPECT_EQ(set.FindValue(tagRows)->GetVR(), EVR_US);
    ASSERT_TRUE(set.InsertValue(tagSOPInstanceUID, CGUID(L"1.2.3")));
    EXPECT_EQ(set.GetString(tagSOPInstanceUID), L"1.2.3");
    EXPECT_FALSE(set.InsertValue(tagRows, 1.5)); // US takes no double
    unsigned int rows = 0;
    // The refused double must not disturb the value already stored.
    ASSERT_TRUE(set.GetValue(tagRows, &rows));
    EXPECT_EQ(rows, 512u);
}

TEST(Set, CachesFollowPixelAttributes) {
    CSet set;
    ASSERT_TRUE(set.InsertValue(tagBitsAllocated, 16u));
    EXPECT_EQ(set.GetBitsAllocated(), 16);
    set.RemoveValue(tagBitsAllocated);
    EXPECT_EQ(set.GetBitsAllocated(), 0);
    // Text that is no number has to read as 0 here; the cached value must not fail or keep an
    // earlier number.
    Put(&set, tagBitsAllocated, EVR_IS, L"abc");
    EXPECT_EQ(set.GetBitsAllocated(), 0);
    ASSERT_TRUE(set.InsertValue(tagPixelRepresentation, 1u));
    EXPECT_TRUE(set.IsSigned());
    // "US or SS" follows the pixel representation.
    ASSERT_TRUE(set.InsertValue(tagSmallestImagePixelValue, -5));
    EXPECT_EQ(set.FindValue(tagSmallestImagePixelValue)->GetVR(), EVR_SS);
    // RemoveAll must reset the cached signedness too, otherwise the next insertion would still
    // choose SS for the same tag.
    set.RemoveAll();
    EXPECT_FALSE(set.IsSigned());
    ASSERT_TRUE(set.InsertValue(tagSmallestImagePixelValue, 5));
    EXPECT_EQ(set.FindValue(tagSmallestImagePixelValue)->GetVR(), EVR_US);
}

TEST(Set, SpecificCharacterSetFollowsTheElementAndNesting) {
    CSet set;
    ASSERT_TRUE(set.InsertValue(tagSpecificCharacterSet, L"ISO_IR 100"));
    EXPECT_EQ(set.GetCharsetInfo().ToString(), L"ISO_IR 100");
    ASSERT_TRUE(set.InsertValue(tagReferencedImageSequence, Items(2)));
    const CSequence* sequence = set.FindValue(tagReferencedImageSequence)->GetSequence();
    ASSERT_EQ(sequence->GetParent(), &set);
    // The item reads its character set through the enclosing set and has no element of its own,
    // which is why detaching it needs an extra step.
    EXPECT_EQ(sequence->GetAt(1).GetCharsetInfo().ToString(), L"ISO_IR 100");
    EXPECT_EQ(sequence->GetAt(1).FindValue(tagSpecificCharacterSet), nullptr);

    // A detached item keeps what it inherited, as its own element.
    std::unique_ptr<CSet> item =
        set.FindTag(tagReferencedImageSequence) == set.end()
            ? nullptr
            : set.ToNonConst(set.FindTag(tagReferencedImageSequence))->GetSequence()->RemoveSet(0);
    // RemoveSet hands ownership to the caller. The character set is written into the item, because
    // its link to the parent is gone and its text could no longer be interpreted.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetSeqEncap(), nullptr);
    EXPECT_EQ(item->GetString(tagSpecificCharacterSet), L"ISO_IR 100");
    EXPECT_EQ(sequence->GetSize(), 1);

    // Detaching the whole sequence does the same for the item still inside it.
    std::unique_ptr<CSequence> detached = set.RemoveSequence(tagReferencedImageSequence);
    ASSERT_TRUE(detached);
    EXPECT_EQ(set.FindValue(tagReferencedImageSequence), nullptr);
    EXPECT_EQ(detached->GetAt(0).GetString(tagSpecificCharacterSet), L"ISO_IR 100");

    ASSERT_TRUE(set.InsertValue(tagSpecificCharacterSet, L""));
    EXPECT_EQ(set.FindValue(tagSpecificCharacterSet), nullptr);
    EXPECT_TRUE(set.GetCharsetInfo().IsEmpty());
}

// A query identifier keeps an empty (0008,0005) as a return key; every
// other way of inserting one still removes it, so that files and messages
// built without a character set write none.
TEST(Set, OnlyAQueryIdentifierKeepsAnEmptyCharacterSetKey) {
    CSet keys;
    keys.InsertEmptyValue(tagSpecificCharacterSet);
    EXPECT_EQ(keys.FindValue(tagSpecificCharacterSet), nullptr);
    keys.InsertCharsetKey();
    ASSERT_NE(keys.FindValue(tagSpecificCharacterSet), nullptr);
    EXPECT_TRUE(keys.FindValue(tagSpecificCharacterSet)->IsEmpty());
    EXPECT_EQ(keys.FindValue(tagSpecificCharacterSet)->GetVR(), EVR_CS);
    EXPECT_EQ(keys.GetCharsetInfo().ToString(), L"");
    CSet copy;
    // Copy carries the empty key along, while InsertSet goes through the rule that drops it.
    copy.Copy(keys);
    EXPECT_NE(copy.FindValue(tagSpecificCharacterSet), nullptr);
    CSet merged;
    merged.InsertSet(keys);
    EXPECT_EQ(merged.FindValue(tagSpecificCharacterSet), nullptr);

    // A set with character sets keeps them as its key.
    CSet named;
    named.InsertValue(tagSpecificCharacterSet, L"ISO_IR 192");
    named.InsertCharsetKey();
    EXPECT_EQ(named.GetString(tagSpecificCharacterSet), L"ISO_IR 192");
    EXPECT_EQ(named.GetCharsetInfo().ToString(), L"ISO_IR 192");
}

TEST(Set, MergeCopyAndEmpty) {
    CSet a;
    a.InsertValue(tagSpecificCharacterSet, L"ISO_IR 100");
    a.InsertValue(tagPatientName, L"A^B");
    a.InsertValue(tagReferencedImageSequence, Items(3));
    CSet b;
    b.InsertValue(tagSpecificCharacterSet, L"ISO_IR 192");
    b.InsertValue(tagPatientID, L"42");
    b.InsertValue(tagPatientName, L"old");

    // On a tag both sets have, the merged-in value wins: "old" becomes "A^B". Tags only the target
    // has, such as the patient ID, stay.
    b.InsertSet(a);
    // UTF-8 writes everything: nothing joins it.
    EXPECT_EQ(b.GetString(tagSpecificCharacterSet), L"ISO_IR 192");
    EXPECT_EQ(b.GetString(tagPatientName), L"A^B");
    EXPECT_EQ(b.GetString(tagPatientID), L"42");
    const CSequence* copied = b.FindValue(tagReferencedImageSequence)->GetSequence();
    ASSERT_EQ(copied->GetSize(), 3);
    EXPECT_EQ(copied->GetParent(), &b);
    // Going from a copied item to its sequence and back by index must reach the same item, so the
    // back links point into the copy.
    EXPECT_EQ(&copied->GetAt(2).GetSeqEncap()->GetAt(2), &copied->GetAt(2));
    EXPECT_NE(copied, a.FindValue(tagReferencedImageSequence)->GetSequence()); // deep copy

    CSet c;
    c.InsertValue(tagSpecificCharacterSet, L"ISO_IR 144");
    c.Copy(a);
    EXPECT_EQ(c.GetSize(), a.GetSize());
    // The target's own character set stays first and the source's is added. With two of them, both
    // take the code extension form: ISO_IR 144 and ISO_IR 100 become ISO 2022 IR 144 and ISO 2022
    // IR 100.
    EXPECT_EQ(c.GetCharsetInfo().ToString(), L"ISO 2022 IR 144\\ISO 2022 IR 100");
    // Copying a set onto itself must not clear it before reading from it.
    c.Copy(c);
    EXPECT_EQ(c.GetSize(), a.GetSize());
    // Taken whole: the values themselves, the sequence now held by the taker.
    CSet source;
    source.Copy(a);
    // The address is noted before the move, so that the later comparison can tell a transferred
    // sequence from a deep copy.
    const CSequence* held = source.FindValue(tagReferencedImageSequence)->GetSequence();
    CSet taker;
    taker.InsertValue(tagSpecificCharacterSet, L"ISO_IR 144");
    taker.Copy(std::move(source));
    EXPECT_EQ(taker.GetSize(), a.GetSize());
    EXPECT_EQ(source.GetSize(), 0);
    EXPECT_EQ(taker.GetString(tagPatientName), L"A^B");
    EXPECT_EQ(taker.FindValue(tagReferencedImageSequence)->GetSequence(), held);
    EXPECT_EQ(held->GetParent(), &taker);
    EXPECT_EQ(taker.GetCharsetInfo().ToString(), L"ISO 2022 IR 144\\ISO 2022 IR 100");

    CSet empty;
    empty.AddEmptyElements(a);
    // An empty Specific Character Set is no element.
    RG<CTag> expected = Tags(a);
    // Specific Character Set, (0008,0005), sorts first among the tags of this set, so index 0 is
    // the one to leave out.
    expected.RemoveAt(0);
    EXPECT_EQ(Tags(empty), expected);
    EXPECT_TRUE(empty.FindValue(tagPatientName)->IsEmpty());
    EXPECT_EQ(empty.FindValue(tagPatientName)->GetVR(), EVR_PN);

    CSet picked;
    picked.InsertValue(tagSpecificCharacterSet, L"ISO_IR 13");
    picked.InsertValues(a, RG<CTag>{tagPatientName, tagSpecificCharacterSet, tagRows});
    EXPECT_EQ(picked.GetString(tagPatientName), L"A^B");
    EXPECT_EQ(picked.GetString(tagSpecificCharacterSet), L"ISO 2022 IR 13\\ISO 2022 IR 100");
    // Rows was asked for but is absent from the source, so no element is made for it and only two
    // remain.
    EXPECT_EQ(picked.GetSize(), 2);

    auto two = Items(2);
    two->Copy(*Items(3));
    // Copying a sequence appends to the items already there: 2 + 3 = 5.
    EXPECT_EQ(two->GetSize(), 5);

    EXPECT_FALSE(b.RemoveFileRefValues() && b.FindValue(tagReferencedImageSequence));
    // The referenced image sequence counts as a file reference and goes as a whole.
    EXPECT_EQ(b.FindValue(tagReferencedImageSequence), nullptr);
    CSet plain;
    const BYTE bytes[] = {1, 2};
    plain.InsertValue(CTag(0x0009, 0x0000), 1u);
    Put(&plain, CTag(0x0042, 0x0011), EVR_OB, L"");
    plain.ToNonConst(plain.FindTag(CTag(0x0042, 0x0011)))->GetValue().Set(std::make_unique<COther>(2, bytes));
    // False means that nothing was removed; the private element and the OB data both stay.
    EXPECT_FALSE(plain.RemoveFileRefValues());
    EXPECT_EQ(plain.GetSize(), 2);
    std::unique_ptr<COther> other = plain.RemoveOther(CTag(0x0042, 0x0011));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetLength(), 2u);
    // RemoveOther takes only the data and leaves an empty element behind, unlike RemoveSequence,
    // which removes the element as well.
    EXPECT_TRUE(plain.FindValue(CTag(0x0042, 0x0011))->IsEmpty());

    b.RemoveAll();
    EXPECT_TRUE(b.IsEmpty());
    // The character set information must go with the elements, or text inserted later would
    // inherit it.
    EXPECT_TRUE(b.GetCharsetInfo().IsEmpty());
}
