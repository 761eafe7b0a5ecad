/*
 * Moves N values between a fixed slot, a data set and the element fields by handing each value to
 * the element type's own Read, Write or assignment. The bodies are compiled here for the listed
 * types only.
 */
#include "fieldkit/arrayfield.h"

#include "basecraft/eventlog.h"
#include "fieldkit/fieldvalues.h"
#include "tagstream/set.h"

template <class T, class S, int N>
int CD_OSTREL_ARRAY<T, S, N>::Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) {
    const auto* at = static_cast<const char*>(slot);
    if (set && tag != kNoTag) {
        // Each value is decoded alone, in a set of its own, and the list
        // goes into the destination in one insertion.
        using Value = typename NFieldKit::CValueOf<T>::Type;
        RG<Value> values;
        for (int i = 0; i < N; ++i) {
            // A fresh set for each element keeps the values apart: all are read under the same
            // tag, and only the collected list may reach the destination.
            NDcm::CSet scratch;
            // Slots follow each other without gaps: in char[3][16], value 2 starts at byte 32.
            m_elements[i].Read(at + i * ElementSize(), area, &scratch, tag);
            values.Add(NFieldKit::FetchValue(scratch, tag, static_cast<Value*>(nullptr)));
        }
        set->InsertValue(tag, values);
        return 1;
    }
    for (int i = 0; i < N; ++i) m_elements[i].Read(at + i * ElementSize(), area, nullptr, tag);
    return 1;
}

template <class T, class S, int N>
int CD_OSTREL_ARRAY<T, S, N>::Write(void* slot, char* variableBase, unsigned long* offset) const {
    auto* at = static_cast<char*>(slot);
    for (int i = 0; i < N; ++i) m_elements[i].Write(at + i * ElementSize(), variableBase, offset);
    return 1;
}

template <class T, class S, int N>
int CD_OSTREL_ARRAY<T, S, N>::ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) {
    *empty = 1;
    RG<typename NFieldKit::CValueOf<T>::Type> values;
    if (!set.GetValue(tag, &values)) return 0;
    // For N = 3, four values are logged and the first three taken; two values are logged and
    // refused. The refusal comes before the first assignment, so the field is never half filled.
    if (values.GetSize() != N)
        NGEventLog::LogIf(NGEventLog::Error, 10521, NGEventLog::CMessage(L"Multiplicity differs from standard"));
    if (values.GetSize() < N) return 0;
    *empty = 0;
    for (int i = 0; i < N; ++i) m_elements[i] = values[i];
    return 1;
}

// A new combination needs a line here and its extern counterpart in the header; with the latter
// alone, the program does not link.
template class CD_OSTREL_ARRAY<CD_OSTREL_CHAR<16>, char[2][16], 2>;
template class CD_OSTREL_ARRAY<CD_OSTREL_CHAR<64>, char[3][64], 3>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[2][16], 2>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[3][16], 3>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[6][16], 6>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NRS<12, int>, char[2][12], 2>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NR<float, double>, float[2], 2>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NR<short int, int>, short[2], 2>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned int, unsigned int>, unsigned int[2], 2>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[2], 2>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[3], 3>;
template class CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[4], 4>;
template class CD_OSTREL_ARRAY<CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int>, _OSTREL_XS[3], 3>;
