#include "tagstream/dcmdx.h"

#include "platform/oledatetime.h"
#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tagstream/valueexchange.h"

namespace NDcm {

void CDcmDX::Transfer(CTag tag, COleDateTime* value) {
    if (!m_load) {
        m_set->InsertValue(tag, *value);
        return;
    }
    const CValue* found = m_set->FindValue(tag, nullptr);
    if (!found) {
        m_valid = false;
        return;
    }
    COleDateTime read;
    if (found->Get(&read)) *value = read;
}

void CDcmDX::Transfer(CTag dateTag, CTag timeTag, COleDateTime* value) {
    if (!m_load) {
        if (value->GetStatus() != COleDateTime::valid) {
            // No day to write: the parts would be the -1 of an invalid moment.
            m_valid = false;
            return;
        }
        m_set->InsertValue(dateTag, NValueExchange::DatePart(*value));
        m_set->InsertValue(timeTag, NValueExchange::TimePart(*value));
        return;
    }
    // Both parts start as the zero moment, 30 December 1899 at midnight.
    COleDateTime date;
    COleDateTime time;
    Transfer(dateTag, &date);
    Transfer(timeTag, &time);
    if (!NValueExchange::Combine(date, time, value)) m_valid = false;
}

} // namespace NDcm
