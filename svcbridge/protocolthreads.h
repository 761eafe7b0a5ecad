// The worker threads of a session: the client's reads everything that
// arrives and tells replies from events, the server's answers requests.
#pragma once

#include "basecraft/throb.h"

class CSProtocol;

class CSThrobProtocolClient : public CGThrob {
public:
    explicit CSThrobProtocolClient(CSProtocol* session);

protected:
    int Main() override;

private:
    CSProtocol* m_session;
};

class CSThrobProtocolServer : public CGThrob {
public:
    explicit CSThrobProtocolServer(CSProtocol* session);

protected:
    // The log prefix names the database service's two protocols.
    bool InitInstance() override;
    int Main() override;

private:
    CSProtocol* m_session;
};
