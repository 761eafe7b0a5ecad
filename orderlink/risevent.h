// RIS events: IRisEventSink, to which implementations hand what changed on
// their side, and CRRisEvent, what observers of the RIS layer receive. An
// event refers to the raiser's data set, valid while it is delivered.
#pragma once

#include "orderlink/risenums.h"
#include "orderlink/risresult.h"
#include "orderlink/rislist.h"

class LV_ORDERLINK_API IRisEventSink {
public:
    virtual ~IRisEventSink();
    // Notifies the observers synchronously on the calling thread; the list may be empty.
    virtual RISRESULT RaiseEvent(CString shortName, ERisEvent event, const NDcm::CSet& set, ref_ptr<IRisList> list) = 0;
};

class LV_ORDERLINK_API CRRisEvent {
public:
    CRRisEvent(CString shortName, ERisEvent event, const NDcm::CSet& set, ref_ptr<IRisList> list);
    // A copy refers to the same data set.
    CRRisEvent(const CRRisEvent& other);
    CRRisEvent& operator=(const CRRisEvent&) = delete;
    virtual ~CRRisEvent();

    // The short name of the implementation that raised the event.
    CString GetShortName() const { return m_shortName; }
    ERisEvent GetEvent() const { return m_event; }
    const NDcm::CSet& GetDcmSet() const { return m_set; }
    ref_ptr<IRisList> GetList() const { return m_list; }

private:
    CString m_shortName;
    ERisEvent m_event;
    const NDcm::CSet& m_set;
    ref_ptr<IRisList> m_list;
};
