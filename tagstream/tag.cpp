/*
 * Prints tags as text and parses that text back. The stream operator goes through ToString(), so a
 * tag in a log shows its group and element, not one number.
 */
#include "tagstream/tag.h"

#include <cwchar>
#include <ostream>

namespace NDcm {

CString CTag::ToString() const {
    return FormatString(L"(%04X, %04X)", static_cast<unsigned int>(GetGroup()), static_cast<unsigned int>(GetElem()));
}

bool CTag::FromString(const CString& text) {
    unsigned int group = 0;
    unsigned int elem = 0;
    // Parsing into locals leaves m_value untouched on failure.
    if (std::swscanf(text.GetString(), L"(%X, %X)", &group, &elem) != 2) return false;
    m_value = (group & 0xFFFF) << 16 | (elem & 0xFFFF);
    return true;
}

bool CTag::IsSkipTag() const {
    return IsGroupLength() || IsPrivateCreator() || m_value == 0x00080001 || m_value == 0x00080005;
}

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, NDcm::CTag tag) { return os << tag.ToString().GetString(); }
