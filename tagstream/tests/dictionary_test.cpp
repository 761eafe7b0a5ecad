// The dictionary: every public tag against pydicom's dictionary, and the
// lookup rules for private creators, repeating groups and UIDs on a small
// dictionary of its own.
#include "tagstream/dictionary.h"

#include "basecraft/guidts.h"
#include "basecraft/tests/registry_fixture.h"
#include "tagstream/resourcenotfound.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace NDcm;

TEST(Dictionary, EveryPublicTagMatchesPydicom) {
    // The path is shared by all lookups and outlives a test, so this test sets it first and does
    // not depend on what ran before it.
    SetDictionaryPath(CString());
    std::string out;
    // Each entry becomes a line of tag, VR and name, such as "00100010|PN|Patient's Name". The
    // name comes last because the parser takes everything after the second bar. Errors are
    // dropped, so a failure shows only in the exit code.
    const int rc = NTest::Run("/usr/bin/python3 -c \"from pydicom._dicom_dict import DicomDictionary as D\n"
                              "for t, e in sorted(D.items()): print('%08X|%s|%s' % (t, e[0], e[2]))\" 2>/dev/null",
                              &out);
    if (rc != 0) GTEST_SKIP() << "pydicom is not installed";
    std::istringstream lines(out);
    // Pixel Representation 1 means signed pixels; this set decides the VR of tags that may be US
    // or SS.
    CSet signedSet;
    signedSet.InsertValue(tagPixelRepresentation, 1u);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        // For "00280106|US or SS|Smallest Image Pixel Value" the bars are at 8 and 17, which gives
        // tag 0x00280106 and the VR from the 8 characters between them.
        const auto bar1 = line.find('|');
        const auto bar2 = line.find('|', bar1 + 1);
        const CTag tag(static_cast<unsigned int>(std::stoul(line.substr(0, bar1), nullptr, 16)));
        const std::string vr = line.substr(bar1 + 1, bar2 - bar1 - 1);
        const CString name = CString::FromUtf8(line.substr(bar2 + 1));
        SCOPED_TRACE(line);
        if (!tag.IsPrivateCreator() && !tag.IsGroupLength() && !name.IsEmpty()) {
            EXPECT_EQ(GetDescription(tag, CString()), name);
        }
        if (tag.IsGroupLength() || tag.IsPrivateCreator()) continue;
        const CString ours = EVR__ToString(GetVR(tag, true, nullptr));
        if (vr == "NONE" || vr.empty()) {
            EXPECT_EQ(ours, L"UN");
        } else if (vr.find("US") != std::string::npos && vr.find("SS") != std::string::npos) {
            // This case has to come before the general " or " one, which would accept either VR.
            // Here the choice is fixed: US without a set, SS with the signed one. "US or SS or OW"
            // lands here too.
            EXPECT_EQ(ours, L"US");
            EXPECT_EQ(EVR__ToString(GetVR(tag, true, &signedSet)), L"SS");
        } else if (vr.find(" or ") != std::string::npos) {
            // For "OB or OW" either answer passes, as long as pydicom names it too.
            EXPECT_NE(vr.find(ours.ToUtf8()), std::string::npos);
        } else {
            EXPECT_EQ(ours, CString::FromUtf8(vr));
        }
    }
    // Keeps short or empty output from passing unnoticed. The loop header does the counting, so
    // entries skipped by continue are included.
    EXPECT_GT(count, 4000);
    // Curve and overlay groups fold onto their first group.
    EXPECT_EQ(GetDescription(CTag(0x6002, 0x3000), CString()), L"Overlay Data");
    EXPECT_EQ(GetVR(CTag(0x6002, 0x3000), true, nullptr), EVR_OW);
    EXPECT_TRUE(IsKnownTag(tagTransferSyntaxUID, CString()));
    const RG<CTag>& known = GetKnownTags();
    EXPECT_GT(known.GetSize(), count / 2);
    // Strictly ascending, so the list holds no duplicates either.
    for (int i = 1; i < known.GetSize(); ++i) ASSERT_LT(known[i - 1].GetValue(), known[i].GetValue());
    EXPECT_EQ(known[known.GetUpperBound()], CTag(0xFFFEFFFFu));
}

TEST(Dictionary, KeptFileIsWhatTheScriptWrites) {
    NTest::CTempDir dir;
    const std::string data = LV_TAGSTREAM_DATA;
    if (NTest::Run("/usr/bin/python3 -c 'import pydicom' 2>/dev/null") != 0) GTEST_SKIP() << "pydicom is not installed";
    // The script writes into the temporary directory, so the kept file is only read.
    ASSERT_EQ(NTest::Run("/usr/bin/python3 " + data + "/gen_dict.py " + dir.Path() + "/dict.dat"), 0);
    std::string diff;
    EXPECT_EQ(NTest::Run("diff " + data + "/dict.dat " + dir.Path() + "/dict.dat", &diff), 0) << diff.substr(0, 2000);
}

// Points the lookups at a small dictionary written by the test and captures the log. m_dir has to
// be declared before m_log, whose file lies in it: members are built in this order and destroyed
// in reverse.
class CDictionaryFileTest : public ::testing::Test {
protected:
    void Load(const std::string& lines) {
        const std::string path = m_dir.Path() + "/dict.dat";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the path is set.
        std::ofstream(path) << lines;
        SetDictionaryPath(CString::FromUtf8(path));
    }
    // Runs before m_dir is destroyed, so the shared path does not keep pointing into a deleted
    // directory.
    void TearDown() override { SetDictionaryPath(CString()); }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir.Path() + "/log.txt"};
};

TEST_F(CDictionaryFileTest, PrivateCreatorsTranslateBlocks) {
    Load("// comment\n"
         "\n"
         "DATA_ELEM(0010 , 0010 , PN , \"Patient's Name\")\n"
         "DATA_ELEM(0028 , 0106 , XS , \"Smallest Image Pixel Value\")\n"
         "PRIVATE_ELEM(0029 , 0010 , LO , CREATOR A, \"CREATOR A\")\n"
         "PRIVATE_ELEM(0029 , 1008 , CS , CREATOR A, \"Header Type\")\n"
         "DATA_ELEM(0018 , 9999 , DS , \"Dose in \xB5Gy\")\n"
         "PRIVATE_ELEM(0029 , 1009 , LO , CREATOR A, \"R\xE9sum\xE9\")\r\n"
         "garbage line\n");
    // Latin-1 descriptions, of either line form, come back whole.
    EXPECT_EQ(GetDescription(CTag(0x0018, 0x9999), CString()), L"Dose in \u00B5Gy");
    EXPECT_EQ(GetDescription(CTag(0x0029, 0x1109), L"CREATOR A"), L"R\u00E9sum\u00E9");
    EXPECT_EQ(GetDescription(tagPatientName, CString()), L"Patient's Name");
    EXPECT_EQ(GetVR(tagPatientName, true, nullptr), EVR_PN);
    EXPECT_EQ(m_log.Count({"unrecognized line: garbage line"}), 1);
    // The wider pattern also counts one: the comment, the blank line and the line ending in CR LF
    // were not rejected.
    EXPECT_EQ(m_log.Count({"unrecognized line"}), 1);

    EXPECT_TRUE(IsKnownCreatorID(0x0029, L"CREATOR A"));
    EXPECT_FALSE(IsKnownCreatorID(0x0029, L"creator a"));
    // Element 1108 is offset 08 in block 11. The dictionary lists this creator in block 10, so the
    // tag becomes 1008.
    EXPECT_EQ(GetNormalizedTag(CTag(0x0029, 0x1108), L"CREATOR A"), CTag(0x0029, 0x1008));
    EXPECT_EQ(GetDescription(CTag(0x0029, 0x1108), L"CREATOR A"), L"Header Type");
    EXPECT_EQ(GetDescription(CTag(0x0029, 0x1108), L"CREATOR B"), L"PRIVATE");
    EXPECT_EQ(GetNormalizedTag(CTag(0x0029, 0x1108), L"CREATOR B"), CTag(0xFFFEFFFFu));
    // Under a creator the dictionary lacks, a private tag counts as known; under a listed creator,
    // an unlisted offset such as 0A does not.
    EXPECT_TRUE(IsKnownTag(CTag(0x0029, 0x1108), L"CREATOR B"));
    EXPECT_FALSE(IsKnownTag(CTag(0x0029, 0x110A), L"CREATOR A"));
    EXPECT_EQ(GetBlockIDForPrivateTag(CTag(0x0029, 0x1008)), L"CREATOR A");
    EXPECT_EQ(GetBlockIDForPrivateTag(CTag(0x0029, 0x2008)), L"");
    // Asked twice on purpose: the missing creator is logged once, not per lookup.
    EXPECT_EQ(GetBlockIDForPrivateTag(CTag(0x0029, 0x2008)), L"");
    EXPECT_EQ(m_log.Count({"(0029, 0020): private element creator ID not found in dictionary"}), 1);

    // Without a dictionary entry the tag's form decides. Group length wins even in odd group 0009;
    // element 0100 of an odd group is no creator, hence PRIVATE; an even group gives UNKNOWN.
    EXPECT_EQ(GetDescription(CTag(0x0011, 0x0010), CString()), L"Private Creator ID");
    EXPECT_EQ(GetDescription(CTag(0x0009, 0x0000), CString()), L"Group Length");
    EXPECT_EQ(GetDescription(CTag(0x0013, 0x0100), CString()), L"PRIVATE");
    EXPECT_EQ(GetDescription(CTag(0x0008, 0x9999), CString()), L"UNKNOWN");

    CSet set;
    // The file gives this tag the VR XS, which is settled by the set's Pixel Representation: US
    // when it is absent or there is no set, SS when it is 1.
    EXPECT_EQ(GetVR(tagSmallestImagePixelValue, true, &set), EVR_US);
    CValue representation(EVR_US);
    representation.Set(1u);
    set.InsertValueImpl(tagPixelRepresentation, &representation);
    EXPECT_EQ(GetVR(tagSmallestImagePixelValue, true, &set), EVR_SS);
    EXPECT_EQ(GetVR(tagSmallestImagePixelValue, true, nullptr), EVR_US);

    // Code names private tags in dictionary form; the set lays out its own block.
    CValue creator(EVR_LO);
    creator.Set(CString(L"SOMEONE"));
    set.InsertValueImpl(CTag(0x0029, 0x0010), &creator, &set);
    // Block 10 belongs to SOMEONE, so the set puts CREATOR A at (0029,0011) and the value at
    // (0029,1108). Reading by 1008 still finds it.
    ASSERT_TRUE(set.InsertValue(CTag(0x0029, 0x1008), L"HDR"));
    EXPECT_EQ(set.GetString(CTag(0x0029, 0x0011)), L"CREATOR A");
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x1108), &set)->GetVR(), EVR_CS);
    EXPECT_EQ(set.GetString(CTag(0x0029, 0x1008)), L"HDR");
    // The other direction: the set's creator at 0011 leads from 1108 back to the dictionary's
    // 1008.
    EXPECT_EQ(GetVR(CTag(0x0029, 0x1108), false, &set), EVR_CS);
    EXPECT_EQ(GetNormalizedTag(CTag(0x0029, 0x1108), set), CTag(0x0029, 0x1008));
    EXPECT_EQ(GetDescription(CTag(0x0029, 0x1108), &set), L"Header Type");
}

TEST_F(CDictionaryFileTest, UIDNamesAndAMissingFile) {
    Load("");
    CString name;
    // Found although the dictionary file is empty, so this name does not come from it.
    EXPECT_TRUE(LookupUIDDescr(&name, uidTSExplicitBigEndian));
    EXPECT_EQ(name, L"ExplicitBigEndian");
    EXPECT_FALSE(LookupUIDDescr(&name, CGUID(L"1.2.3")));
    // On failure the name still receives the UID's own text.
    EXPECT_EQ(name, L"1.2.3");
    AddUIDDescr(CGUID(L"1.2.3"), L"Test");
    EXPECT_TRUE(LookupUIDDescr(&name, CGUID(L"1.2.3")));
    EXPECT_EQ(name, L"Test");
    EXPECT_EQ(GetDescription(CTag(0xFFFEFFFFu), CString()), L"Unknown Tag");

    SetDictionaryPath(CString::FromUtf8(m_dir.Path() + "/missing.dat"));
    // The second round shows that a failed load is not remembered as an empty dictionary: each
    // lookup throws again. Setting the path does not throw, being outside the try.
    for (int i = 0; i < 2; ++i) {
        try {
            GetDescription(tagPatientName, CString());
            ADD_FAILURE() << "no exception";
        } catch (const CGResourceNotFoundException& e) {
            EXPECT_NE(e.ToString().Find(L"resource not found: "), -1);
            EXPECT_NE(e.ToString().Find(L"missing.dat"), -1);
        }
    }
}
