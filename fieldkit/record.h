// CDRecord: the base of the records (CDSEQ_ classes) that travel as items
// of a sequence field. A record has no head: its fixed block starts with
// one presence bit per optional field (flag bytes at offset 0), then the
// slots of its fields at the offsets its class gives; its variable data
// (nested items, long texts) go to the variable area of the enclosing block.
#pragma once

#include "fieldkit/fieldbase.h"

#include <cstdint>
#include <vector>

class CDRecord {
public:
    virtual ~CDRecord() = default;

    // The record's fixed size.
    virtual unsigned long GetFixedSize() const = 0;
    // The variable data of the mandatory fields and of the present optional ones.
    unsigned long GetBufferSize() const;
    // Clears the fixed block, sets the flag bytes, writes the mandatory
    // fields and then the present optional ones, in declaration order; stops
    // at the first field that fails (0).
    int Write(void* fixed, char* variableBase, unsigned long* offset) const;
    // Takes the presence bits and the present fields. 0 when a field
    // refuses its slot; callers check CanRead first, so that never happens
    // to a block that passed the check.
    int Read(const void* fixed, const CDVariableArea& area, unsigned long itemOffset, NDcm::CSet* set);
    // Records are not built from data sets.
    virtual int ReadFromDICOM(const NDcm::CSet&, NDcm::CTag, int*) { return 0; }
    // Whether every present field's slot stays inside the area; nested
    // items are charged against budget (bytes of the area not yet claimed).
    bool CanRead(const void* fixed, const CDVariableArea& area, std::uint64_t* budget) const;

    bool IsPresent(int bit) const { return (m_presence >> bit & 1u) != 0; }
    void SetPresent(int bit, bool present);
    // The slot offsets of the fields in declaration order.
    std::vector<unsigned long> GetSlotOffsets() const;

protected:
    struct SField {
        const CD_OSTREL_BASE* field;
        // The presence bit, or -1 for a field that is always there.
        int bit;
        unsigned long offset;
    };
    CDRecord() = default;
    CDRecord(const CDRecord&) = default;
    CDRecord& operator=(const CDRecord&) = default;

    virtual std::vector<SField> GetFields() const = 0;

private:
    static unsigned FlagBytes(const std::vector<SField>& fields);

    std::uint64_t m_presence = 0;
};
