// The correspondence between the connection records and the fields of the
// messages that carry them, used the same way by the client and the
// server session. 64-bit members travel as their low 32 bits and come back
// with the high half 0; flags travel as 0 or 1 and read as set when not 0.
#pragma once

struct CSCNDestination;
struct CSCNTransmission;
struct CSCNOrigin;
struct CSCNReceive;
struct CSCNTransmitParam;
struct CSCNTransmissionShort;
struct CSCNReceiveShort;
class CDMOD_ModDestination_03;
class CDMOD_ModTransmission_03;
class CDMOD_ModOrigin_03;
class CDMOD_ModReceive_01;
class CDMOD_RetTransmParam_01;
class CDSEQ_TransmissionSeq_02;
class CDSEQ_ReceiveSeq_01;

namespace NSvcBridge {

void ToMessage(const CSCNDestination& record, CDMOD_ModDestination_03* message);
void FromMessage(const CDMOD_ModDestination_03& message, CSCNDestination* record);
void ToMessage(const CSCNTransmission& record, CDMOD_ModTransmission_03* message);
void FromMessage(const CDMOD_ModTransmission_03& message, CSCNTransmission* record);
void ToMessage(const CSCNOrigin& record, CDMOD_ModOrigin_03* message);
void FromMessage(const CDMOD_ModOrigin_03& message, CSCNOrigin* record);
void ToMessage(const CSCNReceive& record, CDMOD_ModReceive_01* message);
void FromMessage(const CDMOD_ModReceive_01& message, CSCNReceive* record);
void ToMessage(const CSCNTransmitParam& record, CDMOD_RetTransmParam_01* message);
void FromMessage(const CDMOD_RetTransmParam_01& message, CSCNTransmitParam* record);
void ToMessage(const CSCNTransmissionShort& record, CDSEQ_TransmissionSeq_02* item);
void FromMessage(const CDSEQ_TransmissionSeq_02& item, CSCNTransmissionShort* record);
void ToMessage(const CSCNReceiveShort& record, CDSEQ_ReceiveSeq_01* item);
void FromMessage(const CDSEQ_ReceiveSeq_01& item, CSCNReceiveShort* record);

} // namespace NSvcBridge
