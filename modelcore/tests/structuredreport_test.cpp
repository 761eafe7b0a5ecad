// Structured reports: the simple report's text, verification, image and
// predecessor references, the main report of a study, renderable reports,
// and what DCMTK and dicom3tools make of the reports we write.
#include "dcmtkstudy.h"
#include "keystudy.h"

#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "modelcore/srcontent.h"
#include "modelcore/structuredreport.h"
#include "tagstream/sequence.h"
#include "tagstream/value.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace structuredreport_test {

using namespace NSrContent;

std::string Str(const CString& text) { return text.ToUtf8(); }

// The value types of a content sequence's items, in order.
std::string Types(const NDcm::CSequence* content) {
    if (!content) return "<none>";
    std::string out;
    for (int i = 0; i < content->GetSize(); ++i) out += (i ? " " : "") + Str(content->GetAt(i).GetString(tagValueType));
    return out;
}

class StructuredReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        m_report = CDStructuredReport::CreateInstance(3, 1);
        ASSERT_NE(m_report, nullptr);
    }
    void TearDown() override {
        CDStructuredReport::SetVerifyingObserverProvider(nullptr);
        CDStructuredReport::SetNonRenderableTemplates({}, {});
    }

    // A content item of the value type and relationship holding the items.
    static std::unique_ptr<NDcm::CSet> Item(const wchar_t* type, const wchar_t* relationship) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(tagValueType, type);
        if (relationship) item->InsertValue(tagRelationshipType, relationship);
        return item;
    }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::unique_ptr<CDStructuredReport> m_report;
};

TEST_F(StructuredReport, NewReportIsUnverifiedAndWithoutText) {
    EXPECT_EQ(Str(m_report->GetModality()), "SR");
    EXPECT_EQ(Str(m_report->GetClassUID().ToString()), "1.2.840.10008.5.1.4.1.1.88.11");
    EXPECT_TRUE(m_report->IsOstrelCreatedReport()) << Str(m_report->GetInstanceUID().ToString());
    EXPECT_EQ(Str(m_report->GetString(tagCompletionFlag)), "PARTIAL");
    EXPECT_FALSE(m_report->IsVerified());
    CString text = L"stale";
    EXPECT_TRUE(m_report->GetSimpleReport(&text));
    EXPECT_EQ(Str(text), "");
    ASSERT_TRUE(m_report->SetSimpleReport(L"x"));
    EXPECT_TRUE(m_report->GetSimpleReport(&text));
    EXPECT_EQ(Str(text), "x");
    EXPECT_EQ(Str(m_report->GetContentTemplate().ToString()), "DCMR/2000");
}

TEST_F(StructuredReport, SetSimpleReportReusesItsItemsAndKeepsWhatIsThere) {
    // Another program's report: a title, verified, a foreign item before the container.
    m_report->InsertValue(tagConceptNameCodeSequence, CodeSequence(L"11528-7", L"LN", L"Radiology Report"));
    m_report->InsertValue(tagVerificationFlag, L"VERIFIED");
    auto root = std::make_unique<NDcm::CSequence>();
    Append(root.get(), Item(L"CONTAINER", L"CONTAINS"));
    Append(root.get(), Item(L"CODE", L"HAS CONCEPT MOD"));
    m_report->InsertValue(tagContentSequence, std::move(root));

    const CString multiLine = L"Line one\r\nLine two\nthree";
    ASSERT_TRUE(m_report->SetSimpleReport(L"first"));
    ASSERT_TRUE(m_report->SetSimpleReport(multiLine));
    EXPECT_EQ(Types(m_report->GetSequence(tagContentSequence)), "CODE CONTAINER");
    const NDcm::CSet& container = m_report->GetSequence(tagContentSequence)->GetAt(1);
    EXPECT_EQ(Types(container.GetSequence(tagContentSequence)), "TEXT");
    CString text;
    EXPECT_TRUE(m_report->GetSimpleReport(&text));
    EXPECT_EQ(text, multiLine);
    EXPECT_EQ(Str(m_report->GetSequence(tagConceptNameCodeSequence)->GetAt(0).GetString(tagCodeValue)), "11528-7");
    EXPECT_TRUE(m_report->IsVerified());
}

TEST_F(StructuredReport, MalformedSimpleReportsReadAsFalse) {
    struct {
        const char* name;
        const wchar_t* relationship;
        bool withText;
        bool withContent;
        bool result;
    } cases[] = {{"text under another relationship", L"HAS PROPERTIES", true, true, false},
                 {"text item without text", L"CONTAINS", false, true, false},
                 {"container without content", L"CONTAINS", true, false, false},
                 {"well formed", L"CONTAINS", true, true, true}};
    for (const auto& c : cases) {
        auto text = Item(L"TEXT", c.relationship);
        if (c.withText) text->InsertValue(tagTextValue, L"body");
        auto findings = std::make_unique<NDcm::CSequence>();
        Append(findings.get(), std::move(text));
        auto container = Item(L"CONTAINER", L"CONTAINS");
        if (c.withContent) container->InsertValue(tagContentSequence, std::move(findings));
        auto root = std::make_unique<NDcm::CSequence>();
        Append(root.get(), std::move(container));
        m_report->InsertValue(tagContentSequence, std::move(root));
        CString read = L"stale";
        EXPECT_EQ(m_report->GetSimpleReport(&read), c.result) << c.name;
        EXPECT_EQ(Str(read), c.result ? "body" : "") << c.name;
    }
}

TEST_F(StructuredReport, VerifiedOnceByANamedObserver) {
    // Nobody named and nobody logged on: the report stays as it was.
    m_report->MarkVerified(CString(), CString());
    EXPECT_FALSE(m_report->IsVerified());
    EXPECT_EQ(m_report->GetSequence(tagVerifyingObserverSequence), nullptr);
    EXPECT_EQ(m_log.Logged(10233).size(), 1u);
    CDStructuredReport::SetVerifyingObserverProvider([] { return CString(); });
    m_report->MarkVerified(CString(), CString());
    EXPECT_FALSE(m_report->IsVerified());

    CDStructuredReport::SetVerifyingObserverProvider([] { return CString(L"Logged^On"); });
    m_report->MarkVerified(CString(), CString());
    m_report->MarkVerified(L"Second^Reader", L"Elsewhere");
    EXPECT_TRUE(m_report->IsVerified());
    EXPECT_EQ(Str(m_report->GetString(tagCompletionFlag)), "COMPLETE");
    const NDcm::CSequence* observers = m_report->GetSequence(tagVerifyingObserverSequence);
    ASSERT_NE(observers, nullptr);
    ASSERT_EQ(observers->GetSize(), 1);
    EXPECT_EQ(Str(observers->GetAt(0).GetString(tagVerifyingObserverName)), "Logged^On");
    EXPECT_EQ(Str(observers->GetAt(0).GetString(tagVerifyingOrganization)), "Logged^On");
    EXPECT_TRUE(observers->GetAt(0).FindValue(tagVerificationDateTime));
    EXPECT_TRUE(observers->GetAt(0).GetSequence(tagVerifyingObserverIdentificationCodeSequence));
}

TEST_F(StructuredReport, ReferencesOfTheStudyAndThePredecessor) {
    EXPECT_FALSE(m_report->UpdateImageReferences());
    EXPECT_EQ(m_report->GetSequence(tagCurrentRequestedProcedureEvidenceSequence), nullptr);

    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    CDStructuredReport* report = m_report.get();
    const CGUID first = report->GetInstanceUID();
    study->AddStructuredReport(std::move(m_report));
    ASSERT_TRUE(report->UpdateImageReferences());
    const NDcm::CSequence* evidence = report->GetSequence(tagCurrentRequestedProcedureEvidenceSequence);
    ASSERT_TRUE(evidence && evidence->GetSize() == 1);
    EXPECT_EQ(Str(evidence->GetAt(0).GetString(NDcm::tagStudyInstanceUID)), "2.25.100");
    const NDcm::CSequence* series = evidence->GetAt(0).GetSequence(tagReferencedSeriesSequence);
    ASSERT_TRUE(series && series->GetSize() == 2);
    EXPECT_EQ(series->GetAt(0).GetSequence(tagReferencedSOPSequence)->GetSize(), 3);
    EXPECT_EQ(Str(series->GetAt(1)
                      .GetSequence(tagReferencedSOPSequence)
                      ->GetAt(0)
                      .GetString(NDcm::tagReferencedSOPInstanceUID)),
              "2.25.1021");

    const CGUID second = report->CreateInstanceUID();
    report->CreateInstanceUID();
    const NDcm::CSequence* predecessors = report->GetSequence(tagPredecessorDocumentsSequence);
    ASSERT_TRUE(predecessors && predecessors->GetSize() == 1);
    const NDcm::CSet& instance = predecessors->GetAt(0)
                                     .GetSequence(tagReferencedSeriesSequence)
                                     ->GetAt(0)
                                     .GetSequence(tagReferencedSOPSequence)
                                     ->GetAt(0);
    EXPECT_EQ(instance.GetUID(NDcm::tagReferencedSOPInstanceUID), second);
    EXPECT_NE(second, first);
    EXPECT_EQ(Str(predecessors->GetAt(0).GetString(NDcm::tagStudyInstanceUID)), "2.25.100");
}

TEST_F(StructuredReport, MainReportPrefersTheNewestOwnReport) {
    auto report = [](const wchar_t* uid, const wchar_t* time) {
        auto r =
            std::make_unique<CDStructuredReport>(NTest::MakeSet({{NDcm::tagSOPInstanceUID, uid},
                                                                 {NDcm::tagModality, L"SR"},
                                                                 {NDcm::tagContentDate, time ? L"20240105" : nullptr},
                                                                 {NDcm::tagContentTime, time}}));
        return r;
    };
    struct {
        const char* name;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> reports;
        const char* main;
    } cases[] = {
        {"own at ten beats foreign at eleven",
         {{L"1.2.999.31.4107.22.1", L"100000"}, {L"2.25.1", L"110000"}},
         "1.2.999.31.4107.22.1"},
        {"equal own times go to the later one",
         {{L"1.2.999.31.4107.22.1", L"100000"}, {L"1.2.999.31.4107.22.2", L"100000"}},
         "1.2.999.31.4107.22.2"},
        {"newest foreign without own", {{L"2.25.1", L"120000"}, {L"2.25.2", L"110000"}}, "2.25.1"},
        {"no dated report gives the first", {{L"2.25.1", nullptr}, {L"1.2.999.31.4107.22.1", nullptr}}, "2.25.1"},
    };
    for (const auto& c : cases) {
        CDStudy study;
        for (const auto& [uid, time] : c.reports) study.AddStructuredReport(report(uid, time));
        const CDStructuredReport* main = CDStructuredReport::FindMainOstrelReport(&study);
        ASSERT_NE(main, nullptr) << c.name;
        EXPECT_EQ(Str(main->GetInstanceUID().ToString()), c.main) << c.name;
    }
    CDStudy empty;
    EXPECT_EQ(CDStructuredReport::FindMainOstrelReport(&empty), nullptr);
}

TEST_F(StructuredReport, RenderableUnlessConfiguredOtherwise) {
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"DICOM", true));
    ASSERT_TRUE(key.SetTagCString(L"SRsNonRenderableTemplates", L"99Korvex,Korvex_US_0100\\NoComma"));
    ASSERT_TRUE(key.SetTagCString(L"SRsNonRenderablePrivateTags", L"0\\word\\00291010"));
    CDStructuredReport::InitRenderableTemplates(key);
    EXPECT_EQ(m_log.Logged(13348), std::vector<std::string>{"SRs content template 'NoComma' ignored, missing comma"});
    EXPECT_EQ(
        m_log.Logged(13347),
        std::vector<std::string>{"SRs with content template 99Korvex/Korvex_US_0100 are considered non-renderable"});
    EXPECT_EQ(m_log.Logged(13349).size(), 1u);

    ASSERT_TRUE(m_report->SetSimpleReport(L"x"));
    EXPECT_TRUE(m_report->IsRenderable());
    // As a file read from another program carries it, with its creator.
    NDcm::CSet* own = m_report->GetSet();
    NDcm::CValue creator(NDcm::EVR_LO), value(NDcm::EVR_LO);
    creator.Set(CString(L"ACME 1.0"));
    value.Set(CString(L"private"));
    ASSERT_TRUE(own->InsertValueImpl(NDcm::CTag(0x0029, 0x0010), &creator, own));
    ASSERT_TRUE(own->InsertValueImpl(NDcm::CTag(0x0029, 0x1010), &value, own));
    EXPECT_FALSE(m_report->IsRenderable());
    EXPECT_EQ(m_log.Logged(13346).size(), 1u);

    auto korvex = std::make_unique<NDcm::CSet>();
    korvex->InsertValue(tagMappingResource, L"99Korvex");
    korvex->InsertValue(tagTemplateIdentifier, L"Korvex_US_0100");
    auto templates = std::make_unique<NDcm::CSequence>();
    Append(templates.get(), std::move(korvex));
    std::unique_ptr<CDStructuredReport> other = CDStructuredReport::CreateInstance(4, 1);
    other->InsertValue(tagContentTemplateSequence, std::move(templates));
    EXPECT_FALSE(other->IsRenderable());
    EXPECT_EQ(m_log.Logged(13345).size(), 1u);

    // Not an SR: the lists are not even asked.
    std::unique_ptr<CDStructuredReport> document = CDStructuredReport::CreateInstance(5, 1);
    document->InsertValue(NDcm::tagModality, L"DOC");
    EXPECT_FALSE(document->IsRenderable());
    EXPECT_EQ(m_log.Logged(13345).size(), 1u);

    // Missing values are written with their defaults.
    ASSERT_TRUE(key.DeleteTag(L"SRsNonRenderableTemplates"));
    ASSERT_TRUE(key.DeleteTag(L"SRsNonRenderablePrivateTags"));
    CDStructuredReport::InitRenderableTemplates(key);
    CString stored;
    EXPECT_TRUE(key.GetTagCString(&stored, L"SRsNonRenderablePrivateTags"));
    EXPECT_EQ(Str(stored), "7FE11010");
}

// Our verified report of the study as the peers see it.
TEST_F(StructuredReport, PeersReadTheReportWeWrite) {
    std::unique_ptr<CDStudy> study = NTest::KeyStudy();
    CDStructuredReport* report = m_report.get();
    study->AddStructuredReport(std::move(m_report));
    ASSERT_TRUE(report->SetSimpleReport(L"No acute findings.\r\nFollow-up in six months."));
    report->MarkVerified(L"Doe^John", L"Radiology");
    ASSERT_TRUE(report->UpdateImageReferences());
    const std::string path = m_dir / "sr.dcm";
    ASSERT_TRUE(NTest::WriteWithStudy(*report, path));
    EXPECT_EQ(NTest::IodErrors(path), "");
    std::string dump;
    ASSERT_EQ(NTest::Run("dsrdump -q +Pc +Pl '" + path + "' 2>&1", &dump), 0) << dump;
    std::string containers, texts;
    NTest::Run("dsrdump -q '" + path + "' | grep -c CONTAINER", &containers);
    NTest::Run("dsrdump -q '" + path + "' | grep -c TEXT:", &texts);
    EXPECT_EQ(containers, "2\n") << dump; // the root and the findings
    EXPECT_EQ(texts, "1\n") << dump;
    EXPECT_NE(dump.find("Completion Flag     : COMPLETE"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Verification Flag   : VERIFIED"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Doe^John"), std::string::npos) << dump;
    // The text's CR LF reaches the file as one line end, not with a second CR.
    std::string text;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                             " -c \"import pydicom,sys; ds=pydicom.dcmread(sys.argv[1]); "
                             "print(repr(ds.ContentSequence[0].ContentSequence[0].TextValue))\" '" +
                             path + "'",
                         &text),
              0)
        << text;
    EXPECT_EQ(text, "'No acute findings.\\r\\nFollow-up in six months.'\n");
}

// A report of the same shape that DCMTK makes from its XML form.
TEST_F(StructuredReport, ReadsTheTextOfAReportMadeByDcmtk) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report type="Basic Text SR">
<sopclass uid="1.2.840.10008.5.1.4.1.1.88.11">BasicTextSRStorage</sopclass>
<charset>ISO_IR 192</charset>
<modality>SR</modality>
<patient><id>PID1</id><name><first>Patient</first><last>Test</last></name></patient>
<study uid="2.25.100"><id>S1</id></study>
<series uid="2.25.300"><number>9</number></series>
<instance uid="2.25.3001"><number>1</number></instance>
<document>
<completion flag="PARTIAL"></completion>
<verification flag="UNVERIFIED"></verification>
<content>
<date>2024-01-06</date><time>09:00:00</time>
<container flag="SEPARATE">
<concept><value>18748-4</value><scheme><designator>LN</designator></scheme><meaning>Diagnostic Imaging Report</meaning></concept>
<container flag="SEPARATE">
<relationship>CONTAINS</relationship>
<concept><value>121070</value><scheme><designator>DCM</designator></scheme><meaning>Findings</meaning></concept>
<text>
<relationship>CONTAINS</relationship>
<concept><value>121071</value><scheme><designator>DCM</designator></scheme><meaning>Finding</meaning></concept>
<value>Keine Fraktur. Größe unverändert.</value>
</text>
</container>
</container>
</content>
</document>
</report>
)";
    NTest::WriteFile(m_dir / "sr.xml", xml);
    std::string out;
    ASSERT_EQ(NTest::Run("xml2dsr -q '" + m_dir / "sr.xml" + "' '" + m_dir / "sr.dcm" + "' 2>&1", &out), 0) << out;
    std::unique_ptr<CDDicomIOD> object = NTest::ReadObject(m_dir / "sr.dcm");
    auto* report = dynamic_cast<CDStructuredReport*>(object.get());
    ASSERT_NE(report, nullptr);
    CString text;
    EXPECT_TRUE(report->GetSimpleReport(&text));
    EXPECT_EQ(Str(text), "Keine Fraktur. Größe unverändert.");
    EXPECT_FALSE(report->IsOstrelCreatedReport());
    EXPECT_TRUE(report->IsRenderable());
}

} // namespace structuredreport_test
