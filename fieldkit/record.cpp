#include "fieldkit/record.h"

#include <algorithm>
#include <cstring>

namespace {

// What the records hand their fields: they read without a data set.
constexpr NDcm::CTag kRecordTag{0xFFFEFFFFu};

} // namespace

void CDRecord::SetPresent(int bit, bool present) {
    if (present)
        m_presence |= std::uint64_t{1} << bit;
    else
        m_presence &= ~(std::uint64_t{1} << bit);
}

unsigned CDRecord::FlagBytes(const std::vector<SField>& fields) {
    int highest = -1;
    for (const SField& f : fields) highest = std::max(highest, f.bit);
    return static_cast<unsigned>(highest + 8) / 8;
}

std::vector<unsigned long> CDRecord::GetSlotOffsets() const {
    std::vector<unsigned long> offsets;
    for (const SField& f : GetFields()) offsets.push_back(f.offset);
    return offsets;
}

unsigned long CDRecord::GetBufferSize() const {
    unsigned long size = 0;
    for (const SField& f : GetFields())
        if (f.bit < 0 || IsPresent(f.bit)) size += f.field->GetBufferSize();
    return size;
}

int CDRecord::Write(void* fixed, char* variableBase, unsigned long* offset) const {
    const std::vector<SField> fields = GetFields();
    auto* bytes = static_cast<unsigned char*>(fixed);
    // Nothing of what the buffer held before reaches the wire: padding,
    // absent slots and unused flag bits are zero.
    std::memset(bytes, 0, GetFixedSize());
    for (const SField& f : fields)
        if (f.bit >= 0 && IsPresent(f.bit)) bytes[f.bit / 8] |= static_cast<unsigned char>(1u << (f.bit % 8));
    for (const bool mandatory : {true, false})
        for (const SField& f : fields) {
            if ((f.bit < 0) != mandatory || (f.bit >= 0 && !IsPresent(f.bit))) continue;
            if (!f.field->Write(bytes + f.offset, variableBase, offset)) return 0;
        }
    return 1;
}

bool CDRecord::CanRead(const void* fixed, const CDVariableArea& area, std::uint64_t* budget) const {
    const std::vector<SField> fields = GetFields();
    const auto* bytes = static_cast<const unsigned char*>(fixed);
    for (const SField& f : fields) {
        if (f.bit >= 0 && !(bytes[f.bit / 8] >> (f.bit % 8) & 1u)) continue;
        if (!f.field->CanReadNested(bytes + f.offset, area, budget)) return false;
    }
    return true;
}

int CDRecord::Read(const void* fixed, const CDVariableArea& area, unsigned long, NDcm::CSet*) {
    const std::vector<SField> fields = GetFields();
    const auto* bytes = static_cast<const unsigned char*>(fixed);
    int result = 1;
    for (const bool mandatory : {true, false})
        for (const SField& f : fields) {
            if ((f.bit < 0) != mandatory) continue;
            if (f.bit >= 0) {
                const bool present = (bytes[f.bit / 8] >> (f.bit % 8) & 1u) != 0;
                SetPresent(f.bit, present);
                if (!present) continue;
            }
            // The fields are this record's own members.
            if (!const_cast<CD_OSTREL_BASE*>(f.field)->Read(bytes + f.offset, area, nullptr, kRecordTag)) result = 0;
        }
    return result;
}
