// The image's own private state (annotations, transform, context, the 5.1
// marker) found through its creators' blocks, and configuration sub-keys
// chosen by the image's element values over a real configuration store.
#include "basecraft/gkey.h"
#include "basecraft/tests/registry_fixture.h"
#include "filetest.h"
#include "modelcore/image.h"
#include "modeltest.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

// Named: the unity build joins the tests' anonymous namespaces.
namespace imageprivatetags_test {

using CPrivate = std::pair<NDcm::CTag, const wchar_t*>;

// An image holding each private tag (in dictionary form) in the block of
// the given creator.
std::unique_ptr<CDImage> ImageWith(std::initializer_list<CPrivate> elements) {
    auto image = std::make_unique<CDImage>(NTest::MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.2"},
                                                           {NDcm::tagSOPInstanceUID, L"2.25.7"},
                                                           {NDcm::tagModality, L"CT"}}));
    for (const auto& [tag, creator] : elements) {
        NDcm::CValue value(NDcm::EVR_UN);
        value.Set(RG<CString>{CString(L"1")});
        EXPECT_FALSE(image->GetSet()->InsertPrivateValue(tag, creator, value).IsUndefined());
    }
    return image;
}

constexpr NDcm::CTag tagMarker{0x3111, 0x1001};
constexpr const wchar_t* kMarker = L"LUMIVUE_3111_10";
constexpr const wchar_t* kTransform = L"LUMIVUE_3107_10";
constexpr const wchar_t* kContext = L"LUMIVUE_3109_11";
constexpr const wchar_t* kAnnotations = L"LUMIVUE_3101_10";

TEST(ImagePrivateTags, Version51MarkerNeedsOneStateElementOfTheSystemsBlocks) {
    const struct {
        const char* name;
        std::initializer_list<CPrivate> elements;
        bool expected;
    } cases[] = {
        {"nothing", {}, false},
        {"marker alone", {{tagMarker, kMarker}}, false},
        {"marker and a context element outside the list", {{tagMarker, kMarker}, {{0x3109, 0x1190}, kContext}}, false},
        {"marker and transform 1040", {{tagMarker, kMarker}, {{0x3107, 0x1040}, kTransform}}, true},
        {"marker and context 1110", {{tagMarker, kMarker}, {{0x3109, 0x1110}, kContext}}, true},
        {"marker and annotations", {{tagMarker, kMarker}, {{0x3101, 0x1020}, kAnnotations}}, true},
        {"transform without marker", {{{0x3107, 0x1010}, kTransform}}, false},
        // Another vendor's elements at the same numbers are not the system's.
        {"foreign marker", {{tagMarker, L"OTHER_VENDOR"}, {{0x3107, 0x1040}, kTransform}}, false},
        {"foreign transform", {{tagMarker, kMarker}, {{0x3107, 0x1040}, L"OTHER_VENDOR"}}, false},
        // The system's blocks behind another vendor's: found by creator.
        {"blocks moved up",
         {{tagMarker, L"OTHER_VENDOR"},
          {tagMarker, kMarker},
          {{0x3107, 0x1020}, L"OTHER"},
          {{0x3107, 0x1020}, kTransform}},
         true},
    };
    for (const auto& c : cases) {
        const auto image = ImageWith(c.elements);
        EXPECT_EQ(image->HasOstrel51PrivateTags(), c.expected) << c.name;
    }
}

TEST(ImagePrivateTags, Version51AnswerIsKeptForTheImagesLife) {
    const auto image = ImageWith({{tagMarker, kMarker}, {{0x3107, 0x1040}, kTransform}});
    ASSERT_TRUE(image->HasOstrel51PrivateTags());
    image->RemoveValue(tagMarker);
    image->ResetImageTransform();
    ASSERT_EQ(image->FindValue(tagMarker), nullptr);
    EXPECT_TRUE(image->HasOstrel51PrivateTags());

    const auto plain = ImageWith({});
    ASSERT_FALSE(plain->HasOstrel51PrivateTags());
    plain->GetSet()->InsertPrivateValue(tagMarker, kMarker, NDcm::CValue(NDcm::EVR_UN));
    plain->GetSet()->InsertPrivateValue({0x3107, 0x1010}, kTransform, NDcm::CValue(NDcm::EVR_UN));
    EXPECT_FALSE(plain->HasOstrel51PrivateTags());
}

// Private blocks written by DCMTK at block numbers of its choosing: the
// resets take the system's elements and leave another vendor's alone.
TEST(ImagePrivateTags, ResetsRemoveTheSystemsElementsFromAFileByDcmtk) {
    NTest::CTempDir dir;
    const std::string path = dir / "ct.dcm";
    NTest::WriteFile(path, NTest::ReadFile(NTest::kPydicomFiles + "dicomdirtests/98892001/CT5N/2062"));
    std::string insert = " -i '(3107,0010)=OTHER_VENDOR' -i '(3107,1010)=AB' -i '(3107,1060)=CD'"
                         " -i '(3107,0042)=LUMIVUE_3107_10' -i '(3109,0011)=LUMIVUE_3109_11'"
                         " -i '(3109,0010)=LUMIVUE_3109_10' -i '(3109,1045)=ab'";
    for (int e = 1; e <= 6; ++e) insert += " -i '(3107,42" + std::to_string(e) + "0)=12'";
    for (int e = 1; e <= 9; ++e) insert += " -i '(3109,11" + std::to_string(e) + "0)=34'";
    std::string out;
    ASSERT_EQ(NTest::Run("dcmodify -nb" + insert + " '" + path + "' 2>&1", &out), 0) << out;

    CDImage image{CString::FromUtf8(path)};
    ASSERT_NE(image.FindValue({0x3107, 0x1030}), nullptr) << "found through the creator of block 42";
    EXPECT_EQ(image.GetAnnotSequence(), nullptr);
    image.ResetImageTransform();
    image.ResetImageContext();
    for (int e = 1; e <= 6; ++e)
        EXPECT_EQ(image.FindValue(NDcm::CTag(0x3107, static_cast<unsigned short>(0x1000 + e * 0x10))), nullptr) << e;
    for (int e = 1; e <= 9; ++e)
        EXPECT_EQ(image.FindValue(NDcm::CTag(0x3109, static_cast<unsigned short>(0x1100 + e * 0x10))), nullptr) << e;

    NTest::CTempDir saved;
    NDcm::CSet copy;
    image.CopyValuesTo(&copy);
    ASSERT_TRUE(NTest::WritePart10(copy, saved / "out.dcm"));
    const std::string dump = NTest::DataSetDump(saved / "out.dcm");
    // dcmodify writes the text of a UN value as hexadecimal bytes.
    EXPECT_NE(dump.find("(3107,1010) UN ab\\00"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(3107,1060) UN cd\\00"), std::string::npos) << dump;
    EXPECT_NE(dump.find("[OTHER_VENDOR]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(3109,1045)"), std::string::npos) << dump;
    // Emptied blocks give their creators up.
    EXPECT_EQ(dump.find("LUMIVUE_3107_10"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("LUMIVUE_3109_11"), std::string::npos) << dump;
}

TEST(ImagePrivateTags, AnnotationSequenceAndResetsOfAnImageWithoutThem) {
    const auto image = ImageWith({});
    auto items = std::make_unique<NDcm::CSequence>();
    items->InsertSet(0, std::make_unique<NDcm::CSet>());
    items->InsertSet(1, std::make_unique<NDcm::CSet>());
    ASSERT_TRUE(image->InsertValue({0x3101, 0x1020}, std::move(items)));
    ASSERT_NE(image->GetAnnotSequence(), nullptr);
    EXPECT_EQ(image->GetAnnotSequence()->GetSize(), 2);
    EXPECT_EQ(image->GetSet()->GetBlockIDForPrivateTag({0x3101, 0x1020}), CString(kAnnotations));

    // Nothing to reset: a stored image stays unchanged.
    image->MarkChanged(false);
    image->ResetImageTransform();
    image->ResetImageContext();
    EXPECT_EQ(image->GetDataStatus(), NDcm::dataUnchanged);
}

class KeySelection : public NTest::CRegistryTest {
protected:
    // A sub-key of the parent "Kinds" with its values in order.
    void Kind(const wchar_t* name, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values) {
        CGKey parent = MachineKey(L"Kinds");
        CGKey key;
        ASSERT_TRUE(key.Create(parent, name));
        for (const auto& [tag, text] : values) ASSERT_TRUE(key.SetTagCString(tag, text));
    }
    static std::string Selected(const CDImage& image) {
        CGKey parent;
        if (!parent.OpenApp(L"Kinds", false, false)) return "<no parent>";
        const CGKey selected = image.SelectKeyFromDICOMElements(parent);
        return selected.IsReadable() ? selected.GetName(true).ToUtf8() : std::string("<none>");
    }
    static std::unique_ptr<CDImage> Image(const wchar_t* modality, const wchar_t* bodyPart) {
        return std::make_unique<CDImage>(NTest::MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.2"},
                                                         {NDcm::tagSOPInstanceUID, L"2.25.9"},
                                                         {NDcm::tagModality, modality},
                                                         {NDcm::CTag(0x0018, 0x0015), bodyPart}}));
    }
};

TEST_F(KeySelection, MostMatchesWinFirstListedOnATie) {
    Kind(L"A CT", {{L"00080060", L"CT"}});
    Kind(L"B CT head", {{L"00080060", L"CT"}, {L"00180015", L"HEAD"}});
    Kind(L"C MR", {{L"00080060", L"MR"}});
    Kind(L"D head", {{L"00180015", L"HEAD"}});
    Kind(L"E MR head lower-case hex", {{L"0008006a", L"X"}, {L"00080060", L"MR"}});

    EXPECT_EQ(Selected(*Image(L"CT", L"HEAD")), "B CT head");
    EXPECT_EQ(Selected(*Image(L"CT", L"CHEST")), "A CT");
    // C and D match once each; C is listed first.
    EXPECT_EQ(Selected(*Image(L"MR", L"HEAD")), "C MR");
    EXPECT_EQ(Selected(*Image(L"US", L"KNEE")), "<none>");
    // Values compare exactly, case and all.
    EXPECT_EQ(Selected(*Image(L"ct", L"head")), "<none>");
}

TEST_F(KeySelection, UnreadableAndIgnoredValueNames) {
    // A name that is not hexadecimal makes tag 0, which no image holds: the
    // sub-key fails at it although its other value matches.
    Kind(L"A comma", {{L"0008,0060", L"CT"}, {L"00080060", L"CT"}});
    // The undefined tag is ignored; the sub-key counts one match.
    Kind(L"B undefined", {{L"FFFEFFFF", L"x"}, {L"00080060", L"CT"}});
    // Only a number: nothing read, nothing to match.
    {
        CGKey parent = MachineKey(L"Kinds");
        CGKey key;
        ASSERT_TRUE(key.Create(parent, L"0 numbers only"));
        ASSERT_TRUE(key.SetTagDWORD(L"00080060", 5));
    }
    Kind(L"C empty", {});
    EXPECT_EQ(Selected(*Image(L"CT", L"HEAD")), "B undefined");

    // A missing parent lists nothing.
    CGKey closed;
    EXPECT_FALSE(Image(L"CT", L"HEAD")->SelectKeyFromDICOMElements(closed).IsReadable());
}

TEST_F(KeySelection, ANonHexadecimalNameAfterAMatchStillCounts) {
    // Read after a match, the comma name is counted and fails the sub-key.
    Kind(L"A", {{L"00080060", L"CT"}, {L"0018,0015", L"HEAD"}});
    Kind(L"B", {{L"00080060", L"CT"}});
    EXPECT_EQ(Selected(*Image(L"CT", L"HEAD")), "B");
}

} // namespace imageprivatetags_test
