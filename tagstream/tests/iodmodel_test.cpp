// The information-object model from a "dcmiod.xml" of the test's own: the
// required lists and levels of IODs, the content errors of the file, the
// tag lists by level, and a file that cannot be loaded.
#include "tagstream/iodmodel.h"

#include "definitionfixture.h"
#include "tagstream/dictionary.h"
#include "tagstream/resourcenotfound.h"
#include "tagstream/validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace NDcm;
using namespace NDcmValidator;

namespace {

// In the usual model kImage and kThird share the first IOD, and kOther has the second.
const CGUID kImage(L"1.2.3.1");
const CGUID kOther(L"1.2.3.2");
const CGUID kThird(L"1.2.3.3");

// A test writes its model before the first call that needs it, because the model is loaded on use
// and then kept until ForgetDefinitions.
class IodModelTest : public NTest::CDefinitionFileTest {
protected:
    // The body is only what stands inside the root element, so its elements must carry the dcmiod
    // prefix that is declared there.
    void WriteModel(const std::string& body) {
        Write("dcmiod.xml", "dcmiod:datamodel", "http://www.lumivue.org/schemas/dcmiod", body);
    }
    // The usual model of these tests: four levels, a few modules, two IODs.
    void WriteUsualModel() {
        // The odd spots are deliberate and tests depend on them: Series is mapped twice, (0020,
        // 0013) is type 2 in Image and type 1 in Frames, (0008, 0020) is in Study and Image, one
        // tag and one class have blanks around them, one group is 60xx, and one usage is a small
        // "m". Changing one of them changes the expected lists below.
        WriteModel(R"xml(
  <dcmiod:levelmap>
    <dcmiod:map ie="Patient" level="PATIENT"/>
    <dcmiod:map ie="Study" level="STUDY"/>
    <dcmiod:map ie="Series" level="INSTANCE"/>
    <dcmiod:map ie="Series" level="SERIES"/>
    <dcmiod:map ie="Image" level="IMAGE"/>
    <dcmiod:map ie="lower" level="patient"/>
  </dcmiod:levelmap>
  <dcmiod:imd name="Patient">
    <dcmiod:element tag="(0010,0010)" type="2"/>
    <dcmiod:element tag="(0010, 0020)" type="2"/>
    <dcmiod:element tag=" ( 0010 , 0030 ) " type="3"/>
  </dcmiod:imd>
  <dcmiod:imd name="Study">
    <dcmiod:element tag="(0020, 000D)" type="1"/>
    <dcmiod:element tag="(0008, 0020)" type="2"/>
  </dcmiod:imd>
  <dcmiod:imd name="Series">
    <dcmiod:element tag="(0020, 000E)" type="1"/>
    <dcmiod:element tag="(0008, 0060)" type="1"/>
    <dcmiod:element tag="(0020, 0011)" type="2C"/>
  </dcmiod:imd>
  <dcmiod:imd name="Image">
    <dcmiod:element tag="(0008, 0018)" type="1"/>
    <dcmiod:element tag="(0020, 0013)" type="2"/>
    <dcmiod:element tag="(60xx, 3000)" type="1C"/>
    <dcmiod:element tag="(0008, 0020)" type="3"/>
  </dcmiod:imd>
  <dcmiod:imd name="Frames">
    <dcmiod:element tag="(0020, 0013)" type="1"/>
    <dcmiod:element tag="(0028, 0008)" type="1"/>
  </dcmiod:imd>
  <dcmiod:iod>
    <dcmiod:sop>1.2.3.1</dcmiod:sop>
    <dcmiod:sop> 1.2.3.3 </dcmiod:sop>
    <dcmiod:module name="Patient" usage="M" ie="Patient"/>
    <dcmiod:module name="Study" usage="M" ie="Study"/>
    <dcmiod:module name="Series" usage="M" ie="Series"/>
    <dcmiod:module name="Image" usage="M" ie="Image"/>
    <dcmiod:module name="Frames" usage="M" ie="Image"/>
  </dcmiod:iod>
  <dcmiod:iod>
    <dcmiod:sop>1.2.3.2</dcmiod:sop>
    <dcmiod:module name="Patient" usage="U" ie="Patient"/>
    <dcmiod:module name="Study" usage="m" ie="Study"/>
    <dcmiod:module name="Image" usage="M" ie="Image"/>
  </dcmiod:iod>)xml");
    }
};

// The class must be in the model: FindIod gives null for an unknown one, and the result is used
// unchecked. A tag's value has the group in its upper 16 bits, so (0008, 0018) reads 0x00080018.
std::vector<std::pair<unsigned int, int>> Required(const CGUID& sopClass) {
    std::vector<std::pair<unsigned int, int>> out;
    for (const CTagUsage& u : CIodModel::Instance().FindIod(sopClass)->GetRequired())
        out.emplace_back(u.tag.GetValue(), u.usage);
    return out;
}

} // namespace

TEST_F(IodModelTest, RequiredListsAndLevels) {
    // In the list that follows, (0020, 0013) is type 1 because Frames outdoes Image. The
    // conditional (0020, 0011) and (60xx, 3000) and the optional (0010, 0030) are left out. (0008,
    // 0020) stays with the Study module's type 2, although Image has it as type 3.
    WriteUsualModel();
    // Types 1 and 2 of the mandatory modules, ascending; a tag both type 1
    // and type 2 keeps type 1; the terminator last.
    EXPECT_EQ(Required(kImage), (std::vector<std::pair<unsigned int, int>>{{0x00080018, 1},
                                                                           {0x00080020, 2},
                                                                           {0x00080060, 1},
                                                                           {0x00100010, 2},
                                                                           {0x00100020, 2},
                                                                           {0x0020000D, 1},
                                                                           {0x0020000E, 1},
                                                                           {0x00200013, 1},
                                                                           {0x00280008, 1},
                                                                           {0xFFFEFFFF, 1}}));
    // The second class is written with blanks around it in the file, so this also shows that they
    // are trimmed. In the other IOD below, (0020, 0013) falls back to type 2, since that IOD has
    // no Frames module.
    EXPECT_EQ(CIodModel::Instance().FindIod(kThird), CIodModel::Instance().FindIod(kImage)) << "one IOD, two classes";
    // Only "M" makes a module mandatory.
    EXPECT_EQ(Required(kOther),
              (std::vector<std::pair<unsigned int, int>>{{0x00080018, 1}, {0x00200013, 2}, {0xFFFEFFFF, 1}}))
        << "the Study module's usage \"m\" is not mandatory";
    // The plain pointer carries no length; the terminator (FFFE, FFFF) is what ends the list for a
    // reader.
    const CTagUsage* list = CIodModel::Instance().FindIod(kImage)->GetRequiredList();
    EXPECT_EQ(list[0].requestTag, list[0].tag);
    EXPECT_EQ(CIodModel::Instance().FindIod(CGUID(L"9.9")), nullptr);

    // Levels: a later map of an entity wins; other level names are the instance's.
    EXPECT_TRUE(HasTag(kImage, CTag(0x0020, 0x000E), levelSeries));
    EXPECT_FALSE(HasTag(kImage, CTag(0x0020, 0x000E), levelInstance));
    // (0008,0020) is in the study's module and the image's: the smaller level stays.
    EXPECT_TRUE(HasTag(kImage, CTag(0x0008, 0x0020), levelStudy));
    EXPECT_FALSE(HasTag(kImage, CTag(0x0008, 0x0020), levelInstance));
    EXPECT_TRUE(HasTag(kImage, CTag(0x6000, 0x3000), levelInstance)) << "(60xx, 3000) is group 6000";
    EXPECT_TRUE(HasTag(kImage, CTag(0x0010, 0x0030), levelPatient)) << "type 3 has a level too";
    EXPECT_TRUE(HasTag(kOther, CTag(0x0010, 0x0030), levelPatient)) << "so has an optional module";
    // Only the Frames module has this tag, and the second IOD doesn't use that module.
    EXPECT_FALSE(HasTag(kOther, CTag(0x0028, 0x0008), levelInstance));
    // An unknown class has no tags at any level; it is an answer, not an error.
    EXPECT_FALSE(HasTag(CGUID(L"9.9"), CTag(0x0010, 0x0010), levelPatient));

    RG<CTag> tags;
    // The highest tag is put in first: if the call sorted the whole list, it would move to the
    // end.
    tags.Add(CTag(0x7FE0, 0x0010));
    // The levels are a mask, and the result mixes them in one order by tag. The type plays no
    // part: (0010, 0030) of type 3 and (0020, 0011) of type 2C are both there, though neither is
    // in the required list.
    GetTagList(&tags, kImage, CBitMaskT<ELevel>(levelPatient) | levelSeries);
    EXPECT_EQ(NTest::TagValues(tags), (std::vector<unsigned int>{0x7FE00010, 0x00080060, 0x00100010, 0x00100020,
                                                                 0x00100030, 0x0020000E, 0x00200011}))
        << "appended, ascending";
    GetTagList(&tags, CGUID(L"9.9"), CBitMaskT<ELevel>(levelPatient));
    // Still the one tag put in and the six appended: an unknown class adds nothing, and as the
    // next line shows, logs no error either.
    EXPECT_EQ(tags.GetSize(), 7);
    EXPECT_EQ(m_log.Count({"<E>"}), 0) << m_log.Text();
}

TEST_F(IodModelTest, CompositeTagLists) {
    WriteUsualModel();
    RG<CTag> patientStudy;
    // Already one of the tags to come, so a merge that kept duplicates would give six tags and not
    // five.
    patientStudy.Add(CTag(0x0010, 0x0020));
    GetCompositeTagList(&patientStudy, CBitMaskT<ELevel>(levelPatient) | levelStudy);
    EXPECT_EQ(NTest::TagValues(patientStudy),
              (std::vector<unsigned int>{0x00080020, 0x00100010, 0x00100020, 0x00100030, 0x0020000D}))
        << "sorted together with what was there, without duplicates";
    EXPECT_EQ(NTest::TagValues(GetTagListPatientStudy()), NTest::TagValues(patientStudy));

    // The instance level: every known tag that the other levels do not claim.
    RG<CTag> instance;
    // No IOD needs to name a tag for it to be listed here, so the result depends on the dictionary
    // as well as on the model.
    GetCompositeTagList(&instance, CBitMaskT<ELevel>(levelInstance));
    const RG<CTag>& known = GetKnownTags();
    RG<CTag> claimed;
    GetCompositeTagList(&claimed, CBitMaskT<ELevel>(levelPatient) | levelStudy | levelSeries);
    // The sizes add up only if the two lists split the known tags between them, with no tag
    // missing and none in both.
    EXPECT_EQ(instance.GetSize() + claimed.GetSize(), known.GetSize());
    EXPECT_TRUE(
        std::is_sorted(instance.begin(), instance.end(), [](CTag a, CTag b) { return a.GetValue() < b.GetValue(); }));
    // A linear search, because the list below starts with its highest tag and so is not sorted as
    // a whole.
    auto has = [](const RG<CTag>& tags, CTag tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
    EXPECT_TRUE(has(instance, CTag(0x0008, 0x0018)));
    EXPECT_TRUE(has(instance, CTag(0x0028, 0x0010))) << "known to the dictionary, in no IOD";
    EXPECT_FALSE(has(instance, CTag(0x0020, 0x000E)));

    // With the series level asked for as well, the series tags join the instance's.
    RG<CTag> lower;
    // As the highest value it would go last in a sorted list. With the instance level in the mask
    // the call appends, unlike the patient and study call above, which sorts the new tags in with
    // the old.
    lower.Add(CTag(0xFFFF, 0xFFFF));
    GetCompositeTagList(&lower, CBitMaskT<ELevel>(levelSeries) | levelInstance);
    EXPECT_EQ(lower[0], CTag(0xFFFF, 0xFFFF)) << "appended behind, not sorted in";
    EXPECT_TRUE(has(lower, CTag(0x0020, 0x000E)));
    EXPECT_FALSE(has(lower, CTag(0x0020, 0x000D)));
}

TEST_F(IodModelTest, ContentErrorsAreLoggedAndTheRestIsUsed) {
    // Each error stands beside usable content, to show how far it reaches: a second imd of the
    // same name is dropped, a bad tag ends the reading of its imd, a bad module is passed over,
    // and a class defined twice ends the reading of its IOD.
    WriteModel(R"xml(
  <dcmiod:levelmap>
    <dcmiod:map ie="Patient" level="PATIENT"/>
    <dcmiod:map ie="Image" level="INSTANCE"/>
  </dcmiod:levelmap>
  <dcmiod:imd name="Patient">
    <dcmiod:element tag="(0010, 0010)" type="2"/>
  </dcmiod:imd>
  <dcmiod:imd name="Patient">
    <dcmiod:element tag="(0010, 0020)" type="1"/>
  </dcmiod:imd>
  <dcmiod:imd name="Broken">
    <dcmiod:element tag="(0028, 0010)" type="1"/>
    <dcmiod:element tag="0028,0011" type="1"/>
    <dcmiod:element tag="(0028, 0100)" type="1"/>
  </dcmiod:imd>
  <dcmiod:imd name="Huge">
    <dcmiod:element tag="(12345, 0010)" type="1"/>
  </dcmiod:imd>
  <dcmiod:iod>
    <dcmiod:sop>1.2.3.1</dcmiod:sop>
    <dcmiod:module name="Patient" usage="M" ie="Patient"/>
    <dcmiod:module name="Nowhere" usage="M" ie="Image"/>
    <dcmiod:module name="Broken" usage="M" ie="Equipment"/>
    <dcmiod:module name="Broken" usage="M" ie="Image"/>
  </dcmiod:iod>
  <dcmiod:iod>
    <dcmiod:sop>1.2.3.2</dcmiod:sop>
    <dcmiod:sop>1.2.3.1</dcmiod:sop>
    <dcmiod:sop>1.2.3.3</dcmiod:sop>
    <dcmiod:module name="Patient" usage="M" ie="Patient"/>
  </dcmiod:iod>)xml");
    // (0010, 0020) would come from the second Patient module and (0028, 0100) from behind the bad
    // tag in Broken; neither is here. The unknown module and the entity without a level do not
    // stop the last module from being read.
    EXPECT_EQ(Required(kImage),
              (std::vector<std::pair<unsigned int, int>>{{0x00100010, 2}, {0x00280010, 1}, {0xFFFEFFFF, 1}}))
        << "the first Patient module, the Broken module as far as it was read";
    EXPECT_EQ(Required(kOther), (std::vector<std::pair<unsigned int, int>>{{0xFFFEFFFF, 1}}))
        << "an IOD that redefines a class keeps only the terminator";
    EXPECT_EQ(CIodModel::Instance().FindIod(kThird), nullptr) << "the rest of that IOD is not read";
    EXPECT_EQ(m_log.Count({"<E>", ":10387]", "/dcmiod:imd[@name=\"Patient\"]: imd was already defined"}), 1);
    EXPECT_EQ(m_log.Count({"<E>", ":10388]",
                           "/dcmiod:imd[@name=\"Broken\"]/dcmiod:element[@tag=\"0028,0011\"]: invalid DICOM tag"}),
              1);
    // Five digits are too many for a group. No IOD uses this module, so the error comes from
    // reading the definition and not from its use.
    EXPECT_EQ(m_log.Count({"<E>", ":10388]",
                           "/dcmiod:imd[@name=\"Huge\"]/dcmiod:element[@tag=\"(12345, 0010)\"]: invalid DICOM tag"}),
              1);
    // The whole list is compared, so a second message with this id would fail as well.
    EXPECT_EQ(m_log.Logged(10385), std::vector<std::string>{"imd with name 'Nowhere' not found"});
    EXPECT_EQ(m_log.Logged(10386), std::vector<std::string>{"ie 'Equipment' has no level"});
    EXPECT_EQ(m_log.Count({":10389]", "dcmiod:iod", "iod was already defined"}), 1);
}

// "dcmiod.tab" stands in for the XML file only while its source line names
// the hash of the XML file's bytes: a table of another XML file is
// ignored (and logged), one of this file is read in its place.
TEST_F(IodModelTest, TheTableIsReadWhileItIsTheXmlFilesOwn) {
    WriteUsualModel();
    // The hash is taken from the file as written, so the XML file must exist first, and any later
    // change to it would make the table another file's.
    const std::string source = NTest::TableSource(NTest::ReadFile(m_dir / "dcmiod.xml"));
    // One IOD of its own: class 1.2.3.9 with a type 1 Patient ID.
    const std::string table = "map\tPatient\tPATIENT\nimd\tP\t(0010, 0020)\t1\t(0010, 0030)\t3\n"
                              "iod\tOwn\nsop\t1.2.3.9\nmodule\tP\tM\tPatient\n";
    // This class is only in the table and kImage only in the XML file, so whichever is found tells
    // which of the two was read.
    const CGUID own(L"1.2.3.9");

    NTest::WriteFile(m_dir / "dcmiod.tab", "# another file's\nsource\t0123456789abcdef\n" + table);
    EXPECT_NE(CIodModel::Instance().FindIod(kImage), nullptr);
    EXPECT_EQ(CIodModel::Instance().FindIod(own), nullptr);
    // The refused table is logged once, although the model has been asked twice by now.
    EXPECT_EQ(m_log.Logged(10323).size(), 1u);

    // Without this the model loaded above would go on answering, and the new table would not be
    // looked at.
    NTest::ForgetDefinitions();
    // A comment line ahead of the source line and CRLF line ends are both accepted.
    NTest::WriteFile(m_dir / "dcmiod.tab", "# this file's\r\n" + source + "\r\n" + table);
    EXPECT_EQ(CIodModel::Instance().FindIod(kImage), nullptr);
    EXPECT_EQ(Required(own), (std::vector<std::pair<unsigned int, int>>{{0x00100020, 1}, {0xFFFEFFFF, 1}}));
    EXPECT_TRUE(HasTag(own, CTag(0x0010, 0x0030), levelPatient));
    // Still the one message from the first table: a table that fits is taken without this message.
    EXPECT_EQ(m_log.Logged(10323).size(), 1u);

    // Without the XML file the table is no use: the file is missing.
    NTest::ForgetDefinitions();
    // Only the XML file goes; the fitting table stays in the directory, and loading fails all the
    // same.
    ASSERT_EQ(std::remove((m_dir / "dcmiod.xml").c_str()), 0);
    EXPECT_THROW(CIodModel::Instance(), CGResourceNotFoundException);
}

// An early tag's level, from the table cut down to the early tags: the
// tag's smallest level over the modules of each IOD, whichever of its
// modules holds it, however the element is written and wherever the
// module's definition stands; from the XML file while the table is another
// file's.
TEST_F(IodModelTest, AnEarlyTagsLevelFromTheTableIsTheWholeModels) {
    WriteUsualModel();
    const std::string source = NTest::TableSource(NTest::ReadFile(m_dir / "dcmiod.xml"));
    const std::string table =
        "map\tSeries\tSERIES\nmap\tImage\tIMAGE\n"
        "iod\tEarly\nsop\t1.2.3.14\nmodule\tLate\tM\tImage\n"
        "imd\tCine\t(0018, 1063)\t1\t(0028, 0008)\t1\n"
        "imd\tOdd\t(0020, 0013)\t2\t( 0028 , 0008 )\t3\n"
        "imd\tPlain\t(0020, 0013)\t2\t(0028, 0010)\t1\n"
        "imd\tShutter\t(0018, 1600)\t1\n"
        "iod\tCine\nsop\t1.2.3.10\nmodule\tPlain\tM\tImage\nmodule\tCine\tU\tImage\n"
        "iod\tOdd\nsop\t1.2.3.11\nmodule\tOdd\tM\tImage\n"
        "iod\tPlain\nsop\t1.2.3.12\nmodule\tPlain\tM\tImage\nmodule\tShutter\tU\tImage\n"
        "iod\tAlsoSeries\nsop\t1.2.3.13\nmodule\tCine\tM\tImage\nmodule\tOdd\tM\tSeries\n"
        "imd\tLate\t(0028, 0008)\t1\n"
        "imd\tPlain\t(0028, 0008)\t1\n";
    const CTag frames(0x0028, 0x0008), shutter(0x0018, 0x1600);
    const struct {
        const char* sop;
        bool frames, shutter;
    } cases[] = {{"1.2.3.10", true, false}, {"1.2.3.11", true, false}, {"1.2.3.12", false, true},
                 {"1.2.3.13", false, false}, {"1.2.3.14", true, false}, {"1.2.3.1", false, false}};

    NTest::WriteFile(m_dir / "dcmiod.tab", source + "\n" + table);
    // Not null means that the table was accepted; for another file's table it is null, as checked
    // further down.
    ASSERT_NE(CIodModel::OfEarlyTags(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sop);
        const CGUID uid(CString::FromUtf8(c.sop));
        // Asked ahead of Instance(), so that in the first pass this test has not yet called for
        // the whole model.
        EXPECT_EQ(HasTag(uid, frames, levelInstance), c.frames);
        EXPECT_EQ(HasTag(uid, shutter, levelInstance), c.shutter);
        const CIodDefinition* whole = CIodModel::Instance().FindIod(uid);
        const auto at = [whole](CTag tag) {
            return whole && std::binary_search(whole->GetLevels().begin(), whole->GetLevels().end(),
                                               std::make_pair(tag, int(levelInstance)), CIodDefinition::LevelBefore);
        };
        EXPECT_EQ(at(frames), c.frames) << "the whole model";
        EXPECT_EQ(at(shutter), c.shutter) << "the whole model";
    }

    // Another file's table: the XML file's model answers, where no class
    // has frames.
    NTest::ForgetDefinitions();
    NTest::WriteFile(m_dir / "dcmiod.tab", "source\t0123456789abcdef\n" + table);
    EXPECT_EQ(CIodModel::OfEarlyTags(), nullptr);
    EXPECT_FALSE(HasTag(CGUID(L"1.2.3.10"), frames, levelInstance));
    EXPECT_NE(CIodModel::Instance().FindIod(kImage), nullptr);
}

TEST_F(IodModelTest, AFileThatCannotBeLoadedIsTriedAgain) {
    // No model has been written yet. The second pass shows that a failure isn't remembered as an
    // empty model, which would answer false and not throw.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(HasTag(CGUID(), CTag(0x0010, 0x0020), levelPatient), CGResourceNotFoundException);
    EXPECT_THROW(GetTagListPatientStudy(), CGResourceNotFoundException);
    // Two attempts in the loop and one for the patient and study list, each with its own error
    // line.
    EXPECT_EQ(m_log.Count({"<E>", ":10384]", "internal error: ", ": while loading/compiling ", "/dcmiod.xml"}), 3);
    // No ForgetDefinitions is needed here, as nothing was loaded that could be kept.
    WriteUsualModel();
    EXPECT_FALSE(HasTag(CGUID(), CTag(0x0010, 0x0020), levelPatient));
    EXPECT_TRUE(HasTag(kImage, CTag(0x0010, 0x0020), levelPatient));
    // Three tags from the Patient module and two from Study; the failed call above left no empty
    // list behind.
    EXPECT_EQ(GetTagListPatientStudy().GetSize(), 5);
}
