// CD_OSTREL_VM<T>: a multi-valued field, the list of its values as owned
// fields of the element type T. Its slot holds the offset P of the element
// slots in the variable area and their count; the element slots lie there
// one after another, padded to a multiple of 8, followed by the elements'
// own variable data (long texts). Read, Write, ReadFromDICOM and CanRead
// are built into FieldKit for the element types listed at the end.
#pragma once

#include "basecraft/rgq.h"
#include "fieldkit/atfield.h"
#include "fieldkit/charfield.h"
#include "fieldkit/fieldbase.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/numfield.h"
#include "fieldkit/stringfield.h"
#include "fieldkit/sunrfield.h"

#include <memory>

template <class T>
class CD_OSTREL_VM : public RGQ<T>, public CD_OSTREL_BASE {
public:
    CD_OSTREL_VM() = default;
    CD_OSTREL_VM(const CD_OSTREL_VM& other) { CopyFrom(other); }
    CD_OSTREL_VM& operator=(const CD_OSTREL_VM& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~CD_OSTREL_VM() override = default;

    // Same count, and each pair of values equal in order.
    bool Equals(const CD_OSTREL_BASE& other) const override {
        const auto* o = dynamic_cast<const CD_OSTREL_VM*>(&other);
        if (!o || o->GetSize() != this->GetSize()) return false;
        for (int i = 0; i < this->GetSize(); ++i)
            if (!this->GetAt(i)->Equals(*o->GetAt(i))) return false;
        return true;
    }
    // With a data set and a tag other than kNoTag the values go into the
    // set only, as one multi-valued element; otherwise they are appended
    // to the list.
    int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) override;
    int Write(void* slot, char* variableBase, unsigned long* offset) const override;
    // Replaces the list with the element's values.
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override;
    unsigned long GetFixedSize() const override { return 8; }
    unsigned long GetBufferSize() const override {
        unsigned long size = static_cast<unsigned long>(NFieldKit::Align8(ElementSlots(this->GetSize())));
        for (int i = 0; i < this->GetSize(); ++i) size += this->GetAt(i)->GetBufferSize();
        return size;
    }
    bool CanRead(const void* slot, const CDVariableArea& area) const override;

private:
    static unsigned long long ElementSlots(unsigned long long count) { return count * T::sGetFixedSize(); }
    void CopyFrom(const CD_OSTREL_VM& other) {
        this->Truncate(0);
        this->Reserve(other.GetSize());
        for (int i = 0; i < other.GetSize(); ++i) this->Add(std::make_unique<T>(*other.GetAt(i)));
    }
};

extern template class CD_OSTREL_VM<CD_OSTREL_UI>;
extern template class CD_OSTREL_VM<CD_OSTREL_CHAR<16>>;
extern template class CD_OSTREL_VM<CD_OSTREL_CHAR<64>>;
extern template class CD_OSTREL_VM<CD_OSTREL_CHAR<256>>;
extern template class CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>>;
extern template class CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_LT, 10240>>;
extern template class CD_OSTREL_VM<CD_OSTREL_AS>;
extern template class CD_OSTREL_VM<CD_OSTREL_DA>;
extern template class CD_OSTREL_VM<CD_OSTREL_TM>;
extern template class CD_OSTREL_VM<CD_OSTREL_DT>;
extern template class CD_OSTREL_VM<CD_OSTREL_PN>;
extern template class CD_OSTREL_VM<CD_OSTREL_AT>;
extern template class CD_OSTREL_VM<CD_OSTREL_NR<double, double>>;
extern template class CD_OSTREL_VM<CD_OSTREL_NR<float, double>>;
extern template class CD_OSTREL_VM<CD_OSTREL_NRS<16, double>>;
extern template class CD_OSTREL_VM<CD_OSTREL_NR<int, int>>;
extern template class CD_OSTREL_VM<CD_OSTREL_NR<short int, int>>;
extern template class CD_OSTREL_VM<CD_OSTREL_NRS<12, int>>;
extern template class CD_OSTREL_VM<CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int>>;
extern template class CD_OSTREL_VM<CD_OSTREL_SUNR<_OSTREL_XL, int, unsigned int>>;
extern template class CD_OSTREL_VM<CD_OSTREL_NR<unsigned int, unsigned int>>;
extern template class CD_OSTREL_VM<CD_OSTREL_NR<unsigned short int, unsigned int>>;
