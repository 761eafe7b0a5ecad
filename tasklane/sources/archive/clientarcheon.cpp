#include "tasklane/sources/archive/clientarcheon.h"

#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/soap.h"
#include "basecraft/userinfo.h"
#include "modelcore/studyloader.h"
#include "orderlink/rislist.h"
#include "platform/com.h"
#include "platform/folders.h"
#include "platform/sharedfile.h"
#include "svcbridge/protocolutils.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/sources/archive/archiveloader.h"
#include "tasklane/sources/archive/studydeleterarcheon.h"
#include "tasklane/sources/archive/studysaverarcheon.h"

#include <cstdlib>
#include <mutex>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

constexpr NDcm::CTag kRetrieveAETitle{0x0008, 0x0054};

const wchar_t* const kArchiveUseLockFile = L"archiveclients.lock";

// Whether this process still has to ask the service to release the locks
// left by an earlier run of this computer: once per process, and only when
// no other process of the computer uses the archive, whose locks belong to
// the same host. The host-wide file stays held shared for the process's life.
class CArchiveUse {
public:
    static CArchiveUse& Instance() {
        static CArchiveUse use;
        return use;
    }

    // Runs release while this process is the sole user, and only the first
    // time; true when nothing had to be released or release gave true.
    bool ReleaseLeftOvers(const std::function<bool()>& release) {
        std::lock_guard guard(m_lock);
        if (m_done) return true;
        if (!m_file)
            m_file = std::make_unique<NPlat::CSharedUseLock>(NPlat::DataRootDir() + L"\\" + kArchiveUseLockFile);
        bool ok = true;
        // Without the file nobody can be told apart: the locks are released
        // as by a sole user.
        if (!m_file->IsOpen() || m_file->TryTakeSole()) ok = release();
        m_file->Share();
        // A failed release is asked again at the next opening.
        m_done = ok;
        return ok;
    }

private:
    std::mutex m_lock;
    bool m_done = false;
    std::unique_ptr<NPlat::CSharedUseLock> m_file;
};

} // namespace

CClientArcheon::CClientArcheon(IRisList* owner, const CSource& source, const CGUID& clientUid)
    : CSDB_QR_Client(CString(), nullptr), m_source(source), m_ownerList(owner), m_clientUid(clientUid) {}

CClientArcheon::~CClientArcheon() {
    if (IsOpen()) CSProtocol::Close();
}

bool CClientArcheon::HasViewPermission() { return NConnectionQuery::HasViewPermission(); }

bool CClientArcheon::Authenticate() { return NConnectionQuery::Authenticate(); }

bool CClientArcheon::IsOpen() { return GetStatus() == statusOpen; }

bool CClientArcheon::Close() { return CSProtocol::Close() != 0; }

bool CClientArcheon::OnClose() {
    CSDB_QR_Client::OnClose();
    return true;
}

bool CClientArcheon::Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) {
    return CSDB_QR_Client::Query(keys, results, maxReplies);
}

bool CClientArcheon::Fetch(const RGR<IRisStudy>&) { return false; }

bool CClientArcheon::Open() {
    if (!HasViewPermission()) return false;
    if (IsOpen()) return true;
    if (!VerifyArchive()) return false;
    if (!CArchiveUse::Instance().ReleaseLeftOvers([this] { return ReleaseAllLocks(); })) return false;
    if (OpenDICOMConnection(m_source.GetAETitle(), m_source.GetHostname(), m_source.GetPortNumber(),
                            NSProtocolUtils::GetOwnAETitle())) {
        SetLocal(false);
        return true;
    }
    LogIf(NGEventLog::Information, 0,
          [&] { return CMessage(L"Could not open connection: %1") << m_source.GetString(); });
    return false;
}

std::unique_ptr<CDStudyLoader> CClientArcheon::CreateStudyLoader(ref_ptr<IRisBase> item) {
    const ref_ptr<IRisBase> held = std::move(item);
    if (!held) return nullptr;
    const CGUID study = held->GetDcmSet().GetUID(NDcm::tagStudyInstanceUID);
    if (!CGUID::IsValidDicomUID(study)) return nullptr;
    return std::make_unique<CStudyLoaderArcheon>(this, study);
}

std::unique_ptr<CDStudySaver> CClientArcheon::CreateStudySaver(const CDStudy&) {
    if (!CPrincipalPermission(kWriteRoles).Demand()) return nullptr;
    return std::make_unique<CStudySaverArcheon>(this);
}

std::unique_ptr<CRStudyDeleter> CClientArcheon::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    const ref_ptr<IRisBase> held = std::move(item);
    if (!CPrincipalPermission(kWriteRoles).Demand() || !held) return nullptr;
    const NDcm::CSet& set = held->GetDcmSet();
    if (!CGUID::IsValidDicomUID(set.GetUID(NDcm::tagStudyInstanceUID))) return nullptr;
    // Only studies this archive holds are deleted through it.
    if (set.GetString(kRetrieveAETitle) != m_source.GetAETitle()) return nullptr;
    return std::make_unique<CStudyDeleterArcheon>(this);
}

void CClientArcheon::NotifyListChanged(NDcm::CSet* event) const {
    if (!m_ownerList) return;
    NConnectionQuery::PutEventUids(event, m_ownerList->GetUID(), m_clientUid);
    NConnectionQuery::RaiseListEvent(*event, ref_ptr<IRisList>(m_ownerList));
}

NLockingService::SClientInfo CClientArcheon::ClientInfo(const CString& productName) const {
    return {NSProtocolUtils::GetOwnAETitle(), NGUserInfo::GetComputerNameW(), productName, NGUserInfo::GetUserNameW()};
}

NLockingService::SArchiveInfo CClientArcheon::ArchiveInfo() const { return {m_source.GetAETitle(), m_source.GetID()}; }

bool CClientArcheon::Request(const wchar_t* faultText, const wchar_t* failureText,
                             const std::function<IXMLDOMDocument2Ptr(const CString&)>& build,
                             const std::function<bool(IXMLDOMDocument2*)>& read) const {
    try {
        CGSoapServer transport(NLockingService::GetUrl(m_source.GetHostname()), false, CString());
        transport.InitX(CString(), CString(), NLockingService::GetTimeout());
        const CString serviceNamespace = NLockingService::GetServiceNamespace();
        const CString request = NLockingService::EnvelopeText(build(serviceNamespace));
        CString faultString;
        CString faultCode;
        IXMLDOMDocument2Ptr response = transport.DoRequestTextX(request, &faultString, &faultCode);
        if (response)
            NLockingService::AddSelectionNamespace(response, NLockingService::GetSelectionNamespace(serviceNamespace));
        if (faultString.IsEmpty() && faultCode.IsEmpty()) return read(response);
        LogIf(NGEventLog::Error, 0, [&] { return CMessage(faultText) << faultCode << faultString; });
        return false;
    } catch (const CGException& e) {
        LogIf(NGEventLog::Error, 0, [&] { return CMessage(failureText) << e.ToString(); });
    } catch (const _com_error& e) {
        LogIf(NGEventLog::Error, 0, [&] { return CMessage(failureText) << e.Description(); });
    }
    return false;
}

bool CClientArcheon::GetWriteLock(CGUID study, CString application, EDB_LockType type, EDB_LockResult* result,
                                  EDBError* error, CString* user, CString* computer, COleDateTime* time) {
    *result = EDB_LockResult(0);
    *error = EDBError(2);
    *user = NGUserInfo::GetUserNameW();
    *computer = NGUserInfo::GetComputerNameW();
    const CString typeText = NLockingService::LockTypeToText(static_cast<int>(type));
    const CString studyText = study.ToString();
    const auto build = [&](const CString& ns) {
        return NLockingService::BuildLockX(ns, typeText, studyText, ClientInfo(application), ArchiveInfo());
    };
    const auto read = [&](IXMLDOMDocument2* response) {
        if (!response) {
            LogIf(NGEventLog::Error, 0, CMessage(L"Error reading lock study response of locking service"));
            return false;
        }
        NLockingService::SLockAnswer answer;
        NLockingService::ReadLockResponse(response, &answer);
        if (time) {
            const std::string text = answer.oleDateTime.ToUtf8();
            char* end = nullptr;
            double value = std::strtod(text.c_str(), &end);
            if (text.empty() || !end || *end != '\0') value = 0;
            *time = COleDateTime(value);
            time->SetStatus(COleDateTime::valid);
        }
        const int granted = NLockingService::LockTypeFromText(answer.lockType);
        if (answer.success.CompareNoCase(L"true") != 0) {
            *result = EDB_LockResult(answer.lockType.CompareNoCase(L"Exclusive") == 0 ? 4 : 0);
            *error = EDBError(0);
            *user = answer.ownerUser;
            *computer = answer.ownerHost;
            LogIf(NGEventLog::Information, 0,
                  [&] { return CMessage(L"Lock study request failed: %1") << answer.errorMessage; });
            return false;
        }
        if (granted == 0) {
            LogIf(NGEventLog::Error, 0, CMessage(L"Error reading lock study response of locking service"));
            return false;
        }
        *result = EDB_LockResult(granted);
        *error = kDBErrorNone;
        LogIf(NGEventLog::Information, 30842, [&] {
            return CMessage(L"Lock acquired by %1 on %2 (%3) for study %4")
                   << *user << *computer << answer.lockType << studyText;
        });
        return true;
    };
    return Request(L"Lock request failed (code: %1 fault: %2)", L"Lock request failed (%1)", build, read);
}

bool CClientArcheon::ReleaseWriteLock(CGUID study) {
    const CString studyText = study.ToString();
    const auto build = [&](const CString& ns) {
        return NLockingService::BuildUnlockX(ns, studyText, ClientInfo(CString()));
    };
    const auto read = [&](IXMLDOMDocument2* response) {
        if (!response) {
            LogIf(NGEventLog::Error, 0, CMessage(L"Error reading unlock study response of locking service"));
            return false;
        }
        if (NLockingService::ReadUnlockResponse(response).CompareNoCase(L"true") != 0) {
            LogIf(NGEventLog::Information, 0, CMessage(L"Unlock study request failed"));
            return false;
        }
        LogIf(NGEventLog::Information, 30845, [&] {
            return CMessage(L"Lock released by %1 on %2 for study %3")
                   << NGUserInfo::GetUserNameW() << NGUserInfo::GetComputerNameW() << studyText;
        });
        return true;
    };
    return Request(L"Release lock request failed (code: %1 fault: %2)", L"Release lock request failed (%1)", build,
                   read);
}

bool CClientArcheon::RetrieveLockType(const CGUID& study, int* type) {
    *type = 0;
    const CString studyText = study.ToString();
    const auto build = [&](const CString& ns) {
        return NLockingService::BuildRetrieveLockTypeX(ns, studyText, ClientInfo(CString()));
    };
    const auto read = [&](IXMLDOMDocument2* response) {
        const int found =
            response ? NLockingService::LockTypeFromText(NLockingService::ReadRetrieveLockTypeResponse(response)) : 0;
        if (found == 0) {
            LogIf(NGEventLog::Error, 0, CMessage(L"Error reading retrieve lock type response of locking service"));
            return false;
        }
        *type = found;
        return true;
    };
    return Request(L"Retrieve lock type request failed (code: %1 fault: %2)", L"Retrieve lock type request failed (%1)",
                   build, read);
}

bool CClientArcheon::ReleaseAllLocks() {
    const auto build = [&](const CString& ns) {
        return NLockingService::BuildReleaseAllLocksX(ns, ClientInfo(CString()));
    };
    const auto read = [&](IXMLDOMDocument2* response) {
        if (response) return true;
        LogIf(NGEventLog::Error, 0, CMessage(L"Error reading release all locks response of locking service"));
        return false;
    };
    return Request(L"Release lock request failed (code: %1 fault: %2)", L"Release all locks request failed (%1)", build,
                   read);
}

bool CClientArcheon::VerifyArchive() {
    const auto build = [&](const CString& ns) { return NLockingService::BuildVerifyArchiveX(ns, ArchiveInfo()); };
    const auto read = [&](IXMLDOMDocument2* response) {
        if (!response) {
            LogIf(NGEventLog::Error, 0, CMessage(L"Error reading verify archive response of locking service"));
            return false;
        }
        if (NLockingService::ReadVerifyArchiveResponse(response).CompareNoCase(L"true") == 0) return true;
        LogIf(NGEventLog::Error, 0,
              [&] { return CMessage(L"Archive (id: %1) could not be verified") << m_source.GetID(); });
        return false;
    };
    return Request(L"Verify archive request failed (code: %1 fault: %2)", L"Verify archive request failed (%1)", build,
                   read);
}
