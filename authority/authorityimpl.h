// IAuthorityImpl: what an authority implementation decides: how a user is
// authenticated, logged on and off, and what follows from a re-check.
#pragma once

#include "basecraft/rgq.h"
#include "platform/cstring.h"

#include <memory>

class CKelviSession;
class CPatientAuthorityAndId;
class IPrincipal;

class IAuthorityImpl {
public:
    virtual ~IAuthorityImpl();
    virtual void Authenticate() = 0;
    // The new principal (the caller's) or none.
    virtual std::unique_ptr<IPrincipal> LogOn() = 0;
    virtual void LogOff() = 0;
    virtual void VerifyAccess() = 0;
    virtual bool InSpineEnvironment() = 0;
    virtual bool GetNhsIds(RGQ<CPatientAuthorityAndId>& ids, CPatientAuthorityAndId& id, CString text,
                           CKelviSession* session) = 0;
};
