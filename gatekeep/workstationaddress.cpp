#include "gatekeep/workstationaddress.h"

#include "platform/cruntime.h"
#include "platform/socket.h"

namespace NWorkstationAddress {

void Get(CString* hostName, CString* ipAddress) {
    const std::string host = NPlat::HostName();
    *hostName = CString::FromUtf8(host);
    ipAddress->Empty();
    unsigned long address = 0;
    if (!host.empty() && NPlat::NSocket::ResolveFirst(host, &address))
        *ipAddress = CString::FromUtf8(NPlat::NSocket::Dotted(address));
}

} // namespace NWorkstationAddress
