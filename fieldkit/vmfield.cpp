/*
 * Moves a list of values between three forms: owned elements, the slots of a message and one
 * multi-valued element of a data set. Write lays out what CanRead and Read expect, so a change to
 * the layout must be made in all three. Read lets CanRead test the whole list first, so a refused
 * message changes neither the list nor the set.
 */
#include "fieldkit/vmfield.h"

#include "fieldkit/fieldvalues.h"
#include "tagstream/set.h"

#include <cstring>

using NFieldKit::CValueOf;
using NFieldKit::FetchValue;

template <class T>
bool CD_OSTREL_VM<T>::CanRead(const void* slot, const CDVariableArea& area) const {
    const auto* words = static_cast<const unsigned char*>(slot);
    const std::uint32_t first = NFieldKit::GetU32(words);
    const std::uint32_t count = NFieldKit::GetU32(words + 4);
    // With no elements the offset is not looked at, so an empty list is readable whatever it says.
    if (count == 0) return true;
    // The slots must lie inside the area before the loop reads them. ElementSlots multiplies in 64
    // bits: 0x20000000 slots of 8 bytes give 0x100000000, where 32 bits would wrap to 0.
    if (!area.Holds(first, ElementSlots(count))) return false;
    T probe;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!probe.CanRead(area.base + first + ElementSlots(i), area)) return false;
    return true;
}

template <class T>
int CD_OSTREL_VM<T>::Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) {
    // Tested before anything is changed; the element reads below rely on it and their results are
    // not looked at.
    if (!CanRead(slot, area)) return 0;
    const auto* words = static_cast<const unsigned char*>(slot);
    const std::uint32_t first = NFieldKit::GetU32(words);
    const std::uint32_t count = NFieldKit::GetU32(words + 4);
    if (set && tag != kNoTag) {
        // Each value is decoded alone, in a set of its own, and the list
        // goes into the destination in one insertion.
        using Value = typename CValueOf<T>::Type;
        RG<Value> values;
        for (std::uint32_t i = 0; i < count; ++i) {
            T scratch;
            NDcm::CSet scratchSet;
            scratch.Read(area.base + first + ElementSlots(i), area, &scratchSet, tag);
            // The null pointer carries nothing but the type Value to FetchValue.
            values.Add(FetchValue(scratchSet, tag, static_cast<Value*>(nullptr)));
        }
        set->InsertValue(tag, values);
        return 1;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        auto element = std::make_unique<T>();
        element->Read(area.base + first + ElementSlots(i), area, nullptr, tag);
        this->Add(std::move(element));
    }
    return 1;
}

template <class T>
int CD_OSTREL_VM<T>::Write(void* slot, char* variableBase, unsigned long* offset) const {
    auto* words = static_cast<unsigned char*>(slot);
    // *offset is where this list's slots begin. It is moved on only after every element was
    // written, so a failing element leaves it as it was, though the buffer may be partly filled.
    const unsigned long first = *offset;
    const auto count = static_cast<unsigned long>(this->GetSize());
    NFieldKit::PutU32(words, static_cast<std::uint32_t>(first));
    NFieldKit::PutU32(words + 4, static_cast<std::uint32_t>(count));
    const unsigned long slots = static_cast<unsigned long>(ElementSlots(count));
    const unsigned long padded = static_cast<unsigned long>(NFieldKit::Align8(slots));
    // The padding after the element slots is sent as zeros, never as what the buffer held.
    if (padded > slots) std::memset(variableBase + first + slots, 0, padded - slots);
    // Elements put their own data behind the padded slots, each moving data on for the next. With
    // *offset 16 and three 4-byte slots, 12 bytes are padded to 16 and data starts at 32.
    unsigned long data = first + padded;
    for (unsigned long i = 0; i < count; ++i)
        if (!this->GetAt(static_cast<int>(i))->Write(variableBase + first + ElementSlots(i), variableBase, &data))
            return 0;
    *offset = data;
    return 1;
}

template <class T>
int CD_OSTREL_VM<T>::ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) {
    *empty = 1;
    RG<typename CValueOf<T>::Type> values;
    // When the set yields no values the old list stays and *empty is 1. An element present without
    // values returns 1 instead, with the list cleared and *empty still 1.
    if (!set.GetValue(tag, &values)) return 0;
    this->Truncate(0);
    this->Reserve(values.GetSize());
    for (const auto& value : values) {
        auto element = std::make_unique<T>();
        *element = value;
        this->Add(std::move(element));
    }
    *empty = values.IsEmpty() ? 1 : 0;
    return 1;
}

// The member templates are defined in this file alone, so an element type needs a line here and
// its extern template line in the header to link elsewhere.
template class CD_OSTREL_VM<CD_OSTREL_UI>;
template class CD_OSTREL_VM<CD_OSTREL_CHAR<16>>;
template class CD_OSTREL_VM<CD_OSTREL_CHAR<64>>;
template class CD_OSTREL_VM<CD_OSTREL_CHAR<256>>;
template class CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>>;
template class CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_LT, 10240>>;
template class CD_OSTREL_VM<CD_OSTREL_AS>;
template class CD_OSTREL_VM<CD_OSTREL_DA>;
template class CD_OSTREL_VM<CD_OSTREL_TM>;
template class CD_OSTREL_VM<CD_OSTREL_DT>;
template class CD_OSTREL_VM<CD_OSTREL_PN>;
template class CD_OSTREL_VM<CD_OSTREL_AT>;
template class CD_OSTREL_VM<CD_OSTREL_NR<double, double>>;
template class CD_OSTREL_VM<CD_OSTREL_NR<float, double>>;
template class CD_OSTREL_VM<CD_OSTREL_NRS<16, double>>;
template class CD_OSTREL_VM<CD_OSTREL_NR<int, int>>;
template class CD_OSTREL_VM<CD_OSTREL_NR<short int, int>>;
template class CD_OSTREL_VM<CD_OSTREL_NRS<12, int>>;
template class CD_OSTREL_VM<CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int>>;
template class CD_OSTREL_VM<CD_OSTREL_SUNR<_OSTREL_XL, int, unsigned int>>;
template class CD_OSTREL_VM<CD_OSTREL_NR<unsigned int, unsigned int>>;
template class CD_OSTREL_VM<CD_OSTREL_NR<unsigned short int, unsigned int>>;
