// The parameter block of the imaging layer: what each set-up writes into it,
// the encodability and header checks, and the call sequence with its
// doubling retry, run against the real layer beside the codec library.
#include "basecraft/gkey.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "codec/codecinfo.h"
#include "codec/codecpegasus.h"
#include "codec_test_util.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace {

using namespace NImaging;
using NCodecTest::Describe;
using NCodecTest::Store;

// A smooth 8-bit grey image that JPEG compresses well.
std::string Gradient(int width, int height) {
    std::string pixels(static_cast<std::size_t>(width * height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y * width + x)] = static_cast<char>((x + y) & 0xFF);
    return pixels;
}

// Encodes through the layer into an output area of the given size.
CFileStore Encode(const std::string& pixels, const CCodecMetaData& meta, UINT room, int quality = 75) {
    CCodecPegasus pic(OP_JPEG_COMPRESS, 0, 0);
    pic.SetJpegLossyCompression(quality, meta);
    CFileStore out = CFileStore::CreateMemory(room);
    pic.CallPegasusX(&out, Store(pixels), nullptr);
    out.SetLength(pic.GetDstLength());
    return out;
}

TEST(CodecPegasus, ABlockKnowsItsOperation) {
    const CCodecPegasus jpeg(OP_JPEG_COMPRESS, 7, 9);
    const PIC_PARM_TAG& block = jpeg.GetBlock();
    EXPECT_EQ(block.size, sizeof(PIC_PARM_TAG));
    EXPECT_EQ(block.version, 20);
    EXPECT_EQ(block.minorVersion, 2);
    EXPECT_EQ(block.op, DWORD(OP_JPEG_COMPRESS));
    EXPECT_EQ(block.opFlags, 7u);
    EXPECT_EQ(block.second, 9u);
    EXPECT_EQ(block.flags, PF_REGION_SET);
    EXPECT_EQ(CCodecPegasus(OP_JPEG2000_EXPAND, 0, 0).GetBlock().minorVersion, 3);

    CCodecPegasus copy(OP_WAVELET_COMPRESS, 0, 0);
    copy = jpeg;
    EXPECT_EQ(copy.GetBlock().op, DWORD(OP_JPEG_COMPRESS));
    EXPECT_EQ(copy.GetRegion(), nullptr);
}

TEST(CodecPegasus, QualityGivesTheQuantisation) {
    const std::pair<int, DWORD> cases[] = {{1, 255}, {10, 160}, {49, 33}, {50, 32}, {75, 16}, {90, 7}, {100, 0}};
    for (const auto& [quality, q] : cases) EXPECT_EQ(CCodecPegasus::QuantisationOf(quality), q) << quality;
}

TEST(CodecPegasus, LossyCompressionSetUpPerKindOfData) {
    struct SCase {
        CCodecMetaData meta;
        WORD bitCount;
        DWORD compression;
        DWORD colour;
        DWORD opFlags;
    };
    const SCase cases[] = {
        {Describe(PI_MONOCHROME2, 1, 16, 12, 11, 40, 30), 16, BI_GR12, 0, 0x1000205},
        {Describe(PI_MONOCHROME1, 1, 8, 8, 7, 40, 30), 8, 0, 0, 0x1000201},
        {Describe(PI_RGB, 3, 8, 8, 7, 40, 30), 24, 0, 1, 0x1000200},
        {Describe(PI_RGB, 3, 16, 12, 11, 40, 30), 48, BI_RGB12, 1, 0x1000200},
    };
    for (const SCase& c : cases) {
        CCodecPegasus pic(OP_JPEG_COMPRESS, 0, 0);
        pic.SetJpegLossyCompression(75, c.meta);
        const PIC_PARM_TAG& b = pic.GetBlock();
        SCOPED_TRACE(c.bitCount);
        EXPECT_EQ(b.head.biSize, 40u);
        EXPECT_EQ(b.head.biWidth, 40);
        EXPECT_EQ(b.head.biHeight, 30);
        EXPECT_EQ(b.head.biPlanes, 1);
        EXPECT_EQ(b.head.biSizeImage, DWORD(40 * 30 * c.meta.m_nSamplesPerPixel));
        EXPECT_EQ(b.head.biBitCount, c.bitCount);
        EXPECT_EQ(b.head.biCompression, c.compression);
        EXPECT_EQ(b.jpeg.colour, c.colour);
        EXPECT_EQ(b.opFlags, c.opFlags);
        EXPECT_EQ(b.jpeg.mode, 2u);
        EXPECT_EQ(b.jpeg.quantisation, 16u);
        EXPECT_EQ(b.jpeg.quantisation2, 16u);
    }
}

TEST(CodecPegasus, LossyDecompressionClipsOvershootToTheStoredRange) {
    CCodecPegasus colour(OP_JPEG_EXPAND, 0, 0);
    colour.SetJpegLossyDecompression(Describe(PI_YBR_FULL_422, 3, 8, 8, 7, 40, 30));
    EXPECT_EQ(colour.GetBlock().jpeg.outputDepth, 24u);
    EXPECT_EQ(colour.GetBlock().jpeg.ycc, 1u);
    EXPECT_EQ(colour.GetBlock().opFlags, 0x1200200u);
    EXPECT_EQ(colour.GetBlock().clipTable, nullptr);
    CCodecPegasus rgb(OP_JPEG_EXPAND, 0, 0);
    rgb.SetJpegLossyDecompression(Describe(PI_RGB, 3, 8, 8, 7, 40, 30));
    EXPECT_EQ(rgb.GetBlock().jpeg.ycc, 0u);
    CCodecPegasus colour12(OP_JPEG_EXPAND, 0, 0);
    colour12.SetJpegLossyDecompression(Describe(PI_YBR_FULL_422, 3, 16, 12, 11, 40, 30));
    EXPECT_EQ(colour12.GetBlock().jpeg.outputDepth, 48u);
    EXPECT_EQ(colour12.GetBlock().jpeg.ycc, 1u);
    EXPECT_EQ(colour12.GetBlock().clipTable, nullptr);

    CCodecPegasus grey6(OP_JPEG_EXPAND, 0, 0);
    grey6.SetJpegLossyDecompression(Describe(PI_MONOCHROME2, 1, 8, 6, 5, 40, 30));
    EXPECT_EQ(grey6.GetBlock().jpeg.outputDepth, 8u);
    const auto* bytes = static_cast<const BYTE*>(grey6.GetBlock().clipTable);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[62], 62);
    EXPECT_EQ(bytes[63], 63);
    EXPECT_EQ(bytes[64], 63);
    EXPECT_EQ(bytes[4095], 63);

    CCodecPegasus grey10(OP_JPEG_EXPAND, 0, 0);
    grey10.SetJpegLossyDecompression(Describe(PI_MONOCHROME2, 1, 16, 10, 9, 40, 30));
    EXPECT_EQ(grey10.GetBlock().jpeg.outputDepth, 16u);
    const auto* words = static_cast<const WORD*>(grey10.GetBlock().clipTable);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[1023], 1023);
    EXPECT_EQ(words[4000], 1023);

    for (const CCodecMetaData& unclipped :
         {Describe(PI_MONOCHROME2, 1, 16, 12, 11, 40, 30), Describe(PI_MONOCHROME2, 1, 8, 8, 7, 40, 30)}) {
        CCodecPegasus pic(OP_JPEG_EXPAND, 0, 0);
        pic.SetJpegLossyDecompression(unclipped);
        EXPECT_EQ(pic.GetBlock().clipTable, nullptr);
    }
}

TEST(CodecPegasus, FurtherOperationGroupsFillTheirParts) {
    const CCodecMetaData ct = Describe(PI_MONOCHROME2, 1, 16, 12, 11, 512, 400);
    CCodecPegasus jpegll(OP_JPEG_LOSSLESS_COMPRESS, 0, 0);
    jpegll.SetJpegllCompression(6);
    EXPECT_EQ(jpegll.GetBlock().opFlags, 0x800000u);
    EXPECT_EQ(jpegll.GetBlock().head.biCompression, BI_JPGL);
    EXPECT_EQ(jpegll.GetBlock().jpegll.kind, 83);
    EXPECT_EQ(jpegll.GetBlock().jpegll.setting, 6);

    CCodecPegasus j2k(OP_JPEG2000_COMPRESS, 0, 0);
    j2k.SetJpeg2000LossyCompression(3.0, ct); // 409600 / 3 = 136533.33
    EXPECT_EQ(j2k.GetBlock().j2k.targetSize, 136533u);
    EXPECT_EQ(j2k.GetBlock().j2k.mode, 1u);
    EXPECT_EQ(j2k.GetBlock().j2k.lossy, 2u);
    j2k.SetJpeg2000LossyCompression(409600.0 / 2.5, ct); // halves round up
    EXPECT_EQ(j2k.GetBlock().j2k.targetSize, 3u);
    CCodecPegasus j2kLossless(OP_JPEG2000_COMPRESS, 0, 0);
    j2kLossless.SetJpeg2000LosslessCompression(ct);
    EXPECT_EQ(j2kLossless.GetBlock().j2k.mode, 1u);
    EXPECT_EQ(j2kLossless.GetBlock().j2k.lossy, 0u);
}

TEST(CodecPegasus, WaveletLevelsFollowTheSmallerSide) {
    const struct {
        int width, height, levels, detail;
    } cases[] = {{2048, 1024, 5, 2}, {640, 2000, 4, 2}, {641, 700, 5, 2}, {2561, 3000, 7, 2},
                 {2560, 2560, 6, 2}, {239, 1000, 4, 1}, {1000, 319, 4, 1}};
    for (const auto& c : cases) {
        CCodecPegasus pic(OP_WAVELET_COMPRESS, 0, 0);
        pic.SetWaveletCompression(12, Describe(PI_MONOCHROME2, 1, 16, 12, 11, c.width, c.height));
        const PIC_WAVELET_PARMS& w = pic.GetBlock().wavelet;
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(pic.GetBlock().head.biCompression, BI_WAVE);
        EXPECT_EQ(w.pass[0].setting, 12);
        EXPECT_EQ(w.pass[0].levels, c.levels);
        EXPECT_EQ(w.pass[0].detail, 0);
        for (int p : {1, 2}) {
            EXPECT_EQ(w.pass[p].setting, 12);
            EXPECT_EQ(w.pass[p].levels, c.levels);
            EXPECT_EQ(w.pass[p].detail, c.detail);
        }
    }
}

TEST(CodecPegasus, RegionDescribesTheImageOfTheOperationGroup) {
    struct SCase {
        DWORD op;
        CCodecMetaData meta;
        BYTE flags, colourKind, bitsPerPixel;
        WORD rowBytes;
    };
    CCodecMetaData signedCt = Describe(PI_MONOCHROME2, 1, 16, 12, 11, 100, 50);
    signedCt.m_bSigned = true;
    const SCase cases[] = {
        {OP_JPEG2000_COMPRESS, signedCt, 1 + 16 + 32, 2, 12, 200},
        {OP_JPEG2000_EXPAND, signedCt, 1 + 32, 2, 16, 200},
        {OP_WAVELET_COMPRESS, Describe(PI_MONOCHROME2, 1, 16, 8, 7, 100, 50), 1 + 32, 2, 16, 200},
        {OP_WAVELET_COMPRESS, Describe(PI_MONOCHROME1, 1, 16, 10, 9, 100, 50), 1 + 32, 2, 10, 200},
        {OP_WAVELET_EXPAND, Describe(PI_RGB, 3, 8, 8, 7, 100, 50), 1 + 8, 4, 24, 300},
        {OP_JPEG_LOSSLESS_COMPRESS, Describe(PI_YBR_FULL, 3, 8, 8, 7, 100, 50), 1 + 8, 14, 24, 300},
        {OP_JPEG_LOSSLESS_EXPAND, Describe(PI_YBR_FULL_422, 3, 8, 8, 7, 100, 50), 1 + 8, 0, 24, 300},
        {OP_JPEG_LOSSLESS_EXPAND, Describe(PI_PALETTE_COLOR, 1, 8, 8, 7, 100, 50), 1 + 8, 2, 8, 100},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + PhotoInterpToString(c.meta.m_ePhotoInterp).ToUtf8());
        CCodecPegasus pic(c.op, 0, 0);
        pic.SetRegion(c.meta);
        const REGION* region = pic.GetRegion();
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->flags, c.flags);
        EXPECT_EQ(region->colourKind, c.colourKind);
        EXPECT_EQ(region->bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(region->width, 100);
        EXPECT_EQ(region->height, 50);
        EXPECT_EQ(region->rowBytes, c.rowBytes);
    }
    CCodecPegasus lossy(OP_JPEG_EXPAND, 0, 0);
    lossy.SetRegion(signedCt);
    EXPECT_EQ(lossy.GetRegion(), nullptr);
}

TEST(CodecPegasus, ChunksSplitTheImageEvenlyInMultiplesOf32) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    CCodecPegasus pic(OP_WAVELET_COMPRESS, 0, 0);
    pic.SetChunking(CSize(64, 64), 3, CSize(1000, 500));
    EXPECT_EQ(pic.GetBlock().wavelet.chunkMode, 3);
    EXPECT_EQ(pic.GetBlock().wavelet.chunkWidth, 64);
    EXPECT_EQ(pic.GetBlock().wavelet.chunkHeight, 64);
    EXPECT_EQ(pic.GetBlock().wavelet.progressiveSlices, 3);
    EXPECT_EQ(log.Logged(11645), std::vector<std::string>{"wavelet (progressive): ChunkProgSlices = 3"});
    EXPECT_EQ(log.Logged(11646), std::vector<std::string>{"Wavelet: ChunkX = 64 (64) ChunkY = 64 (64)"});

    CCodecPegasus wide(OP_WAVELET_COMPRESS, 0, 0);
    // 1000 in 4 pieces of 250, rounded up to 256; 500 in 6 pieces of 84, rounded up to 96.
    wide.SetChunking(CSize(300, 100), 0, CSize(1000, 500));
    EXPECT_EQ(wide.GetBlock().wavelet.chunkWidth, 256);
    EXPECT_EQ(wide.GetBlock().wavelet.chunkHeight, 96);
    EXPECT_EQ(wide.GetBlock().wavelet.progressiveSlices, 0);

    CCodecPegasus refused(OP_WAVELET_COMPRESS, 0, 0);
    refused.SetChunking(CSize(32, 600), 0, CSize(1000, 500));
    refused.SetChunking(CSize(0, 0), 0, CSize(1000, 500));
    EXPECT_EQ(refused.GetBlock().wavelet.chunkMode, 0);
    EXPECT_EQ(refused.GetBlock().wavelet.chunkWidth, 0);
    EXPECT_EQ(log.Logged(11647),
              std::vector<std::string>{"Wavelet: Chunking: None, because of too small chunk dimensions (32, 600)"});
    EXPECT_EQ(log.Logged(11648), std::vector<std::string>{"Wavelet: Chunking: None"});
}

TEST(CodecPegasus, EncodabilityRefusesWithOneLineEach) {
    const CCodecInfo info(L"Probe", L"1.0", false, CGUID(L"1.2.3"), CCodecInfo::CAPABILITY_STANDARD, false);
    CCodecMetaData perPlane = Describe(PI_RGB, 3, 8, 8, 7, 64, 64);
    perPlane.m_bPerPlane = true;
    const struct {
        CCodecMetaData meta;
        int id; // 0: accepted
        const char* text;
    } cases[] = {
        {Describe(PI_MONOCHROME2, 1, 16, 12, 15, 64, 64), 13509, "Probe: encoding: cannot compress, low bit is not 0"},
        {Describe(PI_MONOCHROME2, 1, 16, 12, 11, 64, 64), 0, ""},
        {Describe(PI_MONOCHROME1, 1, 16, 16, 15, 64, 64), 0, ""},
        {Describe(PI_MONOCHROME2, 1, 8, 1, 0, 64, 64), 11639,
         "Probe: encoding: (monochrome) bits stored must be 2-16 (is 1)"},
        {Describe(PI_RGB, 3, 8, 8, 7, 64, 64), 0, ""},
        {perPlane, 11643, "Probe: encoding: (RGB) planar configuration must be per pixel (is per plane)"},
        {Describe(PI_RGB, 3, 16, 16, 15, 64, 64), 11640, "Probe: encoding: (RGB) bits allocated must be 8 (is 16)"},
        {Describe(PI_RGB, 3, 8, 7, 6, 64, 64), 11641, "Probe: encoding: (RGB) bits stored must be 8 (is 7)"},
        {Describe(PI_YBR_FULL, 3, 8, 8, 7, 64, 64), 11644,
         "Probe: encoding: photometric interpretation must be MONOCHROME1, MONOCHROME2 or RGB (is YBR_FULL)"},
    };
    for (const auto& c : cases) {
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log");
        EXPECT_EQ(CCodecPegasus::CanEncode(info, c.meta), c.id == 0) << c.text;
        if (c.id) {
            EXPECT_EQ(log.Logged(c.id), std::vector<std::string>{c.text});
        }
    }
    // The bit layout of RGB is checked in its own order: high bit last.
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    CCodecMetaData highBit = Describe(PI_RGB, 3, 8, 8, 7, 64, 64);
    highBit.m_nHighBit = 6;
    EXPECT_FALSE(CCodecPegasus::CanEncodeRGBBitConfiguration(info, highBit));
    EXPECT_EQ(log.Logged(11642), std::vector<std::string>{"Probe: encoding: (RGB) high bit must be 7 (is 6)"});
}

TEST(CodecPegasus, HeaderCheckComparesTheStreamWithItsDescription) {
    const CCodecMetaData meta = Describe(PI_MONOCHROME2, 1, 8, 8, 7, 64, 48);
    const CFileStore jpeg = Encode(Gradient(64, 48), meta, 64 * 48);
    CCodecPegasus pic(OP_JPEG_EXPAND, 0, 0);
    EXPECT_NO_THROW(pic.CheckHeaderX(BI_JPEG_CODE, jpeg, meta, nullptr));
    try {
        pic.CheckHeaderX(BI_WAVE, jpeg, meta, nullptr);
        ADD_FAILURE();
    } catch (const CCodecException& e) {
        EXPECT_EQ(e.GetMessage(), L"bad header, image type 'JPEG'");
    }
    CCodecMetaData taller = meta;
    taller.m_size.cy = 49;
    try {
        pic.CheckHeaderX(BI_JPEG_CODE, jpeg, taller, nullptr);
        ADD_FAILURE();
    } catch (const CCodecException& e) {
        EXPECT_EQ(e.GetMessage(), L"Decoded header (H:48, W:64, Bits:8) does not match metadata: size = (64,49), "
                                  L"photo interpretation = MONOCHROME2, spp = 1, allocated = 8, stored = 8, high = 7, "
                                  L"per pixel, unsigned");
    }
    try {
        pic.CheckHeaderX(BI_JPEG_CODE, Store("no JPEG here"), meta, nullptr);
        ADD_FAILURE();
    } catch (const CCodecException& e) {
        EXPECT_EQ(e.GetMessage(), L"PegasusQuery failed");
    }
}

TEST(CodecPegasus, AnOutputAreaTooSmallIsDoubledOnce) {
    const CCodecMetaData meta = Describe(PI_MONOCHROME2, 1, 8, 8, 7, 64, 64);
    const std::string pixels = Gradient(64, 64);
    const UINT size = Encode(pixels, meta, 64 * 64).GetLength();
    ASSERT_GT(size, 100u);
    // Room for 0.6 of the stream: the doubled area holds it.
    const CFileStore retried = Encode(pixels, meta, size * 6 / 10);
    EXPECT_EQ(retried.GetLength(), size);
    try {
        Encode(pixels, meta, 4);
        ADD_FAILURE();
    } catch (const CCodecException& e) {
        EXPECT_EQ(e.GetMessage(), L"Compression: Compress failed, output too large");
    }
}

TEST(CodecPegasus, LayerFailuresBecomeCodecExceptions) {
    const CCodecMetaData meta = Describe(PI_MONOCHROME2, 1, 8, 8, 7, 64, 64);
    const std::string stream = NCodecTest::Bytes(Encode(Gradient(64, 64), meta, 64 * 64, 100));
    CCodecMetaData wider = meta;
    wider.m_size.cx = 65;
    const struct {
        DWORD op;
        CCodecMetaData meta;
        std::string input;
        int status;
    } cases[] = {
        {OP_JPEG_EXPAND, meta, "no JPEG", ERR_NOT_JPEG},
        // A stream cut inside its scan is an error, not an image with a grey end.
        {OP_JPEG_EXPAND, meta, stream.substr(0, stream.size() * 2 / 3), ERR_TRUNCATED},
        // A frame header that contradicts the description.
        {OP_JPEG_EXPAND, wider, stream, ERR_HEADER_MISMATCH},
        {OP_WAVELET_COMPRESS, meta, Gradient(64, 64), ERR_NOT_AVAILABLE},
        {OP_JPEG_COMPRESS, meta, Gradient(64, 63), ERR_SHORT_INPUT},
    };
    for (const auto& c : cases) {
        CCodecPegasus pic(c.op, 0, 0);
        if (c.op == OP_JPEG_EXPAND) pic.SetJpegLossyDecompression(c.meta);
        if (c.op == OP_JPEG_COMPRESS) pic.SetJpegLossyCompression(75, c.meta);
        CFileStore out = CFileStore::CreateMemory(70 * 64);
        try {
            pic.CallPegasusX(&out, Store(c.input), nullptr);
            ADD_FAILURE() << c.status;
        } catch (const CCodecException& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8(),
                      "Compression: Error reported while compressing (pegasus) status:" + std::to_string(c.status));
        }
    }
}

TEST(CodecPegasus, PicFlagsAreReadAndStoredPerOperation) {
    EXPECT_EQ(CCodecPegasus::ReadPicFlags(64010, 0x1234), 0x1234u);
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"Compression\\Pegasus\\64010", false));
    DWORD stored = 0;
    ASSERT_TRUE(key.GetTagDWORD(&stored, L"PicFlags"));
    EXPECT_EQ(stored, 0x1234u);
    // The stored value wins over a new default.
    EXPECT_EQ(CCodecPegasus::ReadPicFlags(64010, 0x99), 0x1234u);
}

TEST(CodecPegasus, TheLayerAnswersWhatItOffers) {
    EXPECT_FALSE(CCodecPegasus::GetVersion().IsEmpty());
    const CCodecMetaData meta = Describe(PI_MONOCHROME2, 1, 8, 8, 7, 64, 64);
    CCodecPegasus pic(OP_JPEG_COMPRESS, 0, 0);
    pic.SetJpegLossyCompression(75, meta);
    CFileStore out = CFileStore::CreateMemory(64 * 64);
    pic.CallPegasusX(&out, Store(Gradient(64, 64)), nullptr);
    EXPECT_EQ(pic.GetPicVer(), 1u);
}

} // namespace
