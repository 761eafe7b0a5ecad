// The JPEG codecs against their peers: pydicom's JPEG files decode within 1
// of what DCMTK's dcmdjpeg decodes from them; what we encode is read by
// dcmdjpeg and GDCM's gdcmconv, passes dicom3tools' dciodvfy as well as
// its uncompressed source does, and carries the quantisation tables of
// libjpeg's cjpeg at the same quality.
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "jfif_test_util.h"
#include "platform/file.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace {

using NJfifTest::Bytes;
using NJfifTest::MaxDifference;
using NJfifTest::Store;

const std::string kCases = LV_JPEG_CASES;
const std::string kHelper = std::string("/usr/bin/python3 '") + LV_JPEG_HELPER + "'";

// Columns keep their index when a field between two tabs is empty, but a tab at the end of the
// line adds no field: "a\t\tb" gives three fields, "a\t" one. Callers check the number of fields
// before indexing.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// Reads the eight columns from f[first] on: rows, columns, bits allocated, bits stored, high bit,
// signed, samples per pixel, photometric interpretation. The list has the rows first while CSize
// takes the width first, hence the swapped indices. Nothing is range-checked here: with first = 2
// the line needs at least 10 fields, and std::stoi throws on text that is no number.
CCodecMetaData MetaOf(const std::vector<std::string>& f, std::size_t first) {
    CCodecMetaData meta;
    meta.m_size = CSize(std::stoi(f[first + 1]), std::stoi(f[first]));
    meta.m_nBitsAllocated = std::stoi(f[first + 2]);
    meta.m_nBitsStored = std::stoi(f[first + 3]);
    meta.m_nHighBit = std::stoi(f[first + 4]);
    meta.m_bSigned = f[first + 5] == "1";
    meta.m_nSamplesPerPixel = std::stoi(f[first + 6]);
    meta.m_ePhotoInterp = PhotoInterpFromString(CString::FromUtf8(f[first + 7]));
    return meta;
}

TEST(JfifPeer, PydicomsJpegFilesDecodeWithinOneOfDcmdjpeg) {
    int cases = 0;
    for (const std::string& line : NTest::ReadLines(kCases + "/cases.txt")) {
        const auto f = Fields(line);
        // A line in another form is passed over in silence; the count after the loop is what
        // notices it.
        if (f.size() != 12) continue;
        ++cases;
        SCOPED_TRACE(f[0]);
        const CCodecMetaData meta = MetaOf(f, 2);
        const std::unique_ptr<CCodec> codec = CCodec::CreateInstanceX(CGUID(CString::FromUtf8(f[1])));
        EXPECT_EQ(codec->GetInfo().GetName(), meta.m_nBitsAllocated == 8 ? L"JPEG8" : L"JPEG12");
        EXPECT_TRUE(codec->CanEncodeImage(meta));
        EXPECT_EQ(PhotoInterpToString(codec->GetDecodedMetaData(meta).m_ePhotoInterp).ToUtf8(), f[11]);

        CFileStore plain;
        codec->DecodeX(&plain, Store(NTest::ReadFile(kCases + "/" + f[0] + ".jpg")), meta, nullptr);
        const std::string ref = NTest::ReadFile(kCases + "/" + f[0] + ".ref");
        ASSERT_EQ(plain.GetLength(), ref.size());
        EXPECT_LE(MaxDifference(Bytes(plain), ref, meta.m_nBitsAllocated), 1);
    }
    // Without the fixed count an empty or reformatted list would let the test pass with nothing
    // decoded.
    EXPECT_EQ(cases, 12);
}

TEST(JfifPeer, StreamsThatStayInTheirFileDecodeAsFromMemory) {
    NTest::CTempDir dir;
    const std::string jpeg = NTest::ReadFile(kCases + "/JPGExtended.jpg");
    // The stream at an offset inside a larger file, as pixel fragments lie.
    NTest::WriteFile(dir / "frames.bin", std::string(100, 'x') + jpeg + "tail");
    auto file = std::make_shared<CFile>();
    ASSERT_TRUE(file->Open(CString::FromUtf8(dir / "frames.bin"), CFile::modeRead));
    // The offset 100 equals the run of 'x' written before the stream, and the length ends before
    // "tail", so reading outside the given window would bring in foreign bytes.
    const CFileStore onDisk(file, 100, static_cast<UINT>(jpeg.size()));

    CCodecMetaData meta = NJfifTest::Grey(16, 12, 256, 1024);
    const std::unique_ptr<CCodec> codec = CCodec::CreateInstanceX(NDcm::uidTSJPEG12BitDefault);
    CFileStore fromDisk;
    CFileStore fromMemory;
    codec->DecodeX(&fromDisk, onDisk, meta, nullptr);
    codec->DecodeX(&fromMemory, Store(jpeg), meta, nullptr);
    // What dcmdjpeg decodes from the same stream.
    const std::string ref = NTest::ReadFile(kCases + "/JPGExtended.ref");
    ASSERT_EQ(fromDisk.GetLength(), ref.size());
    EXPECT_LE(MaxDifference(Bytes(fromDisk), ref, meta.m_nBitsAllocated), 1);
    // Both results come from the same decoder, so they must agree to the byte; the tolerance of 1
    // is for the other decoder.
    EXPECT_EQ(Bytes(fromDisk), Bytes(fromMemory));
}

std::set<std::string> IodErrors(const std::string& path) { return NTest::DciodvfyErrorSet(path); }

// The pixels a peer command decodes from a file into its native form.
std::string PeerPixels(const std::string& command, const std::string& native, std::string* photometric) {
    std::string output;
    // The checks here are EXPECT, since gtest's ASSERT macros need a function returning void. A
    // failed command is recorded and the function goes on, so callers check the size of what they
    // get back.
    EXPECT_EQ(NTest::Run(command + " 2>&1", &output), 0) << output;
    const std::string raw = native + ".raw";
    // The helper writes the pixels to the .raw file; the last non-empty line of its output is
    // taken as the photometric interpretation, or an empty string if it printed nothing.
    EXPECT_EQ(NTest::Run(kHelper + " pixels '" + native + "' '" + raw + "'", &output), 0) << output;
    *photometric = NTest::NonEmptyLines(output).empty() ? std::string() : NTest::NonEmptyLines(output).back();
    return NTest::ReadFile(raw);
}

TEST(JfifPeer, OurEncodingsDecodeWithDcmtkAndGdcmAndPassTheIodCheck) {
    struct SCase {
        const char* source;
        CGUID syntax;
        int maxError; // against the source, at quality 90
    };
    // The colour case has the widest limit: beside quantisation, its chroma is stored at half the
    // horizontal resolution.
    const SCase cases[] = {
        {"grey8_native", NDcm::uidTSJPEG8BitDefault, 12},
        {"rgb_native", NDcm::uidTSJPEG8BitDefault, 40},
        {"ext_native", NDcm::uidTSJPEG12BitDefault, 12},
    };
    std::map<std::string, std::vector<std::string>> sources;
    for (const std::string& line : NTest::ReadLines(kCases + "/sources.txt")) {
        const auto f = Fields(line);
        if (f.size() == 10) sources[f[0]] = f;
    }
    NTest::CTempDir dir;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.source);
        // Must come before the lookup below: operator[] would insert an empty vector for an
        // unknown name, and MetaOf would index past its end.
        ASSERT_EQ(sources.count(c.source), 1u);
        const auto& f = sources[c.source];
        const CCodecMetaData meta = MetaOf(f, 2);
        const std::string plain = NTest::ReadFile(kCases + "/" + c.source + ".raw");
        const std::unique_ptr<CCodec> codec = CCodec::CreateInstanceX(c.syntax);
        ASSERT_TRUE(codec->CanEncodePixelData(meta));
        const CFileStore encoded = codec->EncodeX(Store(plain), meta, CPixelPadding(), L"90");
        // From here on the stream goes with this description, not with the source's: for RGB input
        // it names the YBR form in the stream, which the DICOM wrapper must state for the peers to
        // convert colours.
        const CCodecMetaData stored = codec->GetEncodedMetaData(meta);
        CFileStore ours;
        codec->DecodeX(&ours, encoded, stored, nullptr);
        ASSERT_EQ(ours.GetLength(), plain.size());
        EXPECT_LE(MaxDifference(Bytes(ours), plain, meta.m_nBitsAllocated), c.maxError);

        const std::string base = dir / c.source;
        NTest::WriteFile(base + ".jpg", Bytes(encoded));
        std::string output;
        ASSERT_EQ(NTest::Run(kHelper + " wrap '" + f[1] + "' '" + base + ".jpg' " + c.syntax.ToString().ToUtf8() + " " +
                                 PhotoInterpToString(stored.m_ePhotoInterp).ToUtf8() + " '" + base + ".dcm' 2>&1",
                             &output),
                  0)
            << output;
        // The encoding adds no error to those of its uncompressed source.
        const std::set<std::string> before = IodErrors(f[1]);
        for (const std::string& error : IodErrors(base + ".dcm")) EXPECT_EQ(before.count(error), 1u) << error;

        std::string photometric;
        const std::string dcmtk =
            PeerPixels("dcmdjpeg '" + base + ".dcm' '" + base + ".dcmtk.dcm'", base + ".dcmtk.dcm", &photometric);
        EXPECT_EQ(photometric, PhotoInterpToString(codec->GetDecodedMetaData(stored).m_ePhotoInterp).ToUtf8());
        ASSERT_EQ(dcmtk.size(), plain.size());
        // Compared with our own decoding, not with the source: both start from the same quantised
        // coefficients, so the loss of encoding cancels out and decoder rounding is left.
        EXPECT_LE(MaxDifference(Bytes(ours), dcmtk, meta.m_nBitsAllocated), 1);

        const std::string gdcm =
            PeerPixels("gdcmconv --raw '" + base + ".dcm' '" + base + ".gdcm.dcm'", base + ".gdcm.dcm", &photometric);
        ASSERT_EQ(gdcm.size(), plain.size());
        // GDCM leaves colour in YCbCr (YBR_FULL, upsampled), which is not
        // compared sample by sample with our RGB.
        if (meta.m_nSamplesPerPixel == 1)
            EXPECT_LE(MaxDifference(Bytes(ours), gdcm, meta.m_nBitsAllocated), 1);
        else
            EXPECT_EQ(photometric, "YBR_FULL");
    }
}

// The quantisation tables of a JPEG stream by table number.
std::map<int, std::vector<int>> QuantisationTables(const std::string& jpeg) {
    std::map<int, std::vector<int>> tables;
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[pos + 1]);
        // Big-endian, and counting its own two bytes but not the marker's: the next segment starts
        // at pos + 2 + length.
        const std::size_t length =
            static_cast<unsigned char>(jpeg[pos + 2]) << 8 | static_cast<unsigned char>(jpeg[pos + 3]);
        // Entropy-coded data follows SOS, where the walk by segment lengths ends.
        if (marker == 0xDA) break;
        if (marker == 0xDB) {
            // One DQT segment can hold several tables, each one byte of precision and number
            // followed by 64 values. With 8-bit values a table takes 65 bytes, so a length of 67
            // holds one and 132 two.
            for (std::size_t p = pos + 4; p < pos + 2 + length;) {
                const int precision = static_cast<unsigned char>(jpeg[p]) >> 4;
                const int id = jpeg[p] & 0x0F;
                ++p;
                // Values stay in the stored zigzag order, which does no harm since both sides are
                // read by this function. A table number defined twice would collect 128 values
                // rather than replace the first.
                std::vector<int>& table = tables[id];
                for (int i = 0; i < 64; ++i) {
                    int v = static_cast<unsigned char>(jpeg[p++]);
                    if (precision) v = v << 8 | static_cast<unsigned char>(jpeg[p++]);
                    table.push_back(v);
                }
            }
        }
        pos += 2 + length;
    }
    return tables;
}

TEST(JfifPeer, QuantisationTablesAreThoseOfCjpegAtTheSameQuality) {
    NTest::CTempDir dir;
    const struct {
        const char* source;
        const char* header;
        int width, height, spp;
    } images[] = {{"grey8_native", "P5", 256, 1024, 1}, {"rgb_native", "P6", 256, 256, 3}};
    const std::unique_ptr<CCodec> codec = CCodec::CreateInstanceX(NDcm::uidTSJPEG8BitDefault);
    for (const auto& image : images) {
        const std::string plain = NTest::ReadFile(kCases + "/" + image.source + ".raw");
        const std::string pnm = dir / (std::string(image.source) + ".pnm");
        NTest::WriteFile(pnm, std::string(image.header) + " " + std::to_string(image.width) + " " +
                                  std::to_string(image.height) + " 255\n" + plain);
        const CCodecMetaData meta = image.spp == 1 ? NJfifTest::Grey(8, 8, image.width, image.height)
                                                   : NJfifTest::Rgb(image.width, image.height);
        // In libjpeg quality 50 uses the base tables as they are, 75 halves them and 100 brings
        // the entries down to 1.
        for (int quality : {50, 75, 100}) {
            SCOPED_TRACE(std::string(image.source) + " at " + std::to_string(quality));
            const std::string cjpeg = dir / "cjpeg.jpg";
            ASSERT_EQ(
                NTest::Run("cjpeg -quality " + std::to_string(quality) + " -outfile '" + cjpeg + "' '" + pnm + "'"), 0);
            const CFileStore ours =
                codec->EncodeX(Store(plain), meta, CPixelPadding(), CString::FromUtf8(std::to_string(quality)));
            const auto expected = QuantisationTables(NTest::ReadFile(cjpeg));
            // Checked on cjpeg's file so that two empty maps cannot pass as equal: grey has one
            // table, colour one for luminance and one shared by both chroma components.
            EXPECT_EQ(expected.size(), static_cast<std::size_t>(image.spp == 1 ? 1 : 2));
            EXPECT_EQ(QuantisationTables(Bytes(ours)), expected);
        }
    }
}

} // namespace
