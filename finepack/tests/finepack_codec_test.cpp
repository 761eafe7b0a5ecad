// The FinePack plug-in through the codec interface: the six codecs that the
// factory finds, the compression ids, what each codec accepts and the log
// lines of its refusals, pydicom's images encoded and decoded back to
// pydicom's pixels, and progressive decoding of the multi-resolution stream
// checked against numpy.
#include "basecraft/guidts.h"
#include "codec/codecexception.h"
#include "codec/codectype.h"
#include "finepack/ceutil.h"
#include "finepack/finepackcodec.h"
#include "finepack_test_util.h"
#include "platform/module.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace NFinePackTest;

namespace {

// Runs images and broken streams through codecs that the factory makes, and compares pixels,
// sizes, message texts and log lines with exact expectations. Most tests take the same path: Meta
// describes the image, Encode wraps the pixels in a store and returns the stream as a string, and
// Decode turns it back so that strings can be compared. Progressive tests add a state made from
// the first part of a stream; bytes are appended to it in order before the next decode. The tests
// share only the helpers and these two folder names, so they can run in any order.
const std::string kCases = LV_ENGINE_CASES;
const std::string kProgressive = LV_CODEC_CASES;

// The high bit is derived as stored - 1, so 12 stored bits give high bit 11. The defaults describe
// one grey sample per pixel; a colour case has to pass the photometric interpretation, the sample
// count and the plane layout together.
CCodecMetaData Meta(int width, int height, int allocated, int stored, bool isSigned,
                    EPhotoInterp photo = PI_MONOCHROME2, int samples = 1, bool perPlane = false) {
    CCodecMetaData meta;
    meta.m_ePhotoInterp = photo;
    meta.m_size = CSize(width, height);
    meta.m_nBitsAllocated = allocated;
    meta.m_nBitsStored = stored;
    meta.m_nHighBit = stored - 1;
    meta.m_bSigned = isSigned;
    meta.m_nSamplesPerPixel = samples;
    meta.m_bPerPlane = perPlane;
    return meta;
}

// Three samples mean RGB by plane, because LoadCase delivers colour pixels as planes. Any other
// sample count is described as MONOCHROME2, whatever the source image was.
CCodecMetaData Meta(const SImage& image) {
    return Meta(image.columns, image.rows, image.allocated, image.stored, image.isSigned,
                image.samples == 3 ? PI_RGB : PI_MONOCHROME2, image.samples, image.samples == 3);
}

CFileStore Store(const std::string& bytes) {
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(bytes.size()));
    // With no bytes there is nothing to copy, and the guard keeps memcpy from being handed the
    // data pointer of a store of length zero.
    if (!bytes.empty()) std::memcpy(store.GetData(), bytes.data(), bytes.size());
    return store;
}

// The length is passed explicitly, since pixels and streams contain zero bytes that would end a C
// string early.
std::string Bytes(const CFileStore& store) {
    return std::string(reinterpret_cast<const char*>(store.GetData()), store.GetLength());
}

std::unique_ptr<CCodec> Codec(const CGUID& syntax) { return CCodec::CreateInstanceX(syntax); }

// With a state, the pixels come from the bytes the state has collected: the progressive test
// passes the whole stream here and still expects the coarse image. Without one, the stream
// argument is decoded.
std::string Decode(const CCodec& codec, const std::string& stream, const CCodecMetaData& meta,
                   CCodecState* state = nullptr) {
    CFileStore out;
    codec.DecodeX(&out, Store(stream), meta, state);
    return Bytes(out);
}

std::string Encode(const CCodec& codec, const std::string& pixels, const CCodecMetaData& meta,
                   const wchar_t* params = L"") {
    return Bytes(codec.EncodeX(Store(pixels), meta, CPixelPadding(), params));
}

// The exception's own text: "<codec>: <message>", without the class name.
std::string Message(const CGException& e) {
    const std::string text = e.ToString().ToUtf8();
    // Only the first ": " is cut at, so the colon between the codec's name and its message
    // survives. Text that does not start with "class " is returned unchanged.
    return text.rfind("class ", 0) == 0 ? text.substr(text.find(": ") + 2) : text;
}

// Reads a big-endian 32-bit value; bytes 00 00 01 02 give 258. Each char goes through unsigned
// char first, or a byte of 0x80 and above would be sign-extended and spoil the higher bits. The
// string must reach at least to at + 3.
std::uint32_t Word(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<unsigned char>(s[at + 3]);
}

// A smooth 16-bit image of any size.
std::string Ramp(int width, int height) {
    std::string bytes;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // The remainder keeps values within 0 to 2999, so they fit the 12 stored bits the
            // callers declare. Row 512, column 999 gives 2560 + 2997 + 10 = 5567, which wraps to
            // 2567 and is written low byte first as 07 0A.
            const int v = (r * 5 + c * 3 + (r * c) % 11) % 3000;
            bytes += static_cast<char>(v & 0xFF);
            bytes += static_cast<char>(v >> 8);
        }
    return bytes;
}

TEST(FinePack, TheModuleOffersSixCodecs) {
    const std::pair<CGUID, const char*> codecs[] = {
        {NDcm::uidTSOstrelClarivo, "Clarivo v1.0 (lossless)"},
        {NDcm::uidTSOstrelPressivo20, "Pressivo20 v1.0 (lossless)"},
        {NDcm::uidTSOstrelPressivo21, "Pressivo21 v1.0 (lossless)"},
        {NDcm::uidTSOstrelPressivo22, "Pressivo22 v1.0 (lossless)"},
        {NDcm::uidTSOstrelPressivo23, "Pressivo23 v1.0 (lossless)"},
        {NDcm::uidTSOstrelPressivo29, "Pressivo29 v1.0 (lossless)"},
    };
    for (const auto& [syntax, text] : codecs) {
        const auto codec = Codec(syntax);
        EXPECT_EQ(codec->GetInfo().ToString().ToUtf8(), text);
        EXPECT_TRUE(codec->GetTransferSyntax() == syntax);
        EXPECT_TRUE(codec->IsLossless());
        EXPECT_FALSE(codec->IsIdentity());
        // A clone must carry the same codec identity, not fall back to some default of the shared
        // codec type.
        EXPECT_EQ(codec->Clone()->GetInfo().ToString().ToUtf8(), text);
        EXPECT_EQ(codec->GetInfo().GetCapability(), CCodecInfo::CAPABILITY_STANDARD);
        // Only the multi-resolution codec decodes progressively.
        const auto state = codec->CreateState(Meta(128, 128, 16, 12, false), CFileStore());
        // The cast gives null both for a null state and for a state of another type, so the check
        // does not depend on which of the two the other codecs return. The type of the state is
        // settled even though the store holds no bytes yet.
        EXPECT_EQ(dynamic_cast<CCodecStateClarivo*>(state.get()) != nullptr, syntax == NDcm::uidTSOstrelClarivo);
    }
}

// The factory loads the plug-in by path; the PACS client links it. Both
// reach one library with one codec type.
TEST(FinePack, LinkedAndLoadedItIsOneLibrary) {
    const CString path = CString::FromUtf8(LV_FINEPACK_MODULE);
    // One address comes from a function this test links, the other from an info object reached
    // through the factory. If the plug-in had been loaded from a second file, the two module names
    // would differ.
    EXPECT_EQ(
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&NCEUtil::NorvixCompressionIdToTransferSyntax))
            .ToUtf8(),
        NPlat::GetModuleFileNameOfAddress(&CCodec::CreateInstance(NDcm::uidTSOstrelClarivo)->GetInfo()).ToUtf8());
    HINSTANCE module = NPlat::LoadLibrary(path);
    ASSERT_NE(module, nullptr) << NPlat::LastLoadError().ToUtf8();
    const auto entry = reinterpret_cast<PFNGetCodecType>(NPlat::GetProcAddress(module, "GetCodecType"));
    ASSERT_NE(entry, nullptr);
    const CCodecType* type = entry();
    // Asking twice must give the same pointer: the module hands out one codec type and does not
    // build one for each call.
    EXPECT_EQ(type, entry());
    EXPECT_EQ(type->GetName().ToUtf8(), "Clarivo/Pressivo");
    // Addresses are compared, not contents. Two separately created codecs have to refer to the
    // same info object, which also shows that the explicit load did not bring in a second copy of
    // the library's data.
    EXPECT_EQ(&type->CreateInstance(NDcm::uidTSOstrelPressivo22)->GetInfo(),
              &CCodec::CreateInstance(NDcm::uidTSOstrelPressivo22)->GetInfo());
    // Released only after the last use of entry and type, which were both obtained from this
    // module.
    NPlat::FreeLibrary(module);
}

TEST(FinePack, CompressionIdsAndTransferSyntaxes) {
    struct SMetaCase {
        CCodecMetaData meta;
        cr_ex_type id;
    };
    // For one sample the id follows from allocated bits and sign: unsigned 16 gives 20, signed 16
    // gives 22, unsigned 8 gives 21 and signed 8 gives 23; signed 12 allocated goes with 22. RGB
    // by plane gives 29 at either depth, while interleaved 8-bit colour gives 21 whatever its
    // photometric interpretation.
    const SMetaCase fromMeta[] = {
        {Meta(64, 64, 16, 12, false), crexPressivo20},
        {Meta(64, 64, 16, 12, true), crexPressivo22},
        {Meta(64, 64, 16, 12, false, PI_MONOCHROME1), crexPressivo20},
        {Meta(64, 64, 8, 8, false, PI_PALETTE_COLOR), crexPressivo21},
        {Meta(64, 64, 8, 8, true), crexPressivo23},
        {Meta(64, 64, 12, 12, true), crexPressivo22},
        {Meta(64, 64, 8, 8, false, PI_RGB, 3, true), crexPressivo29},
        {Meta(64, 64, 16, 16, false, PI_RGB, 3, true), crexPressivo29},
        {Meta(64, 64, 8, 8, false, PI_RGB, 3, false), crexPressivo21},
        {Meta(64, 64, 8, 8, false, PI_YBR_FULL, 3, false), crexPressivo21},
        {Meta(64, 64, 8, 8, false, PI_HSV, 3, false), crexPressivo21},
    };
    for (const SMetaCase& c : fromMeta) EXPECT_EQ(NCEUtil::GetNorvixCompressionIdFromMetaData(c.meta), c.id);

    // The ids are not contiguous, and the last part of the UID is not always the id: 27 ends in
    // 27.1, and 0, 17 and 51 map to standard DICOM syntaxes.
    const std::pair<int, const char*> syntaxes[] = {
        {0, "1.2.840.10008.1.2.2"},        {17, "1.2.840.10008.1.2.4.50"},    {20, "1.2.999.31.4107.4.5.20.20"},
        {21, "1.2.999.31.4107.4.5.20.21"}, {22, "1.2.999.31.4107.4.5.20.22"}, {23, "1.2.999.31.4107.4.5.20.23"},
        {27, "1.2.999.31.4107.4.5.27.1"},  {29, "1.2.999.31.4107.4.5.20.29"}, {51, "1.2.840.10008.1.2.4.100"},
    };
    for (const auto& [id, uid] : syntaxes)
        EXPECT_EQ(NCEUtil::NorvixCompressionIdToTransferSyntax(static_cast<cr_ex_type>(id)).ToString().ToUtf8(), uid);
    // 24 lies in a gap between known ids, 1 and 52 sit just beside known ones, and -1 is below
    // them all. Each must throw and name the number, not settle for a neighbour.
    for (const int id : {24, -1, 1, 52}) {
        try {
            NCEUtil::NorvixCompressionIdToTransferSyntax(static_cast<cr_ex_type>(id));
            ADD_FAILURE() << id;
        } catch (const CGInvalidDataException& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8(), "Unknown Norvix Compression type: " + std::to_string(id));
        }
    }
}

// What each codec accepts, and the log line of each refusal.
TEST(FinePack, WhatTheCodecsAcceptAndTheLogLinesOfRefusals) {
    NTest::CTempDir dir;
    // Declared after the directory, so it is destroyed first and the log file's folder outlives
    // the capture.
    NTest::CLogCapture log(dir.Path() + "/log.txt");
    CCodecMetaData overlay = Meta(256, 256, 16, 12, false);
    overlay.m_bOverlay = true;
    struct SCase {
        const CGUID* syntax;
        CCodecMetaData meta;
        // CanEncodeImage is the more lenient question: no row accepts the pixel data and refuses
        // the image, while several do the opposite, such as 8-bit grey for Clarivo.
        bool pixelData, image; // CanEncodePixelData, CanEncodeImage
        // With 0 the log is not looked at for that row, so such a row does not prove that the
        // refusal was silent.
        int logId; // of CanEncodePixelData, 0 for none
        const char* logText;
    };
    // The Clarivo rows walk its limits: 128 on a side passes and 127 fails even when the other
    // side is 4000, and 16385 is too long. Sign and MONOCHROME1 do not matter to it, but 8
    // allocated bits, colour and overlays do. The Pressivo rows show that tiny images pass and
    // that the refusals come from the pixel description.
    const SCase cases[] = {
        {&NDcm::uidTSOstrelClarivo, Meta(128, 128, 16, 12, false), true, true, 0, ""},
        {&NDcm::uidTSOstrelClarivo, Meta(128, 128, 16, 16, true, PI_MONOCHROME1), true, true, 0, ""},
        {&NDcm::uidTSOstrelClarivo, Meta(127, 4000, 16, 12, false), false, false, 13413,
         "Clarivo v1.0 (lossless): image size smaller than 128x128 pixels not supported"},
        {&NDcm::uidTSOstrelClarivo, Meta(64, 64, 16, 16, true), false, false, 13413, ""},
        {&NDcm::uidTSOstrelClarivo, Meta(20000, 200, 16, 12, false), false, false, 0, ""},
        {&NDcm::uidTSOstrelClarivo, Meta(200, 16385, 16, 12, false), false, false, 0, ""},
        {&NDcm::uidTSOstrelClarivo, Meta(256, 256, 8, 8, false), false, true, 13587,
         "Clarivo v1.0 (lossless): only 16 allocated is supported, current image contains 8"},
        {&NDcm::uidTSOstrelClarivo, Meta(256, 256, 8, 8, false, PI_RGB, 3), false, false, 13587, ""},
        {&NDcm::uidTSOstrelClarivo, Meta(256, 256, 16, 16, false, PI_RGB, 3), false, false, 12504,
         "Clarivo v1.0 (lossless): no color support"},
        {&NDcm::uidTSOstrelClarivo, overlay, false, true, 12505, "Clarivo v1.0 (lossless): no overlay support"},
        {&NDcm::uidTSOstrelPressivo20, Meta(64, 64, 16, 12, true), true, true, 0, ""},
        {&NDcm::uidTSOstrelPressivo21, Meta(3, 3, 8, 8, false, PI_RGB, 3, false), true, true, 0, ""},
        {&NDcm::uidTSOstrelPressivo29, Meta(8, 8, 8, 8, false, PI_YBR_FULL, 3, false), true, true, 0, ""},
        {&NDcm::uidTSOstrelPressivo22, Meta(8, 8, 8, 8, false, PI_HSV, 3, false), false, true, 13582,
         "Unsupported photometric interpretation requested HSV"},
        {&NDcm::uidTSOstrelPressivo22, Meta(8, 8, 12, 12, false), false, true, 13583,
         "CEManager cannot determine the crextype"},
        {&NDcm::uidTSOstrelPressivo22, Meta(8, 8, 16, 16, false, PI_RGB, 3, true), false, true, 13583, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        const auto codec = Codec(*c.syntax);
        // Several rows expect the same id and one log serves them all, so the count before the
        // calls marks where this row's lines begin. For the second 13413 row, the line of the
        // first one is already there and must not be taken for the new one.
        const std::size_t before = c.logId != 0 ? log.Logged(c.logId).size() : 0;
        // Asked before CanEncodeImage, because the line at index `before` must be the one this
        // call wrote; the other call may log under the same id.
        EXPECT_EQ(codec->CanEncodePixelData(c.meta), c.pixelData) << i;
        EXPECT_EQ(codec->CanEncodeImage(c.meta), c.image) << i;
        if (c.logId == 0) continue;
        const auto lines = log.Logged(c.logId);
        // Fatal on purpose: without a new line, lines[before] below would read past the end.
        ASSERT_GT(lines.size(), before) << c.logId;
        if (*c.logText != '\0') {
            EXPECT_EQ(lines[before], c.logText);
        }
    }
}

TEST(FinePack, ParametersAreCheckedExactly) {
    const CCodecMetaData meta = Meta(128, 128, 16, 12, false);
    const std::string pixels = Ramp(128, 128);
    const auto clarivo = Codec(NDcm::uidTSOstrelClarivo);
    EXPECT_NO_THROW(Encode(*clarivo, pixels, meta, L"enable-ROI-support"));
    // A different case, a trailing space and an unknown word are all refused, so the option is
    // compared as a whole, with neither trimming nor case folding.
    for (const wchar_t* params : {L"enable-roi-support", L"enable-ROI-support ", L"x"}) {
        try {
            Encode(*clarivo, pixels, meta, params);
            ADD_FAILURE();
        } catch (const CCodecArgumentException& e) {
            const std::string p = CString(params).ToUtf8();
            EXPECT_EQ(Message(e), "Clarivo v1.0 (lossless): \"" + p + "\": Invalid encode params passed: " + p);
        }
    }
    const auto pressivo = Codec(NDcm::uidTSOstrelPressivo20);
    try {
        // The option that Clarivo accepts is still an error here. The text differs from Clarivo's
        // because this codec takes no arguments at all, rather than failing to recognise one.
        Encode(*pressivo, pixels, meta, L"enable-ROI-support");
        ADD_FAILURE();
    } catch (const CCodecArgumentException& e) {
        EXPECT_EQ(Message(e), "Pressivo20 v1.0 (lossless): \"enable-ROI-support\": no arguments expected");
    }
}

// pydicom's images through the factory's codecs, back to pydicom's pixels
// (colour as the file's planes).
TEST(FinePack, PydicomImagesComeBackWhole) {
    struct SCase {
        const char* file;
        const CGUID* syntax;
        const wchar_t* params;
    };
    const SCase cases[] = {
        {"CT_small", &NDcm::uidTSOstrelClarivo, L""},
        {"CT_small", &NDcm::uidTSOstrelClarivo, L"enable-ROI-support"},
        {"CT_small", &NDcm::uidTSOstrelPressivo22, L""},
        {"MR_small", &NDcm::uidTSOstrelPressivo22, L""},
        {"image_dfl", &NDcm::uidTSOstrelPressivo21, L""},
        {"ExplVR_BigEnd", &NDcm::uidTSOstrelPressivo29, L""},
    };
    for (const SCase& c : cases) {
        const SImage image = LoadCase(kCases, c.file);
        const CCodecMetaData meta = Meta(image);
        const auto codec = Codec(*c.syntax);
        EXPECT_TRUE(codec->CanEncodePixelData(meta)) << c.file;
        const std::string stream = Encode(*codec, image.pixels, meta, c.params);
        // Real images have to shrink; growth is the subject of the noise test below.
        EXPECT_LT(stream.size(), image.pixels.size()) << c.file;
        EXPECT_EQ(Decode(*codec, stream, meta), image.pixels) << c.file;
        // Decoded a second time into the store of the first.
        CFileStore out;
        codec->DecodeX(&out, Store(stream), meta, nullptr);
        // The second decode must replace what the store holds. Had it been appended, the result
        // would be twice as long and the comparison would fail.
        codec->DecodeX(&out, Store(stream), meta, nullptr);
        EXPECT_EQ(Bytes(out), image.pixels);
    }
    // The multi-resolution stream wants at least 128 pixels on a side.
    const SImage mr = LoadCase(kCases, "MR_small");
    const auto clarivo = Codec(NDcm::uidTSOstrelClarivo);
    NTest::CTempDir dir;
    // Created after the loop above, so exactly one 13413 line can be expected from the single
    // question that follows.
    NTest::CLogCapture log(dir.Path() + "/log.txt");
    EXPECT_FALSE(clarivo->CanEncodeImage(Meta(mr)));
    EXPECT_EQ(log.Logged(13413).size(), 1u);
    try {
        // Encoding without heeding the refusal must fail by itself with an exception, so a caller
        // that skips CanEncodeImage does not get an unusable stream.
        Encode(*clarivo, mr.pixels, Meta(mr));
        ADD_FAILURE();
    } catch (const CCodecException& e) {
        EXPECT_EQ(Message(e), "Clarivo v1.0 (lossless): Compress failed: Input image dimension too small for "
                              "Multi-Resolution compression");
    }
}

TEST(FinePack, PressivoStreamsThatDoNotFitTheFrameFail) {
    const SImage ct = LoadCase(kCases, "CT_small");
    const CCodecMetaData meta = Meta(ct);
    const std::string stream = Encode(*Codec(NDcm::uidTSOstrelPressivo22), ct.pixels, meta);
    struct SCase {
        const CGUID* syntax;
        std::string stream;
        const char* message;
    };
    std::string newer = stream;
    // The first byte decides whether the decoder knows the stream format; with 2 there, the
    // otherwise intact stream is refused as newer.
    newer[0] = 2;
    // The two cut streams fail differently: four bytes are refused as a source size, while half a
    // stream is only found short as an early end of input.
    const SCase cases[] = {
        // An 8-bit engine takes a 16-bit stream's values as bytes: too few.
        {&NDcm::uidTSOstrelPressivo21, stream, "Pressivo21 v1.0 (lossless): Premature End Of Input Stream"},
        {&NDcm::uidTSOstrelPressivo22, stream.substr(0, stream.size() / 2),
         "Pressivo22 v1.0 (lossless): Premature End Of Input Stream"},
        {&NDcm::uidTSOstrelPressivo22, stream.substr(0, 4), "Pressivo22 v1.0 (lossless): Invalid source buffer size"},
        {&NDcm::uidTSOstrelPressivo22, newer, "Pressivo22 v1.0 (lossless): Newer Compression Stream Encountered"},
    };
    for (const SCase& c : cases) {
        try {
            // The description stays that of the CT image in every case, so the failure comes from
            // the stream or from the choice of codec.
            Decode(*Codec(*c.syntax), c.stream, meta);
            ADD_FAILURE() << c.message;
        } catch (const CCodecException& e) {
            EXPECT_EQ(Message(e), c.message);
        }
    }
}

// Noise does not compress: the result may grow up to the capacity of 1.5
// times the source, which is logged and still returned.
TEST(FinePack, IncompressibleImagesGrowAndSaySo) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir.Path() + "/log.txt");
    // A fixed seed makes the noise, and so the stream sizes, the same on every run.
    std::mt19937 random(7);
    std::string noise(256 * 256 * 2, '\0');
    for (char& b : noise) b = static_cast<char>(random());
    // All 16 bits count as stored and unsigned, so every random pair of bytes is a legal sample.
    const CCodecMetaData meta = Meta(256, 256, 16, 16, false);
    const std::pair<const CGUID*, int> cases[] = {{&NDcm::uidTSOstrelPressivo20, 13588},
                                                  {&NDcm::uidTSOstrelClarivo, 13589}};
    for (const auto& [syntax, id] : cases) {
        const auto codec = Codec(*syntax);
        const std::string stream = Encode(*codec, noise, meta);
        EXPECT_GT(stream.size(), noise.size());
        // For the 131072 source bytes the bound is 196608 + 3 = 196611 bytes.
        EXPECT_LE(stream.size(), noise.size() * 3 / 2 + 3);
        EXPECT_EQ(Decode(*codec, stream, meta), noise);
        const auto lines = log.Logged(id);
        // Each codec logs growth under its own id, so one line is expected for each even though
        // both write to the same log.
        ASSERT_EQ(lines.size(), 1u);
        const char* kind = id == 13588 ? "Pressivo" : "Clarivo";
        EXPECT_EQ(lines[0], std::string("Encoding in ") + kind +
                                " resulted in increased filesize. Source size: " + std::to_string(noise.size()) +
                                " bytes, Destination size: " + std::to_string(stream.size()) + " bytes");
    }
}

// Header, table and coarse code alone: the coarse image at the last level
// and its enlargement at level 0, as numpy computes them; the rest of the
// stream appended gives the image.
TEST(FinePack, ProgressiveDecodingMatchesNumpy) {
    // The second image is described as 8 stored in 16 allocated bits, because Clarivo takes pixel
    // data only with 16 allocated.
    const std::pair<const char*, CCodecMetaData> cases[] = {{"CT_small", Meta(128, 128, 16, 16, true)},
                                                            {"image_dfl", Meta(512, 512, 16, 8, false)}};
    for (const auto& [name, meta] : cases) {
        const std::string source = NTest::ReadFile(kProgressive + "/" + name + ".source");
        const auto codec = Codec(NDcm::uidTSOstrelClarivo);
        const std::string stream = Encode(*codec, source, meta);
        const int levels = stream[3];
        // Byte 3 holds the number of levels and the word at byte 8 the length of the coarse code.
        // Header and table take 12 bytes plus 12 for each level, so three levels put the coarse
        // code at byte 48 and the prefix ends at 48 plus its length.
        const std::size_t prefix = 12 + 12 * static_cast<std::size_t>(levels) + Word(stream, 8);
        ref_ptr<CCodecState> state = codec->CreateState(meta, Store(stream.substr(0, prefix)));
        state->SetLevel(levels);
        EXPECT_EQ(Decode(*codec, stream, meta, state.get()), NTest::ReadFile(kProgressive + "/" + name + ".coarse"))
            << name;
        // Level 0 asks for the full size while no detail has arrived, so the state has to fill it
        // by enlarging the coarse image.
        state->SetLevel(0);
        EXPECT_EQ(Decode(*codec, stream, meta, state.get()), NTest::ReadFile(kProgressive + "/" + name + ".enlarged"))
            << name;
        // The rest starts exactly where the prefix stopped. The same state then gives the exact
        // image, which shows that the earlier coarse decodes left its data usable.
        EXPECT_TRUE(state->AppendData(Store(stream.substr(prefix))));
        EXPECT_EQ(Decode(*codec, stream, meta, state.get()), source) << name;
    }
}

TEST(FinePack, LevelsFollowTheHalvingRule) {
    const CCodecMetaData meta = Meta(1000, 513, 16, 12, false);
    const std::string pixels = Ramp(1000, 513);
    const auto codec = Codec(NDcm::uidTSOstrelClarivo);
    const std::string stream = Encode(*codec, pixels, meta);
    ref_ptr<CCodecState> state = codec->CreateState(meta, Store(stream));
    state->SetLevel(2);
    // Sides halve rounding up: 1000, 500, 250 and 513, 257, 129. Rounding down would give 128 rows
    // at level 2.
    EXPECT_EQ(state->GetDecodedMetaData(codec.get(), meta).m_size, CSize(250, 129));
    EXPECT_EQ(Decode(*codec, stream, meta, state.get()).size(), 250u * 129u * 2u);

    struct SCase {
        double scale;
        int level;
        CSize size;
    };
    // The suggestion is the coarsest level that is still no smaller than the wanted scale. 0.6
    // stays at level 0 because level 1 is only 0.5; 0.2 takes level 2 (0.25) because level 3 is
    // 0.125. A tiny scale stops at level 3, the last one.
    const SCase cases[] = {{1.0, 0, CSize(1000, 513)}, {0.6, 0, CSize(1000, 513)}, {0.5, 1, CSize(500, 257)},
                           {0.25, 2, CSize(250, 129)}, {0.2, 2, CSize(250, 129)},  {0.001, 3, CSize(125, 65)}};
    for (const SCase& c : cases) {
        // The size goes in as the full image and comes back as that of the suggested level, so
        // each case needs a fresh one.
        CSize size(1000, 513);
        EXPECT_EQ(state->GetSuggestedLevel(c.scale, &size), c.level) << c.scale;
        EXPECT_EQ(size, c.size) << c.scale;
    }
}

// A state that could not start: a truncated stream, another codec's bytes,
// or a stream of another image than the description.
TEST(FinePack, AStateThatCannotStartAnswersNothing) {
    const CCodecMetaData meta = Meta(200, 300, 16, 12, false);
    const std::string stream = Encode(*Codec(NDcm::uidTSOstrelClarivo), Ramp(200, 300), meta);
    const auto codec = Codec(NDcm::uidTSOstrelClarivo);
    // The swapped sides keep the count of 60000 pixels, so comparing byte counts alone would not
    // catch that case. The last three rows differ from the stream only in shape, sign, or colour
    // and samples.
    const std::pair<std::string, CCodecMetaData> cases[] = {
        {stream.substr(0, 30), meta},
        {Encode(*Codec(NDcm::uidTSOstrelPressivo20), Ramp(200, 300), meta), meta},
        {stream, Meta(200, 299, 16, 12, false)},
        {stream, Meta(300, 200, 16, 12, false)},
        {stream, Meta(200, 300, 16, 12, true)},
        {stream, Meta(200, 300, 16, 12, false, PI_HSV, 3)},
    };
    for (const auto& [bytes, description] : cases) {
        // Creating the state does not throw on bad data; the failure shows in what each later call
        // answers.
        ref_ptr<CCodecState> state = codec->CreateState(description, Store(bytes));
        CSize size(200, 300);
        EXPECT_EQ(state->GetSuggestedLevel(0.1, &size), 0);
        // The size must be left as it was passed in, so a caller that ignores the level still
        // holds valid dimensions.
        EXPECT_EQ(size, CSize(200, 300));
        // Room for the whole image and some spare, so a refresh that wrote pixels despite the
        // failure would stay inside the buffer and show up in the result instead of as a crash.
        std::string buffer(200 * 300 * 2 + 64, '\0');
        EXPECT_FALSE(state->RefreshToLevel(buffer.data()));
        // Later data cannot revive such a state, not even the complete stream in the rows where
        // only the description is wrong.
        EXPECT_FALSE(state->AppendData(Store(bytes)));
        // A fragment of length zero means that nothing is lacking, so a state that cannot answer
        // has to throw rather than return one.
        EXPECT_THROW(state->TranslateROIToFragment(0, CRect(0, 0, 10, 10)), CCodecStateException);
        try {
            Decode(*codec, bytes, description, state.get());
            ADD_FAILURE();
        } catch (const CCodecException& e) {
            EXPECT_EQ(Message(e), "Clarivo v1.0 (lossless): Clarivo Decompression failed");
        }
    }
}

// The fragment of a region is exactly what it still lacks: fetched and
// appended, fragment by fragment, the region is whole and needs nothing
// more.
TEST(FinePack, RegionFragmentsAreTheBytesARegionLacks) {
    const CCodecMetaData meta = Meta(1000, 513, 16, 12, false);
    const std::string pixels = Ramp(1000, 513);
    const auto codec = Codec(NDcm::uidTSOstrelClarivo);
    for (const wchar_t* params : {L"", L"enable-ROI-support"}) {
        const std::string stream = Encode(*codec, pixels, meta, params);
        const bool tiled = stream[1] == 1;
        // The tiled table is 22 words, 88 bytes; the plain one is a word plus 12 bytes for each of
        // three levels, 40 bytes. Both begin at byte 8 with the length of the coarse code. The
        // counts hold for 1000 x 513 only and have to change with the image size.
        const std::size_t table = tiled ? 4 * (1 + 1 + 4 + 16) : 4 + 12 * 3;
        const std::size_t prefix = 8 + table + Word(stream, 8);
        ref_ptr<CCodecState> state = codec->CreateState(meta, Store(stream.substr(0, prefix)));
        const CRect region(600, 300, 680, 340);
        std::size_t fetched = 0;
        // A state that kept asking for bytes would leave the loop after 64 rounds and fail the
        // check below it, instead of hanging the test.
        for (int round = 0; round < 64; ++round) {
            // The answer depends on what has been appended so far, so it must be asked again after
            // every fragment rather than collected in advance.
            const CBufferFragment fragment = state->TranslateROIToFragment(0, region);
            if (fragment.m_length == 0) break;
            // Checked first because substr would silently shorten a range that runs past the end,
            // and the state would then be given fewer bytes than it asked for.
            ASSERT_LE(fragment.m_offset + fragment.m_length, stream.size());
            // Without tiles no part can be singled out for a region, so one fragment covers
            // everything after the prefix.
            if (!tiled) {
                EXPECT_EQ(fragment.m_offset, prefix);
                EXPECT_EQ(fragment.m_length, stream.size() - prefix);
            }
            ASSERT_TRUE(state->AppendData(Store(stream.substr(fragment.m_offset, fragment.m_length))));
            fetched += fragment.m_length;
        }
        EXPECT_EQ(state->TranslateROIToFragment(0, region).m_length, 0u);
        if (tiled) {
            // The gain of tiling: a region of 80 x 40 must not cost the whole rest of the stream.
            EXPECT_LT(fetched, stream.size() - prefix);
        }
        const std::string image = Decode(*codec, stream, meta, state.get());
        // Only the region is compared, as pixels outside it may still lack detail. Right and
        // bottom are exclusive: 80 columns of two bytes make the 160 bytes of a row, and row 300
        // starts at (300 * 1000 + 600) * 2 = 601200.
        for (int r = region.top; r < region.bottom; ++r)
            ASSERT_EQ(image.substr(static_cast<std::size_t>(r * 1000 + region.left) * 2, 160),
                      pixels.substr(static_cast<std::size_t>(r * 1000 + region.left) * 2, 160))
                << r;
    }
}

} // namespace
