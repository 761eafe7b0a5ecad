/*
 * Helps lists take in result sets and change events: it moves a result into a caller's queue,
 * finds the sessions behind a manager's single client, strips the action from an event copy and
 * logs events that do not fit.
 */
#include "tasklane/lists/listcommon.h"

#include "basecraft/eventlog.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/items.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/sources/mgrdbclient.h"

namespace NListCommon {

bool Collect(RGQ<NDcm::CSet>* collector, std::unique_ptr<NDcm::CSet>& result) {
    // On false the set stays with the caller, who can still use it; on true the caller's pointer
    // is empty. An empty set is refused and never reaches the collector.
    if (!collector || !result || result->IsEmpty()) return false;
    collector->Add(std::move(result));
    return true;
}

ref_ptr<CSDB_QR_Client> QRClientOf(CMgrDBClient* manager) {
    return manager ? NItems::QRClientOf(manager->GetSingleClient()) : ref_ptr<CSDB_QR_Client>();
}

ref_ptr<CSDB_Local_Client> LocalClientOf(CMgrDBClient* manager) {
    return manager ? NItems::LocalClientOf(manager->GetSingleClient()) : ref_ptr<CSDB_Local_Client>();
}

std::unique_ptr<NDcm::CSet> CopyWithoutAction(const NDcm::CSet& event) {
    auto copy = std::make_unique<NDcm::CSet>();
    copy->Copy(event);
    copy->RemoveValue(NListTags::kAction);
    return copy;
}

void LogUnexpected(int id, const NDcm::CSet& event) {
    NGEventLog::LogIf(NGEventLog::Error, id, [&] {
        return NGEventLog::CMessage(L"Unexpected CSDB_EventChange received for Study UID %1 (action = %2)")
               << event.GetString(NDcm::tagStudyInstanceUID) << event.GetString(NListTags::kAction);
    });
}

} // namespace NListCommon
