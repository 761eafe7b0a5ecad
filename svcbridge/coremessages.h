// The core messages of the service sessions, all of version 0x20000: the
// handshake ("Init", "RIni"), the close request ("Clos"), the event
// ("Even"), the client list ("GETC", "RGET"), the generic return ("Retu")
// and the generic one-number and route messages ("Simp", "Rout").
#pragma once

#include "fieldkit/charfield.h"
#include "fieldkit/message.h"
#include "fieldkit/numfield.h"
#include "fieldkit/stringfield.h"
#include "fieldkit/vmfield.h"

// "Init": the client's first block: who connects, with which protocol.
class CDMOD_Init_01 : public CDMessage {
public:
    // Presence bits of the two optional texts.
    enum { bitUserName = 0, bitExtraText = 1 };
    CDMOD_Init_01();

    CD_OSTREL_CHAR<16> m_protocolId;
    CD_OSTREL_NR<unsigned int, unsigned int> m_protocolVersion;
    // The server as the client knows it.
    CD_OSTREL_CHAR<64> m_serverName;
    CD_OSTREL_CHAR<64> m_computerName;
    CD_OSTREL_CHAR<64> m_userName;
    // The text the client passed when it opened the session.
    CD_OSTREL_CHAR<64> m_extraText;

protected:
    std::vector<SField> GetFields() const override;
};

// "RIni": the server accepts the handshake.
class CDMOD_RetInit_01 : public CDMessage {
public:
    CDMOD_RetInit_01();

    // The "Init" block's protocol id, unchanged.
    CD_OSTREL_CHAR<16> m_protocolId;
    CD_OSTREL_NR<unsigned int, unsigned int> m_protocolVersion;
    // The server as it knows itself.
    CD_OSTREL_CHAR<64> m_serverName;
    CD_OSTREL_CHAR<64> m_description;

protected:
    std::vector<SField> GetFields() const override;
};

// "Clos": the client asks the server to end the session.
class CDMOD_Close_01 : public CDMessage {
public:
    CDMOD_Close_01();
    CDMOD_Close_01(const CDMOD_Close_01&) = default;

protected:
    std::vector<SField> GetFields() const override { return {}; }
};

// "GETC": the client asks for the clients connected to the service.
class CDMOD_GetClients_01 : public CDMessage {
public:
    CDMOD_GetClients_01();
    CDMOD_GetClients_01(const CDMOD_GetClients_01&) = default;

protected:
    std::vector<SField> GetFields() const override { return {}; }
};

// "RGET": the connected clients, a computer name for each user name.
class CDMOD_Ret_GetClients_01 : public CDMessage {
public:
    CDMOD_Ret_GetClients_01();

    CD_OSTREL_VM<CD_OSTREL_CHAR<64>> m_userNames;
    CD_OSTREL_VM<CD_OSTREL_CHAR<64>> m_computerNames;

protected:
    std::vector<SField> GetFields() const override;
};

// "Even" as far as its event id; the data behind it are the session's.
class CDMOD_Event_01 : public CDMessage {
public:
    CDMOD_Event_01();

    CD_OSTREL_NR<unsigned int, unsigned int> m_eventId;

protected:
    std::vector<SField> GetFields() const override;
};

// "Retu": 0 for success, else an error code.
class CDMOD_Return_01 : public CDMessage {
public:
    CDMOD_Return_01();

    CD_OSTREL_NR<unsigned int, unsigned int> m_value;

protected:
    std::vector<SField> GetFields() const override;
};

// "Simp": one number.
class CDMOD_Simple_01 : public CDMessage {
public:
    CDMOD_Simple_01();

    CD_OSTREL_NR<unsigned int, unsigned int> m_value;

protected:
    std::vector<SField> GetFields() const override;
};

// "Rout": a UID, a list of UIDs and a list of short texts.
class CDMOD_Route_01 : public CDMessage {
public:
    CDMOD_Route_01();

    CD_OSTREL_UI m_uid;
    CD_OSTREL_VM<CD_OSTREL_UI> m_uids;
    CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>> m_texts;

protected:
    std::vector<SField> GetFields() const override;
};
