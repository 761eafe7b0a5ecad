// CClientArcheon: the source client of the enterprise archive ("Archeon"):
// a DICOM node queried over a direct DICOM connection and guarded by a
// locking web service, whose requests it carries. Its study locks are the
// service's, so whoever locks a study through the session locks it there.
// It hands out the archive's study loader, saver and deleter.
#pragma once

#include "basecraft/guid.h"
#include "svcbridge/database/qrclient.h"
#include "tasklane/sources/archive/lockingservice.h"
#include "tasklane/sources/connectionquery.h"
#include "tasklane/sources/source.h"

#include <functional>

class CClientArcheon : public IConnectionQuery, public CSDB_QR_Client {
public:
    // The roles that may save to and delete from the archive.
    static constexpr const wchar_t* kWriteRoles = L"StudyCreator|StudyModifier";

    // owner may be null; the client starts closed.
    CClientArcheon(IRisList* owner, const CSource& source, const CGUID& clientUid);

    bool Close() override;
    bool HasViewPermission() override;
    bool IsOpen() override;
    bool IsLimitedQueryResult() override { return false; }
    bool Authenticate() override;
    bool Open() override;
    void DetachList() override {}
    bool Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) override;
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override;
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override;
    bool Fetch(const RGR<IRisStudy>& studies) override;

    // The locking service's requests; none lets an exception out.
    bool GetWriteLock(CGUID study, CString application, EDB_LockType type, EDB_LockResult* result, EDBError* error,
                      CString* user, CString* computer, COleDateTime* time) override;
    bool ReleaseWriteLock(CGUID study) override;
    // The archive has no origin locks.
    bool GetOriginLock(CString, CString, CString, EDBError*, CString*, CString*, COleDateTime*) override {
        return true;
    }
    bool ReleaseOriginLock(CString, CString) override { return true; }
    bool RetrieveLockType(const CGUID& study, int* type);
    bool ReleaseAllLocks();
    bool VerifyArchive();

    const CSource& GetSource() const { return m_source; }
    // The list the client serves (may be null) and the UID made for the client.
    IRisList* GetOwnerList() const { return m_ownerList; }
    const CGUID& GetClientUid() const { return m_clientUid; }
    // Tells the client's list, when it has one, that the archive changed:
    // the event's set gets the list's and the client's UIDs.
    void NotifyListChanged(NDcm::CSet* event) const;

protected:
    ~CClientArcheon() override;
    bool OnClose() override;

private:
    // What the workstation says about itself; productName for ProductName.
    NLockingService::SClientInfo ClientInfo(const CString& productName) const;
    NLockingService::SArchiveInfo ArchiveInfo() const;
    // Builds the envelope in the service's namespace, posts it and reads
    // the answer inside one guard: a SOAP fault logs faultText, an
    // exception failureText, and either gives false.
    bool Request(const wchar_t* faultText, const wchar_t* failureText,
                 const std::function<IXMLDOMDocument2Ptr(const CString&)>& build,
                 const std::function<bool(IXMLDOMDocument2*)>& read) const;

    const CSource m_source;
    IRisList* m_ownerList;
    const CGUID m_clientUid;
};
