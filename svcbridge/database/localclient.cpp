#include "svcbridge/database/localclient.h"

#include "basecraft/userinfo.h"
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
