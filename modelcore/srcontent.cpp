/*
 * Provides the small steps from which content trees are read and changed. A change starts with
 * CopyOf on the sequence found, edits the copy, adds items with Append, and is finished by the
 * caller storing the copy.
 */
#include "modelcore/srcontent.h"

#include "modelcore/codeditem.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

namespace NSrContent {

bool HasValueType(const NDcm::CSet& item, const wchar_t* valueType) {
    return item.GetString(tagValueType) == valueType;
}

bool MatchesItem(const NDcm::CSet& item, const wchar_t* valueType, const wchar_t* relationship,
                 const wchar_t* codeValue) {
    if (!HasValueType(item, valueType) || item.GetString(tagRelationshipType) != relationship) return false;
    // The cheap text comparisons come first; the concept name is decoded only for items that pass
    // them.
    const NDcm::CSequence* names = item.GetSequence(tagConceptNameCodeSequence);
    if (!names || names->GetSize() == 0) return false;
    CDCodedItem code;
    code.ReadFromSequence(*names);
    // The version must be absent: an item with the right scheme and value that also names a
    // version does not match.
    return code.m_codingSchemeDesignator == L"DCM" && code.m_codeValue == codeValue &&
           code.m_codingSchemeVersion.IsEmpty();
}

// The result is not null even for a null input, so callers can append to it without a test.
std::unique_ptr<NDcm::CSequence> CopyOf(const NDcm::CSequence* sequence) {
    auto copy = std::make_unique<NDcm::CSequence>();
    if (sequence) copy->Copy(*sequence);
    return copy;
}

std::unique_ptr<NDcm::CSequence> CodeSequence(const wchar_t* value, const wchar_t* designator, const wchar_t* meaning) {
    CDCodedItem code;
    code.m_codeValue = value;
    code.m_codingSchemeDesignator = designator;
    code.m_codeMeaning = meaning;
    auto sequence = std::make_unique<NDcm::CSequence>();
    code.WriteTo(sequence.get());
    return sequence;
}

void Append(NDcm::CSequence* sequence, std::unique_ptr<NDcm::CSet> item) {
    sequence->InsertSet(sequence->GetSize(), std::move(item));
}

} // namespace NSrContent
