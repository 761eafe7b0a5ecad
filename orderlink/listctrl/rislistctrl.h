// CRRisListCtrl: the asynchronous controller between one RIS list and the
// views that show it. It selects, queries, polls and checks the list as
// commands on a thread of its own, applies the RIS implementations' change
// notifications through an update queue drained on the user-interface
// thread, and tells its observers what happened as list events.
#pragma once

#include "basecraft/cmdprocessor/cmdprocessor.h"
#include "basecraft/synchronizable.h"
#include "orderlink/listctrl/riscmd.h"
#include "orderlink/listctrl/riseventpost.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risevent.h"
#include "platform/syncobjects.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

class CCmdStateCheckConnect;
class CCmdStatePollList;
class CCmdStateQuery;
class CCmdStateSelectList;
class CRLock;

class LV_LISTCTRL_API CRRisListCtrl : public IRisListCtrl,
                                      public TIObserver<CRRisEventPost>,
                                      public TIObserver<CRRisEvent>,
                                      public TIObserver<CGMsgCmdUpdate>,
                                      public CSynchronizable {
public:
    // Without a clock, the real one.
    explicit CRRisListCtrl(std::shared_ptr<IRisClock> clock = {});

    bool SetList(IRisMetaListItem* entry) override;
    CGUID GetListUID() const override;
    CString GetListDescription() const override;
    ref_ptr<IRisList> GetList() override;
    void SetTimeout(unsigned long milliseconds) override;
    void InitializeList(bool initialized) override { m_listInitialized = initialized; }
    bool IsListInitialized() const override { return m_listInitialized; }
    bool IsValid() const override { return m_valid.load(); }
    bool DoQuery(const NDcm::CSet& query, bool keepPollCycle) override;
    bool ResetQuery(bool unused) override;
    const NDcm::CSet& GetQuery() const override;
    bool DoUpdate(const RGQ<NDcm::CSet>& updates) override;
    bool DoUpdate(const NDcm::CSet& update) override;
    int GetQueryNumber() override { return m_queryNumber.load(); }
    bool IsWorking() const override { return m_processor->IsProcessing(); }
    bool PostCommand(CRCmd* command) override;
    bool CancelCommand(long id) override;
    void SetPollTime(int milliseconds) override;
    void SetReconnectTime(int milliseconds) override { m_reconnectTime = milliseconds; }
    int GetReconnectTime() const override { return m_reconnectTime.load(); }
    void EnableUpdateLock(bool on) override { m_updateLock = on; }
    CRRisSelection* GetSelection() override { return &m_selection; }
    void SelectionChanged() override { NotifyObservers(CRRisListEvent(RLE_SELECTION_CHANGED)); }
    void SetObserveTag(unsigned long tag, CString value) override;
    unsigned long GetObserveTag(CString* value) const override;
    void SetObserveWarning(CString soundFile) override { m_warningSound = std::move(soundFile); }
    CString GetObserveWarning() override { return m_warningSound; }
    void StartObservation() override;
    void AddObservationItem(ref_ptr<IRisBase> item) override;
    void RemoveObservationItem(ref_ptr<IRisBase> item) override;
    void EndObservation() override;
    bool AddToQueue(const NDcm::CSet& update, int* length) override;
    void ForceUpdate() override;
    bool GetAndRemoveFromQueue(RGQ<NDcm::CSet>* out) override;
    IRisClock& GetClock() override { return *m_clock; }

    void OnNotify(const CRRisEventPost& message) override;
    void OnNotify(const CRRisEvent& event) override;
    void OnNotify(const CGMsgCmdUpdate& update) override;

    // The names the command processor was made with.
    const CString& GetProcessorName() const { return m_processorName; }
    // The identity text of an item, which observation and update matching compare.
    static CString GetItemStr(const ref_ptr<IRisBase>& item);

protected:
    ~CRRisListCtrl() override;

private:
    // What the RIS event path reads without the controller lock.
    struct CPublished {
        const IRisList* list = nullptr;
        CGUID uid;
    };

    void DispatchFinished(const CGMsgCmdUpdate& update);
    // Only the select of the list last chosen makes its list current.
    void HandleFinished(const CCmdStateSelectList& state, long id);
    void HandleFinished(const CCmdStateQuery& state);
    void HandleFinished(const CCmdStateCheckConnect& state);
    void HandleFinished(const CCmdStatePollList& state);
    void QueueCheckConnect();
    // Queues a command made due after a delay, or leaves it to the clock.
    void PostDelayed(const ref_ptr<CRCmd>& command, COstrelTick delay);
    void SetCurrentList(ref_ptr<IRisList> list);
    CPublished Published() const;
    void SetValid(bool valid) { m_valid.store(valid); }
    // Where the controller lock could not be had: the source file's name and line.
    static void LogLockFailure(const char* file, int line);
    // Takes the controller lock within its time-out; logs where it failed.
    bool LockController(CRLock& lock, const char* file, int line);
    void DoObserveWarning();
    void PostMessage(std::unique_ptr<CRRisEventPost> message);

    // Helpers of the update operations.
    struct CUpdateCollections;
    void Announce(int kind, const ref_ptr<IRisBase>& item, const ref_ptr<IRisBase>& previous);
    void PrepareAdded(const ref_ptr<IRisBase>& object);

    std::shared_ptr<IRisClock> m_clock;
    std::atomic<bool> m_listInitialized{false};
    std::atomic<int> m_pollTime{0};
    std::atomic<bool> m_pollPending{false};
    std::atomic<int> m_reconnectTime{0};
    std::atomic<bool> m_updateLock{false};
    std::atomic<int> m_queryNumber{0};
    std::atomic<int> m_queryRunning{0};
    // A change of the current list came while its query ran: the answer
    // may have been read before it, so the list is asked again after it.
    std::atomic<bool> m_changedDuringQuery{false};
    ref_ptr<IRisList> m_list;
    ref_ptr<IRisMetaListItem> m_pendingEntry;
    // The command id of the select of the list last chosen; 0 when none is
    // outstanding. Guarded by the controller lock.
    long m_pendingSelect = 0;
    std::atomic<std::int32_t> m_lastForcedUpdate;
    std::atomic<unsigned long> m_checkInterval{0};
    CEvent m_requerySignal{false, true};
    CRRisSelection m_selection;
    bool m_requeryPending = false;
    bool m_exclusiveRunning = false;
    bool m_observationRanOnce = false;
    std::atomic<unsigned long> m_observeTag{0};
    CString m_observeValue;
    CString m_warningSound;
    // Hashed, so that a pass over a list of any size costs one look-up per
    // item; the known items may hold an identity more than once.
    std::unordered_multiset<CString> m_knownObserved;
    bool m_collecting = false;
    std::unordered_set<CString> m_collectedObserved;
    std::unique_ptr<CGCmdProcessor> m_processor;
    CString m_processorName;
    std::atomic<bool> m_valid{false};
    CMutex m_queueMutex;
    std::unique_ptr<NDcm::CSet> m_query;
    RGQ<NDcm::CSet> m_queue;
    mutable std::mutex m_publishLock;
    CPublished m_published;
    // Delayed commands the clock holds check both before they are queued.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::atomic<long> m_cancelGeneration{0};
};
