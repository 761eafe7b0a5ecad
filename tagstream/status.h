// NDcm::CStatus: the outcome of a DIMSE operation as the toolkit passes it
// around: the status code, the offending attribute and a comment, read from
// and written into the status elements of a command set, with a readable
// text form.
#pragma once

#include "platform/cstring.h"
#include "tagstream/tag.h"

#include <iosfwd>

namespace NDcm {

class CSet;

class CStatus {
public:
    CStatus() = default;

    int GetValue() const { return m_code; }
    // The undefined tag when no attribute is named.
    CTag GetAttribute() const { return m_attribute; }
    const CString& GetComment() const { return m_comment; }

    // Sets code and comment; the attribute stays.
    void SetValue(int code, CString comment);
    // 0121 (missing attribute value) or 0120 (missing attribute) for the tag.
    void SetAttributeError(CTag tag, bool valueMissing);
    // 0106 (invalid attribute value) for the tag.
    void SetInvalidAttribute(CTag tag);

    // Takes Status (0000,0900) and Error Comment (0000,0902) of a command
    // set, the comment marked as the peer's; false, the status unchanged,
    // when the set has no Status.
    bool ReadFromSet(const CSet& set);
    // Status, the comment when the code may carry one, and the attribute as
    // Attribute Identifier List (0000,1005) when one is named.
    void InsertIntoSet(CSet* set) const;

    // The text of a code in the status table; false for a code it lacks.
    static bool LookupText(int code, CString* text);
    // Whether a command set may send a comment with the code.
    static bool MayCarryComment(int code);

private:
    int m_code = 0;
    CTag m_attribute;
    CString m_comment;
};

// "0x%04X" of the code, then ": " and each of the attribute's tag, the
// code's text and the comment that is there.
void Dump(std::wostream& os, const CStatus& status);

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, const NDcm::CStatus& status);
