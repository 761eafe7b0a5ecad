// Saving a PACS study: DCMTK's storescp on loopback stands in for the PACS
// archive gateway (its debug log shows the contexts proposed, dciodvfy and
// dcmdump judge the files it keeps), the PACS client's stand-in bean for
// the status update and the STS check, and the database service in a
// process of its own takes the reports that stay local.
#include "archlink/session/kelvi.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "basecraft/guidgen.h"
#include "basecraft/messages.h"
#include "basecraft/guidts.h"
#include "basecraft/registry.h"
#include "modelcore/image.h"
#include "modelcore/imageframe.h"
#include "modelcore/keynote.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "netpeer.h"
#include "pacsstandin.h"
#include "platform/localpipe.h"
#include "platform/ospath.h"
#include "platform/ui/resources.h"
#include "sourcetesting.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/tests/childprocess.h"
#include "tasklane/sources/pacs/pacsrequesttemplates.h"
#include "tasklane/sources/pacs/pacsstudysaver.h"
#include "tasklane/sources/pacs/pacsutils.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace {

using Mask = CBitMaskT<NDDicomIOD::EType>;
// The bit 0x2 asks for the status update after the sending; the remaining bits select kinds of
// objects.
const Mask kEverything = Mask::FromBits(0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x2);

// Patient, study and series of every image.
std::string Common(const std::string& series, int number) {
    // Text for dump2dcm. Both images share the study UID 2.25.117 and so land in one study. The
    // pixel data has to fit the header: 4 rows by 4 columns at 8 bits make the 16 bytes listed, 00
    // to f0.
    return "(0008,0020) DA [20261216]\n(0008,0030) TM [101500]\n(0008,0050) SH [A117]\n"
           "(0008,0090) PN [Referring^Doc]\n(0010,0010) PN [Doe^Jane]\n(0010,0020) LO [P117]\n"
           "(0010,0030) DA [19700101]\n(0010,0040) CS [F]\n(0020,000d) UI [2.25.117]\n(0020,0010) SH [S117]\n"
           "(0020,000e) UI [" +
           series + "]\n(0020,0011) IS [" + std::to_string(number) +
           "]\n(0020,0013) IS [1]\n(0020,0020) CS [L\\P]\n(0020,0060) CS (no value available)\n"
           "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 4\n(0028,0011) US 4\n"
           "(0028,0100) US 8\n(0028,0101) US 8\n(0028,0102) US 7\n(0028,0103) US 0\n"
           "(7fe0,0010) OB 00\\10\\20\\30\\40\\50\\60\\70\\80\\90\\a0\\b0\\c0\\d0\\e0\\f0\n";
}

// Gives each test a study of six objects: a created and a loaded image, a presentation state, a
// key note, a new report and a loaded one. The tests differ in the mask, the settings and the
// gateway, and check which of the six leave the study and by which way.
class PacsSaveTest : public NPacsTest::CSourceTest {
protected:
    void SetUp() override {
        CSourceTest::SetUp();
        ASSERT_TRUE(m_user.ok);
        CGKey dicom;
        ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
        ASSERT_TRUE(dicom.SetTagCString(L"AETitle", L"LUMIVUE117"));
        // The object model reads its IOD definitions from the application data.
        for (const char* name : {"dcmiod.xml", "service.xml", "dicomdir.xml"})
            NTest::Run(std::string("cp '" LV_DEFINITIONS_DIR "/") + name + "' '" + NTest::StandinAppData() + "/'");
        // The base fixture answers neither of these kinds. A test can replace an answer later, as
        // the one on another STS does.
        AnswerResponse("updatestudystatus", "<updatestudystatusresponse/>");
        Answer("sts", "true");
        // A server that cannot tell a study's STS: no STS check.
        m_session = std::make_unique<CKelviSession>(CKelvi::CreateInstance(), L"s117", L"reader", L"secret",
                                                    NPacs::eDbVersion2_x, nullptr, nullptr);
        m_session->DisableLogoff();
        // The images: a secondary capture made here and a loaded CT image.
        const struct {
            const char *name, *sopClass, *sop, *series, *extra;
            int number;
            bool created;
        } images[] = {
            {"sc", "SecondaryCaptureImageStorage", "2.25.117.1", "2.25.117.10",
             "(0008,0060) CS [OT]\n(0008,0064) CS [WSD]\n", 1, true},
            {"ct", "CTImageStorage", "2.25.117.2", "2.25.117.20",
             "(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n(0008,0060) CS [CT]\n(0018,0060) DS [120]\n"
             "(0020,0032) DS [0\\0\\0]\n(0020,0037) DS [1\\0\\0\\0\\1\\0]\n(0020,0052) UI [2.25.117.3]\n"
             "(0020,1040) LO (no value available)\n(0028,0030) DS [1\\1]\n(0028,1052) DS [0]\n"
             "(0028,1053) DS [1]\n",
             2, false},
        };
        for (const auto& i : images) {
            const std::string text = m_dir / (std::string(i.name) + ".txt");
            const std::string file = m_dir / (std::string(i.name) + ".dcm");
            // In dump2dcm's input "=" introduces the name of a UID and brackets enclose a literal
            // value, hence the two spellings.
            NTest::WriteFile(text, std::string("(0008,0016) UI =") + i.sopClass + "\n(0008,0018) UI [" + i.sop +
                                       "]\n" + i.extra + Common(i.series, i.number));
            std::string out;
            // Writes explicit little endian. The tool's error output is folded into its normal
            // output so that a failure shows its reason.
            ASSERT_EQ(0, NTest::Run("dump2dcm -q +te '" + text + "' '" + file + "' 2>&1", &out)) << out;
            auto image = std::make_unique<CDImage>(CString::FromUtf8(file));
            // This mark is what separates the two images: the secondary capture counts as made
            // here and is sent, while the CT counts as loaded and stays.
            if (i.created) image->MarkCreated();
            ASSERT_TRUE(m_study.AddIOD(std::move(image)));
        }
        CDImage* ct = m_study.FindImage(CGUID(L"2.25.117.2"), false);
        ASSERT_NE(nullptr, ct);
        std::unique_ptr<CDPresentationState> state =
            CDPresentationState::CreateInstance(m_study.GetNewSeriesNumber(), 1, L"WINDOW");
        ASSERT_TRUE(state);
        // The study takes ownership in the next line and leaves the unique pointer null, so the
        // plain pointer is taken first. The note and the report below are handled the same way.
        CDPresentationState* made = state.get();
        m_study.AddPresentationState(std::move(state));
        RG<CDImageFrame> frames;
        frames.Add(CDImageFrame(ct, 0));
        ASSERT_TRUE(made->InsertImageReferences(frames).empty());
        std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(m_study.GetNewSeriesNumber(), 1);
        ASSERT_TRUE(note);
        CDKeyNote* keyNote = note.get();
        m_study.AddKeyNote(std::move(note));
        ASSERT_TRUE(keyNote->InsertImageRef(ct));
        std::unique_ptr<CDStructuredReport> report = CDStructuredReport::CreateInstance(m_study.GetNewSeriesNumber(), 1);
        ASSERT_TRUE(report);
        CDStructuredReport* textReport = report.get();
        m_study.AddStructuredReport(std::move(report));
        ASSERT_TRUE(textReport->SetSimpleReport(L"No acute findings."));
        // A report the PACS gave: loaded, so never sent again.
        const std::string loaded = m_dir / "loaded_sr.dcm";
        // Saved after its text is set, so that the copy is a complete report.
        ASSERT_TRUE(textReport->Save(CString::FromUtf8(loaded), NDcm::uidTSExplicitLittleEndian));
        // New instance and series UIDs keep the copy from being a duplicate of the report it was
        // made from. The study UID stays, so it still belongs to this study.
        NTest::Run("dcmodify -q -nb -m '(0008,0018)=2.25.117.99' -m '(0020,000e)=2.25.117.98' '" + loaded + "'");
        ASSERT_TRUE(m_study.AddIOD(std::make_unique<CDStructuredReport>(CString::FromUtf8(loaded))));
        // The new report is at index 0 and the loaded one at index 1; a later test picks the
        // loaded one by that index.
        ASSERT_EQ(2, m_study.GetStructuredReportCount());
    }
    void TearDown() override {
        m_session.reset();
        CSourceTest::TearDown();
    }

    // The "PACS" settings key, as the saver reads it: the machine's values.
    static CGRegKey PacsKey() {
        // Opened once to learn the key's name, then again by that name under HKEY_LOCAL_MACHINE
        // with write access, so that values set through the result are the machine's.
        CGKey located;
        CGRegKey key;
        EXPECT_TRUE(located.OpenVestral(L"PACS", true));
        EXPECT_TRUE(key.Open(HKEY_LOCAL_MACHINE, located.GetName() + L"\\", KEY_ALL_ACCESS, true));
        return key;
    }
    // Points the configuration at this storescp, so it has to run before Save. A failed ASSERT
    // here leaves only this helper; the test itself goes on.
    void UseGateway(const NNetTest::CStoreScp& scp) {
        ASSERT_TRUE(scp.m_listening);
        CPACSConfigMgr::Instance()->SetDASHostName(L"127.0.0.1");
        CPACSConfigMgr::Instance()->SetDASPort(scp.m_port);
        CPACSConfigMgr::Instance()->SetDASAETitle(L"GATEWAY117");
    }
    // The request template is loaded anew for each saver, and the saver gets its root element.
    std::unique_ptr<CPacsStudySaver> Saver(CClientPACS* client, CKelviSession* session) {
        IXMLDOMDocument2Ptr request = NPacsRequest::Load(NPacsRequest::kUpdateStudyStatus);
        return std::make_unique<CPacsStudySaver>(request->get_documentElement(), client, session);
    }
    // Counts overlapping matches too, because the search resumes one character after the last hit:
    // "aa" occurs twice in "aaa".
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    // A folder that does not exist gives an empty list through the error code instead of an
    // exception. Sorting makes the order independent of the file system, which the comparison of
    // the kinds relies on.
    static std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    NSourceTest::CLoggedOn m_user;
    std::unique_ptr<CKelviSession> m_session;
    CDStudy m_study;
};

// New secondary captures, states, reports and notes go out, each valid,
// the states and notes made by the session's user; the loaded image and
// report stay; only the mask's kinds are proposed; the status update and
// the list event follow.
TEST_F(PacsSaveTest, OnlyNewObjectsOfTheMaskGoOutAndThenTheStatus) {
    // Opens the gate for new reports and must be set before the save. The last test leaves it
    // unset, and there the reports stay local.
    PacsKey().SetValue(L"PacsDoSaveNewSRs", 1);
    NSourceTest::CEventRecorder recorder;
    // Declared before the client, which gets a plain pointer to the list, so the list's reference
    // is released after the client is gone.
    ref_ptr<NSourceTest::CTestList> list(new NSourceTest::CTestList(L"1.2.826.0.1.3680043.117.5"));
    CClientPACS client(list.get(), CSource(L"studies.today", L"view"), CGUID(L"1.2.826.0.1.3680043.117.6"));
    const std::string stored = m_dir / "stored";
    NTest::Run("mkdir -p '" + stored + "'");
    NNetTest::CStoreScp scp(stored, m_dir / "scp.log", {"-d"});
    UseGateway(scp);
    ASSERT_TRUE(Saver(&client, m_session.get())->Save(m_study, kEverything));

    const std::vector<std::string> files = Files(stored);
    // Four of the six objects: the secondary capture, the state, the note and the new report. The
    // CT image and the loaded report are missing.
    ASSERT_EQ(4u, files.size());
    std::string kinds;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string name = std::filesystem::path(file).filename().string();
        // storescp begins a file name with letters for the kind of object. As the files are
        // sorted, the collected string has one fixed order.
        kinds += name.substr(0, 2) + " ";
        EXPECT_EQ("", NTest::Dciodvfy(file, "-new").ErrorText());
        std::string dump;
        NTest::Run("dcmdump -q '" + file + "'", &dump);
        // rfind with position 0 tests whether the name begins with these letters.
        if (name.rfind("PS", 0) == 0) {
            // The content creator's name must be the session's user, "reader".
            EXPECT_NE(std::string::npos, dump.find("(0070,0084) PN [reader]")) << dump;
        }
        if (name.rfind("KO", 0) == 0) {
            EXPECT_NE(std::string::npos, dump.find("PN [reader]")) << dump;
        }
        EXPECT_EQ(std::string::npos, dump.find("2.25.117.99")) << "the loaded report";
    }
    EXPECT_EQ("KO PS SC SR ", kinds);
    EXPECT_EQ(1, Requests("updatestudystatus"));
    ASSERT_EQ(1u, recorder.Events().size());
    // The event carries the UID given to the client above, which ties it to this client and not to
    // its list, whose UID ends in 5.
    EXPECT_EQ("1.2.826.0.1.3680043.117.6", recorder.Events()[0].clientUid);
    // One association, whose contexts name every class of the mask's kinds.
    ASSERT_TRUE(scp.WaitForLog("I: Association Release"));
    const std::string log = scp.Log();
    EXPECT_EQ(1, Count(log, "I: Association Received"));
    // The classes follow from the mask and not from the study's content: encapsulated PDF is
    // proposed although the study holds none.
    for (const char* name : {"=MultiframeTrueColorSecondaryCaptureImageStorage", "=EnhancedSRStorage",
                             "=EncapsulatedPDFStorage", "=KeyObjectSelectionDocumentStorage"})
        EXPECT_NE(std::string::npos, log.find(name)) << name;

    // Presentation states alone: no other class is proposed.
    NNetTest::CStoreScp second(stored, m_dir / "scp2.log", {"-d"});
    UseGateway(second);
    ASSERT_TRUE(Saver(&client, m_session.get())->Save(m_study, Mask(NDDicomIOD::typePresentationState)));
    ASSERT_TRUE(second.WaitForLog("I: Association Release"));
    const std::string only = second.Log();
    EXPECT_NE(std::string::npos, only.find("=GrayscaleSoftcopyPresentationStateStorage"));
    // Two of these names have no leading "=", so they also match longer class names that end in
    // them, such as EnhancedSRStorage.
    for (const char* name : {"SecondaryCaptureImageStorage", "SRStorage", "=KeyObjectSelectionDocumentStorage",
                             "=EncapsulatedPDFStorage"})
        EXPECT_EQ(std::string::npos, only.find(name)) << name;
    // The count runs over the whole test, so 1 is still the update of the first save.
    EXPECT_EQ(1, Requests("updatestudystatus")) << "no 0x2, no status update";
}

TEST_F(PacsSaveTest, ARefusingGatewayIsTriedAsOftenAsConfiguredAndNothingFollows) {
    NSourceTest::CEventRecorder recorder;
    ref_ptr<NSourceTest::CTestList> list(new NSourceTest::CTestList(L"1.2.826.0.1.3680043.117.5"));
    CClientPACS client(list.get(), CSource(L"studies.today", L"view"), CGUID(L"1.2.826.0.1.3680043.117.6"));
    // Two retries mean two attempts in all, not a first one and two more. Zero means that no
    // connection is tried, and the save fails all the same.
    for (const int retries : {2, 0}) {
        SCOPED_TRACE(retries);
        PacsKey().SetValue(L"PacsSendMaxRetries", static_cast<DWORD>(retries));
        // In milliseconds: two attempts with a wait after each take at least 600 ms, which is the
        // lower bound checked below.
        PacsKey().SetValue(L"PacsSendWaitPeriod", 300);
        NTest::Run("mkdir -p '" + m_dir / "refused" + "'");
        NNetTest::CStoreScp scp(m_dir / "refused", m_dir / ("refuse" + std::to_string(retries) + ".log"),
                             {"--refuse", "-d"});
        UseGateway(scp);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Saver(&client, m_session.get())->Save(m_study, kEverything));
        const auto waited = std::chrono::steady_clock::now() - start;
        // Two attempts, each followed by the configured wait.
        if (retries) {
            EXPECT_GE(waited, std::chrono::milliseconds(2 * 300));
        }
        // The receiver's log may lag behind Save, so the test waits until enough lines are there
        // and then compares the exact number. With 0 retries the condition holds at once.
        EXPECT_TRUE(NTest::WaitUntil([&] { return Count(scp.Log(), "I: Association Received") >= retries; }));
        EXPECT_EQ(retries, Count(scp.Log(), "I: Association Received"));
    }
    // A save that fails in the sending neither updates the study's status nor tells the list, even
    // though the mask asks for the update.
    EXPECT_EQ(0, Requests("updatestudystatus"));
    EXPECT_TRUE(recorder.Events().empty());
}

TEST_F(PacsSaveTest, AStudyOnAnotherStsIsRefusedWithTheConfigurationBox) {
    // Replaces the "true" that SetUp gave.
    Answer("sts", "false");
    const std::string stored = m_dir / "stored";
    NTest::Run("mkdir -p '" + stored + "'");
    NNetTest::CStoreScp scp(stored, m_dir / "scp.log", {"-d"});
    UseGateway(scp);
    // The database version decides whether the question is asked: the fixture's own session, with
    // eDbVersion2_x, saves without this check.
    CKelviSession version4(CKelvi::CreateInstance(), L"s4", L"reader", L"secret", NPacs::eDbVersion3, nullptr, nullptr);
    version4.DisableLogoff();
    CClientPACS client(nullptr, CSource(L"studies.today", L"view"), CGUID(L"1.2.3"));
    EXPECT_FALSE(Saver(&client, &version4)->Save(m_study, kEverything));
    EXPECT_EQ(1u, m_log->Logged(13648).size());
    const std::vector<std::string> asked = Calls("checkStsMatch");
    ASSERT_EQ(1u, asked.size());
    // The question names the gateway by the AE title that UseGateway configured, set off by a bar.
    EXPECT_NE(std::string::npos, asked[0].find("|GATEWAY117")) << asked[0];
    EXPECT_TRUE(Files(stored).empty());
    // The refusal comes before any connection to the gateway, so nothing has to be undone there.
    EXPECT_EQ(0, Count(scp.Log(), "I: Association Received"));
    EXPECT_EQ(0, Requests("updatestudystatus"));
    // The box's strings are TaskLane's own until GateKeep has them.
    CString text, caption;
    ASSERT_TRUE(NUi::LoadStringW(1098, &text));
    ASSERT_TRUE(NUi::LoadStringW(1099, &caption));
    EXPECT_EQ(L"PACS configuration error", caption);
    // Find gives the position of the match, so 0 means that the text begins with these words.
    EXPECT_EQ(0, text.Find(L"The DAS broker configured for this system cannot be used"));
    EXPECT_TRUE(m_log->Logged(10025).empty());
}

// With the reports' gate closed, a changed report goes to the database
// service as a work folder of readable files instead of to the PACS.
TEST_F(PacsSaveTest, ChangedReportsStayLocalWhenThePacsIsNotToGetThem) {
    // The process id in the name keeps test processes running at the same time from sharing a
    // pipe.
    const std::string pipe = "\\\\.\\pipe\\LvTaskLanePacsSave" + std::to_string(::getpid()) + "\\Database";
    const pid_t service = NSessionTest::Spawn({LV_DB_SERVICE, pipe});
    ASSERT_GT(service, 0);
    std::string socket;
    ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(CString::FromUtf8(pipe), &socket));
    // The service starts in its own time. Its socket file has to exist before the client opens the
    // pipe, or there is nothing to connect to.
    ASSERT_TRUE(NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
    ref_ptr<CSDB_Local_Client> database(new CSDB_Local_Client(L"pacs saver"));
    ASSERT_EQ(1, database->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(pipe).GetString(), NTest::kDeadlineMs));

    const std::string stored = m_dir / "stored";
    NTest::Run("mkdir -p '" + stored + "'");
    NNetTest::CStoreScp scp(stored, m_dir / "scp.log", {"-d"});
    UseGateway(scp);
    // The report the PACS gave, revised here; the new one is not a change.
    CDStructuredReport* revised = m_study.GetStructuredReport(1);
    ASSERT_EQ(L"2.25.117.99", revised->GetInstanceUID().ToString());
    // Setting the text marks the loaded report as changed while it keeps its UID; both matter
    // below, where the kept file is looked up by them.
    ASSERT_TRUE(revised->SetSimpleReport(L"Revised findings."));
    ASSERT_TRUE(revised->HasChanged());
    CClientPACS client(nullptr, CSource(L"studies.today", L"view"), CGUID(L"1.2.3"));
    std::unique_ptr<CPacsStudySaver> saver = Saver(&client, m_session.get());
    saver->SetDatabaseClient(database);
    EXPECT_TRUE(saver->Save(m_study, Mask::FromBits(0x40 | 0x2)));

    std::vector<std::string> kept;
    // The work folder may hold other files as well, so only those count that dcmdump can read and
    // that have a SOP class UID.
    for (const std::string& file : Files(NPlat::OsPath(NPacsUtils::GetWorkFolder()))) {
        std::string dump;
        if (NTest::Run("dcmdump -q '" + file + "' 2>/dev/null", &dump) == 0 && dump.find("(0008,0016)") != std::string::npos)
            kept.push_back(dump);
    }
    // The new report is in the mask too but is not kept here, because it does not count as
    // changed.
    ASSERT_EQ(1u, kept.size()) << "only the changed report, in " << NPacsUtils::GetWorkFolder().ToUtf8();
    EXPECT_NE(std::string::npos, kept[0].find("Revised findings.")) << kept[0];
    EXPECT_NE(std::string::npos, kept[0].find("2.25.117.99")) << kept[0];
    EXPECT_TRUE(Files(stored).empty()) << "the report is not sent";
    // The status update follows even though nothing went to the gateway; keeping the report
    // locally counts as a successful save.
    EXPECT_EQ(1, Requests("updatestudystatus"));

    // The saver gives up its reference first, then the connection is closed, and the service is
    // stopped last.
    saver->SetDatabaseClient(ref_ptr<CSDB_Local_Client>());
    database->Close();
    NSessionTest::Stop(service);
    // Without a database client the report is lost to nobody: the save fails.
    EXPECT_FALSE(saver->Save(m_study, Mask(NDDicomIOD::typeStructuredReport)));
    EXPECT_EQ(1u, m_log->Logged(13432).size());
}

} // namespace
