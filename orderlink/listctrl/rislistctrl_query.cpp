// The list controller's queries, the updates that RIS change notifications
// make to its list, and the update queue that carries them to the
// user-interface thread.
#include "orderlink/listctrl/rislistctrl.h"

#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "orderlink/listctrl/itemwalk.h"
#include "orderlink/listctrl/lockorder.h"
#include "orderlink/listctrl/risclock.h"
#include "orderlink/listctrl/riscmdkinds.h"
#include "orderlink/listctrl/riseventpost.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislist.h"
#include "orderlink/rislutils.h"

#include <algorithm>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// Queries the list, applies change notifications to it and keeps the queue in which they wait.
// DoQuery marks the controller not valid and posts a command; the finish handler makes it valid
// again if the command succeeded. Both DoUpdate forms let the list apply the change, then sort
// what it reports as added, removed and detached into the events that observers receive. Queries
// and updates take the controller lock first and the list's lock second, and that order must be
// kept. The queue has a lock of its own, so AddToQueue can run without the controller lock.
const NDcm::CTag kAction(0x3109, 0x10EF);
const NDcm::CTag kPreviousStudy(0x3109, 0x1037);
const NDcm::CTag kAlternativeId(0x3115, 0x1701);
const NDcm::CTag kStudyUid(0x0020, 0x000D);
const NDcm::CTag kLevel(0x0008, 0x0052);

using Items = std::vector<ref_ptr<IRisBase>>;

// The list's DoUpdate takes RGR collections, while the sorting afterwards needs vectors it can
// erase from, so items are converted on the way in and out.
RGR<IRisBase> ToRGR(const Items& items) {
    RGR<IRisBase> out;
    for (const auto& i : items) out.Add(i.get());
    return out;
}
Items FromRGR(const RGR<IRisBase>& items) {
    Items out;
    for (const ref_ptr<IRisBase>& i : items) out.push_back(i);
    return out;
}

// The patient of a patient-list entry, the study of a study-list entry,
// else the item itself.
ref_ptr<IRisBase> ObjectOf(const ref_ptr<IRisBase>& item) {
    // An entry whose cast fails falls through to the end and is returned as it is.
    if (!item) return {};
    if (item->GetItemType() == RIS_ITEM_PATIENTLISTITEM)
        if (auto* p = dynamic_cast<IRisPatientListItem*>(item.get())) return ref_ptr<IRisBase>(p->GetPatient().get());
    if (item->GetItemType() == RIS_ITEM_STUDYLISTITEM)
        if (auto* s = dynamic_cast<IRisStudyListItem*>(item.get())) return ref_ptr<IRisBase>(s->GetStudy().get());
    return item;
}

// Compares object addresses, not identity texts; SameItem is the test for two objects that stand
// for the same thing.
bool Contains(const Items& items, const IRisBase* object) {
    return std::any_of(items.begin(), items.end(), [&](const ref_ptr<IRisBase>& i) { return i.get() == object; });
}

void Remove(Items& items, const IRisBase* object) {
    // Takes out one occurrence at most, and an object that is not there is no error. Callers loop
    // over a copy of the vector, because erasing would upset a loop over the vector itself.
    const auto at = std::find_if(items.begin(), items.end(), [&](const ref_ptr<IRisBase>& i) { return i.get() == object; });
    if (at != items.end()) items.erase(at);
}

// Whether the list entry of the object was taken out of the list.
bool EntryDetached(const ref_ptr<IRisBase>& object, const Items& detached) {
    if (!object || detached.empty()) return false;
    // The first detached item stands for the kind of them all. If the object is of that kind it is
    // looked up directly; otherwise its list entry is found first, for a study by way of its
    // patient.
    if (detached.front()->GetItemType() == object->GetItemType()) return Contains(detached, object.get());
    ref_ptr<IRisBase> entry;
    switch (object->GetItemType()) {
    case RIS_ITEM_PATIENT:
        if (auto* p = dynamic_cast<IRisPatient*>(object.get())) entry = ref_ptr<IRisBase>(p->GetPatientListItem().get());
        break;
    case RIS_ITEM_STUDY:
        if (auto* s = dynamic_cast<IRisStudy*>(object.get()))
            if (const auto patient = s->GetPatient()) entry = ref_ptr<IRisBase>(patient->GetStudyListItem().get());
        break;
    case RIS_ITEM_WORKLISTITEM:
    case RIS_ITEM_PATIENTLISTITEM:
    case RIS_ITEM_STUDYLISTITEM:
        entry = object;
        break;
    default:
        return false;
    }
    // An object without a list entry counts as not detached.
    return entry && Contains(detached, entry.get());
}

bool SameItem(const ref_ptr<IRisBase>& a, const ref_ptr<IRisBase>& b) {
    if (a.get() == b.get()) return true;
    const CString text = CRRisListCtrl::GetItemStr(a);
    // Two objects match when their identity texts differ at most in case, so "ab12" equals "AB12".
    // Objects without an identity do not match each other, or unrelated items would be paired.
    return !text.IsEmpty() && text.CompareNoCase(CRRisListCtrl::GetItemStr(b)) == 0;
}

// The list's DoUpdate with the set, filling the removed or the added items.
void ApplyToList(IRisList& list, const NDcm::CSet& set, const CString& action, Items& added, Items& removed,
                 Items& detached, bool* result = nullptr) {
    // The list is handed what earlier calls collected, and what comes back replaces the vector.
    // This lets one set of vectors serve the REMOVE and ADD of a change, and a whole batch. Any
    // action other than REMOVE fills the added items.
    RGR<IRisBase> into = ToRGR(action == CString(L"REMOVE") ? removed : added);
    RGR<IRisBase> gone = ToRGR(detached);
    const bool ok = list.DoUpdate(set, &into, &gone);
    (action == CString(L"REMOVE") ? removed : added) = FromRGR(into);
    detached = FromRGR(gone);
    if (result) *result = ok;
}

// One announcement of a batch, kept until the sorting is done. The previous item is set for
// changes and empty for additions and removals.
struct CPending {
    int kind;
    ref_ptr<IRisBase> item;
    ref_ptr<IRisBase> previous;
};

} // namespace

// True means that the query was posted or put off until the exclusive command ends; the answer
// itself comes later through HandleFinished. False means no permission, no lock, no list, a query
// already running or a command that was not accepted.
bool CRRisListCtrl::DoQuery(const NDcm::CSet& query, bool keepPollCycle) {
    if (!CPrincipalPermission::StudyViewer().Demand()) return false;
    CRLock lock(m_mutex, ERLockRank::Controller, *m_clock);
    if (!LockController(lock, __FILE__, __LINE__)) return false;
    if (m_queryRunning.load()) {
        LogIf(NGEventLog::Error, 10764, [] { return CMessage(L"Already processing a Query command."); });
        return false;
    }
    const ref_ptr<IRisList> list = GetList();
    if (!list) return false;
    CRLock listLock(list->GetMutex(), ERLockRank::List, *m_clock);
    if (!listLock.Lock(3000)) return false;
    if (m_exclusiveRunning) {
        // No command is posted now. When the exclusive command ends, OnNotify asks with the list's
        // query definition, not with the set passed here.
        m_requeryPending = true;
        return true;
    }
    if (IsValid()) {
        // While not valid, the RIS event handler does not queue changes; it notes that one came,
        // and the list is asked again after the answer.
        SetValid(false);
        ++m_queryNumber;
        NotifyObservers(CRRisListEvent(RLE_LIST_CHANGED));
    }
    // The caller's set gets the level too.
    auto& editable = const_cast<NDcm::CSet&>(query);
    // A level the caller has set is kept. Otherwise it follows from the list's item type, and for
    // types other than patient and study none is added.
    if (editable.FindTag(kLevel) == editable.end()) {
        const ERisItem kind = NRLUtils::GetItemType(list->GetListType());
        if (kind == RIS_ITEM_PATIENT)
            editable.InsertValue(kLevel, L"PATIENT");
        else if (kind == RIS_ITEM_STUDY)
            editable.InsertValue(kLevel, L"STUDY");
    }
    // Set before the command is posted, since the command may finish on its own thread before
    // PostCommand returns.
    m_queryRunning = 1;
    auto copy = std::make_unique<NDcm::CSet>();
    // GetQuery hands out this copy, so it does not depend on how long the caller's set lives.
    copy->Copy(query);
    m_query = std::move(copy);
    const ref_ptr<CRCmd> command(new CCmdQuery(this, query, list.get(), keepPollCycle));
    if (PostCommand(command.get())) return true;
    // No command will finish to clear the flag.
    m_queryRunning = 0;
    return false;
}

bool CRRisListCtrl::ResetQuery(bool) {
    CRLock lock(m_mutex, ERLockRank::Controller, *m_clock);
    if (!LockController(lock, __FILE__, __LINE__)) return false;
    const ref_ptr<IRisList> list = GetList();
    if (!list) return false;
    CRLock listLock(list->GetMutex(), ERLockRank::List, *m_clock);
    if (!listLock.Lock(3000)) return false;
    if (m_exclusiveRunning) {
        m_requeryPending = true;
        return true;
    }
    // Unlike DoQuery this leaves the controller valid: the list is simply empty and GetQuery
    // returns an empty set. A controller that is not valid has nothing to clear, and the call
    // still succeeds.
    if (IsValid()) {
        list->RemoveAll();
        m_queryNumber = 2;
        m_query.reset();
        NotifyObservers(CRRisListEvent(RLE_LIST_CHANGED));
    }
    return true;
}

// The reference points into m_query, which the next DoQuery or ResetQuery replaces, so it must not
// be kept across them. Without a query the shared empty set is returned, which is not destroyed at
// program exit.
const NDcm::CSet& CRRisListCtrl::GetQuery() const {
    static const NDcm::CSet* s_empty = new NDcm::CSet;
    return m_query ? *m_query : *s_empty;
}

void CRRisListCtrl::HandleFinished(const CCmdStateQuery& state) {
    CRLock lock(m_mutex, ERLockRank::Controller, *m_clock);
    if (!LockController(lock, __FILE__, __LINE__)) return;
    const ref_ptr<IRisList> list = GetList();
    if (!list) return;
    CRLock listLock(list->GetMutex(), ERLockRank::List, *m_clock);
    if (listLock.Lock(1000)) {
        // Cleared before the observers are told, so that an observer may start a new query from
        // its handler.
        m_queryRunning = 0;
        ++m_queryNumber;
        SetValid(state.GetSuccess());
        NotifyObservers(CRRisListEvent(RLE_LIST_CHANGED));
        // A change that came meanwhile: the list is asked again, as for a
        // change that came after the answer.
        if (m_changedDuringQuery.exchange(false) && IsValid()) {
            NDcm::CSet again;
            // The set carries the list's UID but no action, which makes the message handler ask
            // for the whole list instead of applying an update.
            again.InsertValue(NDcm::CTag(0x3109, 0x10EE), list->GetUID());
            PostMessage(std::make_unique<CRRisEventPost>(RPOST_LIST_CHANGE, again, this, m_clock->Now()));
        }
    } else {
        // The result cannot be taken over, but later queries must not be
        // refused for it: the list stays not valid and polling goes on.
        LogLockFailure(__FILE__, __LINE__);
        m_queryRunning = 0;
    }
    // A query asked for by a poll ends here with the flag off: its poll is done and the next one
    // is scheduled. With the flag on, a poll already waiting keeps its time.
    if (!state.GetFlag()) {
        m_pollPending = false;
        SetPollTime(m_pollTime.load());
    }
}

void CRRisListCtrl::PrepareAdded(const ref_ptr<IRisBase>& object) {
    IRisAccess* access = NRRisFacade::Access();
    if (!object || !access) return;
    NDcm::CSet& set = object->GetDcmSet();
    // The same set is input and output, so the item is changed in place. The children follow, down
    // to the lowest level.
    access->Transaction(RIS_T_PROCESS_DCMSET, set, &set);
    NRItemWalk::ForEachChild(*object, [this](const ref_ptr<IRisBase>& child) { PrepareAdded(child); });
}

void CRRisListCtrl::Announce(int kind, const ref_ptr<IRisBase>& item, const ref_ptr<IRisBase>& previous) {
    const ref_ptr<IRisBase> object = ObjectOf(item);
    // Processed before the observers hear of the item, so that they read its finished data. The
    // list entry is passed rather than its object, so the walk starts at the entry.
    if (kind == RLE_ITEM_ADDED) PrepareAdded(item);
    if (kind == RLE_ITEM_REMOVED)
        RemoveObservationItem(object);
    else
        AddObservationItem(object);
    if (kind == RLE_ITEM_CHANGED)
        NotifyObservers(CRRisListEvent(kind, object, ObjectOf(previous)));
    else
        NotifyObservers(CRRisListEvent(kind, object));
}

// Applies one notification and announces each resulting event by itself. A CHANGE is carried out
// as the removal of the previous study followed by the addition of the present one.
bool CRRisListCtrl::DoUpdate(const NDcm::CSet& update) {
    CRLock lock(m_mutex, ERLockRank::Controller, *m_clock);
    if (!LockController(lock, __FILE__, __LINE__)) return false;
    const ref_ptr<IRisList> list = GetList();
    if (!list) return false;
    CRLock listLock(list->GetMutex(), ERLockRank::List, *m_clock);
    if (!listLock.Lock(30000)) {
        LogIf(NGEventLog::Error, 10765, [] { return CMessage(L"Failed to lock RisList mutex in DoUpdate"); });
        return false;
    }
    const CString action = update.GetString(kAction);
    Items added, removed, detached;
    if (action != CString(L"CHANGE")) {
        ApplyToList(*list, update, action, added, removed, detached);
    } else {
        NDcm::CSet copy;
        copy.Copy(update);
        // Both UIDs are read before the copy's study UID is overwritten for the removal.
        const CGUID previous = copy.GetUID(kPreviousStudy);
        const CGUID study = copy.GetUID(kStudyUid);
        if (!study.IsValid()) return false;
        auto requery = [&] {
            NDcm::CSet query;
            query.Copy(list->GetQueryDefinition());
            return DoQuery(query, true);
        };
        copy.InsertValue(kAction, L"REMOVE");
        copy.InsertValue(kStudyUid, previous.ToString());
        bool ok = false;
        ApplyToList(*list, copy, L"REMOVE", added, removed, detached, &ok);
        // If either half fails, the list may hold half a change. Nothing is announced then; the
        // whole list is asked again, and the result of that request is returned. DoQuery takes
        // both locks once more on this thread, so they must allow nesting.
        if (!ok) return requery();
        copy.InsertValue(kAction, L"ADD");
        copy.InsertValue(kStudyUid, study);
        ApplyToList(*list, copy, L"ADD", added, removed, detached, &ok);
        if (!ok) return requery();
    }
    bool sent = false;
    // Removed entries that stay in the list changed.
    for (const ref_ptr<IRisBase>& r : Items(removed)) {
        const ref_ptr<IRisBase> object = ObjectOf(r);
        // A detached entry has really left the list and stays among the removed items for the
        // steps below. One that is still there lost just a part of its contents, which observers
        // see as a change.
        if (EntryDetached(object, detached)) continue;
        Announce(RLE_ITEM_CHANGED, r, r);
        sent = true;
        Remove(added, r.get());
        Remove(removed, r.get());
    }
    // An addition that matches a removal is a change.
    for (const ref_ptr<IRisBase>& a : Items(added)) {
        if (EntryDetached(ObjectOf(a), detached)) continue;
        for (const ref_ptr<IRisBase>& r : removed)
            if (SameItem(ObjectOf(r), ObjectOf(a))) {
                // Holds a reference of its own, because r refers to the very element that Remove
                // erases next. The loop over the removed items must end after that.
                const ref_ptr<IRisBase> match = r;
                Announce(RLE_ITEM_CHANGED, a, match);
                Remove(removed, match.get());
                Remove(added, a.get());
                break;
            }
    }
    // What is left has no counterpart: additions are announced first, then removals.
    for (const auto& a : Items(added)) {
        Announce(RLE_ITEM_ADDED, a, {});
        sent = true;
    }
    for (const auto& r : Items(removed)) {
        Announce(RLE_ITEM_REMOVED, r, {});
        sent = true;
    }
    return sent;
}

// Applies a drained batch and sends one event for the whole of it, except for worklists. True
// means that each update was applied in full and at least one event came of it.
bool CRRisListCtrl::DoUpdate(const RGQ<NDcm::CSet>& updates) {
    CRLock lock(m_mutex, ERLockRank::Controller, *m_clock);
    if (!LockController(lock, __FILE__, __LINE__)) return false;
    const ref_ptr<IRisList> list = GetList();
    if (!list) return false;
    CRLock listLock(list->GetMutex(), ERLockRank::List, *m_clock);
    if (!listLock.Lock(30000)) {
        LogIf(NGEventLog::Error, 10766, [] { return CMessage(L"Failed to lock RisList mutex in DoUpdate"); });
        return false;
    }
    Items added, removed, detached;
    {
        // Takes the list's lock a second time on the same thread, so the mutex must allow nesting.
        // Unlocking it later gives back this second hold; listLock keeps the list locked through
        // the notification.
        CRLock second(list->GetMutex(), ERLockRank::List, *m_clock);
        if (!second.Lock(60000)) {
            LogIf(NGEventLog::Information, 10767, [] { return CMessage(L"failed to obtain lock"); });
            return false;
        }
        const ERisListType type = list->GetListType();
        // Relies on the worklist types lying next to each other in the enumeration. These lists
        // take each update singly and send separate events.
        if (type >= RIS_LIST_WORKLIST_MODALITY && type <= RIS_LIST_WORKLIST_REVIEW) {
            bool all = true;
            // The call stands before the && so that one update that fails does not keep the later
            // ones from being applied.
            for (int i = 0; i < updates.GetSize(); ++i) all = DoUpdate(*updates.GetAt(i)) && all;
            return all;
        }
        bool complete = true;
        for (int i = 0; i < updates.GetSize() && complete; ++i) {
            const NDcm::CSet& set = *updates.GetAt(i);
            const CString action = set.GetString(kAction);
            if (action != CString(L"CHANGE")) {
                ApplyToList(*list, set, action, added, removed, detached);
                continue;
            }
            NDcm::CSet copy;
            copy.Copy(set);
            // Read before the tags are rewritten below, since the addition needs the identifier
            // the update came with.
            const CString identifier = NRLUtils::GetIdentifier(copy);
            if (identifier.IsEmpty()) {
                // What was applied before still reaches the observers below.
                complete = false;
                break;
            }
            const CGUID previous = copy.GetUID(kPreviousStudy);
            copy.InsertValue(kAction, L"REMOVE");
            // With a valid previous study, the removal names that one and the addition names the
            // identifier, both by study UID. Without it, both steps use the identifier as
            // alternative id, so the same entry is taken out and put back.
            if (previous.IsValid())
                copy.InsertValue(kStudyUid, previous);
            else
                copy.InsertValue(kAlternativeId, identifier);
            ApplyToList(*list, copy, L"REMOVE", added, removed, detached);
            copy.InsertValue(kAction, L"ADD");
            copy.InsertValue(previous.IsValid() ? kStudyUid : kAlternativeId, identifier);
            ApplyToList(*list, copy, L"ADD", added, removed, detached);
        }
        second.Unlock();
        std::vector<CPending> pending;
        bool collected = false;
        // Sorted by the same rules as a single update, but noted in the pending list instead of
        // announced at once.
        for (const ref_ptr<IRisBase>& r : Items(removed)) {
            if (EntryDetached(ObjectOf(r), detached)) continue;
            pending.push_back({RLE_ITEM_CHANGED, r, r});
            collected = true;
            Remove(added, r.get());
            Remove(removed, r.get());
        }
        for (const ref_ptr<IRisBase>& a : Items(added)) {
            if (EntryDetached(ObjectOf(a), detached)) continue;
            // Searched from the back: if a batch removed two items with the same identity, the one
            // later in the vector becomes the previous item of the change. The other stays and is
            // announced as removed.
            for (auto r = removed.rbegin(); r != removed.rend(); ++r)
                if (SameItem(ObjectOf(*r), ObjectOf(a))) {
                    const ref_ptr<IRisBase> match = *r;
                    pending.push_back({RLE_ITEM_CHANGED, a, match});
                    Remove(removed, match.get());
                    Remove(added, a.get());
                    break;
                }
        }
        // An entry added and taken out again within the batch is announced in
        // that order, so that observers end without it, as the list does.
        for (const auto& a : added) {
            pending.push_back({RLE_ITEM_ADDED, a, {}});
            if (EntryDetached(ObjectOf(a), detached)) pending.push_back({RLE_ITEM_REMOVED, a, {}});
            collected = true;
        }
        for (const auto& r : removed) {
            pending.push_back({RLE_ITEM_REMOVED, r, {}});
            collected = true;
        }
        CRRisListEvent batch(RLE_BATCH);
        // Observation and preparation are done for each entry before the event goes out, so
        // observers get the batch with its items ready. The order of the pending list is the order
        // within the event.
        for (const CPending& p : pending) {
            const ref_ptr<IRisBase> object = ObjectOf(p.item);
            if (p.kind == RLE_ITEM_REMOVED) {
                RemoveObservationItem(object);
            } else {
                PrepareAdded(p.item);
                AddObservationItem(object);
            }
            batch.AddBatch(p.kind, object, p.kind == RLE_ITEM_CHANGED ? ObjectOf(p.previous) : ref_ptr<IRisBase>());
        }
        NotifyObservers(batch);
        return complete && collected;
    }
}

bool CRRisListCtrl::AddToQueue(const NDcm::CSet& update, int* length) {
    CRLock lock(m_queueMutex, ERLockRank::Queue, *m_clock);
    if (!lock.Lock(1000)) {
        LogIf(NGEventLog::Warning, 10771, [] { return CMessage(L"Could not lock AddEvent in RL listctrl"); });
        return false;
    }
    auto copy = std::make_unique<NDcm::CSet>();
    // The queue outlives this call, so it keeps a copy and not the event's own set.
    copy->Copy(update);
    m_queue.Add(std::move(copy));
    const int size = m_queue.GetSize();
    if (length) *length = size;
    m_clock->Sleep(20);
    // For 5000 ticks after a forced update each addition asks for a drain at once: forced at
    // 20000, an update at 24999 does so and one at 25000 does not. Later, just the addition that
    // makes the size 1 posts an idle message; the second and third need none, because a drain
    // takes the whole queue.
    const COstrelTick forced(std::int32_t{m_lastForcedUpdate.load()});
    if (m_clock->Now() - forced < COstrelTick(5000))
        PostMessage(std::make_unique<CRRisEventPost>(RPOST_DRAIN_NOW, this, m_clock->Now()));
    else if (size == 1)
        PostMessage(std::make_unique<CRRisEventPost>(RPOST_DRAIN_IDLE, this, m_clock->Now()));
    return true;
}

// Hands over the whole queue in one step. An empty queue still gives true with an empty batch;
// false means that the lock was not had and the queue is untouched.
bool CRRisListCtrl::GetAndRemoveFromQueue(RGQ<NDcm::CSet>* out) {
    CRLock lock(m_queueMutex, ERLockRank::Queue, *m_clock);
    if (!lock.Lock(1000)) {
        LogIf(NGEventLog::Warning, 10772, [] { return CMessage(L"Could not lock GetAndRemoveEvents in RL listctrl"); });
        return false;
    }
    *out = std::move(m_queue);
    // A moved-from queue need not be empty. A fresh one makes sure that the next addition sees
    // size 1 and posts its message.
    m_queue = RGQ<NDcm::CSet>();
    return true;
}

void CRRisListCtrl::ForceUpdate() {
    // Stored before the message is posted, so that updates arriving meanwhile already count as
    // following a forced update.
    m_lastForcedUpdate = m_clock->Now().GetValue();
    PostMessage(std::make_unique<CRRisEventPost>(RPOST_DRAIN_NOW, this, m_clock->Now()));
}

// The unique_ptr gives the message up before Post runs, so nothing here frees it, and it must not
// be used after the call.
void CRRisListCtrl::PostMessage(std::unique_ptr<CRRisEventPost> message) { message.release()->Post(); }
