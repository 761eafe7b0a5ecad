// What the patient list, the study list and the internal worklist share:
// the collecting of result sets for a caller, the database sessions behind
// a list's one client, and the level check of change events.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgq.h"

#include <memory>

class CDBClient;
class CMgrDBClient;
class CSDB_QR_Client;
class CSDB_Local_Client;

namespace NDcm {
class CSet;
}

namespace NListCommon {

// In collecting mode (collector set) a non-empty result set moves into the
// collector. True when the set was taken.
bool Collect(RGQ<NDcm::CSet>* collector, std::unique_ptr<NDcm::CSet>& result);
// The sessions of a list's single client, as IRConnection answers them.
ref_ptr<CSDB_QR_Client> QRClientOf(CMgrDBClient* manager);
ref_ptr<CSDB_Local_Client> LocalClientOf(CMgrDBClient* manager);
// A copy of the event without its action.
std::unique_ptr<NDcm::CSet> CopyWithoutAction(const NDcm::CSet& event);
// The event's data for logging: Study Instance UID and action.
void LogUnexpected(int id, const NDcm::CSet& event);

} // namespace NListCommon
