// The PACS study loader against a stand-in image proxy plug-in and fixtures
// that pydicom, dcmpsmk and the archive layout script make: the proxy's
// retries and block copying, the stream and fragment files' seeks, the
// tree built from a description, images read through the proxy (short
// reads and failed answers included) with the pixels pydicom reads from
// their sources, the viewing roles, the container paths, presentation
// states, key notes and exam notes.
#include "archlink/loading/imageproxy.h"
#include "archlink/loading/loadingutil.h"
#include "archlink/loading/pacsstudyloader.h"
#include "archlink/loading/streamfiles.h"
#include "archlink/session/examnote.h"
#include "authority/authority.h"
#include "authority/authorityimpl.h"
#include "basecraft/filestore.h"
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "loadingtest.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/exception.h"
#include "platform/module.h"
#include "platform/permgate/permgate.h"
#include "registry_fixture.h"
#include "rolesauthority.h"
#include "tagstream/set.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace NLoadingTest;

// The controls of the stand-in plug-in, from the module the loader loads.
struct CFakeProxy {
    // Looks up the plug-in's C exports by name. The lookup knows no types, so each cast must
    // repeat the signature in the plug-in exactly; a changed parameter there would still compile
    // here.
    CFakeProxy() {
        HINSTANCE module = NPlat::LoadLibrary(W(LV_FAKE_PROXY));
        EXPECT_NE(module, nullptr) << NPlat::LastLoadError().ToUtf8();
        reset = reinterpret_cast<void (*)(const char*)>(NPlat::GetProcAddress(module, "FakeProxyReset"));
        faults = reinterpret_cast<void (*)(unsigned, unsigned, int, long long, int)>(
            NPlat::GetProcAddress(module, "FakeProxyFaults"));
        requests = reinterpret_cast<int (*)()>(NPlat::GetProcAddress(module, "FakeProxyRequests"));
        initialized = reinterpret_cast<int (*)()>(NPlat::GetProcAddress(module, "FakeProxyInitialized"));
    }
    // The pointers stay good because nothing here unloads the module.
    void (*reset)(const char*) = nullptr;
    void (*faults)(unsigned seed, unsigned maxRead, int failAnswers, long long failAt, int failStreams) = nullptr;
    int (*requests)() = nullptr;
    int (*initialized)() = nullptr;
};

// One set of controls for the whole process. The state behind it lives in the plug-in and outlasts
// a test, which is why each SetUp resets it.
CFakeProxy& Fake() {
    static CFakeProxy s_fake;
    return s_fake;
}

using NTest::LogOnWithRoles;

// A description document, the placeholders {DIR} and {CAD} replaced.
// The response element that the study sources hand to the loader.
IXMLDOMNodePtr Root(const IXMLDOMDocument2Ptr& document) { return document->get_documentElement(); }

// Reads a fixture and fills in its placeholders, each five characters long. Neither replacement
// may contain its own placeholder, or its loop would not end. The document is returned rather than
// its root so that a test can alter it before it goes to a loader.
IXMLDOMDocument2Ptr Description(const std::string& name, const std::string& cad = "\\\\127.0.0.1\\images") {
    std::string text = NTest::ReadFile(kCases + name);
    for (auto at = text.find("{DIR}"); at != std::string::npos; at = text.find("{DIR}"))
        text.replace(at, 5, kCases + "files");
    for (auto at = text.find("{CAD}"); at != std::string::npos; at = text.find("{CAD}")) text.replace(at, 5, cad);
    CPacsStudyLoader::BindPrefixes();
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, true);
    EXPECT_TRUE(document->loadXML(W(text))) << name;
    return document;
}

// File exceptions are thrown as pointers in the MFC manner, so the catcher has to free them with
// Delete. Any other exception passes through and fails the test.
bool ThrowsFileException(const std::function<void()>& call) {
    try {
        call();
    } catch (CFileException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// Lists the images of the first study series by series in tree order, so comparing the list checks
// the sorting as well as the selection.
std::vector<std::string> ImageUIDs(CDPatient* patient) {
    std::vector<std::string> uids;
    CDStudy* study = patient->GetStudy(0);
    for (int s = 0; s < study->GetSeriesCount(); ++s)
        for (int i = 0; i < study->GetSeries(s)->GetImageCount(); ++i)
            uids.push_back(study->GetSeries(s)->GetImage(i)->GetInstanceUID().ToString().ToUtf8());
    return uids;
}

class LoadingTest : public NTest::CRegistryTest {
protected:
    // The settings, the registry value, the plug-in's state and the role all have to be in place
    // before a test makes its loader. The one retry set here is what lets a test inject a single
    // failed answer and still get its image.
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
        m_data = m_dir / "appdata";
        // The data files beside the program (the IOD and dictionary definitions).
        NTest::Run("mkdir -p '" + m_data + "' && cp '" LV_PROGRAM_DIR "'/*.xml '" LV_PROGRAM_DIR "'/*.dat '" + m_data +
                   "'");
        Settings("<streamblocksize value=\"262144\"/><imageproxyretries value=\"1\"/>");
        NGUserInfo::SetApplicationDataURL(W(m_data));
        MachineKey(L"PACS").SetTagCString(CImageProxyWrap::kModuleValue, W(LV_FAKE_PROXY));
        Fake().reset((kCases + "proxy").c_str());
        LogOnWithRoles({L"StudyViewer"});
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"102"));
    }
    // The authority is logged off before its implementation is taken away, and the log capture
    // ends before the base class clears up, since its file lies in m_dir.
    void TearDown() override {
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        m_log.reset();
        CRegistryTest::TearDown();
    }
    // Replaces the whole settings file, so values not passed are absent afterwards. It has to run
    // before the proxy set-up that should see the new values.
    void Settings(const std::string& values) {
        NTest::WriteFile(m_data + "/serversettings.xml",
                         "<settings><serversettings>" + values + "</serversettings></settings>");
    }
    // Makes a proxy client directly, without a loader, so the block size and the retries come from
    // the arguments and not from the settings file.
    std::unique_ptr<CImageProxyWrap> Proxy(unsigned blockSize, int retries) {
        auto proxy = std::make_unique<CImageProxyWrap>();
        EXPECT_TRUE(proxy->Init(blockSize, retries, W(m_data), CString()));
        return proxy;
    }
    // An imgref element of the proxy vocabulary naming a file of the proxy folder.
    IXMLDOMElementPtr ImageRef(const std::string& file, unsigned size) {
        // The document is kept in m_refs so that the returned element and its parent still have an
        // owner after the return. The next call replaces it, so only the latest reference should
        // be in use. The size need not be that of the file; several tests just pass 1.
        CPacsStudyLoader::BindPrefixes();
        m_refs = NGXml::CreateDocumentX(CString(), false, true, true);
        EXPECT_TRUE(m_refs->loadXML(W("<imgread xmlns=\"x-schema:NexdataSchema.xml\" xmlns:dx=\"http://www.trevane.com/"
                                      "Drevant\"><imgref dx:sz=\"" +
                                      std::to_string(size) + "\">" + file + "</imgref></imgread>")));
        return m_refs->get_documentElement()->get_firstChild();
    }
    std::size_t Logged(int id) const { return m_log->Logged(id).size(); }

    std::unique_ptr<NTest::CLogCapture> m_log;
    std::string m_data;
    IXMLDOMDocument2Ptr m_refs;
};

// ---- image proxy client ------------------------------------------------------

TEST_F(LoadingTest, StreamRequestsAreRetriedAsTheCountSays) {
    // A count of n retries allows n + 1 requests. With one retry and two failed answers both
    // requests are used up and nothing is delivered; with one failed answer the second request
    // delivers. The retry is logged once in both rows.
    const struct {
        int retries;
        int failedAnswers;
        int requests;
        bool delivered;
        std::size_t retryLogs;
    } cases[] = {
        {1, 2, 2, false, 1}, // two failures exhaust one retry
        {1, 1, 2, true, 1},
        {0, 1, 1, false, 0}, // no retry, no pause
        {0, 0, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.retries) + " retries, " + std::to_string(c.failedAnswers) + " failed answers");
        Fake().reset((kCases + "proxy").c_str());
        // The faults go in after the reset, which would clear them.
        Fake().faults(0, 0, c.failedAnswers, -1, 0);
        m_log.reset(); // one capture at a time: an ending one stops the log
        m_log = std::make_unique<NTest::CLogCapture>(
            m_dir / ("log" + std::to_string(c.retries) + std::to_string(c.failedAnswers) + ".txt"));
        std::unique_ptr<CImageProxyWrap> proxy = Proxy(262144, c.retries);
        bool delivered = false;
        try {
            // Starting at -1 shows that the size really is set. It must be the length the proxy
            // announces, that of the whole file, and not the 1 in the reference.
            int size = -1;
            delivered = proxy->GetImageStreamX(ImageRef("A.arc", 1), nullptr, &size) != nullptr;
            EXPECT_EQ(static_cast<std::size_t>(size), NTest::ReadFile(kCases + "proxy/A.arc").size());
        } catch (const CGExceptionImageProxy& e) {
            // The caller sees a fixed message for the proxy's status, while the proxy's own text
            // goes only to the log.
            EXPECT_EQ(e.GetMessage(), L"Data has expired / is not present");
            ASSERT_EQ(Logged(13258), 1u);
            EXPECT_NE(m_log->Logged(13258)[0].find("data expired at the fake proxy"), std::string::npos)
                << "the error text of the proxy's status is logged";
        }
        EXPECT_EQ(delivered, c.delivered);
        // Counted at the plug-in, so this checks the real number of requests and not just what the
        // client logs about them.
        EXPECT_EQ(Fake().requests(), c.requests);
        EXPECT_EQ(Logged(13257), c.retryLogs);
    }
}

TEST_F(LoadingTest, NegativeRetriesSimulateFailuresOfGoodAnswers) {
    // A seed whose first draw is a simulated failure and whose second is not.
    unsigned seed = 1;
    // Mirrors the proxy client's rule for a simulated failure: 32767 / 10 is 3276 in integers, so
    // a draw of 3275 gives 0 and fails, while 3276 gives 1 and passes. Where rand() reaches
    // 2147483647 only about one seed in 655,000 starts with so low a draw, so the search may run
    // for a while.
    for (;; ++seed) {
        std::srand(seed);
        const int first = std::rand(), second = std::rand();
        if (first / (32767 / 10) == 0 && second / (32767 / 10) != 0) break;
    }
    std::unique_ptr<CImageProxyWrap> proxy = Proxy(262144, -2);
    // The search has used up draws, so the seed is set again right before the call. Any other
    // rand() in between would shift the two draws the seed was chosen for.
    std::srand(seed);
    EXPECT_NE(proxy->GetImageStreamX(ImageRef("A.arc", 1), nullptr, nullptr), nullptr);
    EXPECT_EQ(Fake().requests(), 2) << "|-2| retries: the simulated failure is tried again";
    EXPECT_EQ(Logged(13254), 1u);
    EXPECT_EQ(Logged(13257), 1u);
}

// Keeps every call instead of a sum, so a block sent twice or a size announced twice would show up
// in the lists.
class CBlockClient : public IRequestImageProxy {
public:
    void Write(const BYTE* data, unsigned count) override {
        blocks.push_back(count);
        bytes.append(reinterpret_cast<const char*>(data), count);
    }
    void SetSize(long total) override { sizes.push_back(total); }
    std::vector<unsigned> blocks;
    std::vector<long> sizes;
    std::string bytes;
};

TEST_F(LoadingTest, SendImageGoesInBlocksAndAResendGivesOnlyTheMissingOnes) {
    std::string image(600000, '\0');
    // The part i / 991 makes the blocks differ. A block is 1024 times 256 bytes, so i * 7 alone
    // would repeat exactly in each one; with it the second block starts with 264, stored as 8,
    // where the first starts with 0. A swapped or repeated block is therefore noticed.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + i / 991);
    NTest::Run("mkdir -p '" + m_dir / "big" + "'");
    NTest::WriteFile(m_dir / "big/600k.bin", image);
    // 600000 bytes in blocks of 262144 are two full blocks and a rest of 75712. The break at
    // 524288 + 1000 comes when two blocks are already delivered; the one at byte 10 comes before
    // the first is complete.
    const struct {
        const char* name;
        unsigned maxRead;
        long long failAt;
        int requests;
    } cases[] = {
        {"whole reads", 0, -1, 1},
        {"short reads", 70001, -1, 1},
        {"a break in the third block", 0, 524288 + 1000, 2},
        {"a break in the first block", 4096, 10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().reset((m_dir / "big").c_str());
        // One stream is set to break in every row, but a negative failAt means no break, so the
        // first two rows run through. In the others the second stream is whole.
        Fake().faults(7, c.maxRead, 0, c.failAt, 1);
        std::unique_ptr<CImageProxyWrap> proxy = Proxy(262144, 1);
        CBlockClient client;
        proxy->SendImageX(&client, ImageRef("600k.bin", 600000), nullptr);
        // The size is announced once even when the image is requested again, and the client gets
        // each block once. It cannot tell from its calls that a stream broke.
        EXPECT_EQ(client.sizes, std::vector<long>{600000});
        EXPECT_EQ(client.blocks, (std::vector<unsigned>{262144, 262144, 75712}));
        EXPECT_TRUE(client.bytes == image);
        EXPECT_EQ(Fake().requests(), c.requests);
    }
    // No bytes or no block size: refused before anything reaches the client.
    for (const auto& [size, blockSize] : {std::pair{0u, 262144u}, std::pair{600000u, 0u}}) {
        // Retries are off and only one of the two values is 0 in each pair, so each of them has to
        // be refused by itself.
        std::unique_ptr<CImageProxyWrap> proxy = Proxy(blockSize, 0);
        CBlockClient client;
        EXPECT_THROW(proxy->SendImageX(&client, ImageRef("600k.bin", size), nullptr), CGExceptionImageProxy);
        EXPECT_TRUE(client.sizes.empty());
        EXPECT_TRUE(client.blocks.empty());
    }
}

// ---- stream and fragment files ---------------------------------------------

TEST_F(LoadingTest, StreamFileSeeks) {
    // The image is longer than the 3 MiB read below, which starts at 210 and so ends well before
    // the end of the stream.
    std::string image(3 * 1048576 + 500000, '\0');
    // 251 is prime and divides none of the block or buffer sizes that are powers of two, so data
    // taken from a wrong block does not match by chance.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i % 251);
    NTest::Run("mkdir -p '" + m_dir / "big" + "'");
    NTest::WriteFile(m_dir / "big/stream.bin", image);
    for (const unsigned maxRead : {0u, 3000u}) {
        SCOPED_TRACE(maxRead ? "short reads" : "whole reads");
        Fake().reset((m_dir / "big").c_str());
        Fake().faults(3, maxRead, 0, -1, 0);
        std::unique_ptr<CImageProxyWrap> proxy = Proxy(262144, 0);
        // The stream file takes the imgread element around the reference, hence the parent node.
        CFileStream file(proxy.get(), ImageRef("stream.bin", 1)->get_parentNode());
        std::string bytes(3 * 1048576, '\0');
        // A seek by 0 from the current position changes nothing and so serves to ask where the
        // file stands.
        EXPECT_EQ(file.Seek(0, CFile::current), 0u);
        ASSERT_EQ(file.Read(bytes.data(), 1000), 1000u);
        EXPECT_EQ(file.Seek(0, CFile::current), 1000u);
        EXPECT_EQ(file.Seek(200, CFile::begin), 200u) << "inside the buffer";
        ASSERT_EQ(file.Read(bytes.data(), 10), 10u);
        EXPECT_EQ(bytes.substr(0, 10), image.substr(200, 10));
        EXPECT_EQ(Fake().requests(), 1) << "no new request for a seek inside the buffer";
        // The read starts at 210, after the ten bytes taken at 200. With reads of at most 3000
        // bytes one call has to be put together from a great many of them, and must still return
        // the full count.
        ASSERT_EQ(file.Read(bytes.data(), 3 * 1048576), 3u * 1048576) << "short reads are refilled";
        EXPECT_TRUE(bytes == image.substr(210, bytes.size()));
        // The long read has moved the buffer far beyond the start. The proxy's stream can only be
        // read forwards, so going back takes a new request.
        EXPECT_EQ(file.Seek(0, CFile::begin), 0u);
        EXPECT_EQ(Fake().requests(), 2) << "a seek before the buffer opens the stream again";
        ASSERT_EQ(file.Read(bytes.data(), 100), 100u);
        EXPECT_EQ(bytes.substr(0, 100), image.substr(0, 100));
        // Past the end: a forward seek and a read stop where the stream ends.
        EXPECT_EQ(file.Seek(static_cast<LONGLONG>(image.size()) + 5000, CFile::begin), image.size());
        EXPECT_EQ(file.Read(bytes.data(), 10), 0u);
        EXPECT_TRUE(ThrowsFileException([&] { file.Seek(-1, CFile::begin); }));
    }
}

TEST_F(LoadingTest, FragmentIsItsRangeOfTheContainer) {
    std::string container(3000, '\0');
    for (std::size_t i = 0; i < container.size(); ++i) container[i] = static_cast<char>(i % 199);
    NTest::WriteFile(m_dir / "container.bin", container);
    CFile file;
    ASSERT_TRUE(file.Open(W(m_dir / "container.bin"), CFile::modeRead));
    // The range begins at byte 1000 of the container and is 500 long. All positions below count
    // from the start of the range.
    CFileFragment fragment(&file, 1000, 500);
    EXPECT_EQ(fragment.GetLength(), 500u);
    EXPECT_EQ(fragment.GetPosition(), 0u);
    EXPECT_EQ(fragment.Seek(0, CFile::end), 500u);
    EXPECT_EQ(fragment.Seek(-100, CFile::current), 400u);
    // The returned 0 is not a new position: the next line shows that the fragment still stands at
    // 400.
    EXPECT_EQ(fragment.Seek(7, 99), 0u) << "an unknown origin";
    EXPECT_EQ(fragment.GetPosition(), 400u);
    std::string bytes(300, '\0');
    // From 400 only 100 of the 300 bytes lie inside the range. They are bytes 1400 to 1499 of the
    // container, which goes on beyond them, so it is the range that stops the read and not the end
    // of the file.
    EXPECT_EQ(fragment.Read(bytes.data(), 300), 100u) << "reads stop at the end of the range";
    EXPECT_EQ(bytes.substr(0, 100), container.substr(1400, 100));
    // The same limit holds for a read at a given position: 500 - 450 leaves 50 bytes.
    EXPECT_EQ(fragment.ReadAt(450, bytes.data(), 300), 50u);
    EXPECT_TRUE(ThrowsFileException([&] { fragment.Seek(-1, CFile::begin); }));
}

// ---- study loader ----------------------------------------------------------

TEST_F(LoadingTest, TreeFollowsTheDescriptionAndTheAskedUIDs) {
    CTestLoader loader(Root(Description("descr_proxy.xml")), nullptr, nullptr);
    // An empty list puts no limit on its level, and two filled lists must both match. The same
    // loader serves all rows, so one load must not narrow the next.
    const struct {
        std::vector<std::string> series;
        std::vector<std::string> images;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}, {kImageB, kImageA, kImageC}}, // sorted by instance number within the series
        {{kSeries2}, {}, {kImageC}},
        {{}, {kImageC}, {kImageC}}, // the first series comes back empty and is dropped
        {{kSeries1}, {kImageA}, {kImageA}},
    };
    for (const auto& c : cases) {
        RG<CGUID> series, images;
        for (const auto& uid : c.series) series.Add(CGUID(W(uid)));
        for (const auto& uid : c.images) images.Add(CGUID(W(uid)));
        std::unique_ptr<CDPatient> patient = loader.Load(series, images);
        ASSERT_NE(patient, nullptr);
        EXPECT_EQ(ImageUIDs(patient.get()), c.expected);
    }
    EXPECT_EQ(Fake().requests(), 0) << "building the tree reads no image";
    EXPECT_FALSE(loader.CanBeSavedLocally());

    // The study's Number of Frames for images without their own.
    IXMLDOMDocument2Ptr framed = Description("descr_proxy.xml");
    // The element has to be made in the DICOM namespace, or the loader would not find it among the
    // set's elements. It goes into the study's set, not into that of an image.
    IXMLDOMNodePtr studySet = framed->selectSingleNode(L"//nexdata:study/dicom:set");
    IXMLDOMElementPtr frames = framed->createNode(NODE_ELEMENT, L"dicom:el", L"x-schema:DicomSchema.xml");
    frames->setAttribute(L"tag", L"00280008");
    frames->setAttribute(L"vr", L"IS");
    frames->put_text(L"5");
    studySet->appendChild(frames);
    // The loader is a temporary and gone after this statement, so the frame count below must come
    // from the tree itself.
    std::unique_ptr<CDPatient> patient = CTestLoader(Root(framed), nullptr, nullptr).LoadAll();
    ASSERT_NE(patient, nullptr);
    EXPECT_EQ(patient->GetStudy(0)->GetSeries(0)->GetImage(0)->GetFrameCount(), 5);

    // A study element without its set: nothing, and the reason logged.
    IXMLDOMDocument2Ptr empty = Description("descr_proxy.xml");
    IXMLDOMNodePtr study = empty->selectSingleNode(L"//nexdata:study");
    // Only the set goes and the study element stays, so this is a study without data and not a
    // response without a study.
    study->removeChild(study->selectSingleNode(L"dicom:set"));
    EXPECT_EQ(CTestLoader(Root(empty), nullptr, nullptr).LoadAll(), nullptr);
    ASSERT_EQ(Logged(12936), 1u);
    EXPECT_NE(m_log->Logged(12936)[0].find("Study is empty; study not available on short term storage"),
              std::string::npos);
}

TEST_F(LoadingTest, ProxyImagesGiveThePixelsPydicomReads) {
    const struct {
        const char* name;
        unsigned maxRead;
        int failedAnswers;
    } cases[] = {
        {"whole reads", 0, 0},
        {"short reads and a failed answer", 777, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().reset((kCases + "proxy").c_str());
        // In the second row the first request fails and is repeated thanks to the one retry in the
        // settings. Every image is then put together from reads of 777 bytes at most.
        Fake().faults(11, c.maxRead, c.failedAnswers, -1, 0);
        CTestLoader loader(Root(Description("descr_proxy.xml")), nullptr, nullptr);
        std::unique_ptr<CDPatient> patient = loader.LoadAll();
        ASSERT_NE(patient, nullptr);
        EXPECT_TRUE(Fake().initialized());
        CDStudy* study = patient->GetStudy(0);
        for (const auto& [uid, raw] :
             {std::pair{kImageA, "A.raw"}, std::pair{kImageB, "B.raw"}, std::pair{kImageC, "C.raw"}}) {
            SCOPED_TRACE(uid);
            CDImage* image = study->FindImage(CGUID(W(uid)), false);
            ASSERT_NE(image, nullptr);
            // Compared with == inside EXPECT_TRUE so that a mismatch does not print whole images,
            // as EXPECT_EQ would.
            EXPECT_TRUE(DecodedPixels(image) == NTest::ReadFile(kCases + raw));
            EXPECT_EQ(image->FindValue(NDcm::CTag(0x7FD1, 0x1010)), nullptr) << "the archive's private elements go";
        }
    }
}

TEST_F(LoadingTest, ThumbnailsComeThroughTheProxyInPieces) {
    // The proxy's thumbnail of B: B's source as a Part 10 file.
    NTest::Run("mkdir -p '" + m_dir / "thumbs" + "' && cp '" + kCases + "B.src.dcm' '" + m_dir / "thumbs" + "/" +
               kImageB + ".thumb'");
    // The plug-in answers a thumbnail request with the file "<uid>.thumb" of its folder, so the
    // folder prepared above replaces the usual one.
    Fake().reset((m_dir / "thumbs").c_str());
    Fake().faults(5, 100, 0, -1, 0);
    CTestLoader loader(Root(Description("descr_proxy.xml")), nullptr, nullptr);
    // The instance UID is all this image has; it serves only to say whose thumbnail is wanted.
    CDImage named(std::make_unique<NDcm::CSet>());
    named.SetInstanceUID(CGUID(W(kImageB)));
    std::unique_ptr<CDImage> thumbnail = loader.RetrieveThumbnail(&named);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetInstanceUID().ToString().ToUtf8(), kImageB);
    EXPECT_TRUE(DecodedPixels(thumbnail.get()) == NTest::ReadFile(kCases + "B.raw")) << "read whole from short reads";
    // An image the description does not name: nothing, and nothing logged.
    named.SetInstanceUID(CGUID(W("1.2.3.4")));
    // The count is taken before the call, so the check does not depend on how many requests the
    // first thumbnail needed.
    const int requests = Fake().requests();
    EXPECT_EQ(loader.RetrieveThumbnail(&named), nullptr);
    EXPECT_EQ(Fake().requests(), requests);
    // The sum is 0 only if none of the four messages was logged.
    EXPECT_EQ(Logged(12938) + Logged(12939) + Logged(12946) + Logged(12947), 0u);
}

TEST_F(LoadingTest, WithoutAViewingRoleNothingIsAskedOfThePacs) {
    // Somebody is logged on here, but with a role that does not allow viewing. The case of nobody
    // being logged on follows at the end of the test.
    LogOnWithRoles({L"StudyExporter"});
    CTestLoader loader(Root(Description("descr_proxy.xml")), nullptr, nullptr);
    EXPECT_EQ(loader.LoadAll(), nullptr);
    RG<CGUID> series;
    series.Add(CGUID(W(kSeries1)));
    // Asking for a certain series must not get round the role check that stops LoadAll.
    EXPECT_EQ(loader.Load(series, RG<CGUID>()), nullptr);
    CDImage image(std::make_unique<NDcm::CSet>());
    image.SetInstanceUID(CGUID(W(kImageA)));
    EXPECT_EQ(loader.RetrieveThumbnail(&image), nullptr);
    EXPECT_EQ(Fake().requests(), 0);
    EXPECT_FALSE(Fake().initialized()) << "not even the proxy is set up";
    CAuthority::Instance()->LogOff();
    EXPECT_EQ(loader.LoadAll(), nullptr) << "nobody logged on";
}

TEST_F(LoadingTest, ProxySetUpFailuresEndTheLoadAndAreTriedAgain) {
    const CString module(LV_FAKE_PROXY);
    // SetUp has registered the module, so the value is emptied before the loader makes its first
    // attempt and put back later.
    MachineKey(L"PACS").SetTagCString(CImageProxyWrap::kModuleValue, CString());
    CTestLoader loader(Root(Description("descr_proxy.xml")), nullptr, nullptr);
    EXPECT_EQ(loader.LoadAll(), nullptr);
    ASSERT_EQ(Logged(13255), 1u);
    ASSERT_EQ(Logged(12936), 1u);
    EXPECT_NE(m_log->Logged(12936)[0].find("Could not initialize ImageProxy server"), std::string::npos);
    MachineKey(L"PACS").SetTagCString(CImageProxyWrap::kModuleValue, module);
    // The same loader is used on purpose: it must not remember the failed set-up.
    EXPECT_NE(loader.LoadAll(), nullptr) << "the next call tries again";

    // Without the settings file: a COM error; without its values: the defaults, with warnings.
    NTest::Run("rm '" + m_data + "/serversettings.xml'");
    // New loaders are used from here on, because the first one has its proxy by now and would not
    // show what a missing file does. The failure is also logged under another number than the one
    // above.
    EXPECT_EQ(CTestLoader(Root(Description("descr_proxy.xml")), nullptr, nullptr).LoadAll(), nullptr);
    EXPECT_EQ(Logged(12937), 1u);
    Settings("");
    EXPECT_NE(CTestLoader(Root(Description("descr_proxy.xml")), nullptr, nullptr).LoadAll(), nullptr);
    // Both values that SetUp normally writes, the block size and the retries, are absent, and two
    // warnings are expected.
    EXPECT_EQ(Logged(13369), 2u);
}

TEST_F(LoadingTest, ImageReferencesAndContainerPaths) {
    // The first folder is the four characters from position 6 and the second the eight from
    // position 10. For ABCDEFGH that leaves GH and an empty name, hence the two backslashes in a
    // row in the expected path.
    const struct {
        const char* cad;
        const char* name;
        const char* path; // null: refused
    } paths[] = {
        {"\\\\10.1.1.1\\images", "ABCDEF0123456789XY.dcm",
         "\\\\10.1.1.1\\images\\0123\\456789XY\\ABCDEF0123456789XY.dcm"},
        {"\\\\h\\s", "ABCDEFGH", "\\\\h\\s\\GH\\\\ABCDEFGH"}, // positions past the end give fewer characters
        {"\\\\h\\s", "..\\..\\etc\\passwd", nullptr},
        {"\\\\h\\s", "ABCDEF0123/456789XY.dcm", nullptr},
        {"\\\\h\\s", "ABCDEF0123..6789XY.dcm", nullptr},
        {"\\\\h\\s", "", nullptr},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.name);
        // A null path stands for a refusal, which has to be an exception; an empty or partial path
        // given back would fail the test.
        if (c.path) {
            EXPECT_EQ(NPacsLoading::ContainerFilePath(W(c.cad), W(c.name)).ToUtf8(), c.path);
        } else {
            EXPECT_THROW(NPacsLoading::ContainerFilePath(W(c.cad), W(c.name)), CStudyLoaderException);
        }
    }
    // LoadIOD is called directly below and needs a proxy that is ready, so a full load comes
    // first. It makes no image request, which is why the count after the first reference is
    // exactly 1.
    CTestLoader loader(Root(Description("descr_proxy.xml")), nullptr, nullptr);
    ASSERT_NE(loader.LoadAll(), nullptr) << "sets the proxy up";
    // "cifs" is not "CIFS": the proxy reads it and no share is mounted.
    std::unique_ptr<CDPatient> lower = loader.LoadIOD(
        L"<imgref xmlns=\"x-schema:NexdataSchema.xml\" xmlns:dx=\"http://www.trevane.com/Drevant\" dx:cpt=\"cifs\" "
        L"dx:cad=\"\\\\127.0.0.1\\images\" dx:ofs=\"0\" dx:sz=\"1\">A.arc</imgref>");
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(Fake().requests(), 1);
    EXPECT_EQ(Logged(13267), 0u) << "nothing mounted";
    // A stream whose frame count its announced size cannot hold claims no memory for it.
    EXPECT_EQ(loader.LoadIOD(L"<imgref xmlns=\"x-schema:NexdataSchema.xml\">claim.arc</imgref>"), nullptr);
    EXPECT_EQ(Logged(12944), 1u);
    // Text that does not parse is logged under its own number together with the text, apart from
    // the references that parse but cannot be read.
    EXPECT_EQ(loader.LoadIOD(L"<imgref>not closed"), nullptr);
    ASSERT_EQ(Logged(12943), 1u);
    EXPECT_NE(m_log->Logged(12943)[0].find("not closed"), std::string::npos);
}

// ---- presentation states, key notes, exam notes -----------------------------

TEST_F(LoadingTest, PresentationStatesAndKeyObjectsJoinTheStudy) {
    CTestLoader loader(Root(Description("descr_objects.xml")), nullptr, nullptr);
    std::unique_ptr<CDPatient> patient = loader.LoadAll();
    ASSERT_NE(patient, nullptr);
    CDStudy* study = patient->GetStudy(0);
    // The description's group of presentation states adds a single state, so the count is not
    // simply the number of states listed in it.
    EXPECT_EQ(study->GetPresentationStateCount(), 2) << "one of the PSG group, one RPPS";
    ASSERT_EQ(study->GetKeyNoteCount(), 1);
    EXPECT_EQ(Logged(13622), 1u);
    EXPECT_EQ(Logged(13621), 1u);
    EXPECT_EQ(Logged(13623), 1u);
    EXPECT_EQ(Logged(12952), 0u);
    EXPECT_EQ(loader.GetContextLoader(), nullptr) << "no FCE state";

    // Without any: the empty PSG list still counts, and the study loads.
    CTestLoader plain(Root(Description("descr_proxy.xml")), nullptr, nullptr);
    // The log capture is still the one from SetUp, so the counts add up over both loads: 13622
    // goes from 1 to 2, while 12952, absent so far, appears for the first time.
    ASSERT_NE(plain.LoadAll(), nullptr);
    EXPECT_EQ(Logged(13622), 2u);
    EXPECT_EQ(Logged(12952), 1u);
}

TEST_F(LoadingTest, ViewStateBecomesAPacsPrSeriesThatPassesTheValidator) {
    // The PACS's view state of image B: flipped, turned, its window.
    const std::string viewState =
        "<nexdata:prg xmlns:nexdata=\"x-schema:NexdataSchema.xml\" xmlns:dicom=\"x-schema:DicomSchema.xml\" "
        "prg-type=\"FCE\"><nexdata:pr><dicom:set><dicom:seq tag=\"00081115\"><dicom:set>"
        "<dicom:el tag=\"0020000E\" vr=\"UI\">" +
        kSeries1 +
        "</dicom:el><dicom:seq tag=\"00081140\"><dicom:set>"
        "<dicom:el tag=\"00081155\" vr=\"UI\">" +
        kImageB +
        "</dicom:el></dicom:set></dicom:seq></dicom:set></dicom:seq>"
        "<dicom:el tag=\"00700041\" vr=\"CS\">Y</dicom:el><dicom:el tag=\"00700042\" vr=\"US\">90</dicom:el>"
        "<dicom:seq tag=\"00283110\"><dicom:set><dicom:el tag=\"00281050\" vr=\"DS\">1000</dicom:el>"
        "<dicom:el tag=\"00281051\" vr=\"DS\">500</dicom:el></dicom:set></dicom:seq></dicom:set></nexdata:pr>"
        "</nexdata:prg>";
    // The view state is parsed in a document of its own, which is why its text declares both
    // namespaces again. Its root element is then hung under the response element, next to what the
    // fixture already holds.
    IXMLDOMDocument2Ptr document = Description("descr_proxy.xml");
    IXMLDOMDocument2Ptr fragment = NGXml::CreateDocumentX(CString(), false, true, true);
    ASSERT_TRUE(fragment->loadXML(W(viewState)));
    document->get_documentElement()->appendChild(fragment->get_documentElement());
    CTestLoader loader(Root(document), nullptr, nullptr);
    std::unique_ptr<CDPatient> patient = loader.LoadAll();
    ASSERT_NE(patient, nullptr);
    // The counterpart of the test before, where no state of type FCE was present and the context
    // loader stayed null.
    EXPECT_NE(loader.GetContextLoader(), nullptr);
    EXPECT_EQ(Logged(12942), 1u);
    CDStudy* study = patient->GetStudy(0);
    // The ASSERT guards the access to state 0 in the next line.
    ASSERT_EQ(study->GetPresentationStateCount(), 1) << "one state: only B has a view state";
    CDPresentationState* state = study->GetPresentationState(0);
    EXPECT_EQ(state->GetString(NDcm::tagSeriesDescription), L"PACS PR");
    EXPECT_EQ(state->GetString(NDcm::CTag(0x0020, 0x0011)), L"3") << "the study's next series number";
    const std::string path = m_dir / "pacs_pr.dcm";
    ASSERT_TRUE(state->Save(W(path), NDcm::uidTSExplicitLittleEndian));
    // The saved file is judged by an outside DICOM validator, so the check covers the attributes a
    // presentation state must have and not only the few compared above.
    const NTest::SIodVerdict verdict = NTest::Dciodvfy(path);
    EXPECT_TRUE(verdict.errors.empty()) << verdict.ErrorText();
}

TEST_F(LoadingTest, InlineKeyNotes) {
    // This text stops inside an open element: each row adds the UID and then closes the element,
    // the set and the sequence itself. A new row has to do the same, or the document will not
    // parse.
    const std::string refSeq = "<dicom:seq tag=\"00081199\"><dicom:set><dicom:el tag=\"00081155\" vr=\"UI\">";
    // A reference to an image the study does not have is dropped with a log entry, but the note
    // stays with the others. A note without text gets the description "Significant Image". Without
    // any references no note is made at all.
    const struct {
        const char* name;
        std::string keynote;
        int notes;
        const char* description;
        std::vector<std::string> referenced;
        std::vector<int> logs;
    } cases[] = {
        {"one image found, one not",
         refSeq + kImageA +
             "</dicom:el></dicom:set><dicom:set><dicom:el tag=\"00081155\" vr=\"UI\">1.2.3.4</dicom:el>"
             "</dicom:set></dicom:seq><dicom:seq tag=\"0040A730\"><dicom:set><dicom:el tag=\"0040A160\" "
             "vr=\"UT\">Look here</dicom:el></dicom:set></dicom:seq>",
         1,
         "Look here",
         {kImageA},
         {12956, 12941}},
        {"no text value",
         refSeq + kImageC + "</dicom:el></dicom:set></dicom:seq>",
         1,
         "Significant Image",
         {kImageC},
         {12954, 12941}},
        {"no references", "<dicom:el tag=\"00100010\" vr=\"PN\">x</dicom:el>", 0, "", {}, {12953}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.reset();
        // The old capture is ended first, as only one can run at a time. The number of notes and
        // the description together give each row a file of its own, so the counts start at 0.
        m_log =
            std::make_unique<NTest::CLogCapture>(m_dir / ("log-" + std::to_string(c.notes) + c.description + ".txt"));
        IXMLDOMDocument2Ptr document = Description("descr_proxy.xml");
        IXMLDOMDocument2Ptr fragment = NGXml::CreateDocumentX(CString(), false, true, true);
        ASSERT_TRUE(fragment->loadXML(W("<nexdata:keynote xmlns:nexdata=\"x-schema:NexdataSchema.xml\" "
                                        "xmlns:dicom=\"x-schema:DicomSchema.xml\"><dicom:set>" +
                                        c.keynote + "</dicom:set></nexdata:keynote>")));
        // The key note is hung inside the study element, unlike the view state in the test before,
        // which goes under the response element.
        document->selectSingleNode(L"//nexdata:study")->appendChild(fragment->get_documentElement());
        std::unique_ptr<CDPatient> patient = CTestLoader(Root(document), nullptr, nullptr).LoadAll();
        ASSERT_NE(patient, nullptr);
        CDStudy* study = patient->GetStudy(0);
        ASSERT_EQ(study->GetKeyNoteCount(), c.notes);
        for (int id : c.logs) EXPECT_EQ(Logged(id), 1u) << id;
        // A row without a note ends here, since there is no note 0 to look at.
        if (!c.notes) continue;
        CDKeyNote* note = study->GetKeyNote(0);
        EXPECT_EQ(note->GetDescription().ToUtf8(), c.description);
        std::vector<std::string> referenced;
        // All three images are asked, not just the expected ones, so a reference too many is found
        // as well.
        for (const auto& uid : {kImageA, kImageB, kImageC})
            if (note->IsImageReferenced(study->FindImage(CGUID(W(uid)), false))) referenced.push_back(uid);
        EXPECT_EQ(referenced, c.referenced);
    }
}

TEST_F(LoadingTest, ExamNotes) {
    const std::string dx = "xmlns:dx=\"http://www.trevane.com/Drevant\"";
    // Wraps the given notes in a response element that declares both prefixes and returns that
    // element, which is the form the loader takes as its second argument.
    auto notes = [&](const std::string& body) {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, true);
        EXPECT_TRUE(document->loadXML(W("<nexdata:nexdataresponse xmlns:nexdata=\"x-schema:NexdataSchema.xml\" " + dx +
                                        ">" + body + "</nexdata:nexdataresponse>")));
        return IXMLDOMNodePtr(document->get_documentElement());
    };
    const std::string first = "<dx:dxexamnote><dx:ris_exam_id>42x</dx:ris_exam_id><dx:note_ckey>7</dx:note_ckey>"
                              "<dx:note_status>0</dx:note_status><dx:formal_name>Dr Who</dx:formal_name>"
                              "<dx:note_dttm>2026-12-16 10:00</dx:note_dttm><dx:note_subject>S</dx:note_subject>"
                              "<dx:note_message>M</dx:note_message></dx:dxexamnote>";
    // This note leaves out nearly everything, to show what missing fields become.
    const std::string second = "<dx:dxexamnote><dx:note_status>2</dx:note_status>"
                               "<dx:auto_display_flag>1</dx:auto_display_flag></dx:dxexamnote>";
    CTestLoader loader(Root(Description("descr_proxy.xml")), notes(first + second), nullptr);
    CString name, description, date;
    RGQ<CExamNote> read;
    ASSERT_TRUE(loader.GetExamNotes(&name, &description, &date, &read));
    // The date is that of the first note, the only one that has any, cut to its eight digits
    // without dashes and time.
    EXPECT_EQ(date, L"20261216");
    ASSERT_EQ(read.GetSize(), 2);
    // Only the leading digits count, so "42x" is read as 42. The second note has no such element
    // and gives 0 below.
    EXPECT_EQ(read[0]->GetRisExamId(), 42);
    EXPECT_EQ(read[0]->GetNoteKey(), 7);
    EXPECT_TRUE(read[0]->IsStatusZero());
    EXPECT_FALSE(read[0]->IsAutoDisplay()) << "without the flag";
    EXPECT_EQ(read[0]->GetFormalName(), L"Dr Who");
    EXPECT_EQ(read[0]->GetMessage(), L"M");
    EXPECT_EQ(read[1]->GetRisExamId(), 0);
    EXPECT_TRUE(read[1]->IsAutoDisplay());

    // Status 1 asks for display by itself. Status 2 does so only once the displayed flag is set,
    // as the last two rows differ in nothing else.
    const struct {
        const char* status;
        bool displayed;
        bool needed;
    } display[] = {{"1", false, true}, {"2", false, false}, {"2", true, true}};
    for (const auto& c : display) {
        CTestLoader shown(
            Root(Description("descr_proxy.xml")),
            notes(std::string("<dx:dxexamnote><dx:note_status>") + c.status + "</dx:note_status></dx:dxexamnote>"),
            nullptr);
        shown.SetDisplayedFlag(c.displayed);
        EXPECT_EQ(shown.IsExamNoteDisplayNeeded(), c.needed) << c.status << " " << c.displayed;
    }
    // Without the notes' description: false and the caller's list as it was.
    CTestLoader without(Root(Description("descr_proxy.xml")), nullptr, nullptr);
    EXPECT_FALSE(without.GetExamNotes(&name, &description, &date, &read));
    // The list still holds the two notes read before: a failed call neither empties it nor adds to
    // it.
    EXPECT_EQ(read.GetSize(), 2);
    EXPECT_FALSE(without.IsExamNoteDisplayNeeded());

    // Showing notes reaches the handler that is set, and nothing without one.
    struct CHandler : IExamNotesEventHandler {
        void OnDisplayExamNotes(const CPacsStudyLoader* shown) override { loaders.push_back(shown); }
        bool OnDisplayFetchStudies(const RGR<IRisStudy>&) override { return true; }
        std::vector<const CPacsStudyLoader*> loaders;
    } handler;
    // Called before a handler is set, and again after it is removed: both calls must pass without
    // effect, so that only the one in between is recorded.
    IExamNotesEventHandler::DisplayExamNotes(&loader);
    IExamNotesEventHandler::SetHandler(&handler);
    IExamNotesEventHandler::DisplayExamNotes(&loader);
    IExamNotesEventHandler::SetHandler(nullptr);
    IExamNotesEventHandler::DisplayExamNotes(&loader);
    EXPECT_EQ(handler.loaders, std::vector<const CPacsStudyLoader*>{&loader});
}

} // namespace
