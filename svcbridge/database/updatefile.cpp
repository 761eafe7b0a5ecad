// Writing a changed study as an update folder beside the caller's work and
// handing it to the local database service.
#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/guidgen.h"
#include "caseshelf/savestrategy.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "svcbridge/database/localclient.h"

namespace {

void LogError(int id, NGEventLog::CMessage message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

// The folder the study was loaded from: its own path, else found from the
// file of its first image or report.
CString StudyFolder(const CDStudy& study) {
    CString folder = study.GetPath();
    if (folder.IsEmpty() && study.GetSeriesCount() > 0 && study.GetSeries(0)->GetImageCount() > 0)
        folder = NGFileUtils::GetParent(
            NGFileUtils::GetParent(NGFileUtils::GetParent(study.GetSeries(0)->GetImage(0)->GetURL())));
    if (folder.IsEmpty() && study.GetStructuredReportCount() > 0)
        folder = NGFileUtils::GetParent(NGFileUtils::GetParent(study.GetStructuredReport(0)->GetURL()));
    return folder;
}

} // namespace

CString CSDB_Local_Client::GetUpdateFolderPath(const CDStudy* study, const CString& folder) {
    if (!study) return CString();
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_FILE);
    if (!uid.IsValid()) {
        LogError(11133, NGEventLog::CMessage(L"Could not create new UID for file"));
        return CString();
    }
    // The service runs on this computer, so the study folder is always
    // local and the caller's folder always acceptable once the study has one.
    if (StudyFolder(*study).IsEmpty()) return CString();
    const CString candidate = NGFileUtils::GetNormalizedPath(folder);
    if (candidate.IsEmpty() || !NGFileUtils::IsDirectory(NGFileUtils::GetParent(candidate))) return CString();
    return candidate + L"/" + uid.ToString();
}

bool CSDB_Local_Client::UpdateData(CDStudy* study, CString folder, unsigned long mask) {
    if (!IsLocal()) return false;
    CWaitCursorScope cursor(GetWaitCursor());
    const CString path = GetUpdateFolderPath(study, folder);
    if (path.IsEmpty()) {
        LogError(11135, NGEventLog::CMessage(L"Could not create update filename"));
        return false;
    }
    NCaseShelf::CSaveStrategy saver(path, NCaseShelf::CSaveStrategy::typeChange, CString());
    saver.SetMask(CBitMaskT<NDDicomIOD::EType>::FromBits(mask));
    if (!saver.SaveStudy(*study, nullptr, COstrelTick())) {
        LogError(11136, NGEventLog::CMessage(L"Could not create update file"));
        return false;
    }
    if (!UpdateData(study->GetInstanceUID(), path)) {
        LogError(11137, NGEventLog::CMessage(L"%1: could not update file") << path);
        return false;
    }
    return true;
}
