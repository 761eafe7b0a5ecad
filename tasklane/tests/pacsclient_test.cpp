// The PACS source as a source client, through the PACS client's session
// with its stand-in bean: opening for a worklist, the PACS's "no results"
// answers, loaders of on-line studies, one study-data exchange for every
// level of a study, thumbnails through the stand-in image proxy; and the
// saver against DCMTK's storescp as the archive gateway (dciodvfy and
// dcmdump judge what arrives) and the database service in a process of its
// own for reports that stay local.
#include "archlink/settings/pacsconfigmgr.h"
#include "basecraft/guidgen.h"
#include "basecraft/messages.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/imageframe.h"
#include "modelcore/keynote.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "netpeer.h"
#include "pacsstandin.h"
#include "platform/module.h"
#include "platform/ui/resources.h"
#include "sourcetesting.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tasklane/sources/dbclient.h"
#include "tasklane/sources/pacs/pacsrequesttemplates.h"
#include "tasklane/sources/pacs/pacsstudysaver.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

namespace T = NPacsTags;
using NPacsTest::Fixture;

constexpr NDcm::CTag kSeriesUid{0x0020, 0x000E};
constexpr NDcm::CTag kSopUid{0x0008, 0x0018};
constexpr NDcm::CTag kIconImageSequence{0x0088, 0x0200};
const char kStudyUid[] = "1.2.826.0.1.3680043.117.1";
// The exam key 501 is also the one that the loader test lets the PACS answer, where the client has
// to find the node reference itself. Other tests compare this text as a whole, so a change here
// reaches them too.
const wchar_t kStudyNodeRef[] = L"<noderef xmlns=\"x-schema:NexdataSchema.xml\" xmlns:ps=\"http://pacs.example/Drevant\" "
                           L"refclass=\"pravel\" ps:pky=\"\" ps:eky=\"501\" ps:pidd=\"\"/>";

// The value goes into the XML unescaped, so it must not contain markup characters.
std::string El(const char* tag, const char* vr, const std::string& value) {
    return std::string("<dicom:el tag=\"") + tag + "\" vr=\"" + vr + "\">" + value + "</dicom:el>";
}

// A study of two series; the second holds two images whose thumbnails the
// stand-in proxy serves by the uid in their image reference.
std::string StudyData() {
    std::string series;
    for (int s = 1; s <= 2; ++s) {
        const std::string seriesUid = std::string(kStudyUid) + "." + std::to_string(s);
        std::string images;
        // Series s gets s images: series ".1" holds ".1.1", and series ".2" holds ".2.1" and
        // ".2.2". Tests that need more than one image therefore ask for series ".2".
        for (int i = 1; i <= s; ++i) {
            const std::string uid = seriesUid + "." + std::to_string(i);
            images += "<img uid=\"" + uid + "\"><dicom:set>" + El("00200013", "IS", std::to_string(i)) +
                      "</dicom:set><imgref dx:uid=\"" + uid + "\">ref" + std::to_string(i) + "</imgref></img>";
        }
        series += "<series uid=\"" + seriesUid + "\"><dicom:set>" + El("0020000E", "UI", seriesUid) +
                  El("00080060", "CS", "CT") + "</dicom:set>" + images + "</series>";
    }
    return "<getstudydataresponse xmlns:dicom=\"x-schema:DicomSchema.xml\"><study uid=\"" + std::string(kStudyUid) +
           "\" descr=\"CT HEAD\" pnm=\"SMITH^JOHN\"><dicom:set>" + El("0020000D", "UI", kStudyUid) +
           El("00100010", "PN", "SMITH^JOHN") + "</dicom:set>" + series + "</study></getstudydataresponse>";
}

// The controls of the stand-in image proxy plug-in.
struct CFakeProxy {
    CFakeProxy() {
        // The test sets the same path as the client's proxy module. A library loaded twice from
        // one path is one module in the process, so a reset made here acts on the proxy that the
        // client uses.
        HINSTANCE module = NPlat::LoadLibrary(CString::FromUtf8(LV_FAKE_PROXY));
        // The pointer is null if the module does not export the function, which the thumbnail test
        // checks before it calls it.
        reset = reinterpret_cast<void (*)(const char*)>(NPlat::GetProcAddress(module, "FakeProxyReset"));
    }
    void (*reset)(const char*) = nullptr;
};

class PacsClientTest : public NPacsTest::CSourceTest {
protected:
    void SetUp() override {
        CSourceTest::SetUp();
        // The user is a member and so is logged on before SetUp runs. Without a user the tests
        // could not open a client, so a failed logon stops them here.
        ASSERT_TRUE(m_user.ok);
        // These are the default answers. A test replaces one by setting another for the same
        // request, as the loader test does with its exam key.
        AnswerResponse("getstudydata", StudyData());
        AnswerResponse("updatestudystatus", "<updatestudystatusresponse/>");
    }

    // Without a node reference the key is still there, but empty. The client then has to find the
    // study by other means, such as its UID.
    static std::unique_ptr<NDcm::CSet> Keys(const wchar_t* level, const CString& nodeRef = CString()) {
        auto keys = std::make_unique<NDcm::CSet>();
        keys->InsertValue(T::kQueryLevel, level);
        keys->InsertValue(NDcm::tagPatientName, L"");
        keys->InsertValue(T::kNodeRef, nodeRef);
        return keys;
    }

    // An image of the PACS study, loaded (so never stored again), with the study's status.
    static void AddSavedImage(CDStudy* study, const wchar_t* status) {
        // The object's UID does not occur in StudyData. What the tests vary is the status: READ,
        // or one that has no transition in the lookup table.
        auto values = std::make_unique<NDcm::CSet>();
        values->InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(kStudyUid));
        values->InsertValue(kSopUid, L"1.2.3.4.5");
        values->InsertValue(kSeriesUid, CString::FromUtf8(std::string(kStudyUid) + ".1"));
        values->InsertValue(T::kNodeRef, kStudyNodeRef);
        values->InsertValue(T::kStudyStatusId, status);
        study->AddIOD(std::make_unique<CDImage>(std::move(values)));
    }

    NSourceTest::CLoggedOn m_user;
};

TEST_F(PacsClientTest, OpenNeedsTheUsersWorklistAndAskedLimitsLastUntilTheNextWorklistQuery) {
    // The user has no such worklist, so Open must fail, log the reason once and end the session it
    // had started.
    CClientPACS refused(nullptr, CSource(L"studies.elsewhere", L"view"), CGUID(L"1.2.3"));
    EXPECT_FALSE(refused.IsLimitedQueryResult());
    EXPECT_FALSE(refused.Open());
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_EQ(1u, m_log->Logged(13415).size());
    // The first session of the run comes with the authority's, which never logs off.
    EXPECT_EQ(2, Requests("logon"));
    EXPECT_EQ(1, Requests("logoff")) << "the refused session is not kept";

    CClientPACS client(nullptr, CSource(L"studies.today", L"view"), CGUID(L"1.2.3"));
    ASSERT_TRUE(client.Open());
    ASSERT_TRUE(client.Open());
    EXPECT_EQ(3, Requests("logon")) << "an open client asks for no new session";

    struct Step {
        const char* answer; // a worklist answer, or a server code
        const wchar_t* level;
        bool result, limited;
    };
    // The steps build on each other, so their order matters. Codes 24 and 10 count as success
    // without rows and set the limited mark. The series query leaves the mark alone, and the next
    // worklist query that works clears it. Code 5 is a real failure, and the mark stays cleared.
    const Step steps[] = {
        {"24", L"STUDY", true, true},       {"10", L"STUDY", true, true},
        {"ok", L"SERIES", true, true},      {"ok", L"STUDY", true, false},
        {"5", L"STUDY", false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.answer) + " " + CString(step.level).ToUtf8());
        if (std::string(step.answer) == "ok")
            Answer("queryworklist", NTest::ReadFile(Fixture("queryworklist.xml")));
        else
            AnswerFault("queryworklist", std::stoi(step.answer));
        RGQ<NDcm::CSet> results;
        // A series query is answered from the study data and not from the worklist, so it needs
        // the node reference of the study.
        const bool series = std::wstring(step.level) == L"SERIES";
        EXPECT_EQ(step.result, client.Query(*Keys(step.level, series ? CString(kStudyNodeRef) : CString()), &results, 1));
        EXPECT_EQ(step.limited, client.IsLimitedQueryResult());
        // Two is right for both kinds of success: the worklist fixture has two studies, and
        // StudyData has two series. The codes give no rows.
        EXPECT_EQ(series ? 2 : std::string(step.answer) == "ok" ? 2 : 0, results.GetSize());
    }
    EXPECT_EQ(2u, m_log->Logged(13438).size());
    EXPECT_EQ(1u, m_log->Logged(13439).size());
    ASSERT_TRUE(client.Close());
    EXPECT_FALSE(client.IsOpen());
}

TEST_F(PacsClientTest, AListsClientOfAPacsSourceOpensAndQueriesThePacs) {
    // This goes through the general client of a list, which has to recognise the location as a
    // PACS source and pass open, query and close on.
    ref_ptr<CDBClient> client(new CDBClient(nullptr, CSource(L"studies.today", L"view"), 0));
    ASSERT_TRUE(client->Open());
    Answer("queryworklist", NTest::ReadFile(Fixture("queryworklist.xml")));
    RGQ<NDcm::CSet> results;
    EXPECT_TRUE(client->Query(*Keys(L"STUDY"), &results));
    EXPECT_EQ(2, results.GetSize());
    EXPECT_EQ(1, Requests("queryworklist"));
    EXPECT_TRUE(client->Close());
}

TEST_F(PacsClientTest, LoadersServeOnlineStudiesAndKeepTheNodeReferenceTheyAskedFor) {
    AnswerResponse("getexamkeyforstudy", "<getexamkeyforstudyresponse><rp><exam_ckey>501</exam_ckey></rp></getexamkeyforstudyresponse>");
    CClientPACS client(nullptr, CSource(L"studies.today", L"view"), CGUID(L"1.2.3"));
    ASSERT_TRUE(client.Open());

    ref_ptr<NSourceTest::CTestStudy> nearline(new NSourceTest::CTestStudy(CString::FromUtf8(kStudyUid), L"", false));
    // The item has a valid node reference, so its availability alone is the reason why it gets no
    // loader.
    nearline->GetDcmSet().InsertValue(T::kInstanceAvailability, L"NEARLINE");
    nearline->GetDcmSet().InsertValue(T::kNodeRef, kStudyNodeRef);
    EXPECT_EQ(nullptr, client.CreateStudyLoader(ref_ptr<IRisBase>(nearline.get())));

    // This item has neither a node reference nor an availability. The client asks for the exam key
    // by the study UID, builds the reference from the answer and stores it in the item.
    ref_ptr<NSourceTest::CTestStudy> study(new NSourceTest::CTestStudy(CString::FromUtf8(kStudyUid), L"", false));
    study->GetDcmSet().InsertValue(T::kStudyStatusId, L"READ");
    std::unique_ptr<CDStudyLoader> loader = client.CreateStudyLoader(ref_ptr<IRisBase>(study.get()));
    ASSERT_NE(nullptr, loader) << m_log->Text();
    const CString kept = study->GetDcmSet().GetString(T::kNodeRef);
    EXPECT_NE(-1, kept.Find(L"eky=\"501\"")) << kept.ToUtf8();
    EXPECT_EQ(1, Requests("getexamkeyforstudy"));
    EXPECT_EQ(1, Requests("getstudydata"));
    EXPECT_NE(nullptr, client.CreateStudyLoader(ref_ptr<IRisBase>(study.get())));
    EXPECT_EQ(1, Requests("getexamkeyforstudy")) << "the item kept its node reference";

    ref_ptr<NSourceTest::CTestStudy> unknown(new NSourceTest::CTestStudy(L"1.2.3.9", L"", false));
    // The answer now lacks an exam key, as for a study the PACS does not know. That gives no
    // loader and one log entry, not a loader with an empty reference.
    AnswerResponse("getexamkeyforstudy", "<getexamkeyforstudyresponse><rp/></getexamkeyforstudyresponse>");
    EXPECT_EQ(nullptr, client.CreateStudyLoader(ref_ptr<IRisBase>(unknown.get())));
    EXPECT_EQ(1u, m_log->Logged(13444).size());
}

// Study, series, images and the loader of one study share one getstudydata
// exchange; a saver empties the cache so that the study is read anew.
TEST_F(PacsClientTest, OneStudyDataExchangeServesEveryLevelAndTheLoader) {
    CClientPACS client(nullptr, CSource(L"studies.today", L"view"), CGUID(L"1.2.3"));
    ASSERT_TRUE(client.Open());
    RGQ<NDcm::CSet> study, series, images, one;
    // The first query reads the study data into the cache. The queries after it must be answered
    // from there, which the request count further down confirms.
    ASSERT_TRUE(client.Query(*Keys(L"PATIENT", kStudyNodeRef), &study, 1));
    ASSERT_EQ(1, study.GetSize());
    EXPECT_EQ(CString::FromUtf8(kStudyUid), study[0]->GetString(NDcm::tagStudyInstanceUID));

    // The keys name the study by its UID and leave the node reference empty, so the client has to
    // match the cached study by UID and supply the reference itself.
    auto seriesKeys = Keys(L"SERIES");
    seriesKeys->InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(kStudyUid));
    ASSERT_TRUE(client.Query(*seriesKeys, &series, 1));
    ASSERT_EQ(2, series.GetSize());
    EXPECT_EQ(CString(kStudyNodeRef), series[1]->GetString(T::kNodeRef)) << "the cached study's node reference";
    // The same key set, now with a series UID, narrows the two series down to one.
    seriesKeys->InsertValue(kSeriesUid, CString::FromUtf8(std::string(kStudyUid) + ".2"));
    ASSERT_TRUE(client.Query(*seriesKeys, &one, 1));
    ASSERT_EQ(1, one.GetSize());
    EXPECT_EQ(CString::FromUtf8(std::string(kStudyUid) + ".2"), one[0]->GetString(kSeriesUid));
    // A series UID that reads as a path expression finds no series: the
    // image query fails rather than answer for every series.
    auto injected = Keys(L"IMAGE", kStudyNodeRef);
    injected->InsertValue(kSeriesUid, L"x' or @uid!='");
    // The list still holds the series from the query before. It is emptied so that the zero below
    // says something about this query.
    one.RemoveAll();
    EXPECT_FALSE(client.Query(*injected, &one, 1));
    EXPECT_EQ(0, one.GetSize());
    EXPECT_EQ(1u, m_log->Logged(13440).size());

    auto imageKeys = Keys(L"IMAGE", kStudyNodeRef);
    imageKeys->InsertValue(kSeriesUid, CString::FromUtf8(std::string(kStudyUid) + ".2"));
    ASSERT_TRUE(client.Query(*imageKeys, &images, 1));
    ASSERT_EQ(2, images.GetSize());
    EXPECT_EQ(CString::FromUtf8(std::string(kStudyUid) + ".2.2"), images[1]->GetString(kSopUid));
    EXPECT_EQ(CString::FromUtf8(std::string(kStudyUid) + ".2"), images[1]->GetString(kSeriesUid));
    // Each image carries its own image reference, here the text "ref2" of the second image, which
    // the thumbnail proxy is later asked with.
    EXPECT_NE(-1, images[1]->GetString(NDcm::CTag(0x3115, 0x1702)).Find(L">ref2<"));

    ref_ptr<NSourceTest::CTestStudy> item(new NSourceTest::CTestStudy(CString::FromUtf8(kStudyUid), L"", false));
    item->GetDcmSet().InsertValue(T::kNodeRef, kStudyNodeRef);
    item->GetDcmSet().InsertValue(T::kStudyStatusId, L"READ");
    std::unique_ptr<CDStudyLoader> loader = client.CreateStudyLoader(ref_ptr<IRisBase>(item.get()));
    ASSERT_NE(nullptr, loader);
    // Four levels of queries and a loader have used one exchange in all.
    EXPECT_EQ(1, Requests("getstudydata"));

    CDStudy saved;
    AddSavedImage(&saved, L"READ");
    // Creating the saver is enough to empty the cache. Nothing is saved here, and the next image
    // query sends the second request.
    EXPECT_NE(nullptr, loader->CreateStudySaver(saved));
    images.RemoveAll();
    ASSERT_TRUE(client.Query(*imageKeys, &images, 1));
    EXPECT_EQ(2, Requests("getstudydata"));
}

// Over the connection manager's session: two asks for a study's data send
// one request, the follow-up fetch differs from the first only in
// "checkfetchstatus", and a status the lookup table has no transition for
// sends an empty one, never the template's.
TEST_F(PacsClientTest, TheManagersSessionCarriesTheRequestsAsTheirTemplatesSay) {
    CClientPACS client(nullptr, CSource(L"studies.today", L"view"), CGUID(L"1.2.3"));
    ASSERT_TRUE(client.Open());
    const auto study = Keys(L"STUDY", kStudyNodeRef);
    ASSERT_TRUE(client.GetStudyData(*study));
    ASSERT_TRUE(client.GetStudyData(*study));
    EXPECT_EQ(1, Requests("getstudydata"));

    ASSERT_TRUE(client.FetchStudy(*study));
    std::vector<std::string> fetches;
    // The recorded call starts with a word before the request itself. The text after the first
    // space is kept, so that the two requests can be compared as they were sent.
    for (const std::string& call : NTest::StandinCalls("doRequest"))
        if (call.find("<doaction") != std::string::npos) fetches.push_back(call.substr(call.find(' ') + 1));
    ASSERT_EQ(2u, fetches.size());
    // The follow-up's status value is swapped for the one of the first request. If the two texts
    // are then equal, they differed in nothing else.
    std::string followUp = fetches[1];
    const std::string status = "checkfetchstatus=\"checkfetchstatus\"";
    ASSERT_NE(std::string::npos, followUp.find(status));
    followUp.replace(followUp.find(status), status.size(), "checkfetchstatus=\"fetch\"");
    EXPECT_EQ(fetches[0], followUp);

    CDStudy saved;
    AddSavedImage(&saved, L"NOPE");
    std::unique_ptr<CDStudySaver> saver = client.CreateStudySaver(saved);
    ASSERT_NE(nullptr, saver);
    // The unknown status is logged when the saver is created, before anything is saved, and the
    // saver is still usable.
    EXPECT_EQ(1u, m_log->Logged(13466).size());
    Answer("sts", "true");
    // The mask holds the status update alone, so no object is stored. The cast is needed because
    // the saver defines this bit itself, outside the enumeration of object types.
    ASSERT_TRUE(saver->Save(saved, CBitMaskT<NDDicomIOD::EType>(CPacsStudySaver::kStatusUpdate)));
    std::vector<std::string> updates;
    for (const std::string& call : NTest::StandinCalls("doRequest"))
        if (call.find("<updatestudystatus") != std::string::npos) updates.push_back(call);
    ASSERT_EQ(1u, updates.size());
    EXPECT_NE(std::string::npos, updates[0].find("<updatestudystatus transition=\"\">")) << updates[0];
}

TEST_F(PacsClientTest, AskedThumbnailsGiveOneIconSetEach) {
    // The module is loaded once per process and stays loaded, so the function pointer remains
    // valid.
    static CFakeProxy fake;
    ASSERT_NE(nullptr, fake.reset);
    // The setting has to be in place before the client looks for its proxy module.
    MachineKey(L"PACS").SetTagCString(L"ImageProxyModule", CString::FromUtf8(LV_FAKE_PROXY));
    const std::string thumbs = m_dir / "thumbs";
    NTest::Run("mkdir -p '" + thumbs + "'");
    for (int i = 1; i <= 2; ++i) {
        const std::string uid = std::string(kStudyUid) + ".2." + std::to_string(i);
        // The dump describes a picture of 2 by 2 pixels with 8 bits each, hence the four bytes of
        // pixel data. The file is named after the image UID, by which the proxy finds it.
        NTest::WriteFile(m_dir / "thumb.txt", "(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [" + uid +
                                                  "]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n"
                                                  "(0028,0010) US 2\n(0028,0011) US 2\n(0028,0100) US 8\n"
                                                  "(0028,0101) US 8\n(0028,0102) US 7\n(0028,0103) US 0\n"
                                                  "(7fe0,0010) OB 01\\02\\03\\04\n");
        ASSERT_EQ(0, NTest::Run("dump2dcm -q '" + m_dir / "thumb.txt" + "' '" + thumbs + "/" + uid + ".thumb'"));
    }
    fake.reset(thumbs.c_str());
    NTest::WriteFile(NTest::StandinAppData() + "/serversettings.xml", "<settings><serversettings/></settings>");
    CClientPACS client(nullptr, CSource(L"studies.today", L"view"), CGUID(L"1.2.3"));
    ASSERT_TRUE(client.Open());
    auto keys = Keys(L"IMAGE", kStudyNodeRef);
    keys->InsertValue(kSeriesUid, CString::FromUtf8(std::string(kStudyUid) + ".2"));
    // An empty icon sequence among the keys is the request for thumbnails. The image queries of
    // the other tests leave it out.
    keys->InsertValue(kIconImageSequence, std::make_unique<NDcm::CSequence>());
    RGQ<NDcm::CSet> all;
    ASSERT_TRUE(client.Query(*keys, &all, 1));
    ASSERT_EQ(2, all.GetSize());
    for (int i = 0; i < 2; ++i) {
        const NDcm::CSequence* icon = all[i]->GetSequence(kIconImageSequence);
        ASSERT_NE(nullptr, icon);
        ASSERT_EQ(1, icon->GetSize());
        // The two rows are those of the dumped picture, which shows that the icon was made from
        // the proxy's file.
        EXPECT_EQ(2u, [&] {
            unsigned rows = 0;
            icon->GetAt(0).GetValue(NDcm::CTag(0x0028, 0x0010), &rows);
            return rows;
        }());
        EXPECT_EQ(CString::FromUtf8(std::string(kStudyUid) + ".2." + std::to_string(i + 1)),
                  all[i]->GetString(kSopUid));
    }
    // Two asked, in the order asked.
    RG<CGUID> asked;
    // The UIDs are given in reverse of the study's order, ".2.2" before ".2.1", so results in the
    // study's own order would fail the checks.
    asked.Add(CGUID(CString::FromUtf8(std::string(kStudyUid) + ".2.2")));
    asked.Add(CGUID(CString::FromUtf8(std::string(kStudyUid) + ".2.1")));
    keys->InsertValue(kSopUid, asked);
    RGQ<NDcm::CSet> picked;
    ASSERT_TRUE(client.Query(*keys, &picked, 1));
    ASSERT_EQ(2, picked.GetSize());
    EXPECT_EQ(asked[0].ToString(), picked[0]->GetString(kSopUid));
    EXPECT_EQ(asked[1].ToString(), picked[1]->GetString(kSopUid));
    EXPECT_NE(nullptr, picked[1]->GetSequence(kIconImageSequence));
    // The second query fetched its thumbnails without reading the study data again.
    EXPECT_EQ(1, Requests("getstudydata"));
}

} // namespace
