// CNoAuthority: the authority of installations without log-on: every user
// is PermGate's anonymous principal.
#pragma once

#include "authority/authorityimpl.h"

class CNoAuthority : public IAuthorityImpl {
public:
    void Authenticate() override;
    std::unique_ptr<IPrincipal> LogOn() override;
    void LogOff() override {}
    void VerifyAccess() override {}
    bool InSpineEnvironment() override { return false; }
    bool GetNhsIds(RGQ<CPatientAuthorityAndId>&, CPatientAuthorityAndId&, CString, CKelviSession*) override {
        return false;
    }
};
