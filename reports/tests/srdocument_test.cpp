// The structured-report editor without a display: the page's external
// object takes an edited document only as a DICOM data set read without
// DTDs or external entities, and a document saved through the editor is a
// new version of the study's report that dciodvfy and dsrdump accept,
// keeping or renewing its UID as "SaveOldVersions" says.
#include "reports_fixture.h"

#include "reports/editors/docpanel.h"
#include "reports/editors/xmlctrl.h"
#include "reports/settings/reportsettingprofile.h"

#include "keystudy.h"

#include "basecraft/guidgen.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/comauto.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// Calls a member of the page's external object as the page does; the answer as text.
std::string Call(IDispatch* external, const wchar_t* name, const std::vector<CString>& args = {}) {
    // Plays the page's part without a browser: Call invokes members of the external object through
    // IDispatch and turns each answer, or the kind of failure, into text that can be compared.
    // Edit reads the document with Xml, lets WithFinding change it and hands it back with SetXml,
    // which puts it into the editor's own document. SaveReport then carries that document into the
    // study, where the tests look the report up again. ShowStudyReport has to come before an edit,
    // and an edit before a save.
    std::wstring n = name;
    wchar_t* names[] = {n.data()};
    DISPID id = 0;
    if (external->GetIDsOfNames(IID_NULL, names, 1, 0, &id) != S_OK) return "<unknown>";
    std::vector<VARIANT> argv(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        // IDispatch takes its arguments last first: of two, args[0] goes into argv[1]. Each is
        // sent as a string, so SetChanged gets the text "true" and the object has to convert it.
        VARIANT& v = argv[args.size() - 1 - i];
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(args[i].GetString());
    }
    DISPPARAMS params{argv.data(), nullptr, static_cast<UINT>(argv.size()), 0};
    VARIANT result;
    VariantInit(&result);
    std::string out = "<failed>";
    if (external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr) == S_OK) {
        VARIANT text;
        VariantInit(&text);
        // Null and empty are told apart before any conversion. Booleans are spelled out here
        // because VariantChangeType would give "-1" and "0" for them.
        if (result.vt == VT_NULL)
            out = "<null>";
        else if (result.vt == VT_EMPTY)
            out = "";
        else if (result.vt == VT_BOOL)
            out = result.boolVal != VARIANT_FALSE ? "True" : "False";
        else if (VariantChangeType(&text, &result, 0, VT_BSTR) == S_OK)
            out = CString(text.bstrVal).ToUtf8();
        VariantClear(&text);
    }
    VariantClear(&result);
    // Frees the strings allocated for the arguments; the caller of Invoke keeps ownership of them,
    // whether the call succeeded or not.
    for (VARIANT& v : argv) VariantClear(&v);
    return out;
}

// The document's first text value replaced, as the page's edit does.
std::string WithFinding(const std::string& xml, const std::string& text) {
    // Matches the element both when it is empty and closed in place and when it holds text; the
    // text part stops at the next angle bracket, so a match cannot run on into a following
    // element.
    static const std::regex value("<el tag=\"0040A160\" vr=\"UT\"(/>|>[^<]*</el>)");
    // The text goes in as it is, so it must already be escaped for XML, as in "Edited &amp; kept",
    // and a "$" would be read as a regex reference. If no such element exists, the XML comes back
    // unchanged.
    return std::regex_replace(xml, value, "<el tag=\"0040A160\" vr=\"UT\">" + text + "</el>",
                              std::regex_constants::format_first_only);
}

class StructuredReportEditor : public NTest::CReportsTest {
protected:
    void SetUp() override {
        NTest::CReportsTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        m_profile.SetControlTypeStructured(3, false);
        m_profile.SetXmlScriptFile(CString::FromUtf8(NTest::ReportPages() + "/StructuredReport.htm"), false);
        m_profile.SetXmlPrototypeFile(CString::FromUtf8(NTest::ReportPages() + "/StructuredReportPrototype.xml"), false);
    }
    // The editor's document edited through the page's external object.
    bool Edit(CXmlCtrl* editor, const std::string& text) {
        // The panel lives for this call only. The edit outlasts it because SetXml changes the
        // document held by the editor, which is why a save can follow after the panel is gone.
        CDocPanelFactory panel;
        EXPECT_TRUE(panel.Init(editor, CGUID(), false, nullptr));
        const std::string xml = Call(panel.GetExternal(), L"Xml");
        // True means the edited document was accepted; a refusal, a failed call and an unknown
        // member all give false.
        return Call(panel.GetExternal(), L"SetXml", {CString::FromUtf8(WithFinding(xml, text))}) == "True";
    }

    CReportSettingProfile m_profile;
};

TEST_F(StructuredReportEditor, EditedDocumentsRefusedUnlessPlainDataSets) {
    std::unique_ptr<CDStudy> study = NTest::CtSmallStudy();
    CXmlCtrl editor(false, &m_profile);
    ASSERT_TRUE(editor.ShowStudyReport(study.get(), nullptr));
    CDocPanelFactory panel;
    // A made-up study UID, so that the StudyUID answer below can be seen to come from Init and not
    // from the image.
    ASSERT_TRUE(panel.Init(&editor, CGUID(L"2.25.5"), false, nullptr));
    IDispatch* external = panel.GetExternal();
    const std::string original = Call(external, L"Xml");
    ASSERT_NE(original.find("Diagnostic Imaging Report"), std::string::npos) << original;
    EXPECT_EQ(Call(external, L"StudyUID"), "2.25.5");

    // A readable file that the external entity below points to; its content must not find its way
    // into the log.
    const std::string secret = (std::filesystem::path(m_dir.Path()) / "secret.txt").string();
    std::ofstream(secret) << "TOPSECRET";
    std::string deep = "<set xmlns=\"x-schema:DicomSchema.xml\">";
    // 5000 sequence and set pairs make 10000 nested elements. The XML is well formed, so depth is
    // the reason left to refuse it.
    for (int i = 0; i < 5000; ++i) deep += "<seq tag=\"0040A730\"><set>";
    for (int i = 0; i < 5000; ++i) deep += "</set></seq>";
    deep += "</set>";
    // The order counts: the second case, "deep", is looked up below as log entry 1. A new case
    // belongs after it, and nothing earlier in this test may log 31827.
    const std::pair<const char*, std::string> refused[] = {
        {"external entity", "<!DOCTYPE set [<!ENTITY s SYSTEM \"file://" + secret +
                                "\">]><set xmlns=\"x-schema:DicomSchema.xml\"><el tag=\"00100010\" vr=\"PN\">&s;</el></set>"},
        {"deep", deep},
        {"no data set", "<html><body/></html>"},
        {"malformed", "<set><el tag=\"00100010\" vr=\"PN\">x</set>"},
        {"empty", ""},
    };
    for (const auto& [name, xml] : refused) {
        // Each refusal must add exactly one log entry, so the count is taken afresh for each case.
        const std::size_t before = Logged(31827).size();
        EXPECT_EQ(Call(external, L"SetXml", {CString::FromUtf8(xml)}), "False") << name;
        EXPECT_EQ(Logged(31827).size(), before + 1) << name;
        // A refused document must leave no partial change behind, so the full text is compared
        // with the original.
        EXPECT_EQ(Call(external, L"Xml"), original) << name << ": the document stays as it was";
    }
    EXPECT_EQ(Logged(31827).back().find("TOPSECRET"), std::string::npos);
    // Entry 1 belongs to the "deep" case and must name the depth, which shows that the document
    // was refused for that and not for another reason.
    EXPECT_NE(Logged(31827)[1].find("depth"), std::string::npos) << Logged(31827)[1];

    // A plain data set is taken into the same document, which the editor then saves.
    const std::string edited = WithFinding(original, "Edited &amp; kept");
    EXPECT_EQ(Call(external, L"SetXml", {CString::FromUtf8(edited)}), "True");
    EXPECT_NE(Call(external, L"Xml").find("Edited &amp; kept"), std::string::npos);
    // The editor and the external object must give the same text, since SaveReport works from the
    // editor's document.
    EXPECT_EQ(editor.GetDocument()->get_xml(), CString::FromUtf8(Call(external, L"Xml")));
    // The flags and links the page reports.
    EXPECT_EQ(Call(external, L"Changed"), "False");
    Call(external, L"SetChanged", {L"true"});
    EXPECT_EQ(editor.GetEditStatus(), eEditChanged);

    // A read-only page sends nothing back.
    CDocPanelFactory readOnly;
    // The editor itself was made editable, so the refusal comes from the read-only flag given to
    // this panel.
    ASSERT_TRUE(readOnly.Init(&editor, CGUID(), true, nullptr));
    EXPECT_EQ(Call(readOnly.GetExternal(), L"SetXml", {CString::FromUtf8(original)}), "False");
    EXPECT_EQ(Call(readOnly.GetExternal(), L"ReadOnly"), "True");
}

TEST_F(StructuredReportEditor, SavedVersionsPassThePeers) {
    for (const bool keepOld : {false, true}) {
        const std::string name = keepOld ? "kept" : "replaced";
        // The profile is set before the editor is made and stays the same for both saves of this
        // round.
        m_profile.SetSaveOldVersions(keepOld, false);
        std::unique_ptr<CDStudy> study = NTest::CtSmallStudy();
        CXmlCtrl editor(false, &m_profile);
        ASSERT_TRUE(editor.ShowStudyReport(study.get(), nullptr));
        // The prototype's document is already loaded, yet a save is refused until Edit has passed
        // one through the external object.
        EXPECT_FALSE(editor.SaveReport()) << "nothing was handed to the page yet";
        ASSERT_TRUE(Edit(&editor, "First findings")) << name;
        ASSERT_TRUE(editor.SaveReport()) << name;
        CDStructuredReport* first = CDStructuredReport::FindMainOstrelReport(study.get());
        ASSERT_NE(first, nullptr);
        const CGUID firstUid = first->GetInstanceUID();
        int number = -1;
        EXPECT_TRUE(first->GetValue(NDcm::tagInstanceNumber, &number));
        // The first version is number 0 and the second number 1 in both modes: the number goes up
        // even where the UID is kept.
        EXPECT_EQ(number, 0) << name;

        // The saved report shown again: its own document, edited and saved once more.
        ASSERT_TRUE(editor.ShowStudyReport(study.get(), nullptr));
        ASSERT_NE(editor.GetDocument()->get_xml().Find(L"First findings"), -1);
        ASSERT_NE(editor.GetDocument()->get_xml().Find(firstUid.ToString()), -1);
        ASSERT_TRUE(Edit(&editor, "Second findings")) << name;
        ASSERT_TRUE(editor.SaveReport()) << name;
        // The earlier pointer may belong to a version that the save replaced, so the report is
        // looked up again.
        CDStructuredReport* second = CDStructuredReport::FindMainOstrelReport(study.get());
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->GetValue(NDcm::tagInstanceNumber, &number));
        EXPECT_EQ(number, 1) << name;
        if (keepOld) {
            EXPECT_NE(second->GetInstanceUID(), firstUid) << name;
            // With old versions kept, the first UID must still lead to a report, and to a
            // different object from the new one.
            EXPECT_NE(study->FindStructuredReport(firstUid), second) << name;
            EXPECT_NE(study->FindStructuredReport(firstUid), nullptr) << name << ": the old version stays";
        } else {
            EXPECT_EQ(second->GetInstanceUID(), firstUid) << name;
        }

        // Both rounds write into the same directory, so the mode is part of the file name.
        const std::string path = m_dir / ("xml-sr-" + name + ".dcm");
        ASSERT_TRUE(NTest::WriteWithStudy(*second, path));
        EXPECT_EQ(NTest::IodErrors(path), "") << name;
        std::string dump;
        ASSERT_EQ(NTest::Run("dsrdump -q '" + path + "' 2>&1", &dump), 0) << dump;
        EXPECT_NE(dump.find("Second findings"), std::string::npos) << dump;
        // The second finding must have replaced the first, not been added to it.
        EXPECT_EQ(dump.find("First findings"), std::string::npos) << dump;
    }
}

// Without a prototype a new report has no document; the page is told nothing.
TEST_F(StructuredReportEditor, NoPrototypeNoDocument) {
    m_profile.SetXmlPrototypeFile(CString(), false);
    std::unique_ptr<CDStudy> study = NTest::CtSmallStudy();
    CXmlCtrl editor(false, &m_profile);
    // A missing prototype is no failure of the call: it succeeds, leaves the editor without a
    // document and logs one entry.
    ASSERT_TRUE(editor.ShowStudyReport(study.get(), nullptr));
    EXPECT_FALSE(editor.GetDocument());
    EXPECT_EQ(Logged(31819).size(), 1u);
    // This constructor takes the page's path directly. The file does not exist, so CreateEditor
    // must answer false and log once, even with no parent window.
    CXmlCtrl missing(CString::FromUtf8(m_dir / "none.htm"));
    EXPECT_FALSE(missing.CreateEditor(nullptr));
    EXPECT_EQ(Logged(31817).size(), 1u);
}

} // namespace
