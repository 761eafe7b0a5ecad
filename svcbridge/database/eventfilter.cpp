#include "svcbridge/database/eventfilter.h"

#include "basecraft/eventlog.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/sqlquerybuilder.h"
#include "svcbridge/wireformat.h"
#include "tagstream/sequence.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <chrono>

namespace {

constexpr NDcm::CTag kFilterLevel{0x0008, 0x0052};
constexpr NDcm::CTag kStudiesOfPatient{0x3109, 0x1035};

int LevelRank(const CString& level) {
    if (level == L"PATIENT") return 4;
    if (level == L"STUDY") return 3;
    if (level == L"SERIES") return 2;
    if (level == L"IMAGE") return 1;
    return 0;
}

CGUID StudyOf(const NDcm::CSet& set) {
    return CGUID(NSvcBridge::NQueryKeys::GetText(set, NDcm::tagStudyInstanceUID).Trim());
}

constexpr std::chrono::seconds kAnswerWait{30};

void LogInformation(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Information)) NGEventLog::Log(NGEventLog::Information, id, message);
}

} // namespace

void CSDB_EventFilter::SetEventMode(const CString& text) {
    EMode mode = modeSmart;
    if (text == L"EVENTS_ALL") {
        mode = modeAll;
        LogInformation(11139, NGEventLog::CMessage(L"Send events ALL"));
    } else if (text == L"EVENTS_NONE") {
        mode = modeNone;
        LogInformation(11140, NGEventLog::CMessage(L"Send events NONE"));
    } else if (text == L"EVENTS_SMART") {
        LogInformation(11141, NGEventLog::CMessage(L"Send event SMART"));
    }
    std::lock_guard guard(m_lock);
    m_mode = mode;
}

CSDB_EventFilter::EMode CSDB_EventFilter::GetMode() const {
    std::lock_guard guard(m_lock);
    return m_mode;
}

RG<CGUID> CSDB_EventFilter::GetRegisteredStudies() const {
    std::lock_guard guard(m_lock);
    return m_studies;
}

CString CSDB_EventFilter::GetRegisteredLevel() const {
    std::lock_guard guard(m_lock);
    return m_level;
}

void CSDB_EventFilter::RegisterQuery(const NDcm::CSet& query, const RGQ<NDcm::CSet>& results, const CString& level) {
    Register(query, results, level);
}

bool CSDB_EventFilter::Register(const NDcm::CSet& query, const RGQ<NDcm::CSet>& results, const CString& level) {
    std::lock_guard guard(m_lock);
    if (m_mode != modeSmart) return true;
    // A query for one study does not replace the list the client follows.
    if (StudyOf(query).IsValid()) return false;
    if (LevelRank(level) < LevelRank(m_level)) return false;
    m_studies.RemoveAll();
    m_query.Copy(query);
    m_level = level;
    if (level == L"STUDY") {
        int count = results.GetSize();
        if (count > 0 && !StudyOf(*results.GetAt(count - 1)).IsValid()) --count;
        for (int i = 0; i < count; ++i) m_studies.Add(StudyOf(*results.GetAt(i)));
    } else if (level == L"PATIENT") {
        for (int i = 0; i < results.GetSize(); ++i) {
            const NDcm::CSet& patient = *results.GetAt(i);
            const NDcm::CValue* value = patient.FindValue(kStudiesOfPatient, &patient);
            const NDcm::CSequence* studies = value ? value->GetSequence() : nullptr;
            for (int j = 0; studies && j < studies->GetSize(); ++j) {
                const CGUID study = StudyOf(studies->GetAt(j));
                if (study.IsValid()) m_studies.Add(study);
            }
        }
    }
    return true;
}

bool CSDB_EventFilter::ForgetStudy(const CGUID& study) {
    std::lock_guard guard(m_lock);
    for (int i = 0; i < m_studies.GetSize(); ++i) {
        if (m_studies[i] == study) {
            m_studies.RemoveAt(i);
            return true;
        }
    }
    return false;
}

bool CSDB_EventFilter::MatchStudy(const CGUID& study, CSDB_EventChange* event, CString* level) {
    // The service program's query runs under the filter's lock, so that a
    // new registration cannot slip in between the test and its record.
    std::lock_guard guard(m_lock);
    *level = m_level;
    const bool match = event->Query(m_session, m_query, m_level, study);
    if (match) m_studies.Add(study);
    return match;
}

void CSDB_EventFilter::BeginQuery() {
    std::lock_guard guard(m_lock);
    m_hold = holdQuery;
}

void CSDB_EventFilter::AnswerReady() {
    std::lock_guard guard(m_lock);
    if (m_hold != holdQuery) return;
    m_hold = holdAnswer;
    m_answering = std::this_thread::get_id();
}

void CSDB_EventFilter::EndQuery(CSDB_QR_Server* session) {
    // Events that come meanwhile queue behind these, so the order holds.
    for (;;) {
        SHeldEvent next;
        {
            std::lock_guard guard(m_lock);
            if (m_held.empty()) {
                m_hold = holdNone;
                m_answered.notify_all();
                return;
            }
            if (m_hold != holdFlush) {
                m_hold = holdFlush;
                m_answered.notify_all();
            }
            next = std::move(m_held.front());
            m_held.pop_front();
        }
        if (next.change)
            Pass(session, next.id, next.change.get(), sizeof(CSDB_EventChange));
        else
            Pass(session, next.id, next.bytes.empty() ? nullptr : next.bytes.data(),
                 static_cast<unsigned long>(next.bytes.size()));
    }
}

bool CSDB_EventFilter::SendEvent(CSDB_QR_Server* session, unsigned long id, const void* data, unsigned long size) {
    // The close of the session never waits.
    if (id != NSvcBridge::kEventClose) {
        std::unique_lock guard(m_lock);
        // Only the writing of a reply is waited for, never a query of the
        // service program, and no longer than an event's own write waits for
        // the pipe; after that the event is held.
        if (m_hold == holdAnswer && m_answering != std::this_thread::get_id())
            m_answered.wait_for(guard, kAnswerWait, [&] { return m_hold != holdAnswer; });
        if (m_hold != holdNone) {
            SHeldEvent held;
            held.id = id;
            const auto* change = static_cast<const CSDB_EventChange*>(data);
            if (id == OSTREL_EVENT_DB_CHANGED && CSDB_EventChange::IsValid(change, size))
                held.change = std::make_shared<CSDB_EventChange>(*change);
            else if (data)
                held.bytes.assign(static_cast<const unsigned char*>(data),
                                  static_cast<const unsigned char*>(data) + size);
            m_held.push_back(std::move(held));
            return true;
        }
    }
    return Pass(session, id, data, size);
}

bool CSDB_EventFilter::Pass(CSDB_QR_Server* session, unsigned long id, const void* data, unsigned long size) {
    const auto* received = static_cast<const CSDB_EventChange*>(data);
    if (id != OSTREL_EVENT_DB_CHANGED || !CSDB_EventChange::IsValid(received, size))
        return session->SendEventUnfiltered(id, data, size);
    // The service program hands each session the event in turn; its blocks
    // and cache are filled on the way.
    auto* event = const_cast<CSDB_EventChange*>(received);
    const EMode mode = GetMode();
    if (mode == modeNone) return true;
    CString level = L"STUDY";
    std::unique_ptr<CSDB_EventChange> added;
    const CSDB_EventChange* sent = event;
    const auto action = event->GetAction();
    if (mode == modeSmart) {
        CGUID replaced = event->GetStudyUIDReplaced();
        if (action == CSDB_EventData::actionRemove || action == CSDB_EventData::actionChange) {
            if (!ForgetStudy(replaced)) {
                if (action == CSDB_EventData::actionRemove) return true;
                replaced = CGUID();
            }
        }
        CGUID study = event->GetStudyUID();
        if (action == CSDB_EventData::actionAdd || action == CSDB_EventData::actionChange) {
            if (!MatchStudy(study, event, &level)) {
                if (action == CSDB_EventData::actionAdd) return true;
                study = CGUID();
            }
        }
        if (action == CSDB_EventData::actionChange) {
            if (!study.IsValid() && !replaced.IsValid()) return true;
            if (!study.IsValid()) {
                // The client saw the old study and must drop it: a remove
                // of the replaced study, without a data set.
                const CSDB_EventChange removed(event->GetID(), CSDB_EventData::actionRemove, replaced);
                LogInformation(11183, NGEventLog::CMessage(L"Send 'OSTREL_EVENT_DB_CHANGED' for study %1 (replaced "
                                                           L"%2) on object %3 (%4, %5)")
                                          << study.ToString() << replaced.ToString()
                                          << static_cast<const void*>(session) << event->GetID()
                                          << session->GetClient());
                return session->SendEventUnfiltered(id, removed.GetData(), removed.GetDataSize());
            }
            if (!replaced.IsValid()) {
                added = std::make_unique<CSDB_EventChange>(*event, CSDB_EventData::actionAdd, level);
                sent = added.get();
            }
        }
        LogInformation(11184, NGEventLog::CMessage(L"Send 'OSTREL_EVENT_DB_CHANGED' for study %1 (replaced %2) on "
                                                   L"object %3 (%4, %5)")
                                  << study.ToString() << replaced.ToString() << static_cast<const void*>(session)
                                  << event->GetID() << session->GetClient());
    } else {
        LogInformation(11185, NGEventLog::CMessage(L"Send 'OSTREL_EVENT_DB_CHANGED' on object %1 (%2, %3)")
                                  << static_cast<const void*>(session) << event->GetID() << session->GetClient());
    }
    if (level == L"STUDY") return session->SendEventUnfiltered(id, sent->GetDataStudy(), sent->GetDataStudySize());
    if (level == L"PATIENT")
        return session->SendEventUnfiltered(id, sent->GetDataPatient(), sent->GetDataPatientSize());
    return session->SendEventUnfiltered(id, sent->GetData(), sent->GetDataSize());
}

bool CSDB_EventChange::Query(CSDB_QR_Server* session, const NDcm::CSet& query, CString level, CGUID study) {
    const bool needsData =
        (level == L"PATIENT" && GetDataPatientSize() == 0) || (level == L"STUDY" && GetDataStudySize() == 0);
    ISColumnStrategy* strategy = session->GetColumnStrategy();
    CString filter;
    if (strategy) {
        // The literal text only keys this event's cache: the service
        // program answers the query set itself, with its values bound.
        CSSqlQueryBuilder builder(false, strategy, true);
        if (builder.AddFilter(query).IsEmpty() && !needsData) return true;
        filter = builder.AddFilter(NDcm::tagStudyInstanceUID, study.ToString());
        bool outcome = false;
        if (FindQuery(level, filter, &outcome)) return outcome;
    }
    NDcm::CSet keys;
    keys.Copy(query);
    NSvcBridge::NQueryKeys::PutText(&keys, NDcm::tagStudyInstanceUID, study.ToString());
    NSvcBridge::NQueryKeys::PutText(&keys, kFilterLevel, level);
    bool outcome = false;
    if (needsData) {
        RGQ<NDcm::CSet> results;
        session->QueryForEvent(keys, &results);
        outcome = results.GetSize() > 0;
        if (outcome) {
            if (level == L"PATIENT")
                SetPatient(*results.GetAt(0));
            else
                SetStudy(*results.GetAt(0));
        }
    } else {
        outcome = session->QueryForEvent(keys, nullptr);
    }
    if (strategy) AddQuery(level, filter, outcome);
    return outcome;
}

bool CSDB_EventChange::FindQuery(CString level, CString filter, bool* outcome) const {
    *outcome = false;
    if (m_cachedLevel.IsEmpty() || level != m_cachedLevel) return false;
    for (int i = 0; i < m_cachedFilters.GetSize(); ++i) {
        if (m_cachedFilters[i] == filter) {
            *outcome = m_cachedOutcomes[static_cast<std::size_t>(i)];
            return true;
        }
    }
    return false;
}

void CSDB_EventChange::AddQuery(CString level, CString filter, bool outcome) {
    if (m_cachedLevel.IsEmpty()) m_cachedLevel = level;
    if (level != m_cachedLevel) return;
    m_cachedFilters.Add(filter);
    m_cachedOutcomes.push_back(outcome);
}
