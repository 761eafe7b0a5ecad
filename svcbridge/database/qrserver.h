// CSDB_QR_Server: the server side of a query/retrieve session of the
// database service ("OSTREL-DBS-QR"). A service program derives its session
// from it and supplies the operations (open, query, disk space, import,
// folders, echo); the session reads each request, calls its operation and
// writes the one reply, in the generation the agreed protocol version asks.
#pragma once

#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/protocol.h"

#include <memory>

class CD_OSTREL_OB;
class CSDBImport;
class CSDB_QR_Server;
class ISColumnStrategy;

namespace NDcm {
class CSet;
}

// One entry of the service's database list: the three texts of a
// database-list item, in its field order.
struct CSDatabase {
    CString m_name;
    CString m_kind;
    CString m_description;
};

// Where a session hands its client's event mode and the queries whose
// results it must follow; the event filter of the service sessions.
class ISDB_QueryEventFilter {
public:
    virtual ~ISDB_QueryEventFilter() = default;
    virtual void SetEventMode(const CString& mode) = 0;
    virtual void RegisterQuery(const NDcm::CSet& query, const RGQ<NDcm::CSet>& results, const CString& level) = 0;
    // Passes a service event on to the session's client as the filter
    // decides; by default unchanged.
    virtual bool SendEvent(CSDB_QR_Server* session, unsigned long id, const void* data, unsigned long size);
    // The start of a query, its reply made (and about to be written), the
    // reply gone out: a filter that judges events by the query may hold
    // them back in between.
    virtual void BeginQuery() {}
    virtual void AnswerReady() {}
    virtual void EndQuery(CSDB_QR_Server* /*session*/) {}
};

class CSDB_QR_Server : public CSProtocol {
public:
    // The code that answers a failed operation that left no error of its own,
    // and a typed reply that could not be written.
    static constexpr unsigned long kFallbackError = 0x20000000;

    explicit CSDB_QR_Server(ISColumnStrategy* strategy);

    ISColumnStrategy* GetColumnStrategy() const { return m_strategy; }
    ISDB_QueryEventFilter* GetEventFilter() const { return m_filter.get(); }
    // Replaces the filter (the session owns it); null keeps a filter that does nothing.
    void SetEventFilter(std::unique_ptr<ISDB_QueryEventFilter> filter);

    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override;
    // Every event of the service program goes through the event filter.
    bool SendEvent(unsigned long id, const void* data, unsigned long size) override;
    // The event as it stands, past the filter.
    bool SendEventUnfiltered(unsigned long id, const void* data, unsigned long size) {
        return CSProtocol::SendEvent(id, data, size);
    }
    // The service program's query, for the event filter's test of one study.
    bool QueryForEvent(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) { return OnQuery(query, results); }

protected:
    ~CSDB_QR_Server() override;

    bool OnOpen() override;
    void OnReplyWritten() override;

    virtual bool OnOpenLocal() { return false; }
    virtual bool OnOpenDatabase(CString /*name*/) { return false; }
    // results null: true exactly when at least one record matches.
    virtual bool OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) = 0;
    virtual bool OnImport(const CSDBImport& import) = 0;
    virtual bool OnGetDiskSpace(unsigned long* v1, unsigned long* v2, unsigned long* v3, unsigned long* v4,
                                CString folder) = 0;
    virtual bool OnGetFolders(RG<CString>* folders) = 0;
    virtual bool OnEcho() = 0;

    bool CreateRetFoldersMsg(OSTREL_ID** reply, const RG<CString>& folders);
    bool CreateRetDatabaseListMsg(OSTREL_ID** reply, const RGQ<CSDatabase>& databases);
    // False (a log line 11186) when the blob holds no readable data set; a
    // blob without data leaves the set as it is.
    bool FillDcmSetFromOB(NDcm::CSet* set, const CD_OSTREL_OB& blob);
    // Every reply goes out through here; false leaves the slot empty.
    virtual bool WriteReply(const CDModule& message, OSTREL_ID** reply);
    // The version that picks the reply generation: the agreed one.
    virtual unsigned GetReplyVersion() const { return GetProtocolVersionCommon(); }

private:
    bool ServeOpen(const OSTREL_ID* request, unsigned long length);
    bool ServeQuery(const OSTREL_ID* request, unsigned long length, OSTREL_ID** reply);
    bool ServeDiskSpace(const OSTREL_ID* request, unsigned long length, OSTREL_ID** reply);
    bool ServeImport(const OSTREL_ID* request, unsigned long length);
    bool ServeFolders(OSTREL_ID** reply);
    bool WriteQueryReply(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, OSTREL_ID** reply);

    ISColumnStrategy* m_strategy;
    std::unique_ptr<ISDB_QueryEventFilter> m_filter;
    // Set when a typed reply could not be written: the generic reply then fails.
    bool m_replyFailed = false;
    // A query is being answered: the filter holds events until its reply is out.
    bool m_answeringQuery = false;
};
