#include "orderlink/risutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/guid.h"
#include "basecraft/userinfo.h"
#include "modelcore/dicomiod.h"
#include "orderlink/risfacade.h"
#include "orderlink/rismanager.h"
#include "svcbridge/protocol.h"
#include "tagstream/set.h"

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace {

constexpr NDcm::CTag kOutcome(0x3109, 0x1002);
constexpr NDcm::CTag kAnswer(0x3109, 0x1011);
constexpr NDcm::CTag kUserName(0x3109, 0x1012);
constexpr NDcm::CTag kEventText(0x3109, 0x1028);
constexpr NDcm::CTag kAccessName(0x3109, 0x1029);
constexpr NDcm::CTag kComputerName(0x3109, 0x1042);
constexpr NDcm::CTag kStudyInstanceUID(0x0020, 0x000D);

constexpr const wchar_t* kAccessNames[] = {L"ACCESS_QUERY",  L"ACCESS_VIEW", L"ACCESS_DELETE", L"ACCESS_SAVE",
                                           L"ACCESS_CHANGE", L"ACCESS_MOVE", L"ACCESS_PRINT"};

void WriteRecord(NDcm::CSet& record, const CString& user) {
    record.InsertValue(kUserName, user);
    record.InsertValue(kComputerName, NGUserInfo::GetComputerNameW());
    const RISRESULT answer = NRRisFacade::Access()->Notification(RIS_N_AUDIT_LOG, record);
    // An audit record the RIS refused is a gap in the trail somebody must see.
    if (RIS_FAILED(answer))
        LogIf(NGEventLog::Error, 10787, [&] {
            return CMessage(L"Audit record not taken by the RIS: result 0x%1")
                   << FormatString(L"%08X", static_cast<unsigned int>(answer));
        });
}

// The check itself, on a request that holds the object's values; user is
// the name the request carries.
bool CheckAccess(EAccess kind, NDcm::CSet& request, const CString& user) {
    const CString name = NRUtils::AccessName(kind);
    request.InsertValue(kUserName, user);
    request.InsertValue(kAccessName, name);
    request.InsertValue(kComputerName, NGUserInfo::GetComputerNameW());
    NDcm::CSet answer;
    const RISRESULT result = NRRisFacade::Access()->Transaction(RIS_T_CHECK_ACCESS, request, &answer);
    if (result == RIS_S_TRANSACTION_NOT_IMPLEMENTED &&
        !CRRisManager::Instance()->LacksImplementation(RIS_FUNC_TRANSACTION))
        return true;
    if (!answer.FindValue(kAnswer)) {
        LogIf(NGEventLog::Error, 10790,
              [] { return CMessage(L"Transaction CHECK_ACCESS did not return a value in the dicom set"); });
        return false;
    }
    const bool allowed = answer.GetString(kAnswer) == CString(L"TRUE");
    request.InsertValue(kOutcome, allowed ? CString() : CString(L"ERROR"));
    request.InsertValue(kEventText, L"Access check : " + name);
    WriteRecord(request, user);
    return allowed;
}

} // namespace

namespace NRUtils {

CString AccessName(EAccess kind) {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < 7 ? CString(kAccessNames[k]) : CString();
}

bool IsAccessAllowed(EAccess kind, const CDDicomIOD* object) {
    NDcm::CSet request;
    if (object) object->CopyValuesTo(&request);
    return CheckAccess(kind, request, NGUserInfo::GetUserNameW());
}

bool IsAccessAllowed(EAccess kind, const NDcm::CSet& set) {
    NDcm::CSet request;
    request.Copy(set);
    return CheckAccess(kind, request, NGUserInfo::GetUserNameW());
}

bool IsAccessAllowed(const CSProtocol& session, EAccess kind, const CGUID& studyUid) {
    // The session's peer credentials name the account the request acts for.
    if (!session.ImpersonateClient()) return false;
    NDcm::CSet request;
    if (studyUid.IsValid()) request.InsertValue(kStudyInstanceUID, studyUid);
    return CheckAccess(kind, request, session.GetUsername());
}

void LogAuditTrail(const NDcm::CSet& set) {
    NDcm::CSet record;
    record.Copy(set);
    WriteRecord(record, NGUserInfo::GetUserNameW());
}

void LogAuditTrail(const CString& event, const NDcm::CSet& set, bool success) {
    NDcm::CSet record;
    record.Copy(set);
    record.InsertValue(kOutcome, success ? CString() : CString(L"ERROR"));
    record.InsertValue(kEventText, event);
    WriteRecord(record, NGUserInfo::GetUserNameW());
}

void LogAuditTrail(const CString& event, ref_ptr<IRisBase> item, bool success) {
    static const NDcm::CSet empty;
    LogAuditTrail(event, item ? std::as_const(*item).GetDcmSet() : empty, success);
}

} // namespace NRUtils
