// IRisListCtrl, the list controller as its callers, its commands and the
// worklist views see it, and CRRisListEvent, what it tells the views about
// its list; CObserverRisListEvent is the base of those views' observers.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "orderlink/listctrl/listctrlapi.h"
#include "orderlink/risbase.h"
#include "platform/cstring.h"

// Lets views follow what a list controller does without polling it. The controller is itself the
// subject: observers attach to it and get each CRRisListEvent by reference in OnNotify. The
// constructor used decides which parts of an event are filled, so a receiver looks at the kind
// first and then reads the command, item or batch accessors. Selecting and querying are
// asynchronous: a true answer means the request was accepted, and the outcome arrives later as
// events.
class CGCmdState;
class CRCmd;
class IRisClock;
class IRisList;
class IRisMetaListItem;
namespace NDcm {
class CSet;
}

// Kinds of list event.
enum ERListEvent : int {
    // Can come twice for one request: a successful select sends 1, 3, 1, 5, with the second change
    // just before the finish.
    RLE_LIST_CHANGED = 1,
    RLE_SELECTION_CHANGED = 2,
    RLE_CMD_STARTED = 3,
    // May be missing, since the processor can fold a progress report into the command's end.
    RLE_CMD_PROGRESS = 4,
    RLE_CMD_FINISHED = 5,
    RLE_CMD_CANCELED = 6,
    RLE_ITEM_REMOVED = 7,
    RLE_ITEM_ADDED = 8,
    RLE_ITEM_CHANGED = 9,
    RLE_BATCH = 10,
    // Delivered on the command thread, ahead of the RLE_LIST_CHANGED that follows on the
    // user-interface thread, so an observer must not assume the latter here.
    RLE_QUERY_FILLED = 11,
};

class LV_LISTCTRL_API CRRisListEvent {
public:
    explicit CRRisListEvent(int kind) : m_kind(kind) {}
    CRRisListEvent(int kind, long commandId, const CGCmdState* state)
        : m_kind(kind), m_state(state), m_commandId(commandId) {}
    CRRisListEvent(int kind, ref_ptr<IRisBase> item) : m_kind(kind), m_item(std::move(item)) {}
    CRRisListEvent(int kind, ref_ptr<IRisBase> item, ref_ptr<IRisBase> previous)
        : m_kind(kind), m_item(std::move(item)), m_previous(std::move(previous)) {}

    int GetKind() const { return m_kind; }
    // Valid only while the event is delivered.
    const CGCmdState* GetCmdState() const { return m_state; }
    long GetCmdId() const { return m_commandId; }
    const ref_ptr<IRisBase>& GetItem() const { return m_item; }
    const ref_ptr<IRisBase>& GetPrevious() const { return m_previous; }
    const RG<int>& GetBatchKinds() const { return m_batchKinds; }
    const RGR<IRisBase>& GetBatchItems() const { return m_batchItems; }
    const RGR<IRisBase>& GetBatchPrevious() const { return m_batchPrevious; }

    // One change of a batch event; the previous object may be empty.
    void AddBatch(int kind, const ref_ptr<IRisBase>& item, const ref_ptr<IRisBase>& previous) {
        // The three lists are matched by index, so all are extended even without a previous
        // object. After adding (8, a, empty) and (9, b, c), index 1 gives 9, b and c. The event's
        // own kind is left as constructed.
        m_batchKinds.Add(kind);
        m_batchItems.Add(item.get());
        m_batchPrevious.Add(previous.get());
    }

private:
    int m_kind;
    // Borrowed: copying the event copies only this pointer, so an observer that needs the state
    // later has to clone it.
    const CGCmdState* m_state = nullptr;
    long m_commandId = -1;
    ref_ptr<IRisBase> m_item;
    ref_ptr<IRisBase> m_previous;
    RG<int> m_batchKinds;
    RGR<IRisBase> m_batchItems;
    RGR<IRisBase> m_batchPrevious;
};

class LV_LISTCTRL_API CObserverRisListEvent : public TIObserver<CRRisListEvent> {
public:
    CObserverRisListEvent() = default;
    CObserverRisListEvent(const CObserverRisListEvent&) = default;
    virtual ~CObserverRisListEvent() = default;
    void OnNotify(const CRRisListEvent& event) override = 0;
};

// What a view has selected; the controller only holds it.
struct CRRisSelection {
    RG<CString> first;
    RG<CString> second;
    CString text;
};

class LV_LISTCTRL_API IRisListCtrl : public TSubject<CRRisListEvent>, public CRefObject {
public:
    // Null detaches the list; choosing the current list again only sends one RLE_LIST_CHANGED.
    // GetList stays empty until the latest select has finished.
    virtual bool SetList(IRisMetaListItem* entry) = 0;
    virtual CGUID GetListUID() const = 0;
    virtual CString GetListDescription() const = 0;
    virtual ref_ptr<IRisList> GetList() = 0;
    virtual void SetTimeout(unsigned long milliseconds) = 0;
    virtual void InitializeList(bool initialized) = 0;
    virtual bool IsListInitialized() const = 0;
    virtual bool IsValid() const = 0;
    // Refused while another query is pending or without the study viewer role. During an exclusive
    // command it answers true and runs afterwards, several such requests becoming one query.
    virtual bool DoQuery(const NDcm::CSet& query, bool keepPollCycle) = 0;
    virtual bool ResetQuery(bool unused) = 0;
    virtual const NDcm::CSet& GetQuery() const = 0;
    virtual bool DoUpdate(const RGQ<NDcm::CSet>& updates) = 0;
    virtual bool DoUpdate(const NDcm::CSet& update) = 0;
    virtual int GetQueryNumber() = 0;
    virtual bool IsWorking() const = 0;
    virtual bool PostCommand(CRCmd* command) = 0;
    virtual bool CancelCommand(long id) = 0;
    virtual void SetPollTime(int milliseconds) = 0;
    // Caps the wait between select attempts, which doubles from 2000 ms: with 5000, three failures
    // wait 2000, 4000 and 5000. Zero means a single attempt.
    virtual void SetReconnectTime(int milliseconds) = 0;
    virtual int GetReconnectTime() const = 0;
    virtual void EnableUpdateLock(bool on) = 0;
    virtual CRRisSelection* GetSelection() = 0;
    virtual void SelectionChanged() = 0;
    virtual void SetObserveTag(unsigned long tag, CString value) = 0;
    virtual unsigned long GetObserveTag(CString* value) const = 0;
    virtual void SetObserveWarning(CString soundFile) = 0;
    virtual CString GetObserveWarning() = 0;
    virtual void StartObservation() = 0;
    virtual void AddObservationItem(ref_ptr<IRisBase> item) = 0;
    virtual void RemoveObservationItem(ref_ptr<IRisBase> item) = 0;
    virtual void EndObservation() = 0;
    virtual bool AddToQueue(const NDcm::CSet& update, int* length) = 0;
    virtual void ForceUpdate() = 0;
    virtual bool GetAndRemoveFromQueue(RGQ<NDcm::CSet>* out) = 0;
    // The clock every wait of the controller and its commands reads.
    virtual IRisClock& GetClock() = 0;

protected:
    // Protected, so that no caller deletes a controller through this interface instead of dropping
    // its reference.
    ~IRisListCtrl() override = default;
};
