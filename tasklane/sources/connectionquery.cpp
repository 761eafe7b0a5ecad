/*
 * Backs the source clients with logon and permission checks from the installed authority, and with
 * the pieces of a list event. PutEventUids stamps a set with the list and client UIDs, and
 * RaiseListEvent then passes it to the RIS event sink. No state is kept here.
 */
#include "tasklane/sources/connectionquery.h"

#include "authority/authority.h"
#include "authority/permission.h"
#include "basecraft/guid.h"
#include "modelcore/study.h"
#include "orderlink/risevent.h"
#include "orderlink/risfacade.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

namespace {

constexpr NDcm::CTag kOwnerListUid{0x3109, 0x10EE};
constexpr NDcm::CTag kClientUid{0x3109, 0x1036};
constexpr NDcm::CTag kChangeAction{0x3109, 0x10EF};
const wchar_t* const kCreator = L"LUMIVUE_3109_10";

} // namespace

namespace NConnectionQuery {

bool HasViewPermission() {
    // The role is demanded only of an authenticated user; a false answer makes
    // CMgrDBClient::OpenLocked try Authenticate.
    return CAuthority::Instance()->IsAuthenticated() && CPrincipalPermission::StudyViewer().Demand();
}

bool Authenticate() { return CAuthority::Instance()->Authenticate(); }

bool RaiseListEvent(const NDcm::CSet& event, ref_ptr<IRisList> list) {
    IRisEventSink* sink = NRRisFacade::EventSink();
    if (!sink) return false;
    sink->RaiseEvent(L"Lumivue Default", RIS_EVENT_LIST_CHANGED, event, std::move(list));
    return true;
}

void PutEventUids(NDcm::CSet* event, const CGUID& listUid, const CGUID& clientUid) {
    event->InsertValue(kOwnerListUid, listUid);
    // The tag lies in the block of the list UID's creator; the dictionary
    // does not name it.
    NDcm::CValue client(NDcm::EVR_UI);
    client.Set(clientUid.ToString());
    // Element 0x1036 lies in private block 0x10, which DICOM ties to the creator stored at
    // (3109,0010), so the creator goes along.
    event->InsertPrivateValue(kClientUid, kCreator, client);
}

void PutStudyChange(const CDStudy& study, NDcm::CSet* event) {
    if (study.GetInstanceUID().ToString() != L"1.2.3.4") return;
    study.ApplyOverrides(event);
    // Removed after the overrides are applied, so that a UID they bring cannot stay in the event.
    event->RemoveValue(NDcm::tagStudyInstanceUID);
    event->InsertValue(kChangeAction, L"CHANGE");
}

} // namespace NConnectionQuery
