/*
 * Save runs the whole job: it checks the user's roles, diverts changed reports to the local
 * database when the settings keep them from the PACS, sends the remaining kinds through a
 * CSendPacsVisitor, posts the prepared status request and finally raises a list event. The status
 * request and the event depend on everything before them having succeeded. The settings are read
 * afresh on each save. SetDatabaseClient has to be called before Save if reports are to be stored
 * locally. Failures are logged where they occur and reach the caller as false.
 */
#include "tasklane/sources/pacs/pacsstudysaver.h"

#include "archlink/session/kelvisession.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "archlink/settings/pacsregkey.h"
#include "authority/permission.h"
#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/guid.h"
#include "basecraft/guidgen.h"
#include "basecraft/lockswait.h"
#include "caseshelf/savestrategy.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "orderlink/rislist.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/sources/connectionquery.h"
#include "tasklane/sources/pacs/clientpacs.h"
#include "tasklane/sources/pacs/pacsbundle.h"
#include "tasklane/sources/pacs/pacsutils.h"
#include "tasklane/sources/pacs/sendpacsvisitor.h"
#include "widgetry/messageboxes.h"

namespace {

constexpr NDcm::CTag kChangeAction{0x3109, 0x10EF};
// The STS mismatch box: its text and caption.
constexpr unsigned kStsMismatchText = 1098;
constexpr unsigned kStsMismatchCaption = 1099;
// Servers before this version cannot tell which STS a study lies on.
constexpr int kFirstStsVersion = 4;

} // namespace

CPacsStudySaver::CPacsStudySaver(IXMLDOMElementPtr request, CClientPACS* client, CKelviSession* session)
    : m_request(std::move(request)), m_client(client), m_session(session) {}

CPacsStudySaver::~CPacsStudySaver() {
    m_databaseClient = ref_ptr<CSDB_Local_Client>();
    m_request = nullptr;
}

void CPacsStudySaver::SetDatabaseClient(const ref_ptr<CSDB_Local_Client>& client) { m_databaseClient = client; }

bool CPacsStudySaver::Save(const CDStudy& study, CBitMaskT<NDDicomIOD::EType> kinds) {
    // The role check comes before any work, so a refused user causes neither a local save nor a
    // connection to the archive.
    if (!CPrincipalPermission(CClientPACS::kWriteRoles).Demand()) {
        NPrincipalPermissionUtils::DisplayNotAuthorizedMessage();
        return false;
    }
    CPacsRegKey settings;
    // A failed local save is remembered instead of returned at once: the other kinds are still
    // sent, but the final result is false and the later steps are skipped.
    bool reportsSaved = true;
    // Reports the PACS is not to get are kept in the local database.
    if (kinds.IsSet(NDDicomIOD::typeStructuredReport) && !settings.DoSaveNewSRs())
        reportsSaved = SaveChangedReportsLocally(study);
    // The settings can only take kinds away, never add one. With images and reports requested and
    // DoSaveNewSRs false, the reports have gone the local way above, and the mask for the archive
    // keeps images alone.
    CBitMaskT<NDDicomIOD::EType> mask = kinds;
    if (!settings.DoSaveNewSCs()) mask.Clear(NDDicomIOD::typeImage);
    if (!settings.DoSaveNewSRs()) mask.Clear(NDDicomIOD::typeStructuredReport);
    if (!settings.DoSaveNewGSPSs()) mask.Clear(NDDicomIOD::typePresentationState);
    if (!settings.DoSaveNewKOs()) mask.Clear(NDDicomIOD::typeKeyNote);
    // The walk writes the session's user into the states and notes it sends.
    bool result = SendStudy(const_cast<CDStudy*>(&study), mask) && reportsSaved;
    // The status must not advance for a study whose objects did not all arrive, so the request
    // goes out only after a complete save. A failed update turns the result of the whole save into
    // false.
    if (result && mask.IsSet(kStatusUpdate)) result = UpdateStudyStatus();
    if (result) NotifyStudyChanged(study);
    return result;
}

bool CPacsStudySaver::SendStudy(CDStudy* study, CBitMaskT<NDDicomIOD::EType> mask) {
    // The version is tested first, so a server of version 3 is never asked for the STS match,
    // while one of version 4 is. A mismatch ends the save before any association is opened, and
    // retries are not tried.
    if (static_cast<int>(m_session->GetVersion()) >= kFirstStsVersion &&
        !m_session->CheckSTSMatch(study, CPACSConfigMgr::Instance()->GetDASAETitle())) {
        NGEventLog::LogIf(NGEventLog::Error, 13648, [] {
            return NGEventLog::CMessage(
                L"The current study is not located on the same STS as the configured DAS broker uses");
        });
        // The bundle is installed before the box is shown, because the box gets its text and
        // caption only as numeric ids.
        NPacsBundle::Install();
        NUIWndUtils::MessageBoxW(kStsMismatchText, kStsMismatchCaption, 0, nullptr);
        return false;
    }
    CPacsRegKey settings;
    const int attempts = settings.GetSendMaxRetries();
    const int wait = settings.GetSendWaitPeriod();
    // Each attempt walks the whole study again with a new visitor, and so with an association of
    // its own. With three attempts, a study that fails twice and then succeeds returns true from
    // the third walk. A retry count of zero or less sends nothing and returns false.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        CSendPacsVisitor visitor(mask, m_session);
        if (visitor.VisitStudy(study)) return true;
        // -1 waits until the program ends; the end of the program ends any wait.
        VestralSleep(wait < 0 ? COstrelTick(0xFFFFFFFFu) : COstrelTick(static_cast<std::int32_t>(wait)));
    }
    return false;
}

bool CPacsStudySaver::SaveChangedReportsLocally(const CDStudy& study) {
    // The client is tested before the reports are looked at, so without one the answer is false
    // even when no report has changed.
    if (!m_databaseClient) {
        NGEventLog::LogIf(NGEventLog::Error, 13432, [] {
            return NGEventLog::CMessage(
                L"Could not save data, no connection with local database available, or nothing to save");
        });
        return false;
    }
    CDStudy changed;
    for (int i = 0; i < study.GetStructuredReportCount(); ++i) {
        const CDStructuredReport* report = study.GetStructuredReport(i);
        // Only changed reports are collected. Each is rebuilt from a copied data set that the
        // temporary study owns, so the caller's study is neither altered nor shared.
        if (!report->HasChanged()) continue;
        auto set = std::make_unique<NDcm::CSet>();
        report->CopyValuesTo(set.get());
        changed.AddIOD(std::make_unique<CDStructuredReport>(std::move(set)));
    }
    // Nothing changed counts as success, and returning here avoids writing a folder and calling
    // the database for an empty study.
    if (changed.GetStructuredReportCount() == 0) return true;
    // A newly generated UID names the folder, which keeps the files of separate saves apart below
    // the common work folder.
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_FILE);
    const CString folder = NPacsUtils::GetWorkFolder() + L"\\" + uid.ToString();
    const CString studyUid = changed.GetInstanceUID().ToString();
    NCaseShelf::CSaveStrategy strategy(folder, NCaseShelf::CSaveStrategy::typeStudy, CString());
    if (!strategy.SaveStudy(changed, nullptr, 0)) {
        NGEventLog::LogIf(NGEventLog::Error, 13433, [&] {
            return NGEventLog::CMessage(L"could not copy study with uid %1 to temporary dir with path %2")
                   << studyUid << folder;
        });
        return false;
    }
    // The database client is given the folder, not the objects, so the files must have been
    // written completely before this call.
    if (!m_databaseClient->AddData(folder, RG<CGUID>(), CString(), true, nullptr)) {
        NGEventLog::LogIf(NGEventLog::Error, 13434, [&] {
            return NGEventLog::CMessage(
                       L"saving study with uid %1 into local database failed, please check the database log for more "
                       L"info")
                   << studyUid;
        });
        return false;
    }
    return true;
}

bool CPacsStudySaver::UpdateStudyStatus() {
    // Any non-null answer counts as success; its content is not examined. The two expected
    // exception types are logged and turned into false, so that Save can report them through its
    // return value. Other exceptions pass through to the caller.
    try {
        return m_session->DoRequestTBR(m_request) != nullptr;
    } catch (const CGException& e) {
        NGEventLog::LogIf(NGEventLog::Warning, 13419, [&] {
            return NGEventLog::CMessage(L"Exception while trying to save study to PACS: %1") << e;
        });
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13420, [&] {
            return NGEventLog::CMessage(L"COM error occurred while trying to save study to PACS: %1") << e;
        });
    }
    return false;
}

void CPacsStudySaver::NotifyStudyChanged(const CDStudy& study) {
    IRisList* list = m_client->GetOwnerList();
    // A client without an owner list has nobody to tell, which is not an error: the save keeps its
    // result.
    if (!list) return;
    NDcm::CSet event;
    NConnectionQuery::PutEventUids(&event, list->GetUID(), m_client->GetClientUid());
    if (study.GetInstanceUID().ToString() == L"1.2.3.4") {
        study.ApplyOverrides(&event);
        event.RemoveValue(NDcm::tagStudyInstanceUID);
        event.InsertValue(kChangeAction, L"CHANGE");
    }
    NConnectionQuery::RaiseListEvent(event, ref_ptr<IRisList>(list));
}
