// Coding of the transform's detail bands for the multi-resolution engine:
// the coefficients themselves, in raster order within a rectangle of a
// band, each rectangle one complete coded-block stream (header to sum word).
// Escapes carry the low 16 bits of 16-bit coefficients and the low 18 bits
// of 32-bit ones, sign-extended again when read; bands use tables 0 to 9.
#pragma once

#include "finepack/engines/blockstream.h"

#include <cstddef>
#include <cstdint>

namespace NCeCoder {

struct CBandRect {
    int top = 0;
    int left = 0;
    int rows = 0;
    int columns = 0;
};

template <class Coefficient>
constexpr int kBandPayloadBits = sizeof(Coefficient) == 2 ? 16 : 18;

// Block length and candidates of a band (rows x columns) from its statistics.
template <class Coefficient>
CBlockParams ChooseBandParams(const Coefficient* band, int rows, int columns);

// Codes the rectangle of a band of `stride` entries per row: ceNoError with
// the bytes written (a multiple of 4), ceNoRoom when the capacity is too
// small, ceOutOfRange for an empty rectangle.
template <class Coefficient>
int EncodeBand(const Coefficient* band, int stride, const CBandRect& rect, const CBlockParams& params,
               void* destination, std::size_t capacity, std::size_t& written);

// Decodes one band stream into the rectangle: it must hold exactly the
// rectangle's values followed by its end. ceNoError with the bytes consumed;
// ceInputEnded when the source ends first, ceBadStream when the stream ends
// early or goes on, or the stream's own error.
template <class Coefficient>
int DecodeBand(const void* source, std::size_t size, Coefficient* band, int stride, const CBandRect& rect,
               std::size_t& consumed);

} // namespace NCeCoder
