// The trigger record: how the database service hands the connection service
// an auto-transmit trigger (a study, its images, the kind of trigger and
// the origin) over the connection pipe, as a transmission record without
// a destination that carries a mark of its own in its text 18.
#pragma once

#include "svcbridge/connection/cnrecords.h"

struct SCnTrigger {
    CGUID m_study;
    RG<CGUID> m_images;
    unsigned int m_kind = 0;
    CGUID m_origin;
};

CSCNTransmission MakeTriggerRecord(const SCnTrigger& trigger);
// False for a record that is no trigger (a transmission to submit).
bool ReadTriggerRecord(const CSCNTransmission& record, SCnTrigger* trigger);
