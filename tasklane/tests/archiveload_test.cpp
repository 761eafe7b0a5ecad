// Loading a study of the enterprise archive: the archive's node is the
// query/retrieve double of the tests on our SCP association thread,
// answering C-FIND from an index of the files our study store wrote into
// the share that smbd serves on the loopback. The tree is built from the
// answers alone (smbd counts no read), the pixels read from the share are
// pydicom's, the hanging protocols' tags are asked for at their levels, and
// answers that cannot make a study fail the load: two studies, a path of a
// drive only or none, a path that climbs out of the server's shares, a
// container.
#include "basecraft/shares.h"
#include "basecraft/userinfo.h"
#include "caseshelf/savestrategy.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/tests/decodedpixels.h"
#include "svcbridge/database/tests/studyindexdouble.h"
#include "tagstream/net/tests/storingscp.h"
#include "tagstream/strm.h"
#include "tasklane/sources/archive/archiveloader.h"
#include "tasklane/sources/archive/clientarcheon.h"
#include "tasklane/tests/archivetesting.h"
#include "testsupport/deadline.h"

#include "smbd_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

// libsmbclient keeps its configuration in talloc memory for the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }

namespace {

using NDcm::CSet;
using NDcm::CTag;

const char kLoadedStudy[] = "1.2.826.0.1.3680043.9999.147.3";
const std::string kCtSeries = std::string(kLoadedStudy) + ".10";
const std::string kScSeries = std::string(kLoadedStudy) + ".20";
const wchar_t kShareName[] = L"\\\\127.0.0.1\\images";
constexpr CTag kArchivePath{0x3113, 0x1023};
constexpr CTag kFrames{0x0028, 0x0008};

// The folder the share serves, one for the program, as smbd is.
const std::string& ShareFolder() {
    static NTest::CTempDir folder;
    static const bool made = NTest::Run("chmod 755 '" + folder.Path() + "'") == 0;
    (void)made;
    return folder.Path();
}

NArchiveShare::CSmbd& Smbd() {
    static NArchiveShare::CSmbd smbd(ShareFolder());
    return smbd;
}

class ArchiveLoadTest : public NArchiveTest::CArchiveFixture {
protected:
    void SetUp() override {
        CArchiveFixture::SetUp();
        UseDefinitions();
        // The files pydicom makes go into the share through our study store.
        const std::string sources = m_dir / "sources";
        std::string out;
        ASSERT_EQ(0, NTest::Run("mkdir -p '" + sources + "' && /usr/bin/python3 '" LV_ARCHIVE_STUDY_SCRIPT "' make '" +
                                    sources + "' " + kLoadedStudy + " 2>&1",
                                &out))
            << out;
        m_folder = "study" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CDStudy study;
        for (const char* name : {"ct1.dcm", "ct2.dcm", "sc.dcm"})
            ASSERT_TRUE(study.AddIOD(std::make_unique<CDImage>(CString::FromUtf8(sources + "/" + name))));
        NCaseShelf::CSaveStrategy store(CString::FromUtf8(ShareFolder() + "/" + m_folder),
                                        NCaseShelf::CSaveStrategy::typeStudy, CString());
        ASSERT_TRUE(store.SaveStudy(study, nullptr, COstrelTick(30000)));
        // The share's account reads what the store wrote.
        NTest::Run("chmod -R a+rX '" + ShareFolder() + "/" + m_folder + "'");
        // The archive's index of every object the store wrote, where its
        // server keeps it: "D:" and the path below the share.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ShareFolder() + "/" + m_folder)) {
            if (!entry.is_regular_file() || entry.path().filename() == "DICOMDIR") continue;
            NDcm::CStrm strm(NDcm::CStrm::modeRead);
            NDcm::PART10INFO info;
            CSet set;
            if (!strm.Open(CString::FromUtf8(entry.path().string())) || !strm.ReadPart10Header(&info, nullptr) ||
                !strm.ReadSet(&set, 0xFFFFFFFF))
                continue;
            std::string relative = std::filesystem::relative(entry.path(), ShareFolder()).string();
            std::replace(relative.begin(), relative.end(), '/', '\\');
            m_index.AddObject(set, info.m_transferSyntaxUID.ToString(), CString::FromUtf8("D:\\images\\" + relative));
            ++m_objects;
        }
        ASSERT_EQ(m_objects, 3);
        m_node = std::make_unique<NNetTest::CScpServer>([this](std::unique_ptr<IDcmAssocAC> assoc) {
            return new NQrIndexTest::CIndexScp(std::move(assoc), &m_index);
        });
        ASSERT_TRUE(m_node->IsListening());
        m_service = std::make_unique<NArchiveTest::CLockingStandIn>(m_dir.Path(), "INDEXSCP", "arch1");
        ASSERT_TRUE(m_service->IsListening());
        UseService(m_service->Port());
        m_client = ref_ptr<CClientArcheon>(new CClientArcheon(nullptr, Archive(L"INDEXSCP", m_node->Port(), L"arch1"),
                                                              CGUID(L"1.2.826.0.1.3680043.9999.147.6")));
        ASSERT_TRUE(m_client->Open());
    }
    void TearDown() override {
        m_client = ref_ptr<CClientArcheon>();
        m_node.reset();
        m_service.reset();
        CArchiveFixture::TearDown();
    }
    std::unique_ptr<CDPatient> Load(const RG<CGUID>& series = RG<CGUID>()) {
        CStudyLoaderArcheon loader(m_client.get(), CGUID(CString::FromUtf8(kLoadedStudy)));
        return loader.Load(series, RG<CGUID>());
    }
    // Changes the answers of the level before they go out.
    void Answering(const wchar_t* level, std::function<void(RGQ<CSet>*)> change) {
        std::lock_guard guard(m_index.lock);
        m_index.answering = [level = CString(level), change](const CSet& keys, RGQ<CSet>* results) {
            if (keys.GetString(CTag(0x0008, 0x0052)).Trim() == level) change(results);
        };
    }

    NQrIndexTest::SStudyIndex m_index;
    std::string m_folder;
    int m_objects = 0;
    std::unique_ptr<NNetTest::CScpServer> m_node;
    std::unique_ptr<NArchiveTest::CLockingStandIn> m_service;
    ref_ptr<CClientArcheon> m_client;
};

// The tree from the answers alone, with the hanging protocols' tags asked
// for at their levels; a single-frame image's empty Number of Frames is not
// taken for its value.
TEST_F(ArchiveLoadTest, TheTreeComesFromTheAnswersWithTheHangingProtocolsTags) {
    CGKey tags;
    ASSERT_TRUE(tags.OpenModuleKey(L"Lumivue", CGKey::GetKeyAppVersion(),
                                   L"Modules\\Viewing\\HangingProtocols\\DICOMTags\\CT", true));
    ASSERT_TRUE(tags.SetTagDWORD(L"Age", 0x00101010));
    ASSERT_TRUE(tags.SetTagDWORD(L"Protocol", 0x00181030));
    ASSERT_TRUE(tags.SetTagDWORD(L"Thickness", 0x00180050));
    std::vector<std::pair<CString, std::shared_ptr<CSet>>> asked;
    {
        std::lock_guard guard(m_index.lock);
        m_index.answering = [&](const CSet& keys, RGQ<CSet>*) {
            auto copy = std::make_shared<CSet>();
            copy->Copy(keys);
            asked.emplace_back(keys.GetString(CTag(0x0008, 0x0052)).Trim(), copy);
        };
    }
    std::unique_ptr<CDPatient> patient = Load();
    ASSERT_NE(patient, nullptr);
    ASSERT_EQ(asked.size(), 3u);
    const struct {
        const wchar_t* level;
        unsigned tag;
        bool present;
    } keys[] = {
        {L"STUDY", 0x00101010, true}, {L"SERIES", 0x00101010, false}, {L"SERIES", 0x00181030, true},
        {L"IMAGE", 0x00180050, true}, {L"IMAGE", 0x00280030, true},   {L"IMAGE", 0x00180081, false},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(CString(k.level).ToUtf8() + " " + std::to_string(k.tag));
        const auto at = std::find_if(asked.begin(), asked.end(), [&](const auto& a) { return a.first == k.level; });
        ASSERT_NE(at, asked.end());
        EXPECT_EQ(at->second->FindValue(CTag(k.tag)) != nullptr, k.present);
    }

    CDStudy* study = patient->GetStudy(0);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->GetString(NDcm::tagPatientName), L"Archive^Ann");
    ASSERT_EQ(study->GetSeriesCount(), 2);
    const CDSeries* ct = study->FindSeries(CGUID(CString::FromUtf8(kCtSeries)));
    const CDSeries* sc = study->FindSeries(CGUID(CString::FromUtf8(kScSeries)));
    ASSERT_TRUE(ct && sc);
    ASSERT_EQ(ct->GetImageCount(), 2);
    ASSERT_EQ(sc->GetImageCount(), 1);
    EXPECT_EQ(ct->GetImage(0)->GetSet()->FindValue(kFrames), nullptr);
    EXPECT_EQ(sc->GetImage(0)->GetSet()->GetString(kFrames), L"3");
    EXPECT_EQ(ct->GetImage(0)->GetDataStatus(), NDcm::dataUnchanged);
    // Each object reads from the share of the archive's server.
    EXPECT_EQ(ct->GetImage(0)->GetURL().Find(CString(kShareName) + L"\\" + CString::FromUtf8(m_folder) + L"\\"), 0)
        << ct->GetImage(0)->GetURL().ToUtf8();

    // A series filter: that series only.
    RG<CGUID> only;
    only.Add(CGUID(CString::FromUtf8(kScSeries)));
    std::unique_ptr<CDPatient> filtered = Load(only);
    ASSERT_NE(filtered, nullptr);
    ASSERT_EQ(filtered->GetStudy(0)->GetSeriesCount(), 1);
    EXPECT_EQ(filtered->GetStudy(0)->GetSeries(0)->GetInstanceUID(), only[0]);
}

// Answers that cannot make the study: the load gives nothing.
TEST_F(ArchiveLoadTest, AnswersThatCannotMakeTheStudyFailTheLoad) {
    const auto path = [](const wchar_t* text) {
        return [text = CString(text)](RGQ<CSet>* results) { (*results)[0]->InsertValue(kArchivePath, text); };
    };
    const struct {
        const char* name;
        const wchar_t* level;
        std::function<void(RGQ<CSet>*)> change;
        const char* logged;
    } cases[] = {
        {"two studies", L"STUDY",
         [](RGQ<CSet>* results) {
             auto twin = std::make_unique<CSet>();
             twin->Copy(*(*results)[0]);
             results->Add(std::move(twin));
         },
         nullptr},
        {"a drive only", L"IMAGE", path(L"D:"), "Empty filepath received for"},
        {"no path", L"IMAGE", path(L""), "Empty filepath received for"},
        {"a path that climbs", L"IMAGE", path(L"..\\..\\x"), "leads outside the archive server"},
        {"a share left", L"IMAGE", path(L"D:\\images\\..\\..\\etc\\passwd"), "leads outside the archive server"},
        {"folders only", L"IMAGE", path(L"D:\\.\\\\"), "leads outside the archive server"},
        {"a container", L"IMAGE", path(L"D:\\images\\box.dcm?offset=1024&size=2048"),
         "Container filepath received for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answering(c.level, c.change);
        const int logged = c.logged ? m_log.Count({c.logged, kLoadedStudy}) : 0;
        EXPECT_EQ(Load(), nullptr);
        if (c.logged) {
            EXPECT_EQ(m_log.Count({c.logged, kLoadedStudy}), logged + 1);
        }
    }
    Answering(L"NONE", [](RGQ<CSet>*) {});
    EXPECT_NE(Load(), nullptr);
}

// Through smbd: building the tree reads no file; the pixels, read from the
// share when first wanted, are what pydicom reads of the stored files.
TEST_F(ArchiveLoadTest, PixelsComeFromTheShareOnlyWhenWanted) {
    if (::geteuid() != 0) GTEST_SKIP() << "smbd needs root for its port";
    if (Smbd().IsBusy()) GTEST_SKIP() << "port 445 is held by another SMB server (stop the system's smbd)";
    ASSERT_TRUE(Smbd().IsUp());
    NShare::Mount(kShareName, L"reguser", L"reg-pw");
    const long long before = Smbd().Counter("smb2_read_count");
    ASSERT_GE(before, 0);
    std::unique_ptr<CDPatient> patient = Load();
    ASSERT_NE(patient, nullptr);
    CDStudy* study = patient->GetStudy(0);
    ASSERT_EQ(study->GetImageCount(), 3);
    EXPECT_EQ(Smbd().Counter("smb2_read_count"), before) << "no file was read for the tree";

    for (int s = 0; s < study->GetSeriesCount(); ++s) {
        for (int i = 0; i < study->GetSeries(s)->GetImageCount(); ++i) {
            CDImage* image = study->GetSeries(s)->GetImage(i);
            SCOPED_TRACE(image->GetURL().ToUtf8());
            std::string local = image->GetURL().Mid(CString(kShareName).GetLength()).ToUtf8();
            std::replace(local.begin(), local.end(), '\\', '/');
            const std::string raw = m_dir / ("pixels" + std::to_string(s) + std::to_string(i));
            std::string out;
            ASSERT_EQ(0, NTest::Run("/usr/bin/python3 '" LV_ARCHIVE_STUDY_SCRIPT "' raw '" + ShareFolder() + local +
                                        "' '" + raw + "' 2>&1",
                                    &out))
                << out;
            EXPECT_TRUE(NTest::DecodedPixels(image) == NTest::ReadFile(raw));
        }
    }
    // smbd writes its counts out on a timer of its own, not at each read.
    EXPECT_TRUE(NTest::WaitUntil([&] { return Smbd().Counter("smb2_read_count") > before; }))
        << "the share served no read";
    NShare::Dismount(kShareName);
}

} // namespace
