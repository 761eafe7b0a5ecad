// CPacsAuthority: the authority of a workstation that works against a
// PACS. At every log-on it builds fresh clients of the PACS security web
// services, asks the PACS which log-on it uses and installs the access
// controller of that mode (PACS accounts or LDAP through the local log-on
// dialog, or the national smart card with its audit listener), and gives
// the controller's principal. It also looks up a patient's NHS number and
// other identifiers on the PACS while a smart-card session runs.
#pragma once

#include "authority/authorityimpl.h"
#include "basecraft/refobject.h"
#include "platform/xmldom.h"

#include <memory>

class CPacsConfigurationSvc;
class CPacsSecuritySvc;
class CSecuritySvc;
class IAccessController;

class CPacsAuthority : public IAuthorityImpl {
public:
    CPacsAuthority();
    ~CPacsAuthority() override;
    CPacsAuthority(const CPacsAuthority&) = delete;
    CPacsAuthority& operator=(const CPacsAuthority&) = delete;

    // Asks the user-interface thread to authenticate and waits until it has
    // (or the process ends). Not on the user-interface thread.
    void Authenticate() override;
    std::unique_ptr<IPrincipal> LogOn() override;
    void LogOff() override;
    void VerifyAccess() override {}
    bool InSpineEnvironment() override { return m_inSpineEnvironment; }
    // False without a smart-card session, without its NHS domain, or when
    // the PACS's answer cannot be read (nothing is added then).
    bool GetNhsIds(RGQ<CPatientAuthorityAndId>& ids, CPatientAuthorityAndId& id, CString patientId,
                   CKelviSession* session) override;

    // The controller of the last log-on; null before the first.
    IAccessController* GetAccessController() const { return m_accessController.get(); }

    // The request for a patient's identifiers, every value as text.
    static IXMLDOMDocument2Ptr BuildNhsIdsRequestX(const CString& patientId, const CString& domain);
    // Reads the PACS's answer; false, with nothing added, when a patient-id
    // node lacks its authority or identifier, or the NHS id its authority.
    static bool ReadNhsIds(IXMLDOMDocument2* response, RGQ<CPatientAuthorityAndId>& ids, CPatientAuthorityAndId& nhsId);

private:
    void Init();

    ref_ptr<CSecuritySvc> m_securityService;
    ref_ptr<CPacsSecuritySvc> m_pacsSecurityService;
    ref_ptr<CPacsConfigurationSvc> m_configurationService;
    std::unique_ptr<IAccessController> m_accessController;
    bool m_inSpineEnvironment = false;
};
