#include "authority/noauthority.h"

#include "authority/authority.h"
#include "platform/permgate/permgate.h"

void CNoAuthority::Authenticate() { CAuthority::Instance()->LogOn(); }

std::unique_ptr<IPrincipal> CNoAuthority::LogOn() { return std::make_unique<CNoPrincipal>(new CNoIdentity); }
