// Images of PACS studies read straight from containers on the archive's
// share, served by smbd on the loopback: the tree and every image's pixels
// as pydicom reads the sources, the container path that the reference
// gives, one container opened once for the images it holds, the share
// mounted with the registry's account, and names that would lead elsewhere
// refused.
#include "archlink/loading/imageproxy.h"
#include "archlink/loading/pacsstudyloader.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/filestore.h"
#include "basecraft/guidgen.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "loadingtest.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/file.h"
#include "platform/module.h"
#include "registry_fixture.h"
#include "smbd_fixture.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>
#include <unistd.h>

// libsmbclient keeps its configuration in talloc memory for the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }

// Gives the tests the container file the loader holds at the moment: null if it holds none,
// otherwise a borrowed pointer that is good only until the loader changes containers or goes. The
// struct stands outside the unnamed namespace because a type inside it could not be named by a
// class declared in a header.
struct CPacsStudyLoaderTestAccess {
    static const CFile* Container(const CPacsStudyLoader& loader) { return loader.m_containerFile.get(); }
};

namespace {

using namespace NLoadingTest;

// Descriptions get this share in place of {CAD}, and the container paths expected below begin with
// it, so the two have to change together.
const wchar_t kShare[] = L"\\\\127.0.0.1\\images";

class LoadingShareTest : public NTest::CRegistryTest {
protected:
    // The base class is set up before the checks that may skip, because gtest runs TearDown after
    // a skipped SetUp as well. In that case m_log is still null, and resetting it does nothing.
    void SetUp() override {
        CRegistryTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "smbd needs root for its port";
        if (Smbd().IsBusy()) GTEST_SKIP() << "port 445 is held by another SMB server (stop the system's smbd)";
        ASSERT_TRUE(Smbd().IsUp());
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
        m_data = m_dir / "appdata";
        NTest::Run("mkdir -p '" + m_data + "' && cp '" LV_PROGRAM_DIR "'/*.xml '" LV_PROGRAM_DIR "'/*.dat '" + m_data +
                   "'");
        // With no retries a failed proxy answer would not be repeated, so the request counts
        // checked in the tests are exact.
        NTest::WriteFile(m_data + "/serversettings.xml",
                         "<settings><serversettings><streamblocksize value=\"262144\"/><imageproxyretries value=\"0\"/>"
                         "<webserviceshost value=\"https://127.0.0.1:1\"/><webservicestimeout value=\"2000\"/>"
                         "</serversettings></settings>");
        NGUserInfo::SetApplicationDataURL(W(m_data));
        // The proxy plug-in is registered although the images come from the share: an image that
        // wrongly took the proxy's way would then be counted, and the tests can demand a count of
        // 0.
        MachineKey(L"PACS").SetTagCString(CImageProxyWrap::kModuleValue, W(LV_FAKE_PROXY));
        CGKey app = MachineKey();
        // The account the share is mounted with. The first test also searches the log for this
        // password, so it should stay a text that could not turn up there by chance.
        app.SetTagCString(L"NasUn", L"reguser");
        app.SetTagCString(L"NasPw", L"reg-pw");
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"102"));
        // Installations without log-on: every role is held.
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        CAuthority::Instance()->LogOn();
        // Loading the same path that is registered above reaches the same module, and so the same
        // counters that the loader's own requests raise.
        HINSTANCE fake = NPlat::LoadLibrary(W(LV_FAKE_PROXY));
        ASSERT_NE(fake, nullptr);
        reinterpret_cast<void (*)(const char*)>(NPlat::GetProcAddress(fake, "FakeProxyReset"))(
            (kCases + "proxy").c_str());
        m_requests = reinterpret_cast<int (*)()>(NPlat::GetProcAddress(fake, "FakeProxyRequests"));
    }
    void TearDown() override {
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        // The capture writes into m_dir, which belongs to the base class, so it ends before the
        // base class is torn down.
        m_log.reset();
        CRegistryTest::TearDown();
    }
    static NArchiveShare::CSmbd& Smbd() {
        // One server is started at first use and then shared by all tests of the process, as the
        // port can be held only once.
        static NArchiveShare::CSmbd smbd(kCases + "share/images");
        return smbd;
    }
    static IXMLDOMNodePtr Description(const std::string& name) {
        // Each placeholder is five characters long and is replaced until none is left. The
        // replacement must not contain the placeholder itself, or the loop would not end.
        std::string text = NTest::ReadFile(kCases + name);
        for (auto at = text.find("{CAD}"); at != std::string::npos; at = text.find("{CAD}"))
            text.replace(at, 5, CString(kShare).ToUtf8());
        CPacsStudyLoader::BindPrefixes();
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, true);
        EXPECT_TRUE(document->loadXML(W(text)));
        return document->get_documentElement();
    }
    // Builds the text of an imgref. The name is inserted without escaping, so it must not hold
    // characters that have a meaning in XML.
    static CString Reference(const std::string& cpt, const std::string& name, int offset, int size) {
        return W("<imgref xmlns=\"x-schema:NexdataSchema.xml\" xmlns:dx=\"http://www.trevane.com/Drevant\" dx:cpt=\"" +
                 cpt + "\" dx:cad=\"" + CString(kShare).ToUtf8() + "\" dx:ofs=\"" + std::to_string(offset) +
                 "\" dx:sz=\"" + std::to_string(size) + "\">" + name + "</imgref>");
    }

    std::unique_ptr<NTest::CLogCapture> m_log;
    std::string m_data;
    int (*m_requests)() = nullptr;
};

TEST_F(LoadingShareTest, ContainersOnTheShareGiveTheTreeAndThePixelsPydicomReads) {
    CTestLoader loader(Description("descr_share.xml"), nullptr, nullptr);
    std::unique_ptr<CDPatient> patient = loader.LoadAll();
    ASSERT_NE(patient, nullptr);
    CDStudy* study = patient->GetStudy(0);
    ASSERT_EQ(study->GetSeriesCount(), 2);
    EXPECT_EQ(study->GetSeries(0)->GetImageCount(), 2);
    // A and B lie in one container, C in another: the container stays open
    // from A to B and changes for C.
    const struct {
        std::string uid;
        const char* raw;
        const char* container;
    } images[] = {
        {kImageA, "A.raw", "\\\\127.0.0.1\\images\\0123\\456789XY\\ABCDEF0123456789XY.dcm"},
        {kImageB, "B.raw", "\\\\127.0.0.1\\images\\0123\\456789XY\\ABCDEF0123456789XY.dcm"},
        {kImageC, "C.raw", "\\\\127.0.0.1\\images\\9876\\5432QRST\\ZZZZZZ98765432QRST.dcm"},
    };
    const CFile* previous = nullptr;
    // The rows must stay in this order, since each one is compared with the container of the row
    // before it.
    for (const auto& c : images) {
        SCOPED_TRACE(c.uid);
        CDImage* image = study->FindImage(CGUID(W(c.uid)), false);
        ASSERT_NE(image, nullptr);
        // The pixels come first because decoding them makes the loader read the image; the
        // container looked at afterwards is the one that this read used.
        EXPECT_TRUE(DecodedPixels(image) == NTest::ReadFile(kCases + c.raw));
        const CFile* container = CPacsStudyLoaderTestAccess::Container(loader);
        ASSERT_NE(container, nullptr);
        // The folders are cut from the file name: in ABCDEF0123456789XY.dcm the characters at 6 to
        // 9 give 0123 and those at 10 to 17 give 456789XY.
        EXPECT_EQ(container->GetFilePath().ToUtf8(), c.container);
        if (c.uid == kImageB) {
            EXPECT_EQ(container, previous) << "opened once for both images";
        } else if (c.uid == kImageC) {
            EXPECT_NE(container, previous);
        }
        previous = container;
    }
    EXPECT_EQ(m_requests(), 0) << "nothing went through the proxy";
    EXPECT_GE(m_log->Logged(13267).size(), 1u) << "the share was mounted";
    EXPECT_EQ(m_log->Text().find("reg-pw"), std::string::npos) << "no password in the log";
}

TEST_F(LoadingShareTest, ReferencesThatAreNotCifsOrNameOtherPlacesAreNotReadFromTheShare) {
    CTestLoader loader(Description("descr_share.xml"), nullptr, nullptr);
    ASSERT_NE(loader.LoadAll(), nullptr);
    const std::string container = NTest::ReadFile(kCases + "share/images/0123/456789XY/ABCDEF0123456789XY.dcm");
    // "cifs" in lower case goes to the proxy, which serves A.arc by its name.
    EXPECT_NE(loader.LoadIOD(Reference("cifs", "A.arc", 0, 1)), nullptr);
    EXPECT_EQ(m_requests(), 1);
    // Three ways to leave the folder: a path with backslashes, one with slashes, and two dots
    // inside a name that has no separator at all. Each must be refused by its name, before any
    // range is read.
    for (const char* name : {"..\\..\\etc\\passwd", "ABCDEF0123/../..", "ABCDEF..23456789XY.dcm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loader.LoadIOD(Reference("CIFS", name, 0, 100)), nullptr);
        ASSERT_FALSE(m_log->Logged(12944).empty());
        EXPECT_NE(m_log->Logged(12944).back().find("no plain file name"), std::string::npos);
    }
    // The count is still that of the "cifs" reference, so a refused name does not fall back to the
    // proxy.
    EXPECT_EQ(m_requests(), 1);
}

} // namespace
