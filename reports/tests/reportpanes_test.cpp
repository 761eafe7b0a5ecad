// The bases of the report panes: the additional information of a HIS/RIS
// report built from the profile's templates over pydicom's CT_small and two
// RIS results objects, compared with a committed text, and the rule that
// decides whether the user may edit a report.
#include "reports_fixture.h"

#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/windows/detachedinfopane.h"
#include "reports/windows/dicomreportpane.h"

#include "modelcore/image.h"
#include "modelcore/interpretation.h"
#include "modelcore/results.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/studystateengine.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"

#include <fstream>
#include <sstream>

namespace {

// Checks the parts of the report panes that need no window. The helpers here build a study in
// memory, from tag values up through interpretations and results, and CDetachedInfoPane turns it
// into text with the templates of a profile. The remaining tests use a pane double to reach the
// base class's own decisions: whether a report is read-only, whether amendments are allowed and
// which database client it holds. Settings, permissions and services are global, so they are put
// in place before a pane is constructed.
std::unique_ptr<NDcm::CSet> Values(std::initializer_list<std::pair<unsigned long, const wchar_t*>> values) {
    auto set = std::make_unique<NDcm::CSet>();
    // A tag is one number with the group in the upper 16 bits and the element in the lower:
    // 0x40080040 is what a template calls @40080040@.
    for (const auto& [tag, text] : values) set->InsertValue(NDcm::CTag(tag), CString(text));
    return set;
}

// A results object with its values and one interpretation per set.
std::unique_ptr<CDResults> Results(const NDcm::CSet& values, const std::vector<const NDcm::CSet*>& interpretations) {
    auto results = std::make_unique<CDResults>();
    results->SetDcmSet(values);
    // The order of the sets counts, since an interpretation's place in its results object is the
    // number a template prints for it.
    for (const NDcm::CSet* set : interpretations) {
        auto* interpretation = new CDInterpretation;
        interpretation->SetDcmSet(*set);
        results->AddInterpretation(interpretation);
    }
    return results;
}

// The study of one CT image with two results objects of two and one interpretations.
std::unique_ptr<CDStudy> CtStudyWithResults() {
    auto study = std::make_unique<CDStudy>();
    auto series = std::make_unique<CDSeries>();
    // The image is the source of the patient's name in the expected texts; it has no birth date to
    // offer.
    series->AddImage(std::make_unique<CDImage>(CString::FromUtf8(NTest::PydicomTestFile("CT_small.dcm"))));
    study->AddSeries(std::move(series));
    // The sets differ in what they hold on purpose. Only this one has 40080300 and only i11 has
    // 40080115, so a template naming either tag has a value once and is empty for the others.
    const auto first = Values({{0x40080040, L"R-1001"}, {0x40080042, L"RIS"}, {0x40080300, L"No acute findings"}});
    const auto second = Values({{0x40080040, L"R-1002"}, {0x40080042, L"RIS"}});
    const auto i11 = Values({{0x40080200, L"I-1"}, {0x40080210, L"REPORT"}, {0x40080212, L"APPROVED"},
                             {0x4008010C, L"Meyer^Anna"}, {0x40080115, L"Small nodule, left lung."}});
    const auto i12 = Values({{0x40080200, L"I-2"}, {0x40080210, L"AMENDMENT"}, {0x40080212, L"TRANSCRIBED"}});
    const auto i21 = Values({{0x40080200, L"I-3"}, {0x40080100, L"20040120"}, {0x40080101, L"093000"}});
    // The sets stay owned by the locals and are only lent to Results as raw pointers. Adding
    // R-1001 first makes it number 1 of 2.
    study->AddResults(Results(*first, {i11.get(), i12.get()}));
    study->AddResults(Results(*second, {i21.get()}));
    return study;
}

// Binary mode keeps CR LF as it is in the file, so the comparison is byte for byte. A file that
// cannot be opened reads as empty text and shows up as a mismatch.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A report pane that shows nothing: the base's state alone.
class CPaneDouble : public CDicomReportPane {
public:
    using CDicomReportPane::CDicomReportPane;
    // The overrides give fixed answers just to make the class concrete. IsReadOnly, AttachStudy,
    // AmendmentsAllowed and GetLocalDBClient are left to the base, and they are what the tests
    // call.
    bool Create(CWnd*) override { return false; }
    int GetEditStatus() override { return 4; }
    CString GetStatusText() override { return CString(); }
    bool IsReadyToLeave() override { return true; }
    bool Print(const CString&, CDC*, const CString&) override { return false; }
    bool SaveReport() override { return false; }
    bool SaveToDatabase() override { return false; }
    bool LoadReport(int, NDcm::CSet*) override { return false; }
    CDStructuredReport* GetStructuredReport() override { return nullptr; }
};

class ReportPanes : public NTest::CReportsTest {};

TEST_F(ReportPanes, TheInformationOfAStudyAndItsResultsIsTheCommittedText) {
    // No template is set, so the committed text also pins the profile's default templates:
    // changing one of them means renewing that file.
    CReportSettingProfile profile;
    CDetachedInfoPane pane(&profile);
    const auto study = CtStudyWithResults();
    // The worklist item knows the birth date the image lacks.
    const auto item = Values({{0x00100030, L"19700101"}});
    const std::string text = pane.BuildInfoText(study.get(), item.get()).ToUtf8();
    const std::string committed = ReadText(std::string(LV_REPORTS_DATA) + "/ct_small_info.txt");
    // What was made stays beside the tests for a look.
    if (text != committed) std::ofstream("ct_small_info.made.txt", std::ios::binary) << text;
    EXPECT_EQ(text, committed) << "made: ct_small_info.made.txt";

    // Shown with CR LF throughout.
    pane.SetStudy(study.get(), item.get());
    // SetStudy has to arrive at the same text as a direct call with the same study and item.
    EXPECT_EQ(pane.GetText(), pane.BuildInfoText(study.get(), item.get()));
}

TEST_F(ReportPanes, TheInformationLeavesOutWhatHasNoValues) {
    const auto study = CtStudyWithResults();
    auto bare = std::make_unique<CDStudy>();
    struct SCase {
        const char* what;
        const CDStudy* study;
        std::vector<CString> results;
        std::vector<CString> interpretations;
        bool skipEmpty;
        const char* text;
    };
    // In "numbers", @A@ and @B@ print as the results object's number and the count of them, @C@
    // and @D@ as the interpretation's number and the count within its results object. The first
    // object gives "R 1/2", "I 1/2", "I 2/2", the second "R 2/2", "I 1/1", with interpretations
    // directly below their results. Without results those templates add no line, while the patient
    // lines stay even with no study. Dropping empty lines removes "Born" despite its label,
    // because its tag has no value.
    const SCase cases[] = {
        {"no study", nullptr, {L"R @A@"}, {L"I @C@"}, false, "Name\t\r\nBorn\t"},
        {"no results", bare.get(), {L"R @A@"}, {L"I @C@"}, false, "Name\t\r\nBorn\t"},
        {"numbers", study.get(), {L"R @A@/@B@ @40080040@"}, {L"I @C@/@D@ of @B@"}, false,
         "Name\tCompressedSamples, CT1\r\nBorn\t\r\nR 1/2 R-1001\r\nI 1/2 of 2\r\nI 2/2 of 2\r\nR 2/2 R-1002\r\nI 1/1 of 2"},
        {"lines without values dropped", study.get(), {L"@40080300@"}, {L"@40080115@"}, true,
         "Name\tCompressedSamples, CT1\r\nNo acute findings\r\nSmall nodule, left lung."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CReportSettingProfile profile;
        profile.SetInfoPatientStudy({L"Name\t@00100010@", L"Born\t@00100030@"}, false);
        RG<CString> results, interpretations;
        for (const CString& line : c.results) results.Add(line);
        for (const CString& line : c.interpretations) interpretations.Add(line);
        profile.SetInfoResults(results, false);
        profile.SetInfoInterpretation(interpretations, false);
        profile.SetSkipEmptyInfoLines(c.skipEmpty, false);
        // No worklist item is passed, so nothing supplies the birth date and "Born" has no value
        // in any case.
        EXPECT_EQ(CDetachedInfoPane(&profile).BuildInfoText(c.study, nullptr).ToUtf8(), c.text);
    }
}

TEST_F(ReportPanes, WhoMayEditAReport) {
    struct SCase {
        const char* what;
        bool writeReports;
        bool local;
        int remoteType;
        // How many serve the storing of results. It matters to HIS/RIS reports alone: they can be
        // edited with exactly one, not with none or several, while local and browser reports are
        // editable with none.
        EServing resultStore;
        const wchar_t* status;
        bool readOnlyBefore; // once constructed
        bool readOnlyAfter; // with the study attached
    };
    // Two moments are checked because the reasons arise at different times. A missing permission
    // or result store makes the pane read-only from construction, whereas an authorised study can
    // do so only once attached: the FINAL cases go from false to true, and READ and NEW change
    // nothing.
    const SCase cases[] = {
        {"local reports", true, true, eRemoteHisRis, kNone, L"READ", false, false},
        {"local, authorised study", true, true, eRemoteHisRis, kNone, L"FINAL", false, true},
        {"local, without WriteReports", false, true, eRemoteHisRis, kOnce, L"READ", true, true},
        {"HIS/RIS stored by one", true, false, eRemoteHisRis, kOnce, L"NEW", false, false},
        {"HIS/RIS stored by two", true, false, eRemoteHisRis, kMany, L"NEW", true, true},
        {"HIS/RIS stored by none", true, false, eRemoteHisRis, kNone, L"NEW", true, true},
        {"browser", true, false, eRemoteBrowser, kNone, L"NEW", false, false},
        {"browser, authorised study", true, false, eRemoteBrowser, kNone, L"FINAL", false, true},
        {"browser, without WriteReports", false, false, eRemoteBrowser, kOnce, L"NEW", true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The permission revoked in the third case must not carry over to the fourth, which
        // expects an editable pane.
        FreshCase();
        CGKey states;
        ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
        ASSERT_TRUE(states.SetTagCString(L"1", L"NEW") && states.SetTagCString(L"2", L"READ") &&
                    states.SetTagCString(L"3", L"FINAL"));
        // Loading comes after the three names are stored and before a study is given one of them
        // as its status.
        CDStudyStateEngine::Instance().Load();
        InstallRis({{RIS_FUNC_RESULT_STORE, c.resultStore}});
        if (!c.writeReports) {
            CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_REPORTING, ENormalizedPermission(2));
            // The module is told of the revocation before the pane exists, as the first check
            // directly follows construction.
            CReportsModuleInfo::Instance()->OnPermissionsChanged(false);
        }
        CSettingMgr::Instance()->SetReportingLocal(c.local, false);
        CReportSettingProfile profile;
        profile.SetRemoteType(c.remoteType, false);

        CPaneDouble pane(&profile, true, 3);
        EXPECT_EQ(pane.IsReadOnly(), c.readOnlyBefore);
        CDStudy study;
        study.SetStatusID(c.status);
        // The status is already set at this point, since attaching is what brings it into the
        // decision. A null client does not matter to the outcome.
        pane.AttachStudy(&study, ref_ptr<CSDB_Local_Client>());
        EXPECT_EQ(pane.IsReadOnly(), c.readOnlyAfter);
    }
}

TEST_F(ReportPanes, AmendmentsAndTheClientOfAPane) {
    CReportSettingProfile profile;
    CPaneDouble pane(&profile, false, 2);
    EXPECT_FALSE(pane.AmendmentsAllowed());
    // The pane was constructed before this change and still reports it, so it asks the profile on
    // each call and keeps no answer of its own. The profile must therefore outlive the pane.
    profile.SetAmendmentType(eAmendPlainText, false);
    EXPECT_TRUE(pane.AmendmentsAllowed());

    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"reports test"));
    // A null study is accepted, and the client is taken over all the same.
    pane.AttachStudy(nullptr, client);
    EXPECT_EQ(pane.GetLocalDBClient(), client);
    EXPECT_FALSE(pane.IsReadOnly()) << "no study, nothing authorised";
}

} // namespace
