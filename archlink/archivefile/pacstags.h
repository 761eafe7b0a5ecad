// The private elements of the PACS archive image files, and the few
// standard tags that the archive file code reads by number. The private
// ones carry no private creator: the PACS writes and reads them as they are.
#pragma once

#include "tagstream/set.h"
#include "tagstream/tag.h"
#include "tagstream/value.h"

namespace NPacs {

inline constexpr NDcm::CTag tagNorvixThumbnailSequence{0x0009, 0x1010}; // SQ
inline constexpr NDcm::CTag tagNorvixCompressionId{0x7FD1, 0x1010}; // SL
inline constexpr NDcm::CTag tagNorvixFrameOffsetTable{0x7FD1, 0x1020}; // UL
inline constexpr NDcm::CTag tagPixelDataGroupLength{0x7FE0, 0x0000};
inline constexpr NDcm::CTag tagNumberOfFrames{0x0028, 0x0008};
inline constexpr NDcm::CTag tagHighBit{0x0028, 0x0102};
// "No tag": read every element.
inline constexpr NDcm::CTag tagNoTag{0xFFFE, 0xFFFF};

// Stores a value under a private tag as it is, no creator looked for.
inline void InsertWithoutCreator(NDcm::CSet* set, NDcm::CTag tag, NDcm::CValue value) {
    set->InsertValueImpl(tag, &value, set);
}

} // namespace NPacs
