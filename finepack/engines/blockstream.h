// The coded-block stream: a header word (version, block length, four
// candidate tables), blocks of values each led by the two-bit index of the
// candidate it is coded with, and the end (a 17-bit marker 1FFFE, zero bits
// to the end of the word, a zero word and the sum word).
//
// CBlockEncoder writes such a stream from values that a source hands it
// block by block; CBlockDecoder reads one back into a sink. Both continue
// across calls. The encoder picks the candidate of each block by its cost;
// a block started with fewer values than the block length left in the call
// keeps the previous block's table (table 3 at the start of a stream).
#pragma once

#include "finepack/engines/bitio.h"
#include "finepack/engines/ceerrors.h"
#include "finepack/engines/codetables.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace NCeCoder {

constexpr int kStreamVersion = 1;
// Header lengths are one byte; the encoder's block buffers take any of them.
constexpr int kMaxBlockLength = 255;
// The end marker and what follows it, in bits: marker, padding, two words.
constexpr std::uint32_t kEndMarker = 0x1FFFE;
constexpr int kEndMarkerLength = 17;

struct CBlockParams {
    int length = 16;
    std::array<std::uint8_t, 4> tables{0, 1, 2, 3};

    bool operator==(const CBlockParams&) const = default;
};

std::uint32_t HeaderWord(const CBlockParams& params);
// Bytes that the end takes after `pendingBits` of an unfinished word.
inline std::size_t EndBytes(int pendingBits) { return ((pendingBits + kEndMarkerLength + 31) / 32 + 2) * 4; }

class CBlockEncoder {
public:
    // A new stream with these parameters; payloads of escapes have
    // payloadBits bits.
    void Start(const CBlockParams& params, int payloadBits);
    const CBlockParams& Params() const { return m_params; }
    void WriteHeader(CBitWriter& out) const { out.Put(HeaderWord(m_params), 32); }
    // Codes `count` values that source.Fill(values, payloads, n) hands over
    // in pieces of at most one block.
    template <class Source>
    void Code(Source& source, std::size_t count, CBitWriter& out);
    // The end marker, padding, zero word and sum word.
    static void WriteEnd(std::uint32_t sum, CBitWriter& out);
    // The table the current block is coded with.
    int CurrentTable() const { return m_table; }

private:
    // Chooses the table of a new block (by cost when the block is whole)
    // and writes its index.
    void BeginBlock(const std::int32_t* values, bool whole, CBitWriter& out);
    int CheapestCandidate(const std::int32_t* values) const;
    void CodeRun(const std::int32_t* values, const std::uint32_t* payloads, int count, CBitWriter& out) const;

    CBlockParams m_params;
    int m_payloadBits = 16;
    int m_costTables[2] = {-1, -1}; // places of the candidate pairs among the cost tables
    int m_position = 0; // values of the current block coded so far
    int m_table = 3;
};

template <class Source>
void CBlockEncoder::Code(Source& source, std::size_t count, CBitWriter& out) {
    std::int32_t values[kMaxBlockLength];
    std::uint32_t payloads[kMaxBlockLength];
    while (count != 0) {
        const bool blockStart = m_position == m_params.length;
        const int take = static_cast<int>(
            std::min<std::size_t>(count, static_cast<std::size_t>(m_params.length - (blockStart ? 0 : m_position))));
        source.Fill(values, payloads, take);
        if (blockStart) {
            BeginBlock(values, take == m_params.length, out);
            m_position = 0;
        }
        CodeRun(values, payloads, take, out);
        m_position += take;
        count -= static_cast<std::size_t>(take);
    }
}

class CBlockDecoder {
public:
    enum EResult {
        resOutputFull, // the sink is full
        resInputUsed, // every word was taken; the stream goes on
        resEnd, // the end of the stream came before the sink was full
        resError, // a fault of the stream (Error())
    };

    // A new stream: the next word is a header. Tables above maxTable are a
    // bad stream; escapes carry payloadBits bits.
    void Reset(int maxTable, int payloadBits);
    // Decodes from the reader's words into the sink (Full(), Value(v),
    // Escape(payload), StartStream()) until the sink is full or the words
    // are used up. After an end the next stream is read while both last.
    template <class Sink>
    EResult Run(CBitReader& in, Sink& sink);
    int Error() const { return m_error; }
    // No word of the stream read yet, or the last stream ended.
    bool AtStreamStart() const { return m_state == stHeader; }
    // The end marker was read and the words after it not yet all.
    bool InEnd() const { return m_state == stMarker || m_state == stTrailer; }
    const CBlockParams& Params() const { return m_params; }

private:
    enum EState { stHeader, stBlocks, stMarker, stTrailer };
    enum EStop { stopFull, stopInput, stopEnd, stopError };

    template <class Sink>
    EStop DecodeValues(CBitReader& in, Sink& sink);

    bool ReadHeader(std::uint32_t word);
    // At a value's start: whether the next bits are the end marker (eleven
    // ones; thirteen at a block's start, past the index).
    bool MarkerAhead(CBitReader& in) const;

    int m_maxTable = 10;
    int m_payloadBits = 16;
    EState m_state = stHeader;
    CBlockParams m_params;
    int m_version = 0;
    int m_position = 0;
    const CLookupEntry* m_lookups = LookupTable(0); // the eleven tables, one after the other
    const CLookupEntry* m_lookup = nullptr;
    int m_trailerWords = 0;
    int m_error = ceNoError;
};

template <class Sink>
CBlockDecoder::EResult CBlockDecoder::Run(CBitReader& in, Sink& sink) {
    for (;;) {
        in.Refill();
        switch (m_state) {
        case stHeader:
            if (sink.Full()) return resOutputFull;
            if (in.Count() < 32) return resInputUsed;
            if (!ReadHeader(in.Read(32))) return resError;
            sink.StartStream();
            m_state = stBlocks;
            break;
        case stBlocks:
            switch (DecodeValues(in, sink)) {
            case stopFull:
                // Step over an end that follows at once, so that the words
                // consumed are the whole stream.
                in.Refill();
                if (!MarkerAhead(in)) return resOutputFull;
                m_state = stMarker;
                break;
            case stopInput: return resInputUsed;
            case stopEnd: m_state = stMarker; break;
            default: return resError;
            }
            break;
        case stMarker:
            // The rest of the marker: its ones, then its zero bit.
            while (in.Count() != 0 && in.Peek(1) != 0) in.Skip(1);
            if (in.Count() == 0) {
                if (!in.InputLeft()) return resInputUsed;
                break;
            }
            in.Skip(1);
            in.Skip(in.BitsToWordEnd());
            m_state = stTrailer;
            m_trailerWords = 2;
            break;
        case stTrailer:
            while (m_trailerWords != 0) {
                in.Refill();
                if (in.Count() < 32) return resInputUsed;
                const std::uint32_t word = in.Read(32);
                // The zero word tells a damaged end from a good one; the sum
                // that follows it is not checked.
                if (m_trailerWords == 2 && word != 0 && m_version != 0) {
                    m_error = ceBadChecksum;
                    return resError;
                }
                --m_trailerWords;
            }
            m_state = stHeader;
            if (sink.Full()) return resOutputFull;
            in.Refill();
            if (in.Count() < 32) return resEnd;
            break;
        }
    }
}

// The hot loop, one value a pass, on local copies of the reader and the sink
// that the compiler keeps in registers.
template <class Sink>
CBlockDecoder::EStop CBlockDecoder::DecodeValues(CBitReader& reader, Sink& target) {
    CBitReader in = reader;
    Sink sink = target;
    int position = m_position;
    const CLookupEntry* lookup = m_lookup;
    const int length = m_params.length;
    const int payloadBits = m_payloadBits;
    EStop stop = stopFull;
    while (!sink.Full()) {
        if (in.Count() < 32) {
            in.Refill();
            if (in.Count() == 0) {
                stop = stopInput;
                break;
            }
        }
        if (position == length) {
            if (in.Count() < 2) {
                stop = stopInput;
                break;
            }
            lookup = m_lookups + static_cast<std::size_t>(m_params.tables[in.Read(2)]) * kLookupSlots;
            position = 0;
        }
        const CLookupEntry e = lookup[in.Peek(kLookupBits)];
        const int have = in.Count();
        const ELookupKind kind = e.Kind();
        if (kind == lkValue) {
            if (have < e.length) {
                stop = stopInput;
                break;
            }
            in.Skip(e.length);
            sink.Value(e.value);
        } else if (kind == lkPositive || kind == lkNegative) {
            if (have < e.length + e.Extra()) {
                stop = stopInput;
                break;
            }
            in.Skip(e.length);
            const int offset = static_cast<int>(in.Read(e.Extra()));
            sink.Value(kind == lkPositive ? e.value + offset : e.value - offset);
        } else if (kind == lkEscape) {
            if (have < e.length + payloadBits) {
                stop = stopInput;
                break;
            }
            in.Skip(e.length);
            sink.Escape(in.Read(payloadBits));
        } else if (kind == lkEnd) {
            stop = stopEnd;
            break;
        } else {
            m_error = ceBadStream;
            stop = stopError;
            break;
        }
        ++position;
    }
    reader = in;
    target = sink;
    m_position = position;
    m_lookup = lookup;
    return stop;
}

} // namespace NCeCoder
