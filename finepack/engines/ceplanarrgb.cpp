/*
 * Codes and decodes the three colour planes as one run of values, predicting the second and third
 * planes from a kept copy of the first. CPlanarSource and CPlanarSink feed the block coder and
 * decoder; they must step through planes, positions and predictor in the same way. CodeSamples and
 * DecodeSamples load that state from the members and store it back, so a frame can be split at any
 * sample. Both directions share the one plane buffer.
 */
#include "finepack/engines/ceplanarrgb.h"

#include "finepack/engines/ceimagedesc.h"

#include <cstring>
#include <new>

using namespace NCeCoder;

namespace {

// Seven characters and the closing zero make the eight bytes of kGuard.
constexpr char kFrontGuard[8] = "1357924";
constexpr char kBackGuard[8] = "4297531";

// The values of the planes. In the first the predictor is the sample before;
// in the others it is the difference to the first plane at the position
// before. Either way it is the last value coded, across planes too.
struct CPlanarSource {
    const std::uint8_t* samples;
    std::uint8_t* first; // the first plane, filled as it is coded
    std::size_t planeSize;
    int plane;
    std::size_t position;
    std::int32_t predictor;

    // With two samples per plane, a first plane of 10, 12 and a second of 11, 15 give x = 10, 12,
    // 1, 3 and the values 10, 2, -11, 2.
    void Fill(std::int32_t* values, std::uint32_t* payloads, int count) {
        for (int i = 0; i < count; ++i) {
            const std::uint8_t sample = samples[i];
            std::int32_t x;
            if (plane == 0) {
                first[position] = sample;
                x = sample;
            } else {
                x = static_cast<std::int32_t>(sample) - first[position];
            }
            values[i] = x - predictor;
            // An escape carries x itself in 16 bits, so -1 becomes 0xFFFF; Escape in the sink
            // restores the sign.
            payloads[i] = static_cast<std::uint32_t>(x) & 0xFFFF;
            predictor = x;
            if (++position == planeSize) {
                position = 0;
                plane = (plane + 1) % 3;
            }
        }
        // The next block goes on where this one stopped.
        samples += count;
    }
};

// The reverse of CPlanarSource: it rebuilds x from the predictor, then the sample, and fills the
// first plane for the later ones.
struct CPlanarSink {
    std::uint8_t* out;
    std::uint8_t* end;
    std::uint8_t* first;
    std::size_t planeSize;
    int plane;
    std::size_t position;
    std::int32_t predictor;

    bool Full() const { return out == end; }
    void StartStream() {
        plane = 0;
        position = 0;
        predictor = 0;
    }
    // x is the predictor's kind of value: a sample in the first plane, a
    // difference to it in the others (16 bits keep a damaged stream's sums
    // bounded; a good stream never leaves -255 .. 255).
    void Put(std::int32_t x) {
        if (plane == 0) {
            const auto sample = static_cast<std::uint8_t>(x);
            first[position] = sample;
            *out++ = sample;
            predictor = sample;
        } else {
            predictor = static_cast<std::int16_t>(x);
            *out++ = static_cast<std::uint8_t>(predictor + first[position]);
        }
        if (++position == planeSize) {
            position = 0;
            plane = (plane + 1) % 3;
        }
    }
    void Value(int v) { Put(predictor + v); }
    void Escape(std::uint32_t payload) { Put(static_cast<std::int16_t>(payload)); }
};

} // namespace

bool TCePlanarRgb::CPlaneBuffer::Allocate(std::size_t bytes) {
    if (m_block != nullptr && !GuardsIntact()) return false;
    // For 100 bytes the total is 124: front guard at 0, data from 12 to 111, back guard from 116.
    const std::size_t total = kFront + bytes + kSlack + kGuard;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[total]());
    if (block == nullptr) return false;
    std::memcpy(block.get(), kFrontGuard, kGuard);
    std::memcpy(block.get() + total - kGuard, kBackGuard, kGuard);
    // The old block is replaced only now, so a failed allocation leaves it and its size as they
    // were.
    m_block = std::move(block);
    m_size = bytes;
    return true;
}

// Needs an allocated block; Allocate tests for that first.
bool TCePlanarRgb::CPlaneBuffer::GuardsIntact() const {
    const std::size_t total = kFront + m_size + kSlack + kGuard;
    return std::memcmp(m_block.get(), kFrontGuard, kGuard) == 0 &&
           std::memcmp(m_block.get() + total - kGuard, kBackGuard, kGuard) == 0;
}

TCePlanarRgb::TCePlanarRgb(CEImageDesc* desc) : TCe8Ll(desc) {
    m_name = "RGB Planar 8 bit lossless:  Adaptive, tables 0, 10, 1, 2";
    m_sizeRatio = 2.5;
    // A failure here is not lost: the Init methods and PrepareBuffers try again and report it.
    PreparePlane();
}

bool TCePlanarRgb::PreparePlane() {
    // The base's figure is one plane; this class's own FrameBytes would give three.
    const std::uint64_t bytes = TCe8Ll::FrameBytes();
    // Half the address range leaves room to add the guards without overflow.
    if (bytes == 0 || bytes > SIZE_MAX / 2) return false;
    // An unchanged size must keep buffer and positions, since this also runs between the calls
    // that share a frame.
    if (m_plane.IsAllocated() && m_plane.Size() == bytes) return true;
    if (!m_plane.Allocate(static_cast<std::size_t>(bytes))) return false;
    m_codePlane = m_decodePlane = 0;
    m_codePosition = m_decodePosition = 0;
    return true;
}

bool TCePlanarRgb::InitCompress() {
    if (!TCe8Ll::InitCompress()) return false;
    m_codePlane = 0;
    m_codePosition = 0;
    return PreparePlane() ? true : Fail(ceNoMemory);
}

bool TCePlanarRgb::InitExpand() {
    if (!TCe8Ll::InitExpand()) return false;
    m_decodePlane = 0;
    m_decodePosition = 0;
    if (m_desc == nullptr) return Fail(ceNullParameter);
    return PreparePlane() ? true : Fail(ceNoMemory);
}

void TCePlanarRgb::CodeSamples(const void* source, std::size_t samples) {
    CPlanarSource values{static_cast<const std::uint8_t*>(source),
                         m_plane.Data(),
                         m_plane.Size(),
                         m_codePlane,
                         m_codePosition,
                         m_predictor};
    // The source is a local copy of the state; without the stores after this, the next call would
    // restart at the old position.
    m_encoder.Code(values, samples, m_writer);
    m_codePlane = values.plane;
    m_codePosition = values.position;
    m_predictor = values.predictor;
}

CBlockDecoder::EResult TCePlanarRgb::DecodeSamples(void* destination, std::size_t size, std::size_t& written) {
    auto* begin = static_cast<std::uint8_t*>(destination);
    CPlanarSink sink{begin,
                     begin + size,
                     m_plane.Data(),
                     m_plane.Size(),
                     m_decodePlane,
                     m_decodePosition,
                     static_cast<std::int32_t>(m_decodePredictor)};
    const CBlockDecoder::EResult result = m_decoder.Run(m_reader, sink);
    m_decodePlane = sink.plane;
    m_decodePosition = sink.position;
    m_decodePredictor = static_cast<std::uint32_t>(sink.predictor);
    written = static_cast<std::size_t>(sink.out - begin);
    return result;
}
