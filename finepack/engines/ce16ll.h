// TCe16Ll: the adaptive lossless engine of 16-bit samples (compression types
// 20, unsigned, and 22, signed). Each sample is coded as its difference to
// the one before it in raster order, an escape carrying the sample itself;
// the block length and candidate tables come from the statistics of the
// first call's samples. It is also the base of the 8-bit engines and of the
// multi-resolution engine, which reuse its stream state through the hooks
// below.
#pragma once

#include "finepack/engines/bitio.h"
#include "finepack/engines/blockstream.h"
#include "finepack/engines/compressorexpander.h"

#include <cstddef>
#include <cstdint>

class TCe16Ll : public MCompressorExpander {
public:
    explicit TCe16Ll(CEImageDesc* desc);

    bool InitCompress() override;
    // Codes the samples, continuing the stream of earlier calls. When the
    // description gives the frame's size, coding stops at its end, and a
    // call after that writes the end of the stream and answers
    // ceEndOfFrame with the bytes of the end as written.
    bool Compress(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) override;
    // Writes the end (at least 12 bytes of room); a second call writes nothing.
    bool EndCompress(void* destination, unsigned* destinationSize) override;
    bool InitExpand() override;
    // Decodes until the destination is full or the source is used up (both
    // succeed, with what was consumed and written); source bytes are taken
    // in whole words. A stream that ends before the destination is full
    // answers false with ceEndOfBlocks and the sizes consumed and written.
    bool Expand(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) override;
    void SetType(int type) override;
    double GetCompressionRatio() const override;
    double GetExpansionRatio() const override;

    // The block length and candidates of the stream being written.
    const NCeCoder::CBlockParams& GetBlockParams() const { return m_encoder.Params(); }

protected:
    // Bytes of one sample.
    virtual int SampleBytes() const { return 2; }
    // Bytes of one frame by the description; 0 when it gives no size.
    virtual std::uint64_t FrameBytes() const;
    virtual double ComputeSizeRatio() const;
    // ceNoError, or the error code of unusable compress input.
    virtual int CheckSource(const void* source, unsigned size) const;
    // ceNoError, or the error code of an unusable expand destination.
    virtual int CheckExpandDestination(const void* destination, unsigned size) const;
    // ceNoError, or the error code of buffers the engine cannot have; called
    // by every compress and expand call once its arguments are checked.
    virtual int PrepareBuffers() { return ceNoError; }
    // Block length and candidates from the first call's samples.
    virtual NCeCoder::CBlockParams ChooseParams(const void* source, std::size_t samples) const;
    // Codes samples of SampleBytes() into m_writer, advancing the predictor
    // and the sum.
    virtual void CodeSamples(const void* source, std::size_t samples);
    // Decodes from m_reader into the destination; `written` in bytes.
    virtual NCeCoder::CBlockDecoder::EResult DecodeSamples(void* destination, std::size_t size, std::size_t& written);
    // Resets the stream state of both directions.
    void ResetCoder();
    void ResetDecoder();

    NCeCoder::CBlockEncoder m_encoder;
    NCeCoder::CBitWriter m_writer;
    NCeCoder::CBlockDecoder m_decoder;
    NCeCoder::CBitReader m_reader;
    bool m_signed = false; // samples are two's complement
    bool m_statisticsUnsigned = false; // statistics on unsigned samples, whatever the type
    std::int32_t m_predictor = 0; // the last sample coded
    std::uint32_t m_sum = 0; // of the samples coded, modulo 2^32
    std::uint32_t m_decodePredictor = 0;
    bool m_headerWritten = false;
    bool m_endWritten = false;
    std::uint64_t m_frameDone = 0; // bytes coded of the frame

private:
    bool WriteEnd(void* destination, unsigned* destinationSize);
    // A failed call: nothing consumed, nothing written.
    bool FailSizes(int code, unsigned* sourceSize, unsigned* destinationSize);

    std::uint64_t m_compressIn = 0, m_compressOut = 0;
    std::uint64_t m_expandIn = 0, m_expandOut = 0;
};
