// CClientDICOM: the source client of a DICOM query/retrieve node
// ("DICOM"), queried with C-FIND over a direct DICOM connection. It loads
// no images: its loader is a placeholder, and what it contributes is the
// study's Retrieve AE Title, which it makes sure the list item carries so
// that the transfer machinery can retrieve the study from the node.
#pragma once

#include "modelcore/studyloader.h"
#include "svcbridge/database/qrclient.h"
#include "tasklane/sources/connectionquery.h"
#include "tasklane/sources/source.h"

// Stands for a study that is not loaded through its source client.
class CDStudyLoaderDummy : public CDStudyLoader {
public:
    std::unique_ptr<CDPatient> LoadAll() override;
    std::unique_ptr<CDPatient> Load(const RG<CGUID>& series, const RG<CGUID>& objects) override;
    std::unique_ptr<CDImage> RetrieveThumbnail(const CDImage* image) override;
    bool CanBeSavedLocally() override { return false; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    bool IsValid() override { return false; }
};

class CClientDICOM : public IConnectionQuery, public CSDB_QR_Client {
public:
    // The client starts closed.
    explicit CClientDICOM(const CSource& source);

    bool Close() override;
    bool HasViewPermission() override;
    bool IsOpen() override;
    bool IsLimitedQueryResult() override { return false; }
    bool Authenticate() override;
    bool Open() override;
    void DetachList() override {}
    bool Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) override;
    // A placeholder loader once the item carries the node's Retrieve AE
    // Title; empty when the node cannot name exactly one study.
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override;
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override;
    bool Fetch(const RGR<IRisStudy>& studies) override;

    const CSource& GetSource() const { return m_source; }

protected:
    ~CClientDICOM() override;
    bool OnClose() override;

private:
    const CSource m_source;
};
