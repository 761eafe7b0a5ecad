// CDBClient: the reference-counted client of one study source of a list,
// with its UID and rank. It creates the source client that the source's
// type calls for and forwards to it; the items a list produces keep the
// client that delivered them, so later work on an item reaches the same
// open connection.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "orderlink/risitems.h"
#include "tasklane/sources/source.h"

#include <memory>

class CClientArcheon;
class CClientDICOM;
class CClientDICOMVolume;
class CClientOstrel;
class CClientPACS;
class CDStudy;
class CDStudyLoader;
class CDStudySaver;
class CRStudyDeleter;
class CSDB_Local_Client;
class CSDB_QR_Client;
class IConnectionQuery;
class IRisList;

namespace NDcm {
class CSet;
}

class CDBClient : public CRefObject {
public:
    // Location kinds of IsSourceType: the database service ("Local"), the
    // study stores of database services ("Local", "KXS"), "OSTREL_QR",
    // "DICOM", "DICOM_VOLUME", "PACS", "Archeon".
    enum ELocation { locLocal = 0, locStore = 1, locQR = 2, locDicom = 3, locMedia = 4, locPacs = 5, locArchive = 6 };

    // owner may be null. The source must be valid.
    CDBClient(IRisList* owner, const CSource& source, int rank);

    CGUID GetUID() const { return m_uid; }
    int GetRank() const { return m_rank; }
    const CSource& GetSource() const { return m_source; }

    // Each forwards to the source client; a source type without a client
    // of its own in this build answers with failure.
    bool Close();
    bool HasViewPermission();
    bool IsOpen();
    bool IsLimitedQueryResult();
    bool Authenticate();
    bool Open();
    void DetachList();
    // With the configured reply limit.
    bool Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results);
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item);
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study);
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item);
    bool Fetch(const RGR<IRisStudy>& studies);

    // The database-service session behind the source; null for other types.
    ref_ptr<CSDB_Local_Client> GetLocalClient() const;
    // The query session behind the source: the database service's, a DICOM
    // node's or the archive's; null for other types.
    ref_ptr<CSDB_QR_Client> GetQRClient() const;
    bool IsSourceType(int kind) const;
    // The list is going: its source client stops notifying it.
    void ForgetOwner();

protected:
    ~CDBClient() override;

private:
    const CGUID m_uid;
    const CSource m_source;
    const int m_rank;
    IConnectionQuery* m_current = nullptr;
    ref_ptr<CClientOstrel> m_ostrel;
    ref_ptr<CClientDICOM> m_dicom;
    std::unique_ptr<CClientDICOMVolume> m_volume;
    ref_ptr<CClientArcheon> m_archive;
    std::unique_ptr<CClientPACS> m_pacs;
};
