// Icons of the images that the real service program saves: an update
// request merges a change set into a stored study, and every image record
// of the study's DICOMDIR then holds an icon of the settings' size, which
// dcmdump shows and which agrees with the workstation's own icon of that
// image. The images are pydicom's CT and MR slices, their UIDs set by
// dcmodify, their media made by dcmmkdir.
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/ostreltick.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "caseshelf/tests/iconcompare.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "pixelops/pixelops.h"
#include "platform/localpipe.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/tests/registryroot.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace storeicons_test {

const wchar_t* const kStudy = L"2.25.6100";

class StoreIconsTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        // The keys the workstation and the service program use.
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
        // For the UIDs of the saves' transactions.
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31338"));
        // The icon size of the service settings, which the service reads.
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"DICOM", true));
        ASSERT_TRUE(key.SetTagCString(L"IconImages", L"(64,64)"));
        std::filesystem::create_directories(Store());
        m_pipe = "\\\\.\\pipe\\LvStoreIcons" + std::to_string(::getpid()) + "\\Database";
        m_service = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_STORE_SERVICE, m_pipe, "--serial", "31337", "--folders",
                                     Store() + "/folders.db"},
            m_dir / "service.log");
        m_client = new CSDB_Local_Client(L"iconstest");
        ASSERT_TRUE(NTest::WaitUntil([&] {
            return m_client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(m_pipe).GetString(), 200) == 1;
        }));
    }
    void TearDown() override {
        if (m_client) m_client->Close();
        m_service.reset();
        CServiceRegistryTest::TearDown();
    }
    std::string Store() const { return m_dir / "store"; }

    // A medium of one of pydicom's slices in the study, under new UIDs,
    // read back as a study.
    std::unique_ptr<CDPatient> Medium(const std::string& folder, const char* slice, const char* series,
                                      const char* object, const wchar_t* studyUid = kStudy) {
        std::string pydicom, out;
        EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                                 " -c 'import pydicom.data as d; print(d.get_testdata_file(\"" + slice + "\"))'",
                             &pydicom),
                  0);
        while (!pydicom.empty() && pydicom.back() == '\n') pydicom.pop_back();
        std::filesystem::create_directories(folder + "/SUB");
        const std::string file = folder + "/SUB/I1";
        EXPECT_EQ(NTest::Run("cp '" + pydicom + "' '" + file + "' && dcmodify -nb -q -i '(0020,000d)=" +
                                 CString(studyUid).ToUtf8() + "' -i '(0020,000e)=" + series + "' -i '(0008,0018)=" +
                                 object + "' '" + file + "' 2>&1 && cd '" + folder +
                                 "' && dcmmkdir -q +id . SUB/I1 2>&1",
                             &out),
                  0)
            << out;
        return NCaseShelf::CLoadStrategy(CString::FromUtf8(folder), false, false).LoadForeign(CGUID(studyUid), {}, {});
    }
    // The CT study stored in the store's folder and added.
    std::string StoreStudy() {
        const std::unique_ptr<CDPatient> stored = Medium(m_dir / "medium", "CT_small.dcm", "2.25.6101", "2.25.6102");
        EXPECT_TRUE(stored);
        const std::string folder = Store() + "/study";
        EXPECT_TRUE(stored && NCaseShelf::CSaveStrategy(CString::FromUtf8(folder),
                                                        NCaseShelf::CSaveStrategy::typeStudy, CString())
                                  .SaveStudy(*stored->GetStudy(0), nullptr, COstrelTick()));
        CGUID added;
        EXPECT_TRUE(m_client->AddData(CString::FromUtf8(folder), RG<CGUID>(), CString(), true, &added));
        return folder;
    }
    // A viewer's new MR object of the study as a change set in the folder.
    void WriteChangeSet(const std::string& folder, const char* object, const wchar_t* studyUid = kStudy) {
        const std::unique_ptr<CDPatient> extra =
            Medium(m_dir / (std::string("extra") + object), "MR_small.dcm", "2.25.6103", object, studyUid);
        ASSERT_TRUE(extra);
        extra->GetStudy(0)->GetSeries(0)->GetImage(0)->MarkCreated();
        NCaseShelf::CSaveStrategy changeSet(CString::FromUtf8(folder), NCaseShelf::CSaveStrategy::typeChange,
                                            CString());
        changeSet.SetMask(CBitMaskT<NDDicomIOD::EType>::FromBits(~0ul));
        ASSERT_TRUE(changeSet.SaveStudy(*extra->GetStudy(0), nullptr, COstrelTick()));
    }
    // The workstation's work folder, which the service reads from the
    // settings of the data root.
    std::string Work() const { return m_dir / "root/WORK"; }

    std::string m_pipe;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CSDB_Local_Client> m_client;
};

// The icon items of the DICOMDIR as dcmdump shows them: the lines of each
// Icon Image Sequence.
std::vector<std::string> IconsShown(const std::string& dicomdir) {
    std::string out;
    EXPECT_EQ(NTest::Run("dcmdump -q '" + dicomdir + "' 2>&1", &out), 0) << out;
    std::vector<std::string> icons;
    std::string::size_type depth = std::string::npos;
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        const std::string::size_type at = line.find('(');
        if (at == std::string::npos) continue;
        if (depth == std::string::npos) {
            if (line.compare(at, 11, "(0088,0200)") == 0) {
                depth = at;
                icons.emplace_back();
            }
            continue;
        }
        // The sequence ends with its delimiter at its own depth.
        if (at == depth && line.compare(at, 11, "(fffe,e0dd)") == 0) {
            depth = std::string::npos;
            continue;
        }
        icons.back() += line.substr(at, line.find('#') - at) + "\n";
    }
    return icons;
}

TEST_F(StoreIconsTest, ImagesSavedByAnUpdateCarryIconsLikeTheWorkstations) {
    // The study as the store holds it, saved without icons.
    const std::string folder = StoreStudy();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(IconsShown(folder + "/DICOMDIR").size(), 0u);

    // A viewer's new MR series as a change set, also without icons.
    const std::unique_ptr<CDPatient> extra = Medium(m_dir / "extra", "MR_small.dcm", "2.25.6103", "2.25.6104");
    ASSERT_TRUE(extra);
    extra->GetStudy(0)->GetSeries(0)->GetImage(0)->MarkCreated();
    const std::string change = m_dir / "change";
    NCaseShelf::CSaveStrategy changeSet(CString::FromUtf8(change), NCaseShelf::CSaveStrategy::typeChange, CString());
    changeSet.SetMask(CBitMaskT<NDDicomIOD::EType>::FromBits(~0ul));
    ASSERT_TRUE(changeSet.SaveStudy(*extra->GetStudy(0), nullptr, COstrelTick()));
    ASSERT_TRUE(m_client->UpdateData(CGUID(kStudy), CString::FromUtf8(change))) << std::hex << m_client->GetError();

    // Both image records now hold a 64 x 64 grey icon.
    const std::vector<std::string> icons = IconsShown(folder + "/DICOMDIR");
    ASSERT_EQ(icons.size(), 2u);
    for (const std::string& icon : icons) {
        SCOPED_TRACE(icon);
        for (const char* line : {"(0028,0004) CS [MONOCHROME2]", "(0028,0010) US 64", "(0028,0011) US 64",
                                 "(0028,0100) US 8", "(7fe0,0010) O"})
            EXPECT_NE(icon.find(line), std::string::npos) << line;
    }
    // Each agrees with the icon the workstation draws of the stored image.
    const std::unique_ptr<CDPatient> saved = NCaseShelf::CLoadStrategy(CString::FromUtf8(folder), false, true).LoadAll();
    ASSERT_TRUE(saved);
    const CDStudy* study = saved->GetStudy(0);
    ASSERT_EQ(study->GetSeriesCount(), 2);
    for (int s = 0; s < study->GetSeriesCount(); ++s) {
        const CDImage* image = study->GetSeries(s)->GetImage(0);
        SCOPED_TRACE(image->GetInstanceUID().ToString().ToUtf8());
        const NDcm::CSet* icon = image->GetIconImageSet();
        ASSERT_TRUE(icon);
        const std::unique_ptr<NDcm::CSet> workstation = NPixelOps::CreateIconImageSet(image, CSize(64, 64));
        ASSERT_TRUE(workstation);
        EXPECT_TRUE(NTest::IconsAgree(*icon, *workstation));
    }
}

} // namespace storeicons_test

namespace storeicons_test {

// The viewer's update request: the client writes the change set into a new
// folder of its work folder and the service removes that folder once the
// change set is merged, so the work folder does not fill up study by study.
TEST_F(StoreIconsTest, AMergedUpdateFolderOfTheWorkFolderGoes) {
    StoreStudy();
    ASSERT_FALSE(HasFailure());
    const std::unique_ptr<CDPatient> extra = Medium(m_dir / "extra", "MR_small.dcm", "2.25.6103", "2.25.6104");
    ASSERT_TRUE(extra);
    extra->GetStudy(0)->GetSeries(0)->GetImage(0)->MarkCreated();
    const std::string viewing = Work() + "/Viewing";
    std::filesystem::create_directories(viewing);
    ASSERT_TRUE(m_client->UpdateData(extra->GetStudy(0), CString::FromUtf8(viewing), ~0ul))
        << std::hex << m_client->GetError();
    EXPECT_TRUE(std::filesystem::is_empty(viewing));
    const std::unique_ptr<CDPatient> saved =
        NCaseShelf::CLoadStrategy(CString::FromUtf8(Store() + "/study"), false, true).LoadAll();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetStudy(0)->GetSeriesCount(), 2);
}

// Update folders that stay on the disk: one whose change set did not merge
// (its owner's work is not lost), and every folder that is not a change set
// the client made for the request below the work folder, whatever the
// request names.
TEST_F(StoreIconsTest, AnUpdateFolderStaysUnlessMergedFromBelowTheWorkFolder) {
    const std::string study = StoreStudy();
    ASSERT_FALSE(HasFailure());
    namespace fs = std::filesystem;
    const std::string viewing = Work() + "/Viewing";
    fs::create_directories(viewing);
    // A study the viewer made anew and added from its own work folder.
    // A study the viewer made anew and added from its own work folder,
    // inside a folder that also holds a change set.
    const std::string holder = viewing + "/2.25.6206";
    ASSERT_NO_FATAL_FAILURE(WriteChangeSet(holder, "2.25.6390"));
    const std::string made = holder + "/2.25.6300";
    {
        const std::unique_ptr<CDPatient> patient =
            Medium(m_dir / "made", "MR_small.dcm", "2.25.6301", "2.25.6303", L"2.25.6302");
        ASSERT_TRUE(patient);
        ASSERT_TRUE(NCaseShelf::CSaveStrategy(CString::FromUtf8(made), NCaseShelf::CSaveStrategy::typeStudy,
                                              CString())
                        .SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick()));
        CGUID added;
        ASSERT_TRUE(m_client->AddData(CString::FromUtf8(made), RG<CGUID>(), CString(), true, &added));
    }
    const struct {
        const char* what;
        // Where the change set is written, and the path the request names.
        std::string written, named;
        const wchar_t* studyOfChange;
        const wchar_t* updated;
        // Whether the update merges: 1 yes, 0 no, -1 either (a study's
        // folder merged into itself).
        int merges;
    } cases[] = {
        {"a change set of another study", viewing + "/2.25.6201", viewing + "/2.25.6201", L"2.25.6299", kStudy, 0},
        {"a folder outside the work folder", m_dir / "outside/2.25.6202", m_dir / "outside/2.25.6202", kStudy,
         kStudy, 1},
        {"a path that leaves the work folder", m_dir / "outside/2.25.6203",
         viewing + "/../../../outside/2.25.6203", kStudy, kStudy, 1},
        {"a link in the work folder to a folder outside", m_dir / "outside/2.25.6204", viewing + "/2.25.6205",
         kStudy, kStudy, 1},
        {"a folder not named by a UID", viewing + "/change", viewing + "/change", kStudy, kStudy, 1},
        {"a change set's folder that holds a study's folder", holder, holder, kStudy, kStudy, 1},
        {"a study's own folder in the work folder", made, made, L"2.25.6302", L"2.25.6302", -1},
        {"the study's folder in the store", study, study, kStudy, kStudy, -1},
    };
    int object = 6400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool there = c.written == holder || c.written == made || c.written == study;
        const std::string uid = "2.25." + std::to_string(++object);
        if (!there) {
            ASSERT_NO_FATAL_FAILURE(WriteChangeSet(c.written, uid.c_str(), c.studyOfChange));
        }
        if (c.named != c.written && c.named.find("..") == std::string::npos)
            fs::create_directory_symlink(c.written, c.named);
        const bool merged = m_client->UpdateData(CGUID(c.updated), CString::FromUtf8(c.named));
        if (c.merges != -1) {
            EXPECT_EQ(merged, c.merges == 1) << std::hex << m_client->GetError();
        }
        EXPECT_TRUE(fs::exists(c.written + "/DICOMDIR"));
        EXPECT_TRUE(fs::exists(c.named));
    }
    // The stored studies are whole.
    for (const std::string& folder : {study, made})
        EXPECT_TRUE(NCaseShelf::CLoadStrategy(CString::FromUtf8(folder), false, true).LoadAll()) << folder;
}

} // namespace storeicons_test
