// CDMessage: the layout that every typed service message follows. A block
// is the head, a presence byte when the message has optional fields, the
// fields' fixed slots in declaration order (each at the next multiple of
// its alignment) up to E, padding to V (E rounded up to 8), and the
// variable area, where slots refer by offsets from V. A derived message
// names its fields, in order, through GetFields.
#pragma once

#include "fieldkit/fieldbase.h"
#include "fieldkit/module.h"

#include <vector>

class CDMessage : public CDModule {
public:
    using CDModule::Read;
    using CDModule::Write;

    // GetSize bytes, zeroed, handed out at once; 0 after log line writeLogId
    // when a field cannot be written.
    int Write(OSTREL_ID** out) const override;
    // V plus the buffer sizes of the fields that are present.
    unsigned long GetSize() const override;
    // Refuses, with *length 0 and every field as it was: a block shorter
    // than E or than its head says, another code, another version (log line
    // readLogId), a head shorter than E, or slots that refer past the end
    // of the block (log line readLogId). 0 too when a field refuses its slot.
    int Read(const void* block, unsigned long* length, NDcm::CSet* set) override;

    // Presence bits of the optional fields (bit 0 for the first one).
    bool IsPresent(int bit) const { return (m_presence >> bit & 1) != 0; }
    void SetPresent(int bit, bool present);
    // The slot offsets of the fields in declaration order.
    std::vector<unsigned long> GetSlotOffsets() const;
    // E, the end of the fixed slots (rounded up to the widest slot's
    // alignment, at least 4), and V, the start of the variable area.
    unsigned long GetFixedAreaSize() const;
    unsigned long GetVariableAreaOffset() const;

protected:
    struct SField {
        const CD_OSTREL_BASE* field;
        // The field's presence bit, or -1 for a field that is always there.
        int bit;
    };

    CDMessage(const char* code, unsigned long version, int readLogId, int writeLogId)
        : CDModule(code, version), m_readLogId(readLogId), m_writeLogId(writeLogId) {}

    // The fields in declaration order.
    virtual std::vector<SField> GetFields() const = 0;

private:
    struct SLayout {
        std::vector<unsigned long> slots;
        bool presenceByte = false;
        unsigned long fixedEnd = 12;
        unsigned long variableStart = 16;
    };
    SLayout Layout(const std::vector<SField>& fields) const;
    bool IsPresent(const SField& field) const { return field.bit < 0 || IsPresent(field.bit); }
    void LogBlock(int id, const wchar_t* text, const OSTREL_ID& head) const;

    unsigned int m_presence = 0;
    int m_readLogId;
    int m_writeLogId;
};
