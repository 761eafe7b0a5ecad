// IRConnection: asked of an item or list for the database-service sessions
// behind it, so that callers such as Viewing reach the same connection.
#pragma once

#include "basecraft/refobject.h"

class CSDB_QR_Client;
class CSDB_Local_Client;

class IRConnection {
public:
    // Empty when there is no such session.
    virtual ref_ptr<CSDB_QR_Client> GetQRClient() = 0;
    virtual ref_ptr<CSDB_Local_Client> GetLocalDBClient() = 0;

protected:
    virtual ~IRConnection() = default;
};
