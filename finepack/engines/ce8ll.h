// TCe8Ll: the adaptive lossless engine of 8-bit samples (compression types
// 21, unsigned, and 23, signed): previous-sample differences as TCe16Ll
// codes them, with the block length of its row length and the candidate
// tables 0, 10, 1 and 2. Any source address and size will do.
#pragma once

#include "finepack/engines/ce16ll.h"

class TCe8Ll : public TCe16Ll {
public:
    explicit TCe8Ll(CEImageDesc* desc);

protected:
    int SampleBytes() const override { return 1; }
    double ComputeSizeRatio() const override { return 1.8; }
    int CheckSource(const void* source, unsigned size) const override;
    int CheckExpandDestination(const void* destination, unsigned size) const override;
    NCeCoder::CBlockParams ChooseParams(const void* source, std::size_t samples) const override;
};
