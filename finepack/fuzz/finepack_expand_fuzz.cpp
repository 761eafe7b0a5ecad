// libFuzzer target over the engines' expansion: any bytes are expanded as a
// stream of each sample engine (in one call and in pieces, which must agree)
// and as a band stream; the same bytes taken as samples must compress and
// expand back unchanged. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh);
// the corpus lives outside the repository.
#include "finepack/engines/bandcoder.h"
#include "finepack/engines/ceimagedesc.h"
#include "finepack/engines/cemanager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kTypes[] = {20, 21, 22, 23, 29};

// Expands the stream into `frame` bytes, `piece` bytes of stream a call;
// answers the bytes written before the stream ended or failed.
std::size_t Expand(MCompressorExpander& engine, const std::uint8_t* data, std::size_t size, std::uint8_t* frame,
                   std::size_t frameSize, std::size_t piece) {
    if (!engine.InitExpand()) return 0;
    std::size_t taken = 0, written = 0;
    while (written < frameSize) {
        unsigned in = static_cast<unsigned>(std::min(piece, size - taken));
        unsigned room = static_cast<unsigned>(frameSize - written);
        const bool ok = engine.Expand(data + taken, &in, frame + written, &room);
        if (engine.GetErrorCode() < 0 || engine.GetErrorCode() > ceDestinationTooSmall) std::abort();
        if (!ok) {
            if (engine.GetErrorCode() == ceEndOfBlocks) written += room;
            break;
        }
        taken += in;
        written += room;
        if (in == 0 && room == 0) break;
    }
    return written;
}

void ExpandAll(int type, CEImageDesc& desc, const std::uint8_t* data, std::size_t size, std::size_t piece) {
    const std::size_t frameSize =
        static_cast<std::size_t>(desc.rows) * desc.columns * (type == 29 ? 3 : 1) * (type % 2 == 0 ? 2 : 1);
    // Whole words, as a 16-bit destination needs.
    std::vector<std::uint16_t> whole(frameSize / 2 + 1), pieces(frameSize / 2 + 1);
    auto* a = reinterpret_cast<std::uint8_t*>(whole.data());
    auto* b = reinterpret_cast<std::uint8_t*>(pieces.data());
    auto engine = CEManager::GetCEManager()->GetCE(type, &desc);
    const std::size_t one = Expand(*engine, data, size, a, frameSize, size);
    const std::size_t many = Expand(*engine, data, size, b, frameSize, piece);
    // What both produced must agree.
    if (std::memcmp(a, b, std::min(one, many)) != 0) std::abort();
}

void RoundTrip(int type, CEImageDesc& desc, const std::uint8_t* data, std::size_t size) {
    const std::size_t sampleBytes = type % 2 == 0 ? 2 : 1;
    const std::size_t frameSize =
        static_cast<std::size_t>(desc.rows) * desc.columns * (type == 29 ? 3 : 1) * sampleBytes;
    if (size < frameSize) return;
    std::vector<std::uint16_t> frame(frameSize / 2 + 1);
    std::memcpy(frame.data(), data, frameSize);
    auto engine = CEManager::GetCEManager()->GetCE(type, &desc);
    std::vector<std::uint32_t> stream(frameSize + 16);
    unsigned in = static_cast<unsigned>(frameSize), written = static_cast<unsigned>(stream.size() * 4 - 16);
    if (!engine->InitCompress() || !engine->Compress(frame.data(), &in, stream.data(), &written)) std::abort();
    unsigned end = 16;
    if (!engine->EndCompress(reinterpret_cast<std::uint8_t*>(stream.data()) + written, &end)) std::abort();
    std::vector<std::uint16_t> back(frameSize / 2 + 1);
    const std::size_t got = Expand(*engine, reinterpret_cast<const std::uint8_t*>(stream.data()), written + end,
                                   reinterpret_cast<std::uint8_t*>(back.data()), frameSize, written + end);
    if (got != frameSize || std::memcmp(back.data(), frame.data(), frameSize) != 0) std::abort();
}

template <class Coefficient>
void Band(const std::uint8_t* data, std::size_t size, int rows, int columns) {
    std::vector<Coefficient> band(static_cast<std::size_t>(rows) * columns);
    std::size_t consumed = 0;
    NCeCoder::DecodeBand(data, size, band.data(), columns, NCeCoder::CBandRect{0, 0, rows, columns}, consumed);
    if (consumed > size) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int rows = data[0] % 48 + 1;
    const int columns = data[1] % 48 + 1;
    const std::size_t piece = data[2] % 29 + 8;
    const int which = data[3] % 8;
    data += 4;
    size -= 4;
    if (which < 5) {
        const int type = kTypes[which];
        CEImageDesc desc;
        desc.photometric = type == 29 ? "RGB" : "MONO";
        desc.rows = rows;
        desc.columns = columns;
        desc.bitsAllocated = desc.bitsStored = type % 2 == 0 ? 16 : 8;
        desc.isSigned = type == 22 || type == 23;
        desc.planar = type == 29;
        ExpandAll(type, desc, data, size, piece);
        RoundTrip(type, desc, data, size);
    } else if (which == 5) {
        Band<std::int16_t>(data, size, rows, columns);
    } else {
        Band<std::int32_t>(data, size, rows, columns);
    }
    return 0;
}
