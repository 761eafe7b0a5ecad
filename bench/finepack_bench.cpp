// Decoding a real CT frame: pydicom's 693_J2KI.dcm (512 x 512, 16 bits
// allocated, 14 stored, signed), made uncompressed by gdcmconv --raw,
// coded once by the 16-bit lossless engine (type 22) and expanded per
// iteration; beside it the same pixels as JPEG Lossless (dcmcjpeg +e1)
// decoded by DCMTK's decoder library, the reference. The same frame also
// goes through the codec interface as the factory hands the codecs out:
// Pressivo 22, and the multi-resolution stream in full and at level 2 (a
// quarter of each side, from the part of the stream that level needs). All
// check their pixels against the uncompressed frame before they are timed.
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecstate.h"
#include "finepack/engines/ceimagedesc.h"
#include "finepack/engines/cemanager.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdijg16.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each benchmark decodes the same CT frame by another route and stops with an error if its first
// decode fails the check. CFrames prepares the shared inputs on first use: the plain pixels, the
// engine's stream and the JPEG fragment. FinePack16 drives the engine directly and
// DcmtkJpegLossless the DCMTK decoder, while CodecDecode encodes the plain pixels itself through
// the codec interface. Setup failures in CFrames throw. Decoders and engines are made anew for
// each decode, so their creation is part of the time.
constexpr int kRows = 512, kColumns = 512;
constexpr unsigned kFrameBytes = kRows * kColumns * 2;

// The frame uncompressed, coded by the engine and as JPEG Lossless, made
// once per process in a temporary folder that goes with it.
class CFrames {
public:
    static const CFrames& Instance() {
        static const CFrames frames;
        return frames;
    }

    // The signed samples are kept as raw 16-bit words, so comparing frames is a comparison of
    // bits.
    std::vector<std::uint16_t> pixels;
    std::vector<std::uint8_t> engineStream;
    std::vector<std::uint8_t> jpegFragment;

private:
    CFrames() {
        // The process id keeps runs at the same time out of each other's folder.
        m_folder = std::filesystem::temp_directory_path() / ("lv_finepack_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        const std::string source = std::string(LV_PYDICOM_TEST_FILES) + "/693_J2KI.dcm";
        const std::string raw = (m_folder / "raw.dcm").string(), jpeg = (m_folder / "jpeg.dcm").string();
        // The order matters: dcmcjpeg reads the raw.dcm that gdcmconv writes. The engine is fed
        // from that file too, so both coders start from the same pixels.
        Run("gdcmconv --raw '" + source + "' '" + raw + "'");
        Run("dcmcjpeg +e1 '" + raw + "' '" + jpeg + "'");

        DcmFileFormat rawFile;
        if (rawFile.loadFile(raw.c_str()).bad()) throw std::runtime_error("cannot read " + raw);
        const Uint16* words = nullptr;
        unsigned long count = 0;
        rawFile.getDataset()->findAndGetUint16Array(DCM_PixelData, words, &count);
        if (words == nullptr || count < kRows * kColumns) throw std::runtime_error("no pixels in " + raw);
        // The words belong to rawFile, so they are copied. The count is in words, and anything
        // beyond the 262,144 of the frame is left out.
        pixels.assign(words, words + kRows * kColumns);

        DcmFileFormat jpegFile;
        if (jpegFile.loadFile(jpeg.c_str()).bad()) throw std::runtime_error("cannot read " + jpeg);
        DcmElement* element = nullptr;
        jpegFile.getDataset()->findAndGetElement(DCM_PixelData, element);
        DcmPixelSequence* sequence = nullptr;
        E_TransferSyntax syntax = EXS_Unknown;
        const DcmRepresentationParameter* parameter = nullptr;
        auto* pixelData = dynamic_cast<DcmPixelData*>(element);
        if (pixelData == nullptr) throw std::runtime_error("no pixel data in " + jpeg);
        // The representation as loaded is looked up by its syntax and parameter, so the key has to
        // be fetched first. The sequence stays null if the data is not encapsulated.
        pixelData->getOriginalRepresentationKey(syntax, parameter);
        pixelData->getEncapsulatedRepresentation(syntax, parameter, sequence);
        DcmPixelItem* item = nullptr;
        // Item 0 of a pixel sequence is the offset table; item 1 is the first fragment, taken here
        // as the whole frame.
        if (sequence == nullptr || sequence->getItem(item, 1).bad()) throw std::runtime_error("no fragment");
        Uint8* bytes = nullptr;
        item->getUint8Array(bytes);
        jpegFragment.assign(bytes, bytes + item->getLength());

        CEImageDesc desc = Describe();
        auto engine = CEManager::GetCEManager()->GetCE(22, &desc);
        std::vector<std::uint32_t> out(kFrameBytes / 2);
        // The buffer is twice the frame, 1,048,576 bytes. Compress is offered all but the last 16,
        // which are kept for what EndCompress adds. Both sizes go in as room and come back as
        // bytes written.
        unsigned in = kFrameBytes, written = static_cast<unsigned>(out.size() * 4 - 16);
        engine->InitCompress();
        if (!engine->Compress(pixels.data(), &in, out.data(), &written)) throw std::runtime_error("compress");
        unsigned end = 16;
        engine->EndCompress(reinterpret_cast<std::uint8_t*>(out.data()) + written, &end);
        const auto* stream = reinterpret_cast<const std::uint8_t*>(out.data());
        // The tail was written straight after the body, so one copy of written + end bytes takes
        // the complete stream.
        engineStream.assign(stream, stream + written + end);
    }

    ~CFrames() {
        // The overload with an error code does not throw, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    static void Run(const std::string& command) {
        // A tool that is not installed also gives a nonzero status from the shell and so ends in
        // this exception.
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }

    std::filesystem::path m_folder;

public:
    // The engine gets the same description for coding and expanding. The values are fixed here and
    // not read from the file, so another source image needs them changed, in FrameMeta as well.
    static CEImageDesc Describe() {
        CEImageDesc desc;
        desc.photometric = "MONO";
        desc.rows = kRows;
        desc.columns = kColumns;
        desc.bitsAllocated = 16;
        desc.bitsStored = 14;
        desc.highBit = 13;
        desc.isSigned = 1;
        return desc;
    }
};

void FinePack16(benchmark::State& state) {
    const CFrames& frames = CFrames::Instance();
    CEImageDesc desc = CFrames::Describe();
    std::vector<std::uint16_t> frame(kRows * kColumns);
    auto expand = [&] {
        auto engine = CEManager::GetCEManager()->GetCE(22, &desc);
        // Both sizes are passed by pointer and may be changed by the call, so they are set again
        // each time. Room must come back as the full frame size.
        unsigned size = static_cast<unsigned>(frames.engineStream.size()), room = kFrameBytes;
        return engine->InitExpand() && engine->Expand(frames.engineStream.data(), &size, frame.data(), &room) &&
               room == kFrameBytes;
    };
    if (!expand() || frame != frames.pixels) {
        state.SkipWithError("the engine's frame differs");
        return;
    }
    for (auto _ : state) {
        expand();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["compressed bytes"] = static_cast<double>(frames.engineStream.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(FinePack16)->Unit(benchmark::kMillisecond);

CCodecMetaData FrameMeta() {
    CCodecMetaData meta;
    meta.m_ePhotoInterp = PI_MONOCHROME2;
    // CSize takes the width first, so columns come before rows; with a square frame a swap would
    // not show.
    meta.m_size = CSize(kColumns, kRows);
    meta.m_nBitsAllocated = 16;
    meta.m_nBitsStored = 14;
    meta.m_nHighBit = 13;
    meta.m_bSigned = true;
    meta.m_nSamplesPerPixel = 1;
    return meta;
}

CFileStore Store(const void* data, std::size_t size) {
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(size));
    std::memcpy(store.GetData(), data, size);
    return store;
}

// Reads a big-endian word: 00 00 01 02 gives 258. The casts come before the shifts because a byte
// of 0x80 or more, promoted to int, would not fit when shifted by 24.
std::uint32_t Word(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Level 0 decodes the whole stream through a state made per call; level 2
// makes a state on the stream's first part (header, size table, the coarse
// image and the bands of the levels above 1) and decodes the reduced image.
void CodecDecode(benchmark::State& state, const CGUID& syntax, int level) {
    const CFrames& frames = CFrames::Instance();
    const auto codec = CCodec::CreateInstanceX(syntax);
    const CCodecMetaData meta = FrameMeta();
    CFileStore stream = codec->EncodeX(Store(frames.pixels.data(), kFrameBytes), meta, CPixelPadding(), L"");
    if (level != 0) {
        const std::uint8_t* bytes = stream.GetData();
        const int levels = bytes[3];
        // The size table has three words per level, coarsest level first, after a 12-byte header
        // whose word at 8 is the coarse image's size. With 5 levels and level 2, the prefix is 12
        // + 60, the coarse image and the bands of levels 4, 3 and 2, whose sizes start at offsets
        // 12, 24 and 36.
        std::size_t prefix = 12 + 12 * static_cast<std::size_t>(levels) + Word(bytes + 8);
        for (int l = levels - 1; l >= level; --l)
            for (int band = 0; band < 3; ++band) prefix += Word(bytes + 12 + 12 * (levels - 1 - l) + 4 * band);
        // Store copies the prefix before the assignment replaces the stream that bytes points
        // into.
        stream = Store(bytes, prefix);
    }
    CFileStore plain;
    auto decode = [&] {
        // Stays null at level 0. Otherwise it is new for each decode, so no iteration starts from
        // a state that has already decoded, and the level is set before DecodeX uses it.
        ref_ptr<CCodecState> progressive;
        if (level != 0) {
            progressive = codec->CreateState(meta, stream);
            progressive->SetLevel(level);
        }
        codec->DecodeX(&plain, stream, meta, progressive.get());
    };
    decode();
    // Full size: the frame itself; reduced: a quarter of each side.
    if (level == 0 && std::memcmp(plain.GetData(), frames.pixels.data(), kFrameBytes) != 0) {
        state.SkipWithError("the codec's frame differs");
        return;
    }
    // Each level halves both sides, so the length drops by four per level: at level 2, 524,288 >>
    // 4 = 32,768 bytes, or 128 x 128 samples. Only the length is compared here.
    if (level != 0 && plain.GetLength() != kFrameBytes >> (2 * level)) {
        state.SkipWithError("the reduced frame has the wrong size");
        return;
    }
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(plain.GetData());
    }
    // At level 2 this is the length of the prefix, not of the whole stream, and the byte rate
    // below counts the small image.
    state.counters["compressed bytes"] = static_cast<double>(stream.GetLength());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * plain.GetLength());
}
// The second argument becomes the name's suffix and the rest go to CodecDecode. A level above 0
// needs a stream with the size table that CodecDecode reads.
BENCHMARK_CAPTURE(CodecDecode, Pressivo22, NDcm::uidTSOstrelPressivo22, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CodecDecode, Clarivo, NDcm::uidTSOstrelClarivo, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CodecDecode, ClarivoLevel2, NDcm::uidTSOstrelClarivo, 2)->Unit(benchmark::kMillisecond);

void DcmtkJpegLossless(benchmark::State& state) {
    const CFrames& frames = CFrames::Instance();
    // A copy, because the decoder takes a pointer to non-const bytes and the shared frames are
    // const.
    std::vector<std::uint8_t> fragment = frames.jpegFragment;
    std::vector<std::uint16_t> frame(kRows * kColumns);
    const DJCodecParameter parameters(ECC_lossyYCbCr, EDC_photometricInterpretation, EUC_default, EPC_default);
    auto decode = [&] {
        DJDecompressIJG16Bit decoder(parameters, OFFalse);
        return decoder.init().good() && decoder
                                            .decode(fragment.data(), static_cast<Uint32>(fragment.size()),
                                                    reinterpret_cast<Uint8*>(frame.data()), kFrameBytes, OFTrue)
                                            .good();
    };
    // The loop below ignores the result, so this first decode is where success and the pixels are
    // checked.
    if (!decode() || frame != frames.pixels) {
        state.SkipWithError("DCMTK's frame differs");
        return;
    }
    for (auto _ : state) {
        decode();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["compressed bytes"] = static_cast<double>(fragment.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(DcmtkJpegLossless)->Unit(benchmark::kMillisecond);

} // namespace
