// CMgrDBClient: the clients of one group of sources of a list (a patient
// or study list's sources, a worklist's active or prior ones). It creates
// and opens one CDBClient per source, fans a query out over them with the
// query keys prepared and the change-event subscription of the database
// sources, filters the results by date and time, and finds the client
// that serves a study.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "orderlink/risitems.h"
#include "svcbridge/timedmutex.h"
#include "tasklane/sources/dbclient.h"
#include "tasklane/sources/source.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class IAddResult;
class IRisList;

class CMgrDBClient {
public:
    // Which change events database-service sources send for the queries.
    enum EEventMode { eventsNone = 0, eventsDefault = 1, eventsAll = 2 };
    // The rank base of a worklist's prior sources.
    static constexpr int kPriorRankBase = 0x1000000;
    // How long an operation waits for the manager lock.
    static constexpr std::chrono::milliseconds kLockTimeout{10000};

    // One source, no owner needed: a connection test.
    CMgrDBClient(IRisList* owner, const CSource& source);
    CMgrDBClient(IRisList* owner, const RGQ<CSource>& sources, int rankBase);
    // A temporary manager over clients shared from elsewhere (no owner, no sources).
    explicit CMgrDBClient(const RGR<CDBClient>& clients);
    virtual ~CMgrDBClient();
    CMgrDBClient(const CMgrDBClient&) = delete;
    CMgrDBClient& operator=(const CMgrDBClient&) = delete;

    void SetEventMode(int mode) { m_eventMode = mode; }
    int GetEventMode() const { return m_eventMode; }

    // Creates the clients on first use (opening them when connect is
    // set), else authenticates and opens each one that needs it.
    bool Open(bool connect);
    // At least one client and every client open.
    virtual bool IsOpen();
    // One query over all clients, in order; results go to the sink. A
    // client whose query fails is closed and ends the query with false;
    // what the sink received before stays there.
    bool Query(const NDcm::CSet& query, IAddResult* sink);
    // The client of a one-source manager, opened if need be.
    ref_ptr<CDBClient> GetSingleClient();
    ref_ptr<CDBClient> FindClient(const CGUID& uid);
    // The clients made so far, in the order of their sources.
    std::vector<ref_ptr<CDBClient>> GetClients();
    // The sources the clients are made for, in order.
    const RGQ<CSource>& GetSources() const { return m_sources; }
    // The first non-empty answer of the clients, in order.
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item);
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study);
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item);
    bool Fetch(const RGR<IRisStudy>& studies);
    // The owning list calls it before it is destroyed: no client notifies
    // it once this has returned.
    void ForgetOwner();

    // The event key (3109,10EF) of one client's query: removed, then set
    // to "EVENTS_NONE" or "EVENTS_ALL" for a database-service source by the
    // mode; no key in the default mode or for other sources.
    static void PutEventKey(NDcm::CSet* query, int mode, bool databaseService);

private:
    // The manager lock with its time-out; false (logged 10756) when it
    // could not be had.
    bool Lock(std::unique_lock<NSvcBridge::CTimedMutex>* guard, int line);
    bool OpenLocked(bool connect);
    bool AddClient(int index, bool connect);

    IRisList* m_owner = nullptr;
    RGQ<CSource> m_sources;
    RGR<CDBClient> m_clients;
    int m_rankBase = 0;
    int m_eventMode = eventsDefault;
    // The manager lock; a timed mutex that thread checkers follow.
    NSvcBridge::CTimedMutex m_lock;
    // Serialises Open; taken after the manager lock, never before it.
    std::mutex m_openLock;
};
