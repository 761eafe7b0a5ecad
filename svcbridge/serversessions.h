// The server sessions of the process whose handshake has completed and that
// have not closed, in the order they were counted: what "RGET" answers.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class CSProtocol;

namespace NSvcBridge::NServerSessions {

void Add(CSProtocol* session);
// The session that takes over a connection takes its place in the order.
void Replace(const CSProtocol* old, CSProtocol* session);
void Remove(const CSProtocol* session);
// Each computer once, in the order of its first session; each user of a
// computer once, in the order of its sessions; one pair per user and computer.
void Collect(RG<CString>* userNames, RG<CString>* computerNames);

} // namespace NSvcBridge::NServerSessions
