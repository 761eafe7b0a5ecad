/*
 * Notes, while a patient tree is walked, which of its images and other objects the viewed patients
 * lack or already hold, and sends the list out on destruction. PreStudy looks up the viewed study
 * that the object callbacks then compare with, so a study has to be visited before its objects.
 * The walk belongs before the merge, since afterwards the new objects would be found as already
 * viewed.
 */
#include "viewing/core/changenotifier.h"

#include "viewing/core/comviewhandler.h"

#include "common/services/lvcomhandlers.h"
#include "modelcore/image.h"
#include "modelcore/nonimageiod.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/tags.h"
#include "viewing/core/viewedpatients.h"

namespace {

ILVComViewEventDispatcher* g_events = nullptr;

} // namespace

CChangeNotifier::CChangeNotifier(const CViewedPatients* record, ILVComViewEventDispatcher* events)
    : m_record(record), m_events(events) {}

CChangeNotifier::~CChangeNotifier() {
    // The dispatcher is borrowed and must still exist at this point. Without one the changes can
    // still be read through GetChanges, but no event is fired.
    if (!m_events) return;
    for (const SChange& change : m_changes)
        m_events->StudyChanged({change.kind, change.study, change.series, change.sopClass, change.instance});
}

bool CChangeNotifier::PreStudy(CDStudy* study) {
    m_studyUID = study ? study->GetInstanceUID() : CGUID();
    // Cleared first, so that the objects of a study the record lacks are not compared with the
    // study visited before it.
    m_viewed = nullptr;
    if (m_record && study) m_record->FindStudy(m_studyUID, &m_viewed);
    return true;
}

bool CChangeNotifier::OnImage(CDImage* image) {
    if (!image) return true;
    const CGUID series = image->GetSeries() ? image->GetSeries()->GetInstanceUID() : CGUID();
    const CGUID instance = image->GetInstanceUID();
    // An image that is already viewed is no change at all, so images are only ever reported as
    // added.
    if (m_viewed && m_viewed->FindImage(series, instance)) return true;
    m_changes.push_back({m_studyUID, series, image->GetClassUID(), instance, kAdded});
    return true;
}

bool CChangeNotifier::OnNonImageIOD(CDNonImageIOD* object) {
    if (!object) return true;
    const CGUID instance = object->GetInstanceUID();
    // An object found by its instance UID counts as changed without a look at its content.
    const int kind = m_viewed && m_viewed->FindNonImageIOD(instance) ? kChanged : kAdded;
    m_changes.push_back({m_studyUID, CGUID(object->GetString(NDcm::tagSeriesInstanceUID)), object->GetClassUID(),
                         instance, kind});
    return true;
}

namespace NViewEvents {

ILVComViewEventDispatcher* GetDispatcher() {
    // A dispatcher that was set wins even when the automation handler has sinks.
    if (g_events) return g_events;
    CComViewCommandHandler* handler = CComViewCommandHandler::Instance();
    return handler->HasEventSinks() ? handler : nullptr;
}

void SetDispatcher(ILVComViewEventDispatcher* events) { g_events = events; }

} // namespace NViewEvents
