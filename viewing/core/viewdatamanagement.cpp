/*
 * Puts a loaded patient tree into the bookkeeping of the active viewer desktop and then refreshes
 * that desktop's viewing area. The bookkeeping step comes first, because the study that gets its
 * stacks is looked up in the entry's own tree afterwards. A desktop without a viewing area still
 * takes the patient, and the call succeeds.
 */
#include "viewing/core/viewdatamanagement.h"

#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/study.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "platform/syncobjects.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewmoduleinfo.h"

#include <atomic>

CViewDataManagement* CViewDataManagement::Instance() {
    static CCriticalSection s_sect;
    static std::atomic<CViewDataManagement*> s_made{nullptr};
    if (CViewDataManagement* made = s_made.load()) return made;
    CCritSecLock lock(s_sect);
    // Never deleted before the library goes: the host keeps it.
    static CViewDataManagement* s_service = new CViewDataManagement;
    // Published only after construction, so the check before the lock sees either null or a
    // finished object.
    s_made.store(s_service);
    return s_service;
}

IGUnknown* CViewDataManagement::QueryInterface(EQueryInterface id) {
    return id == QI_VIEW_DATA_MANAGEMENT ? this : nullptr;
}

bool CViewDataManagement::AddPatient(std::unique_ptr<CDPatient> patient) {
    if (!patient || patient->GetStudyCount() != 1) return false;
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CUIDeskTop* desk = info->GetActiveDeskTop();
    CViewedPatients* viewed = desk ? info->GetViewedPatients(desk) : nullptr;
    if (!viewed) return false;

    // Read before the tree is moved away: the study found below may be another object with the
    // same UID.
    const CGUID studyUID = patient->GetStudy(0)->GetInstanceUID();
    RG<CDPresentationState*> states;
    if (!viewed->AddOrMergePatient(std::move(patient), &states, nullptr)) return false;

    CDStudy* study = nullptr;
    CUIViewingArea* area = desk->GetViewingArea();
    if (viewed->FindStudy(studyUID, &study) && area)
        if (CUIViewingMgr* mgr = area->GetViewingMgr()) {
            // Stacks are made before the presentation states that the merge delivered are
            // attached.
            CStudyInfo& studyInfo = mgr->GetStudyInfo(*study);
            studyInfo.CreateStacks();
            for (CDPresentationState* state : states) studyInfo.AddPresentationState(state);
        }
    if (area) {
        RG<CDStudy*> studies;
        area->GetStudyList(&studies);
        area->UpdateButtons(studies);
    }
    return true;
}
