// NDcm::CTag: a DICOM tag as one 32-bit number, the group in the high 16
// bits and the element in the low 16 bits, compared as an unsigned number.
// (FFFE,FFFF) is the toolkit's undefined tag.
#pragma once

#include "platform/cstring.h"

#include <iosfwd>

namespace NDcm {

class CTag {
public:
    static constexpr unsigned int kUndefined = 0xFFFEFFFF;

    constexpr CTag(unsigned int value = kUndefined) : m_value(value) {}
    constexpr CTag(unsigned short group, unsigned short elem)
        : m_value(static_cast<unsigned int>(group) << 16 | elem) {}

    constexpr operator unsigned int() const { return m_value; }
    constexpr unsigned int GetValue() const { return m_value; }
    constexpr unsigned short GetGroup() const { return static_cast<unsigned short>(m_value >> 16); }
    constexpr unsigned short GetElem() const { return static_cast<unsigned short>(m_value & 0xFFFF); }

    constexpr bool IsUndefined() const { return m_value == kUndefined; }
    // Odd group, element not 0000.
    constexpr bool IsPrivate() const { return (GetGroup() & 1) && GetElem() != 0; }
    // Odd group, element 0010 to 00FF: reserves the block xx00-xxFF.
    constexpr bool IsPrivateCreator() const { return (GetGroup() & 1) && GetElem() >= 0x10 && GetElem() <= 0xFF; }
    constexpr bool IsGroupLength() const { return GetElem() == 0; }
    // The creator element of a private tag's block: (gggg,00bb), bb the element's high byte.
    constexpr CTag GetCreatorTag() const { return CTag(GetGroup(), static_cast<unsigned short>(GetElem() >> 8)); }

    // "(%04X, %04X)".
    CString ToString() const;
    // Reads "(%X, %X)"; false, the tag unchanged, for any other text.
    bool FromString(const CString& text);
    // Group lengths, private creators, (0008,0001) and (0008,0005): keys a query matcher skips.
    bool IsSkipTag() const;

private:
    unsigned int m_value;
};

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, NDcm::CTag tag);
