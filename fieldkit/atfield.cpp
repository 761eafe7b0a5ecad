/*
 * Moves an attribute tag between its 4-byte slot, a data set and the two numbers held in memory.
 */
#include "fieldkit/atfield.h"

#include "fieldkit/littleendian.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

using namespace NFieldKit;

CString CD_OSTREL_AT::GetUnformattedString() const { return FormatString(L"%04x%04x", m_group, m_element); }

bool CD_OSTREL_AT::Equals(const CD_OSTREL_BASE& other) const {
    const auto* o = dynamic_cast<const CD_OSTREL_AT*>(&other);
    return o && o->m_group == m_group && o->m_element == m_element;
}

int CD_OSTREL_AT::Read(const void* slot, const CDVariableArea&, NDcm::CSet* set, NDcm::CTag tag) {
    const auto* bytes = static_cast<const unsigned char*>(slot);
    // Group comes first, each number with its low byte first: group 0x0010 and element 0x0020 are
    // the bytes 10 00 20 00.
    m_group = GetU16(bytes);
    m_element = GetU16(bytes + 2);
    if (set && tag != kNoTag) set->InsertValue(tag, GetTag());
    return 1;
}

int CD_OSTREL_AT::Write(void* slot, char*, unsigned long*) const {
    auto* bytes = static_cast<unsigned char*>(slot);
    PutU16(bytes, m_group);
    PutU16(bytes + 2, m_element);
    return 1;
}

int CD_OSTREL_AT::ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) {
    *empty = 1;
    const NDcm::CValue* value = set.FindValue(tag);
    if (!value) return 0;
    // An element without a value succeeds with *empty still 1, and the field keeps its former tag.
    if (value->IsEmpty()) return 1;
    RG<NDcm::CTag> tags;
    // Exactly one tag is accepted; a list of several is refused and leaves the field unchanged.
    if (!value->Get(&tags) || tags.GetSize() != 1) return 0;
    *this = tags[0];
    *empty = 0;
    return 1;
}
