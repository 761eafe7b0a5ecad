// Data sets as the bytes that travel in blob fields and event blocks: the
// elements in Explicit VR Little Endian, without preamble or meta
// information.
#pragma once

#include <cstddef>
#include <vector>

namespace NDcm {
class CCharsetInfo;
class CSet;
}

namespace NSvcBridge {

// Appends the set's bytes to out; false (out as it was) when the set cannot be written.
bool AppendSetBytes(const NDcm::CSet& set, std::vector<unsigned char>* out);
// The character sets the texts of the set and its items need: those the
// validator finds, or UTF-8, which holds any text, where no combination of
// ISO 2022 repertoires holds them all.
NDcm::CCharsetInfo CharsetsOfTexts(const NDcm::CSet& set);
// The set, or a copy of it declaring CharsetsOfTexts where its own Specific
// Character Set cannot write its texts: the rows of an index hold their
// texts without the character set of the files they come from.
const NDcm::CSet& WithCharsetsOfTexts(const NDcm::CSet& set, NDcm::CSet* copy);
// Reads the elements of length bytes into set; false when they do not form a data set.
bool ReadSetBytes(const void* bytes, std::size_t length, NDcm::CSet* set);

} // namespace NSvcBridge
