// CD_OSTREL_ARRAY<T, S, N>: a fixed-count array field, N values of the
// scalar field type T held in place in one fixed slot whose C layout is S
// (N element slots of T's size back to back, value 0 first): no count and
// no variable data on the wire. Taking values from a data set checks the
// element's multiplicity against N. Read, Write and ReadFromDICOM are built
// into FieldKit for the element types listed at the end.
#pragma once

#include "fieldkit/charfield.h"
#include "fieldkit/fieldbase.h"
#include "fieldkit/numfield.h"
#include "fieldkit/sunrfield.h"

template <class T, class S, int N>
class CD_OSTREL_ARRAY : public CD_OSTREL_BASE {
public:
    static constexpr int kCount = N;

    T& operator[](int i) { return m_elements[i]; }
    const T& operator[](int i) const { return m_elements[i]; }
    T& GetAt(int i) { return m_elements[i]; }
    const T& GetAt(int i) const { return m_elements[i]; }
    static unsigned long sGetFixedSize() { return sizeof(S); }

    bool Equals(const CD_OSTREL_BASE& other) const override {
        const auto* o = dynamic_cast<const CD_OSTREL_ARRAY*>(&other);
        if (!o) return false;
        for (int i = 0; i < N; ++i)
            if (!m_elements[i].Equals(o->m_elements[i])) return false;
        return true;
    }
    // With a data set and a tag other than kNoTag the elements take their
    // values and the set one element of all N values; otherwise only the
    // elements take them.
    int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) override;
    // The elements' slots; the offset of the variable area stays.
    int Write(void* slot, char* variableBase, unsigned long* offset) const override;
    // The first N values of the element (error 10521 when it holds another
    // number of values); 0 and the elements unchanged when it is absent,
    // does not convert or holds fewer than N.
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override;
    unsigned long GetFixedSize() const override { return sizeof(S); }
    unsigned long GetRealSize() const override { return sizeof(S); }
    unsigned long GetAlignment() const override { return m_elements[0].GetAlignment(); }

private:
    static unsigned long ElementSize() { return T::sGetFixedSize(); }
    static_assert(N > 0, "an array holds at least one value");

    T m_elements[N];
};

extern template class CD_OSTREL_ARRAY<CD_OSTREL_CHAR<16>, char[2][16], 2>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_CHAR<64>, char[3][64], 3>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[2][16], 2>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[3][16], 3>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NRS<16, double>, char[6][16], 6>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NRS<12, int>, char[2][12], 2>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NR<float, double>, float[2], 2>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NR<short int, int>, short[2], 2>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned int, unsigned int>, unsigned int[2], 2>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[2], 2>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[3], 3>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_NR<unsigned short int, unsigned int>, unsigned short[4], 4>;
extern template class CD_OSTREL_ARRAY<CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int>, _OSTREL_XS[3], 3>;
