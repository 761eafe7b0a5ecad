// Pixel data converted into other transfer syntaxes, in memory and while
// writing, with the attributes of a lossy step, checked by DCMTK's dcmdump,
// dcmdjpeg and dciodvfy and by pydicom's pixels; and the visitor that turns
// a study's privately compressed images into Explicit VR Little Endian.
#include "dcmtkstudy.h"
#include "filetest.h"
#include "keystudy.h"
#include "modeltest.h"

#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "codec/codec.h"
#include "modelcore/convertpixeldatavisitor.h"
#include "modelcore/metapixeldata.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

// Named: the unity build joins the tests' anonymous namespaces.
namespace imageconvert_test {

using namespace NTest;

const std::string kPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_PIXEL_PEER;

std::string DumpUID(const std::string& path, const std::string& tag) {
    std::string out;
    NTest::Run("dcmdump -q -Un +P " + tag + " '" + path + "' 2>&1", &out);
    const auto open = out.find('['), close = out.find(']');
    return open == std::string::npos || close < open ? std::string() : out.substr(open + 1, close - open - 1);
}

// A text value of a file as dcmdump prints it, however long.
std::string DumpText(const std::string& path, const std::string& tag) {
    std::string out;
    NTest::Run("dcmdump -q +L +P " + tag + " '" + path + "' 2>&1", &out);
    const auto open = out.find('['), close = out.rfind(']');
    return open == std::string::npos || close < open ? std::string() : out.substr(open + 1, close - open - 1);
}

// pydicom's pixels of every frame of a file, little endian.
std::string PeerPixels(const std::string& path, const CTempDir& dir) {
    const std::string out = dir / "peer.raw";
    std::string log;
    if (NTest::Run(kPeer + " frames '" + path + "' '" + out + "' 2>&1", &log) != 0) return "pydicom failed: " + log;
    return ReadFile(out);
}

// dciodvfy's errors that concern what a lossy step writes.
std::string LossyErrors(const std::string& path) {
    std::string errors;
    static const std::regex concern("Lossy|Derivation|Source Image|Image Type|Referenced SOP|Pixel|Bits|Photometric");
    for (const std::string& line : NonEmptyLines(IodErrors(path)))
        if (std::regex_search(line, concern)) errors += line + "\n";
    return errors;
}

bool SaveImage(const CDImage& image, const std::string& path, const CGUID& ts, bool offsetTable,
               const CGUID& lossyUID = CGUID()) {
    auto file = std::make_shared<CFile>();
    if (!file->Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeReadWrite)) return false;
    // JPEG's quality; the uncompressed syntaxes take no parameters.
    const CString params = CCodec::IsLossyX(ts) ? CString(L"90") : CString();
    const bool saved = image.MutableSave(file, ts, params, offsetTable, lossyUID);
    file->Close();
    return saved;
}

// A file of pydicom's, made plain by dcmdjpeg where it is JPEG.
std::string Prepared(const std::string& name, const CTempDir& dir) {
    const std::string source = kPydicomFiles + name;
    if (name.find("JPG") == std::string::npos && name.find("jpeg") == std::string::npos) return source;
    const std::string plain = dir / ("plain-" + name);
    NTest::Run("dcmdjpeg '" + source + "' '" + plain + "' 2>&1");
    return plain;
}

TEST(ImageTranscodingSave, PeersReadWhatIsWritten) {
    CTempDir dir;
    const struct {
        const char* file;
        const CGUID* ts;
        bool lossy;
    } cases[] = {
        {"CT_small.dcm", &NDcm::uidTSExplicitLittleEndian, false},
        {"MR_small.dcm", &NDcm::uidTSExplicitLittleEndian, false},
        {"image_dfl.dcm", &NDcm::uidTSJPEG8BitDefault, true},
        {"SC_rgb_jpeg_dcmtk.dcm", &NDcm::uidTSJPEG8BitDefault, true},
        {"JPGExtended.dcm", &NDcm::uidTSJPEG12BitDefault, true},
    };
    for (const auto& c : cases) {
        for (bool offsetTable : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (offsetTable ? " with offsets" : ""));
            const std::string source = Prepared(c.file, dir);
            CDImage image{CString::FromUtf8(source)};
            const CGUID original = image.GetInstanceUID();
            const CGUID lossyUID(L"2.25.4242");
            const std::string out = dir / "out.dcm";
            ASSERT_TRUE(SaveImage(image, out, *c.ts, offsetTable, lossyUID));
            std::string dump;
            ASSERT_EQ(NTest::Run("dcmdump -q '" + out + "' 2>&1", &dump), 0) << dump;
            EXPECT_EQ(DumpUID(out, "0002,0010"), c.ts->ToString().ToUtf8());
            EXPECT_EQ(DumpUID(out, "0002,0003"), DumpUID(out, "0008,0018"));
            EXPECT_EQ(DumpUID(out, "0008,0018"), c.lossy ? "2.25.4242" : original.ToString().ToUtf8());
            // The image itself is not touched.
            EXPECT_EQ(image.GetInstanceUID(), original);
            EXPECT_FALSE(image.IsValueOverridden(NDcm::tagLossyImageCompression));
            if (!c.lossy) {
                EXPECT_EQ(PeerPixels(out, dir), PeerPixels(source, dir));
                EXPECT_EQ(DumpValue(out, "0008,2111"), "");
                continue;
            }
            EXPECT_EQ(LossyErrors(out), "");
            EXPECT_EQ(DumpValue(out, "0028,2110"), "01");
            EXPECT_EQ(DumpUID(out, "0008,1155"), original.ToString().ToUtf8());
            EXPECT_NE(DumpText(out, "0008,2111").find("(lossy)"), std::string::npos) << DumpText(out, "0008,2111");
            EXPECT_EQ(DumpValue(out, "0008,0008").substr(0, 17), "DERIVED\\SECONDARY");
            const std::string decoded = dir / "decoded.dcm";
            std::string log;
            EXPECT_EQ(NTest::Run("dcmdjpeg '" + out + "' '" + decoded + "' 2>&1", &log), 0) << log;
            // Encapsulated: the offset table item holds one offset per frame, or nothing.
            EXPECT_NE(dump.find(offsetTable ? "(fffe,e000) pi 00\\00\\00\\00" : "(fffe,e000) pi (no value available)"),
                      std::string::npos)
                << dump;
        }
    }
}

TEST(ImageTranscodingSave, RefusesATargetWithoutCodecBeforeWriting) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    CDImage image{CString::FromUtf8(kPydicomFiles + "MR_small.dcm")};
    const std::string out = dir / "out.dcm";
    // No codec writes JPEG 2000 here, and MR_small's signed 16 bits are no JPEG baseline.
    for (const CGUID* ts : {&NDcm::uidTSJPEG2000, &NDcm::uidTSJPEG8BitDefault}) {
        EXPECT_FALSE(SaveImage(image, out, *ts, false));
        EXPECT_EQ(ReadFile(out), "");
    }
    EXPECT_EQ(log.Logged(12865).size(), 2u);
}

TEST(ImageConversion, LossyStepIsRecordedAndSavedFiles) {
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"37"));
    CTempDir dir;
    const std::string source = Prepared("JPGExtended.dcm", dir);
    auto image = std::make_unique<CDImage>(CString::FromUtf8(source));
    const CGUID original = image->GetInstanceUID();
    const CGUID sopClass = image->GetClassUID();
    // To the syntax it has: nothing changes.
    EXPECT_TRUE(image->ConvertPixelData(NDcm::uidTSExplicitLittleEndian, CString(), true, CString()));
    EXPECT_FALSE(image->IsValueOverridden(NDcm::tagLossyImageCompression));
    // Between uncompressed syntaxes only the syntax changes.
    const CString lossyBefore = image->GetString(NDcm::tagLossyImageCompression);
    const CString derivationBefore = image->GetDerivationDescription();
    RG<double> ratiosBefore;
    image->GetValue(NDcm::CTag(0x0028, 0x2112), &ratiosBefore);
    EXPECT_TRUE(image->ConvertPixelData(NDcm::uidTSImplicitLittleEndian, CString(), true, CString()));
    EXPECT_EQ(image->GetTransferSyntax(), NDcm::uidTSImplicitLittleEndian);
    EXPECT_EQ(image->GetString(NDcm::tagLossyImageCompression), lossyBefore);
    EXPECT_EQ(image->GetDerivationDescription(), derivationBefore);
    // A syntax that no codec serves is refused.
    EXPECT_FALSE(image->ConvertPixelData(NDcm::uidTSJPEG2000, CString(), true, CString()));
    EXPECT_EQ(image->GetTransferSyntax(), NDcm::uidTSImplicitLittleEndian);

    ASSERT_TRUE(image->ConvertPixelData(NDcm::uidTSJPEG12BitDefault, L"90", true, dir.Path().c_str()));
    EXPECT_EQ(image->GetTransferSyntax(), NDcm::uidTSJPEG12BitDefault);
    EXPECT_TRUE(image->IsLossyCompressed());
    EXPECT_EQ(image->GetClassUID(), sopClass);
    EXPECT_FALSE(image->GetInstanceUID() == original);
    EXPECT_EQ(image->GetSourceImageUID(), original);
    EXPECT_EQ(image->GetString(NDcm::tagLossyImageCompression), L"01");
    const std::string derivation = image->GetDerivationDescription().ToUtf8();
    // The file's own lossy step stays after the new one.
    EXPECT_TRUE(
        std::regex_match(derivation, std::regex(R"(JPEG12 \d+(\.\d)?:1 Q=90 \(lossy\)\\)" + derivationBefore.ToUtf8())))
        << derivation;
    RG<double> ratios;
    ASSERT_TRUE(image->GetValue(NDcm::CTag(0x0028, 0x2112), &ratios));
    ASSERT_EQ(ratios.GetSize(), ratiosBefore.GetSize() + 1);
    EXPECT_GE(ratios[ratios.GetSize() - 1], 1.0);
    // The temporary folder holds no name: the frames' file went when made.
    EXPECT_EQ(ListDir(dir.Path()).size(), 1u);

    const std::string out = dir / "saved.dcm";
    ASSERT_TRUE(image->Save(CString::FromUtf8(out), NDcm::uidTSJPEG12BitDefault));
    EXPECT_EQ(LossyErrors(out), "");
    EXPECT_EQ(DumpUID(out, "0002,0003"), image->GetInstanceUID().ToString().ToUtf8());
    EXPECT_EQ(DumpUID(out, "0008,1155"), original.ToString().ToUtf8());
    std::string log;
    EXPECT_EQ(NTest::Run("dcmdjpeg '" + out + "' '" + (dir / "decoded.dcm") + "' 2>&1", &log), 0) << log;
}

TEST(ImageConversion, ConvertedThenSavedImagesPassThePeers) {
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"37"));
    CTempDir dir;
    const struct {
        const char* file;
        const CGUID* ts;
    } cases[] = {
        {"image_dfl.dcm", &NDcm::uidTSJPEG8BitDefault},
        {"SC_rgb_jpeg_dcmtk.dcm", &NDcm::uidTSJPEG8BitDefault},
        {"JPGExtended.dcm", &NDcm::uidTSJPEG12BitDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CDImage image{CString::FromUtf8(Prepared(c.file, dir))};
        const CGUID original = image.GetInstanceUID();
        ASSERT_TRUE(image.ConvertPixelData(*c.ts, L"90", true, CString()));
        const std::string out = dir / "converted.dcm";
        ASSERT_TRUE(image.Save(CString::FromUtf8(out), *c.ts));
        std::string log;
        EXPECT_EQ(NTest::Run("dcmdump -q '" + out + "' >/dev/null 2>&1"), 0);
        EXPECT_EQ(NTest::Run("dcmdjpeg '" + out + "' '" + (dir / "decoded.dcm") + "' 2>&1", &log), 0) << log;
        EXPECT_EQ(LossyErrors(out), "");
        EXPECT_EQ(DumpUID(out, "0002,0003"), DumpUID(out, "0008,0018"));
        EXPECT_EQ(DumpUID(out, "0008,0018"), image.GetInstanceUID().ToString().ToUtf8());
        EXPECT_EQ(DumpUID(out, "0008,1155"), original.ToString().ToUtf8());
        EXPECT_EQ(DumpValue(out, "0028,2110"), "01");
    }
}

// The number of values of a multi-valued text as dcmdump prints it.
std::size_t ValueCount(const std::string& text) {
    return text.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\\'));
}

// The last value of a multi-valued number as dcmdump prints it; 0 for none.
double LastValue(const std::string& text) {
    const std::size_t at = text.rfind('\\');
    return text.empty() ? 0.0 : std::atof(text.substr(at == std::string::npos ? 0 : at + 1).c_str());
}

// Each lossy step names its method beside its ratio, value by value, as
// DCMTK's dcmcjpeg does with the same source, whether the image is written
// transcoded or converted first; without a new UID asked for, the lossy
// result keeps its instance UID and the log says so.
TEST(ImageConversion, LossyStepsNameTheirMethodAsDcmcjpegDoes) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    const struct {
        const char* file;
        const CGUID* ts;
        const char* dcmcjpeg;
    } cases[] = {
        {"image_dfl.dcm", &NDcm::uidTSJPEG8BitDefault, "+eb"}, // never compressed before
        {"SC_rgb_jpeg_dcmtk.dcm", &NDcm::uidTSJPEG8BitDefault, "+eb"}, // a step before that named its method
        {"JPGExtended.dcm", &NDcm::uidTSJPEG12BitDefault, "+ee"}, // a step before that named none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = Prepared(c.file, dir);
        const std::string theirs = dir / "dcmcjpeg.dcm", saved = dir / "saved.dcm", converted = dir / "converted.dcm";
        std::string out;
        ASSERT_EQ(NTest::Run(std::string("dcmcjpeg ") + c.dcmcjpeg + " '" + source + "' '" + theirs + "' 2>&1", &out),
                  0)
            << out;
        const std::string methods = DumpValue(theirs, "0028,2114");
        ASSERT_NE(methods, "");

        const CDImage image{CString::FromUtf8(source)};
        ASSERT_TRUE(SaveImage(image, saved, *c.ts, false));
        CDImage inMemory{CString::FromUtf8(source)};
        const CGUID original = inMemory.GetInstanceUID();
        const std::size_t kept = log.Logged(10191).size();
        ASSERT_TRUE(inMemory.ConvertPixelData(*c.ts, L"90", false, CString()));
        EXPECT_EQ(inMemory.GetInstanceUID(), original);
        EXPECT_EQ(log.Logged(10191).size(), kept + 1);
        ASSERT_TRUE(inMemory.Save(CString::FromUtf8(converted), *c.ts));
        for (const std::string& path : {saved, converted}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(DumpValue(path, "0028,2110"), "01");
            EXPECT_EQ(DumpValue(path, "0028,2114"), methods);
            EXPECT_EQ(ValueCount(DumpValue(path, "0028,2112")), ValueCount(methods));
            EXPECT_EQ(DumpUID(path, "0008,0018"), original.ToString().ToUtf8());
            EXPECT_EQ(LossyErrors(path), "");
            // This step's ratio, estimated while writing and measured when
            // converted first, is of the order of what dcmcjpeg measures
            // (its stream, with optimised Huffman tables, runs smaller).
            const double ratio = LastValue(DumpValue(path, "0028,2112"));
            const double peer = LastValue(DumpValue(theirs, "0028,2112"));
            EXPECT_GE(ratio, peer / 4);
            EXPECT_LE(ratio, peer * 4);
        }
    }
    EXPECT_EQ(log.Logged(10191).front(), "Lossy compression, image UID change was NOT requested");
}

// The bytes of a file's pixels decoded, over the bytes of its fragments
// (the offset table's item aside), as pydicom counts them.
double FileRatio(const std::string& path) {
    const std::string script =
        "import sys, pydicom; from pydicom.encaps import generate_pixel_data_fragment as f; "
        "d = pydicom.dcmread(sys.argv[1]); b = pydicom.filebase.DicomBytesIO(d.PixelData); "
        "b.is_little_endian = True; "
        "n = d.Rows * d.Columns * d.SamplesPerPixel * d.BitsAllocated // 8 * int(d.get('NumberOfFrames', 1)); "
        "print(n / sum(len(x) for x in list(f(b))[1:]))";
    std::string out;
    if (NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"" + script + "\" '" + path + "' 2>&1", &out) != 0) return -1;
    return std::atof(out.c_str());
}

// A grey and a colour image coded at quality 90, written transcoded and
// converted first: the last ratio each file states is that of its pixel
// bytes to the bytes of its fragments.
TEST(ImageConversion, RatiosAreThoseOfTheBytesCoded) {
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"37"));
    CTempDir dir;
    for (const char* file : {"image_dfl.dcm", "SC_rgb_jpeg_dcmtk.dcm"}) {
        SCOPED_TRACE(file);
        const std::string source = Prepared(file, dir);
        const std::string saved = dir / "saved.dcm", converted = dir / "converted.dcm";
        ASSERT_TRUE(SaveImage(CDImage{CString::FromUtf8(source)}, saved, NDcm::uidTSJPEG8BitDefault, false));
        CDImage inMemory{CString::FromUtf8(source)};
        ASSERT_TRUE(inMemory.ConvertPixelData(NDcm::uidTSJPEG8BitDefault, L"90", true, CString()));
        ASSERT_TRUE(inMemory.Save(CString::FromUtf8(converted), NDcm::uidTSJPEG8BitDefault));
        for (const std::string& path : {saved, converted}) {
            SCOPED_TRACE(path);
            const double coded = FileRatio(path);
            ASSERT_GT(coded, 1.0);
            EXPECT_NEAR(LastValue(DumpValue(path, "0028,2112")), coded, coded * 0.05);
        }
    }
}

// An 8-bit grey image of the size given, its pixels in memory.
std::unique_ptr<CDImage> GreyImage(int frames) {
    auto set = MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.7"},
                        {NDcm::tagSOPInstanceUID, L"2.25.77"},
                        {NDcm::tagImageType, L"ORIGINAL"}});
    auto image = std::make_unique<CDImage>(std::move(set));
    CDMetaPixelData meta;
    meta.m_nBitsAllocated = meta.m_nBitsStored = 8;
    meta.m_nHighBit = 7;
    meta.m_nSamplesPerPixel = 1;
    meta.m_size = CSize(64, 64);
    RG<CFileStore> stores;
    for (int f = 0; f < frames; ++f) {
        CFileStore store = CFileStore::CreateMemory(64 * 64);
        for (UINT i = 0; i < store.GetLength(); ++i) store.GetData()[i] = static_cast<BYTE>((i * 7 + f * 31) & 0xFF);
        stores.Add(store);
    }
    image->SetEncodedPixelData(meta, stores, NDcm::uidTSExplicitLittleEndian);
    return image;
}

TEST(ImageConversion, SecondLossyStepKeepsTheFirstsText) {
    auto image = GreyImage(1);
    RG<CString> type{CString(L"ORIGINAL"), CString(L"PRIMARY"), CString(L"AXIAL"), CString(L"X")};
    image->InsertValue(NDcm::tagImageType, type);
    const auto identity = CCodec::CreateInstance(NDcm::uidTSExplicitLittleEndian);
    const auto jpeg = CCodec::CreateInstance(NDcm::uidTSJPEG8BitDefault);
    CDMetaPixelData before;
    ASSERT_TRUE(image->UpdateDcmMetadata(identity.get(), jpeg.get(), L"90", CGUID(), 4.734, &before));
    const std::string first = image->GetDerivationDescription().ToUtf8();
    ASSERT_TRUE(image->UpdateDcmMetadata(jpeg.get(), jpeg.get(), L"90", CGUID(), 4.734, &before));
    EXPECT_EQ(image->GetDerivationDescription().ToUtf8(), first + "\\" + first);
    RG<double> ratios;
    ASSERT_TRUE(image->GetValue(NDcm::CTag(0x0028, 0x2112), &ratios));
    // The ratios coded, to the hundredth, one per step.
    EXPECT_EQ(std::vector<double>(ratios.begin(), ratios.end()), (std::vector<double>{4.73, 4.73}));
    RG<CString> now;
    image->GetValue(NDcm::tagImageType, &now);
    std::string joined;
    for (int i = 0; i < now.GetSize(); ++i) joined += (i ? "\\" : "") + now[i].ToUtf8();
    EXPECT_EQ(joined, "DERIVED\\SECONDARY\\AXIAL\\X");
    // An invalid UID for the lossy result is refused.
    EXPECT_FALSE(image->UpdateDcmMetadata(identity.get(), jpeg.get(), L"90", CGUID(L"1.2.x"), 4.734, &before));
}

// The first private syntax whose codec takes the image.
CGUID PrivateSyntaxFor(const CDImage& image, bool multiResolution) {
    if (multiResolution)
        return image.CanConvertPixelData(NDcm::uidTSOstrelClarivo) ? NDcm::uidTSOstrelClarivo : CGUID();
    for (const CGUID* ts : {&NDcm::uidTSOstrelPressivo20, &NDcm::uidTSOstrelPressivo21, &NDcm::uidTSOstrelPressivo22,
                            &NDcm::uidTSOstrelPressivo23})
        if (image.CanConvertPixelData(*ts)) return *ts;
    return CGUID();
}

TEST(ConvertPixelDataVisitor, PrivateCompressionsBecomeExplicitLittleEndian) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    auto study = std::make_unique<CDStudy>();
    struct CCase {
        std::string file;
        bool multiResolution;
        CDImage* image = nullptr;
        CGUID sopClass;
    };
    std::vector<CCase> cases = {{"CT_small.dcm", false, nullptr, CGUID()},
                                {"MR_small.dcm", false, nullptr, CGUID()},
                                {"CT_small.dcm", true, nullptr, CGUID()}};
    int n = 0;
    for (CCase& c : cases) {
        auto image = std::make_unique<CDImage>(CString::FromUtf8(kPydicomFiles + c.file));
        image->Load();
        // Each copy an image of its own series.
        image->InsertValue(NDcm::tagSOPInstanceUID, CGUID(CString::FromUtf8("2.25.90" + std::to_string(n))));
        image->InsertValue(NDcm::tagSeriesInstanceUID, CGUID(CString::FromUtf8("2.25.91" + std::to_string(n++))));
        image->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"2.25.100"));
        const CGUID ts = PrivateSyntaxFor(*image, c.multiResolution);
        ASSERT_TRUE(ts.IsValid()) << c.file;
        ASSERT_TRUE(image->ConvertPixelData(ts, CString(), false, CString()));
        c.sopClass = image->GetClassUID();
        c.image = image.get();
        ASSERT_TRUE(study->AddIOD(std::move(image)));
    }
    // A JPEG image stays as it is.
    auto jpeg = std::make_unique<CDImage>(CString::FromUtf8(kPydicomFiles + "JPGExtended.dcm"));
    CDImage* jpegImage = jpeg.get();
    jpeg->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"2.25.100"));
    ASSERT_TRUE(study->AddIOD(std::move(jpeg)));

    CDConvertPixelDataVisitor visitor(CString::FromUtf8(dir / "work"));
    EXPECT_EQ(visitor.GetWorkDirectory().ToUtf8(), dir / "work");
    EXPECT_TRUE(visitor.VisitStudy(study.get()));
    EXPECT_EQ(visitor.GetFailedImages().GetSize(), 0);
    EXPECT_EQ(jpegImage->GetTransferSyntax(), NDcm::uidTSJPEG12BitDefault);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.file + (c.multiResolution ? " multi-resolution" : ""));
        EXPECT_EQ(c.image->GetTransferSyntax(), NDcm::uidTSExplicitLittleEndian);
        EXPECT_EQ(c.image->GetClassUID(), c.sopClass);
        // Lossless both ways: no trace of a lossy step.
        EXPECT_EQ(c.image->FindValue(NDcm::tagLossyImageCompression), nullptr);
        EXPECT_EQ(c.image->FindValue(NDcm::CTag(0x0028, 0x2112)), nullptr);
        EXPECT_TRUE(c.image->GetDerivationDescription().IsEmpty());
        const std::string out = dir / "out.dcm";
        ASSERT_TRUE(c.image->Save(CString::FromUtf8(out), NDcm::uidTSExplicitLittleEndian));
        EXPECT_EQ(PeerPixels(out, dir), PeerPixels(kPydicomFiles + c.file, dir));
    }
}

TEST(ConvertPixelDataVisitor, AFrameThatFailsLeavesItsImageUnchangedAndReported) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    auto study = std::make_unique<CDStudy>();
    auto broken = GreyImage(3);
    auto sound = GreyImage(2);
    for (auto* image : {broken.get(), sound.get()}) {
        ASSERT_TRUE(image->ConvertPixelData(PrivateSyntaxFor(*image, false), CString(), false, CString()));
    }
    broken->InsertValue(NDcm::tagSeriesInstanceUID, CGUID(L"2.25.81"));
    broken->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"2.25.100"));
    sound->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"2.25.100"));
    sound->InsertValue(NDcm::tagSOPInstanceUID, CGUID(L"2.25.78"));
    sound->InsertValue(NDcm::tagSeriesInstanceUID, CGUID(L"2.25.82"));
    const CGUID privateTs = broken->GetTransferSyntax();
    // The middle frame's bytes are no stream of the codec.
    CFileStore garbage = CFileStore::CreateMemory(16);
    for (UINT i = 0; i < 16; ++i) garbage.GetData()[i] = 0xA5;
    ASSERT_TRUE(broken->SetEncodedPixelData(garbage, 1));
    const CFileStore firstBefore = broken->GetEncodedPixelData(0);
    const std::string firstBytes(reinterpret_cast<const char*>(firstBefore.GetData()), firstBefore.GetLength());
    CDImage* brokenImage = broken.get();
    CDImage* soundImage = sound.get();
    ASSERT_TRUE(study->AddIOD(std::move(broken)));
    ASSERT_TRUE(study->AddIOD(std::move(sound)));

    // Written transcoded, the broken frame ends the save, named by its index.
    EXPECT_FALSE(brokenImage->MutableSave(std::make_shared<CMemFile>(), NDcm::uidTSExplicitLittleEndian, CString(),
                                          false, CGUID()));
    ASSERT_EQ(log.Logged(12865).size(), 1u);
    EXPECT_EQ(log.Logged(12865)[0], "Failed to decode/encode frame 1");

    CDConvertPixelDataVisitor visitor{CString()};
    EXPECT_TRUE(visitor.VisitStudy(study.get()));
    ASSERT_EQ(visitor.GetFailedImages().GetSize(), 1);
    EXPECT_EQ(visitor.GetFailedImages()[0], CGUID(L"2.25.77"));
    EXPECT_EQ(log.Logged(10196).size(), 1u);
    EXPECT_EQ(log.Logged(13650).size(), 1u);
    // Nothing of the failed conversion stays: syntax, frames and attributes as they were.
    EXPECT_EQ(brokenImage->GetTransferSyntax(), privateTs);
    EXPECT_EQ(brokenImage->GetPixelData()->GetTransferSyntax(), privateTs);
    const CFileStore firstAfter = brokenImage->GetEncodedPixelData(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(firstAfter.GetData()), firstAfter.GetLength()), firstBytes);
    EXPECT_EQ(brokenImage->GetEncodedPixelData(1).GetLength(), 16u);
    // The walk went on to the next image.
    EXPECT_EQ(soundImage->GetTransferSyntax(), NDcm::uidTSExplicitLittleEndian);
}

TEST(ConvertPixelDataVisitor, WorkDirectoryThatCannotBeMadeMeansMemory) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    WriteFile(dir / "file", "x");
    CDConvertPixelDataVisitor visitor(CString::FromUtf8(dir / "file/work"));
    EXPECT_EQ(visitor.GetWorkDirectory(), L"");
    EXPECT_EQ(log.Logged(13647).size(), 1u);
}

} // namespace imageconvert_test
