/*
 * Reads a coded entry from a data set or a one-item sequence, and writes it back as a new sequence
 * item.
 */
#include "modelcore/codeditem.h"

#include "modelcore/modellog.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <memory>

namespace {

constexpr NDcm::CTag tagCodeValue{0x0008, 0x0100};
constexpr NDcm::CTag tagCodingSchemeDesignator{0x0008, 0x0102};
constexpr NDcm::CTag tagCodingSchemeVersion{0x0008, 0x0103};
constexpr NDcm::CTag tagCodeMeaning{0x0008, 0x0104};

} // namespace

// All four fields are overwritten even when the result is invalid and false is returned.
bool CDCodedItem::ReadFrom(const NDcm::CSet& item) {
    m_codingSchemeDesignator = item.GetString(tagCodingSchemeDesignator);
    m_codeValue = item.GetString(tagCodeValue);
    m_codeMeaning = item.GetString(tagCodeMeaning);
    m_codingSchemeVersion = item.GetString(tagCodingSchemeVersion);
    return IsValid();
}

bool CDCodedItem::ReadFromSequence(const NDcm::CSequence& sequence) {
    // An empty sequence is refused just like one with several items, and the fields then keep
    // their values.
    if (sequence.GetSize() == 1) return ReadFrom(sequence.GetAt(0));
    NModelLog::Log(NGEventLog::Error, 10090, [&] {
        return NGEventLog::CMessage(L"Could not read CodedItem from sequence with %1 items") << sequence.GetSize();
    });
    return false;
}

void CDCodedItem::WriteTo(NDcm::CSequence* sequence) const {
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(tagCodeValue, m_codeValue);
    item->InsertValue(tagCodeMeaning, m_codeMeaning);
    item->InsertValue(tagCodingSchemeDesignator, m_codingSchemeDesignator);
    // The version is left out when empty, while the other three are written regardless.
    if (!m_codingSchemeVersion.IsEmpty()) item->InsertValue(tagCodingSchemeVersion, m_codingSchemeVersion);
    // Appends after the existing items and gives up ownership of the set.
    sequence->InsertSet(sequence->GetSize(), std::move(item));
}
