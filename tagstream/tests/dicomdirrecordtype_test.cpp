// The DICOMDIR record types from a "dicomdir.xml" of the test's own: types,
// their SOP-class variants, parents and levels, the identifying UID of a
// record, and files with errors.
#include "tagstream/dicomdirrecordtype.h"

#include "definitionfixture.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

// Tests that put a dicomdir.xml of their own in the test's folder and then ask the registry of
// record types about it. The registry is static and loads the file at the first lookup, so
// WriteDir has to run before any CDicomDirRecordType call. A second load within one test needs
// Reset first, or the types of the earlier load stay.
class RecordTypeTest : public NTest::CDefinitionFileTest {
protected:
    // The body holds just the dirrec elements. The root element's name and namespace are given
    // here, and the bodies use the same dicomdir: prefix.
    void WriteDir(const std::string& body) {
        Write("dicomdir.xml", "dicomdir:dicomdir", "http://www.lumivue.org/schemas/dicomdir", body);
    }
    // The three levels most bodies build on, each naming the one before it as parent. PATIENT has
    // no tag_uid, lists its tags in descending order and writes one with 0x and one without, so
    // that sorting and both spellings are covered.
    static constexpr const char* kLevels = R"(
  <dicomdir:dirrec type="PATIENT" parent="ROOT">
    <dicomdir:el tag="00100020"/>
    <dicomdir:el tag="0x00100010"/>
  </dicomdir:dirrec>
  <dicomdir:dirrec type="STUDY" parent="PATIENT" tag_uid="0020000D">
    <dicomdir:el tag="0020000D"/>
  </dicomdir:dirrec>
  <dicomdir:dirrec type="SERIES" parent="STUDY" tag_uid="0020000E">
    <dicomdir:el tag="0020000E"/>
  </dicomdir:dirrec>)";
};

// Streaming a record type writes the number of its query level, not its name.
std::wstring Level(const CDicomDirRecordType& type) {
    std::wostringstream os;
    os << type;
    return os.str();
}

} // namespace

TEST_F(RecordTypeTest, TypesVariantsAndParents) {
    WriteDir(std::string(kLevels) + R"(
  <dicomdir:dirrec type="IMAGE" parent="SERIES" tag_uid="00080018">
    <dicomdir:el tag="00200013"/>
    <dicomdir:sop uid="1.2.3.1">
      <dicomdir:el tag="00280008"/>
      <dicomdir:el tag="00200013"/>
    </dicomdir:sop>
    <dicomdir:sop uid="1.2.3.2"/>
  </dicomdir:dirrec>
  <dicomdir:dirrec type="IMAGE" parent="SERIES" tag_uid="00080018">
    <dicomdir:el tag="00080008"/>
    <dicomdir:el tag="00200013"/>
    <dicomdir:sop uid="1.2.3.1">
      <dicomdir:el tag="00280010"/>
    </dicomdir:sop>
  </dicomdir:dirrec>
  <dicomdir:dirrec type="PRIVATE THING" parent="STUDY"/>
  <dicomdir:dirrec type="PALETTE" parent="ROOT"/>)");

    // This first lookup loads the file.
    const CDicomDirRecordType& patient = CDicomDirRecordType::GetInstancePatient();
    EXPECT_EQ(patient.GetType(), L"PATIENT");
    EXPECT_EQ(patient.GetLevel(), QueryLevelPatient);
    EXPECT_EQ(NTest::TagValues(patient.GetRecordTags()), (std::vector<unsigned int>{0x00100010, 0x00100020}))
        << "sorted";
    // Types are compared by address: the registry hands out the same object for a type each time,
    // and parents point at those objects.
    EXPECT_EQ(patient.GetParent(), &CDicomDirRecordType::GetInstanceRoot());
    EXPECT_FALSE(patient.IsRoot());
    EXPECT_EQ(CDicomDirRecordType::GetInstanceStudy().GetLevel(), QueryLevelStudy);
    EXPECT_EQ(CDicomDirRecordType::GetInstanceSeries().GetLevel(), QueryLevelSeries);
    EXPECT_EQ(CDicomDirRecordType::GetInstanceSeries().GetParent(), &CDicomDirRecordType::GetInstanceStudy());
    EXPECT_TRUE(CDicomDirRecordType::GetInstanceRoot().IsRoot());
    // UNKNOWN counts as a root too, so IsRoot alone does not tell it from ROOT.
    EXPECT_TRUE(CDicomDirRecordType::GetInstanceUnknown().IsRoot());
    EXPECT_EQ(CDicomDirRecordType::GetInstanceRoot().GetLevel(), QueryLevelNone);

    // The second IMAGE replaced the first, and its variant the first's variant.
    const CDicomDirRecordType* image = CDicomDirRecordType::FindInstanceFromType(L"IMAGE");
    // FindInstanceFromType gives null for a type that is not there, while the GetInstance
    // accessors return a reference and fall back to UNKNOWN.
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsImage());
    EXPECT_FALSE(image->IsPresentationState());
    EXPECT_EQ(NTest::TagValues(image->GetRecordTags()), (std::vector<unsigned int>{0x00080008, 0x00200013}));
    const CDicomDirRecordType* variant = CDicomDirRecordType::FindInstanceFromUID(CGUID(L"1.2.3.1"));
    ASSERT_NE(variant, nullptr);
    EXPECT_NE(variant, image);
    EXPECT_EQ(variant->GetType(), L"IMAGE");
    EXPECT_EQ(variant->GetParent(), &CDicomDirRecordType::GetInstanceSeries());
    EXPECT_EQ(NTest::TagValues(variant->GetRecordTags()),
              (std::vector<unsigned int>{0x00080008, 0x00200013, 0x00280010}));
    // A variant of the first IMAGE that the second did not replace stays.
    const CDicomDirRecordType* kept = CDicomDirRecordType::FindInstanceFromUID(CGUID(L"1.2.3.2"));
    ASSERT_NE(kept, nullptr);
    // It has 00200013 from the first IMAGE but not 00080008 from the second: a variant keeps the
    // type's tags as they were when it was read.
    EXPECT_EQ(NTest::TagValues(kept->GetRecordTags()), (std::vector<unsigned int>{0x00200013}));

    // GetTags overwrites its output, so 7FE00010 must vanish. Both extra tags are already the
    // variant's own and must come out once: three tags, not five.
    RG<CTag> tags;
    tags.Add(CTag(0x7FE0, 0x0010));
    RG<CTag> extra;
    extra.Add(CTag(0x0028, 0x0010));
    extra.Add(CTag(0x0008, 0x0008));
    variant->GetTags(&tags, extra);
    EXPECT_EQ(NTest::TagValues(tags), (std::vector<unsigned int>{0x00080008, 0x00200013, 0x00280010}))
        << "the old content is gone";

    const CDicomDirRecordType* other = CDicomDirRecordType::FindInstanceFromType(L"PRIVATE THING");
    ASSERT_NE(other, nullptr);
    // The level does not follow from the parent: this type sits right under STUDY and still is at
    // image level.
    EXPECT_EQ(other->GetLevel(), QueryLevelImage);
    EXPECT_EQ(Level(*other), L"4");
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromType(L"PALETTE")->GetParent(),
              &CDicomDirRecordType::GetInstanceRoot());

    // Names are matched with their case. A failed lookup by name or by UID logs the same message
    // with the key that was asked for, but not as an error, so the count of <E> lines below stays
    // 0.
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromType(L"image"), nullptr);
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromUID(CGUID(L"9.9")), nullptr);
    EXPECT_EQ(m_log.Logged(13356), (std::vector<std::string>{"failed to find record type image in dicomdir.xml",
                                                             "failed to find record type 9.9 in dicomdir.xml"}));
    EXPECT_EQ(m_log.Count({"<E>"}), 0) << m_log.Text();
}

// The type of each key: 1 and 2 listed apart, others (1C, 3, none) not;
// a SOP-class variant has its type's and its own.
TEST_F(RecordTypeTest, KeyTypes) {
    WriteDir(std::string(kLevels) + R"(
  <dicomdir:dirrec type="SR DOCUMENT" parent="SERIES" tag_uid="00080018">
    <dicomdir:el tag="00080005" type="1C"/>
    <dicomdir:el tag="00200013" type="1"/>
    <dicomdir:el tag="00080023" type="1"/>
    <dicomdir:el tag="0040A030" type="1C"/>
    <dicomdir:el tag="00081030" type="2"/>
    <dicomdir:el tag="00081040" type="3"/>
    <dicomdir:el tag="00081050"/>
    <dicomdir:sop uid="1.2.3.9">
      <dicomdir:el tag="00080021" type="2"/>
    </dicomdir:sop>
  </dicomdir:dirrec>)");
    const CDicomDirRecordType* sr = CDicomDirRecordType::FindInstanceFromType(L"SR DOCUMENT");
    ASSERT_NE(sr, nullptr);
    // Sorted by tag, although the file lists 00200013 first. The 1C keys 00080005 and 0040A030 are
    // left out.
    EXPECT_EQ(NTest::TagValues(sr->GetType1Tags()), (std::vector<unsigned int>{0x00080023, 0x00200013}));
    EXPECT_EQ(NTest::TagValues(sr->GetType2Tags()), (std::vector<unsigned int>{0x00081030}));
    // All keys count here whatever their type: two of type 1, one of type 2, two of 1C, one of
    // type 3 and one with none.
    EXPECT_EQ(sr->GetRecordTags().GetSize(), 7);
    const CDicomDirRecordType* variant = CDicomDirRecordType::FindInstanceFromUID(CGUID(L"1.2.3.9"));
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(NTest::TagValues(variant->GetType1Tags()), (std::vector<unsigned int>{0x00080023, 0x00200013}));
    // The variant's own 00080021 is sorted in before the inherited 00081030, not appended after
    // it.
    EXPECT_EQ(NTest::TagValues(variant->GetType2Tags()), (std::vector<unsigned int>{0x00080021, 0x00081030}));
    // The keys in kLevels have no type attribute, which leaves this list empty rather than
    // defaulting to type 1.
    EXPECT_TRUE(CDicomDirRecordType::GetInstancePatient().GetType1Tags().IsEmpty());
}

TEST_F(RecordTypeTest, InstanceUIDOfARecord) {
    WriteDir(std::string(kLevels) + R"(
  <dicomdir:dirrec type="IMAGE" parent="SERIES" tag_uid="00080018"/>
  <dicomdir:dirrec type="NO UID" parent="SERIES"/>
  <dicomdir:dirrec type="BAD UID" parent="SERIES" tag_uid="not a tag"/>)");
    CSet record;
    // The record starts with a referenced SOP Instance UID (0004,1511) and a Study Instance UID,
    // but without (0008,0018), so the first lookup has to use the fallback.
    record.InsertValue(CTag(0x0004, 0x1511), CGUID(L"1.2.3.4"));
    record.InsertValue(CTag(0x0020, 0x000D), CGUID(L"1.2.3.5"));
    const CDicomDirRecordType* image = CDicomDirRecordType::FindInstanceFromType(L"IMAGE");
    EXPECT_EQ(image->FindInstanceUID(record), CGUID(L"1.2.3.4")) << "no SOP Instance UID: the referenced one";
    // Once the record has its own SOP Instance UID, that one wins over the referenced UID, which
    // is still in the set.
    record.InsertValue(CTag(0x0008, 0x0018), CGUID(L"1.2.3.6"));
    EXPECT_EQ(image->FindInstanceUID(record), CGUID(L"1.2.3.6"));
    EXPECT_EQ(CDicomDirRecordType::GetInstanceStudy().FindInstanceUID(record), CGUID(L"1.2.3.5"));
    EXPECT_EQ(CDicomDirRecordType::GetInstanceSeries().FindInstanceUID(record), CGUID())
        << "a series does not fall back on the referenced file";
    EXPECT_EQ(CDicomDirRecordType::GetInstancePatient().FindInstanceUID(record), CGUID());
    // The record holds both SOP Instance UIDs by now, yet a type without a tag_uid gives an empty
    // UID: the fallback belongs to types identified by (0008,0018), not to all types below a
    // series.
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromType(L"NO UID")->FindInstanceUID(record), CGUID());
    // An unreadable tag_uid is logged; the type works without one.
    const CDicomDirRecordType* bad = CDicomDirRecordType::FindInstanceFromType(L"BAD UID");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->FindInstanceUID(record), CGUID());
    EXPECT_EQ(m_log.Logged(10414), std::vector<std::string>{"not a tag: invalid tag"});
}

TEST_F(RecordTypeTest, FilesWithErrorsLoadAsFarAsTheyGo) {
    const struct {
        const char* name;
        std::string body;
        const char* logged; // a line that must be there
        bool series; // whether the SERIES type is set
        bool later; // whether the dirrec after the error was read
    } cases[] = {
        {"invalid el tag",
         std::string(kLevels) +
             R"(<dicomdir:dirrec type="IMAGE" parent="SERIES"><dicomdir:el tag="zz"/></dicomdir:dirrec>
          <dicomdir:dirrec type="LATER" parent="SERIES"/>)",
         ":10414] zz: invalid tag", false, false},
        {"undefined el tag",
         std::string(kLevels) +
             R"(<dicomdir:dirrec type="IMAGE" parent="SERIES"><dicomdir:el tag="FFFEFFFF"/></dicomdir:dirrec>
          <dicomdir:dirrec type="LATER" parent="SERIES"/>)",
         nullptr, false, false},
        {"invalid sop tag",
         std::string(kLevels) +
             R"(<dicomdir:dirrec type="IMAGE" parent="SERIES"><dicomdir:sop uid="1.2"><dicomdir:el tag="0"/></dicomdir:sop></dicomdir:dirrec>
          <dicomdir:dirrec type="LATER" parent="SERIES"/>)",
         ":10414] 0: invalid tag", false, false},
        {"no series", R"(<dicomdir:dirrec type="PATIENT" parent="ROOT"/><dicomdir:dirrec type="STUDY" parent="PATIENT"/>
          <dicomdir:dirrec type="LATER" parent="STUDY"/>)",
         ":13356] failed to find record type SERIES in dicomdir.xml", false, true},
        {"empty type",
         std::string(kLevels) + R"(<dicomdir:dirrec parent="SERIES"/><dicomdir:dirrec type="LATER" parent="SERIES"/>)",
         ":10415] dirrec type is empty", false, false},
        {"empty parent",
         std::string(kLevels) + R"(<dicomdir:dirrec type="ORPHAN"/><dicomdir:dirrec type="LATER" parent="SERIES"/>)",
         ":10416] ORPHAN: dirrec parent type is empty", false, false},
        {"unknown parent", std::string(kLevels) + R"(<dicomdir:dirrec type="LATER" parent="NOWHERE"/>)",
         "missing parent type for record: LATER", true, true},
        {"not XML", "<dicomdir:dirrec", ":10411] internal error while compiling ", false, false},
    };
    // The bodies begin with valid levels, yet series is false wherever reading stops early: the
    // accessors for the fixed levels are set only after the whole file was read. With an unknown
    // parent the reading itself succeeds, so both series and later are true and only the linking
    // of parents fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CTempDir dir;
        // Each case captures its own log, opened before the load, so that the count of 1 below
        // covers this case alone.
        NTest::CLogCapture log(dir / "log.txt");
        // Without this the types of the case before would stay and the new file would not be read.
        CDicomDirRecordType::Reset();
        // This body must reach the file as it is, since WriteDir would put it inside a root
        // element.
        if (std::string(c.name) == "not XML")
            NTest::WriteFile(m_dir / "dicomdir.xml", c.body);
        else
            WriteDir(c.body);
        EXPECT_EQ(CDicomDirRecordType::GetInstanceSeries().GetType(), CString(c.series ? L"SERIES" : L"UNKNOWN"));
        // The undefined tag FFFEFFFF has no line to look for; its case rests on the types alone.
        if (c.logged) {
            EXPECT_EQ(log.Count({"<E>", c.logged}) + log.Count({"<W>", c.logged}), 1) << log.Text();
        }
        // ROOT comes from the registry and not from the file, so it is there even when the file
        // cannot be parsed.
        EXPECT_EQ(CDicomDirRecordType::GetInstanceRoot().GetType(), L"ROOT");
        // Parents stay unresolved.
        const CDicomDirRecordType* later = CDicomDirRecordType::FindInstanceFromType(L"LATER");
        EXPECT_EQ(later != nullptr, c.later);
        if (later) {
            EXPECT_EQ(later->GetParent(), nullptr);
        }
        // With the unknown parent, PATIENT's own parent ROOT does exist, yet PATIENT stays
        // unlinked too: one parent that cannot be found leaves the others unset.
        EXPECT_EQ(CDicomDirRecordType::GetInstancePatient().GetParent(), nullptr);
    }
}

TEST_F(RecordTypeTest, TheRegistrysOwnTypesStay) {
    // A file that names ROOT or UNKNOWN itself does not replace them.
    WriteDir(std::string(kLevels) + R"(
  <dicomdir:dirrec type="ROOT" parent="SERIES"/>
  <dicomdir:dirrec type="IMAGE" parent="SERIES"><dicomdir:sop uid="UNKNOWN"/></dicomdir:dirrec>)");
    const CDicomDirRecordType& root = CDicomDirRecordType::GetInstanceRoot();
    EXPECT_TRUE(root.IsRoot());
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromType(L"ROOT"), &root);
    // The sop entry in the file has the word UNKNOWN as its UID, so this also covers a variant
    // trying to take the place of a registry type.
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromType(L"UNKNOWN"), &CDicomDirRecordType::GetInstanceUnknown());
    // Parents named ROOT resolve to the registry's object, not to the dirrec of that name in the
    // file.
    EXPECT_EQ(CDicomDirRecordType::GetInstancePatient().GetParent(), &root);
}

TEST_F(RecordTypeTest, AMissingFileIsNotTriedAgain) {
    EXPECT_EQ(CDicomDirRecordType::GetInstancePatient().GetType(), L"UNKNOWN");
    EXPECT_EQ(m_log.Count({"<E>", ":10411]", "dicomdir.xml"}), 1);
    WriteDir(kLevels);
    // The file is there now, but the failed attempt counts as the load. Only Reset makes the
    // registry look again, which keeps a missing file from being logged at each lookup.
    EXPECT_EQ(CDicomDirRecordType::GetInstancePatient().GetType(), L"UNKNOWN");
    EXPECT_EQ(m_log.Count({"<E>", ":10411]"}), 1);
}

// "dicomdir.tab" stands in for the XML file only while its source line names
// the hash of the XML file's bytes: a table of another XML file is ignored
// (and logged), one of this file is read in its place, as far as it goes.
TEST_F(RecordTypeTest, TheTableIsReadWhileItIsTheXmlFilesOwn) {
    // IMAGE is only in the XML file and TABLED only in the table, so which of the two is found
    // tells which file was read.
    WriteDir(std::string(kLevels) + R"(
  <dicomdir:dirrec type="IMAGE" parent="SERIES" tag_uid="00080018"><dicomdir:el tag="00200013"/></dicomdir:dirrec>)");
    // Taken after WriteDir, because the line depends on the exact bytes of the XML file; writing
    // that file again with other content would make the table stale.
    const std::string source = NTest::TableSource(NTest::ReadFile(m_dir / "dicomdir.xml"));
    // Fields are split by tabs: type, parent, UID tag, then pairs of tag and key type. An empty
    // field stands for a value that is absent, as for PATIENT's UID tag and the key type of
    // TABLED's 00200013. A sop line belongs to the dirrec line above it, here TABLED.
    const std::string table = "dirrec\tPATIENT\tROOT\t\t00100020\t1\t00100010\t2\n"
                              "dirrec\tSTUDY\tPATIENT\t0020000D\t0020000D\t1C\n"
                              "dirrec\tSERIES\tSTUDY\t0020000E\n"
                              "dirrec\tTABLED\tSERIES\t00080018\t00200013\t\n"
                              "sop\t1.2.3.9\t00280008\t1\n";

    NTest::WriteFile(m_dir / "dicomdir.tab", "# another file's\nsource\t0123456789abcdef\n" + table);
    EXPECT_NE(CDicomDirRecordType::FindInstanceFromType(L"IMAGE"), nullptr);
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromUID(CGUID(L"1.2.3.9")), nullptr);
    EXPECT_EQ(m_log.Logged(10323).size(), 1u);

    CDicomDirRecordType::Reset();
    // A comment before the source line and CRLF line ends are accepted, even mixed with the plain
    // line ends of the rest.
    NTest::WriteFile(m_dir / "dicomdir.tab", "# this file's\r\n" + source + "\r\n" + table);
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromType(L"IMAGE"), nullptr);
    const CDicomDirRecordType& patient = CDicomDirRecordType::GetInstancePatient();
    EXPECT_EQ(NTest::TagValues(patient.GetRecordTags()), (std::vector<unsigned int>{0x00100010, 0x00100020}));
    EXPECT_EQ(NTest::TagValues(patient.GetType1Tags()), std::vector<unsigned int>{0x00100020});
    EXPECT_EQ(NTest::TagValues(patient.GetType2Tags()), std::vector<unsigned int>{0x00100010});
    const CDicomDirRecordType* variant = CDicomDirRecordType::FindInstanceFromUID(CGUID(L"1.2.3.9"));
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->GetType(), L"TABLED");
    EXPECT_EQ(variant->GetParent(), &CDicomDirRecordType::GetInstanceSeries());
    EXPECT_EQ(NTest::TagValues(variant->GetRecordTags()), (std::vector<unsigned int>{0x00200013, 0x00280008}));
    // The inherited 00200013 has no key type, so the variant's own key is the only one here.
    EXPECT_EQ(NTest::TagValues(variant->GetType1Tags()), std::vector<unsigned int>{0x00280008});
    CSet record;
    record.InsertValue(CTag(0x0008, 0x0018), CGUID(L"1.2.3.6"));
    record.InsertValue(CTag(0x0020, 0x000D), CGUID(L"1.2.3.5"));
    // The variant has no UID tag on its own line; it uses 00080018 from TABLED.
    EXPECT_EQ(variant->FindInstanceUID(record), CGUID(L"1.2.3.6"));
    EXPECT_EQ(CDicomDirRecordType::GetInstanceStudy().FindInstanceUID(record), CGUID(L"1.2.3.5"));
    EXPECT_EQ(patient.FindInstanceUID(record), CGUID());
    // Still the one message of the first load: a table that matches is read without it.
    EXPECT_EQ(m_log.Logged(10323).size(), 1u);

    // A broken line ends the table's load, as a broken XML element does.
    CDicomDirRecordType::Reset();
    // The bad tag is in the line after the sop line, so TABLED is complete before the load stops
    // and LATER is never reached.
    NTest::WriteFile(m_dir / "dicomdir.tab", source + "\n" + table +
                                                 "dirrec\tBROKEN\tSERIES\t00080018\t0000zz\t1\n"
                                                 "dirrec\tLATER\tSERIES\t00080018\n");
    EXPECT_NE(CDicomDirRecordType::FindInstanceFromType(L"TABLED"), nullptr);
    EXPECT_EQ(CDicomDirRecordType::FindInstanceFromType(L"LATER"), nullptr);
    EXPECT_EQ(m_log.Logged(10414), std::vector<std::string>{"0000zz: invalid tag"});

    // Without the XML file the table is no use: the file is missing.
    CDicomDirRecordType::Reset();
    // The table stays in the folder with a source line that matched before, so the lookup below
    // fails for want of the XML file alone.
    ASSERT_EQ(std::remove((m_dir / "dicomdir.xml").c_str()), 0);
    EXPECT_EQ(CDicomDirRecordType::GetInstancePatient().GetType(), L"UNKNOWN");
    EXPECT_EQ(m_log.Count({"<E>", ":10411]", "dicomdir.xml"}), 1);
}
