/*
 * Packs a trigger into a transmission record and unpacks it again; both functions use the same
 * record fields, so a change to one needs its match in the other.
 */
#include "svcbridge/connection/cntrigger.h"

namespace {

constexpr const wchar_t* kTriggerMark = L"AutoTransmitTrigger";

} // namespace

CSCNTransmission MakeTriggerRecord(const SCnTrigger& trigger) {
    CSCNTransmission record;
    record.m_text18 = kTriggerMark;
    record.m_studyUid = trigger.m_study;
    record.m_imageUids.Append(trigger.m_images);
    record.m_value1 = trigger.m_kind;
    record.m_furtherUid1 = trigger.m_origin;
    return record;
}

bool ReadTriggerRecord(const CSCNTransmission& record, SCnTrigger* trigger) {
    // A valid destination outweighs the mark, and a refused record leaves the trigger untouched.
    if (record.m_text18 != CString(kTriggerMark) || record.m_destinationUid.IsValid()) return false;
    trigger->m_study = record.m_studyUid;
    trigger->m_images.RemoveAll();
    trigger->m_images.Append(record.m_imageUids);
    trigger->m_kind = record.m_value1;
    trigger->m_origin = record.m_furtherUid1;
    return true;
}
