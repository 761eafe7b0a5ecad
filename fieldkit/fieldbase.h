// CD_OSTREL_BASE: the base of the typed fields that service messages are
// made of. A field holds one DICOM attribute value and moves it three ways:
// into its fixed slot of a message block (and the block's variable area),
// out of them, and out of a data set by tag. CDVariableArea is the variable
// area of a received block, so that no read reaches past the block.
#pragma once

#include "tagstream/tag.h"

#include <cstdint>

namespace NDcm {
class CSet;
}

struct CDVariableArea {
    const char* base = nullptr;
    // The bytes of the block from base on.
    unsigned long length = 0;

    // Whether [offset, offset + size) lies inside the area.
    bool Holds(std::uint64_t offset, std::uint64_t size) const { return offset <= length && size <= length - offset; }
};

class CD_OSTREL_BASE {
public:
    // The tag under which the attribute-tag, signed-or-unsigned, multi-valued
    // and blob fields store nothing in a data set.
    static constexpr NDcm::CTag kNoTag{0x11110000u};

    virtual ~CD_OSTREL_BASE() = default;

    // Compares with a field of the same class.
    virtual bool Equals(const CD_OSTREL_BASE& other) const = 0;
    // Decodes the field from its slot (and the variable area); with a data
    // set also stores the value there under the tag. 1, or 0 when the slot
    // refers past the area (the field then keeps its value).
    virtual int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) = 0;
    // Encodes the field into its slot; variable data goes to variableBase +
    // *offset, and *offset moves past it. 1, or 0 when the value cannot be written.
    virtual int Write(void* slot, char* variableBase, unsigned long* offset) const = 0;
    // Takes the value of the tag's element. 0 when the set has none (the
    // field unchanged); *empty says whether no value was taken.
    virtual int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) = 0;
    virtual int IsString() const { return 0; }
    virtual int IsUID() const { return 0; }
    // Bytes of the field's slot.
    virtual unsigned long GetFixedSize() const = 0;
    virtual unsigned long GetRealSize() const { return 0; }
    // Bytes that Write appends to the variable area.
    virtual unsigned long GetBufferSize() const { return 0; }
    // The slot's alignment in a message's fixed area, as a structure member's.
    virtual unsigned long GetAlignment() const { return 4; }
    // Whether everything the slot refers to lies inside the area: a message
    // checks all its fields before it changes any.
    virtual bool CanRead(const void* /*slot*/, const CDVariableArea& /*area*/) const { return true; }
    // CanRead for a field inside a record of a list: the bytes that nested
    // items claim are charged against budget, so that lists whose items
    // overlap cannot make a small block read as a huge tree.
    virtual bool CanReadNested(const void* slot, const CDVariableArea& area, std::uint64_t* /*budget*/) const {
        return CanRead(slot, area);
    }
};
