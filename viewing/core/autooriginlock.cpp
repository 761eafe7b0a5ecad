#include "viewing/core/autooriginlock.h"

#include "basecraft/eventlog.h"
#include "common/services/commonutils.h"
#include "common/services/lvlistfacade.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"

#include <utility>

namespace {

constexpr int kLogNoReleaseConnection = 32269;
// What the database records as the taker: this installation's program.
const wchar_t* const kIdentification = CAutoWriteLock::kIdentification;

} // namespace

CAutoOriginLock::CAutoOriginLock(CString aeTitle, CString hostName)
    : m_aeTitle(std::move(aeTitle)), m_hostName(std::move(hostName)) {}

CAutoOriginLock::~CAutoOriginLock() { Release(); }

bool CAutoOriginLock::Acquire(ref_ptr<CSDB_Local_Client> client) {
    if (m_aeTitle.IsEmpty() && m_hostName.IsEmpty()) return false;
    if (m_connection) return true;
    EDBError error = kDBErrorNone;
    CString user, computer;
    COleDateTime since;
    const bool granted =
        client && client->GetOriginLock(m_aeTitle, m_hostName, kIdentification, &error, &user, &computer, &since);
    if (!client) error = kDBErrorNoService;
    m_holderText = NLVCommonUtils::FormatLockError(static_cast<unsigned long>(error), user, computer, since);
    if (granted) {
        m_connection = std::move(client);
        return true;
    }
    // Refused: nothing to give back.
    m_aeTitle.Empty();
    m_hostName.Empty();
    return false;
}

void CAutoOriginLock::Release() {
    if (m_aeTitle.IsEmpty() && m_hostName.IsEmpty()) return;
    const ref_ptr<CSDB_Local_Client> shared = CLVListFacade::LocalDBClient();
    if (m_connection && shared.get() == m_connection.get()) {
        m_connection->ReleaseOriginLock(m_aeTitle, m_hostName);
    } else if (m_connection) {
        NGEventLog::LogIf(NGEventLog::Information, kLogNoReleaseConnection, [this] {
            return NGEventLog::CMessage(
                       L"No need to release origin lock for %1(%2) because no connection with local database")
                   << m_aeTitle << m_hostName;
        });
    }
    m_connection = ref_ptr<CSDB_Local_Client>();
    m_aeTitle.Empty();
    m_hostName.Empty();
}
