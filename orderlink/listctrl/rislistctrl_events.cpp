// The list controller's RIS events, the messages it posts to the
// user-interface thread, and the observation of the list's items with its
// warning sound.
#include "orderlink/listctrl/rislistctrl.h"

#include "basecraft/eventlog.h"
#include "orderlink/listctrl/risclock.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "orderlink/rislutils.h"
#include "platform/sound.h"
#include "platform/userinput.h"
#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tagwidgets/displayconv.h"


namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// Carries RIS events from the implementation's thread to the user-interface thread and watches the
// list's items for a chosen tag value. The CRRisEvent handler filters an event against the
// published list, then queues the change or posts a message. The CRRisEventPost handler receives
// those messages and updates or queries the list, or drains the queue. Observation works in
// passes: items seen between StartObservation and EndObservation are collected and compared with
// the known ones, and items added outside a pass are judged at once.
const NDcm::CTag kListUid(0x3109, 0x10EE);
const NDcm::CTag kEventAction(0x3109, 0x10EF);

// Keyboard, mouse move, mouse button, timer, paint and hot-key messages.
constexpr UINT kUserWorking = 0xB7;

} // namespace

void CRRisListCtrl::OnNotify(const CRRisEvent& event) {
    // The implementation's thread: only published state, never the controller lock.
    if (!IsValid()) {
        // While the current list's query runs, its answer may have been read
        // before this change: the change is not lost but asked for again
        // once the answer is in.
        if (event.GetEvent() == RIS_EVENT_LIST_CHANGED && m_queryRunning.load()) {
            const NDcm::CSet& set = event.GetDcmSet();
            const CPublished published = Published();
            if (published.list && set.FindTag(kListUid) != set.end() && published.uid == set.GetUID(kListUid))
                m_changedDuringQuery = true;
        }
        return;
    }
    // Other kinds of event are passed on without the update lock and UID checks below, which
    // concern list changes.
    if (event.GetEvent() != RIS_EVENT_LIST_CHANGED) {
        PostMessage(std::make_unique<CRRisEventPost>(event, this, m_clock->Now()));
        return;
    }
    if (m_updateLock.load()) return;
    const NDcm::CSet& set = event.GetDcmSet();
    if (set.FindTag(kListUid) == set.end()) return;
    const CPublished published = Published();
    if (published.list && !(published.uid == set.GetUID(kListUid))) return;
    const ref_ptr<IRisList> named = event.GetList();
    // Equal UIDs are not enough when the event names a list: it must be the very object that is
    // current.
    if (named && named.get() != published.list) return;
    if (set.FindTag(kEventAction) != set.end()) {
        // When the queue lock cannot be had, the change travels as a message of its own instead of
        // being lost.
        if (!AddToQueue(set, nullptr)) PostMessage(std::make_unique<CRRisEventPost>(event, this, m_clock->Now()));
        return;
    }
    // Without an action the whole list must be asked again, and one request serves a burst of such
    // changes: the first sets the signal, later ones find it set and post nothing until a handler
    // resets it.
    if (published.list && !m_requerySignal.Lock(0)) {
        m_requerySignal.SetEvent();
        PostMessage(std::make_unique<CRRisEventPost>(event, this, m_clock->Now()));
    }
}

void CRRisListCtrl::OnNotify(const CRRisEventPost& message) {
    switch (message.GetKind()) {
    case RPOST_LIST_CHANGE: {
        if (m_updateLock.load()) return;
        // Reset before the query is asked. A change that comes after this point may be missing
        // from the answer and must be able to post again.
        m_requerySignal.ResetEvent();
        if (!IsValid()) return;
        const NDcm::CSet& set = message.GetDcmSet();
        if (set.FindTag(kListUid) == set.end()) return;
        const ref_ptr<IRisList> list = GetList();
        const CGUID uid = set.GetUID(kListUid);
        // An invalid UID in the message matches whatever list is current; a valid one must be that
        // list's.
        if (!list || (uid.IsValid() && !(uid == list->GetUID()))) return;
        if (message.GetTarget() != this) return;
        if (set.FindTag(kEventAction) != set.end()) {
            DoUpdate(set);
        } else {
            NDcm::CSet query;
            query.Copy(list->GetQueryDefinition());
            DoQuery(query, true);
        }
        return;
    }
    case RPOST_DRAIN_IDLE:
        if (message.GetTarget() != this) return;
        // Waiting for the user has a limit. A message posted at tick 1000 may be put off while the
        // clock shows up to 10999; from 11000 on the queue is drained even if input is waiting.
        if (m_clock->Now() - message.GetPostTick() < COstrelTick(10000) &&
            (GetQueueStatus(kUserWorking) & 0xFFFF0000u) != 0) {
            // The user works: look again in a moment.
            m_clock->After(500, ref_ptr<IInterruptable>(new CDelayPostEvent(message)));
            return;
        }
        [[fallthrough]];
    case RPOST_DRAIN_NOW: {
        RGQ<NDcm::CSet> batch;
        if (!GetAndRemoveFromQueue(&batch) || batch.IsEmpty()) return;
        DoUpdate(batch);
        return;
    }
    default:
        return;
    }
}

void CRRisListCtrl::SetObserveTag(unsigned long tag, CString value) {
    // Brought into DICOM string form first, because AddObservationItem compares it with the
    // unformatted text of the items' values.
    m_observeValue = NVevavAzo::GetDicomString(NDcm::CTag(static_cast<unsigned int>(tag)), value);
    m_observeTag = tag;
}

unsigned long CRRisListCtrl::GetObserveTag(CString* value) const {
    if (value) *value = m_observeValue;
    return m_observeTag.load();
}

void CRRisListCtrl::StartObservation() {
    // Without a tag no pass is opened, and the matching EndObservation then leaves the known items
    // as they are.
    m_collecting = m_observeTag.load() != 0;
    m_collectedObserved.clear();
}

void CRRisListCtrl::AddObservationItem(ref_ptr<IRisBase> item) {
    const unsigned long tag = m_observeTag.load();
    if (!item || tag == 0) return;
    const NDcm::CSet& set = item->GetDcmSet();
    const auto found = set.FindTag(NDcm::CTag(static_cast<unsigned int>(tag)));
    if (found == set.end() || found->GetValue().IsEmpty()) return;
    const CString text = found->GetValue().GetUnformattedString();
    if (text != m_observeValue) {
        // An item that no longer matches is forgotten, as a removal would.
        if (m_collectedObserved.contains(text)) RemoveObservationItem(item);
        return;
    }
    const CString identity = GetItemStr(item);
    if (identity.IsEmpty() || m_collectedObserved.contains(identity)) return;
    // Within a pass an item is just noted, and EndObservation decides about the sound. Outside a
    // pass it is new by definition and warns straight away.
    if (m_collecting) {
        m_collectedObserved.insert(identity);
    } else {
        m_knownObserved.insert(identity);
        DoObserveWarning();
    }
}

void CRRisListCtrl::RemoveObservationItem(ref_ptr<IRisBase> item) {
    if (m_collecting) return;
    const CString identity = GetItemStr(item);
    // Erased through the iterator, which takes out one entry. Erasing by key would forget every
    // item with the same identity.
    const auto at = m_knownObserved.find(identity);
    if (at != m_knownObserved.end()) m_knownObserved.erase(at);
}

void CRRisListCtrl::EndObservation() {
    if (!m_collecting) return;
    // The first pass is silent, since each item would count as new. Later passes sound once,
    // however many are new: with A known and A, B and C collected, B or C triggers the one
    // warning.
    if (m_observationRanOnce)
        for (const CString& identity : m_collectedObserved)
            if (!m_knownObserved.contains(identity)) {
                DoObserveWarning();
                break;
            }
    m_knownObserved = std::unordered_multiset<CString>(m_collectedObserved.begin(), m_collectedObserved.end());
    m_collecting = false;
    m_observationRanOnce = true;
}

CString CRRisListCtrl::GetItemStr(const ref_ptr<IRisBase>& item) {
    if (!item) return CString();
    const NDcm::CSet& set = item->GetDcmSet();
    // List entries of patients and studies have no case here and yield an empty text, so callers
    // pass the patient or study itself. An empty identity is neither observed nor matched.
    switch (item->GetItemType()) {
    case RIS_ITEM_WORKLISTITEM:
        return NRLUtils::GetWorklistIdentifier(set);
    case RIS_ITEM_PATIENT:
        return set.GetString(NDcm::CTag(0x0010, 0x0020)) + set.GetString(NDcm::CTag(0x0010, 0x0010));
    case RIS_ITEM_STUDY:
        return NRLUtils::GetIdentifier(set);
    case RIS_ITEM_SERIES:
        return set.GetString(NDcm::CTag(0x0020, 0x000E));
    case RIS_ITEM_RESULT:
        return set.GetString(NDcm::CTag(0x4008, 0x0040));
    case RIS_ITEM_IMAGE:
        return set.GetString(NDcm::CTag(0x0008, 0x0018));
    case RIS_ITEM_INTERPRETATION:
        return set.GetString(NDcm::CTag(0x4008, 0x0200));
    default:
        return CString();
    }
}

void CRRisListCtrl::DoObserveWarning() {
    if (m_warningSound.IsEmpty()) return;
    const CString file = m_warningSound;
    // SND_ASYNC returns while the sound is still playing, so the caller, which may hold the
    // controller lock, does not wait for it.
    if (PlaySoundW(file, nullptr, SND_FILENAME | SND_ASYNC))
        LogIf(NGEventLog::Information, 10763, [&] { return CMessage(L"Played warning sound: %1") << file; });
    else
        LogIf(NGEventLog::Error, 10762, [&] { return CMessage(L"Could not play warning sound: %1") << file; });
}
