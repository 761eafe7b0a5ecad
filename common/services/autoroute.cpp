/*
 * Keeps a process-wide list of trigger kinds behind a mutex and forwards single triggers to the
 * database service. A forwarded trigger first has its study's origin name turned into an
 * identifier by a short-lived connection to a second service, whose pipe is derived from the
 * configured one and the database session's own. The lookup is optional: when it fails, the
 * trigger still goes out with an empty origin.
 */
#include "common/services/autoroute.h"

#include "basecraft/gkey.h"
#include "common/services/commonlogtext.h"
#include "common/services/lvlistfacade.h"
#include "forwardia/autoroutemgr.h"
#include "modelcore/study.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/tag.h"

#include <mutex>

namespace {

// The study's origin as the origin table's third list names it.
const NDcm::CTag kOriginTag(0x3109, 0x1008);
// Opening the connection service must not hold up the module that stored
// the study.
const int kConnectionOpenTimeoutMs = 3;

// Lock and list are made at first use, so a registration during another source file's static
// initialization still finds them constructed.
std::mutex& RegisteredLock() {
    static std::mutex lock;
    return lock;
}

RG<EForwardiaTriggers>& Registered() {
    static RG<EForwardiaTriggers> triggers;
    return triggers;
}

// The configured pipe of the connection service, expanded; empty when the
// key or the value is missing.
CString ConfiguredConnectionPipe() {
    CGKey key;
    CString pipe;
    if (key.OpenVestral(L"Services", false, false)) key.GetTagCString(&pipe, CSCN_CIClient::kPipeSetting, true);
    return pipe;
}

CGUID LookUpOrigin(const CDStudy& study, const CSDB_Local_Client& database) {
    const CString name = study.GetString(kOriginTag);
    // A study without an origin name costs no connection attempt.
    if (name.IsEmpty()) return CGUID();

    ref_ptr<CSCN_CIClient> connection(new CSCN_CIClient());
    const CString pipe = NLVAutoRoute::ConnectionPipeFor(ConfiguredConnectionPipe(), database.GetPipename());
    RG<CGUID> uids;
    RG<CString> names, aliases;
    const bool read = connection->Open(CSProtocol::typeNamedPipe, pipe.GetString(), kConnectionOpenTimeoutMs) == 1 &&
                      connection->GetOriginList(&uids, &names, nullptr, &aliases);
    // Closed before the result is judged, so the failing and the succeeding path both pass here.
    connection->Close();
    if (!read) {
        NLVCommonLog::LogIf(NGEventLog::Error, 31346);
        return CGUID();
    }
    // The lists of a well-formed answer are equally long; a short one
    // matches only as far as it goes.
    const int count = uids.GetSize() < aliases.GetSize() ? uids.GetSize() : aliases.GetSize();
    for (int i = 0; i < count; ++i)
        if (aliases[i].CompareNoCase(name.GetString()) == 0) return uids[i];
    NLVCommonLog::LogIf(NGEventLog::Information, 31347);
    return CGUID();
}

} // namespace

namespace NLVAutoRoute {

bool Register(EForwardiaTriggers trigger) {
    // Held over the search and the Add together; otherwise two threads could both miss the trigger
    // and add it twice.
    std::lock_guard guard(RegisteredLock());
    RG<EForwardiaTriggers>& triggers = Registered();
    for (int i = 0; i < triggers.GetSize(); ++i)
        if (triggers[i] == trigger) return true;
    triggers.Add(trigger);
    return true;
}

bool GetRegisteredTriggers(RG<EForwardiaTriggers>* out) {
    std::lock_guard guard(RegisteredLock());
    *out = Registered();
    return true;
}

bool Trigger(CSDB_Local_Client* client, const CDStudy& study, const RG<CGUID>& uids, EForwardiaTriggers trigger) {
    ref_ptr<CSDB_Local_Client> database(client);
    if (!database) database = CLVListFacade::LocalDBClient();
    if (!database) return false;
    const CGUID studyUid = study.GetInstanceUID();
    // Only eForwardiaDisabled may go out without a valid study identifier, the same combination
    // that Update sends.
    if (trigger != eForwardiaDisabled && !studyUid.IsValid()) {
        NLVCommonLog::LogIf(NGEventLog::Error, 31348);
        return false;
    }
    const CGUID origin = LookUpOrigin(study, *database);
    return database->Trigger(studyUid, uids, static_cast<unsigned int>(trigger), origin, false);
}

bool Update() {
    const ref_ptr<CSDB_Local_Client> database = CLVListFacade::LocalDBClient();
    if (!database) return false;
    return database->Trigger(CGUID(), RG<CGUID>(), eForwardiaDisabled, CGUID(), false);
}

bool IsDefaultTransmitEnabled() {
    CAutoRouteMgr manager;
    if (!manager.Init()) return false;
    CForwardiaProtocol basic;
    if (!manager.Get(CGUID(CAutoRouteMgr::kBasicUid), &basic)) return false;
    return basic.GetTrigger() != eForwardiaDisabled;
}

CString ConnectionPipeFor(const CString& configured, const CString& databasePipe) {
    // "\\host\pipe\...": a host of "." is this computer.
    const CString rest = databasePipe.GetLength() > 2 ? databasePipe.Mid(2) : CString();
    // Only the first character after the two backslashes is tested, so a host that starts with a
    // dot counts as this computer.
    if (rest.IsEmpty() || rest[0] == L'.') return configured;
    const int end = rest.Find(L'\\');
    const CString host = end >= 0 ? rest.Left(end) : rest;
    if (host.IsEmpty()) return configured;
    CString pipe = configured;
    // With "\\.\pipe\a" configured and the database on "\\srv\pipe\b", the host is "srv" and the
    // result "\\srv\pipe\a". A configured pipe without "\\.\" comes back unchanged.
    pipe.Replace(L"\\\\.\\", (L"\\\\" + host + L"\\").GetString());
    return pipe;
}

} // namespace NLVAutoRoute
