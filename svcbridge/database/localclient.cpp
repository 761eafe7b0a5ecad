#include "svcbridge/database/localclient.h"

#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "caseshelf/loadstrategy.h"
#include "modelcore/patient.h"
#include "svcbridge/generated/dbmessages.h"

namespace {

constexpr int kOriginTextLimit = 1024;

// The two-digit (or, for the year, four-digit) number at pos; 0 when it lies
// beyond the text or is no number.
int Number(const CString& text, int pos, int digits) {
    if (pos + digits > text.GetLength()) return 0;
    int value = 0;
    for (int i = pos; i < pos + digits; ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9') return 0;
        value = value * 10 + (c - L'0');
    }
    return value;
}

void PutUids(const RG<CGUID>& uids, CD_OSTREL_VM<CD_OSTREL_UI>* list) {
    for (const CGUID& uid : uids) list->Add(std::make_unique<CD_OSTREL_UI>(uid.ToString()));
}

void TakeNames(const CDMOD_RetCompressQuery_01& reply, RG<CString>* names, CString* name) {
    names->RemoveAll();
    for (int i = 0; i < reply.m_names.GetSize(); ++i) names->Add(reply.m_names[i]->GetText());
    *name = reply.m_name.GetText();
}

} // namespace

CSDB_Local_Client::CSDB_Local_Client(const CString& name, ISWaitCursor* target)
    : CSDB_QR_Client(name, target, L"Database Service Protocol: Local") {
    SetProtocolName(L"OSTREL-DBS-LOCAL");
}

CSDB_Local_Client::~CSDB_Local_Client() = default;

COleDateTime CSDB_Local_Client::ParseLockTime(const CString& dateTime) {
    CString text = dateTime;
    text.Remove(L':');
    const int year = Number(text, 0, 4), month = Number(text, 4, 2), day = Number(text, 6, 2);
    const int hour = Number(text, 8, 2), minute = Number(text, 10, 2), second = Number(text, 12, 2);
    COleDateTime time(year, month, day, hour, minute, second);
    // Fields the date type would carry over (the 31st of April) are no moment.
    if (time.GetStatus() != COleDateTime::valid || time.GetYear() != year || time.GetMonth() != month ||
        time.GetDay() != day || time.GetHour() != hour || time.GetMinute() != minute || time.GetSecond() != second)
        time.SetStatus(COleDateTime::invalid);
    return time;
}

bool CSDB_Local_Client::GetWriteLock(CGUID study, CString identification, EDB_LockType type, EDB_LockResult* result,
                                     EDBError* error, CString* user, CString* computer, COleDateTime* time) {
    CDMOD_GetWriteLock_03 request;
    request.m_studyInstanceUid = study.ToString();
    request.m_requester = identification;
    request.m_userName = user->IsEmpty() ? NGUserInfo::GetUserNameW() : *user;
    request.m_computerName = NGUserInfo::GetComputerNameW();
    request.m_lockType = static_cast<std::uint32_t>(type);
    // The service's own answer is read even when the exchange failed: then
    // the reply keeps its empty values and tells of no holder.
    auto take = [&](const auto& reply, EDBError replyError) {
        *result = static_cast<EDB_LockResult>(reply.m_result.GetValue());
        *error = replyError;
        *user = reply.m_userName.GetText();
        *computer = reply.m_computerName.GetText();
        *time = ParseLockTime(reply.m_dateTime.GetText());
        return reply.m_success.GetValue() != 0;
    };
    if (GetProtocolVersionCommon() < 4) {
        CDMOD_RetWriteLock_03 reply;
        SendAndReceiveMsg(request, &reply);
        return take(reply, kDBErrorNone);
    }
    CDMOD_RetWriteLock_04 reply;
    SendAndReceiveMsg(request, &reply);
    return take(reply, static_cast<EDBError>(reply.m_error.GetValue()));
}

bool CSDB_Local_Client::ReleaseWriteLock(CGUID study) {
    CDMOD_ReleaseWriteLock_01 request;
    request.m_studyInstanceUid = study.ToString();
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::GetOriginLock(CString aeTitle, CString hostName, CString identification, EDBError* error,
                                      CString* user, CString* computer, COleDateTime* time) {
    CDMOD_SetOriginLock_01 request;
    request.m_aeTitle = aeTitle.Left(kOriginTextLimit);
    request.m_hostName = hostName.Left(kOriginTextLimit);
    request.m_lock = 1u;
    request.m_requester = identification;
    request.m_userName = NGUserInfo::GetUserNameW();
    request.m_computerName = NGUserInfo::GetComputerNameW();
    CDMOD_RetOriginLock_02 reply;
    SendAndReceiveMsg(request, &reply);
    *error = static_cast<EDBError>(reply.m_error.GetValue());
    *user = reply.m_userName.GetText();
    *computer = reply.m_computerName.GetText();
    *time = ParseLockTime(reply.m_dateTime.GetText());
    return reply.m_success.GetValue() != 0;
}

bool CSDB_Local_Client::ReleaseOriginLock(CString aeTitle, CString hostName) {
    CDMOD_SetOriginLock_01 request;
    request.m_aeTitle = aeTitle.Left(kOriginTextLimit);
    request.m_hostName = hostName.Left(kOriginTextLimit);
    request.m_lock = 0u;
    request.m_userName = NGUserInfo::GetUserNameW();
    request.m_computerName = NGUserInfo::GetComputerNameW();
    CDMOD_RetOriginLock_02 reply;
    return SendAndReceiveMsg(request, &reply);
}

bool CSDB_Local_Client::LockStudy(CGUID study, bool lock) {
    CDMOD_LockStudy_01 request;
    request.m_studyInstanceUid = study.ToString();
    request.m_lock = lock ? 1u : 0u;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::AddData(CString path, const RG<CGUID>& uids, CString folder, bool flag, CGUID* newStudy) {
    CDMOD_AddData_01 request;
    request.m_path = path;
    PutUids(uids, &request.m_uids);
    request.m_folder = folder;
    request.m_flag = flag ? 1u : 0u;
    CDMOD_RetAddData_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    if (newStudy) *newStudy = CGUID(reply.m_studyInstanceUid.GetText());
    return true;
}

bool CSDB_Local_Client::ReplaceData(CString text1, const RG<CGUID>& uids, CString text2, CString text3) {
    CDMOD_ReplaceData_01 request;
    request.m_text1 = text1;
    PutUids(uids, &request.m_uids);
    request.m_text2 = text2;
    request.m_text3 = text3;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::SetStudyData(CGUID study, const NDcm::CSet& set) {
    CDMOD_SetStudyData_01 request;
    request.m_studyInstanceUid = study.ToString();
    if (!FillOBFromDcmSet(&request.m_data, set)) return false;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::SetStudyProperties(CGUID study, const NDcm::CSet& set) {
    CDMOD_SetStudyProperties_01 request;
    request.m_studyInstanceUid = study.ToString();
    if (!FillOBFromDcmSet(&request.m_data, set)) return false;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::SetStatus(CGUID study, CString status) {
    CDMOD_SetStatus_01 request;
    request.m_studyInstanceUid = study.ToString();
    request.m_status = status;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::DeleteHistory(const RG<CGUID>& uids) {
    CDMOD_DeleteHistory_01 request;
    PutUids(uids, &request.m_uids);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::AddHistoryEntry(CGUID uid1, CString text1, CGUID uid2, CString text2, CString personName,
                                        CString text3, CString date, CString time, CString text4, CString text5) {
    CDMOD_AddHistoryEntry_01 request;
    request.m_uid1 = uid1.ToString();
    request.m_text1 = text1;
    request.m_uid2 = uid2.ToString();
    request.m_text2 = text2;
    request.m_personName = personName;
    request.m_text3 = text3;
    request.m_date = date;
    request.m_time = time;
    request.m_text4 = text4;
    request.m_text5 = text5;
    // Written once first, so that a request that cannot be written is
    // reported as such and not as a failed exchange.
    OSTREL_ID* raw = nullptr;
    const bool written = request.Write(&raw) != 0;
    OstrelFreeBlock(raw);
    if (!written) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 11134, NGEventLog::CMessage(L"Could not create Protocol message"));
        return false;
    }
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::QueryHistory(const RG<CString>& first, const RG<CString>& second,
                                     RGQ<CSDBHistoryEntry>* entries) {
    CDMOD_GetHistory_01 request;
    for (int i = 0; i < first.GetSize(); ++i) {
        auto item = std::make_unique<CDSEQ_ResultHistory_01>();
        item->m_value2 = first[i];
        // The second key sits in the item's fifth field.
        if (i < second.GetSize()) item->m_value6 = second[i];
        request.m_entries.Add(std::move(item));
    }
    CDMOD_GetHistory_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    entries->RemoveAll();
    for (int i = 0; i < reply.m_entries.GetSize(); ++i) {
        const CDSEQ_ResultHistory_01& item = *reply.m_entries[i];
        auto entry = std::make_unique<CSDBHistoryEntry>();
        entry->m_value1 = item.m_value1.GetText();
        entry->m_value2 = item.m_value2.GetText();
        entry->m_value3 = item.m_value3.GetText();
        entry->m_value4 = item.m_value4.GetText();
        entry->m_value5 = item.m_value5.GetText();
        entry->m_value6 = item.m_value6.GetText();
        entry->m_value7 = item.m_value7.GetText();
        entry->m_value8 = item.m_value8.GetText();
        entry->m_value9 = item.m_value9.GetText();
        entry->m_value10 = item.m_value10.GetText();
        entries->Add(std::move(entry));
    }
    return true;
}

bool CSDB_Local_Client::DeleteData(CGUID study, const RG<CGUID>& uids) {
    CDMOD_DeleteData_02 request;
    request.m_studyInstanceUid = study.ToString();
    if (uids.GetSize() > 0) {
        PutUids(uids, &request.m_uids);
        request.SetPresent(CDMOD_DeleteData_02::bitUids, true);
    }
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::MoveData(CGUID study, CString destination) {
    CDMOD_MoveData_02 request;
    request.m_studyInstanceUid = study.ToString();
    request.m_destination = destination;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::UpdateData(CGUID study, CString path) {
    CDMOD_UpdateData_02 request;
    request.m_studyInstanceUid = study.ToString();
    request.m_fileName = path;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::GetFilename(CGUID study, CString* path) {
    if (!study.IsValid()) return false;
    CDMOD_GetFilename_01 request;
    request.m_studyInstanceUid = study.ToString();
    CDMOD_RetFilename_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    *path = reply.m_fileName.GetText();
    return true;
}

bool CSDB_Local_Client::GetFilenames(const RG<CGUID>& studies, RG<CString>* paths) {
    CDMOD_GetFilenames_01 request;
    PutUids(studies, &request.m_studyInstanceUids);
    CDMOD_RetFilenames_01 reply;
    if (!SendAndReceiveMsg(request, &reply) || reply.m_fileNames.GetSize() != studies.GetSize()) return false;
    paths->RemoveAll();
    for (int i = 0; i < studies.GetSize(); ++i)
        paths->Add(studies[i].IsValid() ? reply.m_fileNames[i]->GetText() : CString());
    return true;
}

std::unique_ptr<CDPatient> CSDB_Local_Client::LoadData(CString path, const RG<CGUID>& series, const RG<CGUID>& objects,
                                                       bool keepValuesInFile) {
    CWaitCursorScope cursor(GetWaitCursor());
    // The folders of a remote service are not ours to read.
    if (!IsLocal()) return nullptr;
    NCaseShelf::CLoadStrategy loader(path, false, keepValuesInFile);
    return loader.Load(series, objects);
}

bool CSDB_Local_Client::AddFolder(CString name, CString text) {
    CDMOD_AddFolder_01 request;
    request.m_folder = name;
    request.m_text = text;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::RenameFolder(CString name, CString newName) {
    CDMOD_RenameFolder_01 request;
    request.m_folder = name;
    request.m_newName = newName;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::DeleteFolder(CString name) {
    CDMOD_DeleteFolder_01 request;
    request.m_folder = name;
    return SendAndReceiveMsg(request, nullptr);
}

int CSDB_Local_Client::StartMaintenance() { return SendAndReceiveMsg(CDMOD_StartMaintenance_01(), nullptr) ? 1 : 0; }

bool CSDB_Local_Client::CompressQuery(CString text1, CString text2, RG<CString>* names, CString* name) {
    CDMOD_CompressQuery_01 request;
    request.m_text1 = text1;
    request.m_text2 = text2;
    CDMOD_RetCompressQuery_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    TakeNames(reply, names, name);
    return true;
}

bool CSDB_Local_Client::CompressSet(CString text, CString name, bool flag) {
    CDMOD_CompressSet_01 request;
    request.m_text = text;
    request.m_name = name;
    request.m_flag = flag ? 1u : 0u;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::CompressQueryStudy(CGUID study, RG<CString>* names, CString* name) {
    CDMOD_CompressQueryStudy_01 request;
    request.m_studyInstanceUid = study.ToString();
    CDMOD_RetCompressQuery_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    TakeNames(reply, names, name);
    return true;
}

bool CSDB_Local_Client::CompressStudy(CGUID study, CString name) {
    CDMOD_CompressStudy_01 request;
    request.m_studyInstanceUid = study.ToString();
    request.m_name = name;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::SetFlags(CGUID study, unsigned long flags) {
    CDMOD_SetFlags_01 request;
    request.m_studyInstanceUid = study.ToString();
    request.m_flags = static_cast<std::uint32_t>(flags);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_Local_Client::Trigger(CGUID study, const RG<CGUID>& uids, unsigned int kind, CGUID origin, bool flag) {
    CDMOD_Trigger_01 request;
    request.m_studyInstanceUid = study.ToString();
    PutUids(uids, &request.m_uids);
    request.m_kind = kind;
    request.m_originUid = origin.ToString();
    request.m_flag = flag ? 1u : 0u;
    return SendAndReceiveMsg(request, nullptr);
}
