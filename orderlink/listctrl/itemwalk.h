// The objects below a RIS item, in the order the list controller visits
// them: a worklist item's patients then its studies, a list entry's
// patient, a patient's studies, a study's series then its results, a
// series' images, a result's interpretations.
#pragma once

#include "orderlink/risitems.h"

namespace NRItemWalk {

template <class Visit>
void ForEachChild(IRisBase& item, Visit&& visit) {
    auto each = [&](int size, auto get) {
        for (int i = 0; i < size; ++i) visit(ref_ptr<IRisBase>(get(i).get()));
    };
    IRisBase* raw = &item;
    switch (item.GetItemType()) {
    case RIS_ITEM_WORKLISTITEM:
        if (auto* w = dynamic_cast<IRisWorkListItem*>(raw)) {
            each(w->PatientGetSize(), [w](int i) { return w->PatientGetAt(i); });
            each(w->StudyGetSize(), [w](int i) { return w->StudyGetAt(i); });
        }
        return;
    case RIS_ITEM_PATIENTLISTITEM:
        if (auto* p = dynamic_cast<IRisPatientListItem*>(raw)) each(1, [p](int) { return p->GetPatient(); });
        return;
    case RIS_ITEM_STUDYLISTITEM:
        if (auto* s = dynamic_cast<IRisStudyListItem*>(raw)) each(1, [s](int) { return s->GetPatient(); });
        return;
    case RIS_ITEM_PATIENT:
        if (auto* p = dynamic_cast<IRisPatient*>(raw)) each(p->StudyGetSize(), [p](int i) { return p->StudyGetAt(i); });
        return;
    case RIS_ITEM_STUDY:
        if (auto* s = dynamic_cast<IRisStudy*>(raw)) {
            each(s->SeriesGetSize(), [s](int i) { return s->SeriesGetAt(i); });
            each(s->ResultGetSize(), [s](int i) { return s->ResultGetAt(i); });
        }
        return;
    case RIS_ITEM_SERIES:
        if (auto* s = dynamic_cast<IRisSeries*>(raw)) each(s->ImageGetSize(), [s](int i) { return s->ImageGetAt(i); });
        return;
    case RIS_ITEM_RESULT:
        if (auto* r = dynamic_cast<IRisResult*>(raw))
            each(r->InterpretationGetSize(), [r](int i) { return r->InterpretationGetAt(i); });
        return;
    default:
        return;
    }
}

} // namespace NRItemWalk
