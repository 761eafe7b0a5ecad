// NDcm::CDcmDX: moves values between a data set and program variables in
// the direction it is made for, so that one routine per class both loads
// its members from a data set and stores them into one. The exchange stays
// valid until a load finds a value missing or unusable.
#pragma once

#include "tagstream/tag.h"

class COleDateTime;

namespace NDcm {

class CSet;

class CDcmDX {
public:
    // load: from the set into the variables; otherwise from the variables into the set.
    CDcmDX(CSet* set, bool load) : m_set(set), m_load(load) {}

    bool IsLoading() const { return m_load; }
    bool IsValid() const { return m_valid; }
    void Invalidate(CTag) { m_valid = false; }

    // A DA, TM or DT value. Loading from a missing tag leaves the variable
    // and clears the validity; a value that does not read as a date-time
    // leaves the variable only.
    void Transfer(CTag tag, COleDateTime* value);
    // The date part under one tag and the time of day under the other.
    // Loading combines the day of the first with the time of the second;
    // a missing value or a combination that is no valid moment gives an
    // invalid variable and clears the validity.
    void Transfer(CTag dateTag, CTag timeTag, COleDateTime* value);

private:
    CSet* m_set;
    bool m_load;
    bool m_valid = true;
};

} // namespace NDcm
