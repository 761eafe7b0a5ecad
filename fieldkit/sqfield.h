// CD_OSTREL_SQ<T>: a list of records of class T (a CDRecord with a static
// sGetFixedSize) in one field. Its slot holds the offset of the records in
// the variable area and their count; their fixed blocks lie there one after
// another (no alignment between them), padded to a multiple of 8, and the
// records' own variable data follow in list order. A record that cannot be
// written fails the field, and so the message.
#pragma once

#include "basecraft/rgq.h"
#include "fieldkit/fieldbase.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/record.h"

#include <cstring>
#include <memory>

namespace NFieldKit {

// Under tag, a sequence of count empty items.
void InsertEmptyItems(NDcm::CSet* set, NDcm::CTag tag, unsigned long count);
// The number of items of the sequence under tag; -1 when the set has none.
int CountItems(const NDcm::CSet& set, NDcm::CTag tag);
// Item index of the sequence under tag (which CountItems has counted).
const NDcm::CSet& ItemAt(const NDcm::CSet& set, NDcm::CTag tag, int index);

} // namespace NFieldKit

template <class T>
class CD_OSTREL_SQ : public RGQ<T>, public CD_OSTREL_BASE {
public:
    CD_OSTREL_SQ() = default;
    CD_OSTREL_SQ(const CD_OSTREL_SQ&) = delete;
    CD_OSTREL_SQ& operator=(const CD_OSTREL_SQ&) = delete;
    ~CD_OSTREL_SQ() override = default;

    static unsigned long sGetFixedSize() { return 8; }

    // Lists never compare equal.
    bool Equals(const CD_OSTREL_BASE&) const override { return false; }

    // Appends the records; with a data set and a tag, also a sequence of as
    // many (empty) items under the tag.
    int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) override {
        if (!CanRead(slot, area)) return 0;
        const auto* words = static_cast<const unsigned char*>(slot);
        const std::uint32_t first = NFieldKit::GetU32(words);
        const std::uint32_t count = NFieldKit::GetU32(words + 4);
        int result = 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            auto record = std::make_unique<T>();
            const unsigned long at = first + i * T::sGetFixedSize();
            if (!record->Read(area.base + at, area, at, nullptr)) result = 0;
            this->Add(std::move(record));
        }
        if (set && tag != kNoTag) NFieldKit::InsertEmptyItems(set, tag, count);
        return result;
    }

    int Write(void* slot, char* variableBase, unsigned long* offset) const override {
        auto* words = static_cast<unsigned char*>(slot);
        const unsigned long first = *offset;
        const auto count = static_cast<unsigned long>(this->GetSize());
        NFieldKit::PutU32(words, static_cast<std::uint32_t>(first));
        NFieldKit::PutU32(words + 4, static_cast<std::uint32_t>(count));
        const unsigned long records = count * T::sGetFixedSize();
        const auto padded = static_cast<unsigned long>(NFieldKit::Align8(records));
        std::memset(variableBase + first, 0, padded);
        unsigned long data = first + padded;
        for (unsigned long i = 0; i < count; ++i)
            if (!this->GetAt(static_cast<int>(i))
                     ->Write(variableBase + first + i * T::sGetFixedSize(), variableBase, &data))
                return 0;
        *offset = data;
        return 1;
    }

    // Empties the list (*empty 1); 0 when the set has no sequence under
    // tag; else one record per item, each given the chance to read its item.
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override {
        this->RemoveAll();
        *empty = 1;
        const int items = NFieldKit::CountItems(set, tag);
        if (items < 0) return 0;
        if (items == 0) return 1;
        *empty = 0;
        for (int i = 0; i < items; ++i) {
            auto record = std::make_unique<T>();
            record->ReadFromDICOM(NFieldKit::ItemAt(set, tag, i), tag, empty);
            this->Add(std::move(record));
        }
        return 1;
    }

    unsigned long GetFixedSize() const override { return 8; }
    unsigned long GetBufferSize() const override {
        auto size = static_cast<unsigned long>(NFieldKit::Align8(this->GetSize() * T::sGetFixedSize()));
        for (int i = 0; i < this->GetSize(); ++i) size += this->GetAt(i)->GetBufferSize();
        return size;
    }

    bool CanRead(const void* slot, const CDVariableArea& area) const override {
        std::uint64_t budget = area.length;
        return CanReadNested(slot, area, &budget);
    }
    // The records must lie inside the area, and all records of the tree
    // together cannot claim more bytes than the area has.
    bool CanReadNested(const void* slot, const CDVariableArea& area, std::uint64_t* budget) const override {
        const auto* words = static_cast<const unsigned char*>(slot);
        const std::uint64_t first = NFieldKit::GetU32(words);
        const std::uint64_t count = NFieldKit::GetU32(words + 4);
        if (count == 0) return true;
        const std::uint64_t bytes = count * T::sGetFixedSize();
        if (!area.Holds(first, bytes) || bytes > *budget) return false;
        *budget -= bytes;
        const T probe;
        for (std::uint64_t i = 0; i < count; ++i)
            if (!probe.CanRead(area.base + first + i * T::sGetFixedSize(), area, budget)) return false;
        return true;
    }
};
