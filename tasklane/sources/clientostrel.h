// CClientOstrel: the source client of the sources behind a database
// service ("Local", "KXS", "OSTREL_QR"). It is itself a session of the
// local database protocol: queries, study file names and locks go over the
// session it opens, and the change events the service pushes over that
// session become list events for the list that owns the client.
#pragma once

#include "basecraft/guid.h"
#include "svcbridge/database/localclient.h"
#include "tasklane/sources/connectionquery.h"
#include "tasklane/sources/source.h"

#include <atomic>
#include <mutex>
#include <thread>

class CClientOstrel : public IConnectionQuery, public CSDB_Local_Client {
public:
    // owner may be null (a connection test); the client starts closed.
    CClientOstrel(IRisList* owner, const CSource& source, const CGUID& clientUid, int rank);

    bool Close() override;
    bool HasViewPermission() override;
    bool IsOpen() override;
    bool IsLimitedQueryResult() override { return false; }
    bool Authenticate() override;
    bool Open() override;
    // Returns once an event being handed to the list has been delivered.
    void DetachList() override;
    bool Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) override;
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override;
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override;
    bool Fetch(const RGR<IRisStudy>& studies) override;

    // The list is going: once this returns, no event reaches it.
    void ForgetOwner();

    const CSource& GetSource() const { return m_source; }
    int GetRank() const { return m_rank; }

    // The session side: public, so that tests and the fuzz target hand it blocks.
    bool OnEventEx(unsigned long event, void* data, unsigned long size) override;

protected:
    ~CClientOstrel() override;
    void Destroy() override;
    bool OnClose() override;

private:
    // The list event of a database change, (3109,10EE) and (3109,1036)
    // still to come; false: no event (a patient-level change without its study).
    bool FillChangeEvent(const void* data, unsigned long size, NDcm::CSet* event);
    // Hands a database event to the owning list: 0 or 1 the handler's
    // answer, -1 the base handling's.
    int Deliver(unsigned long event, void* data, unsigned long size);

    const CGUID m_clientUid;
    const CSource m_source;
    const int m_rank;
    // Guards the owner: held while an event is handed to it, and by
    // ForgetOwner, so that a list never hears of anything once it has gone.
    std::mutex m_ownerLock;
    IRisList* m_ownerList;
    const CGUID m_ownerListUid;
    // The thread that hands an event on, while it does.
    std::atomic<std::thread::id> m_eventThread{};
};
