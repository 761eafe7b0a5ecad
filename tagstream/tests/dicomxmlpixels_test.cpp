// Pixel data through DICOM-XML: images of 16 and 32 bits, big and little
// endian, of one and of many frames go to XML with their pixel data and
// come back as files that dcmdump shows as it shows the originals, every
// value and every pixel included.
#include "basecraft/xmlutil.h"
#include "tagstream/dicomxml.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/tests/part10files.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dicomxmlpixels_test {

using namespace NDcm;

const std::string kSamples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// dcmdump's data set with every value whole, without group lengths, which
// a writer may leave out.
std::string DataSet(const std::string& path) {
    std::string out;
    if (NTest::Run("dcmdump -q +L '" + path + "' 2>&1", &out) != 0) return "dcmdump failed: " + out;
    const std::size_t start = out.find("# Dicom-Data-Set");
    if (start == std::string::npos) return "no data set: " + out;
    std::istringstream lines(out.substr(start));
    static const std::regex groupLength(R"(^\s*\([0-9a-f]{4},0000\))");
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (!std::regex_search(line, groupLength)) kept += line + "\n";
    return kept;
}

// The set written as DICOM-XML with its pixel data into a file and read
// back from it; null when either way fails.
std::unique_ptr<CSet> ThroughXmlFile(const CSet& set, const std::string& path) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, false);
    IXMLDOMElementPtr element = Dcm2Xml(set, document, CBitMaskT<unsigned long>::FromBits(3));
    if (!element) return nullptr;
    document->appendChild(element);
    document->save(CString::FromUtf8(path));
    IXMLDOMDocument2Ptr loaded = NGXml::CreateDocumentX(CString::FromUtf8(path), false, false, false);
    return Xml2Dcm(loaded->get_documentElement());
}

TEST(DicomXmlPixels, RoundTripKeepsEveryByte) {
    const struct {
        const char* sample;
        int frames;
    } cases[] = {
        {"CT_small.dcm", 1},         // 16 bits, Explicit VR Little Endian
        {"MR_small_bigendian.dcm", 1}, // 16 bits, Explicit VR Big Endian
        {"MR_small_implicit.dcm", 1},
        {"rtdose_expb.dcm", 15},     // 32 bits in 15 frames, big endian
        {"rtdose.dcm", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        CSet set;
        PART10INFO info;
        ASSERT_TRUE(NTest::ReadPart10(kSamples + c.sample, &set, &info));
        ASSERT_TRUE(set.GetPixelData());
        ASSERT_EQ(set.GetPixelData()->GetFrameCount(), c.frames);

        const std::unique_ptr<CSet> back = ThroughXmlFile(set, dir / "set.xml");
        ASSERT_TRUE(back);
        ASSERT_TRUE(back->GetPixelData());
        EXPECT_EQ(back->GetPixelData()->GetFrameCount(), c.frames);

        const std::string written = dir / "back.dcm";
        ASSERT_TRUE(NTest::WritePart10(*back, info, info.m_transferSyntaxUID, written));
        const std::string original = DataSet(kSamples + c.sample);
        EXPECT_NE(original.find("(7fe0,0010)"), std::string::npos);
        EXPECT_EQ(DataSet(written), original);
        EXPECT_EQ(log.Logged(10364), std::vector<std::string>{});
    }
}

// Python that reads the file named first with pydicom and finds, for each
// frame that a JPEG start of image begins, where its first item lies (from
// the first fragment item) and the bytes of its fragments.
const std::string kFrameScan = "import struct, sys, pydicom\n"
                               "from pydicom.encaps import decode_data_sequence\n"
                               "ds = pydicom.dcmread(sys.argv[1])\n"
                               "offsets, lengths, position = [], [], 0\n"
                               "for f in decode_data_sequence(ds.PixelData):\n"
                               "    if f[:2] == b\"\\xff\\xd8\": offsets.append(position); lengths.append(0)\n"
                               "    lengths[-1] += len(f); position += 8 + len(f)\n";

// The frames of an encapsulated image as pydicom finds them in a file
// (kFrameScan), then the file's Extended Offset Table and its Lengths,
// "none" without them.
std::string FramesAndTable(const std::string& path) {
    std::string out;
    NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -W ignore -c '" + kFrameScan +
               "print(\"frames\", offsets, lengths)\n"
               "table = lambda k: list(struct.unpack(\"<%dQ\" % (len(ds[k].value) // 8), ds[k].value)) "
               "if k in ds else \"none\"\n"
               "print(\"table\", table(\"ExtendedOffsetTable\"), table(\"ExtendedOffsetTableLengths\"))\n"
               "' '" + path + "' 2>&1",
               &out);
    return out;
}

// A JPEG file of three frames goes to XML and back with every frame, once
// with a fragment a frame, once in fragments of 1 KiB with an extended
// offset table beside an empty basic one: the file written from it
// decodes, through dcmdjpeg, to the original's pixels, and its extended
// offset table (pydicom) names the frames' fragments as they are written.
TEST(DicomXmlPixels, EncapsulatedFramesRoundTrip) {
    const struct {
        const char* name;
        const char* options; // of dcmcjpeg
        bool extended;
    } cases[] = {
        {"a fragment a frame", "", false},
        {"fragments with an extended offset table", "+fs 1 -ot", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CTempDir dir;
        std::string raw;
        // Noise that JPEG cannot squeeze into one fragment of 1 KiB.
        unsigned int seed = 12345;
        for (int i = 0; i < 3 * 64 * 64; ++i) raw += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
        NTest::WriteFile(dir / "pixels.raw", raw);
        NTest::WriteFile(dir / "native.txt", "(0008,0016) UI =MultiframeGrayscaleByteSecondaryCaptureImageStorage\n"
                                             "(0008,0018) UI [2.25.8101]\n(0020,000d) UI [2.25.8102]\n"
                                             "(0020,000e) UI [2.25.8103]\n(0028,0002) US 1\n"
                                             "(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [3]\n(0028,0010) US 64\n"
                                             "(0028,0011) US 64\n(0028,0100) US 8\n(0028,0101) US 8\n"
                                             "(0028,0102) US 7\n(0028,0103) US 0\n(7fe0,0010) OB =" +
                                                 (dir / "pixels.raw") + "\n");
        const std::string native = dir / "native.dcm", jpeg = dir / "jpeg.dcm";
        std::string out;
        ASSERT_EQ(NTest::Run("dump2dcm -q '" + (dir / "native.txt") + "' '" + native + "' && dcmcjpeg " + c.options +
                                 " '" + native + "' '" + jpeg + "' 2>&1",
                             &out),
                  0)
            << out;
        if (c.extended) {
            // The table of the fragments as dcmcjpeg cut them.
            ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -W ignore -c '" + kFrameScan +
                                 "ds.ExtendedOffsetTable = struct.pack(\"<3Q\", *offsets)\n"
                                 "ds.ExtendedOffsetTableLengths = struct.pack(\"<3Q\", *lengths)\n"
                                 "ds.save_as(sys.argv[1])\n"
                                 "' '" + jpeg + "' 2>&1",
                                 &out),
                      0)
                << out;
        }
        CSet set;
        PART10INFO info;
        ASSERT_TRUE(NTest::ReadPart10(jpeg, &set, &info));
        ASSERT_TRUE(set.GetPixelData());
        ASSERT_EQ(set.GetPixelData()->GetFrameCount(), 3);
        EXPECT_EQ(set.GetPixelData()->GetFrame(0).GetFragmentCount() > 1, c.extended);

        const std::unique_ptr<CSet> back = ThroughXmlFile(set, dir / "set.xml");
        ASSERT_TRUE(back && back->GetPixelData());
        EXPECT_EQ(back->GetPixelData()->GetFrameCount(), 3);

        const std::string written = dir / "back.dcm";
        ASSERT_TRUE(NTest::WritePart10(*back, info, info.m_transferSyntaxUID, written));
        const std::string ours = dir / "ours.dcm", theirs = dir / "theirs.dcm";
        ASSERT_EQ(NTest::Run("dcmdjpeg '" + written + "' '" + ours + "' && dcmdjpeg '" + jpeg + "' '" + theirs +
                                 "' 2>&1",
                             &out),
                  0)
            << out;
        // Every value the same but the offset tables, which describe the fragments.
        static const std::regex tables(R"(\n\(7fe0,000[12]\)[^\n]*)");
        EXPECT_EQ(std::regex_replace(DataSet(ours), tables, ""), std::regex_replace(DataSet(theirs), tables, ""));

        const std::string found = FramesAndTable(written);
        const std::size_t frames = found.find("frames "), table = found.find("\ntable ");
        ASSERT_TRUE(frames == 0 && table != std::string::npos) << found;
        const std::string real = found.substr(7, table - 7), recorded = found.substr(table + 7);
        if (c.extended)
            EXPECT_EQ(recorded, real + "\n");
        else
            EXPECT_EQ(recorded, "none none\n");
    }
}

} // namespace dicomxmlpixels_test
