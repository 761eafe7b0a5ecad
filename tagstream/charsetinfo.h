// NDcm::CCharsetInfo: the Specific Character Set (0008,0005) of a data set
// as its ordered list of defined terms. A small stand-in: it keeps, merges
// and writes the list and counts encoded bytes with the first repertoire;
// code extensions (escape sequences between repertoires) come with the full
// character-set handling.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <string>

namespace NDcm {

class CCharset;

class CCharsetInfo {
public:
    bool IsEmpty() const { return m_terms.IsEmpty(); }
    int GetCount() const { return m_terms.GetSize(); }
    const RG<CString>& GetTerms() const { return m_terms; }

    // Replaces the list with the defined terms of a (0008,0005) text; an
    // empty first value stands for ISO 2022 IR 6 and is kept.
    void FromString(const CString& text);
    // The terms joined by "\"; empty for an empty list.
    CString ToString() const;
    // Appends a term that is not in the list yet.
    void AddCharset(const CString& term);
    // Adds each term of other, in its order.
    void Merge(const CCharsetInfo& other);
    void RemoveAll() { m_terms.RemoveAll(); }

    // The bytes of a text in the first repertoire (ISO-IR 6 without one).
    std::string ConvertStringToMultiByte(const CString& text, bool singleValue, bool notPN) const;

    friend bool operator==(const CCharsetInfo& a, const CCharsetInfo& b) { return a.m_terms == b.m_terms; }

private:
    RG<CString> m_terms;
};

} // namespace NDcm
