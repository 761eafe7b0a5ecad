#include "finepack/engines/ce8ll.h"

#include "finepack/engines/blockparams.h"
#include "finepack/engines/ceimagedesc.h"

using namespace NCeCoder;

namespace {

struct CSample8Source {
    const std::uint8_t* samples;
    bool isSigned;
    std::int32_t predictor;
    std::uint32_t sum;

    void Fill(std::int32_t* values, std::uint32_t* payloads, int count) {
        for (int i = 0; i < count; ++i) {
            const std::uint8_t raw = samples[i];
            const std::int32_t sample = isSigned ? static_cast<std::int8_t>(raw) : raw;
            values[i] = sample - predictor;
            // An escape carries the sample widened to 16 bits.
            payloads[i] = static_cast<std::uint32_t>(sample) & 0xFFFF;
            predictor = sample;
            sum += static_cast<std::uint32_t>(sample);
        }
        samples += count;
    }
};

struct CSample8Sink {
    std::uint8_t* out;
    std::uint8_t* end;
    std::uint8_t predictor;

    bool Full() const { return out == end; }
    void StartStream() { predictor = 0; }
    void Value(int v) { *out++ = predictor = static_cast<std::uint8_t>(predictor + v); }
    void Escape(std::uint32_t payload) { *out++ = predictor = static_cast<std::uint8_t>(payload); }
};

} // namespace

TCe8Ll::TCe8Ll(CEImageDesc* desc) : TCe16Ll(desc) {
    m_name = "8 bit lossless:  Adaptive, tables 0, 10, 1, 2, 3";
    m_sizeRatio = 1.8;
}

int TCe8Ll::CheckSource(const void* source, unsigned size) const {
    if (source == nullptr) return ceBadSource;
    if (size == 0) return ceBadSourceSize;
    return ceNoError;
}

int TCe8Ll::CheckExpandDestination(const void*, unsigned size) const {
    return size == 0 ? ceBadDestinationSize : ceNoError;
}

CBlockParams TCe8Ll::ChooseParams(const void*, std::size_t) const { return Params8(m_desc->columns); }

void TCe8Ll::CodeSamples(const void* source, std::size_t samples) {
    CSample8Source values{static_cast<const std::uint8_t*>(source), m_signed, m_predictor, m_sum};
    m_encoder.Code(values, samples, m_writer);
    m_predictor = values.predictor;
    m_sum = values.sum;
}

CBlockDecoder::EResult TCe8Ll::DecodeSamples(void* destination, std::size_t size, std::size_t& written) {
    auto* begin = static_cast<std::uint8_t*>(destination);
    CSample8Sink sink{begin, begin + size, static_cast<std::uint8_t>(m_decodePredictor)};
    const CBlockDecoder::EResult result = m_decoder.Run(m_reader, sink);
    m_decodePredictor = sink.predictor;
    written = static_cast<std::size_t>(sink.out - begin);
    return result;
}
