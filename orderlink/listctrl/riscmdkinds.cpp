#include "orderlink/listctrl/riscmdkinds.h"

#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "basecraft/sysutil.h"
#include "orderlink/listctrl/itemwalk.h"
#include "orderlink/listctrl/lockorder.h"
#include "orderlink/listctrl/risclock.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislist.h"

#include <algorithm>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// A failure value standing for a list not obtained yet.
constexpr RISRESULT kNoListYet = RisCode(0x8004000Du);

std::unique_ptr<CRCmdState> Named(std::unique_ptr<CRCmdState> state, const wchar_t* error) {
    if (error) state->SetError(error);
    return state;
}

IRisClock& ClockOf(IRisListCtrl* ctrl) { return ctrl ? ctrl->GetClock() : *CRRealClock::Shared(); }

} // namespace

CCmdStateSelectList::CCmdStateSelectList() : CRCmdState(0, INFINITE_TICK, L"Connecting...", 0, 0) {}
CCmdStateQuery::CCmdStateQuery(bool flag) : CRCmdState(0, INFINITE_TICK, L"Querying...", 0, 0), m_flag(flag) {}
CCmdStateCheckConnect::CCmdStateCheckConnect() : CRCmdState(0, INFINITE_TICK, L"Check connection...", 0, 0) {}
CCmdStatePollList::CCmdStatePollList(CGUID uid)
    : CRCmdState(0, INFINITE_TICK, L"Polling...", 0, 0), m_uid(std::move(uid)) {}

// --- select ------------------------------------------------------------

CCmdSelectList::CCmdSelectList(IRisListCtrl* ctrl, IRisMetaListItem* meta)
    : CRCmd(ctrl, Named(std::make_unique<CCmdStateSelectList>(), L"Connect failed")), m_meta(meta) {}

bool CCmdSelectList::DoExecute() {
    if (!m_meta) return false;
    IRisClock& clock = ClockOf(GetListCtrl());
    RISRESULT result = kNoListYet;
    ref_ptr<IRisList> list;
    const int longest = GetListCtrl() ? GetListCtrl()->GetReconnectTime() : 10000;
    int next = 2000;
    IRisAccess* access = NRRisFacade::Access();
    for (;;) {
        if (IsCanceled()) break;
        // The controller has let go of the entry.
        if (m_meta->GetRefCount() <= 1) break;
        if (RIS_SUCCEEDED(result) && list && list->HasValidQuery()) break;
        list = {};
        if (VestralIsTerminateEventSignaled()) return false;
        result = access ? access->QueryList(m_meta, &list) : RIS_E_NOT_AVAILABLE;
        if (RIS_FAILED(result)) {
            if (longest == 0) break;
            clock.Sleep(next);
            next = std::min(longest, next * 2);
        }
    }
    if (RIS_FAILED(result)) {
        if (m_meta->GetRefCount() > 1 && !IsCanceled())
            LogIf(NGEventLog::Error, 10760, [] { return CMessage(L"Could not connect to list"); });
        return false;
    }
    const auto lock = LockState();
    if (list) GetStateEx()->SetItem(list->GetDescription());
    GetStateEx()->SetRisList(list.get());
    return true;
}

// --- query -------------------------------------------------------------

CCmdQuery::CCmdQuery(IRisListCtrl* ctrl, const NDcm::CSet& query, IRisList* list, bool flag)
    : CRCmd(ctrl, Named(std::make_unique<CCmdStateQuery>(flag), L"Query failed")) {
    GetStateEx()->SetRisList(list);
    m_query.Copy(query);
    NGUtil::TimerEvent(L"RL_QUERY_START");
    if (ctrl) {
        const ref_ptr<IRisList> current = ctrl->GetList();
        if (current && current->CanCancel())
            GetStateEx()->SetProperties(GetStateEx()->GetProperties() | RCMD_PROP_CAN_CANCEL);
    }
    // Only an implementation that says it does the per-item transaction
    // gets it; "not implemented" is an information code too.
    IRisAccess* access = NRRisFacade::Access();
    m_itemTransaction = access && access->IsTransactionImplemented(RIS_T_PROCESS_DCMSET) == RIS_S_TRANSACTION_IMPLEMENTED;
    m_observe = ctrl && ctrl->GetObserveTag(nullptr) != 0;
}

bool CCmdQuery::DoExecute() {
    const ref_ptr<IRisList> list = GetStateEx()->GetRisList();
    if (!list) return false;
    IRisListCtrl* ctrl = GetListCtrl();
    IRisClock& clock = ClockOf(ctrl);
    CRLock lock(list->GetMutex(), ERLockRank::List, clock);
    if (!lock.Lock(3000)) return false;
    if (!ctrl) return false;
    const int reconnect = ctrl->GetReconnectTime();
    bool success = false;
    bool failedOnce = false;
    // The command's own reference is one; someone else must still want the list.
    while (!success && !IsCanceled() && list->GetRefCount() > 2) {
        success = list->DoQuery(m_query, nullptr);
        if (success) break;
        if (!failedOnce) {
            failedOnce = true;
            SignalUpdate(0.0, INFINITE_TICK);
            continue;
        }
        if (reconnect == 0) break;
        clock.Sleep(reconnect == -1 ? INFINITE_TICK : COstrelTick(reconnect));
    }
    if (success && RunsItemPass()) ItemPass();
    if (!success && IsCanceled()) LogIf(NGEventLog::Information, 10757, [] { return CMessage(L"Query aborted"); });
    if (success) ctrl->NotifyObservers(CRRisListEvent(RLE_QUERY_FILLED));
    NGUtil::TimerEvent(L"RL_QUERY_STOP");
    return success;
}

void CCmdQuery::ItemPass() {
    const ref_ptr<IRisList> list = GetStateEx()->GetRisList();
    IRisListCtrl* ctrl = GetListCtrl();
    if (!list || !ctrl) return;
    if (m_observe) ctrl->StartObservation();
    auto visitAll = [&](auto* typed) {
        for (int i = 0; i < typed->GetSize(); ++i) Visit(ref_ptr<IRisBase>(typed->GetAt(i).get()));
        if (m_observe) ctrl->EndObservation();
    };
    if (auto* studies = dynamic_cast<IRisStudyList*>(list.get()))
        visitAll(studies);
    else if (auto* patients = dynamic_cast<IRisPatientList*>(list.get()))
        visitAll(patients);
    else if (auto* work = dynamic_cast<IRisWorkList*>(list.get()))
        visitAll(work);
}

void CCmdQuery::Visit(const ref_ptr<IRisBase>& item) {
    if (!item) return;
    if (m_itemTransaction) {
        NDcm::CSet& set = item->GetDcmSet();
        if (IRisAccess* access = NRRisFacade::Access()) access->Transaction(RIS_T_PROCESS_DCMSET, set, &set);
    }
    if (m_observe) GetListCtrl()->AddObservationItem(item);
    // Empty children are skipped.
    NRItemWalk::ForEachChild(*item, [this](const ref_ptr<IRisBase>& child) { Visit(child); });
}

void CCmdQuery::CancelExecution() {
    CGCmd::CancelExecution();
    ref_ptr<IRisList> list;
    {
        const auto lock = LockState();
        list = GetStateEx()->GetRisList();
    }
    if (!list) return;
    if (list->DoCancel()) {
        // Waits for the running DoQuery, which holds the list's mutex.
        CRLock wait(list->GetMutex(), ERLockRank::List, ClockOf(GetListCtrl()));
        wait.Lock(5000);
    }
}

// --- connection check and poll -----------------------------------------

CCmdCheckConnect::CCmdCheckConnect(IRisListCtrl* ctrl, int delay)
    : CRCmd(ctrl, std::make_unique<CCmdStateCheckConnect>()) {
    IRisClock& clock = ClockOf(ctrl);
    m_due = delay == 2147483647 ? INFINITE_TICK : clock.Now() + COstrelTick(delay);
    clock.ScheduleCommand(*this, delay == 2147483647 ? INFINITE_TICK : COstrelTick(delay));
}

bool CCmdCheckConnect::DoExecute() {
    IRisListCtrl* ctrl = GetListCtrl();
    if (!ctrl) return false;
    IRisClock& clock = ctrl->GetClock();
    if (!m_due.IsInfinite() && !clock.WaitUntil(m_due, [this] { return IsCanceled(); })) return false;
    const ref_ptr<IRisList> list = ctrl->GetList();
    if (!list) return false;
    CRLock lock(list->GetMutex(), ERLockRank::List, clock);
    if (!lock.Lock(3000)) return false;
    if (list->GetSize() == 0) return true;
    IRisAccess* access = NRRisFacade::Access();
    if (!access) return false;
    const RG<unsigned long> tags;
    if (auto* work = dynamic_cast<IRisWorkList*>(list.get())) {
        const ref_ptr<IRisWorkListItem> item = work->GetAt(0);
        if (!item) return true;
        RISRESULT answer = access->QueryPatient(ref_ptr<IRisBase>(item.get()), tags);
        if (RIS_FAILED(answer)) answer = access->QueryStudy(ref_ptr<IRisBase>(item.get()), tags);
        return RIS_SUCCEEDED(answer);
    }
    if (auto* studies = dynamic_cast<IRisStudyList*>(list.get())) {
        const ref_ptr<IRisStudyListItem> item = studies->GetAt(0);
        return !item || RIS_SUCCEEDED(access->QueryStudy(ref_ptr<IRisBase>(item.get()), tags));
    }
    if (auto* patients = dynamic_cast<IRisPatientList*>(list.get())) {
        const ref_ptr<IRisPatientListItem> item = patients->GetAt(0);
        return !item || RIS_SUCCEEDED(access->QueryPatient(ref_ptr<IRisBase>(item.get()), tags));
    }
    return false;
}

CCmdPollList::CCmdPollList(CGUID uid, int delay, std::shared_ptr<IRisClock> clock)
    : CRCmd(nullptr, std::make_unique<CCmdStatePollList>(std::move(uid))),
      m_clock(clock ? std::move(clock) : CRRealClock::Shared()) {
    m_due = m_clock->Now() + COstrelTick(delay);
    m_clock->ScheduleCommand(*this, delay);
}

bool CCmdPollList::DoExecute() {
    m_clock->WaitUntil(m_due, [this] { return IsCanceled(); });
    return true;
}
