// The list controller's life, list selection, command life cycle, polling
// and connection checks.
#include "orderlink/listctrl/rislistctrl.h"

#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/eventlog.h"
#include "orderlink/listctrl/lockorder.h"
#include "orderlink/listctrl/risclock.h"
#include "orderlink/listctrl/riscmdkinds.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislist.h"
#include "orderlink/rismetalistitem.h"

#include <cstring>
#include <sstream>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// Runs one current list through commands on a processor the controller owns. SetList drops the old
// list and posts a select; when a command finishes, OnNotify passes its state to the matching
// HandleFinished, which takes over the result, and then tells the observers. Polls and connection
// checks are commands made due after a delay, and their finish handlers start the next query or
// check. The controller lock guards the choice of a list, while m_publishLock guards the list
// pointer and the published copy for readers that must not wait.
std::atomic<long> g_processorCount{0};

} // namespace

CRRisListCtrl::CRRisListCtrl(std::shared_ptr<IRisClock> clock)
    : m_clock(clock ? std::move(clock) : CRRealClock::Shared()) {
    // Read through m_clock, because the parameter may have been moved from. The start time counts
    // as a forced update, so changes queued within the first 5000 ticks ask for a drain at once.
    const COstrelTick now = m_clock->Now();
    m_lastForcedUpdate = now.GetValue() == -1 ? INFINITE_TICK.GetValue() : now.GetValue();
    if (TISubject<CRRisEvent>* events = NRRisFacade::Event()) events->AttachObserver(static_cast<TIObserver<CRRisEvent>*>(this));
    CRRisEventPost::AttachObserver(this);
    // Counted across the controllers of the process: the first one's processor is named RIS1, the
    // second one's RIS2.
    const long number = ++g_processorCount;
    m_processorName = L"RIS" + CString::FromUtf8(std::to_string(number));
    m_processor = std::make_unique<CGCmdProcessor>(L"ListCtrl", m_processorName, COINIT_MULTITHREADED, nullptr, false);
    m_processor->AttachObserver(this);
    m_processor->EnableUpdates(true);
}

CRRisListCtrl::~CRRisListCtrl() {
    // No RIS event may start queuing once destruction has begun: detach
    // first, so that a running AddToQueue is the last one, then wait for it.
    if (TISubject<CRRisEvent>* events = NRRisFacade::Event()) events->DetachObserver(static_cast<TIObserver<CRRisEvent>*>(this));
    CRRisEventPost::DetachObserver(this);
    CRLock queueLock(m_queueMutex, ERLockRank::Queue, *m_clock);
    queueLock.Lock(INFINITE_TICK);
    queueLock.Unlock();
    // Callbacks the clock still holds carry a plain this pointer. With m_alive gone their weak
    // pointer no longer locks, and they return before they read a member.
    m_alive.reset();
    m_processor->CancelAll();
    // Detached and destroyed by hand while the other members still exist, because processor
    // updates run OnNotify, which uses the flags, locks and list.
    m_processor->DetachObserver(this);
    m_processor.reset();
    m_queue.RemoveAll();
}

void CRRisListCtrl::LogLockFailure(const char* file, int line) {
    LogIf(NGEventLog::Error, 10756, [file, line] {
        // Cuts the path after its last forward slash, so "a/b/x.cpp" is logged as "x.cpp"; a name
        // without one is logged whole.
        const char* slash = std::strrchr(file, '/');
        return CMessage(L"failed to obtain lock in %1(%2)") << CString::FromUtf8(slash ? slash + 1 : file) << line;
    });
}

bool CRRisListCtrl::LockController(CRLock& lock, const char* file, int line) {
    if (lock.Lock(m_timeout)) return true;
    LogLockFailure(file, line);
    return false;
}

CRRisListCtrl::CPublished CRRisListCtrl::Published() const {
    const std::lock_guard guard(m_publishLock);
    return m_published;
}

// Swaps the list and its published copy under one lock, so that a reader cannot pair the pointer
// of one list with the UID of another. The UID is fetched before the lock, to keep calls into the
// list out of it.
void CRRisListCtrl::SetCurrentList(ref_ptr<IRisList> list) {
    CPublished published;
    if (list) {
        published.list = list.get();
        published.uid = list->GetUID();
    }
    // Declared outside the locked block, so that the old list's reference is dropped after
    // m_publishLock is free. If it was the last one, the list's destruction does not run under the
    // lock.
    ref_ptr<IRisList> old;
    {
        const std::lock_guard guard(m_publishLock);
        old = std::exchange(m_list, std::move(list));
        m_published = std::move(published);
    }
}

ref_ptr<IRisList> CRRisListCtrl::GetList() {
    const std::lock_guard guard(m_publishLock);
    return m_list;
}

CGUID CRRisListCtrl::GetListUID() const {
    const ref_ptr<IRisList> list = const_cast<CRRisListCtrl*>(this)->GetList();
    return list ? list->GetUID() : CGUID(CString());
}

CString CRRisListCtrl::GetListDescription() const {
    const ref_ptr<IRisList> list = const_cast<CRRisListCtrl*>(this)->GetList();
    return list ? list->GetDescription() : CString();
}

// A null entry leaves the controller without a list and returns true. False means that the lock
// timed out or the select was not queued; in the second case the old list is already gone.
// Choosing the current list again keeps it and announces it once more.
bool CRRisListCtrl::SetList(IRisMetaListItem* entry) {
    const ref_ptr<IRisMetaListItem> held(entry);
    CRLock lock(m_mutex, ERLockRank::Controller, *m_clock);
    if (!LockController(lock, __FILE__, __LINE__)) return false;
    // Any select still on its way is stale from here on: a later one, or none.
    m_pendingSelect = 0;
    const ref_ptr<IRisList> list = GetList();
    if (list && entry && list->GetUID() == entry->GetUID()) {
        m_pendingEntry = {};
        NotifyObservers(CRRisListEvent(RLE_LIST_CHANGED));
        if (m_checkInterval.load() != 0) QueueCheckConnect();
        return true;
    }
    SetCurrentList({});
    SetValid(false);
    m_pendingEntry = held;
    m_listInitialized = false;
    NotifyObservers(CRRisListEvent(RLE_LIST_CHANGED));
    if (!entry) return true;
    PostCommand(nullptr);
    // A cancelled command does not reach its finish handler, which would have cleared these flags.
    // Left set, they would make DoQuery refuse and SetPollTime schedule nothing for the new list.
    m_queryRunning = 0;
    m_pollPending = false;
    SetPollTime(m_pollTime.load());
    const ref_ptr<CRCmd> select(new CCmdSelectList(this, entry));
    const long id = m_processor->AddCommand(ref_ptr<CGCmd>(select.get()));
    if (id == -1) return false;
    // The finish handler compares ids under the controller lock, which is still held here, so even
    // a select that ends at once finds its id stored.
    m_pendingSelect = id;
    return true;
}

bool CRRisListCtrl::PostCommand(CRCmd* command) {
    if (!command) {
        // Raised before the processor is cancelled, so that delayed commands held by the clock are
        // outdated too and do not slip in afterwards.
        ++m_cancelGeneration;
        return m_processor->CancelAll(), true;
    }
    const ref_ptr<CGCmd> held(command);
    return m_processor->AddCommand(held) != -1;
}

bool CRRisListCtrl::CancelCommand(long id) {
    if (id == 0) return PostCommand(nullptr);
    return m_processor->CancelCommand(id);
}

void CRRisListCtrl::QueueCheckConnect() {
    const unsigned long interval = m_checkInterval.load();
    // The largest unsigned value means no end: it becomes 2147483647 for the command and
    // INFINITE_TICK for the clock. An interval of 30000 is passed on as 30000 to both.
    const int delay = interval == 0xFFFFFFFFul ? 2147483647 : static_cast<int>(interval);
    const ref_ptr<CRCmd> check(new CCmdCheckConnect(this, delay));
    PostDelayed(check, delay == 2147483647 ? INFINITE_TICK : COstrelTick(delay));
}

void CRRisListCtrl::PostDelayed(const ref_ptr<CRCmd>& command, COstrelTick delay) {
    const std::weak_ptr<int> alive = m_alive;
    const long generation = m_cancelGeneration.load();
    const bool held = m_clock->Hold(delay, [this, alive, generation, command] {
        // The order matters: the generation is a member and may be read only once the controller
        // is known to live. A command held under generation 4 is dropped when a cancel has made it
        // 5.
        if (alive.lock() && generation == m_cancelGeneration.load()) PostCommand(command.get());
    });
    // The clock did not take the command, so it is queued now and its own delay makes it wait.
    if (!held) PostCommand(command.get());
}

void CRRisListCtrl::SetTimeout(unsigned long milliseconds) {
    m_checkInterval = milliseconds;
    // Zero ends the checks: none is queued here, and the handler of one still on its way queues no
    // successor.
    if (milliseconds != 0) QueueCheckConnect();
}

void CRRisListCtrl::SetPollTime(int milliseconds) {
    m_pollTime = milliseconds;
    const ref_ptr<IRisList> list = GetList();
    // One poll is outstanding at a time. While it is, a new time is just stored, and takes effect
    // when the next poll is scheduled.
    if (milliseconds < 1 || !list || m_pollPending.load()) return;
    LogIf(NGEventLog::Information, 10761, [milliseconds] {
        std::wostringstream seconds;
        seconds << milliseconds / 1000.0;
        return CMessage(L"Scheduling Worklist poll event (= Requery) in : %1 seconds") << CString(seconds.str());
    });
    const ref_ptr<CRCmd> poll(new CCmdPollList(list->GetUID(), milliseconds, m_clock));
    PostDelayed(poll, milliseconds);
    m_pollPending = true;
}

void CRRisListCtrl::OnNotify(const CGMsgCmdUpdate& update) {
    const auto* state = update.GetState();
    const auto* ris = dynamic_cast<const CRCmdState*>(state);
    switch (state->GetState()) {
    case CMD_STARTED:
        if (ris && (ris->GetProperties() & RCMD_PROP_EXCLUSIVE)) {
            m_exclusiveRunning = true;
            m_requeryPending = false;
        }
        NotifyObservers(CRRisListEvent(RLE_CMD_STARTED, update.GetId(), state));
        return;
    case CMD_PROGRESSING:
        NotifyObservers(CRRisListEvent(RLE_CMD_PROGRESS, update.GetId(), state));
        return;
    case CMD_FINISHED:
        // Handled before the observers hear of it, so that they find the controller already in its
        // new state.
        DispatchFinished(update);
        [[fallthrough]];
    case CMD_CANCELED:
        NotifyObservers(CRRisListEvent(state->GetState() == CMD_FINISHED ? RLE_CMD_FINISHED : RLE_CMD_CANCELED,
                                       update.GetId(), state));
        if (m_exclusiveRunning) {
            // Cleared before DoQuery, which would otherwise mark the query as pending again
            // instead of posting it.
            m_exclusiveRunning = false;
            if (m_requeryPending) {
                m_requeryPending = false;
                if (const ref_ptr<IRisList> list = GetList()) {
                    NDcm::CSet query;
                    query.Copy(list->GetQueryDefinition());
                    DoQuery(query, true);
                }
            }
        }
        return;
    default:
        return;
    }
}

void CRRisListCtrl::DispatchFinished(const CGMsgCmdUpdate& update) {
    const CGCmdState* state = update.GetState();
    if (const auto* select = dynamic_cast<const CCmdStateSelectList*>(state))
        HandleFinished(*select, update.GetId());
    else if (const auto* query = dynamic_cast<const CCmdStateQuery*>(state))
        HandleFinished(*query);
    else if (const auto* check = dynamic_cast<const CCmdStateCheckConnect*>(state))
        HandleFinished(*check);
    else if (const auto* poll = dynamic_cast<const CCmdStatePollList*>(state))
        HandleFinished(*poll);
}

void CRRisListCtrl::HandleFinished(const CCmdStateSelectList& state, long id) {
    CRLock lock(m_mutex, ERLockRank::Controller, *m_clock);
    if (!LockController(lock, __FILE__, __LINE__)) return;
    // A select that ended before the list was chosen anew (its cancel came
    // too late) would make a list current that nobody wants any more, and
    // its observers would start the first load on it. Its list goes with
    // the message.
    if (id != m_pendingSelect) return;
    m_pendingSelect = 0;
    if (state.GetSuccess()) SetCurrentList(state.GetRisList());
    const ref_ptr<IRisList> list = GetList();
    // SetList had cleared the list, so after a failed select there is none here and the controller
    // stays not valid. The observers are told either way.
    SetValid(list && list->HasValidQuery());
    if (IsValid()) {
        m_pendingEntry = {};
        ++m_queryNumber;
    }
    NotifyObservers(CRRisListEvent(RLE_LIST_CHANGED));
    if (m_checkInterval.load() != 0) QueueCheckConnect();
}

void CRRisListCtrl::HandleFinished(const CCmdStatePollList& state) {
    // Polling was turned off while this poll was waiting, so the chain ends here.
    if (m_pollTime.load() <= 0) {
        m_pollPending = false;
        return;
    }
    // Reset before the query is asked, so that a change arriving from now on can post a request of
    // its own.
    m_requerySignal.ResetEvent();
    if (!IsValid()) {
        m_pollPending = false;
        return;
    }
    const ref_ptr<IRisList> list = GetList();
    if (list && (!state.GetListUID().IsValid() || state.GetListUID() == list->GetUID())) {
        NDcm::CSet query;
        query.Copy(list->GetQueryDefinition());
        // m_pollPending stays set while this query runs. The query's finish handler clears it and
        // schedules the next poll, so the poll time counts from the answer, not from the request.
        DoQuery(query, false);
        return;
    }
    m_pollPending = false;
}

void CRRisListCtrl::HandleFinished(const CCmdStateCheckConnect& state) {
    if (!state.GetSuccess())
        if (const ref_ptr<IRisList> list = GetList()) {
            NDcm::CSet query;
            query.Copy(list->GetQueryDefinition());
            DoQuery(query, true);
        }
    // The next check is queued after success and failure alike, as long as an interval is set.
    if (m_checkInterval.load() != 0) QueueCheckConnect();
}
