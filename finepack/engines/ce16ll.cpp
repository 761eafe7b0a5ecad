/*
 * Codes images of one-byte or two-byte samples without loss, as differences between neighbouring
 * samples, and decodes them again. Compress picks the block parameters from the samples of its
 * first call, writes the header and lets the encoder pull values from the caller's buffer;
 * WriteEnd closes the stream, called by EndCompress or by a Compress call that finds the frame
 * complete. Expand runs the decoder into a sink over the caller's buffer. Predictors, sum, reader
 * and writer live on between calls, so data may come in pieces; InitCompress and InitExpand start
 * afresh.
 */
#include "finepack/engines/ce16ll.h"

#include "finepack/engines/blockparams.h"
#include "finepack/engines/ceimagedesc.h"

#include <cstdint>
#include <type_traits>

using namespace NCeCoder;

namespace {

// Shared by encoder and decoder, which must agree on it. One-byte samples use 16-bit payloads too.
constexpr int kSamplePayloadBits = 16;

bool IsAligned(const void* p, std::uintptr_t alignment) { return reinterpret_cast<std::uintptr_t>(p) % alignment == 0; }

// The samples as values to code: each the difference to the sample before
// it (on signed or unsigned samples), an escape carrying the sample widened
// to 16 bits.
template <class Raw>
struct CSampleSource {
    using Signed = std::make_signed_t<Raw>;
    const Raw* samples;
    bool isSigned;
    // The last sample coded, carried from call to call.
    std::int32_t predictor;
    // Sum of the samples as signed or unsigned numbers, modulo 2^32; it becomes the last word of
    // the stream.
    std::uint32_t sum;

    void Fill(std::int32_t* values, std::uint32_t* payloads, int count) {
        for (int i = 0; i < count; ++i) {
            const Raw raw = samples[i];
            // The two-byte sample 0xFFFF is -1 when signed and 65535 when not, so after a sample
            // of 0 the difference is -1 or 65535.
            const std::int32_t sample = isSigned ? static_cast<Signed>(raw) : raw;
            values[i] = sample - predictor;
            // A signed one-byte -1 becomes 0xFFFF; the sink's cast back to one byte restores 0xFF.
            payloads[i] = static_cast<std::uint32_t>(sample) & 0xFFFF;
            predictor = sample;
            sum += static_cast<std::uint32_t>(sample);
        }
        // The encoder asks for a piece at a time, so the next Fill must go on where this one
        // stopped.
        samples += count;
    }
};

// Decoded values as samples. Sums wrap in the sample's width, so signed and
// unsigned samples decode alike.
template <class Raw>
struct CSampleSink {
    Raw* out;
    Raw* end;
    Raw predictor;

    bool Full() const { return out == end; }
    // Matches the zero predictor that ResetCoder gives the encoding side. Run calls it after each
    // header, so a following stream starts from zero as well.
    void StartStream() { predictor = 0; }
    // With two-byte samples, predictor 65535 and difference 2 give 1, which is also the signed
    // result of -1 + 2.
    void Value(int v) { *out++ = predictor = static_cast<Raw>(predictor + v); }
    void Escape(std::uint32_t payload) { *out++ = predictor = static_cast<Raw>(payload); }
};

template <class Raw>
void CodeWith(const void* source, std::size_t samples, bool isSigned, std::int32_t& predictor, std::uint32_t& sum,
              CBlockEncoder& encoder, CBitWriter& writer) {
    // The source works on copies of predictor and sum. They are written back after coding, or the
    // next call would take its first difference from a stale sample.
    CSampleSource<Raw> values{static_cast<const Raw*>(source), isSigned, predictor, sum};
    encoder.Code(values, samples, writer);
    predictor = values.predictor;
    sum = values.sum;
}

template <class Raw>
CBlockDecoder::EResult DecodeWith(void* destination, std::size_t size, std::uint32_t& predictor, CBlockDecoder& decoder,
                                  CBitReader& reader, std::size_t& written) {
    auto* begin = static_cast<Raw*>(destination);
    // An odd byte at the end of the buffer is left out for two-byte samples.
    CSampleSink<Raw> sink{begin, begin + size / sizeof(Raw), static_cast<Raw>(predictor)};
    const CBlockDecoder::EResult result = decoder.Run(reader, sink);
    predictor = sink.predictor;
    // Set for a failed run too; Expand then reports zero sizes instead.
    written = static_cast<std::size_t>(sink.out - begin) * sizeof(Raw);
    return result;
}

} // namespace

TCe16Ll::TCe16Ll(CEImageDesc* desc) : MCompressorExpander(desc) {
    m_name = "16 bit lossless:  Adaptive, tables";
    m_sizeRatio = ComputeSizeRatio();
    ResetCoder();
    ResetDecoder();
}

// Zero stands for an unknown frame size, and Compress then sets no limit. The factors are widened
// before multiplying, so large images do not overflow an int.
std::uint64_t TCe16Ll::FrameBytes() const {
    if (m_desc == nullptr || m_desc->rows <= 0 || m_desc->columns <= 0) return 0;
    return static_cast<std::uint64_t>(m_desc->rows) * static_cast<std::uint64_t>(m_desc->columns) *
           static_cast<std::uint64_t>(SampleBytes());
}

double TCe16Ll::ComputeSizeRatio() const {
    if (m_desc == nullptr) return 2.5;
    const std::string& modality = m_desc->modality;
    // Compares the first two characters; a shorter or empty modality simply does not match.
    const bool ctOrMr = modality.compare(0, 2, "CT") == 0 || modality.compare(0, 2, "MR") == 0;
    return ctOrMr || m_desc->bitsStored >= 14 ? 1.9 : 2.5;
}

void TCe16Ll::SetType(int type) {
    MCompressorExpander::SetType(type);
    // Affects differences, sum and statistics when coding. Decoding does not need it, because its
    // sums wrap in the sample's width.
    m_signed = type == 22 || type == 23;
}

void TCe16Ll::ResetCoder() {
    m_writer.Reset();
    // These defaults reach the stream only if it ends before a sample was coded; otherwise
    // Compress starts the encoder again with chosen parameters.
    m_encoder.Start(CBlockParams(), kSamplePayloadBits);
    m_predictor = 0;
    m_sum = 0;
    m_headerWritten = false;
    m_endWritten = false;
    m_frameDone = 0;
    m_compressIn = m_compressOut = 0;
}

void TCe16Ll::ResetDecoder() {
    m_reader.Reset();
    // The limit is the highest table number, not the count.
    m_decoder.Reset(kTableCount - 1, kSamplePayloadBits);
    m_decodePredictor = 0;
    m_expandIn = m_expandOut = 0;
}

bool TCe16Ll::InitCompress() {
    m_error = ceNoError;
    // Comes before the descriptor test, so a failed call has still dropped the previous stream.
    ResetCoder();
    if (m_desc == nullptr) return Fail(ceNullParameter);
    m_sizeRatio = ComputeSizeRatio();
    return true;
}

bool TCe16Ll::InitExpand() {
    m_error = ceNoError;
    ResetDecoder();
    return true;
}

int TCe16Ll::CheckSource(const void* source, unsigned size) const {
    if (source == nullptr || !IsAligned(source, 2)) return ceBadSource;
    // Callers use the returned code as a condition, so ceNoError has to be zero.
    if (size < 2 || size % 2 != 0) return ceBadSourceSize;
    return ceNoError;
}

int TCe16Ll::CheckExpandDestination(const void* destination, unsigned size) const {
    // Null is not tested here; Expand refuses it before the call.
    if (!IsAligned(destination, 2)) return ceBadDestination;
    if (size < 2 || size % 2 != 0) return ceBadDestinationSize;
    return ceNoError;
}

CBlockParams TCe16Ll::ChooseParams(const void* source, std::size_t samples) const {
    const int rows = m_desc->rows;
    const int columns = m_desc->columns;
    // The count is in 16-bit samples, hence the division by 2. If the frame size is unknown, the
    // samples at hand stand in for the frame.
    const std::uint64_t frame = FrameBytes() / 2;
    CStatistics stats;
    if (SampleStatistics(static_cast<const std::uint16_t*>(source), samples, rows, columns,
                         frame != 0 ? frame : samples, m_signed && !m_statisticsUnsigned, stats))
        return ParamsFromStatistics(columns, stats);
    const std::string& modality = m_desc->modality;
    const bool ctOrMr = modality.compare(0, 2, "CT") == 0 || modality.compare(0, 2, "MR") == 0;
    return ParamsWithoutStatistics(columns, ctOrMr, m_desc->bitsStored);
}

void TCe16Ll::CodeSamples(const void* source, std::size_t samples) {
    if (SampleBytes() == 1)
        CodeWith<std::uint8_t>(source, samples, m_signed, m_predictor, m_sum, m_encoder, m_writer);
    else
        CodeWith<std::uint16_t>(source, samples, m_signed, m_predictor, m_sum, m_encoder, m_writer);
}

CBlockDecoder::EResult TCe16Ll::DecodeSamples(void* destination, std::size_t size, std::size_t& written) {
    if (SampleBytes() == 1)
        return DecodeWith<std::uint8_t>(destination, size, m_decodePredictor, m_decoder, m_reader, written);
    return DecodeWith<std::uint16_t>(destination, size, m_decodePredictor, m_decoder, m_reader, written);
}

// Zero sizes tell the caller that nothing was taken or produced. The pointers are tested because
// Compress and Expand also come here when one of them is null.
bool TCe16Ll::FailSizes(int code, unsigned* sourceSize, unsigned* destinationSize) {
    if (sourceSize != nullptr) *sourceSize = 0;
    if (destinationSize != nullptr) *destinationSize = 0;
    return Fail(code);
}

// On entry the sizes give what is offered, on return what was used. The source may be taken in
// part, so the caller must go on from the returned *sourceSize.
bool TCe16Ll::Compress(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) {
    m_error = ceNoError;
    auto fail = [&](int code) { return FailSizes(code, sourceSize, destinationSize); };
    if (m_desc == nullptr) return fail(ceNullParameter);
    if (sourceSize == nullptr) return fail(ceBadSourceSize);
    if (const int code = CheckSource(source, *sourceSize)) return fail(code);
    if (destination == nullptr || !IsAligned(destination, 4)) return fail(ceBadDestination);
    if (destinationSize == nullptr) return fail(ceBadDestinationSize);
    // Tested before the multiple of four, so 0 to 3 bytes count as no room while 6 is a bad size.
    if (*destinationSize < 4) return fail(ceNoRoom);
    if (*destinationSize % 4 != 0) return fail(ceBadDestinationSize);
    if (const int code = PrepareBuffers()) return fail(code);

    // Once the end is written, Compress refuses further data until the coder is reset.
    if (m_endWritten) return fail(ceEndOfFrame);
    std::uint64_t bytes = *sourceSize;
    const std::uint64_t frame = FrameBytes();
    if (frame != 0 && m_frameDone >= frame) {
        // The frame is complete: this call ends the stream, and says so.
        *sourceSize = 0;
        // If the end does not fit, m_endWritten stays false and *destinationSize holds the bytes
        // needed, so the call can be repeated with a larger buffer.
        if (!WriteEnd(destination, destinationSize)) return false;
        return Fail(ceEndOfFrame);
    }
    // Samples past the frame are left to the caller: with 1000 bytes in the frame, 900 done and
    // 200 offered, 100 are taken.
    if (frame != 0 && bytes > frame - m_frameDone) bytes = frame - m_frameDone;
    const std::size_t samples = static_cast<std::size_t>(bytes) / static_cast<std::size_t>(SampleBytes());

    m_writer.Attach(destination, *destinationSize / 4);
    // The parameters come from the first call's samples and hold for the whole stream, so the size
    // of the first piece can influence the compression.
    if (!m_headerWritten) {
        m_encoder.Start(ChooseParams(source, samples), kSamplePayloadBits);
        m_encoder.WriteHeader(m_writer);
        m_headerWritten = true;
    }
    CodeSamples(source, samples);
    if (m_writer.Overflow()) return fail(ceNoRoom);

    // Counted only after the room test, so a failed call does not move the frame on.
    m_frameDone += bytes;
    *sourceSize = static_cast<unsigned>(bytes);
    *destinationSize = static_cast<unsigned>(m_writer.BytesWritten());
    m_compressIn += bytes;
    m_compressOut += *destinationSize;
    return true;
}

bool TCe16Ll::EndCompress(void* destination, unsigned* destinationSize) {
    m_error = ceNoError;
    if (destinationSize == nullptr) return Fail(ceBadDestinationSize);
    if (destination == nullptr || !IsAligned(destination, 4)) {
        *destinationSize = 0;
        return Fail(ceBadDestination);
    }
    // Compress may already have closed the stream; a further end is then a success of zero bytes.
    if (m_endWritten) {
        *destinationSize = 0;
        return true;
    }
    return WriteEnd(destination, destinationSize);
}

// The end of the stream (with the header of a stream that coded nothing),
// or ceNoRoom with the bytes it needs.
bool TCe16Ll::WriteEnd(void* destination, unsigned* destinationSize) {
    // One word for marker and padding plus two words, enough while at most 15 bits are pending and
    // the header is written.
    constexpr unsigned kLeast = 12;
    if (*destinationSize < kLeast) {
        *destinationSize = kLeast;
        return Fail(ceNoRoom);
    }
    if (*destinationSize % 4 != 0) {
        *destinationSize = 0;
        return Fail(ceBadDestinationSize);
    }
    // Exact need: a stream that coded nothing takes 4 + 12 = 16 bytes, so a caller who was first
    // told 12 can be told 16 next.
    const std::size_t needed = (m_headerWritten ? 0 : 4) + EndBytes(m_writer.PendingBits());
    if (*destinationSize < needed) {
        *destinationSize = static_cast<unsigned>(needed);
        return Fail(ceNoRoom);
    }
    m_writer.Attach(destination, *destinationSize / 4);
    // The decoder expects a header before an end marker, so even an empty stream gets one.
    if (!m_headerWritten) {
        m_encoder.WriteHeader(m_writer);
        m_headerWritten = true;
    }
    CBlockEncoder::WriteEnd(m_sum, m_writer);
    m_endWritten = true;
    *destinationSize = static_cast<unsigned>(m_writer.BytesWritten());
    m_compressOut += *destinationSize;
    return true;
}

bool TCe16Ll::Expand(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) {
    m_error = ceNoError;
    auto fail = [&](int code) { return FailSizes(code, sourceSize, destinationSize); };
    if (source == nullptr) return fail(ceBadSource);
    if (sourceSize == nullptr) return fail(ceBadSourceSize);
    if (destination == nullptr) return fail(ceBadDestination);
    if (destinationSize == nullptr) return fail(ceBadDestinationSize);
    if (const int code = CheckExpandDestination(destination, *destinationSize)) return fail(code);
    // The minimum applies only where a header is due; in the middle of a stream a single word may
    // be passed.
    if (m_decoder.AtStreamStart() && *sourceSize < 8) return fail(ceBadSourceSize);
    if (const int code = PrepareBuffers()) return fail(code);

    // Whole words only: of 10 bytes two words are attached, and the last 2 bytes are not reported
    // as taken.
    m_reader.Attach(source, *sourceSize / 4);
    std::size_t written = 0;
    const CBlockDecoder::EResult result = DecodeSamples(destination, *destinationSize, written);
    // Both sizes become zero, though samples decoded before the fault may already lie in the
    // destination.
    if (result == CBlockDecoder::resError) return fail(m_decoder.Error());
    *sourceSize = static_cast<unsigned>(m_reader.WordsTaken() * 4);
    *destinationSize = static_cast<unsigned>(written);
    m_expandIn += *sourceSize;
    m_expandOut += written;
    // The stream ended before the destination was full. The sizes are valid despite the error
    // code, and the samples written must be kept.
    if (result == CBlockDecoder::resEnd) return Fail(ceEndOfBlocks);
    return true;
}

double TCe16Ll::GetCompressionRatio() const {
    // 1000 bytes coded into 400 give 2.5. Before any output the ratio is 0 rather than a division
    // by zero.
    return m_compressOut != 0 ? static_cast<double>(m_compressIn) / static_cast<double>(m_compressOut) : 0.0;
}

double TCe16Ll::GetExpansionRatio() const {
    // Again the larger, expanded side is divided by the coded one, so the figure compares directly
    // with the compression ratio.
    return m_expandIn != 0 ? static_cast<double>(m_expandOut) / static_cast<double>(m_expandIn) : 0.0;
}
