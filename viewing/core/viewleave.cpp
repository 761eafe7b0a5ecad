/*
 * Decides whether the viewed studies may be left and saves their changes first. LeaveViewedStudies
 * checks for a running import, lets SaveOnLeave choose which studies are asked about together, and
 * then clears selection, reports and record in that order. SaveStudies does the saving:
 * CFindChanges and the save contexts yield a mask of changes, a question lets the user settle it,
 * and CSaveModifiedStudies carries it out. In these steps false means that the user stays; true
 * means that leaving may go on, even where nothing was saved.
 */
#include "viewing/core/viewleave.h"

#include "authority/audittrail.h"
#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/mdlogger.h"
#include "common/imagesettings/lvsavecontexts.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "common/services/moduleprotocol.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "modelcore/studystate.h"
#include "orderlink/risitems.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/psgroup.h"
#include "platform/ui/resources.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/displayconv.h"
#include "viewing/core/viewchanges.h"
#include "viewing/ui/dlgsavedata.h"
#include "viewing/ui/specialcommand.h"
#include "viewing/core/savedataquestion.h"
#include "viewing/core/savemodified.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/viewdesktop.h"
#include "viewing/core/reportarea.h"
#include "widgetry/messagebox.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitcursor.h"

#include <algorithm>
#include <memory>

namespace {

bool IsExcluded(const RG<CGUID>& uids, const CGUID& uid) {
    return std::find(uids.begin(), uids.end(), uid) != uids.end();
}

constexpr int kLogNoViewingArea = 32252, kLogNoDatabase = 32235, kLogReportsKept = 32234,
              kLogReportNotReady = 32236, kLogLeftUnsaved = 32290;
constexpr NDcm::CTag kRelationMark{0x3109, 0x100C};

// The viewer's Save Data dialog behind the question the leave step asks.
class CSaveDataDialogQuestion : public ISaveDataQuestion {
public:
    CSaveDataDialogQuestion(CWnd* parent, bool readOnly) : m_dialog(parent, readOnly) {}
    void SetLabels(const CString& current, const RG<CString>& statuses) override {
        m_dialog.SetLabels(current, statuses);
    }
    void SetCaption(const CString& caption) override { m_dialog.SetCaption(caption); }
    void SetChangeFlags(unsigned long mask) override { m_dialog.SetChangeFlags(mask); }
    void SetPresentationStatesChanged(bool changed) override { m_dialog.SetPresentationStatesChanged(changed); }
    void SetNewKeyNotes(bool untitled) override { m_dialog.SetNewKeyNotes(untitled); }
    bool CanSkip() override { return m_dialog.CanSkip(); }
    int DoModal() override { return static_cast<int>(m_dialog.DoModal()); }
    unsigned long GetChangeFlags() const override { return m_dialog.GetChangeFlags(); }
    CString GetPresentationLabel() const override { return m_dialog.GetPresentationLabel(); }
    CString GetPresentationDescription() const override { return m_dialog.GetPresentationDescription(); }
    CString GetStatus() const override { return m_dialog.GetStatus(); }
    CString GetKeyNoteText() const override { return m_dialog.GetKeyNoteText(); }
    CDCodedItem GetKeyNoteLabel() const override { return m_dialog.GetKeyNoteLabel(); }

private:
    CDlgSaveData m_dialog;
};

// Holds the replaceable maker of the question. While it is empty, MakeQuestion falls back to the
// dialog.
NViewLeave::SaveDataFactory& Factory() {
    static NViewLeave::SaveDataFactory factory;
    return factory;
}

std::unique_ptr<ISaveDataQuestion> MakeQuestion(CWnd* parent, bool readOnly) {
    if (Factory()) return Factory()(parent, readOnly);
    return std::make_unique<CSaveDataDialogQuestion>(parent, readOnly);
}

// The time of one save, counted on "SaveStudies" as a failure unless done.
class CSaveStudiesTiming {
public:
    CSaveStudiesTiming() : m_counter(Counter()) {}
    // An early return from SaveStudies destroys the object without Done, and so counts as a
    // failure.
    ~CSaveStudiesTiming() {
        if (!m_done) m_counter->Failed();
    }
    CSaveStudiesTiming(const CSaveStudiesTiming&) = delete;
    CSaveStudiesTiming& operator=(const CSaveStudiesTiming&) = delete;
    void Done() {
        m_counter->Succeeded(m_timing.GetTiming());
        m_done = true;
    }

private:
    // Registered with the logger for the life of the process.
    static CGCounter* Counter() {
        static CGCounter* counter = new CGCounter(L"SaveStudies", false, true);
        return counter;
    }
    CGCounter* m_counter;
    bool m_done = false;
    CLogPerfCounter3 m_timing;
};

// Only the first active item is examined, and it speaks for the whole selection. Without items the
// answer is false.
bool IsFirstItemPACS() {
    RGR<IRisBase>& items = CViewModuleInfo::Instance()->GetActiveItems();
    return items.GetSize() > 0 && NLVSelectionUtils::IsPACSItem(items[0]);
}

// Changes that leave without a question are not lost unseen: what the
// studies held (new objects, reports, key notes...) is logged, with why.
void LogLeftUnsaved(const RG<CDStudy*>& studies, const wchar_t* why) {
    CUIDeskTop* desktop = CViewModuleInfo::Instance()->GetActiveDeskTop();
    CFindChanges finder(desktop ? desktop->GetViewingMgr() : nullptr,
                        CViewModuleInfo::Instance()->GetViewedPatients(nullptr), NViewLeave::ActiveReportArea());
    for (int i = 0; i < studies.GetSize(); ++i) finder.VisitStudy(studies[i]);
    // Marking a study as seen is no work of the user's. Left in the mask, it would cause a warning
    // for studies that were merely not seen before.
    const unsigned long changes = finder.GetChanges() & ~static_cast<unsigned long>(VC_MARK_SEEN);
    if (changes == 0) return;
    NGEventLog::LogIf(NGEventLog::Warning, kLogLeftUnsaved, [&] {
        CString mask;
        mask.Format(L"0x%lX", changes);
        return NGEventLog::CMessage(L"Viewing: the changes of the viewed studies (%1) are left unsaved without a "
                                    L"question (changes %2, reports among them: %3): %4")
               << studies.GetSize() << mask << ((changes & VC_REPORTS) ? L"yes" : L"no") << why;
    });
}

// Compares exactly, case included.
bool HoldsText(const RG<CString>& texts, const CString& text) {
    for (int i = 0; i < texts.GetSize(); ++i)
        if (texts[i] == text) return true;
    return false;
}

} // namespace

// ---- the change finder ----

bool CFindChanges::PreStudy(CDStudy* study) {
    // Taken from the active selection and not from the study visited, so it is the same for each
    // study of one pass.
    const bool pacs = IsFirstItemPACS();
    // Once false the flag is not computed again: a set of studies counts as read-only only while
    // each study visited so far is. One writable study among three is enough to clear it. A PACS
    // selection clears it without looking at the study.
    if (m_readOnly) m_readOnly = pacs ? false : CSaveModifiedStudies::IsStudyReadOnly(study, m_record);
    if (study->GetDataStatus() == NDcm::dataCreated) m_changes |= VC_NEW_OBJECTS;
    // The loaders are fetched only while the bit is still unset, and one changed group settles it
    // for the whole set. For a PACS selection the presentation states are not examined.
    if (!(m_changes & VC_PRESENTATION_STATES) && !pacs && m_manager) {
        RGR<IVContextLoader> loaders;
        m_manager->GetContextLoaders(&loaders, study->GetInstanceUID());
        for (const ref_ptr<IVContextLoader>& loader : loaders) {
            auto* group = dynamic_cast<CVPresentationStateGroup*>(loader.get());
            if (group && group->HasChanged()) {
                m_changes |= VC_PRESENTATION_STATES;
                break;
            }
        }
    }
    // A report the user changed and has not stored (states 1 and 2) is work of the study.
    if (!(m_changes & VC_REPORTS) && m_reports) {
        const int state = m_reports->GetReportState(study);
        if (state == 1 || state == 2) m_changes |= VC_REPORTS;
    }
    // A study created here has no stored status to update, so it is left out. Any summary status
    // other than exactly "SEEN", an empty one included, sets the bit.
    if (study->GetDataStatus() != NDcm::dataCreated && study->GetSummaryStatus() != L"SEEN") m_changes |= VC_MARK_SEEN;
    return true;
}

bool CFindChanges::PreSeries(CDSeries* series) {
    if (series->GetDataStatus() == NDcm::dataCreated) m_changes |= VC_NEW_OBJECTS;
    return true;
}

bool CFindChanges::OnImage(CDImage* image) {
    if (image->GetDataStatus() == NDcm::dataCreated) m_changes |= VC_NEW_OBJECTS;
    return true;
}

bool CFindChanges::OnStructuredReport(CDStructuredReport* report) {
    if (report->GetDataStatus() == NDcm::dataCreated) m_changes |= VC_REPORTS;
    return true;
}

bool CFindChanges::OnKeyNote(CDKeyNote* note) {
    // A new note without content is not a change, so it does not bring up the question by itself.
    if (note->GetDataStatus() == NDcm::dataCreated && !note->IsEmpty()) m_changes |= VC_KEY_NOTE;
    return true;
}

bool CFindChanges::OnOtherIOD(CDOtherIOD* object) {
    // Wider than the other visits: any status but unchanged counts here, not just newly created
    // objects.
    if (object->GetDataStatus() != NDcm::dataUnchanged)
        m_changes |= dynamic_cast<CDStructuredReport*>(object) ? VC_REPORTS : VC_OTHER_OBJECT;
    return true;
}

namespace NViewLeave {

void SetSaveDataFactory(SaveDataFactory factory) { Factory() = std::move(factory); }

// Both the module's own permission and the user's right to modify studies are needed.
bool MayModifyStudies() {
    return CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::SaveChanges) &&
           CPrincipalPermission::StudyModifier().Demand();
}

// Works for a study without a patient too: the name is then empty and the substitute text is
// returned, so a caption is not left without a name.
CString CaptionName(CDStudy* study) {
    CDPatient* patient = study->GetPatient();
    const CString name =
        NVevavAzo::GetDisplayString(NDcm::tagPatientName, patient ? patient->GetPatientName() : CString());
    if (!name.IsEmpty()) return name;
    CString substitute;
    NUi::LoadStringW(NViewRes::kTextNoPatientName, &substitute);
    return substitute;
}

CReportArea* ActiveReportArea() {
    auto* viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    return viewer ? viewer->GetReportArea() : nullptr;
}

EMultiStudySaveMode ReadMultiStudySaveMode() {
    // The position in this list is cast to EMultiStudySaveMode, so the two orders must stay in
    // step: "SEQUENTIAL" at index 3 becomes the mode with value 3. The null ends the loop. A value
    // not found gives AllCombined.
    static const wchar_t* const kOptions[] = {L"ALLCOMBINED", L"MOSTRECENTONLY", L"NONE", L"SEQUENTIAL", nullptr};
    CString value;
    CViewModuleInfo::Instance()->GetKeyModu().GetOption(L"MultiStudySaveMode", &value, L"ALLCOMBINED", kOptions);
    for (int i = 0; kOptions[i]; ++i)
        if (value == kOptions[i]) return EMultiStudySaveMode(i);
    return AllCombined;
}

bool LeaveViewedStudies(const CSpecialCommand* command, bool automation) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CUIDeskTop* desktop = info->GetActiveDeskTop();
    CViewedPatients* record = info->GetViewedPatients(nullptr);
    // Without a viewer desktop there is nothing on show to leave.
    if (!record) return true;
    RG<CDStudy*> studies;
    record->GetStudies(&studies);
    if (studies.IsEmpty()) {
        // Released even without studies, because the record can hold other things, such as an
        // origin lock.
        record->Release();
        return true;
    }
    // True from WaitForImport means that the user wants to wait, so the leave stops here before
    // anything is saved or closed. Automation skips the question.
    if (!automation && WaitForImport(desktop, record)) return false;
    if (!SaveOnLeave(studies, command, automation)) return false;
    // The empty selection goes out while the studies still exist, so observers can let go of them
    // before the release.
    if (CUIViewingMgr* manager = desktop ? desktop->GetViewingMgr() : nullptr)
        manager->TSubject<CUIMsgSelectStudy>::NotifyObservers(CUIMsgSelectStudy{});
    // The reports go before their studies do: the reporter would hold them past their release.
    if (CReportArea* reports = ActiveReportArea(); reports && !reports->RemoveAllReports())
        NGEventLog::LogIf(NGEventLog::Warning, kLogReportsKept, [] {
            return NGEventLog::CMessage(L"Save Old studies could not remove all reports, as reports.dll was not loaded.");
        });
    // The list holds plain pointers to studies of the record. It is emptied first so that none of
    // them is left over after the release.
    studies.RemoveAll();
    record->Release();
    return true;
}

// Applies the checks common to all modes, then splits the studies into one or more calls of
// SaveStudies. A single study goes straight there, whatever mode is set.
bool SaveOnLeave(const RG<CDStudy*>& studies, const CSpecialCommand* command, bool automation) {
    CUIDeskTop* desktop = CViewModuleInfo::Instance()->GetActiveDeskTop();
    CUIViewingArea* area = desktop ? desktop->GetViewingArea() : nullptr;
    if (!area) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoViewingArea, [] {
            return NGEventLog::CMessage(L"There is no valid viewing area available, so cannot save study changes");
        });
        if (!automation) NUIWndUtils::MessageBoxW(NViewRes::kTextSaveFailed, NViewRes::kCaptionSave);
        return true;
    }
    // The viewing area can refuse, and it is asked before the first save so that a refusal leaves
    // the studies unchanged.
    if (!area->OnLoadStudies(nullptr)) return false;
    if (studies.IsEmpty()) return true;
    if (!MayModifyStudies()) {
        LogLeftUnsaved(studies, L"the user may not save changes of studies");
        return true;
    }
    if (studies.GetSize() == 1) return SaveStudies(studies, CString(), command, automation);

    switch (ReadMultiStudySaveMode()) {
    case None:
        LogLeftUnsaved(studies, L"\"MultiStudySaveMode\" is \"NONE\"");
        return true;
    case Sequential:
        // One question per study, with its place in the caption, such as 2 of 3. A cancel at the
        // third study stops the leave, but what was saved for the first two stays saved.
        for (int i = 0; i < studies.GetSize(); ++i) {
            RG<CDStudy*> one;
            one.Add(studies[i]);
            const CString caption = CUIMsgStr(NViewRes::kCaptionOneOfSeveral, 3)
                                    << (i + 1) << studies.GetSize() << CaptionName(studies[i]);
            if (!SaveStudies(one, caption, command, automation)) return false;
        }
        return true;
    // A study without a readable date is passed over. With equal dates the earlier one in the list
    // wins, as only a strictly later date replaces it. If none has a date, the first study is
    // taken.
    case MostRecentOnly: {
        CDStudy* chosen = nullptr;
        COleDateTime latest;
        for (int i = 0; i < studies.GetSize(); ++i) {
            COleDateTime when;
            if (!studies[i]->GetDateTime(&when)) continue;
            if (!chosen || when.m_dt > latest.m_dt) {
                chosen = studies[i];
                latest = when;
            }
        }
        if (!chosen) chosen = studies[0];
        RG<CDStudy*> one;
        one.Add(chosen);
        return SaveStudies(one, CUIMsgStr(NViewRes::kCaptionMostRecent, 1) << CaptionName(chosen), command,
                           automation);
    }
    case AllCombined:
        break;
    }
    return SaveStudies(studies, CString(), command, automation);
}

// Gathers the changes, settles through a question or a command which of them to keep, then saves.
// Returns false when the user cancels, a command's status is not possible or a save fails; the
// caller then keeps the studies open.
bool SaveStudies(const RG<CDStudy*>& studies, const CString& caption, const CSpecialCommand* command,
                 bool automation) {
    if (!MayModifyStudies()) return true;
    // Cancel keeps the user in the studies, No leaves without saving, and only Yes goes on to the
    // save.
    const int reports = CheckReports(studies, automation);
    if (reports == NViewRes::kIdCancel) return false;
    if (reports == NViewRes::kIdNo) return true;
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CViewedPatients* record = info->GetViewedPatients(nullptr);
    if (!record) return false;
    CUIWaitCursor wait;

    // Starts with nothing but the seen mark. If no question is needed below, that is all SaveAll
    // has to carry out.
    CSaveModifiedStudies saver(studies, VC_MARK_SEEN);
    CUIDeskTop* desktop = info->GetActiveDeskTop();
    CUIViewingMgr* manager = desktop ? desktop->GetViewingMgr() : nullptr;
    CUIViewingArea* area = desktop ? desktop->GetViewingArea() : nullptr;
    RG<CGUID> excluded;
    // Studies collected here take no part in the common status list, and SetStatus receives them
    // so that it can leave them out.
    CollectMarkedStudies(&excluded);
    CLVSaveContexts contexts(area, nullptr);
    CFindChanges finder(manager, record, ActiveReportArea());
    for (int i = 0; i < studies.GetSize(); ++i) {
        finder.VisitStudy(studies[i]);
        contexts.AddStudy(studies[i]);
    }
    // A second source for presentation states: the finder looks at the loaders of the viewing
    // manager, this at the contexts of the viewing area. Either one sets the bit.
    const bool contextsChanged = contexts.HasChanged();
    unsigned long mask = finder.GetChanges();
    if (contextsChanged) mask |= VC_PRESENTATION_STATES;

    RG<CString> statuses;
    CString current;
    GetCommonStatuses(studies, excluded, &statuses, &current);
    // Kept because a command may replace current below. Later it shows whether the status chosen
    // really differs from what the studies had.
    const CString own = current;
    bool commandStatus = false;
    if (command) {
        CString mixed;
        NUi::LoadStringW(NViewRes::kTextMixedStatus, &mixed);
        // A command without a new status keeps the statuses, as the mixed-status entry does.
        if (!command->GetNewStatus().IsEmpty() && command->GetNewStatus().CompareNoCase(mixed) != 0) {
            current = command->GetNewStatus();
            // The statuses are display texts at this point, so the command's status has to match
            // one of them exactly. It is rejected before anything has been saved.
            if (!HoldsText(statuses, current)) {
                NUIWndUtils::MessageBoxW(CUIMsgStr(NViewRes::kTextStatusNotPossible, 1) << current,
                                         NViewRes::kCaptionStatusNotPossible, NViewRes::kMbOk,
                                         NViewLoad::GetMainWindow());
                return false;
            }
            mask |= VC_NEW_STATUS;
            commandStatus = true;
        }
    } else if (statuses.GetSize() > 1) {
        // A choice of statuses is offered even when nothing else changed, so two possible statuses
        // are enough to bring up the question.
        mask |= VC_NEW_STATUS;
    }

    std::unique_ptr<CSaveStudiesTiming> timing;
    // A mask of 0 or just VC_MARK_SEEN, with at most one status, needs no question: the block is
    // skipped and SaveAll runs with the saver's initial flags. A status set by a command gets in
    // through the mask even when it is the only one possible.
    if ((mask != 0 && mask != VC_MARK_SEEN) || statuses.GetSize() > 1) {
        std::unique_ptr<ISaveDataQuestion> dialog = MakeQuestion(NViewLoad::GetMainWindow(), finder.IsReadOnly());
        dialog->SetLabels(current, statuses);
        dialog->SetCaption(caption);
        dialog->SetChangeFlags(mask);
        dialog->SetPresentationStatesChanged(contextsChanged);
        dialog->SetNewKeyNotes(HasUntitledKeyNotes(studies));
        int answer = NViewRes::kIdYes;
        bool shown = false;
        // A question that can be skipped counts as No, which still keeps the seen mark. Otherwise
        // the user is asked, unless a command brings its own save behaviour.
        if (dialog->CanSkip()) {
            answer = NViewRes::kIdNo;
        } else if (!command || command->GetSaveBehaviour() == CSpecialCommand::SAVE_ASK) {
            answer = dialog->DoModal();
            shown = true;
        } else
            answer = command->GetSaveBehaviour() == CSpecialCommand::SAVE_NONE ? NViewRes::kIdNo : NViewRes::kIdYes;
        if (answer == NViewRes::kIdYes) {
            // Read from the question even if it was not shown; it then returns its flags without
            // any input from the user.
            unsigned long changes = dialog->GetChangeFlags();
            // The dialog counts a status as chosen when it differs from the one it offered. A command's status
            // offered in place of the studies' own is a change of its own: kept and saved, it is set.
            if (shown && commandStatus && dialog->GetStatus() != own && HoldsText(statuses, dialog->GetStatus()))
                changes |= VC_NEW_STATUS;
            saver.SetChanges(changes);
            // Started after the answer, so the time the user spends in the dialog is not measured.
            // A failed save below returns early and counts as a failure.
            timing = std::make_unique<CSaveStudiesTiming>();
            if (!saver.SavePresentationStates(&contexts, dialog->GetPresentationLabel(),
                                              dialog->GetPresentationDescription()))
                return false;
            // A dialog not shown chose nothing: the status is the one offered (or the command's).
            saver.SetStatus(shown ? dialog->GetStatus() : current, excluded);
            saver.UpdateKeyNotes(dialog->GetKeyNoteLabel(), dialog->GetKeyNoteText());
            saver.FinishReports();
            saver.NotifyRis();
        } else if (answer == NViewRes::kIdNo) {
            // Declining the save drops the user's changes but not the seen mark, provided the
            // finder found one to set.
            saver.SetChanges(finder.GetChanges() & VC_MARK_SEEN);
        } else {
            return false;
        }
    }

    // Reached after Yes, after No and without a question; only the flags held by the saver differ.
    // The argument tells it whether the record holds an origin lock.
    if (!saver.SaveAll(record->GetOriginLock() != nullptr)) {
        NUIWndUtils::MessageBoxW(NViewRes::kTextSaveFailed, NViewRes::kCaptionSave, NViewRes::kMbIconWarning,
                                 NViewLoad::GetMainWindow());
        return false;
    }
    // There is a timing only after a Yes, so leaving without saving counts neither as success nor
    // as failure.
    if (timing) timing->Done();
    for (int i = 0; i < studies.GetSize(); ++i)
        CAuditTrail::Instance()->Write(
            CAuditTrailMessage(AUDIT_STUDY_MODIFIED, L"Study modified", studies[i]->GetInstanceUID().ToString()));
    return true;
}

// Answers as a message box would: Yes to save, No to leave without saving, Cancel to stay. The
// database is checked first, then the reports.
int CheckReports(const RG<CDStudy*>& studies, bool automation) {
    CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients(nullptr);
    const bool originLock = record && record->GetOriginLock();
    for (int i = 0; i < studies.GetSize(); ++i) {
        // A study without a path needs no database client, so a missing connection does not matter
        // for it.
        if (studies[i]->GetPath().IsEmpty()) continue;
        if (CSaveModifiedStudies::GetDBClientForStudy(studies[i], originLock)) continue;
        NGEventLog::LogIf(NGEventLog::Error, kLogNoDatabase, [] {
            return NGEventLog::CMessage(L"Viewing: Save data: cannot establish connection with local database");
        });
        // Nobody can answer a box during automation, so the studies are left without saving.
        if (automation) return NViewRes::kIdNo;
        // OK accepts leaving without a save and therefore becomes No. The first study without a
        // connection decides, so the user is asked once and not per study.
        return NUIWndUtils::MessageBoxW(NViewRes::kTextNoDatabase, NViewRes::kCaptionSave,
                                        NViewRes::kMbOkCancel | NViewRes::kMbIconWarning) == NViewRes::kIdOk
                   ? NViewRes::kIdNo
                   : NViewRes::kIdCancel;
    }
    CReportArea* reports = ActiveReportArea();
    if (!reports) return NViewRes::kIdYes;
    // A report being written holds the leave up; asking for one makes it the current report.
    for (int i = 0; i < studies.GetSize(); ++i) {
        if (!reports->SetActiveStudy(studies[i]) || reports->IsReadyToLeave(studies[i])) continue;
        NGEventLog::LogIf(NGEventLog::Information, kLogReportNotReady,
                          [] { return NGEventLog::CMessage(L"Viewing: Save data: report is not ready to leave"); });
        // The report that is not ready stays the current one, so the user returns to the one that
        // needs attention. When all are ready, the line after the loop makes the first study
        // current again.
        return NViewRes::kIdCancel;
    }
    if (!studies.IsEmpty()) reports->SetActiveStudy(studies[0]);
    return NViewRes::kIdYes;
}

// Intersects the possible new statuses of the studies not excluded. If the first allows X, Y and Z
// and the second Y and Z, the result is Y and Z; if their present states differ, the mixed-status
// text is put in front, giving three entries. With no study left it returns false and leaves both
// outputs untouched.
bool GetCommonStatuses(const RG<CDStudy*>& studies, const RG<CGUID>& excluded, RG<CString>* statuses,
                       CString* current) {
    RG<CDStudy*> kept;
    for (int i = 0; i < studies.GetSize(); ++i)
        if (!IsExcluded(excluded, studies[i]->GetInstanceUID())) kept.Add(studies[i]);
    if (kept.IsEmpty()) return false;
    CDStudyStateProvider first(kept[0], 2);
    if (!first.GetPossibleNewStates(statuses)) return false;
    *current = first.GetStudyState();
    bool shared = true;
    for (int i = 1; i < kept.GetSize(); ++i) {
        CDStudyStateProvider state(kept[i], 2);
        RG<CString> possible;
        if (!state.GetPossibleNewStates(&possible)) return false;
        // Runs backwards so that a removal does not shift entries still to be tested.
        for (int j = statuses->GetSize() - 1; j >= 0; --j)
            if (!HoldsText(possible, (*statuses)[j])) statuses->RemoveAt(j);
        if (state.GetStudyState() != *current) shared = false;
    }
    // Translated only after the comparison, which works on the stored values. From here on callers
    // see display texts.
    for (int j = 0; j < statuses->GetSize(); ++j)
        (*statuses)[j] = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, (*statuses)[j]);
    if (!shared) {
        CString mixed;
        NUi::LoadStringW(NViewRes::kTextMixedStatus, &mixed);
        statuses->InsertAt(0, mixed);
        *current = mixed;
    } else {
        *current = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, *current);
    }
    return true;
}

// A new note without a coding scheme in its label counts as untitled. Empty notes are ignored, as
// they are in CFindChanges::OnKeyNote.
bool HasUntitledKeyNote(CDStudy* study) {
    for (int i = 0; i < study->GetKeyNoteCount(); ++i) {
        CDKeyNote* note = study->GetKeyNote(i);
        if (note->GetDataStatus() == NDcm::dataCreated && note->GetLabel().m_codingSchemeDesignator.IsEmpty() &&
            !note->IsEmpty())
            return true;
    }
    return false;
}

bool HasUntitledKeyNotes(const RG<CDStudy*>& studies) {
    for (int i = 0; i < studies.GetSize(); ++i)
        if (HasUntitledKeyNote(studies[i])) return true;
    return false;
}

// Collects the studies carrying the relation mark so that a new status passes them by. Two marked
// out of three gives those two; three out of three gives an empty list, since otherwise no study
// would be left to take a status.
void CollectMarkedStudies(RG<CGUID>* uids) {
    uids->RemoveAll();
    bool allMarked = true;
    for (const ref_ptr<IRisBase>& item : CViewModuleInfo::Instance()->GetActiveItems()) {
        auto* entry = item->GetItemType() == RIS_ITEM_WORKLISTITEM ? dynamic_cast<IRisWorkListItem*>(item.get())
                                                                    : nullptr;
        if (!entry) {
            // An item that is not a worklist entry counts as unmarked, so its presence keeps the
            // collected list from being emptied at the end.
            allMarked = false;
            continue;
        }
        RG<unsigned long> tags;
        NLVSelectionUtils::GetStudyTags(&tags, nullptr);
        RGR<IRisStudy> studies;
        NLVSelectionUtils::GetStudies(&studies, entry, tags, CViewCommandHandler::Instance()->IsPriorViewEnabled());
        for (const ref_ptr<IRisStudy>& study : studies) {
            if (!study->GetDcmSet().GetString(kRelationMark).IsEmpty())
                uids->Add(CGUID(study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID)));
            else
                allMarked = false;
        }
    }
    if (allMarked) uids->RemoveAll();
}

// Returns true when the leave must wait. The last import added is looked at first, and the user is
// asked about the first unfinished one found, so there is at most one question however many are
// running.
bool WaitForImport(CUIDeskTop* desktop, CViewedPatients* record) {
    if (!record) return false;
    for (int i = record->GetImportCount() - 1; i >= 0; --i) {
        ref_ptr<CViewCommandImport> import = record->GetImport(i);
        if (!import || import->IsFinished()) continue;
        // An import that ended, failed or cancelled, has nothing left to wait for.
        if (const std::unique_ptr<CGCmdState> state = import->CloneState();
            state && (state->GetState() == CMD_FINISHED || state->GetState() == CMD_CANCELED))
            continue;
        CUIMessageBoxShift box(NViewLoad::GetMainWindow(), CUIMsgStr(NViewRes::kTextWaitForImport, 0),
                               CUIMsgStr(NViewRes::kCaptionWaitForImport, 0),
                               NViewRes::kMbYesNo | NViewRes::kMbIconWarning, true,
                               &CViewModuleInfo::Instance()->GetKeyUser(), L"WaitForImport");
        // No means staying with the studies. With any other answer the viewer desktop first
        // releases its viewed items, then the leave goes on although the import is unfinished.
        if (box.DoModal() == NViewRes::kIdNo) return true;
        if (auto* viewer = dynamic_cast<CViewDeskTop*>(desktop)) viewer->ReleaseViewedItems();
        return false;
    }
    return false;
}

} // namespace NViewLeave
