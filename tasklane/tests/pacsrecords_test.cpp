// The PACS source without a session: the worklist query template made from
// the log-on response, the lookup table's cases, the filled worklist query
// checked by xmllint against the request schema, worklist answers read into
// result sets, exam keys, and values with quotes that select exactly their
// own entries.
#include "basecraft/userinfo.h"
#include "pacstesting.h"
#include "registry_fixture.h"
#include "tagstream/net/command.h"
#include "tagstream/set.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"
#include "tasklane/sources/pacs/pacsrequesttemplates.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsutils.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using NPacsTest::Fixture;
namespace T = NPacsTags;

constexpr NDcm::CTag kPatientName{0x0010, 0x0010};
constexpr NDcm::CTag kPatientId{0x0010, 0x0020};
constexpr NDcm::CTag kPatientSex{0x0010, 0x0040};
constexpr NDcm::CTag kAccession{0x0008, 0x0050};
constexpr NDcm::CTag kModalities{0x0008, 0x0061};
constexpr NDcm::CTag kStudyDescription{0x0008, 0x1030};
constexpr NDcm::CTag kReferring{0x0008, 0x0090};
const CString kProduct = L"http://pacs.example/Drevant";

using Pairs = std::vector<std::pair<std::string, std::string>>;

class PacsRecordsTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
        const std::string appData = m_dir / "appdata";
        NTest::Run("mkdir -p '" + appData + "' && cp '" + Fixture("PACSLookupTable.xml") + "' '" + appData + "/'");
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(appData));
        NPacsTest::InstallSchemas(appData);
        MachineKey(L"PACS").SetTagCString(L"ProductNamespace", kProduct);
        m_client = MakeClient(L"studies.today");
    }
    void TearDown() override {
        m_client.reset();
        m_log.reset();
        CRegistryTest::TearDown();
    }

    static std::unique_ptr<CClientPACS> MakeClient(const CString& worklistId) {
        auto client = std::make_unique<CClientPACS>(nullptr, CSource(worklistId, L"view"), CGUID(L"1.2.3"));
        EXPECT_TRUE(client->LoadLookupTable());
        CClientPACSTestAccess::SetQueryTemplate(
            client.get(), NPacsUtils::CreateWorklistQueryTemplate(NPacsTest::LogonResponse(), worklistId));
        return client;
    }

    // The val elements of a request: name and text, in order.
    static Pairs Vals(IXMLDOMNode* request) {
        Pairs out;
        IXMLDOMNodeListPtr vals = request->selectNodes(L"nexdata:queryworklist/nexdata:val");
        for (long i = 0; i < vals->get_length(); ++i) {
            IXMLDOMElementPtr val(vals->get_item(i));
            CString name;
            val->getAttribute(L"name", &name);
            out.emplace_back(name.ToUtf8(), val->get_text().ToUtf8());
        }
        return out;
    }

    std::unique_ptr<NTest::CLogCapture> m_log;
    std::unique_ptr<CClientPACS> m_client;
};

TEST_F(PacsRecordsTest, QueryTemplateTakesExactlyTheUsersWorklist) {
    const IXMLDOMNodePtr logon = NPacsTest::LogonResponse();
    struct Case {
        const wchar_t* id;
        std::string xml; // empty: the user may not use the worklist
    };
    const std::string open = "<nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\">";
    const Case cases[] = {
        {L"studies.today", open +
                               "<queryworklist wlid=\"studies.today\" wlclass=\"StudyWorklist\" queryname=\"\" "
                               "name=\"Today's studies\"><val name=\"pnm\"/><val name=\"acc\"/><val "
                               "name=\"exdaterange\"/><val name=\"dob\"/><val name=\"status\"/><val name=\"pnm\"/>"
                               "<val name=\"O'Brien\"/><val name=\"x'] | //*[\"/></queryworklist></nexdatarequest>"},
        // Query fields at any depth below the worklist.
        {L"patients.er", open + "<queryworklist wlid=\"patients.er\" wlclass=\"PatientWorklist\" queryname=\"\" "
                                "name=\"ER patients\"><val name=\"pnm\"/><val name=\"pid\"/></queryworklist>"
                                "</nexdatarequest>"},
        {L"Studies.Today", open + "<queryworklist wlid=\"Studies.Today\" wlclass=\"Other\" queryname=\"\" "
                                  "name=\"other case\"/></nexdatarequest>"},
        {L"wl'x", open + "<queryworklist wlid=\"wl'x\" wlclass=\"StudyWorklist\" queryname=\"\" name=\"quoted\"/>"
                         "</nexdatarequest>"},
        {L"x'] | //*[", open + "<queryworklist wlid=\"x'] | //*[\" wlclass=\"Injected\" queryname=\"\" "
                               "name=\"injected\"><val name=\"pnm\"/></queryworklist></nexdatarequest>"},
        {L"studies", ""},
        {L"studies.today ", ""},
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.id).ToUtf8());
        IXMLDOMDocument2Ptr request = NPacsUtils::CreateWorklistQueryTemplate(logon, c.id);
        if (c.xml.empty()) {
            EXPECT_FALSE(request);
            ++refused;
            EXPECT_EQ(1, m_log->Count({"User is not allowed to create a worklist with id: " + CString(c.id).ToUtf8()}));
            continue;
        }
        ASSERT_TRUE(request);
        EXPECT_EQ(c.xml, request->get_documentElement()->get_xml().ToUtf8());
    }
    EXPECT_EQ(refused, static_cast<int>(m_log->Logged(13415).size()));
}

TEST_F(PacsRecordsTest, QueryRequestFillsTheAllowedFieldsInPacsSyntax) {
    NVevavAzo::AddTranslation(T::kStudyStatusId, L"SCHEDULED", L"Scheduled");
    struct Case {
        const char* what;
        std::vector<std::pair<NDcm::CTag, const wchar_t*>> keys;
        Pairs vals;
        int refusedFields;
    };
    const Pairs empty = {{"pnm", ""},    {"acc", ""}, {"exdaterange", ""}, {"dob", ""},
                         {"status", ""}, {"pnm", ""}, {"O'Brien", ""},     {"x'] | //*[", ""}};
    const auto with = [&](std::initializer_list<std::pair<int, const char*>> set) {
        Pairs out = empty;
        for (const auto& [index, text] : set) out[index].second = text;
        return out;
    };
    const Case cases[] = {
        {"wildcard", {{kPatientName, L"SMITH*"}}, with({{0, "SMITH%"}}), 0},
        {"one day", {{T::kStudyDate, L"20240105"}}, with({{2, "20240105-20240105"}}), 0},
        {"range", {{T::kStudyDate, L"20240101-20240131"}}, with({{2, "20240101-20240131"}}), 0},
        {"open range", {{T::kStudyDate, L"-20240131"}}, with({{2, "-20240131"}}), 0},
        {"birth date", {{T::kBirthDate, L"19700101"}}, with({{3, "19700101-19700101"}}), 0},
        {"status code", {{T::kStudyStatusId, L"READ"}}, with({{4, "READ"}}), 0},
        {"status typed", {{T::kStudyStatusId, L"sched*"}}, with({{4, "SCH"}}), 0},
        {"not allowed", {{kModalities, L"CT"}, {kAccession, L"A*"}}, with({{1, "A%"}}), 1},
        {"empty key", {{kAccession, L""}, {kPatientSex, L""}}, empty, 0},
        {"quoted fields", {{kReferring, L"R'x"}, {kStudyDescription, L"O'Brien"}}, with({{6, "O'Brien"}, {7, "R'x"}}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NDcm::CSet keys;
        for (const auto& [tag, value] : c.keys) keys.InsertValue(tag, value);
        const size_t before = m_log->Logged(13452).size();
        IXMLDOMElementPtr request = m_client->CreateQueryRequest(keys);
        EXPECT_EQ(c.vals, Vals(request));
        EXPECT_EQ(c.refusedFields, static_cast<int>(m_log->Logged(13452).size() - before));
        EXPECT_EQ("", NPacsTest::ValidateRequest(request->get_xml().ToUtf8()));
    }
    EXPECT_EQ(1, m_log->Count({"User is not allowed to use the query field mods (matches dicom tag (0008, 0061))"}));
    // The template itself stays empty for the next query.
    EXPECT_EQ(empty, Vals(m_client->CreateQueryRequest(NDcm::CSet())));
}

TEST_F(PacsRecordsTest, LookupTableCases) {
    // No entry: an empty name, one warning per tag and query however often.
    EXPECT_EQ(CString(), m_client->GetLookupName(kPatientSex));
    EXPECT_EQ(CString(), m_client->GetLookupQueryField(kPatientSex));
    EXPECT_EQ(L"X", m_client->DicomToPacs(L"X", kPatientSex));
    EXPECT_EQ(1u, m_log->Logged(13450).size());
    // The first entry of the whole table answers.
    EXPECT_EQ(L"pnm", m_client->GetLookupName(kPatientName));
    EXPECT_EQ(L"exdaterange", m_client->GetLookupQueryField(T::kStudyDate));
    EXPECT_EQ(L"exdate", m_client->GetLookupName(T::kStudyDate));

    // Pairs are the first match of the whole table, whichever entry holds them.
    NDcm::CSet set;
    set.InsertValue(T::kStudyStatusId, L"ON");
    EXPECT_TRUE(m_client->PacsToDicom(set, T::kStudyStatusId));
    EXPECT_EQ(L"ONLINE", set.GetString(T::kStudyStatusId));
    set.InsertValue(T::kStudyStatusId, L"O'Brien");
    EXPECT_TRUE(m_client->PacsToDicom(set, T::kStudyStatusId));
    EXPECT_EQ(L"OBRIEN", set.GetString(T::kStudyStatusId));
    set.InsertValue(T::kStudyStatusId, L"x'] | //*[");
    EXPECT_TRUE(m_client->PacsToDicom(set, T::kStudyStatusId));
    EXPECT_EQ(L"INJECTED", set.GetString(T::kStudyStatusId));
    EXPECT_EQ(L"O'Brien", m_client->DicomToPacs(L"OBRIEN", T::kStudyStatusId));
    // No pair: the PACS value stays, one 13451 for the tag in this query.
    set.InsertValue(T::kStudyStatusId, L"ODD");
    EXPECT_FALSE(m_client->PacsToDicom(set, T::kStudyStatusId));
    EXPECT_FALSE(m_client->PacsToDicom(set, T::kStudyStatusId));
    EXPECT_EQ(L"ODD", set.GetString(T::kStudyStatusId));
    EXPECT_EQ(L"x'", m_client->DicomToPacs(L"x'", T::kStudyStatusId));
    EXPECT_EQ(1, m_log->Count({"(0032, 000A)", "pacs description of: ODD."}));
    EXPECT_EQ(1u, m_log->Logged(13451).size());

    // Transitions: the value itself, warnings not limited.
    EXPECT_EQ(L"Dictate", m_client->GetTransition(L"READ"));
    EXPECT_EQ(L"Quoted", m_client->GetTransition(L"OBRIEN"));
    EXPECT_EQ(CString(), m_client->GetTransition(L"VERIFIED"));
    EXPECT_EQ(CString(), m_client->GetTransition(L"NOPE"));
    EXPECT_EQ(CString(), m_client->GetTransition(L"NOPE"));
    EXPECT_EQ(CString(), m_client->GetTransition(L"x'] | //*["));
    EXPECT_EQ(1, m_log->Count({"No transition defined for Dicom tag VERIFIED in PACS lookuptable"}));
    EXPECT_EQ(3u, m_log->Logged(13466).size());

    // A new query reports afresh; a level that is none sends nothing.
    NDcm::CSet keys;
    keys.InsertValue(T::kQueryLevel, L"Study");
    RGQ<NDcm::CSet> results;
    EXPECT_FALSE(m_client->QueryByLevel(keys, &results));
    EXPECT_EQ(1, m_log->Count({"study UID missing or empty in Study level query"}));
    m_client->GetLookupName(kPatientSex);
    EXPECT_EQ(2u, m_log->Logged(13450).size());
}

TEST_F(PacsRecordsTest, WorklistNodesBecomeResultSets) {
    NDcm::CSet keys;
    keys.InsertValue(T::kQueryLevel, L"STUDY");
    keys.InsertValue(kAccession, L"");
    keys.InsertValue(kPatientSex, L"");
    keys.InsertValue(T::kStudyStatusId, L"");
    keys.InsertValue(T::kNodeRef, L"");
    RGQ<NDcm::CSet> results;
    ASSERT_TRUE(m_client->ReadWorklistNodes(NPacsTest::Answer("expandwlnode.xml"), keys, &results));
    ASSERT_EQ(2, results.GetSize());
    const NDcm::CSet& first = *results[0];
    const NDcm::CSet& second = *results[1];
    EXPECT_EQ(L"A1", first.GetString(kAccession));
    EXPECT_EQ(L"A2", second.GetString(kAccession));
    EXPECT_TRUE(first.FindValue(kPatientSex) && first.FindValue(kPatientSex)->IsEmpty());
    EXPECT_EQ(L"READ", first.GetString(T::kStudyStatusId));
    EXPECT_EQ(L"ODD", second.GetString(T::kStudyStatusId));
    EXPECT_EQ(NDcm::STR_AVAILABLE_ONLINE, first.GetString(T::kInstanceAvailability));
    EXPECT_EQ(NDcm::STR_AVAILABLE_NEARLINE, second.GetString(T::kInstanceAvailability));
    EXPECT_TRUE(NPacsUtils::HasExamNotes(first));
    EXPECT_FALSE(NPacsUtils::HasExamNotes(second));
    EXPECT_FALSE(NPacsUtils::IsNotOnline(first));
    EXPECT_TRUE(NPacsUtils::IsNotOnline(second));
    // The node reference stands alone: it parses and names its exam.
    EXPECT_EQ(L"501", NPacsUtils::GetExamKey(first.GetString(T::kNodeRef)));
    EXPECT_EQ(L"502", NPacsUtils::GetExamKey(second.GetString(T::kNodeRef)));
    // Asked attributes the table does not name: one warning each, not one per node.
    EXPECT_EQ(1, m_log->Count({"Dicom tag (0010, 0040) could not be found"}));
    EXPECT_EQ(1u, m_log->Logged(13451).size());
    auto studyKeys = NPacsUtils::CreateStudyKeys(first);
    EXPECT_EQ(first.GetString(T::kNodeRef), studyKeys->GetString(T::kNodeRef));
    EXPECT_EQ(L"READ", studyKeys->GetString(T::kStudyStatusId));

    // The second of three nodes has no node reference.
    RGQ<NDcm::CSet> broken;
    EXPECT_FALSE(m_client->ReadWorklistNodes(NPacsTest::Answer("brokenwlnodes.xml"), keys, &broken));
    ASSERT_EQ(1, broken.GetSize());
    EXPECT_EQ(L"B1", broken[0]->GetString(kAccession));
    EXPECT_EQ(1, m_log->Count({"Noderef is missing in worklist node:", "B2"}));
    EXPECT_FALSE(m_client->ReadWorklistNodes(nullptr, keys, &broken));

    // Patient level: fields named with quotes answer from their own val only.
    NDcm::CSet patientKeys;
    patientKeys.InsertValue(T::kQueryLevel, L"PATIENT");
    patientKeys.InsertValue(kPatientName, L"");
    patientKeys.InsertValue(kReferring, L"");
    patientKeys.InsertValue(kStudyDescription, L"");
    RGQ<NDcm::CSet> patients;
    ASSERT_TRUE(m_client->ReadWorklistNodes(NPacsTest::Answer("queryworklist.xml"), patientKeys, &patients));
    ASSERT_EQ(2, patients.GetSize());
    EXPECT_EQ(L"O'Brien^Pat", patients[0]->GetString(kPatientName));
    EXPECT_EQ(L"own", patients[0]->GetString(kReferring));
    EXPECT_EQ(CString(), patients[0]->GetString(kStudyDescription));
    EXPECT_EQ(CString(), patients[1]->GetString(kReferring));
    EXPECT_EQ(L"quoted", patients[1]->GetString(kStudyDescription));
    EXPECT_FALSE(patients[0]->FindValue(T::kInstanceAvailability));
}

TEST_F(PacsRecordsTest, ExamKeysOfNodeReferences) {
    const struct {
        const char* what;
        const wchar_t* nodeRef;
        const wchar_t* key;
    } cases[] = {
        {"ps prefix", L"<noderef xmlns:ps='http://pacs.example/Drevant' refclass='pravel' ps:pky='' ps:eky='77'/>", L"77"},
        {"other prefix", L"<n:noderef xmlns:n='x-schema:NexdataSchema.xml' xmlns:dx='http://pacs.example/Drevant' "
                         L"dx:eky='78'/>",
         L"78"},
        {"other namespace", L"<noderef xmlns:ps='http://elsewhere' ps:eky='79'/>", L""},
        {"no namespace", L"<noderef eky='80'/>", L""},
        {"not XML", L"<noderef ps:eky='81'", L""},
        {"empty", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CString(c.key), NPacsUtils::GetExamKey(c.nodeRef));
    }
    EXPECT_EQ(2u, m_log->Logged(13418).size());
}

TEST_F(PacsRecordsTest, DisplayTextsBecomeCodes) {
    NVevavAzo::AddTranslation(T::kStudyStatusId, L"SCHEDULED", L"Scheduled");
    NVevavAzo::AddTranslation(T::kStudyStatusId, L"READ", L"Read");
    RG<CString> displays;
    ASSERT_TRUE(NVevavAzo::GetDisplayStrings(&displays, T::kStudyStatusId));
    EXPECT_EQ(L"SCHEDULED", NPacsUtils::ToDicomCode(L"sch*", T::kStudyStatusId));
    EXPECT_EQ(L"READ", NPacsUtils::ToDicomCode(L"Read", T::kStudyStatusId));
    // "*" is the empty text, which every display text begins with.
    EXPECT_EQ(NVevavAzo::GetDicomString(T::kStudyStatusId, displays[0]),
              NPacsUtils::ToDicomCode(L"*", T::kStudyStatusId));
    EXPECT_EQ(L"Unknown", NPacsUtils::ToDicomCode(L"Unknown", T::kStudyStatusId));
    EXPECT_EQ(L"x'", NPacsUtils::FindDisplayString(L"x'", kPatientSex));
}

} // namespace
