// NLVAutoRoute: how the workstation tells the database service that an
// auto-routing trigger happened for a study, with the origin the study came
// from; the service side decides and sends. Modules register the triggers
// they fire here.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "forwardia/forwardiaprotocol.h"
#include "platform/cstring.h"

class CDStudy;
class CSDB_Local_Client;

namespace NLVAutoRoute {

// Adds the trigger unless it is registered already; always true.
bool Register(EForwardiaTriggers trigger);
// The registered triggers in the order of their first registration.
bool GetRegisteredTriggers(RG<EForwardiaTriggers>* out);

// Sends one trigger for the study to the database service through client,
// or through the shared local client when client is null; the origin is
// looked up in the connection service by the study's (3109,1008). The
// result of the service's answer; false when nothing was sent.
bool Trigger(CSDB_Local_Client* client, const CDStudy& study, const RG<CGUID>& uids, EForwardiaTriggers trigger);
// The empty trigger through the shared client; false without a client.
bool Update();
// Whether the basic auto-transmit protocol is switched on; false on every
// computer that is not the service server.
bool IsDefaultTransmitEnabled();

// The connection service's pipe for a database session on databasePipe:
// the configured pipe moved to the database's host when that is not this
// computer, so that both services are asked on the same computer.
CString ConnectionPipeFor(const CString& configured, const CString& databasePipe);

} // namespace NLVAutoRoute
