/*
 * Turns engine and manager error codes into texts, each through its own table and one shared
 * bounds-checked lookup.
 */
#include "finepack/engines/ceerrors.h"

#include <iterator>

namespace {

// Indexed by ECeError, so the order of the texts must follow the enum: entry 16 is ceEndOfFrame.
constexpr const char* kEngineTexts[] = {
    "No error has occurred",
    "General (unknown) error",
    "CE could not allocate enough memory",
    "Expand input stream was bad",
    "A required input parameter was NULL",
    "Not prepared for comression",
    "Compress or Decompress did not have enough memory for result",
    "Invalid source buffer pointer",
    "Invalid destination buffer pointer",
    "Invalid source buffer size",
    "Invalid destination buffer size",
    "Invalid State Info",
    "Premature End Of Input Stream",
    "Premature End Of Output Stream",
    "End Of Compression Block reached",
    "Newer Compression Stream Encountered",
    "End Of Frame reached",
    "Invalid Checksum",
    "Input image dimension too small for Multi-Resolution compression",
    "A parameter was out of range",
    "Source buffer too small to complete request",
    "Destination buffer too small to complete request",
};

// Indexed by ECeManagerError in the same way; the same number means different things in the two
// tables, as 3 does.
constexpr const char* kManagerTexts[] = {
    "No error has occurred",
    "General (unknown) error",
    "CEManager could not allocate enough memory",
    "InitializeCEChooser has not been called",
    "A required input parameter was NULL or invalid",
    "MCompressorExpander not found for type specified",
    "MCompressorExpander cannot be chosen",
    "Compression type cannot be determined",
};

// N comes from the array itself, so a longer table needs no change here. The sign is tested before
// the cast; with 22 texts, codes 22 and -1 both give entry 1.
template <std::size_t N>
const char* Lookup(const char* const (&texts)[N], int code) {
    return code >= 0 && static_cast<std::size_t>(code) < N ? texts[code] : texts[1];
}

} // namespace

const char* CeErrorText(int code) { return Lookup(kEngineTexts, code); }

const char* CeManagerErrorText(int code) { return Lookup(kManagerTexts, code); }
