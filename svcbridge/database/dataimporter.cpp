/*
 * Runs imports from a DICOM node through a named-pipe session to the connection service. Creation
 * builds the identifier, opens the session and hands both to the importer; Import then blocks on
 * that session while another thread may call Cancel or Disconnect. The lock guards the session
 * pointer and the dropped flag, and is not held during the exchange itself. The dropped flag is
 * what turns a broken exchange into a cancel status.
 */
#include "svcbridge/database/dataimporter.h"

#include "basecraft/eventlog.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/importidentifier.h"
#include "tagstream/set.h"

namespace {

// Bounds the wait while an importer is being created; cancelling allows ten times as long.
constexpr int kOpenTimeoutMs = 1000;
constexpr int kCancelOpenTimeoutMs = 10000;
// The DICOM status for an operation ended by a cancel request.
constexpr int kCancelStatus = 0xFE00;
constexpr const wchar_t* kUnreachable = L"Could not connect to Connection Service";

void LogUnreachable() {
    NGEventLog::LogIf(NGEventLog::Error, 32262, [] { return NGEventLog::CMessage(kUnreachable); });
}

// A session to the connection service as configured; null when it cannot be opened.
ref_ptr<CSCN_CIClient> OpenService(int timeoutMs) {
    ref_ptr<CSCN_CIClient> client(new CSCN_CIClient());
    const CString pipe = CSCN_CIClient::ReadPipeName();
    // Any result but 1 counts as failure; the local reference then lets go of the client and the
    // caller gets null.
    if (client->Open(CSProtocol::typeNamedPipe, pipe.GetString(), timeoutMs) != 1) return {};
    return client;
}

NDcm::CStatus Status(int code, CString comment = CString()) {
    NDcm::CStatus status;
    status.SetValue(code, comment);
    return status;
}

} // namespace

// ---- the importer --------------------------------------------------------

CSDB_QR_Client::CDataImporter::CDataImporter(CString calledAETitle, CString host, int port, const CSDBImport& import,
                                             CGUID jobUid)
    : m_calledAETitle(calledAETitle), m_host(host), m_port(port), m_receivingAETitle(import.m_receivingAETitle),
      m_priority(PriorityOf(import.m_transferMode)), m_jobUid(jobUid) {}

// The destructor is pure virtual but still needs this body, because each derived destructor calls
// it.
CSDB_QR_Client::CDataImporter::~CDataImporter() = default;

NDcm::CCommandRQ::EPriority CSDB_QR_Client::CDataImporter::PriorityOf(unsigned long transferMode) {
    if (transferMode == 0x1000) return NDcm::CCommandRQ::priorityHigh;
    if (transferMode == 0x2000) return NDcm::CCommandRQ::priorityLow;
    return NDcm::CCommandRQ::priorityMedium;
}

// ---- through the connection service -------------------------------------

CDataImporterCN::CDataImporterCN(CString calledAETitle, CString host, int port, const CSDBImport& import,
                                 ref_ptr<CSCN_CIClient> connection, CGUID jobUid,
                                 std::unique_ptr<NDcm::CSet> identifier)
    : CDataImporter(calledAETitle, host, port, import, jobUid), m_identifier(std::move(identifier)),
      m_connection(std::move(connection)) {
    // Import and GetIdentifier dereference the identifier unchecked, so a null one is replaced by
    // an empty set.
    if (!m_identifier) m_identifier = std::make_unique<NDcm::CSet>();
}

CDataImporterCN::~CDataImporterCN() {
    // Declared outside the locked block so that this reference is dropped only after the lock is
    // released. After a Disconnect the member is already null and no Close is sent.
    ref_ptr<CSCN_CIClient> connection;
    {
        CGVestralSingleLock lock(&m_lock, LV_WFILE, __LINE__);
        connection = std::move(m_connection);
        if (connection) connection->Close();
    }
}

bool CDataImporterCN::IsConnected() {
    CGVestralSingleLock lock(&m_lock, LV_WFILE, __LINE__);
    return static_cast<bool>(m_connection);
}

NDcm::CStatus CDataImporterCN::Import() {
    ref_ptr<CSCN_CIClient> connection;
    bool dropped = false;
    {
        // The session and the flag are read together under the lock, which is then given up:
        // ImportData blocks, and Cancel and Disconnect need the lock to interrupt it. The local
        // reference keeps the client alive when Disconnect clears the member meanwhile.
        CGVestralSingleLock lock(&m_lock, LV_WFILE, __LINE__);
        connection = m_connection;
        dropped = m_dropped;
    }
    // The flag tells two cases without a session apart: dropped on request gives 0xFE00, never
    // connected gives 0x0110 with a text.
    if (!connection) return dropped ? Status(kCancelStatus) : Status(kServiceUnreachable, kUnreachable);
    NDcm::CStatus status = connection->ImportData(m_calledAETitle, m_host, static_cast<unsigned int>(m_port),
                                                  m_receivingAETitle, m_priority, *m_identifier, m_jobUid);
    // An import that finished keeps its success even if a cancel arrived too late to stop it.
    if (status.GetValue() == 0) return status;
    // A cancel drops the session, which may end the exchange before the
    // service's own cancel status arrives.
    CGVestralSingleLock lock(&m_lock, LV_WFILE, __LINE__);
    return m_dropped ? Status(kCancelStatus) : status;
}

void CDataImporterCN::Cancel() {
    CGVestralSingleLock lock(&m_lock, LV_WFILE, __LINE__);
    // The stop request travels over a second, short-lived session, as the importer's own may be
    // busy with the running import; the job UID tells the service which import is meant. The lock
    // stays held meanwhile, so IsConnected, or an Import just starting, can wait for as long as
    // the open takes.
    if (const ref_ptr<CSCN_CIClient> stopper = OpenService(kCancelOpenTimeoutMs)) {
        stopper->StopTransmReceive(CNSvc_AT_Import, m_jobUid);
        stopper->Close();
    } else {
        LogUnreachable();
    }
    // Runs even when the service could not be told, so a blocked Import still loses its session.
    // Disconnect takes m_lock again on this thread, so the lock must allow re-entry.
    Disconnect();
}

void CDataImporterCN::Disconnect() {
    CGVestralSingleLock lock(&m_lock, LV_WFILE, __LINE__);
    // Set before the null test, so that an importer which never had a session also reports a
    // cancel from now on.
    m_dropped = true;
    if (!m_connection) return;
    m_connection->DropConnection();
    m_connection = nullptr;
}

// ---- creation --------------------------------------------------------------

std::unique_ptr<CSDB_QR_Client::CDataImporter> CSDB_QR_Client::CreateDataImporter(const CSDBImport& import,
                                                                                  CGUID jobUid) {
    const std::shared_ptr<const CSDicomNode> node = GetDicomNode();
    if (!node) return nullptr;
    return NSvcBridge::CreateDataImporterCN(import, jobUid, node->GetCalledAETitle(), node->GetHost(),
                                            static_cast<int>(node->GetPort()));
}

namespace NSvcBridge {

std::unique_ptr<CSDB_QR_Client::CDataImporter> CreateDataImporterCN(const CSDBImport& import, CGUID jobUid,
                                                                    CString calledAETitle, CString host, int port) {
    auto identifier = std::make_unique<NDcm::CSet>();
    // Built before the session is opened, so an import that cannot be described costs no
    // connection.
    if (!BuildImportIdentifier(import, identifier.get())) return nullptr;
    // Without the service the importer is still made: its imports then
    // report the service as unreachable.
    ref_ptr<CSCN_CIClient> connection = OpenService(kOpenTimeoutMs);
    if (!connection) LogUnreachable();
    return std::make_unique<CDataImporterCN>(calledAETitle, host, port, import, std::move(connection), jobUid,
                                             std::move(identifier));
}

} // namespace NSvcBridge
