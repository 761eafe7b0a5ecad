/*
 * Keeps one info object per study and answers most questions about stacks, key-image notes and
 * context loaders by passing them to that object. It also turns a user's command on a viewport
 * into a macro with one clone per picture in scope and hands that macro to the viewing area to
 * store. Two lookups lead to an info: GetStudyInfo makes a missing one, while FindStudyInfo, which
 * the const methods use, returns null instead. The scope set here decides whether the key-images
 * mode acts on one study or on all known ones.
 */
#include "paneforge/viewing/viewingmgr.h"

#include "modelcore/codeditem.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/presentationstate.h"
#include "modelcore/study.h"
#include "modelcore/studystate.h"
#include "paneforge/framework/menumsgs.h"
#include "paneforge/viewing/annotclipboard.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewmacroasync.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "platform/oledatetime.h"
#include "tagstream/tags.h"

#include <algorithm>

// The infos are not deleted here. Each was given this manager when it was made and must drop that
// pointer before the manager is gone.
CUIViewingMgr::~CUIViewingMgr() {
    NUIAnnotClipboard::Clear();
    // The studies own their infos and may outlive the manager.
    for (CStudyInfo* info : m_studyInfos) info->ForgetViewingMgr();
}

// The maximum is remembered, so a later call without one is still held to it. Taking the smaller
// value relies on the scope enumerators running from narrow to wide.
void CUIViewingMgr::SetScope(EScope scope, EScope maximum) {
    if (maximum != SCOPE_NOT_GIVEN) m_scopeMax = maximum;
    m_scope = std::min(scope, m_scopeMax);
}

void CUIViewingMgr::SetKeys(const CGKey& key) {
    m_key = key;
    static const wchar_t* const options[] = {L"SHUTTER", L"INVERTED WINDOW ROI", nullptr};
    CString text;
    // Shutter stands unless the tag exists, reads as a valid option and names the inverted window,
    // in any letter case.
    m_maskType = maskShutter;
    if (m_key.ExistsTag(L"MaskType") && m_key.GetOption(L"MaskType", &text, L"SHUTTER", options) &&
        text.CompareNoCase(L"SHUTTER") != 0 && text.CompareNoCase(L"INVERTED WINDOW ROI") == 0)
        m_maskType = maskInvertedWindowROI;
}

// ---- study infos ------------------------------------------------------------------------

CStudyInfo& CUIViewingMgr::GetStudyInfo(const CDStudy& study) {
    // An info is made when the study's user data holds none, so even a call that merely asks
    // something can create one. The reference is valid in either case, and callers need no null
    // check.
    if (auto* info = dynamic_cast<CStudyInfo*>(study.GetUserData())) return *info;
    auto* info = new CStudyInfo(const_cast<CDStudy*>(&study), this);
    m_studyInfos.Add(info);
    return *info;
}

// Searches by UID and never creates an info. Null means that the manager has none for this study.
CStudyInfo* CUIViewingMgr::FindStudyInfo(const CGUID& studyUID) const {
    for (CStudyInfo* info : m_studyInfos)
        if (info->RefersStudy(studyUID)) return info;
    return nullptr;
}

// Takes the pointer out of the list without deleting the object; an info that is not listed
// changes nothing.
void CUIViewingMgr::RemoveStudyInfo(const CStudyInfo* info) {
    for (int i = 0; i < m_studyInfos.GetSize(); ++i)
        if (m_studyInfos[i] == info) {
            m_studyInfos.RemoveAt(i);
            return;
        }
}

ref_ptr<CUIContextStack> CUIViewingMgr::FindStack(CDImage* image, int frame) {
    const CDStudy* study = image ? image->GetStudy() : nullptr;
    return study ? GetStudyInfo(*study).FindStack(image, frame) : ref_ptr<CUIContextStack>();
}

// Appends to the list without clearing it first, so a caller can gather the contexts of several
// studies.
void CUIViewingMgr::GetOriginalContexts(RGR<CVImageContext>* contexts, const CDStudy* study) {
    if (!study) return;
    RGR<CUIContextStack> stacks;
    GetStudyInfo(*study).GetOriginalContextStacks(&stacks);
    for (const ref_ptr<CUIContextStack>& stack : stacks)
        for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts()) contexts->Add(context.get());
}

// ---- notifications ------------------------------------------------------------------------

void CUIViewingMgr::NotifyObservers(const CDStudy* study, EDataChange change) {
    TSubject<CUIMsgStudyChanged>::NotifyObservers(CUIMsgStudyChanged{study, change});
}

void CUIViewingMgr::NotifyRefreshImage(const CDImage* image, bool flag) {
    if (ref_ptr<CUIContextStack> stack = FindStack(const_cast<CDImage*>(image), 0))
        stack->NotifyRefreshImage(image, flag);
}

void CUIViewingMgr::NotifyAddPresentationState(const CDPresentationState* state) {
    const CDStudy* study = state ? state->GetStudy() : nullptr;
    if (study) GetStudyInfo(*study).AddPresentationState(state);
}

// The clipboard is emptied whichever study is deleted.
void CUIViewingMgr::NotifyDeleteStudy(CDStudy*) { NUIAnnotClipboard::Clear(); }

void CUIViewingMgr::DestroyAll() { NUIAnnotClipboard::Clear(); }

// ---- key-image notes ------------------------------------------------------------------------

CDKeyNote* CUIViewingMgr::GetActiveKeyNote(const CDStudy* study) {
    return study ? GetStudyInfo(*study).GetActiveKeyNote() : nullptr;
}

bool CUIViewingMgr::IsModeKeyImagesOnly(const CDStudy* study) {
    return study && GetStudyInfo(*study).IsKeyImagesOnly();
}

// Sums up the mode over all infos. Studies that differ give mixed, whatever their notes hold. If
// all are on, the result is on; if all are off, it is off when at least one has a non-empty active
// note and none when nothing could be switched on.
EKeyImageOnlyControl CUIViewingMgr::GetAggregateStatus() const {
    if (m_studyInfos.IsEmpty()) return keyImagesNone;
    const bool first = m_studyInfos[0]->IsKeyImagesOnly();
    bool anyKeyImages = false;
    for (const CStudyInfo* info : m_studyInfos) {
        if (info->IsKeyImagesOnly() != first) return keyImagesMixed;
        const CDKeyNote* note = info->GetActiveKeyNote();
        if (note && !note->IsEmpty()) anyKeyImages = true;
    }
    if (first) return keyImagesOn;
    return anyKeyImages ? keyImagesOff : keyImagesNone;
}

void CUIViewingMgr::SetModeKeyImagesOnly(const CDStudy* study, bool on) {
    // With the scope on all studies the call works as a toggle on the common state, and the
    // argument is not consulted. Off switches on the studies that have a non-empty note; on and
    // mixed both switch everything off. With one noted study out of two, the first call leads to
    // mixed and the next one back to off.
    if (m_scope == SCOPE_ALL) {
        const EKeyImageOnlyControl status = GetAggregateStatus();
        if (status == keyImagesNone) return;
        // A study's info may rebuild stacks and notify: walk a copy.
        const RG<CStudyInfo*> infos = m_studyInfos;
        for (CStudyInfo* info : infos) {
            if (status == keyImagesOff) {
                const CDKeyNote* note = info->GetActiveKeyNote();
                if (note && !note->IsEmpty()) info->SetKeyImagesOnly(true);
            } else {
                info->SetKeyImagesOnly(false);
            }
        }
        return;
    }
    if (!study) return;
    CStudyInfo& info = GetStudyInfo(*study);
    if (!on) {
        info.SetKeyImagesOnly(false);
        return;
    }
    // Without a non-empty note the request is ignored, since the mode would leave no image to
    // show.
    const CDKeyNote* note = info.GetActiveKeyNote();
    if (note && !note->IsEmpty()) info.SetKeyImagesOnly(true);
}

// None means there is nothing to restrict the view to, and off means the mode could be switched
// on. For a single study the note is checked before the mode, so a missing or empty note gives
// none either way.
EKeyImageOnlyControl CUIViewingMgr::GetKeyImagesOnlyStatus(const CDStudy* study) {
    if (m_scope == SCOPE_ALL) return GetAggregateStatus();
    if (!study) return keyImagesNone;
    const CStudyInfo& info = GetStudyInfo(*study);
    const CDKeyNote* note = info.GetActiveKeyNote();
    if (!note || note->IsEmpty()) return keyImagesNone;
    return info.IsKeyImagesOnly() ? keyImagesOn : keyImagesOff;
}

bool CUIViewingMgr::DeleteActiveKeyNote(CDStudy* study) {
    if (!study) return false;
    CStudyInfo& info = GetStudyInfo(*study);
    const CDKeyNote* note = info.GetActiveKeyNote();
    // Only a note whose data status is dataCreated may go; any other note stays, and the caller
    // gets false.
    if (!note || note->GetDataStatus() != NDcm::dataCreated) return false;
    return info.RemoveKeyNote(note->GetInstanceUID()) != nullptr;
}

bool CUIViewingMgr::ModifyActiveKeyNote(CDStudy* study, const CDCodedItem& title, const CString& description) {
    if (!study) return false;
    CDKeyNote* note = GetStudyInfo(*study).GetActiveKeyNote();
    // The same condition as for deleting. It is checked before either setter, so a refused note
    // keeps both its title and its description.
    if (!note || note->GetDataStatus() != NDcm::dataCreated) return false;
    note->SetLabel(title);
    note->SetDescription(description);
    return true;
}

// Only a study positively reported as authorized blocks marking. An image without a study passes,
// and so does one whose authorization state cannot be read, provided marking is allowed at all.
bool CUIViewingMgr::CanMarkKeyFrame(CDImage* image) const {
    if (!m_markImagesAllowed || !image) return false;
    CDStudy* study = image->GetStudy();
    if (!study) return true;
    bool authorized = false;
    return !(CDStudyStateProvider(study, -1).GetStudyAuthorized(&authorized) && authorized);
}

bool CUIViewingMgr::IsKeyFrame(const CDImage* image, int frame) {
    const CDKeyNote* note = image ? GetActiveKeyNote(image->GetStudy()) : nullptr;
    return note && note->IsFrameReferenced(image, frame);
}

// Picks the note with the latest content time. An empty list admits every note; otherwise a note
// qualifies by its own instance UID or by that of its series. Null is returned when none
// qualifies.
CDKeyNote* CUIViewingMgr::GetMainKeyNote(const CDStudy& study, const RG<CGUID>& uids) {
    auto listed = [&](const CGUID& uid) { return std::find(uids.begin(), uids.end(), uid) != uids.end(); };
    auto contentTime = [](const CDKeyNote* note) {
        COleDateTime when;
        // A note without a time counts as day zero of the OLE calendar, at the end of 1899, so a
        // note with a present-day time wins over it.
        if (!note->GetDateTime(&when)) when = COleDateTime(0.0);
        return when;
    };
    CDKeyNote* candidate = nullptr;
    for (int i = 0; i < study.GetKeyNoteCount(); ++i) {
        CDKeyNote* note = study.GetKeyNote(i);
        if (!uids.IsEmpty() && !listed(note->GetInstanceUID()) && !listed(note->GetUID(NDcm::tagSeriesInstanceUID)))
            continue;
        if (!candidate) {
            candidate = note;
            continue;
        }
        const COleDateTime a = contentTime(candidate), b = contentTime(note);
        // The comparison is strict, so among equal times the note that comes first in the study
        // stays. For times 10:00, none and 12:00 on one day the third is chosen.
        if (a.GetStatus() == COleDateTime::valid && b.GetStatus() == COleDateTime::valid && b.m_dt > a.m_dt)
            candidate = note;
    }
    return candidate;
}

// ---- context loaders ------------------------------------------------------------------------

void CUIViewingMgr::GetContextLoaders(RGR<IVContextLoader>* loaders, const CGUID& studyUID) const {
    if (const CStudyInfo* info = FindStudyInfo(studyUID)) info->GetContextLoaders(loaders);
}

void CUIViewingMgr::GetContextLoaders(RGR<IVContextLoader>* loaders, const CVImageContext& context) const {
    if (const CDStudy* study = context.GetStudy()) GetContextLoaders(loaders, study->GetInstanceUID());
}

void CUIViewingMgr::AddContextLoader(const ref_ptr<IVContextLoader>& loader) {
    if (!loader) return;
    // A loader is kept by the info of its study. If there is none, the loader is not added, and no
    // info is made for it.
    if (CStudyInfo* info = FindStudyInfo(loader->GetStudyUID())) info->AddContextLoader(loader);
}

void CUIViewingMgr::RemoveContextLoader(const ref_ptr<IVContextLoader>& loader) {
    if (!loader) return;
    if (CStudyInfo* info = FindStudyInfo(loader->GetStudyUID())) info->RemoveContextLoader(loader);
}

void CUIViewingMgr::GetChangedPresentationStateGroups(RGR<CVPresentationStateGroup>* groups,
                                                      const CGUID& studyUID) const {
    if (const CStudyInfo* info = FindStudyInfo(studyUID)) info->GetChangedPresentationStateGroups(groups);
}

// ---- commands ---------------------------------------------------------------------------

bool CUIViewingMgr::ProcessCommand(std::unique_ptr<CUIViewContextCmdBase> command, CUIViewingArea* area,
                                   const RG<CVImageContext*>& contexts) const {
    // The command passed in serves as a template: clones of it go into the macro, and the original
    // ends with this call.
    if (!command || !area) return false;
    std::unique_ptr<CUIViewMacroCmd> macro;
    if (command->IsRunAsync()) {
        CUIViewport* active = area->GetActiveViewport();
        // The asynchronous macro is built around a viewport, so without an active one nothing can
        // be run.
        if (!active) return false;
        macro = std::make_unique<CUIViewMacroCmdAsync>(active);
    } else {
        macro = std::make_unique<CUIViewMacroCmd>(false, 0);
    }
    for (CVImageContext* context : contexts)
        if (context) macro->AddCommand(command->Clone(context));
    // An empty step would only push the user's last step out of the undo slot.
    if (macro->IsEmpty()) return false;
    return area->StoreCommand(std::move(macro));
}

// Collects the pictures the scope covers, puts a clone of the command for each into a macro and
// stores it in the viewport's area. False comes back when there is no command, viewport or area,
// or when no picture was found.
bool CUIViewingMgr::ProcessScopedCommandImpl(std::unique_ptr<CUIViewContextCmdBase> command, CUIViewport* viewport,
                                             EScope scope) const {
    if (!command || !viewport) return false;
    CUIViewingArea* area = viewport->GetViewingArea();
    if (!area) return false;
    RG<CVImageContext*> targets;
    auto addStack = [&targets](const CUIContextStack* stack) {
        if (!stack) return;
        for (const auto& context : *stack) targets.Add(context.get());
    };
    // A pinned viewport overrides the scope: whatever was asked for, only its own picture is
    // changed.
    const bool pinned = viewport->GetType() == CUIViewport::typePinned;
    if (pinned || scope == SCOPE_VIEWPORT) {
        if (pinned) {
            targets.Add(viewport->GetImageContext());
        } else {
            CUIViewportIterator selected(area, true);
            for (int i = 0; i < selected.GetCount(); ++i) targets.Add(selected.GetAt(i)->GetImageContext());
            // The viewport scope means all selected viewports. With none selected, the given
            // viewport stands in, so the command still has a target.
            if (selected.GetCount() == 0) targets.Add(viewport->GetImageContext());
        }
    } else if (scope == SCOPE_ONE_SERIES || scope == SCOPE_STUDY || scope == SCOPE_ALL) {
        ref_ptr<CUIContextStack> stack = viewport->GetContextStack();
        if (!stack) {
            // A viewport outside any stack is its own series.
            targets.Add(viewport->GetImageContext());
        } else if (scope == SCOPE_ONE_SERIES) {
            addStack(stack.get());
        } else {
            RG<CDStudy*> studies;
            if (scope == SCOPE_ALL)
                area->GetStudyList(&studies);
            else
                studies.Add(stack->GetStudy());
            // For one study the list holds a single entry, which may be null when the stack has no
            // study. Such entries are skipped, and so are studies without an info, because this
            // const method must not create one.
            for (CDStudy* study : studies) {
                CStudyInfo* info = study ? FindStudyInfo(study->GetInstanceUID()) : nullptr;
                if (!info) continue;
                RGR<CUIContextStack> stacks;
                info->GetStacks(&stacks);
                for (const auto& one : stacks) addStack(one.get());
            }
        }
    }
    // One clone per picture in one macro: the action is undone as one step.
    std::unique_ptr<CUIViewMacroCmd> macro;
    if (command->IsRunAsync())
        macro = std::make_unique<CUIViewMacroCmdAsync>(viewport);
    else
        macro = std::make_unique<CUIViewMacroCmd>(targets.GetSize() > 1, 0);
    for (CVImageContext* context : targets) {
        // A viewport without a picture can put a null in the list. It is left out here, so a list
        // of nothing but nulls ends in the empty check below.
        if (context) macro->AddCommand(command->Clone(context));
    }
    // A scope that none of the branches above handles also ends here, as it has gathered no
    // targets.
    if (macro->IsEmpty()) return false;
    const bool stored = area->StoreCommand(std::move(macro));
    // The modules learn of an operation over the scope once it has been applied;
    // a pinned viewport's own change is not one.
    if (!pinned) (new CMsgOnImagingOperation)->Send();
    return stored;
}
