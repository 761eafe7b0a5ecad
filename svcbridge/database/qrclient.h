// CSDB_QR_Client: the client of the study database service that worklists
// and viewers use to query studies, list the service's databases and
// folders, read its disk space and test the connection. A client session
// over the database pipe; derived clients handle the change events.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "platform/oledatetime.h"
#include "platform/types.h"
#include "svcbridge/database/dblocktypes.h"
#include "svcbridge/database/dicomnode.h"
#include "svcbridge/database/qrserver.h"
#include "svcbridge/protocol.h"
#include "svcbridge/timedmutex.h"

#include <atomic>
#include <memory>
#include <mutex>

class CD_OSTREL_OB;
class CSDBImport;

namespace NDcm {
class CSet;
}

// What shows the user that a request is outstanding; the window layer
// implements it.
class ISWaitCursor {
public:
    virtual ~ISWaitCursor() = default;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// Begins the wait cursor for as long as it lives.
class CWaitCursorScope {
public:
    explicit CWaitCursorScope(ISWaitCursor* target) : m_target(target) {
        if (m_target) m_target->BeginWaitCursor();
    }
    ~CWaitCursorScope() {
        if (m_target) m_target->EndWaitCursor();
    }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    ISWaitCursor* m_target;
};

class CSDB_QR_Client : public CSProtocol {
public:
    // An import from a DICOM node (dataimporter.h).
    class CDataImporter;

    // How long a whole-database disk-space answer is reused.
    static constexpr DWORD kDiskSpaceCacheMs = 5000;

    // target may be null; it must outlive the client.
    explicit CSDB_QR_Client(const CString& name = CString(), ISWaitCursor* target = nullptr);

    bool OpenOstrelConnection(const CString& pipe, int timeoutMs);
    bool OpenDatabase(const CString& name);

    EStatus GetStatus() const override;
    bool SendAndReceiveMsg(const CDModule& request, CDModule* reply) override;

    // Points the client at a DICOM query/retrieve node instead of the
    // service: queries and Echo then run as C-FIND work against it. The
    // node is kept even when its connection test fails.
    bool OpenDICOMConnection(const CString& calledAETitle, const CString& host, unsigned long port,
                             const CString& callingAETitle);

    bool IsDICOMQuery() const { return !m_serviceMode; }
    bool IsLocalDatabase() const { return IsLocal() && m_serviceMode; }
    bool GetDBInfo(CString* name) const;
    // The stored DICOM node's host, called AE title and port; empty texts
    // and 0xFFFFFFFF without a node.
    CString GetSystem() const;
    CString GetAETitle() const;
    unsigned GetPortNumber() const;
    // The stored DICOM node, or null; a query in progress keeps the node it
    // runs against even when OpenDICOMConnection replaces it meanwhile.
    std::shared_ptr<const CSDicomNode> GetDicomNode() const;

    // A query/retrieve server needs no locks: each of these succeeds and
    // touches no out-parameter. The local client asks its service.
    virtual bool GetWriteLock(CGUID study, CString identification, EDB_LockType type, EDB_LockResult* result,
                              EDBError* error, CString* user, CString* computer, COleDateTime* time);
    virtual bool ReleaseWriteLock(CGUID study);
    virtual bool GetOriginLock(CString aeTitle, CString hostName, CString identification, EDBError* error,
                               CString* user, CString* computer, COleDateTime* time);
    virtual bool ReleaseOriginLock(CString aeTitle, CString hostName);

    // One new set per hit appended to results. maxResults limits only a
    // query of a DICOM node (0: no limit; negative: refused). A DICOM query
    // that the node ends with a failure or an unasked cancel gives false,
    // its results so far kept and its status as the session's error.
    virtual bool Query(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, int maxResults);
    // An importer of what the description names from the stored DICOM node,
    // through the connection service, for the caller's job. Null without a
    // node, or when a patient's name fits no character set.
    virtual std::unique_ptr<CDataImporter> CreateDataImporter(const CSDBImport& import, CGUID jobUid);
    // An empty folder asks for the whole database, whose answer is reused
    // for a while and stands in for a failed request once one was fetched.
    bool GetDiskSpace(unsigned long* v1, unsigned long* v2, unsigned long* v3, unsigned long* v4,
                      const CString& folder);
    bool GetFolders(RG<CString>* folders);
    bool GetDatabaseList(RGQ<CSDatabase>* databases);
    // In DICOM mode the connection test of the stored node, no C-ECHO.
    bool Echo();

protected:
    // For derived clients of another protocol.
    CSDB_QR_Client(const CString& name, ISWaitCursor* target, const wchar_t* description);
    ~CSDB_QR_Client() override;

    bool OnOpen() override;
    // Keeps the folder cache current; true for every other event.
    bool OnEventEx(unsigned long id, void* data, unsigned long size) override;

    bool FillOBFromDcmSet(CD_OSTREL_OB* field, const NDcm::CSet& set);
    ISWaitCursor* GetWaitCursor() const { return m_target; }
    // The millisecond tick of the disk-space cache.
    virtual DWORD GetTick() const;

private:
    bool OpenLocal();
    bool QueryDICOM(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, int maxResults);
    bool QueryOstrel(const NDcm::CSet& query, RGQ<NDcm::CSet>* results);
    void ForgetCaches();
    bool LockCache(std::unique_lock<NSvcBridge::CTimedMutex>* guard, int site);

    ISWaitCursor* m_target;
    CString m_name;
    // False: DICOM mode, entered only by OpenDICOMConnection.
    std::atomic<bool> m_serviceMode{true};
    CString m_databaseName;
    // The whole database's last disk-space answer; not held during an exchange.
    mutable std::mutex m_diskLock;
    DWORD m_diskSpaceTick = 0;
    bool m_diskSpaceFetched = false;
    unsigned long m_diskSpace[4] = {};
    // The folder names as last fetched; empty: not fetched.
    NSvcBridge::CTimedMutex m_cacheLock;
    RG<CString> m_folders;
    // The node of DICOM mode; kept when the client returns to service mode.
    mutable std::mutex m_nodeLock;
    std::shared_ptr<const CSDicomNode> m_node;
    // Whether a connection test of the stored node has passed: until one
    // has, the client in DICOM mode is not open.
    std::atomic<bool> m_nodeReachable{false};
};
