// The named tag constants as the generated headers hold them: how many,
// for how many tags, the fixed names, the sentinel, and names of standard
// tags after pydicom's keywords.
#include "fieldkit/dcmtags.h"
#include "fieldkit/dcmtags_dir.h"
#include "fieldkit/dcmtags_private.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

struct SConstant {
    std::string section;
    std::string name;
    unsigned int value;
};

const SConstant kAll[] = {
#define LV_TAG(section, name) {section, #name, name},
#include "fieldkit/dcmtags_list.inc"
#undef LV_TAG
};

static_assert(DCM_IMGNUMBEROFFRAMES == 0x00280008u);
static_assert(DCM_Norvix_COMPRESSION_ID == 0x7FD11010u);
static_assert(DCM_Norvix_FRAME_OFFSET_TABLE == 0x7FD11020u);
static_assert(DCM_NOTAG == 0xFFFEFFFFu && DCM_TAGLISTEND == 0xFFFEFFFFu);

TEST(TagConstants, CountsOfConstantsAndTags) {
    std::map<std::string, int> perSection;
    std::set<unsigned int> tags;
    std::map<unsigned int, int> constantsOf;
    for (const SConstant& c : kAll) {
        ++perSection[c.section];
        tags.insert(c.value);
        ++constantsOf[c.value];
    }
    EXPECT_EQ(std::size(kAll), 1648u);
    EXPECT_EQ(tags.size(), 1622u);
    EXPECT_EQ(perSection,
              (std::map<std::string, int>{{"core", 32}, {"standard", 1014}, {"private", 589}, {"directory", 13}}));
    // The tags with two constants: 24 of the core section, (7FD1,1010) and the sentinel.
    int twice = 0;
    for (const auto& [tag, count] : constantsOf) {
        EXPECT_LE(count, 2) << std::hex << tag;
        twice += count == 2 ? 1 : 0;
    }
    EXPECT_EQ(twice, 26);
    EXPECT_EQ(constantsOf[0x7FD11010u], 2);
}

TEST(TagConstants, TheSentinelIsAboveEveryOtherConstant) {
    for (const SConstant& c : kAll) {
        if (c.value == 0xFFFEFFFFu) continue;
        EXPECT_LT(c.value, DCM_NOTAG.GetValue()) << c.name;
    }
    EXPECT_LT(DCM_SEQUENCEDELIMITATIONITEM, DCM_NOTAG);
    EXPECT_LT(DCM_DATASETTRAILINGPADDING, DCM_NOTAG);
}

TEST(TagConstants, ElementsAboveTheSignBitStayInTheirHalf) {
    const std::map<std::string, std::pair<unsigned short, unsigned short>> expected{
        {"DCM_TAG_0040_DB00", {0x0040, 0xDB00}},
        {"DCM_ITEM", {0xFFFE, 0xE000}},
        {"DCM_ContentSequence", {0x0040, 0xA730}},
    };
    for (const SConstant& c : kAll) {
        const auto found = expected.find(c.name);
        if (found == expected.end()) continue;
        EXPECT_EQ(NDcm::CTag(c.value).GetGroup(), found->second.first) << c.name;
        EXPECT_EQ(NDcm::CTag(c.value).GetElem(), found->second.second) << c.name;
    }
    EXPECT_EQ(DCM_ContentSequence.GetValue(), 0x0040A730u);
}

TEST(TagConstants, NamesOfStandardAndRuleNamedTags) {
    EXPECT_EQ(DCM_PatientName, 0x00100010u);
    EXPECT_EQ(DCM_SOPINSTANCEUID, DCM_SOPInstanceUID);
    EXPECT_EQ(DCM_PIXELDATA, 0x7FE00010u);
    EXPECT_EQ(DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity, 0x00041200u);
    // Tags that neither pydicom nor DCMTK know, and the private groups, are named by their numbers.
    EXPECT_EQ(DCM_TAG_0009_0010, 0x00090010u);
    EXPECT_EQ(DCM_TAG_0010_0042, 0x00100042u);
    EXPECT_EQ(DCM_TAG_0050_0030, 0x00500030u);
    EXPECT_EQ(DCM_TAG_7FD1_1010, DCM_Norvix_COMPRESSION_ID);
    EXPECT_EQ(DCM_TAG_3111_1102, 0x31111102u);
}

} // namespace
