// The definition files as shipped beside the library: what the script
// writes, complete for every storage SOP class that pydicom knows, loading
// without content errors, and requiring of pydicom's test files nothing
// they lack, where dciodvfy agrees; the validator's checks of those files
// against them and the dictionary, compared with dciodvfy.
#include "definitionfixture.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/iodmodel.h"
#include "tagstream/set.h"
#include "tagstream/status.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace NDcm;
using namespace NDcmValidator;

namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kTestFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

bool HavePydicom() { return NTest::Run(kPython + " -c 'import pydicom' 2>/dev/null") == 0; }

class ShippedDefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override { NTest::ForgetDefinitions(); }
    // A test that reads the files from another folder ends in the shipped one.
    void TearDown() override {
        NGUserInfo::SetApplicationDataURL(m_shipped);
        NTest::ForgetDefinitions();
    }

    const CString m_shipped = NGUserInfo::GetApplicationDataURL();

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

bool Contains(const RG<CGUID>& list, const CGUID& uid) {
    return std::find(list.begin(), list.end(), uid) != list.end();
}

} // namespace

TEST_F(ShippedDefinitionsTest, KeptFilesAreWhatTheScriptWrites) {
    const std::string data = LV_TAGSTREAM_DATA;
    if (!NTest::Exists("/usr/share/gdcm-3.0/XML/Part3.xml") || !HavePydicom())
        GTEST_SKIP() << "GDCM's tables (libgdcm-tools) or pydicom are not installed";
    ASSERT_EQ(NTest::Run(kPython + " " + data + "/gen_definitions.py " + m_dir.Path()), 0);
    for (const char* file : {"service.xml", "dcmiod.xml", "dcmiod.tab", "dcmiodearly.tab", "dicomdir.xml", "dicomdir.tab"}) {
        std::string diff;
        EXPECT_EQ(NTest::Run("diff " + data + "/" + file + " " + m_dir / file, &diff), 0) << file << "\n"
                                                                                          << diff.substr(0, 2000);
    }
}

// The model that the shipped table gives is the one the XML file gives,
// class by class: the table is what is read (its source matches), the XML
// file alone is read in a folder without the table.
TEST_F(ShippedDefinitionsTest, TheTableGivesTheModelOfTheXmlFile) {
    using CLists = std::pair<std::vector<std::pair<unsigned int, int>>, std::vector<std::pair<unsigned int, int>>>;
    const auto lists = [] {
        std::map<std::string, CLists> out;
        for (const auto& [uid, iod] : CIodModel::Instance().GetSopClasses()) {
            CLists& l = out[uid.ToString().ToUtf8()];
            for (const CTagUsage& u : iod->GetRequired()) l.first.emplace_back(u.tag.GetValue(), u.usage);
            for (const auto& [tag, level] : iod->GetLevels()) l.second.emplace_back(tag.GetValue(), level);
        }
        return out;
    };
    const CString shipped = NGUserInfo::GetApplicationDataURL();
    ASSERT_TRUE(NTest::Exists(shipped.ToUtf8() + "/dcmiod.tab"));
    const std::map<std::string, CLists> fromTable = lists();
    EXPECT_TRUE(m_log.Logged(10323).empty()) << "the shipped table matches the shipped XML file";
    EXPECT_GT(fromTable.size(), 190u);

    NTest::CTempDir folder;
    ASSERT_EQ(NTest::Run("cp '" + shipped.ToUtf8() + "/dcmiod.xml' '" + folder.Path() + "/'"), 0);
    NGUserInfo::SetApplicationDataURL(CString::FromUtf8(folder.Path()));
    NTest::ForgetDefinitions();
    const std::map<std::string, CLists> fromXml = lists();
    NGUserInfo::SetApplicationDataURL(shipped);
    EXPECT_EQ(fromTable.size(), fromXml.size());
    for (const auto& [uid, l] : fromXml) {
        SCOPED_TRACE(uid);
        const auto table = fromTable.find(uid);
        ASSERT_NE(table, fromTable.end());
        EXPECT_EQ(table->second.first, l.first);
        EXPECT_EQ(table->second.second, l.second);
    }
}

// The early tags' levels, as a study's load and its first image ask them
// of the generator's cut of the table ("dcmiodearly.tab", in a folder
// without the whole table): the XML file's whole model's, class by class,
// level by level; the multi-frame classes among them.
TEST_F(ShippedDefinitionsTest, TheEarlyTagsHaveTheWholeModelsLevelsInEveryClass) {
    const std::string shipped = NGUserInfo::GetApplicationDataURL().ToUtf8();
    NTest::CTempDir folder;
    ASSERT_EQ(NTest::Run("cp '" + shipped + "/dcmiod.xml' '" + shipped + "/dcmiodearly.tab' '" + folder.Path() + "/'"),
              0);
    NGUserInfo::SetApplicationDataURL(CString::FromUtf8(folder.Path()));
    const CIodModel* cut = CIodModel::OfEarlyTags();
    ASSERT_NE(cut, nullptr) << "the shipped cut stands for the XML file";
    EXPECT_TRUE(m_log.Logged(10323).empty());
    const CTag early[] = {CTag(0x0028, 0x0008), CTag(0x0018, 0x1600), CTag(0x0018, 0x1402), CTag(0x0018, 0x1403)};
    std::map<unsigned int, int> held;
    for (const auto& [uid, iod] : CIodModel::Instance().GetSopClasses()) {
        SCOPED_TRACE(uid.ToString().ToUtf8());
        for (const CTag tag : early) {
            ASSERT_TRUE(CIodModel::IsEarlyTag(tag));
            for (const ELevel level : {levelPatient, levelStudy, levelSeries, levelInstance}) {
                const auto& levels = iod->GetLevels();
                const bool whole = std::binary_search(levels.begin(), levels.end(), std::make_pair(tag, int(level)),
                                                      CIodDefinition::LevelBefore);
                EXPECT_EQ(HasTag(uid, tag, level), whole) << tag.ToString().ToUtf8() << " level " << level;
                held[tag.GetValue()] += whole;
            }
        }
    }
    for (const CTag tag : early) EXPECT_GT(held[tag.GetValue()], 0) << tag.ToString().ToUtf8();
    EXPECT_GT(held[0x00280008], 20);
    EXPECT_TRUE(HasTag(CGUID(L"1.2.840.10008.5.1.4.1.1.2.1"), CTag(0x0028, 0x0008), levelInstance)) << "Enhanced CT";
    EXPECT_FALSE(HasTag(CGUID(L"1.2.840.10008.5.1.4.1.1.2"), CTag(0x0028, 0x0008), levelInstance)) << "CT";
    EXPECT_FALSE(CIodModel::IsEarlyTag(CTag(0x0010, 0x0010)));
    EXPECT_EQ(CIodModel::OfEarlyTags(), cut) << "read once";
}

// The record types that the shipped "dicomdir.tab" gives are those the XML
// file gives, type by type and class by class: the table is what is read
// (its source matches), the XML file alone is read in a folder without it.
TEST_F(ShippedDefinitionsTest, TheDirectoryTableGivesTheRecordTypesOfTheXmlFile) {
    const CString shipped = NGUserInfo::GetApplicationDataURL();
    ASSERT_TRUE(NTest::Exists(shipped.ToUtf8() + "/dicomdir.tab"));
    // Every type and class the XML file names.
    std::vector<CString> keys;
    const std::string xml = NTest::ReadFile(shipped.ToUtf8() + "/dicomdir.xml");
    const std::regex named(R"re(<dicomdir:(?:dirrec type|sop name="[^"]*" uid)="([^"]+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), named); it != std::sregex_iterator(); ++it)
        keys.push_back(CString::FromUtf8((*it)[1].str()));
    EXPECT_GT(keys.size(), 200u);
    // A record holding each UID a type may be named by.
    CSet record;
    record.InsertValue(CTag(0x0004, 0x1511), CGUID(L"1.2.3.1"));
    record.InsertValue(CTag(0x0008, 0x0018), CGUID(L"1.2.3.2"));
    record.InsertValue(CTag(0x0020, 0x000D), CGUID(L"1.2.3.3"));
    record.InsertValue(CTag(0x0020, 0x000E), CGUID(L"1.2.3.4"));
    const auto types = [&] {
        std::map<std::string, std::string> out;
        for (const CString& key : keys) {
            const CDicomDirRecordType* type = CDicomDirRecordType::FindInstanceFromType(key);
            std::string& d = out[key.ToUtf8()];
            if (!type) continue;
            d = type->GetType().ToUtf8() + "|" + (type->GetParent() ? type->GetParent()->GetType().ToUtf8() : "-") +
                "|" + std::to_string(type->GetLevel()) + "|" + type->FindInstanceUID(record).ToString().ToUtf8();
            for (const RG<CTag>* tags : {&type->GetRecordTags(), &type->GetType1Tags(), &type->GetType2Tags()}) {
                d += "|";
                for (CTag tag : *tags) d += std::to_string(tag.GetValue()) + " ";
            }
        }
        return out;
    };
    const std::map<std::string, std::string> fromTable = types();
    EXPECT_TRUE(m_log.Logged(10323).empty()) << "the shipped table matches the shipped XML file";

    NTest::CTempDir folder;
    ASSERT_EQ(NTest::Run("cp '" + shipped.ToUtf8() + "/dicomdir.xml' '" + folder.Path() + "/'"), 0);
    NGUserInfo::SetApplicationDataURL(CString::FromUtf8(folder.Path()));
    NTest::ForgetDefinitions();
    const std::map<std::string, std::string> fromXml = types();
    NGUserInfo::SetApplicationDataURL(shipped);
    EXPECT_EQ(fromTable, fromXml);
    EXPECT_EQ(fromTable.at("IMAGE").rfind("IMAGE|SERIES|4|1.2.3.2|", 0), 0u) << fromTable.at("IMAGE");
    EXPECT_EQ(m_log.Count({"<E>"}) + m_log.Count({"<W>"}), 0) << m_log.Text().substr(0, 2000);
}

TEST_F(ShippedDefinitionsTest, EveryStorageClassCanBeStoredValidatedAndRecorded) {
    if (!HavePydicom()) GTEST_SKIP() << "pydicom is not installed";
    // The storage SOP classes: named "... Storage", less the DICOMDIR's own
    // class and storage commitment.
    std::string out;
    ASSERT_EQ(
        NTest::Run(kPython +
                       " -c \"from pydicom._uid_dict import UID_dictionary as D\n"
                       "for u, e in D.items():\n"
                       "    if e[1] == 'SOP Class' and 'Storage' in e[0] and not e[0].startswith('Storage Commitment')"
                       " and e[0] != 'Media Storage Directory Storage': print(u)\"",
                   &out),
        0);
    const std::vector<std::string> uids = NTest::NonEmptyLines(out);
    EXPECT_GT(uids.size(), 190u);
    const CIodModel& model = CIodModel::Instance();
    for (const std::string& text : uids) {
        SCOPED_TRACE(text);
        const CGUID uid(CString::FromUtf8(text));
        EXPECT_TRUE(Contains(GetStorageSopClassTable(), uid));
        EXPECT_TRUE(Contains(GetTSTable(uid), CGUID(L"1.2.840.10008.1.2.1")));
        const CIodDefinition* iod = model.FindIod(uid);
        ASSERT_NE(iod, nullptr);
        // Whatever else it requires, an object names its class and itself.
        const auto& required = iod->GetRequired();
        for (CTag tag : {CTag(0x0008, 0x0016), CTag(0x0008, 0x0018)})
            EXPECT_TRUE(std::any_of(required.begin(), required.end(),
                                    [&](const CTagUsage& u) { return u.tag == tag && u.usage == 1; }));
        EXPECT_TRUE(required.back().tag.IsUndefined());
        const CDicomDirRecordType* record = CDicomDirRecordType::FindInstanceFromUID(uid);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetLevel(), QueryLevelImage);
        const CDicomDirRecordType* top = record;
        while (top->GetParent()) top = top->GetParent();
        EXPECT_EQ(top, &CDicomDirRecordType::GetInstanceRoot());
    }
    EXPECT_EQ(m_log.Count({"<E>"}), 0) << m_log.Text().substr(0, 2000);
    EXPECT_EQ(m_log.Count({"<W>"}), 0) << m_log.Text().substr(0, 2000);
}

TEST_F(ShippedDefinitionsTest, ServicesBeyondStorage) {
    const struct {
        const wchar_t* uid;
        bool find;
        bool accepted;
    } cases[] = {
        {L"1.2.840.10008.1.1", false, true}, // verification
        {L"1.2.840.10008.5.1.4.1.2.1.1", true, true}, // patient root find
        {L"1.2.840.10008.5.1.4.1.2.2.1", true, true}, // study root find
        {L"1.2.840.10008.5.1.4.31", true, true}, // modality worklist
        {L"1.2.840.10008.5.1.4.1.2.2.2", false, true}, // study root move
        {L"1.2.840.10008.5.1.4.1.2.2.3", false, true}, // study root get
        {L"1.2.840.10008.5.1.4.1.2.3.1", false, false}, // patient/study only find, retired
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.uid).ToUtf8());
        const CGUID uid(c.uid);
        EXPECT_EQ(Contains(GetFindSopClassTable(), uid), c.find);
        EXPECT_EQ(Contains(GetSopClassTable(), uid), c.accepted);
        EXPECT_FALSE(Contains(GetStorageSopClassTable(), uid));
        if (c.accepted) {
            EXPECT_EQ(GetTSTable(uid).GetSize(), 3) << "the uncompressed syntaxes";
        }
    }
    // Objects may come compressed.
    const RG<CGUID>& ct = GetTSTable(CGUID(L"1.2.840.10008.5.1.4.1.1.2"));
    for (const wchar_t* ts : {L"1.2.840.10008.1.2", L"1.2.840.10008.1.2.4.50", L"1.2.840.10008.1.2.4.70",
                              L"1.2.840.10008.1.2.4.90", L"1.2.840.10008.1.2.5", L"1.2.999.31.4107.4.2.1.1"})
        EXPECT_TRUE(Contains(ct, CGUID(ts))) << CString(ts).ToUtf8();
}

TEST_F(ShippedDefinitionsTest, KindsOfRecords) {
    const struct {
        const wchar_t* uid;
        const wchar_t* type;
        const wchar_t* parent;
    } cases[] = {
        {L"1.2.840.10008.5.1.4.1.1.2", L"IMAGE", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.7", L"IMAGE", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.66.4", L"IMAGE", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.11.1", L"PRESENTATION", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.11.6", L"PRESENTATION", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.88.33", L"SR DOCUMENT", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.88.67", L"SR DOCUMENT", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.88.59", L"KEY OBJECT DOC", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.481.5", L"RT PLAN", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.9.1.1", L"WAVEFORM", L"SERIES"},
        {L"1.2.840.10008.5.1.4.1.1.104.1", L"ENCAP DOC", L"SERIES"},
        {L"1.2.840.10008.5.1.4.38.1", L"HANGING PROTOCOL", L"ROOT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.uid).ToUtf8());
        const CDicomDirRecordType* record = CDicomDirRecordType::FindInstanceFromUID(CGUID(c.uid));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetType(), c.type);
        EXPECT_EQ(record->GetParent()->GetType(), c.parent);
        const CString type = c.type;
        EXPECT_EQ(record->IsImage(), type == L"IMAGE");
        EXPECT_EQ(record->IsPresentationState(), type == L"PRESENTATION");
        EXPECT_EQ(record->IsStructuredReport(), type == L"SR DOCUMENT");
        EXPECT_EQ(record->IsKeyNote(), type == L"KEY OBJECT DOC");
    }
    const RG<CTag>& patient = CDicomDirRecordType::GetInstancePatient().GetRecordTags();
    EXPECT_NE(std::find(patient.begin(), patient.end(), CTag(0x0010, 0x0020)), patient.end());
    EXPECT_EQ(CDicomDirRecordType::GetInstanceStudy().FindInstanceUID(CSet()), CGUID());
}

// The attributes the IODs of pydicom's CT, MR and SR test files require are
// there, and the files read through our reader pass the validator's checks.
// Each file without (0020,000D) or (0010,0020), or with (0020,000D) empty,
// fails the IOD check with the missing attribute's status and message, and
// dciodvfy reports the same attribute; an empty (0010,0020), type 2, passes
// both.
TEST_F(ShippedDefinitionsTest, TestFilesHaveWhatTheirIodsRequire) {
    if (!HavePydicom()) GTEST_SKIP() << "pydicom is not installed";
    for (const char* file : {"CT_small.dcm", "MR_small.dcm", "test-SR.dcm"}) {
        SCOPED_TRACE(file);
        // Class, then per top-level element its tag and whether it is empty.
        std::string out;
        ASSERT_EQ(NTest::Run(kPython +
                                 " -c \"import pydicom\n"
                                 "d = pydicom.dcmread('" +
                                 kTestFiles + file +
                                 "')\n"
                                 "print(d.SOPClassUID)\n"
                                 "for e in d: print('%08X %d' % (e.tag, e.is_empty))\"",
                             &out),
                  0);
        const std::vector<std::string> lines = NTest::NonEmptyLines(out);
        ASSERT_FALSE(lines.empty());
        const CGUID sopClass(CString::FromUtf8(lines[0]));
        std::map<unsigned int, bool> empty;
        for (std::size_t i = 1; i < lines.size(); ++i)
            empty[std::stoul(lines[i].substr(0, 8), nullptr, 16)] = lines[i][9] == '1';

        const CIodDefinition* iod = CIodModel::Instance().FindIod(sopClass);
        ASSERT_NE(iod, nullptr);
        std::map<unsigned int, int> required;
        for (const CTagUsage& u : iod->GetRequired()) {
            if (u.tag.IsUndefined()) continue;
            required[u.tag.GetValue()] = u.usage;
            auto it = empty.find(u.tag.GetValue());
            EXPECT_NE(it, empty.end()) << "missing " << u.tag.ToString().ToUtf8();
            if (it != empty.end() && u.usage == 1) {
                EXPECT_FALSE(it->second) << "empty " << u.tag.ToString().ToUtf8();
            }
        }
        EXPECT_EQ(required[0x0020000D], 1);
        EXPECT_EQ(required[0x00100020], 2);
        EXPECT_TRUE(HasTag(sopClass, CTag(0x0010, 0x0020), levelPatient));
        EXPECT_TRUE(HasTag(sopClass, CTag(0x0020, 0x000D), levelStudy));
        EXPECT_TRUE(HasTag(sopClass, CTag(0x0020, 0x000E), levelSeries));
        EXPECT_TRUE(HasTag(sopClass, CTag(0x0008, 0x0018), levelInstance));

        CSet set;
        ASSERT_TRUE(NTest::ReadPart10(kTestFiles + file, &set));
        EXPECT_TRUE(CheckIOD(set, CBitMaskT<ECheck>(checkElements) | checkIOD));

        const struct {
            const char* change; // for pydicom
            CTag tag;
            int status; // 0: passes
            int message;
            const char* dciodvfy; // what it reports of the attribute, or null
        } changes[] = {
            {"del d.StudyInstanceUID", CTag(0x0020, 0x000D), 0x0120, 10398,
             "Missing attribute Type 1 Required Element=<StudyInstanceUID>"},
            {"del d.PatientID", CTag(0x0010, 0x0020), 0x0120, 10398,
             "Missing attribute Type 2 Required Element=<PatientID>"},
            {"d.StudyInstanceUID = ''", CTag(0x0020, 0x000D), 0x0121, 10399,
             "Empty attribute (no value) Type 1 Required Element=<StudyInstanceUID>"},
            {"d.PatientID = ''", CTag(0x0010, 0x0020), 0, 0, nullptr},
        };
        for (const auto& c : changes) {
            SCOPED_TRACE(c.change);
            const std::string copy = m_dir / "changed.dcm";
            ASSERT_EQ(NTest::Run(kPython + " -c \"import pydicom\nd = pydicom.dcmread('" + kTestFiles + file + "')\n" +
                                 c.change + "\nd.save_as('" + copy + "')\""),
                      0);
            CSet changed;
            ASSERT_TRUE(NTest::ReadPart10(copy, &changed));
            const std::size_t logged = c.message ? m_log.Logged(c.message).size() : 0;
            EXPECT_EQ(CheckIOD(changed, CBitMaskT<ECheck>(checkIOD)), c.status == 0);
            if (c.message) {
                const std::vector<std::string> messages = m_log.Logged(c.message);
                ASSERT_EQ(messages.size(), logged + 1);
                EXPECT_EQ(messages.back(),
                          c.tag.ToString().ToUtf8() + (c.message == 10398 ? ": mandatory element missing"
                                                                          : ": mandatory type 1 element is empty"));
            }
            // The status that the check itself does not hand out.
            CStatus status;
            changed.IsValid(&status, iod->GetRequiredList(), true, nullptr, nullptr);
            EXPECT_EQ(status.GetValue(), c.status);
            if (c.status) {
                EXPECT_EQ(status.GetAttribute(), c.tag);
            }
            const std::string report = NTest::Dciodvfy(copy).ErrorText();
            if (c.dciodvfy) {
                EXPECT_NE(report.find(c.dciodvfy), std::string::npos) << report.substr(0, 2000);
            } else {
                EXPECT_EQ(report.find("Element=<PatientID>"), std::string::npos) << report.substr(0, 2000);
            }
        }
    }
}

namespace {

// "(GGGG, EEEE): found XX, expected YY" of each VR conflict that the element check logs.
std::set<std::string> OurConflicts(const std::vector<std::string>& messages) {
    static const std::regex conflict(
        R"(^(\([0-9A-F]{4}, [0-9A-F]{4}\)): VR conflicts with dictionary, found (..), expected (..)$)");
    std::set<std::string> out;
    std::smatch m;
    for (const std::string& message : messages)
        if (std::regex_match(message, m, conflict))
            out.insert(m[1].str() + ": found " + m[2].str() + ", expected " + m[3].str());
    return out;
}

// The same of dciodvfy's report.
std::set<std::string> DciodvfyConflicts(const std::string& report) {
    static const std::regex conflict(
        R"(\(0x([0-9a-fA-F]{4}),0x([0-9a-fA-F]{4})\).*Explicit value representation doesn't match data dictionary; Explicit <(..)> Dictionary <(..)>)");
    std::set<std::string> out;
    for (const std::string& line : NTest::NonEmptyLines(report)) {
        std::smatch m;
        if (!std::regex_search(line, m, conflict)) continue;
        std::string group = m[1].str(), element = m[2].str();
        for (std::string* hex : {&group, &element})
            for (char& c : *hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.insert("(" + group + ", " + element + "): found " + m[3].str() + ", expected " + m[4].str());
    }
    return out;
}

} // namespace

// The VR conflicts that the element check finds in pydicom's badVR.dcm, and
// in copies whose VRs pydicom changed, are those that dciodvfy finds (the
// check looks at top-level elements only, and the changes are made there).
// dciodvfy aborts on the file's 32-bit OW pixel data, so both read copies
// without it; the original, pixel data included, gives what its copy gives.
TEST_F(ShippedDefinitionsTest, VRConflictsAreThoseDciodvfyFinds) {
    if (!HavePydicom()) GTEST_SKIP() << "pydicom is not installed";
    const std::string original = kTestFiles + "badVR.dcm";
    const struct {
        const char* change;
        std::size_t conflicts;
    } cases[] = {
        {"", 0},
        {"d['PatientID'].VR = 'SH'\nd['StationName'].VR = 'LO'\nd['Rows'].VR = 'SS'\nd['InstanceCreationTime'].VR = "
         "'SH'",
         4},
        {"d['PixelRepresentation'].VR = 'SS'\nd['StudyID'].VR = 'LO'", 2},
    };
    auto check = [&](const std::string& path) {
        CSet set;
        EXPECT_TRUE(NTest::ReadPart10(path, &set)) << path;
        const std::size_t before = m_log.Logged(10381).size();
        const bool passed = CheckIOD(set, CBitMaskT<ECheck>(checkElements));
        const std::vector<std::string> messages = m_log.Logged(10381);
        const std::set<std::string> conflicts = OurConflicts(
            std::vector<std::string>(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end()));
        EXPECT_EQ(passed, conflicts.empty());
        return conflicts;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string copy = m_dir / "changed.dcm";
        ASSERT_EQ(NTest::Run(kPython + " -c \"import pydicom\nd = pydicom.dcmread('" + original + "')\n" + c.change +
                             "\ndel d.PixelData\nd.save_as('" + copy + "')\" 2>/dev/null"),
                  0);
        const std::string report = NTest::Dciodvfy(copy).output;
        const std::set<std::string> ours = check(copy);
        EXPECT_EQ(ours, DciodvfyConflicts(report)) << report.substr(0, 2000);
        EXPECT_EQ(ours.size(), c.conflicts);
        if (!*c.change) {
            EXPECT_EQ(check(original), ours);
        }
    }
}
