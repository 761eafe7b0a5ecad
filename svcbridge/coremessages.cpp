/*
 * Gives each core message its identity and its field list. A constructor passes the four-character
 * name, the shared version and two numbers to CDMessage, and GetFields hands out pointers to the
 * message's own members, each with a presence bit or -1. Those pointers are valid only as long as
 * the message object lives.
 */
#include "svcbridge/coremessages.h"

#include "svcbridge/wireformat.h"

using NSvcBridge::kCoreMessageVersion;

CDMOD_Init_01::CDMOD_Init_01() : CDMessage("Init", kCoreMessageVersion, 10934, 10935) {}
std::vector<CDMessage::SField> CDMOD_Init_01::GetFields() const {
    // The first four fields have no presence bit and carry -1; the user name uses bit 0 and the
    // extra text bit 1.
    return {{&m_protocolId, -1},   {&m_protocolVersion, -1},   {&m_serverName, -1},
            {&m_computerName, -1}, {&m_userName, bitUserName}, {&m_extraText, bitExtraText}};
}

CDMOD_RetInit_01::CDMOD_RetInit_01() : CDMessage("RIni", kCoreMessageVersion, 10936, 10937) {}
std::vector<CDMessage::SField> CDMOD_RetInit_01::GetFields() const {
    return {{&m_protocolId, -1}, {&m_protocolVersion, -1}, {&m_serverName, -1}, {&m_description, -1}};
}

CDMOD_Close_01::CDMOD_Close_01() : CDMessage("Clos", kCoreMessageVersion, 10938, 10939) {}

CDMOD_GetClients_01::CDMOD_GetClients_01() : CDMessage("GETC", kCoreMessageVersion, 10944, 10945) {}

CDMOD_Ret_GetClients_01::CDMOD_Ret_GetClients_01() : CDMessage("RGET", kCoreMessageVersion, 10946, 10947) {}
std::vector<CDMessage::SField> CDMOD_Ret_GetClients_01::GetFields() const {
    // The lists are two separate fields, so whoever fills them must put a user name and its
    // computer name at the same index.
    return {{&m_userNames, -1}, {&m_computerNames, -1}};
}

CDMOD_Event_01::CDMOD_Event_01() : CDMessage("Even", kCoreMessageVersion, 10942, 10943) {}
std::vector<CDMessage::SField> CDMOD_Event_01::GetFields() const { return {{&m_eventId, -1}}; }

CDMOD_Return_01::CDMOD_Return_01() : CDMessage("Retu", kCoreMessageVersion, 10932, 10933) {}
std::vector<CDMessage::SField> CDMOD_Return_01::GetFields() const { return {{&m_value, -1}}; }

CDMOD_Simple_01::CDMOD_Simple_01() : CDMessage("Simp", kCoreMessageVersion, 10930, 10931) {}
std::vector<CDMessage::SField> CDMOD_Simple_01::GetFields() const { return {{&m_value, -1}}; }

CDMOD_Route_01::CDMOD_Route_01() : CDMessage("Rout", kCoreMessageVersion, 10940, 10941) {}
std::vector<CDMessage::SField> CDMOD_Route_01::GetFields() const {
    return {{&m_uid, -1}, {&m_uids, -1}, {&m_texts, -1}};
}
