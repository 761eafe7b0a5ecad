// CClientDICOMVolume: the source client of DICOM media ("DICOM_VOLUME"): a
// CD, DVD, removable drive or folder with a DICOMDIR at its root, named by
// the source's device path. Queries are answered from the DICOMDIR, kept
// in memory until the file changes; loaders read one study from the medium
// through the store's load strategy; every device change becomes a list
// event, so that the list follows media coming and going.
#pragma once

#include "basecraft/appmessages.h"
#include "basecraft/guid.h"
#include "caseshelf/loadstrategy.h"
#include "tasklane/sources/connectionquery.h"
#include "tasklane/sources/source.h"

#include <memory>
#include <mutex>

namespace NDcm {
class CDicomDir;
}

// Loads the requested series and objects of one study of a medium, whose
// DICOMDIR may hold several studies.
class CDICOMVolumeLoader : public NCaseShelf::CLoadStrategy {
public:
    CDICOMVolumeLoader(const CGUID& study, const CString& studyPath);
    std::unique_ptr<CDPatient> Load(const RG<CGUID>& series, const RG<CGUID>& objects) override;
    const CGUID& GetStudy() const { return m_study; }

private:
    CGUID m_study;
};

class CClientDICOMVolume : public IConnectionQuery, public TIObserver<CGMsgDeviceChange> {
public:
    // owner may be null. Observes device changes from here on, and keeps
    // the device monitor running while it does.
    CClientDICOMVolume(IRisList* owner, const CSource& source, const CGUID& clientUid, int rank);
    ~CClientDICOMVolume() override;
    CClientDICOMVolume(const CClientDICOMVolume&) = delete;
    CClientDICOMVolume& operator=(const CClientDICOMVolume&) = delete;

    // Drops the cached DICOMDIR.
    bool Close() override;
    bool HasViewPermission() override;
    bool IsOpen() override { return true; }
    bool IsLimitedQueryResult() override { return false; }
    bool Authenticate() override;
    bool Open() override { return HasViewPermission(); }
    void DetachList() override;
    // An absent medium is an empty source: true without results.
    bool Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) override;
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override;
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override;
    bool Fetch(const RGR<IRisStudy>& studies) override;

    // Reads the DICOMDIR unless the one cached is still the file's.
    virtual void ReadDicomDir();

    void OnNotify(const CGMsgDeviceChange& message) override;

    const CSource& GetSource() const { return m_source; }
    bool HasDicomDir() const { return m_dicomDir != nullptr; }

protected:
    // The medium's root folder and its DICOMDIR file.
    CString GetRoot() const;
    CString GetDicomDirPath() const;

private:
    // Size and times of the DICOMDIR file when it was read.
    struct SFileStatus {
        long long size = -1;
        unsigned long long modified = 0;
        unsigned long long created = 0;
        bool operator==(const SFileStatus&) const = default;
    };
    bool GetDicomDirStatus(SFileStatus* status) const;

    const CGUID m_clientUid;
    const CSource m_source;
    const int m_rank;
    std::unique_ptr<NDcm::CDicomDir> m_dicomDir;
    SFileStatus m_dicomDirStatus;
    // Guards the owner between the list's thread, which lets go of it, and
    // the user-interface thread, which tells it of device changes.
    std::mutex m_ownerLock;
    IRisList* m_ownerList;
    bool m_watching = false;
};
