// Elements: copying moves the value; tag predicates; typed access forwards to the value.
#include "tagstream/element.h"

#include "tagstream/dicomexception.h"
#include "tagstream/pixeldata.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace NDcm;

// Assignment, copy construction and construction from a CValue all take the value out of their
// source. The source keeps its tag but is left with EVR_NONE, so code that copies an element must
// not read the value from the old one afterwards.
TEST(Element, CopyingMovesTheValue) {
    CElement a(tagPatientName, EVR_PN);
    ASSERT_TRUE(a.SetValue(L"Doe^John"));
    CElement b;
    EXPECT_EQ(b.GetTag(), CTag(0xFFFEFFFFu));
    EXPECT_EQ(b.GetVR(), EVR_NONE);
    b = a;
    EXPECT_EQ(b.GetTag(), tagPatientName);
    EXPECT_EQ(b.GetString(), L"Doe^John");
    EXPECT_EQ(a.GetTag(), tagPatientName);
    EXPECT_EQ(a.GetVR(), EVR_NONE);

    CElement c(b);
    EXPECT_EQ(c.GetString(), L"Doe^John");
    EXPECT_EQ(b.GetVR(), EVR_NONE);

    // The constructor takes a pointer because it empties the caller's value.
    CValue value(EVR_US);
    value.Set(7u);
    CElement d(tagRows, &value);
    EXPECT_EQ(value.GetVR(), EVR_NONE);
    unsigned int rows = 0;
    ASSERT_TRUE(d.GetValue(&rows));
    EXPECT_EQ(rows, 7u);

    // A vector of elements grows and shifts without losing a value.
    std::vector<CElement> elements;
    // Inserting at the front shifts all earlier elements each time, so the first one is moved up
    // to 49 times. Element i ends at index 49 - i.
    for (unsigned short i = 0; i < 50; ++i) {
        CValue v(EVR_US);
        v.Set(static_cast<unsigned int>(i));
        elements.insert(elements.begin(), CElement(CTag(0x0009, i), &v));
    }
    for (int i = 0; i < 50; ++i) {
        // 99 is held by no element, so a GetValue that left n alone would show.
        unsigned int n = 99;
        ASSERT_TRUE(elements[static_cast<std::size_t>(i)].GetValue(&n));
        EXPECT_EQ(n, static_cast<unsigned int>(49 - i));
    }
}

TEST(Element, TagPredicatesAndPixelData) {
    // The tag picks the class of the value: the same VR gives pixel data here and plain bytes for
    // (7FE0, 0011). Pixel data counts as a file reference even while nothing has been set.
    CElement pixel(tagPixelData, EVR_OW);
    EXPECT_NE(pixel.GetPixelData(), nullptr);
    EXPECT_TRUE(pixel.HasFileReference());
    CElement other(CTag(0x7FE0, 0x0011), EVR_OW);
    EXPECT_NE(other.GetOther(), nullptr);
    EXPECT_FALSE(other.HasFileReference()); // bytes in memory

    // Group 0000 and the item tag are implicit; group 0002, the file meta information, is not.
    EXPECT_TRUE(CElement(CTag(0x0000, 0x0900), EVR_US).IsImplicitTag());
    EXPECT_TRUE(CElement(tagItem, EVR_NONE).IsImplicitTag());
    EXPECT_FALSE(CElement(tagTransferSyntaxUID, EVR_UI).IsImplicitTag());
    const CElement priv(CTag(0x0029, 0x1010), EVR_LO);
    EXPECT_EQ(priv.GetGroup(), 0x0029);
    EXPECT_EQ(priv.GetElem(), 0x1010);

    CTag tag;
    EXPECT_EQ(CTag(0x0010, 0x0020).ToString(), L"(0010, 0020)");
    ASSERT_TRUE(tag.FromString(CTag(0x0010, 0x0020).ToString()));
    EXPECT_EQ(tag, CTag(0x0010, 0x0020));
    // Without the parentheses the text is refused, and a refused text leaves the tag as it was.
    EXPECT_FALSE(tag.FromString(L"0010, 0030"));
    EXPECT_EQ(tag, CTag(0x0010, 0x0020));
    // The skip tags here are one in a private group, the character set and a group length (element
    // 0000).
    EXPECT_TRUE(CTag(0x0009, 0x0010).IsSkipTag());
    EXPECT_TRUE(tagSpecificCharacterSet.IsSkipTag());
    EXPECT_TRUE(CTag(0x0028, 0x0000).IsSkipTag());
    EXPECT_FALSE(tagPatientName.IsSkipTag());
}

TEST(Element, NoTranslationNamesTheTag) {
    const NDcm::CNoTranslationException e(tagPatientName, L"failed to encode string: \x4E2D");
    // The copy comes back as a base pointer. The cast to a reference below throws if the copy has
    // lost its real type, and the tag with it.
    std::unique_ptr<CGException> copy(e.CreateCopy());
    EXPECT_NE(copy->ToString().Find(L"(0010, 0010): failed to encode string: \x4E2D"), -1);
    EXPECT_EQ(dynamic_cast<NDcm::CNoTranslationException&>(*copy).GetTag(), tagPatientName);
}
