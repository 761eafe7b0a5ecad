// NDcm::CDcmDX: moves values between a data set and program variables in
// the direction it is made for, so that one routine per class both loads
// its members from a data set and stores them into one. The exchange stays
// valid until a load finds a value missing or of the wrong count, or a
// store has nothing to write; nothing makes it valid again.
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
    // load: from the set into the variables; otherwise from the variables
    // into the set. The set is not owned.
    CDcmDX(CSet* set, bool load) : m_set(set), m_load(load) {}

    bool IsLoading() const { return m_load; }
    bool IsValid() const { return m_valid; }
    // Clears the validity (the tag is not used).
    void Invalidate(CTag) { m_valid = false; }

    // Loading from a missing tag leaves the variable and clears the
    // validity; a value that does not convert (another kind, several
    // values for one variable) leaves the variable only.
    void Transfer(CTag tag, CString* value);
    void Transfer(CTag tag, CGUID* value);
    void Transfer(CTag tag, RG<CString>* values);
    void Transfer(CTag tag, int* value);
    void Transfer(CTag tag, RG<int>* values);
    void Transfer(CTag tag, unsigned int* value);
    void Transfer(CTag tag, RG<unsigned int>* values);
    void Transfer(CTag tag, double* value);
    void Transfer(CTag tag, RG<double>* values);
    // A DA, TM or DT value.
    void Transfer(CTag tag, COleDateTime* value);
    void Transfer(CTag tag, RG<COleDateTime>* values);
    // Stored as the unsigned number 1 or 0.
    void Transfer(CTag tag, bool* value);
    // Width and height as unsigned numbers under two tags.
    void Transfer(CTag width, CTag height, CSize* size);
    // A colour reference 0x00BBGGRR as red, green and blue; a load of
    // anything but three numbers clears the validity (a missing value gives 0).
    void Transfer(CTag tag, unsigned long* color);
    // Three doubles; a missing value gives (0, 0, 0).
    void Transfer(CTag tag, CVector* vector);
    // Six doubles: a's coordinates, then b's.
    void Transfer(CTag tag, CVector* a, CVector* b);
    // The date part under one tag and the time of day under the other.
    // Loading combines the day of the first with the time of the second;
    // a missing value or a combination that is no valid moment gives an
    // invalid variable and clears the validity. An invalid moment has no
    // day to store: nothing is stored and the validity is cleared.
    void Transfer(CTag dateTag, CTag timeTag, COleDateTime* value);
    // Lists of dates and times, pairwise; lists of two lengths clear the
    // validity and leave the variable.
    void Transfer(CTag dateTag, CTag timeTag, RG<COleDateTime>* values);

    // An enumeration kept as one of the texts of a table, compared
    // case-sensitively; an index outside the table or a text not in it
    // clears the validity.
    template <std::size_t N>
    void TransferEnum(CTag tag, const wchar_t* (&table)[N], int* index) {
        TransferEnumImpl(tag, table, table + N, index);
    }

private:
    void TransferEnumImpl(CTag tag, const wchar_t** first, const wchar_t** last, int* index);
    // Stores the variable, or loads it; true when a load read a value.
    template <class T>
    bool TransferValue(CTag tag, T* value);

    CSet* m_set;
    bool m_load;
    bool m_valid = true;
};

} // namespace NDcm
