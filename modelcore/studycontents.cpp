// What a study holds besides its series: non-image objects, results, user
// data and the summary values, and the one entry by which any object joins.
#include "basecraft/eventlog.h"
#include "modelcore/imagestack.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/presentationstate.h"
#include "modelcore/results.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "modelcore/studyloader.h"
#include "platform/oledatetime.h"
#include "tagstream/tags.h"

// Ownership moves into the list, which is also given this study. The result is a constant true, so
// a caller can't tell from it whether an entry was added or replaced. The three adders below work
// the same way.
bool CDStudy::AddPresentationState(std::unique_ptr<CDPresentationState> state) {
    m_states.AddOrReplace(std::move(state), this);
    return true;
}

bool CDStudy::AddStructuredReport(std::unique_ptr<CDStructuredReport> report) {
    m_reports.AddOrReplace(std::move(report), this);
    return true;
}

bool CDStudy::AddKeyNote(std::unique_ptr<CDKeyNote> note) {
    m_notes.AddOrReplace(std::move(note), this);
    return true;
}

bool CDStudy::AddOtherIOD(std::unique_ptr<CDOtherIOD> object) {
    m_others.AddOrReplace(std::move(object), this);
    return true;
}

// The index is the one the list lookup gave for the wanted UID, so the entry shows the lookup
// result and not the UID itself.
void CDStudy::LogRemoveFailure(int index) const {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 12869,
                        NGEventLog::CMessage(L"failed to remove IOD #%1 from study %2")
                            << index << GetInstanceUID().ToString());
}

// Common path behind the four typed Remove methods. The object leaves its list and passes to the
// caller, who gets null when nothing was removed.
template <class T>
std::unique_ptr<T> CDStudy::RemoveNonImage(CDNonImageList<T>* list, const CGUID& uid) {
    const int index = list->FindIndex(uid);
    // The lookup result is handed on unchecked. A null from RemoveAt is the one sign of failure
    // that the code below tests.
    std::unique_ptr<T> object = list->RemoveAt(index);
    if (!object) {
        LogRemoveFailure(index);
        return nullptr;
    }
    // The UID is taken from the object while it is still held here, and is noted only after a
    // removal that worked.
    AddRemovedItem(object->GetInstanceUID());
    return object;
}

// Merging studies (merge.cpp) removes objects of every kind through the
// template: its instances live here, not in whatever this file inlined.
template std::unique_ptr<CDPresentationState> CDStudy::RemoveNonImage(CDNonImageList<CDPresentationState>*,
                                                                      const CGUID&);
template std::unique_ptr<CDStructuredReport> CDStudy::RemoveNonImage(CDNonImageList<CDStructuredReport>*,
                                                                     const CGUID&);
template std::unique_ptr<CDKeyNote> CDStudy::RemoveNonImage(CDNonImageList<CDKeyNote>*, const CGUID&);
template std::unique_ptr<CDOtherIOD> CDStudy::RemoveNonImage(CDNonImageList<CDOtherIOD>*, const CGUID&);

std::unique_ptr<CDPresentationState> CDStudy::RemovePresentationState(const CGUID& uid) {
    return RemoveNonImage(&m_states, uid);
}

std::unique_ptr<CDStructuredReport> CDStudy::RemoveStructuredReport(const CGUID& uid) {
    return RemoveNonImage(&m_reports, uid);
}

std::unique_ptr<CDKeyNote> CDStudy::RemoveKeyNote(const CGUID& uid) { return RemoveNonImage(&m_notes, uid); }

std::unique_ptr<CDOtherIOD> CDStudy::RemoveOtherIOD(const CGUID& uid) { return RemoveNonImage(&m_others, uid); }

CDPresentationState* CDStudy::FindPresentationState(const CGUID& uid) const { return m_states.Find(uid); }
CDStructuredReport* CDStudy::FindStructuredReport(const CGUID& uid) const { return m_reports.Find(uid); }
CDKeyNote* CDStudy::FindKeyNote(const CGUID& uid) const { return m_notes.Find(uid); }
CDOtherIOD* CDStudy::FindOtherIOD(const CGUID& uid) const { return m_others.Find(uid); }

// These four empty a list directly, without RemoveNonImage, so they make no AddRemovedItem call
// and hand no object back.
void CDStudy::RemoveAllPresentationStates() { m_states.Clear(); }
void CDStudy::RemoveAllStructuredReports() { m_reports.Clear(); }
void CDStudy::RemoveAllKeyNotes() { m_notes.Clear(); }
void CDStudy::RemoveAllOtherIODs() { m_others.Clear(); }

// Searches the lists one after another and returns the first hit, so for a UID present in two
// lists the order decides: others, notes, reports, then presentation states.
CDNonImageIOD* CDStudy::FindNonImageIOD(const CGUID& uid) const {
    if (CDNonImageIOD* object = m_others.Find(uid)) return object;
    if (CDNonImageIOD* object = m_notes.Find(uid)) return object;
    if (CDNonImageIOD* object = m_reports.Find(uid)) return object;
    return m_states.Find(uid);
}

// Takes the object over in every case, also when it is refused. Equal study UIDs go straight
// through. A study without a valid UID adopts that of the object, so the first object added can
// name the study. An object without a valid UID is let into a study that has one. Only two valid,
// different UIDs lead to a refusal.
bool CDStudy::AddIOD(std::unique_ptr<CDDicomIOD> object) {
    if (!object) return false;
    const CGUID own = GetInstanceUID();
    const CGUID its = object->GetUID(NDcm::tagStudyInstanceUID);
    if (!(own == its)) {
        if (!own.IsValid()) {
            SetInstanceUID(its);
        } else if (its.IsValid()) {
            // Taken in, the object would be saved and sent under this
            // study's UID, which the study's override imposes on it.
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 12871,
                                NGEventLog::CMessage(L"%1: object of study %2 not added to study %3")
                                    << object->GetInstanceUID().ToString() << its.ToString() << own.ToString());
            // The object is still owned by the parameter here, so a refused object is destroyed on
            // return.
            return false;
        }
    }
    // The unique_ptr gives up ownership before the call, and nothing here deletes the object
    // afterwards. AddToStudy therefore has to take it over whatever it returns.
    return object.release()->AddToStudy(this);
}

// The pointer is used at once and must not be null. Results keep the order of their adding, which
// matters because GetLocalReport reads the entry at index 0.
void CDStudy::AddResults(std::unique_ptr<CDResults> results) {
    results->SetStudy(this);
    m_results.push_back(std::move(results));
}

// Later entries move down by one: after removing index 1 of three, the former index 2 answers to
// 1. An index out of range gives null and changes nothing.
std::unique_ptr<CDResults> CDStudy::RemoveResults(int index) {
    if (index < 0 || index >= GetResultsCount()) return nullptr;
    std::unique_ptr<CDResults> results = std::move(m_results[static_cast<std::size_t>(index)]);
    m_results.erase(m_results.begin() + index);
    // The back link is cleared because the caller now owns the results and may keep them longer
    // than the study lives.
    results->SetStudy(nullptr);
    return results;
}

void CDStudy::SetUserData(std::unique_ptr<IUserData> data) {
    // Moving in a second unique_ptr to the object already held would delete that object and leave
    // m_userData pointing at freed memory. Passing null drops the present data.
    if (data.get() == m_userData.get()) {
        (void)data.release(); // already held: owned once, by the study
        return;
    }
    m_userData = std::move(data);
}

CString CDStudy::GetSummaryStatus() const { return GetString(NDcm::tagStudySummaryStatus); }
void CDStudy::SetSummaryStatus(const CString& status) { InsertValue(NDcm::tagStudySummaryStatus, status); }

// The name is the return value. The site comes through the pointer, which may be null when the
// caller doesn't need it.
CString CDStudy::GetSummaryOrgSiteName(CString* site) const {
    if (site) *site = GetString(NDcm::tagStudyOriginSite);
    return GetString(NDcm::tagStudyOriginName);
}

void CDStudy::SetSummaryOrgSiteName(const CString& name, const CString& site) {
    InsertValue(NDcm::tagStudyOriginName, name);
    InsertValue(NDcm::tagStudyOriginSite, site);
}

bool CDStudy::GetSummaryReceiveDateTime(COleDateTime* value) const {
    return GetValue(NDcm::tagStudyReceiveDate, NDcm::tagStudyReceiveTime, value);
}

void CDStudy::SetSummaryReceiveDateTime(const COleDateTime& value) {
    InsertValue(NDcm::tagStudyReceiveDate, NDcm::tagStudyReceiveTime, value);
}

void CDStudy::SetStudyLoader(std::unique_ptr<CDStudyLoader> loader) {
    // Same rule as in SetUserData: the loader already held must not be assigned to itself through
    // a second owner.
    if (loader.get() != m_loader.get())
        m_loader = std::move(loader);
    else
        (void)loader.release(); // already held: owned once, by the study
}

// Takes the lock that GetImageStacks holds while computing, so a call made during a computation
// waits for its end.
bool CDStudy::AreImageStacksComputed() const {
    std::lock_guard<std::mutex> guard(m_stacksLock);
    return m_stacksComputed;
}

// Computes on first use, under the lock, so that concurrent callers wait and share one result. The
// mutex is not recursive: ComputeImageStacks must not ask this study for its stacks again. The
// reference returned is to the member itself, so a later recomputation changes what its holder
// sees.
const RGR<CDImageStack>& CDStudy::GetImageStacks() const {
    std::lock_guard<std::mutex> guard(m_stacksLock);
    if (!m_stacksComputed) {
        // Stacks of an earlier computation describe the study before a merge.
        m_stacks.RemoveAll();
        CDImageStack::ComputeImageStacks(&m_stacks, this);
        // Set last, so that an exception during the computation leaves the flag false and the next
        // call starts over.
        m_stacksComputed = true;
    }
    return m_stacks;
}
