#include "orderlink/risevent.h"

IRisEventSink::~IRisEventSink() = default;

CRRisEvent::CRRisEvent(CString shortName, ERisEvent event, const NDcm::CSet& set, ref_ptr<IRisList> list)
    : m_shortName(std::move(shortName)), m_event(event), m_set(set), m_list(std::move(list)) {}
CRRisEvent::CRRisEvent(const CRRisEvent& other) = default;
CRRisEvent::~CRRisEvent() = default;
