// The correspondence between the print records and the wire records of the
// print messages, used the same way by the client and the server session:
// the n-th member travels in the n-th field. Flags travel as 0 or 1 and read
// as set when not 0; short numbers as their low 16 bits, read back without
// sign; date-times as the local time's seconds since 1970-01-01 UTC.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "fieldkit/sqfield.h"
#include "platform/cstring.h"
#include "platform/oledatetime.h"
#include "svcbridge/print/psrecords.h"

#include <cstdint>
#include <memory>

class CDSEQ_PSDest_02;
class CDSEQ_PSQueue_04;
class CDSEQ_PSLog_03;
class CDSEQ_PSQueueChange_01;
class CDSEQ_PSPool_01;

namespace NSvcBridge {

// A date-time taken as local time. An invalid one, or one before 1970 or
// past 32 bits of seconds, travels as 0: it could not come back as itself.
std::uint32_t ToWireTime(const COleDateTime& time);
// The local date-time of the seconds; invalid when it cannot be converted.
COleDateTime FromWireTime(std::uint32_t seconds);

void ToWire(const CSPSDest& record, CDSEQ_PSDest_02* wire);
void FromWire(const CDSEQ_PSDest_02& wire, CSPSDest* record);
void ToWire(const CSPSQueue& record, CDSEQ_PSQueue_04* wire);
void FromWire(const CDSEQ_PSQueue_04& wire, CSPSQueue* record);
void ToWire(const CSPSLog& record, CDSEQ_PSLog_03* wire);
void FromWire(const CDSEQ_PSLog_03& wire, CSPSLog* record);
void ToWire(const CSPSQueueChange& record, CDSEQ_PSQueueChange_01* wire);
void FromWire(const CDSEQ_PSQueueChange_01& wire, CSPSQueueChange* record);
// One pool record per name, in order; and back.
void ToWire(const RG<CString>& names, CD_OSTREL_SQ<CDSEQ_PSPool_01>* field);
void FromWire(const CD_OSTREL_SQ<CDSEQ_PSPool_01>& field, RG<CString>* names);

// One wire record per record, in order.
template <class Record, class Wire>
void ToWire(const RGQ<Record>& records, CD_OSTREL_SQ<Wire>* field) {
    field->RemoveAll();
    for (int i = 0; i < records.GetSize(); ++i) {
        auto wire = std::make_unique<Wire>();
        ToWire(*records[i], wire.get());
        field->Add(std::move(wire));
    }
}

// Empties the list, then one record per wire record, in order.
template <class Wire, class Record>
void FromWire(const CD_OSTREL_SQ<Wire>& field, RGQ<Record>* records) {
    records->RemoveAll();
    for (int i = 0; i < field.GetSize(); ++i) {
        auto record = std::make_unique<Record>();
        FromWire(*field[i], record.get());
        records->Add(std::move(record));
    }
}

} // namespace NSvcBridge
