// Querying a DICOMDIR: exact values and UID lists find the objects that
// pydicom's FileSet.find finds; wildcards, date ranges, sequence keys and
// the folders of the results hold as the matching rules say; and File IDs
// that lead out of the file set give neither a file nor a path.
#include "basecraft/fileutils.h"
#include "dicomdirfixture.h"
#include "tagstream/querymatcher.h"
#include "tagstream/sequence.h"

#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

using namespace NDcm;
using NTest::kDicomDirSamples;
using NTest::kNone;
using NTest::SRecord;

namespace {

namespace fs = std::filesystem;

// Query/Retrieve Level: the record level an identifier asks for, PATIENT, STUDY, SERIES or IMAGE
// in these tests.
const CTag tagQueryLevel(0x0008, 0x0052);
const CTag tagProcedureCodeSequence(0x0008, 0x1032);
const CTag tagCodeValue(0x0008, 0x0100);
const CTag tagBirthDate(0x0010, 0x0030);
// Number of Series Related Instances in the standard: the objects within one series, not the
// number of series in a study.
const CTag tagSeriesCount(0x0020, 0x1209);
// Referenced SOP Instance UID in File: the tag under which a directory record keeps the UID of its
// object, so the tests tell found objects by it.
const CTag tagInstanceInFile(0x0004, 0x1511);

using Results = std::vector<std::unique_ptr<CSet>>;

// Changes the caller's own set and returns it, so that the call can stand as the argument of
// Query. A key set copied from an earlier query still carries that query's level, which is
// replaced here.
CSet& Keys(CSet* keys, const wchar_t* level) {
    keys->InsertValue(tagQueryLevel, CString(level));
    return *keys;
}

// Keeps the order of the results. Tests that compare this list with an expected one therefore
// check the order as well as the values.
std::vector<std::string> Texts(const Results& results, CTag tag) {
    std::vector<std::string> out;
    for (const auto& result : results) out.push_back(result->GetString(tag).ToUtf8());
    return out;
}

class DicomDirQuery : public NTest::CDicomDirTest {
protected:
    // Two patients: SMITH^JOHN with a CT study of 2001 and two images,
    // DOE^JANE with an MR study of 2005 and one image; that study's record
    // also holds a birth date and two procedure codes.
    void Build() {
        // The directory is built in memory and no DICOMDIR is written. The root is set all the
        // same, because the folders and files in query results are named below it.
        m_dirObj.SetDirRoot(Root());
        struct {
            const char *patient, *name, *study, *date, *series, *modality, *instance, *fileId;
        } objects[] = {
            {"P1", "SMITH^JOHN", "1.1", "20010101", "1.1.1", "CT", "1.1.1.1", "DICOMDAT\\0001\\0001"},
            {"P1", "SMITH^JOHN", "1.1", "20010101", "1.1.1", "CT", "1.1.1.2", "DICOMDAT\\0001\\0002"},
            {"P2", "DOE^JANE", "2.1", "20050505", "2.1.1", "MR", "2.1.1.1", "DICOMDAT\\0002\\0001"},
        };
        for (const auto& o : objects) {
            CSet set;
            set.InsertValue(tagPatientName, CString::FromUtf8(o.name));
            set.InsertValue(tagPatientID, CString::FromUtf8(o.patient));
            set.InsertValue(tagStudyInstanceUID, CGUID(CString::FromUtf8(o.study)));
            set.InsertValue(tagStudyDate, CString::FromUtf8(o.date));
            set.InsertValue(tagSeriesInstanceUID, CGUID(CString::FromUtf8(o.series)));
            set.InsertValue(tagModality, CString::FromUtf8(o.modality));
            // Both images of series 1.1.1 get Instance Number 1, so only their instance UIDs and
            // File IDs tell them apart.
            set.InsertValue(CTag(0x0020, 0x0013), 1);
            PART10INFO info;
            // The MR object gets the CT class too. The class is what a record type is chosen by,
            // while queries by modality go by the Modality value inserted above.
            info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.2");
            info.m_sopInstanceUID = CGUID(CString::FromUtf8(o.instance));
            info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
            ASSERT_TRUE(m_dirObj.AddIOD(set, info, CString::FromUtf8(o.fileId)));
        }
        // Edits the record in place, after the third object has created it. Birth date and codes
        // thus sit in study 2.1 alone: neither its patient record nor study 1.1 holds them, which
        // the cases on lacking keys depend on.
        CSet& study = m_dirObj.FindStudyNode(CGUID(L"2.1"))->GetSet();
        study.InsertValue(tagBirthDate, CString(L"19500101"));
        auto codes = std::make_unique<CSequence>();
        // Two items, so that a sequence key can match one and leave out the other. Inserting at
        // GetSize() appends, which keeps A1 before B2.
        for (const wchar_t* code : {L"A1", L"B2"}) {
            auto item = std::make_unique<CSet>();
            item->InsertValue(tagCodeValue, CString(code));
            item->InsertValue(CTag(0x0008, 0x0102), CString(L"LOCAL"));
            codes->InsertSet(codes->GetSize(), std::move(item));
        }
        study.InsertValue(tagProcedureCodeSequence, std::move(codes));
    }

    // Empty until Build fills it. The tests that read a DICOMDIR from disk make a CDicomDir of
    // their own instead.
    CDicomDir m_dirObj;
};

// A sequence key of one item holding a code value.
void CodeKey(CSet* keys, const wchar_t* code) {
    // The item moves into the sequence and the sequence into keys, so keys owns everything
    // afterwards. The code may hold a wildcard, as in "A*".
    auto sequence = std::make_unique<CSequence>();
    auto item = std::make_unique<CSet>();
    item->InsertValue(tagCodeValue, CString(code));
    sequence->InsertSet(0, std::move(item));
    keys->InsertValue(tagProcedureCodeSequence, std::move(sequence));
}

} // namespace

// Exact values and lists of UIDs find, level by level, the objects that
// pydicom's FileSet.find finds on the same DICOMDIR.
TEST_F(DicomDirQuery, ObjectsFoundAsPydicomFindsThem) {
    // Only the index is copied, not the objects it names, so the answers have to come from the
    // directory records themselves.
    NTest::WriteFile(Index(), NTest::ReadFile(kDicomDirSamples + "DICOMDIR"));
    CDicomDir dir(Root());
    ASSERT_TRUE(dir.Read());
    const std::map<std::string, CTag> keywords = {
        {"PatientID", tagPatientID},
        {"PatientName", tagPatientName},
        {"StudyInstanceUID", tagStudyInstanceUID},
        {"StudyDate", tagStudyDate},
        {"Modality", tagModality},
        {"SeriesInstanceUID", tagSeriesInstanceUID},
        {"SOPInstanceUID", tagSOPInstanceUID},
    };
    // Maps each query to the instance UIDs that pydicom found for it. The listing has one line for
    // each UID. A query that finds nothing has one line with an empty UID, and the bare
    // expected[...] then creates an empty set, so that the query is still run and has to find
    // nothing.
    std::map<std::string, std::set<std::string>> expected;
    for (const auto& fields : NTest::PydicomCases("find"))
        if (!fields.at(1).empty())
            expected[fields.at(0)].insert(fields.at(1));
        else
            expected[fields.at(0)];
    // Guards against a missing or short listing: with no queries at all the loop below would pass
    // without testing anything.
    ASSERT_EQ(expected.size(), 10u);

    for (const auto& [query, uids] : expected) {
        // A query reads "keyword=value;keyword=value". Several UIDs in one value are separated by
        // '|' in the listing and by a backslash in DICOM, so "StudyInstanceUID=1.2|1.3" becomes
        // the value 1.2\1.3. A keyword that the table above lacks makes at() throw.
        CSet keys;
        std::istringstream parts(query);
        for (std::string part; std::getline(parts, part, ';');) {
            const auto equals = part.find('=');
            std::string value = part.substr(equals + 1);
            std::replace(value.begin(), value.end(), '|', '\\');
            keys.InsertValue(keywords.at(part.substr(0, equals)), CString::FromUtf8(value));
        }
        // An empty key asks for a value without narrowing the search.
        keys.InsertEmptyValue(tagInstanceInFile);
        // The walk down needs both UIDs from the results. They are added only where the query has
        // not set them, so that its own condition stays in force.
        for (CTag unique : {tagStudyInstanceUID, tagSeriesInstanceUID})
            if (!keys.FindValue(unique)) keys.InsertEmptyValue(unique);
        // Down the levels: studies, their series, their objects.
        std::set<std::string> found;
        Results studies;
        ASSERT_TRUE(dir.Query(&studies, Keys(&keys, L"STUDY"))) << query;
        for (const auto& study : studies) {
            CSet seriesKeys;
            // The original keys go along to each level. A key that the records down to a study
            // lack, such as a modality, does not rule the study out, so it has to be asked again
            // where the records do hold it.
            seriesKeys.Copy(keys);
            // Puts the one study found in place of whatever the query said about the study,
            // perhaps a list. A query at SERIES level is refused without a study UID, and one at
            // IMAGE level needs the series UID as well.
            seriesKeys.InsertValue(tagStudyInstanceUID, study->GetUID(tagStudyInstanceUID));
            Results series;
            ASSERT_TRUE(dir.Query(&series, Keys(&seriesKeys, L"SERIES"))) << query;
            for (const auto& one : series) {
                CSet imageKeys;
                imageKeys.Copy(seriesKeys);
                imageKeys.InsertValue(tagSeriesInstanceUID, one->GetUID(tagSeriesInstanceUID));
                Results images;
                ASSERT_TRUE(dir.Query(&images, Keys(&imageKeys, L"IMAGE"))) << query;
                // Gathered in a set, since the order in which the two libraries walk the records
                // does not matter here.
                for (const auto& image : images) found.insert(image->GetString(tagInstanceInFile).ToUtf8());
            }
        }
        EXPECT_EQ(found, uids) << query;
    }
}

// The matching rules, one case a line: what each identifier finds among
// the records of the built file set.
TEST_F(DicomDirQuery, MatchingRules) {
    // The ends of a date range count as inside it: study 1.1 of 20010101 is found by both
    // "20010101-" and "-20010101", but not by "20010102-". With the birth date 19600101, study 2.1
    // drops out because its record says 19500101, while study 1.1 stays because nothing in its
    // chain contradicts the key.
    Build();
    const struct {
        const char* name;
        const wchar_t* level;
        std::function<void(CSet*)> keys;
        CTag answer; // the key whose values the results are told by
        std::vector<std::string> expected;
        // Left at 0, the log is not looked at.
        int logged = 0; // a message the case logs
    } cases[] = {
        {"name, trailing *",
         L"PATIENT",
         [](CSet* k) { k->InsertValue(tagPatientName, CString(L"smith*")); },
         tagPatientID,
         {"P1"}},
        {"name, leading *",
         L"PATIENT",
         [](CSet* k) { k->InsertValue(tagPatientName, CString(L"*john")); },
         tagPatientID,
         {"P1"}},
        {"name, * at both ends",
         L"PATIENT",
         [](CSet* k) { k->InsertValue(tagPatientName, CString(L"*ITH^J*")); },
         tagPatientID,
         {"P1"}},
        {"? is no wildcard",
         L"PATIENT",
         [](CSet* k) { k->InsertValue(tagPatientName, CString(L"SM?TH^JOHN")); },
         tagPatientID,
         {}},
        {"* in the middle is no wildcard",
         L"PATIENT",
         [](CSet* k) { k->InsertValue(tagPatientName, CString(L"SMI*JOHN")); },
         tagPatientID,
         {}},
        {"a lone * matches everything",
         L"PATIENT",
         [](CSet* k) { k->InsertValue(tagPatientName, CString(L"*")); },
         tagPatientID,
         {"P1", "P2"}},
        {"exact name, any case",
         L"PATIENT",
         [](CSet* k) { k->InsertValue(tagPatientName, CString(L"doe^jane")); },
         tagPatientID,
         {"P2"}},
        {"date, open upper end",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagStudyDate, CString(L"20010101-")); },
         tagStudyInstanceUID,
         {"1.1", "2.1"}},
        {"date, later ones",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagStudyDate, CString(L"20010102-")); },
         tagStudyInstanceUID,
         {"2.1"}},
        {"date, open lower end",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagStudyDate, CString(L"-20010101")); },
         tagStudyInstanceUID,
         {"1.1"}},
        {"date, one day",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagStudyDate, CString(L"20050505")); },
         tagStudyInstanceUID,
         {"2.1"}},
        {"date, a range",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagStudyDate, CString(L"20000101-20041231")); },
         tagStudyInstanceUID,
         {"1.1"}},
        {"date, no date at all",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagStudyDate, CString(L"ABC")); },
         tagStudyInstanceUID,
         {},
         10486},
        {"two study UIDs across patients",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagStudyInstanceUID, CString(L"2.1\\1.1")); },
         tagStudyInstanceUID,
         {"1.1", "2.1"}},
        // Keys that no record of a chain holds do not keep it from matching:
        // study 1.1 holds neither the birth date nor the codes.
        {"a key the patient lacks, held by the study",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagBirthDate, CString(L"19500101")); },
         tagStudyInstanceUID,
         {"1.1", "2.1"}},
        {"a key the patient lacks, not matched by the study",
         L"STUDY",
         [](CSet* k) { k->InsertValue(tagBirthDate, CString(L"19600101")); },
         tagStudyInstanceUID,
         {"1.1"}},
        {"a sequence key, a matching item",
         L"STUDY",
         [](CSet* k) { CodeKey(k, L"b2"); },
         tagStudyInstanceUID,
         {"1.1", "2.1"}},
        {"a sequence key, no matching item",
         L"STUDY",
         [](CSet* k) { CodeKey(k, L"Z9"); },
         tagStudyInstanceUID,
         {"1.1"}},
        {"modality",
         L"SERIES",
         [](CSet* k) {
             // There is an MR series, but in study 2.1. The study UID keeps the search within 1.1,
             // whose one series is CT, so nothing is found.
             k->InsertValue(tagStudyInstanceUID, CGUID(L"1.1"));
             k->InsertValue(tagModality, CString(L"MR"));
         },
         tagSeriesInstanceUID,
         {}},
        {"objects of a series",
         L"IMAGE",
         [](CSet* k) {
             k->InsertValue(tagStudyInstanceUID, CGUID(L"1.1"));
             k->InsertValue(tagSeriesInstanceUID, CGUID(L"1.1.1"));
         },
         tagInstanceInFile,
         {"1.1.1.1", "1.1.1.2"}},
        {"one object of a series",
         L"IMAGE",
         [](CSet* k) {
             // The key is the SOP Instance UID, while the answer is read from the UID in file, so
             // the query has to treat the two as naming the same object.
             k->InsertValue(tagStudyInstanceUID, CGUID(L"1.1"));
             k->InsertValue(tagSeriesInstanceUID, CGUID(L"1.1.1"));
             k->InsertValue(tagSOPInstanceUID, CGUID(L"1.1.1.2"));
         },
         tagInstanceInFile,
         {"1.1.1.2"}},
        {"a study that is not there",
         L"SERIES",
         [](CSet* k) { k->InsertValue(tagStudyInstanceUID, CGUID(L"9.9")); },
         tagSeriesInstanceUID,
         {}},
    };
    for (const auto& c : cases) {
        NTest::CTempDir logDir;
        // Each case captures into a log of its own, so that a message from one case cannot count
        // for another.
        NTest::CLogCapture log(logDir / "log.txt");
        CSet keys;
        c.keys(&keys);
        keys.InsertEmptyValue(c.answer);
        keys.InsertEmptyValue(tagPatientID);
        Results results;
        // True means that the identifier was accepted, not that something matched: the cases that
        // expect no results, even the one with the unreadable date, return true as well.
        ASSERT_TRUE(m_dirObj.Query(&results, Keys(&keys, c.level))) << c.name;
        EXPECT_EQ(Texts(results, c.answer), c.expected) << c.name;
        if (c.logged) {
            EXPECT_FALSE(log.Logged(c.logged).empty()) << c.name;
        }
        // Each result names the level it was found at.
        for (const auto& result : results) EXPECT_EQ(result->GetString(tagQueryLevel), c.level) << c.name;
    }
}

// A result holds what the identifier asked for: the record's values, empty
// values for keys that no record holds, the matching items of a sequence,
// and the count, folders and file of the record.
TEST_F(DicomDirQuery, ResultsHoldWhatWasAskedFor) {
    Build();
    // Results name paths below the normalized root, so the expected ones have to start from the
    // same form.
    const CString root = NGFileUtils::GetNormalizedPath(Root());
    CSet keys;
    keys.InsertValue(tagStudyInstanceUID, CGUID(L"2.1"));
    keys.InsertEmptyValue(tagModality);
    keys.InsertEmptyValue(CTag(0x0008, 0x103E)); // Series Description: in no record
    keys.InsertEmptyValue(tagSeriesCount);
    keys.InsertValue(tagSeriesFolder, CString());
    keys.InsertValue(tagStudyFolder, CString());
    // Of the two codes in study 2.1 only A1 fits "A*", so the sequence in the result must hold one
    // item and not both. The codes sit in the study record although series are asked for: a result
    // also gathers values from the records above its own.
    CodeKey(&keys, L"A*");
    Results results;
    ASSERT_TRUE(m_dirObj.Query(&results, Keys(&keys, L"SERIES")));
    ASSERT_EQ(results.size(), 1u);
    const CSet& series = *results[0];
    EXPECT_EQ(series.GetString(tagModality), L"MR");
    // A key that no record holds still comes back, present but empty. The pointer is checked first
    // because the next line dereferences it.
    ASSERT_NE(series.FindValue(CTag(0x0008, 0x103E)), nullptr);
    EXPECT_TRUE(series.FindValue(CTag(0x0008, 0x103E))->IsEmpty());
    // Series 2.1.1 holds one object.
    EXPECT_EQ(series.GetString(tagSeriesCount), L"1");
    // The File ID DICOMDAT\0002\0001 without its last component. No such folder exists on disk
    // yet, so the spelling of the File ID is kept.
    EXPECT_EQ(series.GetString(tagSeriesFolder), root + L"/DICOMDAT/0002");
    EXPECT_EQ(series.GetString(tagStudyFolder), root + L"/");
    const CSequence* codes = series.GetSequence(tagProcedureCodeSequence);
    ASSERT_NE(codes, nullptr);
    ASSERT_EQ(codes->GetSize(), 1);
    EXPECT_EQ(codes->GetAt(0).GetString(tagCodeValue), L"A1");

    // An object's file, found in lower case on disk.
    fs::create_directories(m_dir / "dicomdat/0001");
    // Only the second image gets a file. The first one's folder exists, in lower case, but its
    // file does not.
    NTest::WriteFile(m_dir / "dicomdat/0001/0002", "");
    CSet imageKeys;
    imageKeys.InsertValue(tagStudyInstanceUID, CGUID(L"1.1"));
    imageKeys.InsertValue(tagSeriesInstanceUID, CGUID(L"1.1.1"));
    imageKeys.InsertValue(tagFileLocation, CString());
    imageKeys.InsertValue(tagSeriesFolder, CString());
    // The vector still holds the series found above. A size of exactly 2 shows that Query replaces
    // earlier results and does not append to them.
    ASSERT_TRUE(m_dirObj.Query(&results, Keys(&imageKeys, L"IMAGE")));
    ASSERT_EQ(results.size(), 2u);
    // Results come in the order the objects were added, so the second is 1.1.1.2. Its path has the
    // spelling found on disk, not the DICOMDAT of the File ID.
    EXPECT_EQ(results[1]->GetString(tagFileLocation), root + L"/dicomdat/0001/0002");
    EXPECT_EQ(results[0]->GetString(tagFileLocation), root + L"/dicomdat/0001/0001")
        << "the missing file in its folder";
    // The folder, too, is named as it is spelled on disk, although the object's own file is
    // missing.
    EXPECT_EQ(results[0]->GetString(tagSeriesFolder), root + L"/dicomdat/0001");
}

// Identifiers that say too little are refused.
TEST_F(DicomDirQuery, RefusedIdentifiers) {
    Build();
    // Each row lacks one thing that its level needs. The two rows with a bad level carry both
    // UIDs, so only the level can be the reason for the refusal. A series query needs the study
    // UID, an image query both the study and the series UID.
    const struct {
        const wchar_t* level;
        const wchar_t* study;
        const wchar_t* series;
        int id;
    } cases[] = {
        {L"", L"1.1", L"1.1.1", 10446},   {L"FRAME", L"1.1", L"1.1.1", 10445}, {L"SERIES", L"", L"", 13221},
        {L"IMAGE", L"", L"1.1.1", 13222}, {L"IMAGE", L"1.1", L"", 13223},
    };
    for (const auto& c : cases) {
        CSet keys;
        keys.InsertValue(tagQueryLevel, CString(c.level));
        keys.InsertValue(tagStudyInstanceUID, CString(c.study));
        keys.InsertValue(tagSeriesInstanceUID, CString(c.series));
        Results results;
        // Starts with a leftover result, to show that a refused query empties the vector too.
        results.push_back(std::make_unique<CSet>());
        EXPECT_FALSE(m_dirObj.Query(&results, keys)) << c.id;
        EXPECT_TRUE(results.empty());
        // All cases share the fixture's log, but each has a message number of its own, so exactly
        // one entry is expected for each.
        EXPECT_EQ(m_log.Logged(c.id).size(), 1u) << c.id;
    }
}

// File IDs that are no File IDs or lead out of the file set: reading opens
// nothing they name, and no path comes back for them. The same IDs inside
// the file set, through a link that stays in it or in lower case on disk,
// are followed; what is no plain file there is not read.
TEST_F(DicomDirQuery, FileIDsStayInsideTheFileSet) {
    // A second temporary folder beside the file set, holding the file that no File ID may reach.
    NTest::CTempDir outside;
    // A Part 10 file whose study description tells where it was read.
    auto object = [](const std::string& path, const wchar_t* description) {
        // Every file made here has the same UIDs and differs only in its study description. The
        // description that turns up in the study record therefore tells which file was opened.
        CSet set;
        set.InsertValue(tagStudyDescription, CString(description));
        CStrm strm(CStrm::modeWrite);
        PART10INFO info;
        info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.7");
        info.m_sopInstanceUID = CGUID(L"1.2.3");
        info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
        ASSERT_TRUE(strm.Open(CString::FromUtf8(path)) && strm.WritePart10Header(info, CString()) &&
                    strm.WriteSet(set));
    };
    object(outside / "OUT", L"OUTSIDE");
    fs::create_directories(m_dir / "INSIDE");
    object(m_dir / "INSIDE/IN", L"INSIDE");
    fs::create_directories(m_dir / "lower");
    object(m_dir / "lower/in", L"LOWER CASE");
    // LINK leads out of the file set through a folder and OUTLINK through a file, while ALIAS is a
    // relative link that stays inside.
    fs::create_directory_symlink(outside.Path(), m_dir / "LINK");
    fs::create_directory_symlink("INSIDE", m_dir / "ALIAS");
    fs::create_symlink(outside / "OUT", m_dir / "INSIDE/OUTLINK");
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that did not
    // check for a plain file would hang this test.
    ASSERT_EQ(::mkfifo((m_dir / "INSIDE/PIPE").c_str(), 0600), 0);

    // Message 10434 refuses an ID by its form: an empty first component, "..", a component of nine
    // characters where eight are the limit, a slash as separator, or lower-case letters. Message
    // 10437 refuses one that is well formed but leads out through a link. LOWER\IN passes, since
    // the ID itself is in upper case and only the names on disk are not.
    const struct {
        const char* fileId;
        const wchar_t* description; // what the study record gets; null: nothing
        int id; // the message of a refused ID
    } cases[] = {
        {"INSIDE\\IN", L"INSIDE", 0},
        {"ALIAS\\IN", L"INSIDE", 0},
        {"LOWER\\IN", L"LOWER CASE", 0},
        {"LINK\\OUT", nullptr, 10437},
        {"INSIDE\\OUTLINK", nullptr, 10437},
        {"..\\OUT", nullptr, 10434},
        {"\\ETC\\PASSWD", nullptr, 10434},
        {"INSIDE\\..\\..\\OUT", nullptr, 10434},
        {"ABCDEFGHI\\IN", nullptr, 10434},
        {"INSIDE/IN", nullptr, 10434},
        {"inside\\in", nullptr, 10434},
        // A place in the file set, but no file to read.
        {"INSIDE\\PIPE", nullptr, 0},
    };
    for (const auto& c : cases) {
        NTest::CTempDir logDir;
        NTest::CLogCapture log(logDir / "log.txt");
        // The numbers are record indexes: the patient's child is record 1, the study's is 2 and
        // the series' is 3. The ID under test stands in two records. In the study it shows what
        // reading opens, in the image which path a query gives.
        NTest::WriteFile(Index(), NTest::LayOut({{"PATIENT", "P1", kNone, 1},
                                                 {"STUDY", "1.1", kNone, 2, 0xFFFF, c.fileId},
                                                 {"SERIES", "1.1.1", kNone, 3},
                                                 {"IMAGE", "1.1.1.1", kNone, kNone, 0xFFFF, c.fileId}}));
        CDicomDir dir(Root());
        ASSERT_TRUE(dir.Read()) << c.fileId;
        // The records laid out above hold no study description, so one found here can only have
        // been filled in from the file that the study's File ID names.
        const CSet& study = dir.FindStudyNode(CGUID(L"1.1"))->GetSet();
        EXPECT_EQ(study.GetString(tagStudyDescription), CString(c.description ? c.description : L"")) << c.fileId;
        RG<CString> ids;
        dir.GetAllFileIDs(&ids);
        // Only the form of the ID counts here: one that leads out through a link is still listed,
        // though it resolves to no path. It is listed once, although two records carry it.
        EXPECT_EQ(ids.GetSize(), c.id == 10434 ? 0 : 1) << c.fileId;
        CString path;
        // The pipe resolves as well: this asks for a place inside the file set, not for a file
        // that can be read.
        EXPECT_EQ(dir.ResolveFileID(CString::FromUtf8(c.fileId), &path), c.id == 0) << c.fileId;
        CSet keys;
        keys.InsertValue(tagStudyInstanceUID, CGUID(L"1.1"));
        keys.InsertValue(tagSeriesInstanceUID, CGUID(L"1.1.1"));
        keys.InsertValue(tagFileLocation, CString());
        keys.InsertValue(tagSeriesFolder, CString());
        Results results;
        ASSERT_TRUE(dir.Query(&results, Keys(&keys, L"IMAGE")));
        // A refused File ID does not hide the object: its record is still found, just without a
        // file location.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]->GetString(tagFileLocation).IsEmpty(), c.id != 0) << c.fileId;
        if (c.id) {
            EXPECT_FALSE(log.Logged(c.id).empty()) << c.fileId;
        } else {
            // The query and ResolveFileID must give the same path for the same ID.
            EXPECT_EQ(results[0]->GetString(tagFileLocation), path) << c.fileId;
        }
    }
}

// The matcher on its own: a key the data lacks waits for the next record.
TEST_F(DicomDirQuery, MatcherKeepsKeysTheDataLacks) {
    CSet keys;
    keys.InsertValue(tagPatientName, CString(L"DOE*"));
    keys.InsertValue(tagModality, CString(L"CT"));
    CSet patient, series, other;
    patient.InsertValue(tagPatientName, CString(L"Doe^Peter"));
    series.InsertValue(tagModality, CString(L"ct"));
    other.InsertValue(tagModality, CString(L"MR"));
    // The matcher remembers across calls which keys have been matched. The patient record settles
    // the name and lacks the modality, so it passes. The next record lacks the name, which no
    // longer matters, but holds MR where CT is asked, so it fails.
    CQueryMatcher matcher(keys);
    EXPECT_TRUE(matcher.PartialMatch(patient));
    EXPECT_FALSE(matcher.PartialMatch(other)) << "the name is matched already, not the modality";
    // A new matcher starts again with both keys unmatched, so the failed match above has no
    // bearing on it.
    CQueryMatcher second(keys);
    EXPECT_TRUE(second.PartialMatch(patient));
    EXPECT_TRUE(second.PartialMatch(series));
    const auto result = second.ReleaseResult();
    // The result carries the spelling of the records, "Doe^Peter" and "ct", not that of the keys
    // "DOE*" and "CT".
    EXPECT_EQ(result->GetString(tagPatientName), L"Doe^Peter");
    EXPECT_EQ(result->GetString(tagModality), L"ct");
    // The first release handed the result over to the caller, so a second one has nothing left to
    // give and returns null.
    EXPECT_EQ(second.ReleaseResult(), nullptr);
}
