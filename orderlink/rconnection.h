// IRConnection: asked of a RIS item or list for the database-service
// sessions behind it, so that callers such as Viewing and the worklist
// control reach the same connection.
#pragma once

#include "basecraft/refobject.h"
#include "orderlink/orderlinkapi.h"

class CSDB_QR_Client;
class CSDB_Local_Client;

// Callers cast RIS items and lists made in a plug-in to it: its type
// information is exported so that the cast holds across modules.
class LV_ORDERLINK_API IRConnection {
public:
    // Empty when there is no such session.
    virtual ref_ptr<CSDB_QR_Client> GetQRClient() = 0;
    virtual ref_ptr<CSDB_Local_Client> GetLocalDBClient() = 0;

protected:
    virtual ~IRConnection() = default;
};
