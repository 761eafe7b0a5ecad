// Merging one tree into another of the same kind: loaders deliver a study
// in pieces and the study store reads update trees that carry only what
// changed. What moves into the target leaves the source; duplicates stay
// in the source and go with it.
#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"

namespace {

// The level is tested before the message is built, so a merge full of duplicates costs no UID
// formatting when information messages are off.
void LogDuplicate(int id, const wchar_t* text, const CGUID& uid) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, id, NGEventLog::CMessage(text) << uid.ToString());
}

} // namespace

bool CDPatient::Merge(CDPatient* source) {
    MergeImpl(*source);
    // Removals come before the loop: a study that the update both removes and carries again is
    // then not found below and moves in whole instead of being merged into the old one.
    if (source->IsUpdate())
        for (const CGUID& uid : source->GetRemovedItems()) RemoveStudy(uid);
    // The index advances only past a study that stays, because taking one out shifts the next into
    // its place. With A new, B known and keeping duplicates, and C new, i is 0 for A, 0 for B and
    // 1 for C.
    for (int i = 0; i < source->GetStudyCount();) {
        CDStudy* study = source->GetStudy(i);
        CDStudy* into = FindStudy(study->GetInstanceUID());
        if (!into) {
            AddStudy(source->RemoveStudy(i));
            continue;
        }
        // A failure ends the merge at once and nothing is rolled back: studies already moved stay
        // in the target.
        if (!into->Merge(study)) return false;
        if (study->IsEmpty())
            source->RemoveStudy(i);
        else
            ++i;
    }
    return true;
}

bool CDStudy::Merge(CDStudy* source) {
    MergeImpl(*source);
    if (source->IsUpdate())
        for (const CGUID& uid : source->GetRemovedItems()) RemoveSeries(uid);
    for (int i = 0; i < source->GetSeriesCount();) {
        CDSeries* series = source->GetSeries(i);
        CDSeries* into = FindSeries(series->GetInstanceUID());
        if (!into) {
            AddSeriesAtEnd(source->RemoveChild(i)); // sorted once below
            continue;
        }
        if (!into->Merge(series)) return false;
        if (series->IsEmpty())
            source->RemoveChild(i);
        else
            ++i;
    }
    SortSeries();
    if (!MergeList(&m_states, &source->m_states, *source) || !MergeList(&m_reports, &source->m_reports, *source) ||
        !MergeList(&m_notes, &source->m_notes, *source) || !MergeList(&m_others, &source->m_others, *source))
        return false;
    // Cleared once the series and all four lists are in place, and under the stacks' lock, so that
    // stacks computed before the merge do not count as current.
    std::lock_guard<std::mutex> guard(m_stacksLock);
    m_stacksComputed = false;
    return true;
}

template <class T>
bool CDStudy::MergeList(CDNonImageList<T>* target, CDNonImageList<T>* source, const CDStudy& from) {
    const bool update = from.IsUpdate();
    // One list of removed UIDs serves the series and all four object lists, so each UID is looked
    // up first and taken out only where this list holds it.
    if (update && !target->IsEmpty())
        for (const CGUID& uid : from.GetRemovedItems())
            if (target->FindIndex(uid) >= 0) RemoveNonImage(target, uid);
    for (int i = 0; i < source->GetCount();) {
        T* object = source->Get(i);
        T* present = target->Find(object->GetInstanceUID());
        // RemoveAt clears the object's study link and AddOrReplace sets it to this study. As the
        // UID was just found missing, the replacing branch, which marks an object changed, is not
        // taken.
        if (!present) {
            // Taken out of the list only: the source does not record it as removed.
            target->AddOrReplace(source->RemoveAt(i), this);
            continue;
        }
        if (update)
            present->Merge(object);
        else
            LogDuplicate(10234, L"%1: IOD already exists: IOD not added", object->GetInstanceUID());
        ++i;
    }
    return true;
}

bool CDSeries::Merge(CDSeries* source) {
    MergeImpl(*source);
    if (source->IsUpdate())
        for (const CGUID& uid : source->GetRemovedItems()) RemoveImage(uid);
    for (int i = 0; i < source->GetImageCount();) {
        CDImage* image = source->GetImage(i);
        CDImage* present = FindImage(image->GetInstanceUID(), false);
        if (!present) {
            AddImageAtEnd(source->RemoveChild(i), CGUID());
            continue;
        }
        // The series' own update flag decides: an update changes the image already held, any other
        // source leaves it as it is and the duplicate is only logged.
        if (source->IsUpdate())
            present->Merge(image);
        else
            LogDuplicate(10227, L"%1: image already exists: image not added", image->GetInstanceUID());
        ++i;
    }
    return true;
}
