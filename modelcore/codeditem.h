// CDCodedItem: a coded concept (coding scheme designator, code value,
// meaning, scheme version) read from and written to the single item of a
// code sequence, as key-image notes keep their label.
#pragma once

#include "platform/cstring.h"

namespace NDcm {
class CSequence;
class CSet;
} // namespace NDcm

class CDCodedItem {
public:
    // Absent texts become empty; whether the item is valid.
    bool ReadFrom(const NDcm::CSet& item);
    // Exactly one item; any other count is logged (10090) and false.
    bool ReadFromSequence(const NDcm::CSequence& sequence);
    // Appends a new item; the version only when there is one.
    void WriteTo(NDcm::CSequence* sequence) const;
    // Code value and coding scheme designator are both given.
    bool IsValid() const { return !m_codeValue.IsEmpty() && !m_codingSchemeDesignator.IsEmpty(); }

    CString m_codingSchemeDesignator;
    CString m_codeValue;
    CString m_codeMeaning;
    CString m_codingSchemeVersion;
};
