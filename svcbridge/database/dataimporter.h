// The importers of data from a DICOM node: CSDB_QR_Client::CDataImporter,
// what a caller starts, cancels or drops an import through, and
// CDataImporterCN, which has the connection service run it.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/locks.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "svcbridge/database/qrclient.h"
#include "tagstream/net/command.h"
#include "tagstream/status.h"

#include <memory>

class CSCN_CIClient;
class CSDBImport;

class CSDB_QR_Client::CDataImporter {
public:
    CDataImporter(const CDataImporter&) = default;
    CDataImporter& operator=(const CDataImporter&) = default;
    virtual ~CDataImporter() = 0;

    // Asks the connection service to stop this import, then disconnects.
    virtual void Cancel() = 0;
    // Drops the session without a close exchange; later imports report a cancel.
    virtual void Disconnect() = 0;
    virtual void SetReceivingAETitle(CString aeTitle) { m_receivingAETitle = aeTitle; }
    // Runs the import and blocks until it ends: 0 on success, 0xFE00 when
    // it was cancelled, else the failure.
    virtual NDcm::CStatus Import() = 0;

    const CString& GetCalledAETitle() const { return m_calledAETitle; }
    const CString& GetHost() const { return m_host; }
    int GetPort() const { return m_port; }
    const CString& GetReceivingAETitle() const { return m_receivingAETitle; }
    NDcm::CCommandRQ::EPriority GetPriority() const { return m_priority; }
    const CGUID& GetJobUID() const { return m_jobUid; }

    // The priority that an import's transfer mode asks for.
    static NDcm::CCommandRQ::EPriority PriorityOf(unsigned long transferMode);

protected:
    CDataImporter(CString calledAETitle, CString host, int port, const CSDBImport& import, CGUID jobUid);

    CString m_calledAETitle;
    CString m_host;
    int m_port;
    CString m_receivingAETitle;
    NDcm::CCommandRQ::EPriority m_priority;
    CGUID m_jobUid;
};

class CDataImporterCN : public CSDB_QR_Client::CDataImporter {
public:
    // The status of an import whose connection service could not be reached.
    static constexpr int kServiceUnreachable = 0x0110;

    // connection may be null: the service could not be reached.
    CDataImporterCN(CString calledAETitle, CString host, int port, const CSDBImport& import,
                    ref_ptr<CSCN_CIClient> connection, CGUID jobUid, std::unique_ptr<NDcm::CSet> identifier);
    CDataImporterCN(const CDataImporterCN&) = delete;
    CDataImporterCN& operator=(const CDataImporterCN&) = delete;
    ~CDataImporterCN() override;

    void Cancel() override;
    void Disconnect() override;
    NDcm::CStatus Import() override;

    const NDcm::CSet& GetIdentifier() const { return *m_identifier; }
    bool IsConnected();

private:
    CGLockableObject m_lock;
    std::unique_ptr<NDcm::CSet> m_identifier;
    ref_ptr<CSCN_CIClient> m_connection;
    // Set by Cancel and Disconnect: an import without a connection was
    // cancelled rather than never connected.
    bool m_dropped = false;
};

namespace NSvcBridge {

// The importer of CSDB_QR_Client::CreateDataImporter from the node's called
// AE title, host and port: its identifier built and its own session to the
// connection service opened. Null when the identifier cannot be built.
std::unique_ptr<CSDB_QR_Client::CDataImporter> CreateDataImporterCN(const CSDBImport& import, CGUID jobUid,
                                                                    CString calledAETitle, CString host, int port);

} // namespace NSvcBridge
