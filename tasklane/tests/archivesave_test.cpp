// Saving a study of the enterprise archive against DCMTK's storescp as the
// archive's node, with the python3 stand-in of the locking service: only
// the new derived images, secondary captures, presentation states, reports
// and key-image notes go out, each valid for dciodvfy, the states and notes
// made by the user, the study's status in them only under a write lock
// (dcmdump reads the files); an archive out of resources is tried as often
// as the settings say, each refusal logged with its code.
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "modelcore/image.h"
#include "modelcore/imageframe.h"
#include "modelcore/keynote.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "tagstream/net/tests/netpeer.h"
#include "tasklane/sources/archive/clientarcheon.h"
#include "tasklane/sources/archive/studysaverarcheon.h"
#include "tasklane/tests/archivetesting.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using Mask = CBitMaskT<NDDicomIOD::EType>;

const char kSavedStudy[] = "1.2.826.0.1.3680043.9999.147.2";
const Mask kAllKinds = Mask::FromBits(0x002 | 0x010 | 0x020 | 0x040 | 0x080 | 0x100);

// dump2dcm text of a 16-bit CT image of the study: its instance, series,
// image type and whatever more the caller adds.
std::string CtImage(const std::string& instance, const std::string& series, const std::string& imageType) {
    return "(0008,0008) CS [" + imageType + "]\n(0008,0016) UI =CTImageStorage\n(0008,0018) UI [" + instance +
           "]\n(0008,0020) DA [20261218]\n(0008,0030) TM [101500]\n(0008,0050) SH [A147]\n"
           "(0008,0060) CS [CT]\n(0008,0070) LO [Lumivue]\n(0008,0090) PN [Referring^Doc]\n"
           "(0010,0010) PN [Doe^Jane]\n(0010,0020) LO [P147]\n(0010,0030) DA [19700101]\n(0010,0040) CS [F]\n"
           "(0018,0050) DS [1]\n(0018,0060) DS [120]\n(0018,5100) CS [HFS]\n(0020,000d) UI [" +
           std::string(kSavedStudy) + "]\n(0020,000e) UI [" + series +
           "]\n(0020,0010) SH [S147]\n(0020,0011) IS [1]\n(0020,0012) IS [1]\n(0020,0013) IS [1]\n"
           "(0020,0060) CS (no value available)\n"
           "(0020,0032) DS [0\\0\\0]\n(0020,0037) DS [1\\0\\0\\0\\1\\0]\n(0020,0052) UI [2.25.147.3]\n"
           "(0020,1040) LO (no value available)\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n"
           "(0028,0010) US 2\n(0028,0011) US 2\n(0028,0030) DS [1\\1]\n(0028,0100) US 16\n(0028,0101) US 12\n"
           "(0028,0102) US 11\n(0028,0103) US 0\n(0028,1052) DS [-1024]\n(0028,1053) DS [1]\n"
           "(7fe0,0010) OW 0000\\0100\\0200\\0300\n";
}

std::string ScImage(const std::string& instance, const std::string& series) {
    return "(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [" + instance +
           "]\n(0008,0020) DA [20261218]\n(0008,0030) TM [101500]\n(0008,0050) SH [A147]\n(0008,0060) CS [OT]\n"
           "(0008,0064) CS [WSD]\n(0008,0090) PN [Referring^Doc]\n(0010,0010) PN [Doe^Jane]\n(0010,0020) LO [P147]\n"
           "(0010,0030) DA [19700101]\n(0010,0040) CS [F]\n(0020,000d) UI [" +
           std::string(kSavedStudy) + "]\n(0020,000e) UI [" + series +
           "]\n(0020,0010) SH [S147]\n(0020,0011) IS [9]\n(0020,0013) IS [1]\n(0020,0020) CS [L\\P]\n"
           "(0020,0060) CS (no value available)\n"
           "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 2\n(0028,0011) US 2\n"
           "(0028,0100) US 8\n(0028,0101) US 8\n(0028,0102) US 7\n(0028,0103) US 0\n(7fe0,0010) OB 00\\40\\80\\c0\n";
}

class ArchiveSaveTest : public NArchiveTest::CArchiveFixture {
protected:
    void SetUp() override {
        CArchiveFixture::SetUp();
        UseDefinitions();
        const struct {
            const char* name;
            std::string text;
            bool created;
        } images[] = {
            // Loaded from the archive: never sent again.
            {"loaded", CtImage("2.25.147.1", "2.25.147.10", "ORIGINAL\\PRIMARY\\AXIAL"), false},
            // Made here: a derived image and a secondary capture go, an original image does not.
            {"derived", CtImage("2.25.147.2", "2.25.147.20", "DERIVED\\SECONDARY\\AXIAL"), true},
            {"original", CtImage("2.25.147.3", "2.25.147.30", "ORIGINAL\\PRIMARY\\AXIAL"), true},
            {"capture", ScImage("2.25.147.4", "2.25.147.40"), true},
        };
        for (const auto& i : images) {
            const std::string text = m_dir / (std::string(i.name) + ".txt");
            const std::string file = m_dir / (std::string(i.name) + ".dcm");
            NTest::WriteFile(text, i.text);
            std::string out;
            ASSERT_EQ(0, NTest::Run("dump2dcm -q +te '" + text + "' '" + file + "' 2>&1", &out)) << out;
            auto image = std::make_unique<CDImage>(CString::FromUtf8(file));
            if (i.created) image->MarkCreated();
            ASSERT_TRUE(m_study.AddIOD(std::move(image)));
        }
        CDImage* loaded = m_study.FindImage(CGUID(L"2.25.147.1"), false);
        ASSERT_NE(nullptr, loaded);
        RG<CDImageFrame> frames;
        frames.Add(CDImageFrame(loaded, 0));
        std::unique_ptr<CDPresentationState> state =
            CDPresentationState::CreateInstance(m_study.GetNewSeriesNumber(), 1, L"WINDOW");
        ASSERT_TRUE(state);
        ASSERT_TRUE(state->InsertImageReferences(frames).empty());
        m_study.AddPresentationState(std::move(state));
        // Notes and reports fill in what their study gives them.
        std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(m_study.GetNewSeriesNumber(), 1);
        ASSERT_TRUE(note);
        CDKeyNote* keyNote = note.get();
        m_study.AddKeyNote(std::move(note));
        ASSERT_TRUE(keyNote->InsertImageRef(loaded));
        std::unique_ptr<CDStructuredReport> report =
            CDStructuredReport::CreateInstance(m_study.GetNewSeriesNumber(), 1);
        ASSERT_TRUE(report);
        CDStructuredReport* textReport = report.get();
        m_study.AddStructuredReport(std::move(report));
        ASSERT_TRUE(textReport->SetSimpleReport(L"No acute findings."));
        m_study.SetStatusID(L"VERIFIED");
    }

    // The service with this workstation's lock of the type on the study.
    std::unique_ptr<NArchiveTest::CLockingStandIn> Service(const std::string& lockType, const std::string& dir) {
        NTest::Run("mkdir -p '" + dir + "'");
        auto service = std::make_unique<NArchiveTest::CLockingStandIn>(
            dir, "STORESCP", "arch1",
            std::vector<std::string>{std::string(kSavedStudy) + ":" + lockType + ":" +
                                     NGUserInfo::GetComputerNameW().ToUtf8() + ":" +
                                     NGUserInfo::GetUserNameW().ToUtf8()});
        EXPECT_TRUE(service->IsListening());
        UseService(service->Port());
        return service;
    }
    static std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    CDStudy m_study;
};

// Under a write lock the new objects keep the study's status; under a read
// lock it is taken out of them. Either way only what was made here, of a
// kind the archive takes, goes.
TEST_F(ArchiveSaveTest, OnlyNewDerivedObjectsGoWithTheStatusOnlyUnderAWriteLock) {
    const std::string user = NGUserInfo::GetUserNameW().ToUtf8();
    for (const char* lock : {"Write", "Read"}) {
        SCOPED_TRACE(lock);
        const bool withStatus = std::string(lock) == "Write";
        const auto service = Service(lock, m_dir / (std::string("service-") + lock));
        const std::string stored = m_dir / (std::string("stored-") + lock);
        NTest::Run("mkdir -p '" + stored + "'");
        NNetTest::CStoreScp scp(stored, m_dir / (std::string("scp-") + lock + ".log"));
        ASSERT_TRUE(scp.m_listening);
        ref_ptr<CClientArcheon> client(
            new CClientArcheon(nullptr, Archive(L"STORESCP", scp.m_port, L"arch1"), CGUID(L"1.2.3")));
        CStudySaverArcheon saver(client.get());
        ASSERT_TRUE(saver.Save(m_study, kAllKinds));

        std::string kinds;
        for (const std::string& file : Files(stored)) {
            SCOPED_TRACE(file);
            kinds += std::filesystem::path(file).filename().string().substr(0, 2) + " ";
            EXPECT_EQ("", NTest::Dciodvfy(file, "-new").ErrorText());
            std::string dump;
            NTest::Run("dcmdump -q '" + file + "'", &dump);
            EXPECT_EQ(dump.find("(0032,000a) CS [VERIFIED]") != std::string::npos, withStatus) << dump;
            for (const char* kept : {"(0008,0018) UI [2.25.147.1]", "(0008,0018) UI [2.25.147.3]"})
                EXPECT_EQ(dump.find(kept), std::string::npos) << "not sent: " << kept;
            if (kinds.ends_with("PS ")) {
                EXPECT_NE(std::string::npos, dump.find("(0070,0084) PN [" + user + "]")) << dump;
            }
            if (kinds.ends_with("KO ")) {
                EXPECT_NE(std::string::npos, dump.find("PN [" + user + "]")) << dump;
            }
        }
        EXPECT_EQ("CT KO PS SC SR ", kinds);
        EXPECT_EQ(withStatus ? 1 : 2,
                  m_log.Count({"2.25.147.3: image not saved to Archeon Server, because it is not a derived image"}));
    }
}

// An archive out of resources (storescp cannot write the object): each
// attempt logs code 41, and the save gives up after "MaxRetries" attempts.
TEST_F(ArchiveSaveTest, AnArchiveOutOfResourcesIsTriedAsOftenAsConfigured) {
    CGKey archeon;
    ASSERT_TRUE(archeon.OpenApp(L"Archeon", true));
    ASSERT_TRUE(archeon.SetTagDWORD(L"MaxRetries", 3));
    ASSERT_TRUE(archeon.SetTagDWORD(L"SndTimeout", 50));
    const auto service = Service("Write", m_dir / "service");
    const std::string gone = m_dir / "gone";
    NTest::Run("mkdir -p '" + gone + "'");
    NNetTest::CStoreScp scp(gone, m_dir / "scp.log");
    ASSERT_TRUE(scp.m_listening);
    // Where storescp was to write is no more.
    NTest::Run("rmdir '" + gone + "'");
    ref_ptr<CClientArcheon> client(
        new CClientArcheon(nullptr, Archive(L"STORESCP", scp.m_port, L"arch1"), CGUID(L"1.2.3")));
    CStudySaverArcheon saver(client.get());
    EXPECT_FALSE(saver.Save(m_study, Mask(NDDicomIOD::typeImage)));
    EXPECT_EQ(3, m_log.Count({"41: ", " for IOD 2.25.147.2"})) << m_log.Text();
    EXPECT_TRUE(NTest::WaitUntil([&] { return Count(scp.Log(), "cannot write DICOM file") >= 3; }));
    EXPECT_EQ(3, Count(scp.Log(), "cannot write DICOM file")) << scp.Log();
}

} // namespace
