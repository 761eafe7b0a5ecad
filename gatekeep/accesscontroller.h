// IAccessController: what logs a user on behind the PACS authority (with
// user name and password, or with the smart card) and off again.
#pragma once

#include "platform/permgate/permgate.h"
#include "platform/xmldom.h"

#include <memory>

class IAccessController {
public:
    virtual ~IAccessController();
    // The principal of the user logged on; empty when nobody could be.
    virtual std::unique_ptr<IPrincipal> LogOn(IXMLDOMDocumentPtr credentials) = 0;
    virtual void LogOff() = 0;
};
