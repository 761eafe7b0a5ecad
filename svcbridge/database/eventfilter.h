// CSDB_EventFilter: what change events a query/retrieve session passes on
// to its client: none before its first query or after "EVENTS_NONE", all
// after "EVENTS_ALL", otherwise only those about studies that match the
// client's last patient- or study-level query, rewritten to the add or
// remove the client needs to keep its list current. Events that come
// while a query runs wait, in order, until its reply has gone out.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/database/qrserver.h"
#include "tagstream/set.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CSDB_EventChange;

class CSDB_EventFilter : public ISDB_QueryEventFilter {
public:
    enum EMode { modeNone = 0, modeSmart = 1, modeAll = 2 };

    // session: the owner, whose column strategy and query operation the
    // smart test uses.
    explicit CSDB_EventFilter(CSDB_QR_Server* session) : m_session(session) {}

    void SetEventMode(const CString& mode) override;
    void RegisterQuery(const NDcm::CSet& query, const RGQ<NDcm::CSet>& results, const CString& level) override;
    bool SendEvent(CSDB_QR_Server* session, unsigned long id, const void* data, unsigned long size) override;
    void BeginQuery() override;
    void AnswerReady() override;
    // Passes on what waited, in order, then lets events through again.
    void EndQuery(CSDB_QR_Server* session) override;

    // False when the query does not replace the registration (a query for
    // one study, a lower level, a mode that registers nothing).
    bool Register(const NDcm::CSet& query, const RGQ<NDcm::CSet>& results, const CString& level);
    // Takes the study out of the registration; whether it was there.
    bool ForgetStudy(const CGUID& study);
    // Whether the study matches the registered query (then it is
    // registered); level receives the registered level.
    bool MatchStudy(const CGUID& study, CSDB_EventChange* event, CString* level);

    EMode GetMode() const;
    RG<CGUID> GetRegisteredStudies() const;
    CString GetRegisteredLevel() const;

private:
    // An event that waits for a query's reply: a change event as its copy,
    // any other as its bytes.
    struct SHeldEvent {
        unsigned long id = 0;
        std::shared_ptr<CSDB_EventChange> change;
        std::vector<unsigned char> bytes;
    };

    bool Pass(CSDB_QR_Server* session, unsigned long id, const void* data, unsigned long size);

    // Where a query stands: running (events are held), its reply ready or
    // being written (an event waits for it, so that it is judged then with
    // what the other sessions found), held events being passed on.
    enum EHold { holdNone, holdQuery, holdAnswer, holdFlush };

    mutable std::recursive_mutex m_lock;
    std::condition_variable_any m_answered;
    EHold m_hold = holdNone;
    // The thread that writes the reply, which never waits for itself.
    std::thread::id m_answering;
    std::deque<SHeldEvent> m_held;
    EMode m_mode = modeNone;
    RG<CGUID> m_studies;
    CString m_level = L"STUDY";
    NDcm::CSet m_query;
    CSDB_QR_Server* m_session;
};
