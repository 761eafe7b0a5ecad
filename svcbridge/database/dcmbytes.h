// Data sets as the bytes that travel in blob fields and event blocks: the
// elements in Explicit VR Little Endian, without preamble or meta
// information.
#pragma once

#include <cstddef>
#include <vector>

namespace NDcm {
class CSet;
}

namespace NSvcBridge {

// Appends the set's bytes to out; false (out as it was) when the set cannot
// be written. A set whose texts its Specific Character Set cannot write is
// written declaring the character sets they need (UTF-8 when no ISO 2022
// combination holds them all).
bool AppendSetBytes(const NDcm::CSet& set, std::vector<unsigned char>* out);
// Reads the elements of length bytes into set; false when they do not form a data set.
bool ReadSetBytes(const void* bytes, std::size_t length, NDcm::CSet* set);

} // namespace NSvcBridge
