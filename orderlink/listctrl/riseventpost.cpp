#include "orderlink/listctrl/riseventpost.h"

#include "orderlink/risevent.h"

CRRisEventPost::CRRisEventPost(const CRRisEvent& event, CRRisListCtrl* target, COstrelTick now)
    : m_kind(static_cast<int>(event.GetEvent())), m_target(target), m_posted(now) {
    m_set.Copy(event.GetDcmSet());
}

CRRisEventPost::CRRisEventPost(int kind, CRRisListCtrl* target, COstrelTick now)
    : m_kind(kind), m_target(target), m_posted(now) {}

CRRisEventPost::CRRisEventPost(int kind, const NDcm::CSet& set, CRRisListCtrl* target, COstrelTick now)
    : m_kind(kind), m_target(target), m_posted(now) {
    m_set.Copy(set);
}

CRRisEventPost::CRRisEventPost(const CRRisEventPost& other)
    : TMsg<CRRisEventPost>(), m_kind(other.m_kind), m_target(other.m_target), m_posted(other.m_posted) {
    m_set.Copy(other.m_set);
}

CDelayPostEvent::CDelayPostEvent(const CRRisEventPost& message)
    : m_message(std::make_unique<CRRisEventPost>(message)) {}

CDelayPostEvent::~CDelayPostEvent() = default;

bool CDelayPostEvent::Interrupt() {
    if (m_message) m_message.release()->Post();
    return true;
}
