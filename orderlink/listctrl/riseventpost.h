// CRRisEventPost, the message that carries a RIS list change or an update
// queue drain request to the user-interface thread, where every list
// controller of the process hears it; CDelayPostEvent, which posts a copy
// of one again when a time-out expires.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/ostreltick.h"
#include "basecraft/timeoutprocessor.h"
#include "orderlink/listctrl/listctrlapi.h"
#include "tagstream/set.h"

#include <memory>

class CRRisEvent;
class CRRisListCtrl;
class IRisClock;

// Kinds of posted message.
enum ERRisPost : int { RPOST_LIST_CHANGE = 1, RPOST_DRAIN_IDLE = 2, RPOST_DRAIN_NOW = 3 };

class LV_LISTCTRL_API CRRisEventPost : public TMsg<CRRisEventPost> {
public:
    // The post tick is `now` on the controller's clock.
    CRRisEventPost(const CRRisEvent& event, CRRisListCtrl* target, COstrelTick now);
    CRRisEventPost(int kind, CRRisListCtrl* target, COstrelTick now);
    // A message of that kind carrying a copy of the set.
    CRRisEventPost(int kind, const NDcm::CSet& set, CRRisListCtrl* target, COstrelTick now);
    // Keeps the post tick of the message it copies.
    CRRisEventPost(const CRRisEventPost& other);
    CRRisEventPost& operator=(const CRRisEventPost&) = delete;

    int GetKind() const { return m_kind; }
    const NDcm::CSet& GetDcmSet() const { return m_set; }
    CRRisListCtrl* GetTarget() const { return m_target; }
    COstrelTick GetPostTick() const { return m_posted; }

private:
    int m_kind;
    NDcm::CSet m_set;
    CRRisListCtrl* m_target;
    COstrelTick m_posted;
};

class LV_LISTCTRL_API CDelayPostEvent : public IInterruptable {
public:
    explicit CDelayPostEvent(const CRRisEventPost& message);
    // Posts the copy, once.
    bool Interrupt() override;

protected:
    ~CDelayPostEvent() override;

private:
    std::unique_ptr<CRRisEventPost> m_message;
};
