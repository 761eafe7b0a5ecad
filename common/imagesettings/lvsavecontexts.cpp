/*
 * Takes a snapshot per study: AddStudy fetches the study's original context stacks from the
 * viewing manager's study info, and HasChanged and Save later work on those same stacks. Save
 * gathers the image contexts of each study, asks about windows that cannot be stored, and writes
 * one new group, which it then registers with the manager. Entries are added but not removed here,
 * so calling Save twice makes a second set of groups for the same studies.
 */
#include "common/imagesettings/lvsavecontexts.h"

#include "basecraft/gkey.h"
#include "common/services/commonlogtext.h"
#include "common/services/commonmoduleinfo.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "platform/ui/uitypes.h"
#include "widgetry/messageboxes.h"

#include <algorithm>

namespace {

constexpr unsigned int kSaveContextsYesNo = 0x04;
constexpr unsigned int kNonLinearQuestionText = 30773;
constexpr unsigned int kNonLinearQuestionCaption = 30774;
constexpr int kPresentationStateFailed = 31356;

// The user's answer is remembered under Common's "Dialog" key, so that the
// question can be switched off for good.
bool ConfirmNonPersistableWindow(CWnd* parent) {
    CGKey dialogs;
    const CGKey* key = nullptr;
    // Before the module started there is no key to remember the answer
    // under: the question is asked without remembering.
    const CCommonModuleInfo* info = CCommonModuleInfo::Instance();
    // HasRecord has to be tested first, since the user key is taken from the module only when
    // there is a record. If the key cannot be opened either, the pointer stays null and the
    // question is still asked.
    if (info->HasRecord() && dialogs.Open(info->GetKeyUser(), L"Dialog", true)) key = &dialogs;
    return NUIWndUtils::MessageBoxShift(key, L"NonLinearWindowType", kNonLinearQuestionText, kNonLinearQuestionCaption,
                                        kSaveContextsYesNo, parent) == IDYES;
}

} // namespace

CLVSaveContexts::CLVSaveContexts(CUIViewingArea* area, CDStudy* study) : m_area(area) {
    if (study) AddStudy(study);
}

CLVSaveContexts::~CLVSaveContexts() = default;

CLVSaveContexts::CStudyEntry* CLVSaveContexts::GetStudyEntry(const CGUID& studyUID) const {
    for (const std::unique_ptr<CStudyEntry>& entry : m_entries)
        if (entry->study->GetInstanceUID() == studyUID) return entry.get();
    return nullptr;
}

void CLVSaveContexts::AddStudy(CDStudy* study) {
    // Without an area nothing is ever added, so HasChanged stays false and Save succeeds with
    // nothing to store. Duplicates are told by instance UID, not by pointer: a second object for
    // the same study is ignored and the first pointer is kept, so that first object must outlive
    // this one.
    if (!study || !m_area || GetStudyEntry(study->GetInstanceUID())) return;
    auto entry = std::make_unique<CStudyEntry>();
    entry->study = study;
    entry->info = &m_area->GetViewingMgr()->GetStudyInfo(*study);
    entry->info->GetOriginalContextStacks(&entry->stacks);
    m_entries.push_back(std::move(entry));
}

bool CLVSaveContexts::HasChanged() const {
    return std::any_of(m_entries.begin(), m_entries.end(), [](const std::unique_ptr<CStudyEntry>& entry) {
        for (const ref_ptr<CUIContextStack>& stack : entry->stacks)
            if (stack->HasChanged()) return true;
        return false;
    });
}

bool CLVSaveContexts::Save(RGR<CVPresentationStateGroup>* groups, const CString& label, const CString& description,
                           CWnd* parent) {
    bool result = true;
    CUIViewingMgr* manager = m_area ? m_area->GetViewingMgr() : nullptr;
    for (const std::unique_ptr<CStudyEntry>& entry : m_entries) {
        RGR<CVImageContext> contexts;
        for (const ref_ptr<CUIContextStack>& stack : entry->stacks)
            for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts()) contexts.Add(context.get());

        const bool asks = std::any_of(contexts.begin(), contexts.end(), [](const ref_ptr<CVImageContext>& context) {
            return !context->GetWindowLevel(false).IsPersistable();
        });
        // Declining ends the whole save but takes nothing back. With three studies and a No at the
        // second, the first study's group is already registered and in the caller's list, while
        // the third is not looked at.
        if (asks && !ConfirmNonPersistableWindow(parent)) return false;

        const CGUID studyUID = entry->study->GetInstanceUID();
        ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(studyUID, label, description, CString()));
        // A new group belongs to no series yet; its states must name one to
        // be valid objects of the study. The series holds this group alone,
        // so it is known by the group's label.
        group->SetSeriesInfo(CDContainerT<SeriesTraits>::GenerateInstanceUID(), entry->study->GetNewSeriesNumber(),
                             label);
        // A failed study is logged and turns the result to false, but the loop goes on, so false
        // can still mean that other studies were stored. The manager and the caller's list receive
        // a group only after its save succeeded.
        if (group->SaveImageContexts(contexts, false)) {
            if (manager) manager->AddContextLoader(ref_ptr<IVContextLoader>(group.get()));
            if (groups) groups->Add(group.get());
        } else {
            NLVCommonLog::LogIf(NGEventLog::Error, kPresentationStateFailed,
                                [&](NGEventLog::CMessage& message) { message << studyUID.ToString(); });
            result = false;
        }
    }
    return result;
}
