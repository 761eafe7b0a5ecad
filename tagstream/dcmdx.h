// NDcm::CDcmDX: moves values between a data set and program variables in
// either direction, so that a class persists its members with one function
// of Transfer calls that both loads and stores them. Users make it in place:
// CDcmDX dx{&set, load, true}. A load that finds a value missing or of the
// wrong count clears valid; nothing sets it again.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "tagstream/tag.h"

#include <cstddef>

class COleDateTime;
class CVector;

namespace NDcm {

class CSet;

class CDcmDX {
public:
    // Not owned.
    CSet* set;
    // true: variables from the set; false: variables into it.
    bool load;
    bool valid;

    void Transfer(CTag tag, CString* value);
    void Transfer(CTag tag, CGUID* value);
    // Loading leaves the variable as it is when the value does not convert
    // (wrong VR, several values for one variable); valid stays as it was.
    void Transfer(CTag tag, RG<CString>* values);
    void Transfer(CTag tag, int* value);
    void Transfer(CTag tag, RG<int>* values);
    void Transfer(CTag tag, unsigned int* value);
    void Transfer(CTag tag, RG<unsigned int>* values);
    void Transfer(CTag tag, double* value);
    void Transfer(CTag tag, RG<double>* values);
    void Transfer(CTag tag, COleDateTime* value);
    void Transfer(CTag tag, RG<COleDateTime>* values);
    // Stored as the unsigned number 1 or 0.
    void Transfer(CTag tag, bool* value);
    // Width and height as unsigned numbers under two tags.
    void Transfer(CTag width, CTag height, CSize* size);
    // A colour reference 0x00BBGGRR as red, green and blue; a load of
    // anything but three numbers clears valid (a missing value gives 0).
    void Transfer(CTag tag, unsigned long* color);
    // Three doubles; a missing value gives (0, 0, 0).
    void Transfer(CTag tag, CVector* vector);
    // Six doubles: a's coordinates, then b's.
    void Transfer(CTag tag, CVector* a, CVector* b);
    // The date part under one tag and the time of day under another.
    void Transfer(CTag date, CTag time, COleDateTime* value);
    void Transfer(CTag date, CTag time, RG<COleDateTime>* values);

    // An enumeration kept as one of the texts of a table, compared
    // case-sensitively; an index outside the table or a text not in it
    // clears valid.
    template <std::size_t N>
    void TransferEnum(CTag tag, const wchar_t* (&table)[N], int* index) {
        TransferEnumImpl(tag, table, table + N, index);
    }

    // Clears valid (the tag is not used).
    void Invalidate(CTag tag);

private:
    void TransferEnumImpl(CTag tag, const wchar_t** first, const wchar_t** last, int* index);
    template <class T>
    bool TransferValue(CTag tag, T* value);
};

} // namespace NDcm
