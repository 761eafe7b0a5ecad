/*
 * Connects a rectangle of coefficients to the block encoder and decoder. The encoder draws values
 * from a CBandSource and the decoder delivers them to a CBandSink; both walk the rectangle row by
 * row and step over the rest of the band by the stride. EncodeBand closes the stream with the sum
 * that the source gathered, so the end can be written only after all values were coded. The byte
 * counts stay 0 unless the call succeeds.
 */
#include "finepack/engines/bandcoder.h"

#include "finepack/engines/blockparams.h"

namespace NCeCoder {

namespace {

// Keeps its place between calls, so the encoder may ask for pieces of any size. It has no row
// count: the caller must not draw more than rows x columns values.
template <class Coefficient>
struct CBandSource {
    const Coefficient* row;
    int stride;
    int columns;
    int column = 0;
    std::uint32_t sum = 0;

    void Fill(std::int32_t* values, std::uint32_t* payloads, int count) {
        for (int i = 0; i < count; ++i) {
            const std::int32_t v = row[column];
            values[i] = v;
            payloads[i] = static_cast<std::uint32_t>(v);
            // Unsigned, so the sum wraps modulo 2^32 by definition; a value of -1 adds 0xFFFFFFFF.
            sum += static_cast<std::uint32_t>(v);
            if (++column == columns) {
                column = 0;
                row += stride;
            }
        }
    }
};

template <class Coefficient>
struct CBandSink {
    Coefficient* row;
    int stride;
    int columns;
    int rowsLeft;
    int column = 0;

    // Turns true with the last column of the last row. Put does not test it, so nothing may be put
    // after that.
    bool Full() const { return rowsLeft == 0; }
    void StartStream() {}
    void Put(std::int32_t v) {
        row[column] = static_cast<Coefficient>(v);
        if (++column == columns) {
            column = 0;
            row += stride;
            --rowsLeft;
        }
    }
    void Value(int v) { Put(v); }
    void Escape(std::uint32_t payload) {
        // Moves the payload's top bit to bit 31, so that the signed shift back copies it down.
        // With 16 bits 0xFFFE becomes -2; with 18 bits the shift is 14 and 0x3FFFF becomes -1.
        constexpr int kShift = 32 - kBandPayloadBits<Coefficient>;
        Put(static_cast<std::int32_t>(payload << kShift) >> kShift);
    }
};

std::ptrdiff_t Offset(const CBandRect& rect, int stride) {
    return static_cast<std::ptrdiff_t>(rect.top) * stride + rect.left;
}

} // namespace

template <class Coefficient>
CBlockParams ChooseBandParams(const Coefficient* band, int rows, int columns) {
    return ParamsFromStatistics(columns, BandStatistics(band, rows, columns));
}

template <class Coefficient>
int EncodeBand(const Coefficient* band, int stride, const CBandRect& rect, const CBlockParams& params,
               void* destination, std::size_t capacity, std::size_t& written) {
    written = 0;
    if (rect.rows <= 0 || rect.columns <= 0) return ceOutOfRange;
    CBitWriter out;
    // The writer counts whole words: a capacity of 10 bytes gives room for 2.
    out.Attach(destination, capacity / 4);
    CBlockEncoder encoder;
    encoder.Start(params, kBandPayloadBits<Coefficient>);
    encoder.WriteHeader(out);
    CBandSource<Coefficient> source{band + Offset(rect, stride), stride, rect.columns};
    encoder.Code(source, static_cast<std::size_t>(rect.rows) * static_cast<std::size_t>(rect.columns), out);
    CBlockEncoder::WriteEnd(source.sum, out);
    // One test at the end is enough, since the writer drops words that find no room and remembers
    // it.
    if (out.Overflow()) return ceNoRoom;
    written = out.BytesWritten();
    return ceNoError;
}

template <class Coefficient>
int DecodeBand(const void* source, std::size_t size, Coefficient* band, int stride, const CBandRect& rect,
               std::size_t& consumed) {
    consumed = 0;
    if (rect.rows <= 0 || rect.columns <= 0) return ceOutOfRange;
    CBitReader in;
    in.Attach(source, size / 4);
    CBlockDecoder decoder;
    // Table 9 is the highest that ParamsFromStatistics can name: class 6 plus 3.
    decoder.Reset(9, kBandPayloadBits<Coefficient>);
    CBandSink<Coefficient> sink{band + Offset(rect, stride), stride, rect.columns, rect.rows};
    switch (decoder.Run(in, sink)) {
    case CBlockDecoder::resError: return decoder.Error();
    case CBlockDecoder::resEnd: return ceBadStream;
    case CBlockDecoder::resInputUsed: return ceInputEnded;
    case CBlockDecoder::resOutputFull: break;
    }
    // A full rectangle is not yet success: the end must have been read too. On failure the
    // rectangle may already hold decoded values.
    if (decoder.InEnd()) return ceInputEnded;
    if (!decoder.AtStreamStart()) return ceBadStream;
    consumed = in.BytesRead();
    return ceNoError;
}

template CBlockParams ChooseBandParams(const std::int16_t*, int, int);
template CBlockParams ChooseBandParams(const std::int32_t*, int, int);
template int EncodeBand(const std::int16_t*, int, const CBandRect&, const CBlockParams&, void*, std::size_t,
                        std::size_t&);
template int EncodeBand(const std::int32_t*, int, const CBandRect&, const CBlockParams&, void*, std::size_t,
                        std::size_t&);
template int DecodeBand(const void*, std::size_t, std::int16_t*, int, const CBandRect&, std::size_t&);
template int DecodeBand(const void*, std::size_t, std::int32_t*, int, const CBandRect&, std::size_t&);

} // namespace NCeCoder
