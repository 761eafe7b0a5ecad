#include "viewing/core/viewingdbclient.h"

CViewing_DB_Client::CViewing_DB_Client() = default;

CViewing_DB_Client::~CViewing_DB_Client() = default;

void CViewing_DB_Client::Terminate() {
    m_terminated = true;
    m_ready = false;
    m_desktop = nullptr;
}
