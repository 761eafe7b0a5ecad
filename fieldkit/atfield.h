// CD_OSTREL_AT: an attribute-tag field, group and element as two unsigned
// 16-bit numbers in a 4-byte slot.
#pragma once

#include "fieldkit/fieldbase.h"
#include "platform/cstring.h"

// Holds the two halves of a tag separately and builds an NDcm::CTag on request. A new field is
// group 0, element 0, which cannot be told from a field that was set to that tag.
class CD_OSTREL_AT : public CD_OSTREL_BASE {
public:
    CD_OSTREL_AT() = default;
    // Not explicit, so that a CTag can be passed wherever this field type is expected.
    CD_OSTREL_AT(NDcm::CTag tag) : m_group(tag.GetGroup()), m_element(tag.GetElem()) {}
    CD_OSTREL_AT& operator=(NDcm::CTag tag) {
        m_group = tag.GetGroup();
        m_element = tag.GetElem();
        return *this;
    }

    unsigned short GetGroup() const { return m_group; }
    unsigned short GetElement() const { return m_element; }
    NDcm::CTag GetTag() const { return NDcm::CTag(m_group, m_element); }
    // "%04x%04x" of group and element.
    CString GetUnformattedString() const;
    // For code that knows only the type and has no object; it must agree with GetFixedSize.
    static unsigned long sGetFixedSize() { return 4; }

    bool Equals(const CD_OSTREL_BASE& other) const override;
    int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) override;
    int Write(void* slot, char* variableBase, unsigned long* offset) const override;
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override;
    unsigned long GetFixedSize() const override { return 4; }
    unsigned long GetRealSize() const override { return 4; }
    // The slot is two 16-bit numbers, so 2 is enough although it is 4 bytes long.
    unsigned long GetAlignment() const override { return 2; }

private:
    unsigned short m_group = 0;
    unsigned short m_element = 0;
};
